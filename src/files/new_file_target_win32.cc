// Windows: a temporary file in the new file's folder, flushed and moved over
// it by full paths (ReplaceFileW refuses relative ones under Wine; the
// "\\?\" form has no MAX_PATH limit).
#define _CRT_RAND_S
#include <stdlib.h>
#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "files/journal.h"
#include "files/new_file_target.h"

namespace {

constexpr int kRandomWords = 3;
// How long an in-place run waits for another process that holds the file
// open without sharing it: 100 tries 100 ms apart.
constexpr int kOpenAttempts = 100;
constexpr DWORD kOpenPauseMs = 100;
// The attributes a replaced file keeps; read-only refuses the write already.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// The temporary file that Ctrl-C or closing the console must remove; set
// only while it exists.
const wchar_t* volatile g_pendingTemp = nullptr;

BOOL WINAPI RemoveTempOnControl(DWORD) {
  // Opened with FILE_SHARE_DELETE: it goes once the process has ended.
  if (const wchar_t* temp = g_pendingTemp) DeleteFileW(temp);
  return FALSE;  // the default handler ends the process
}

// Set by Ctrl-C, Ctrl-Break or closing the console while a file is
// overwritten in place: the writer stops, puts the former content back and
// then ends as the default handler would have.
volatile LONG g_interrupted = 0;
// How a process ended by Ctrl-C exits.
constexpr UINT kControlCExit = 0xC000013A;

BOOL WINAPI HoldControlWhileOverwriting(DWORD) {
  InterlockedExchange(&g_interrupted, 1);
  return TRUE;
}

class HandleSink final : public NewFileSink {
 public:
  explicit HandleSink(HANDLE file) : m_file(file) {}

  bool Write(const char* data, std::size_t size) override {
    while (size > 0 && !m_failed) {
      const DWORD part = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
      DWORD written = 0;
      if (!WriteFile(m_file, data, part, &written, nullptr) || written == 0) {
        m_failed = true;
        break;
      }
      data += written;
      size -= written;
      m_written += written;
    }
    if (g_interrupted != 0) m_failed = true;
    return !m_failed;
  }

  unsigned long long Written() const { return m_written; }

 private:
  HANDLE m_file;
  bool m_failed = false;
  unsigned long long m_written = 0;
};

std::wstring Widened(const char* text) {
  const int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (length <= 0) return std::wstring();
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), length);
  wide.resize(static_cast<std::size_t>(length - 1));
  return wide;
}

// The full path of path in the "\\?\" form, and where its name begins in
// it; empty when it has no such form (a device, an empty name).
std::wstring FullPath(const char* path, std::size_t& nameStart) {
  const std::wstring wide = Widened(path);
  if (wide.empty()) return std::wstring();
  const DWORD needed = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return std::wstring();
  std::wstring full(needed, L'\0');
  wchar_t* name = nullptr;
  const DWORD length = GetFullPathNameW(wide.c_str(), needed, full.data(), &name);
  if (length == 0 || length >= needed || name == nullptr) return std::wstring();
  nameStart = static_cast<std::size_t>(name - full.data());
  full.resize(length);
  std::wstring prefix;
  if (full.size() > 2 && full[1] == L':' && full[2] == L'\\') {
    prefix = L"\\\\?\\";
  } else if (full.rfind(L"\\\\", 0) == 0 && full.rfind(L"\\\\?\\", 0) != 0 &&
             full.rfind(L"\\\\.\\", 0) != 0) {
    full.erase(0, 2);
    nameStart -= 2;
    prefix = L"\\\\?\\UNC\\";
  } else {
    return std::wstring();
  }
  nameStart += prefix.size();
  return prefix + full;
}

std::wstring TempName(const std::wstring& name) {
  char random[4 * kRandomWords];
  for (int i = 0; i < kRandomWords; ++i) {
    unsigned int word = 0;
    rand_s(&word);
    for (int b = 0; b < 4; ++b) random[4 * i + b] = static_cast<char>((word >> (8 * b)) & 0xFF);
  }
  const std::string suffix = TempNameSuffix(std::string_view(random, sizeof random));
  return L"." + name.substr(0, kMaxNameInTemp) + std::wstring(suffix.begin(), suffix.end());
}

bool SetEnd(HANDLE file, unsigned long long size) {
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(size);
  return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && SetEndOfFile(file);
}

