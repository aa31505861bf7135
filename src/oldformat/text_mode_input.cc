/*
 * Normalises old-file bytes held in memory into area through one fresh normaliser.
 */
#include "oldformat/text_mode_input.h"

NormaliseResult NormaliseOldFile(std::string_view oldFile, char* area, std::size_t size,
                                 const LeadByteSet& leads) {
  TextNormaliser normaliser(area, size, leads);
  return NormaliseBlocks(oldFile, normaliser);
}
