// WriteNewFile on this platform's file system: whole or not at all, and no
// temporary file left behind. The same table runs on Linux and under Wine.
#include "files/new_file.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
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

// A temporary file's name: the file's own (cut to 200 bytes), the random
// bytes spelt in letters and digits, and nothing that names a folder.
TEST(TempFileName, NamesAfterTheFileWithRandomLetters) {
  const struct {
    std::string name;
    std::string random;
    std::string expected;
  } cases[] = {
      {"x", std::string("\0\1\x19\x1a\x3d\x3e\xff", 7), ".x.aliasconv-ABZa9AH.tmp"},
      {"new.txt", "", ".new.txt.aliasconv-.tmp"},
      {std::string(255, 'n'), std::string(1, '\0'),
       "." + std::string(200, 'n') + ".aliasconv-A.tmp"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TempFileName(c.name, c.random), c.expected) << c.name;
  }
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

// Only a file that still holds the bytes expected is replaced, renamed over
// or (a second hard link) written in place; any other is left as it is.
TEST(WriteNewFile, ReplacesOnlyTheBytesExpected) {
  const struct {
    const char* name;
    std::optional<std::string> before;  // none: no file there
    bool secondLink;
    NewFileResult result;
  } cases[] = {
      {"as expected", "old content\n", false, NewFileResult::kWritten},
      {"as expected, in place", "old content\n", true, NewFileResult::kWritten},
      {"one byte other", "old Content\n", false, NewFileResult::kChanged},
      {"one byte other, in place", "old Content\n", true, NewFileResult::kChanged},
      {"longer", "old content\nmore\n", false, NewFileResult::kChanged},
      {"longer, in place", "old content\nmore\n", true, NewFileResult::kChanged},
      {"empty", "", false, NewFileResult::kChanged},
      {"gone", std::nullopt, false, NewFileResult::kChanged},
  };
  const ContentDigest expected = DigestOf("old content\n");
  const fs::path folder = fs::temp_directory_path() / "aliasconv-new-file-expected-test";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path path = folder / "new.txt";
    if (c.before) WriteFile(path, *c.before);
    std::vector<std::string> entries =
        c.before ? std::vector<std::string>{"new.txt"} : std::vector<std::string>{};
    if (c.secondLink) {
      fs::create_hard_link(path, folder / "other.txt");
      entries.push_back("other.txt");
    }
    const TwoPieces content("a:b\r\n", "c:d\r\n", false);
    EXPECT_EQ(WriteNewFile(path.string().c_str(), content, &expected), c.result);
    const bool written = c.result == NewFileResult::kWritten;
    EXPECT_EQ(ReadFileIfPresent(path), written ? "a:b\r\nc:d\r\n" : c.before);
    EXPECT_EQ(FolderEntries(folder), entries) << "a temporary file or journal was left";
  }
  fs::remove_all(folder);
}

// FNV-1a's published values, the bytes given in pieces of every size; one
// byte changed anywhere changes the digest.
TEST(ContentDigest, KnownBytesInPieces) {
  const struct {
    std::string bytes;
    std::uint64_t hash;
  } cases[] = {
      {"", 0xcbf29ce484222325ULL},
      {"a", 0xaf63dc4c8601ec8cULL},
      {"foobar", 0x85944171f73967e8ULL},
  };
  for (const auto& c : cases) {
    for (const std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{64}}) {
      ContentDigester digester;
      for (std::size_t at = 0; at < c.bytes.size(); at += piece) {
        digester.Add(std::string_view(c.bytes).substr(at, piece));
      }
      const ContentDigest digest = digester.Digest();
      EXPECT_EQ(digest.hash, c.hash) << c.bytes << " in pieces of " << piece;
      EXPECT_EQ(digest.size, c.bytes.size());
      EXPECT_EQ(digest, DigestOf(c.bytes));
    }
  }
  const std::string text(100000, 'a');
  for (const std::size_t at : {std::size_t{0}, std::size_t{4096}, text.size() - 1}) {
    std::string edited = text;
    edited[at] = 'b';
    EXPECT_NE(DigestOf(edited), DigestOf(text)) << "byte " << at;
  }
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

#ifdef _WIN32
// Removes a tree that may hold paths longer than MAX_PATH, given in the
// "\\?\\" form.
void RemoveTree(const std::wstring& path) {
  WIN32_FIND_DATAW entry;
  const HANDLE find = FindFirstFileW((path + L"\\*").c_str(), &entry);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = entry.cFileName;
      if (name == L"." || name == L"..") continue;
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(path + L"\\" + name);
      } else {
        SetFileAttributesW((path + L"\\" + name).c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW((path + L"\\" + name).c_str());
      }
    } while (FindNextFileW(find, &entry));
    FindClose(find);
  }
  RemoveDirectoryW(path.c_str());
}