// The "\\?\" path of the file that handle is open on, links resolved; empty
// when the system cannot tell.
std::wstring FinalPath(HANDLE handle) {
  const DWORD needed = GetFinalPathNameByHandleW(handle, nullptr, 0, FILE_NAME_NORMALIZED);
  if (needed == 0) return std::wstring();
  std::wstring path(needed, L'\0');
  const DWORD length = GetFinalPathNameByHandleW(handle, path.data(), needed, FILE_NAME_NORMALIZED);
  if (length == 0 || length >= needed) return std::wstring();
  path.resize(length);
  return path.rfind(L"\\\\?\\", 0) == 0 ? path : std::wstring();
}

// Opens path for reading and writing, sharing both, so that a second run
// waits at the lock instead of failing; a process holding it without
// sharing is waited for a while.
HANDLE OpenToOverwrite(const std::wstring& full, const char* path, DWORD disposition) {
  for (int attempt = 0;; ++attempt) {
    constexpr DWORD kAccess = GENERIC_READ | GENERIC_WRITE;
    constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE;
    const HANDLE file = full.empty() ? CreateFileA(path, kAccess, kShare, nullptr, disposition,
                                                   FILE_ATTRIBUTE_NORMAL, nullptr)
                                     : CreateFileW(full.c_str(), kAccess, kShare, nullptr,
                                                   disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_SHARING_VIOLATION ||
        attempt + 1 >= kOpenAttempts) {
      return file;
    }
    Sleep(kOpenPauseMs);
  }
}

bool ReadAll(HANDLE file, std::string& bytes) {
  bytes.clear();
  LARGE_INTEGER start{};
  if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) return false;
  char block[16 * 1024];
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(file, block, sizeof block, &got, nullptr)) return false;
    if (got == 0) return true;
    bytes.append(block, got);
  }
}

// Whether file, open for reading, holds exactly the bytes expected.
Holding HoldsExpected(HANDLE file, const ContentDigest& expected) {
  LARGE_INTEGER size{}, start{};
  if (!GetFileSizeEx(file, &size)) return Holding::kUnreadable;
  if (static_cast<std::uint64_t>(size.QuadPart) != expected.size) return Holding::kOther;
  if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) return Holding::kUnreadable;
  ContentDigester digester;
  char block[16 * 1024];
  for (DWORD got = 0;; digester.Add(std::string_view(block, got))) {
    if (!::ReadFile(file, block, sizeof block, &got, nullptr)) return Holding::kUnreadable;
    if (got == 0) return digester.Digest() == expected ? Holding::kExpected : Holding::kOther;
  }
}

// Writes bytes at the start of file and ends it there, on the disk.
bool PutAtStart(HANDLE file, const std::string& bytes) {
  LARGE_INTEGER start{};
  HandleSink sink(file);
  return SetFilePointerEx(file, start, nullptr, FILE_BEGIN) &&
         sink.Write(bytes.data(), bytes.size()) && SetEnd(file, bytes.size()) &&
         FlushFileBuffers(file);
}

// The volume and index that tell the file open as file from any other.
bool IdOf(HANDLE file, std::uint64_t& volume, std::uint64_t& index) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file, &info)) return false;
  volume = info.dwVolumeSerialNumber;
  index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return true;
}

// The journal of the file at full: beside it, named after it.
std::wstring JournalPathOf(const std::wstring& full, std::size_t nameStart) {
  const std::wstring fileName = full.substr(nameStart);
  const std::string suffix = ".aliasconv-journal";
  return full.substr(0, nameStart) + L"." + fileName.substr(0, kMaxNameInTemp) +
         std::wstring(suffix.begin(), suffix.end());
}

