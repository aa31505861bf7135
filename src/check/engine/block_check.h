// The check of one old file fed block by block, as the converter reads it.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "check/engine/file_check.h"
#include "check/rules/code_page_hints.h"
#include "common/lead_bytes.h"

class BlockCheck {
 public:
  /// A check under leads and settings; wholeFileEvidence, when set, gives
  /// the code pages the whole file shows, else those of the blocks fed are used.
  BlockCheck(const LeadByteSet& leads, const CheckSettings& settings,
             std::function<CodePageEvidence()> wholeFileEvidence);
  ~BlockCheck();
  BlockCheck(const BlockCheck&) = delete;
  BlockCheck& operator=(const BlockCheck&) = delete;

  /// The next block of the file; false once the check has ended before the
  /// file's end (the rest need not be read).
  bool Feed(std::string_view block);

  /// Ends the check at the end of the file: every finding left is told.
  FileCheck Finish();

 private:
  class Checker;
  std::unique_ptr<Checker> m_checker;
};
