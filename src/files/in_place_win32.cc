#define _CRT_RAND_S
#include "files/in_place_win32.h"

#include <aclapi.h>
#include <stdlib.h>

#include <cstdint>
#include <vector>

#include "files/journal.h"
#include "files/win32_file_steps.h"

namespace {

constexpr int kKeepAttempts = 100;
constexpr std::size_t kRandomBytes = 8;

// The volume and index that tell the file open as file from any other.
bool IdOf(HANDLE file, std::uint64_t& volume, std::uint64_t& index) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file, &info)) return false;
  volume = info.dwVolumeSerialNumber;
  index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return true;
}

// Whether sid is the user this process runs as, or the owner its token
// gives new files (the Administrators group, for an elevated one).
bool IsTheUser(PSID sid) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  bool same = false;
  for (const TOKEN_INFORMATION_CLASS what : {TokenUser, TokenOwner}) {
    DWORD size = 0;
    GetTokenInformation(token, what, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    if (size == 0 || !GetTokenInformation(token, what, buffer.data(), size, &size)) continue;
    const PSID mine = what == TokenUser ? reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid
                                        : reinterpret_cast<TOKEN_OWNER*>(buffer.data())->Owner;
    if (EqualSid(mine, sid)) same = true;
  }
  CloseHandle(token);
  return same;
}

// Only a journal of the user's own making is believed, as on POSIX: in a
// folder others may write to, anyone could have put one there.
bool Believed(HANDLE journal) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(journal, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                      nullptr, &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  const bool believed = owner != nullptr && IsTheUser(owner);
  LocalFree(descriptor);
  return believed;
}

// The access rules of the file open as file, for its journal: the journal
// holds its former text and is open to no one the file is not. Not the
// folder's inherited rules; the owner stays the user, whom recovery believes.
struct JournalSecurity {
  PSECURITY_DESCRIPTOR ofFile = nullptr;
  SECURITY_DESCRIPTOR descriptor{};
  SECURITY_ATTRIBUTES attributes{};

  JournalSecurity() = default;
  JournalSecurity(const JournalSecurity&) = delete;
  JournalSecurity& operator=(const JournalSecurity&) = delete;
  ~JournalSecurity() { LocalFree(ofFile); }

  // False where the volume keeps no access rules (FAT): nothing to give.
  bool TakeFrom(HANDLE file) {
    PACL rules = nullptr;
    if (GetSecurityInfo(file, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &rules,
                        nullptr, &ofFile) != ERROR_SUCCESS ||
        !InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) ||
        !SetSecurityDescriptorDacl(&descriptor, TRUE, rules, FALSE) ||
        !SetSecurityDescriptorControl(&descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED)) {
      return false;
    }
    attributes.nLength = sizeof attributes;
    attributes.lpSecurityDescriptor = &descriptor;
    attributes.bInheritHandle = FALSE;
    return true;
  }
};

// Renames the journal at journal (shown as shown) to a name of its own,
// out of the way of the next journal; the name a user finds it by then.
std::string KeepAside(const std::wstring& journal, const std::string& shown) {
  for (int attempt = 0; attempt < kKeepAttempts; ++attempt) {
    char random[kRandomBytes];
    for (char& byte : random) {
      unsigned int word = 0;
      rand_s(&word);
      byte = static_cast<char>(word & 0xFF);
    }
    const std::string suffix = KeptJournalName("", std::string_view(random, sizeof random));
    if (MoveFileExW(journal.c_str(), (journal + std::wstring(suffix.begin(), suffix.end())).c_str(),
                    MOVEFILE_WRITE_THROUGH)) {
      return shown + suffix;
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS && GetLastError() != ERROR_FILE_EXISTS) break;
  }
  return shown;
}

