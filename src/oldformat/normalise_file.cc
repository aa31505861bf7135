/*
 * Normalises an old file held in memory into area, handing it over in read-sized blocks as a file
 * read would.
 */
#include "oldformat/normalise_file.h"

NormaliseResult NormaliseOldFile(std::string_view oldFile, char* area, std::size_t size,
                                 const LeadByteSet& leads, ScanPath path) {
  TextNormaliser normaliser(area, size, leads, path);
  MemoryBlocks blocks(oldFile);
  return NormaliseWholeFile(blocks, normaliser);
}