// When the journal at journalPath is whole and made for the file open and
// locked as file, puts its former bytes back and removes it; one cut short
// or made for another file goes too.
RecoveryResult RestoreFrom(HANDLE file, const std::wstring& journalPath) {
  const HANDLE journal =
      CreateFileW(journalPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (journal == INVALID_HANDLE_VALUE) return RecoveryResult::kNothing;
  std::string bytes;
  const bool read = ReadAll(journal, bytes);
  CloseHandle(journal);
  JournalHeader header;
  std::string_view former;
  std::uint64_t volume = 0, index = 0;
  if (!read || !ParseJournal(bytes, header, former) || !IdOf(file, volume, index) ||
      header.device != volume || header.inode != index) {
    DeleteFileW(journalPath.c_str());
    return RecoveryResult::kNothing;
  }
  if (!PutAtStart(file, std::string(former))) return RecoveryResult::kStillDamaged;
  DeleteFileW(journalPath.c_str());
  return RecoveryResult::kRestored;
}

// Makes the journal of the file open as file, whose former bytes are former.
bool MakeJournal(HANDLE file, const std::string& former, const std::wstring& journalPath) {
  std::uint64_t volume = 0, index = 0;
  if (!IdOf(file, volume, index)) return false;
  for (int attempt = 0; attempt < 2; ++attempt) {
    const HANDLE journal = CreateFileW(journalPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                       FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (journal == INVALID_HANDLE_VALUE) {
      if (GetLastError() != ERROR_FILE_EXISTS || attempt > 0) return false;
      // A leftover of an interrupted run: dealt with first.
      RestoreFrom(file, journalPath);
      continue;
    }
    JournalHeader header;
    header.device = volume;
    header.inode = index;
    header.size = former.size();
    header.hash = JournalHash(former);
    const std::string line = JournalHeaderLine(header);
    HandleSink sink(journal);
    const bool made = sink.Write(line.data(), line.size()) &&
                      sink.Write(former.data(), former.size()) && FlushFileBuffers(journal);
    if (!CloseHandle(journal) || !made) {
      DeleteFileW(journalPath.c_str());
      return false;
    }
    return true;
  }
  return false;
}

}  // namespace

struct NewFileTarget::State {
  std::string path;   // as given
  std::wstring full;  // its full path, "\\?\" form, links resolved
  std::size_t nameStart = 0;
  std::wstring given;  // the full path as given, where the journal goes
  std::size_t givenNameStart = 0;
  bool exists = false;
  DWORD attributes = 0;
  std::wstring tempPath;
  HANDLE temp = INVALID_HANDLE_VALUE;
  bool tempExists = false;
  const ContentDigest* expected = nullptr;  // what the file must hold to be replaced

  ~State() { RemoveTemp(); }

  void RemoveTemp() {
    if (temp != INVALID_HANDLE_VALUE) CloseHandle(temp);
    temp = INVALID_HANDLE_VALUE;
    if (!tempExists) return;
    DeleteFileW(tempPath.c_str());
    Unguard();
  }

  void Unguard() {
    SetConsoleCtrlHandler(RemoveTempOnControl, FALSE);
    g_pendingTemp = nullptr;
    tempExists = false;
  }
};

NewFileTarget::NewFileTarget() : m_state(std::make_unique<State>()) {}
NewFileTarget::~NewFileTarget() = default;

ReplaceStep NewFileTarget::Open(const char* path, const ContentDigest* expected) {
  State& s = *m_state;
  s.path = path;
  s.expected = expected;
  s.full = FullPath(path, s.nameStart);
  s.given = s.full;
  s.givenNameStart = s.nameStart;
  const bool named = !s.full.empty() && s.nameStart < s.full.size();
  constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  // Asking for delete access finds a file that another process holds open
  // without delete sharing: no move can replace it.
  const HANDLE file = named
                          ? CreateFileW(s.full.c_str(), FILE_READ_ATTRIBUTES | DELETE, kShareAll,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)
                          : CreateFileA(path, FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    if (GetLastError() != ERROR_FILE_NOT_FOUND) return ReplaceStep::kInPlace;
    // Gone since it was read: nothing is made in its place.
    if (expected != nullptr) return ReplaceStep::kChanged;
  } else {
    // Closed however this ends: a handle left open with delete access would
    // keep others from opening the file.
    struct Closer {
      HANDLE file;
      ~Closer() { CloseHandle(file); }
    } closer{file};
    s.exists = true;
    BY_HANDLE_FILE_INFORMATION info;
    const bool disk =
        GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info);
    // Through a symbolic link, the file it reaches is replaced and the link
    // stays, as on POSIX.
    if (disk && named) {
      const std::wstring final = FinalPath(file);
      const std::size_t slash = final.rfind(L'\\');
      if (!final.empty() && slash != std::wstring::npos && final != s.full) {
        s.full = final;
        s.nameStart = slash + 1;
      }
    }
    if (!disk) return expected != nullptr ? ReplaceStep::kChanged : ReplaceStep::kInPlace;
    if (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) {
      return ReplaceStep::kCantOpen;
    }
    s.attributes = info.dwFileAttributes & kKeptAttributes;
    // Moving a file over it would cut its other names off from the content.
    if (info.nNumberOfLinks > 1) return ReplaceStep::kInPlace;
  }
  return named ? ReplaceStep::kGoOn : ReplaceStep::kInPlace;
}