// What Windows keeps of a replaced file, and where it writes in place: a
// hidden file stays hidden, a file another process holds open without
// delete sharing is written in place, and a path longer than MAX_PATH is
// replaced like any other.
TEST(WriteNewFile, WindowsKeepsAttributesAndFallsBack) {
  const fs::path folder = fs::temp_directory_path() / "aliasconv-new-file-windows-test";
  RemoveTree(L"\\\\?\\" + folder.wstring());
  fs::create_directories(folder);
  const TwoPieces content("a:b\r\n", "c:d\r\n", false);
  const std::string expected = "a:b\r\nc:d\r\n";

  const fs::path hidden = folder / "hidden.txt";
  WriteFile(hidden, "old content\n");
  ASSERT_TRUE(SetFileAttributesW(hidden.c_str(), FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(WriteNewFile(hidden.string().c_str(), content), NewFileResult::kWritten);
  EXPECT_EQ(ReadFileIfPresent(hidden), expected);
  EXPECT_NE(GetFileAttributesW(hidden.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
  SetFileAttributesW(hidden.c_str(), FILE_ATTRIBUTE_NORMAL);

  const fs::path held = folder / "held.txt";
  WriteFile(held, "old content\n");
  const HANDLE other = CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  EXPECT_EQ(WriteNewFile(held.string().c_str(), content), NewFileResult::kWritten);
  CloseHandle(other);
  EXPECT_EQ(ReadFileIfPresent(held), expected);

  // Relative to the current folder, as a user gives it.
  const fs::path before = fs::current_path();
  fs::current_path(folder);
  const std::string part(60, 'd');
  std::string deep;
  std::wstring longFolder = L"\\\\?\\" + folder.wstring() + L"\\";
  while (deep.size() < MAX_PATH) {
    deep += part + '\\';
    longFolder += std::wstring(part.begin(), part.end()) + L"\\";
    ASSERT_TRUE(CreateDirectoryW(longFolder.c_str(), nullptr));
  }
  const std::string longPath = deep + "new.txt";
  EXPECT_EQ(WriteNewFile(longPath.c_str(), content), NewFileResult::kWritten);
  EXPECT_EQ(WriteNewFile(longPath.c_str(), content), NewFileResult::kWritten);
  const HANDLE written = CreateFileW((longFolder + L"new.txt").c_str(), GENERIC_READ, 0, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_NE(written, INVALID_HANDLE_VALUE);
  char bytes[64];
  DWORD got = 0;
  if (written != INVALID_HANDLE_VALUE) {
    ::ReadFile(written, bytes, sizeof bytes, &got, nullptr);
    CloseHandle(written);
  }
  EXPECT_EQ(std::string(bytes, got), expected);
  fs::current_path(before);
  EXPECT_EQ(FolderEntries(folder), (std::vector<std::string>{part, "held.txt", "hidden.txt"}));
  RemoveTree(L"\\\\?\\" + folder.wstring());
}

// Through a symbolic link the file it reaches is replaced and the link
// stays, as on POSIX.
TEST(WriteNewFile, WindowsReplacesWhatALinkReaches) {
  const fs::path folder = fs::temp_directory_path() / "aliasconv-new-file-link-test";
  fs::remove_all(folder);
  fs::create_directories(folder / "data");
  WriteFile(folder / "data" / "target.txt", "old content\n");
  const fs::path link = folder / "new.txt";
  // Wine answers yes and makes nothing: there windows_in_place_test.sh
  // covers links, made by Linux.
  const DWORD made = CreateSymbolicLinkW(link.c_str(), L"data\\target.txt", 0x2)
                         ? GetFileAttributesW(link.c_str())
                         : INVALID_FILE_ATTRIBUTES;
  if (made == INVALID_FILE_ATTRIBUTES || (made & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    fs::remove_all(folder);
    GTEST_SKIP() << "no symbolic link can be made here";
  }
  const TwoPieces content("a:b\r\n", "c:d\r\n", false);
  EXPECT_EQ(WriteNewFile(link.string().c_str(), content), NewFileResult::kWritten);
  EXPECT_NE(GetFileAttributesW(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
  EXPECT_EQ(ReadFileIfPresent(folder / "data" / "target.txt"), "a:b\r\nc:d\r\n");
  EXPECT_EQ(FolderEntries(folder / "data"), std::vector<std::string>{"target.txt"});
  fs::remove_all(folder);
}

// Written in place, a file another writer holds locked is waited for, not
// refused, and no journal stays.
TEST(WriteNewFile, WindowsInPlaceWaitsForAnotherWriter) {
  const fs::path folder = fs::temp_directory_path() / "aliasconv-new-file-wait-test";
  fs::remove_all(folder);
  fs::create_directories(folder);
  const fs::path held = folder / "held.txt";
  WriteFile(held, "old content\n");
  // Without delete sharing: the file is written in place.
  const HANDLE other =
      CreateFileW(held.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  OVERLAPPED whole{};
  ASSERT_TRUE(LockFileEx(other, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole));
  const TwoPieces content("a:b\r\n", "c:d\r\n", false);
  NewFileResult result = NewFileResult::kCantOpen;
  std::thread writer([&] { result = WriteNewFile(held.string().c_str(), content); });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  UnlockFileEx(other, 0, MAXDWORD, MAXDWORD, &whole);
  writer.join();
  CloseHandle(other);
  EXPECT_EQ(result, NewFileResult::kWritten);
  EXPECT_EQ(ReadFileIfPresent(held), "a:b\r\nc:d\r\n");
  EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"held.txt"});
  fs::remove_all(folder);
}
#endif

}  // namespace
