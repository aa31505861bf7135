// Windows: a temporary file in the new file's folder, flushed and moved over
// it by full paths (ReplaceFileW refuses relative ones under Wine; the
// "\\?\" form has no MAX_PATH limit).
#define _CRT_RAND_S
#include <stdlib.h>
#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "files/in_place_win32.h"
#include "files/new_file_target.h"
#include "files/win32_file_steps.h"

namespace {

constexpr int kRandomWords = 3;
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

// How a process ended by Ctrl-C exits.
constexpr UINT kControlCExit = 0xC000013A;

BOOL WINAPI HoldControlWhileOverwriting(DWORD) {
  InterlockedExchange(&g_interrupted, 1);
  return TRUE;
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

NewFileResult NewFileTarget::WriteInPlace(const NewFileContent& content, std::string& note) {
  State& s = *m_state;
  // Made before the file is opened: running out of memory touches nothing.
  const std::wstring journal =
      s.given.empty() ? std::wstring() : JournalPathOf(s.given, s.givenNameStart);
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
      HandleSink sink(file);
      const bool written =
          created ? content.WriteTo(sink) && SetEnd(file, sink.Written()) && FlushFileBuffers(file)
                  : !journal.empty() && OverwriteInPlace(file, journal, s.path, content, note);
      if (!written) result = NewFileResult::kCantWrite;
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