ReplaceStep NewFileTarget::CreateTemp() {
  State& s = *m_state;
  const std::wstring folder = s.full.substr(0, s.nameStart);
  const std::wstring name = s.full.substr(s.nameStart);
  for (int attempt = 0; attempt < kTempFileAttempts; ++attempt) {
    s.tempPath = folder + TempName(name);
    s.temp = CreateFileW(s.tempPath.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                         s.attributes != 0 ? s.attributes : FILE_ATTRIBUTE_NORMAL, nullptr);
    if (s.temp != INVALID_HANDLE_VALUE) {
      s.tempExists = true;
      g_pendingTemp = s.tempPath.c_str();
      SetConsoleCtrlHandler(RemoveTempOnControl, TRUE);
      return ReplaceStep::kGoOn;
    }
    if (GetLastError() != ERROR_FILE_EXISTS) break;
  }
  // The folder refuses new files; the file itself may still take the content.
  return ReplaceStep::kInPlace;
}

bool NewFileTarget::WriteTemp(const NewFileContent& content) {
  HandleSink sink(m_state->temp);
  return content.WriteTo(sink);
}

ReplaceStep NewFileTarget::FinishTemp() {
  State& s = *m_state;
  const bool flushed = FlushFileBuffers(s.temp) != 0;
  const bool closed = CloseHandle(s.temp) != 0;
  s.temp = INVALID_HANDLE_VALUE;
  return flushed && closed ? ReplaceStep::kGoOn : ReplaceStep::kCantWrite;
}