// Judges the journal at journal by the bytes of the file open and locked as
// file, as the POSIX twin does.
RecoveryResult RestoreFrom(HANDLE file, const std::wstring& journal, Recovery& found,
                           bool keepAside) {
  const HANDLE opened =
      CreateFileW(journal.c_str(), GENERIC_READ | READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (opened == INVALID_HANDLE_VALUE) return RecoveryResult::kNothing;
  std::string bytes, now;
  const bool believed = Believed(opened);
  const bool read = believed && ReadAll(opened, bytes);
  CloseHandle(opened);
  if (!believed) return RecoveryResult::kNothing;
  if (!read || !ReadAll(file, now)) return RecoveryResult::kStillDamaged;
  const ParsedJournal parsed = ParseJournal(bytes);
  JournalVerdict verdict = JudgeJournal(bytes, parsed, now);
  found.because = verdict == JournalVerdict::kUnreadable ? NotRestoredBecause::kNotAJournal
                                                         : NotRestoredBecause::kFileChanged;
  std::uint64_t volume = 0, index = 0;
  if (parsed.state != JournalState::kUnreadable &&
      (!IdOf(file, volume, index) || parsed.header.fileSystem != volume)) {
    verdict = JournalVerdict::kChanged;
    found.because = NotRestoredBecause::kOtherFileSystem;
  }
  switch (verdict) {
    case JournalVerdict::kUnneeded:
      DeleteFileW(journal.c_str());
      return RecoveryResult::kNothing;
    case JournalVerdict::kRestore:
      if (!PutAtStart(file, std::string(parsed.former))) return RecoveryResult::kStillDamaged;
      DeleteFileW(journal.c_str());
      return RecoveryResult::kRestored;
    case JournalVerdict::kChanged:
    case JournalVerdict::kUnreadable:
      break;
  }
  found.keptAs = keepAside ? KeepAside(journal, found.journal) : found.journal;
  return RecoveryResult::kNotRestored;
}

// Makes the journal of the file open as file, whose former bytes are former
// and whose new ones content produces (measured as measured).
bool MakeJournal(HANDLE file, const std::string& former, const NewFileContent& content,
                 const MeasuringSink& measured, const std::wstring& journalPath) {
  JournalHeader header;
  if (!IdOf(file, header.device, header.inode)) return false;
  header.fileSystem = header.device;
  header.formerSize = former.size();
  header.formerHash = JournalHash(former);
  header.newSize = measured.Size();
  header.newHash = measured.Hash();
  const std::string line = JournalHeaderLine(header);
  JournalSecurity security;
  const bool secured = security.TakeFrom(file);
  const HANDLE journal =
      CreateFileW(journalPath.c_str(), GENERIC_WRITE, 0, secured ? &security.attributes : nullptr,
                  CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
  if (journal == INVALID_HANDLE_VALUE) return false;
  HandleSink sink(journal);
  MeasuringSink again(&sink);
  const bool made = sink.Write(line.data(), line.size()) &&
                    sink.Write(former.data(), former.size()) && content.WriteTo(again) &&
                    again.Same(measured) && FlushFileBuffers(journal);
  if (!CloseHandle(journal) || !made) {
    DeleteFileW(journalPath.c_str());
    return false;
  }
  return true;
}

}  // namespace

std::wstring JournalPathOf(const std::wstring& full, std::size_t nameStart) {
  const std::wstring fileName = full.substr(nameStart);
  const std::string suffix = ".aliasconv-journal";
  return full.substr(0, nameStart) + L"." + fileName.substr(0, kMaxNameInTemp) +
         std::wstring(suffix.begin(), suffix.end());
}

std::string ShownJournalPath(const std::string& path) {
  const std::size_t slash = path.find_last_of("\\/");
  const std::string name =
      JournalFileName(slash == std::string::npos ? path : path.substr(slash + 1));
  return slash == std::string::npos ? name : path.substr(0, slash + 1) + name;
}

bool OverwriteInPlace(HANDLE file, const std::wstring& journal, const std::string& path,
                      const NewFileContent& content, std::string& note) {
  const std::string shown = ShownJournalPath(path);
  // The new bytes counted and hashed first: the journal's header tells them.
  MeasuringSink measured(nullptr);
  content.WriteTo(measured);
  // A leftover of an interrupted run is dealt with before the former bytes
  // are read: it may change them.
  Recovery leftover;
  leftover.journal = shown;
  RestoreFrom(file, journal, leftover, false);
  std::string former;
  if (!ReadAll(file, former) || !MakeJournal(file, former, content, measured, journal)) {
    return false;
  }
  HandleSink sink(file);
  MeasuringSink checked(&sink);
  LARGE_INTEGER start{};
  const bool written = SetFilePointerEx(file, start, nullptr, FILE_BEGIN) &&
                       content.WriteTo(checked) && checked.Same(measured) &&
                       SetEnd(file, sink.Written()) && FlushFileBuffers(file);
  if (written || PutAtStart(file, former)) {
    DeleteFileW(journal.c_str());
  } else {
    note = path + " may have been left part written; its former content is in " + shown;
  }
  return written;
}

Recovery RecoverNewFile(const char* path) {
  Recovery found;
  std::size_t nameStart = 0;
  const std::wstring full = FullPath(path, nameStart);
  if (full.empty() || nameStart >= full.size()) return found;
  const std::wstring journal = JournalPathOf(full, nameStart);
  if (GetFileAttributesW(journal.c_str()) == INVALID_FILE_ATTRIBUTES) return found;
  found.journal = ShownJournalPath(path);
  const HANDLE file = OpenToOverwrite(full, path, OPEN_EXISTING);
  if (file == INVALID_HANDLE_VALUE) {
    if (GetLastError() != ERROR_FILE_NOT_FOUND) {
      found.result = RecoveryResult::kStillDamaged;
    } else if (WIN32_FILE_ATTRIBUTE_DATA data{};
               GetFileAttributesExW(journal.c_str(), GetFileExInfoStandard, &data) &&
               (data.nFileSizeLow != 0 || data.nFileSizeHigh != 0)) {
      // The file gone: the journal may be the only copy of its text. An
      // empty one was never filled.
      found.result = RecoveryResult::kNotRestored;
      found.because = NotRestoredBecause::kFileGone;
      found.keptAs = KeepAside(journal, found.journal);
    } else {
      DeleteFileW(journal.c_str());
    }
    return found;
  }
  // Closed however this ends, its lock with it.
  struct Closer {
    HANDLE file;
    ~Closer() { CloseHandle(file); }
  } closer{file};
  OVERLAPPED whole{};
  if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
    found.result = RecoveryResult::kStillDamaged;
    return found;
  }
  found.result = RestoreFrom(file, journal, found, true);
  UnlockFileEx(file, 0, MAXDWORD, MAXDWORD, &whole);
  return found;
}
