// Windows: a temporary file in the new file's folder, flushed and moved over
// it by full paths (ReplaceFileW refuses relative ones under Wine; the
// "\\?\" form has no MAX_PATH limit).
#define _CRT_RAND_S
#include <stdlib.h>
#include <windows.h>

#include <string>

#include "files/new_file_target.h"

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

}  // namespace

struct NewFileTarget::State {
  std::string path;   // as given
  std::wstring full;  // its full path, "\\?\" form
  std::size_t nameStart = 0;
  bool exists = false;
  DWORD attributes = 0;
  std::wstring tempPath;
  HANDLE temp = INVALID_HANDLE_VALUE;
  bool tempExists = false;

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

ReplaceStep NewFileTarget::Open(const char* path) {
  State& s = *m_state;
  s.path = path;
  s.full = FullPath(path, s.nameStart);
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
  } else {
    s.exists = true;
    BY_HANDLE_FILE_INFORMATION info;
    const bool disk =
        GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info);
    CloseHandle(file);
    if (!disk) return ReplaceStep::kInPlace;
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
  const HANDLE file = s.full.empty()
                          ? CreateFileA(s.path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)
                          : CreateFileW(s.full.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return NewFileResult::kCantOpen;
  const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
  const bool disk = GetFileType(file) == FILE_TYPE_DISK;
  const bool created = disk && !existed;
  HandleSink sink(file);
  bool written = true;
  if (disk) {
    OVERLAPPED whole{};
    const bool locked = LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole);
    LARGE_INTEGER had{};
    GetFileSizeEx(file, &had);
    const unsigned long long size = content.Size();
    // The room first: without it the former content stays untouched.
    if (size > static_cast<unsigned long long>(had.QuadPart) && !SetEnd(file, size)) {
      written = false;
    } else {
      LARGE_INTEGER start{};
      written = SetFilePointerEx(file, start, nullptr, FILE_BEGIN) && content.WriteTo(sink);
      // A failed write leaves what came before it, never a former tail.
      if (!SetEnd(file, sink.Written())) written = false;
      if (written && !FlushFileBuffers(file)) written = false;
    }
    if (locked) UnlockFileEx(file, 0, MAXDWORD, MAXDWORD, &whole);
  } else {
    // Devices (NUL, CON) take the bytes as they come and cannot be flushed.
    written = content.WriteTo(sink);
  }
  if (!CloseHandle(file)) written = false;
  if (!written && created) {
    if (s.full.empty()) {
      DeleteFileA(s.path.c_str());
    } else {
      DeleteFileW(s.full.c_str());
    }
  }
  return written ? NewFileResult::kWritten : NewFileResult::kCantWrite;
}

RecoveryResult RecoverNewFile(const char*, std::string&) {
  // Written in place, a file here is overwritten without a journal.
  return RecoveryResult::kNothing;
}