ReplaceStep NewFileTarget::RenameTemp() {
  State& s = *m_state;
  if (s.expected != nullptr) {
    // Compared last, under the lock that writing in place takes, so that
    // another run writing it is waited for; let go before the move, which
    // a locked file may refuse.
    const HANDLE file = CreateFileW(s.full.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      return GetLastError() == ERROR_FILE_NOT_FOUND ? ReplaceStep::kChanged : ReplaceStep::kInPlace;
    }
    OVERLAPPED whole{};
    const bool locked = LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole);
    const Holding holding = locked ? HoldsExpected(file, *s.expected) : Holding::kUnreadable;
    if (locked) UnlockFileEx(file, 0, MAXDWORD, MAXDWORD, &whole);
    CloseHandle(file);
    // Where it cannot be locked, writing in place says so.
    if (!locked) return ReplaceStep::kInPlace;
    if (holding != Holding::kExpected) {
      return holding == Holding::kOther ? ReplaceStep::kChanged : ReplaceStep::kCantWrite;
    }
  }
  // ReplaceFileW keeps the replaced file's security and attributes.
  const bool moved =
      (s.exists && ReplaceFileW(s.full.c_str(), s.tempPath.c_str(), nullptr,
                                REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) ||
      MoveFileExW(s.tempPath.c_str(), s.full.c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (moved) {
    s.Unguard();
    return ReplaceStep::kGoOn;
  }
  // Open elsewhere without delete sharing, or a move across volumes: the
  // file itself may still take the content.
  const DWORD error = GetLastError();
  const bool inPlace = error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ||
                       error == ERROR_NOT_SAME_DEVICE || error == ERROR_UNABLE_TO_REMOVE_REPLACED ||
                       error == ERROR_LOCK_VIOLATION;
  return inPlace ? ReplaceStep::kInPlace : ReplaceStep::kCantWrite;
}

void NewFileTarget::RemoveTemp() { m_state->RemoveTemp(); }

NewFileResult NewFileTarget::WriteInPlace(const NewFileContent& content) {
  State& s = *m_state;
  // Made before the file is opened: running out of memory touches nothing.
  const std::wstring journal =
      s.given.empty() ? std::wstring() : JournalPathOf(s.given, s.givenNameStart);
  std::string former;
  const HANDLE file = OpenToOverwrite(s.full, s.path.c_str(), OPEN_ALWAYS);
  if (file == INVALID_HANDLE_VALUE) return NewFileResult::kCantOpen;
  // Unlocked and closed however this ends.
  struct Closer {
    HANDLE file;
    bool locked = false;
    bool holding = false;
    ~Closer() {
      if (holding) SetConsoleCtrlHandler(HoldControlWhileOverwriting, FALSE);
      if (file == INVALID_HANDLE_VALUE) return;
      OVERLAPPED whole{};
      if (locked) UnlockFileEx(file, 0, MAXDWORD, MAXDWORD, &whole);
      CloseHandle(file);
    }
  } closer{file};
  const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
  const bool disk = GetFileType(file) == FILE_TYPE_DISK;
  const bool created = disk && !existed;
  NewFileResult result = NewFileResult::kWritten;
  OVERLAPPED whole{};
  if (disk) {
    // Waits for another run writing it.
    closer.locked = LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole);
    if (!closer.locked) {
      result = NewFileResult::kCantLock;
    } else if (const Holding holding = s.expected == nullptr ? Holding::kExpected
                                       : created             ? Holding::kOther
                                                             : HoldsExpected(file, *s.expected);
               holding != Holding::kExpected) {
      // Changed since it was read: the change stays.
      result = holding == Holding::kOther ? NewFileResult::kChanged : NewFileResult::kCantWrite;
    } else {
      // The former content on the disk before the first byte is
      // overwritten, put back on any failure; a journal left by a process
      // that was ended is put back by the next run.
      closer.holding = SetConsoleCtrlHandler(HoldControlWhileOverwriting, TRUE) != 0;
      const bool kept = created || (!journal.empty() && ReadAll(file, former) &&
                                    MakeJournal(file, former, journal));
      HandleSink sink(file);
      LARGE_INTEGER start{};
      const bool written = kept && SetFilePointerEx(file, start, nullptr, FILE_BEGIN) &&
                           content.WriteTo(sink) && SetEnd(file, sink.Written()) &&
                           FlushFileBuffers(file);
      if (!written) result = NewFileResult::kCantWrite;
      if (kept && !created && (written || PutAtStart(file, former))) DeleteFileW(journal.c_str());
      if (closer.holding) SetConsoleCtrlHandler(HoldControlWhileOverwriting, FALSE);
      closer.holding = false;
    }
  } else if (s.expected != nullptr) {
    result = NewFileResult::kChanged;
  } else {
    // Devices (NUL, CON) take the bytes as they come and cannot be flushed.
    HandleSink sink(file);
    if (!content.WriteTo(sink)) result = NewFileResult::kCantWrite;
  }
  if (closer.locked) UnlockFileEx(file, 0, MAXDWORD, MAXDWORD, &whole);
  closer.locked = false;
  closer.file = INVALID_HANDLE_VALUE;
  if (!CloseHandle(file) && result == NewFileResult::kWritten) result = NewFileResult::kCantWrite;
  if (result != NewFileResult::kWritten && created) {
    if (s.full.empty()) {
      DeleteFileA(s.path.c_str());
    } else {
      DeleteFileW(s.full.c_str());
    }
  }
  if (g_interrupted != 0) ExitProcess(kControlCExit);
  return result;
}

RecoveryResult RecoverNewFile(const char* path, std::string& journalPath) {
  std::size_t nameStart = 0;
  const std::wstring full = FullPath(path, nameStart);
  if (full.empty() || nameStart >= full.size()) return RecoveryResult::kNothing;
  const std::wstring journal = JournalPathOf(full, nameStart);
  if (GetFileAttributesW(journal.c_str()) == INVALID_FILE_ATTRIBUTES)
    return RecoveryResult::kNothing;
  const std::string given = path;
  const std::size_t slash = given.find_last_of("\\/");
  const std::string name =
      JournalFileName(slash == std::string::npos ? given : given.substr(slash + 1));
  journalPath = slash == std::string::npos ? name : given.substr(0, slash + 1) + name;
  const HANDLE file = OpenToOverwrite(full, path, OPEN_EXISTING);
  if (file == INVALID_HANDLE_VALUE) {
    return GetLastError() == ERROR_FILE_NOT_FOUND ? RecoveryResult::kNothing
                                                  : RecoveryResult::kStillDamaged;
  }
  // Closed however this ends, its lock with it.
  struct Closer {
    HANDLE file;
    ~Closer() { CloseHandle(file); }
  } closer{file};
  OVERLAPPED whole{};
  if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
    return RecoveryResult::kStillDamaged;
  }
  const RecoveryResult result = RestoreFrom(file, journal);
  UnlockFileEx(file, 0, MAXDWORD, MAXDWORD, &whole);
  return result;
}
