// A whole old file through the text-mode rules into a normaliser, from
// whatever hands its bytes over in blocks: the file being read, or bytes
// already in memory.
#pragma once

#include <cstddef>
#include <string_view>

#include "common/lead_bytes.h"
#include "oldformat/dropped_run.h"
#include "oldformat/text_mode_input.h"

/// How a whole old file fared, in the order failures are told: an overflow
/// while reading, a read error, an overflow at the end, a zero byte.
enum class NormaliseResult { kText, kOverflow, kReadError, kZeroByte };

/// Normalises the blocks source.Next() hands over (an empty one ends the
/// file) into normaliser; source.Failed() tells whether a read failed.
template <class Normaliser, class Source>
NormaliseResult NormaliseWholeFile(Source& source, Normaliser& normaliser) {
  BasicTextModeInput<Normaliser> input(normaliser);
  while (!input.Ended()) {
    const std::string_view block = source.Next();
    if (block.empty()) break;
    if (!input.Feed(block)) return NormaliseResult::kOverflow;
  }
  // A read error must not pass for the end of the file: the aliases after
  // it would be lost without a word.
  if (source.Failed()) return NormaliseResult::kReadError;
  if (!input.Finish()) return NormaliseResult::kOverflow;
  // A zero byte would end the text for the parser, and the aliases after it
  // would be lost without a word; an overflow is told first.
  return normaliser.HoldsZeroByte() ? NormaliseResult::kZeroByte : NormaliseResult::kText;
}

/// The blocks of an old file held in memory, as a file is read.
class MemoryBlocks {
 public:
  explicit MemoryBlocks(std::string_view oldFile) : m_rest(oldFile) {}
  std::string_view Next() {
    const std::string_view block = m_rest.substr(0, kReadBlockSize);
    m_rest.remove_prefix(block.size());
    return block;
  }
  bool Failed() const { return false; }

 private:
  std::string_view m_rest;
};

/// NormaliseWholeFile over an old file in memory into area[0..size) with the
/// converter's normaliser.
NormaliseResult NormaliseOldFile(std::string_view oldFile, char* area, std::size_t size,
                                 const LeadByteSet& leads, ScanPath path = BestScanPath());
