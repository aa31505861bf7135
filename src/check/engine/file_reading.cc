#include "check/engine/file_reading.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "check/engine/block_check.h"
#include "check/rules/message.h"
#include "oldformat/format_bytes.h"
#include "oldformat/text_mode_input.h"

namespace {

FileCheck WholeFileError(std::string headline) {
  FileCheck check;
  check.diagnostics.push_back(Said(0, Finding::kUnreadableFile, std::move(headline)));
  check.errors = 1;
  return check;
}

// The evidence of the whole file at path, read once more; none when it
// cannot be read.
CodePageEvidence EvidenceOfFile(const char* path) {
  CodePageEvidence evidence;
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return evidence;
  std::vector<char> block(kReadBlockSize);
  std::size_t got = 0;
  while ((got = std::fread(block.data(), 1, block.size(), file)) > 0) {
    const std::string_view bytes(block.data(), got);
    // Evidence ends at the first end-of-file byte; when there is none, substr with npos keeps the
    // whole block and reading goes on.
    const std::size_t eof = bytes.find(oldformat::kEndOfFile);
    evidence.Add(bytes.substr(0, eof));
    if (eof != std::string_view::npos) break;
  }
  std::fclose(file);
  return evidence;
}

FileCheck CheckStream(std::FILE* file, const LeadByteSet& leads, const CheckSettings& settings,
                      std::function<CodePageEvidence()> wholeFileEvidence,
                      ContentDigester* read = nullptr) {
  BlockCheck check(leads, settings, std::move(wholeFileEvidence));
  std::vector<char> block(kReadBlockSize);
  std::size_t got = 0;
  bool checking = true;
  // Once Feed returns false no more blocks reach the check, but with a digester the loop goes on,
  // so it still sees every byte to the end.
  while ((got = std::fread(block.data(), 1, block.size(), file)) > 0) {
    if (read != nullptr) read->Add({block.data(), got});
    if (checking && !check.Feed({block.data(), got})) {
      checking = false;
      if (read == nullptr) break;
    }
  }
  // A read error replaces the whole check, even one that had already stopped, with a single error;
  // errno is the one the failed fread left.
  if (std::ferror(file) != 0)
    return WholeFileError(std::string("can't read: ") + std::strerror(errno));
  return check.Finish();
}

}  // namespace

FileCheck CheckOldFile(const char* path, const LeadByteSet& leads, const CheckSettings& settings,
                       ContentDigester* read) {
  std::error_code error;
  // The error_code form never throws: if the query fails it gives false and the path goes on to
  // fopen.
  if (std::filesystem::is_directory(path, error)) {
    return WholeFileError("can't open: " +
                          std::error_code(EISDIR, std::generic_category()).message());
  }
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return WholeFileError(std::string("can't open: ") + std::strerror(errno));
  std::error_code sizeError;
  // A failed query also gives false, so such a file is treated like a pipe and gets no second
  // read.
  const bool regular = std::filesystem::is_regular_file(path, sizeError);
  // Blocks are read whole into our own buffer: a stream buffer would only be copied through.
  std::setvbuf(file, nullptr, _IONBF, 0);
  // A pipe or device is read once: the code pages it shows are those seen so far.
  FileCheck check = CheckStream(
      file, leads, settings,
      regular ? std::function<CodePageEvidence()>([path] { return EvidenceOfFile(path); })
              : std::function<CodePageEvidence()>(),
      read);
  std::fclose(file);
  return check;
}

FileCheck CheckOldStream(std::FILE* stream, const LeadByteSet& leads,
                         const CheckSettings& settings) {
  // A stream has no path to read again, so its evidence is only what the check itself has seen.
  return CheckStream(stream, leads, settings, {});
}
