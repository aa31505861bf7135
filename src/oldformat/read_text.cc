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
  // pieces of two versions.
  for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
    FileStamp before, after;
    const bool stamped = StampOf(file, before);
    TextNormaliser normaliser(m_text, kTextSize, m_leads, m_scanPath);
    FileBlocks blocks(file);
    result = NormaliseWholeFile(blocks, normaliser);
    if (!stamped || !StampOf(file, after)) break;
    // A file changed a moment ago may be in the middle of being rewritten,
    // between two of the writer's steps: it must stay as it is a little.
    if (after == before && ChangedJustNow(after)) {
      PauseToSettle();
      if (!StampOf(file, after)) break;
    }
    if (after == before) break;
    result = NormaliseResult::kReadError;
    std::rewind(file);
  }
  std::fclose(file);
  return ReportNormaliseResult(result, path);
}

int CAliasTable::ReadTextBytes(std::string_view oldFile, const char* path) {
  return ReportNormaliseResult(NormaliseOldFile(oldFile, m_text, kTextSize, m_leads, m_scanPath),
                               path);
}
