// WriteNewFile on this platform's file system: whole or not at all, and no
// temporary file left behind. The same table runs on Linux and under Wine.
#include "files/new_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/file_bytes.h"

namespace {

namespace fs = std::filesystem;

// Writes its bytes in two pieces; a failing one stops after the first, as
// the writer does after a failed write.
class TwoPieces final : public NewFileContent {
 public:
  TwoPieces(std::string first, std::string second, bool fails)
      : m_first(std::move(first)), m_second(std::move(second)), m_fails(fails) {}

  bool WriteTo(NewFileSink& sink) const override {
    if (!sink.Write(m_first.data(), m_first.size())) return false;
    if (m_fails) return false;
    return sink.Write(m_second.data(), m_second.size());
  }
  std::size_t Size() const override { return m_first.size() + m_second.size(); }

 private:
  std::string m_first;
  std::string m_second;
  bool m_fails;
};

std::vector<std::string> FolderEntries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(WriteNewFile, ReplacesWholeOrNotAtAll) {
  const struct {
    const char* name;
    std::optional<std::string> before;  // none: no file there
    bool fails;
    NewFileResult result;
    std::optional<std::string> after;
  } cases[] = {
      {"created", std::nullopt, false, NewFileResult::kWritten, "a:b\r\nc:d\r\n"},
      {"replaced", "old content\n", false, NewFileResult::kWritten, "a:b\r\nc:d\r\n"},
      {"kept on failure", "old content\n", true, NewFileResult::kCantWrite, "old content\n"},
      {"not created on failure", std::nullopt, true, NewFileResult::kCantWrite, std::nullopt},
  };
  const fs::path folder = fs::temp_directory_path() / "aliasconv-new-file-test";
  for (const auto& c : cases) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path path = folder / "new.txt";
    if (c.before) WriteFile(path, *c.before);
    const TwoPieces content("a:b\r\n", "c:d\r\n", c.fails);
    EXPECT_EQ(WriteNewFile(path.string().c_str(), content), c.result) << c.name;
    EXPECT_EQ(ReadFileIfPresent(path), c.after) << c.name;
    const std::vector<std::string> expected =
        c.after ? std::vector<std::string>{"new.txt"} : std::vector<std::string>{};
    EXPECT_EQ(FolderEntries(folder), expected) << c.name << ": a temporary file was left";
  }
  fs::remove_all(folder);
}

TEST(WriteNewFile, CannotOpenFoldersAndMissingFolders) {
  const fs::path folder = fs::temp_directory_path() / "aliasconv-new-file-open-test";
  fs::remove_all(folder);
  fs::create_directories(folder / "sub");
  const TwoPieces content("a:b\r\n", "", false);
  for (const fs::path& path : {folder / "sub", folder / "missing" / "new.txt"}) {
    EXPECT_EQ(WriteNewFile(path.string().c_str(), content), NewFileResult::kCantOpen) << path;
  }
  EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"sub"});
  EXPECT_TRUE(fs::is_empty(folder / "sub"));
  fs::remove_all(folder);
}

// The null device cannot be replaced by a rename: it is written in place.
TEST(WriteNewFile, WritesDevicesInPlace) {
#ifdef _WIN32
  const char* device = "NUL";
#else
  const char* device = "/dev/null";
#endif
  const TwoPieces content("a:b\r\n", "c:d\r\n", false);
  EXPECT_EQ(WriteNewFile(device, content), NewFileResult::kWritten);
}

}  // namespace
