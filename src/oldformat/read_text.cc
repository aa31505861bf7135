// ReadText: the old file, read in blocks through the text-mode rules into the
// normaliser.
#include <array>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "common/file_stamp.h"
#include "common/lead_bytes.h"
#include "common/report_error.h"
#include "oldformat/normalise_file.h"
#include "table/alias_table.h"

namespace {

// Readings of an old file that changes while it is read, before the run
// gives up on it.
constexpr int kReadAttempts = 3;

// fopen succeeds on a directory on POSIX; reading it would then fail.
std::FILE* OpenOldFile(const char* path) {
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) return nullptr;
  std::FILE* file = std::fopen(path, "rb");
  // Blocks are read whole into our own buffer: a stream buffer would only be copied through.
  if (file != nullptr) std::setvbuf(file, nullptr, _IONBF, 0);
  return file;
}

// The blocks of an open old file.
class FileBlocks {
 public:
  explicit FileBlocks(std::FILE* file) : m_file(file) {}
  std::string_view Next() {
    return {m_block.data(), std::fread(m_block.data(), 1, m_block.size(), m_file)};
  }
  bool Failed() const { return std::ferror(m_file) != 0; }

 private:
  std::FILE* m_file;
  std::array<char, kReadBlockSize> m_block;
};

// What a reading of a regular file came to.
enum class Reading {
  kWhole,         // one version, all of it
  kChanged,       // the file changed meanwhile
  kBeingWritten,  // unchanged, but another program may be between two steps
                  // of rewriting it (emptied, not yet written again)
};

// How the reading of the regular file open as file, stamped before when
// the reading began, went. Who has it open for writing is asked before it is
// stamped again: a writer done after that asking changes the stamp.
Reading HeldStill(std::FILE* file, const FileStamp& before) {
  const Writers writers = WritersOf(file);
  FileStamp after;
  if (!StampOf(file, after) || !(after == before)) return Reading::kChanged;
  if (writers != Writers::kUnknown) {
    return writers == Writers::kNone ? Reading::kWhole : Reading::kBeingWritten;
  }
  // Where that cannot be told, the file must have stayed as it is for
  // kSettledAfterMs after its last change, waited for where that is more
  // recent.
  const long long wait = MsUntilSettled(after);
  if (wait == 0) return Reading::kWhole;
  PauseMs(wait);
  return StampOf(file, after) && after == before ? Reading::kWhole : Reading::kChanged;
}

// Reports what keeps the text from loading; 1 when nothing does.
int ReportNormaliseResult(NormaliseResult result, const char* path) {
  switch (result) {
    case NormaliseResult::kText:
      return 1;
    case NormaliseResult::kOverflow:
      ReportError("alias data buffer overflow");
      return 0;
    case NormaliseResult::kReadError:
      ReportError("can't read %s", path);
      return 0;
    case NormaliseResult::kZeroByte:
      ReportError("zero byte in %s", path);
      return 0;
  }
  return 0;
}

}  // namespace

int CAliasTable::ReadText(const char* path) {
  std::FILE* file = OpenOldFile(path);
  if (file == nullptr) {
    ReportError("can't open %s", path);
    return 0;
  }
  NormaliseResult result = NormaliseResult::kReadError;
  // A file rewritten while it is read is read again, never converted from
  // pieces of two versions, nor from a moment of its rewriting.
  Reading reading = Reading::kChanged;
  for (int attempt = 0; attempt < kReadAttempts && reading != Reading::kWhole; ++attempt) {
    if (attempt > 0) {
      // Time for the writer to finish.
      if (reading == Reading::kBeingWritten) PauseMs(kSettledAfterMs);
      std::rewind(file);
    }
    FileStamp before;
    const bool stamped = StampOf(file, before);
    TextNormaliser normaliser(m_text, kTextSize, m_leads, m_scanPath);
    FileBlocks blocks(file);
    result = NormaliseWholeFile(blocks, normaliser);
    // A pipe or device is read once, as it comes.
    reading = stamped ? HeldStill(file, before) : Reading::kWhole;
  }
  std::fclose(file);
  switch (reading) {
    case Reading::kWhole:
      return ReportNormaliseResult(result, path);
    case Reading::kChanged:
      ReportError("%s kept changing while it was read", path);
      return 0;
    case Reading::kBeingWritten:
      ReportError("%s is open for writing in another program, which may be rewriting it", path);
      return 0;
  }
  return 0;
}

int CAliasTable::ReadTextBytes(std::string_view oldFile, const char* path) {
  return ReportNormaliseResult(NormaliseOldFile(oldFile, m_text, kTextSize, m_leads, m_scanPath),
                               path);
}
