// RecoverNewFile on this platform's file system, with journals made here as
// an interrupted run leaves them: the file's bytes decide between restoring
// it, removing the journal and keeping it aside. The same table runs on
// Linux and under Wine.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>

#include "files/journal_place_posix.h"
#endif

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "files/journal.h"
#include "files/new_file.h"
#include "support/file_bytes.h"

namespace {

namespace fs = std::filesystem;

// The identity of the file system holding path, as the writer records it.
std::uint64_t FileSystemOf(const fs::path& path) {
#ifdef _WIN32
  // FILE_READ_ATTRIBUTES is enough for GetFileInformationByHandle, and the volume serial number is
  // taken as the file system's identity.
  const HANDLE file = CreateFileW(path.wstring().c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  BY_HANDLE_FILE_INFORMATION info{};
  GetFileInformationByHandle(file, &info);
  CloseHandle(file);
  return info.dwVolumeSerialNumber;
#else
  // The qualified call reaches the writer's own FileSystemOf(fd), so the test records the identity
  // exactly as the writer does.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  const std::uint64_t identity = ::FileSystemOf(fd);
  close(fd);
  return identity;
#endif
}

// A journal is its header line followed by the former bytes, then the new bytes. The header's
// sizes and hashes of both let recovery tell which state the file is in.
std::string JournalOf(const std::string& former, const std::string& output,
                      std::uint64_t fileSystem) {
  JournalHeader header;
  header.mode = 0644;
  header.fileSystem = fileSystem;
  header.formerSize = former.size();
  header.formerHash = JournalHash(former);
  header.newSize = output.size();
  header.newHash = JournalHash(output);
  return JournalHeaderLine(header) + former + output;
}

TEST(RecoverNewFile, TheFileBytesDecide) {
  const fs::path folder = fs::temp_directory_path() / "aliasconv-recover-test";
  fs::remove_all(folder);
  fs::create_directories(folder);
  const fs::path path = folder / "new.txt";
  const fs::path journal = folder / ".new.txt.aliasconv-journal";
  // The file must exist before FileSystemOf can open it; 'here' is then the identity of the
  // temporary folder's file system.
  WriteFile(path, "");
  const std::uint64_t here = FileSystemOf(path);
  const std::string former = "staff: ann\r\n";
  const std::string output = "staff          :ann\r\n               ,bob\r\n";
  // former is 12 bytes long. The 'killed' file is the first 9 bytes of output plus former's last
  // 3: 12 bytes that match neither recorded version.
  const std::string whole = JournalOf(former, output, here);
  // Each row gives the journal and file contents, the expected result and, when the file is not
  // restored, the expected reason.
  const struct {
    const char* name;
    std::string journal;
    std::string now;
    RecoveryResult result;
    std::optional<NotRestoredBecause> because;
  } cases[] = {
      {"killed in the middle", whole, output.substr(0, 9) + former.substr(9),
       RecoveryResult::kRestored, std::nullopt},
      {"untouched", whole, former, RecoveryResult::kNothing, std::nullopt},
      {"written whole", whole, output, RecoveryResult::kNothing, std::nullopt},
      {"never filled", "", "anything", RecoveryResult::kNothing, std::nullopt},
      {"changed since", whole, "staff: carol\r\n", RecoveryResult::kNotRestored,
       NotRestoredBecause::kFileChanged},
      {"not a journal", "garbage\n", "anything", RecoveryResult::kNotRestored,
       NotRestoredBecause::kNotAJournal},
      {"another file system", JournalOf(former, output, here + 1),
       output.substr(0, 9) + former.substr(9), RecoveryResult::kNotRestored,
       NotRestoredBecause::kOtherFileSystem},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row starts from an empty folder, so kept journals from earlier rows cannot be mistaken
    // for this row's.
    fs::remove_all(folder);
    fs::create_directories(folder);
    WriteFile(path, c.now);
    WriteFile(journal, c.journal);
    const Recovery found = RecoverNewFile(path.string().c_str());
    EXPECT_EQ(found.result, c.result);
    // In every case the journal's own name is gone afterwards, whether it was removed or set
    // aside.
    EXPECT_FALSE(fs::exists(journal));
    if (c.result == RecoveryResult::kRestored) {
      EXPECT_EQ(ReadFile(path), former);
    } else {
      EXPECT_EQ(ReadFile(path), c.now);
    }
    if (c.because) {
      EXPECT_EQ(found.because, *c.because);
      EXPECT_EQ(fs::path(found.journal), journal);
      // A kept journal is renamed to the journal's name plus ".kept-" and a suffix. ASSERT ends
      // the test rather than read a keptAs that does not follow that form.
      ASSERT_TRUE(found.keptAs.starts_with(found.journal + ".kept-")) << found.keptAs;
      EXPECT_EQ(ReadFile(found.keptAs), c.journal);
    }
  }
  // Both names gone: the journal may be the only copy left.
  fs::remove(path);
  WriteFile(journal, whole);
  const Recovery gone = RecoverNewFile(path.string().c_str());
  // With no file left to compare against, the journal is kept, not deleted.
  EXPECT_EQ(gone.result, RecoveryResult::kNotRestored);
  EXPECT_EQ(gone.because, NotRestoredBecause::kFileGone);
  EXPECT_EQ(ReadFile(gone.keptAs), whole);
  fs::remove_all(folder);
}

}  // namespace
