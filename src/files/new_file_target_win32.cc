// Windows: a temporary file in the new file's folder, flushed and moved over
// it; the new file itself where a move cannot stand in for a write.
#include <windows.h>

#include <string>

#include "newformat/new_file.h"

namespace {

// The temporary file that Ctrl-C or closing the console must remove; set
// only while it exists.
const char* volatile g_pendingTemp = nullptr;

BOOL WINAPI RemoveTempOnControl(DWORD) {
  // Opened with FILE_SHARE_DELETE: it goes once the process has ended.
  if (const char* temp = g_pendingTemp) DeleteFileA(temp);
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
    }
    return !m_failed;
  }

 private:
  HANDLE m_file;
  bool m_failed = false;
};

// Where the name begins: after the last '\', '/' or drive colon that is not
// the second byte of a two-byte character.
std::size_t NameStart(const std::string& path) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (IsDBCSLeadByte(static_cast<BYTE>(path[i]))) {
      ++i;
    } else if (path[i] == '\\' || path[i] == '/' || path[i] == ':') {
      start = i + 1;
    }
  }
  return start;
}

NewFileResult WriteInPlace(const char* path, const NewFileContent& content) {
  const HANDLE file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return NewFileResult::kCantOpen;
  HandleSink sink(file);
  bool written = content.WriteTo(sink);
  // Devices (NUL, CON) cannot be flushed.
  if (written && GetFileType(file) == FILE_TYPE_DISK && !FlushFileBuffers(file)) written = false;
  if (!CloseHandle(file)) written = false;
  return written ? NewFileResult::kWritten : NewFileResult::kCantWrite;
}

enum class Existing { kNone, kReplaceable, kInPlace, kRefused };

// What is at path now, and whether moving a file over it would do.
Existing Examine(const char* path) {
  const HANDLE file = CreateFileA(path, FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return GetLastError() == ERROR_FILE_NOT_FOUND ? Existing::kNone : Existing::kInPlace;
  }
  Existing existing = Existing::kInPlace;
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info)) {
    if (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) {
      existing = Existing::kRefused;
    } else if (info.nNumberOfLinks <= 1) {
      existing = Existing::kReplaceable;
    }
  }
  CloseHandle(file);
  return existing;
}

// A temporary file beside the file it will replace: removed again unless it
// was moved, also when Ctrl-C ends the process first.
class TempFile {
 public:
  TempFile() = default;
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() { Remove(); }

  bool Create(const std::string& target) {
    const std::size_t nameStart = NameStart(target);
    const std::string_view path = target;
    for (int attempt = 0; attempt < kTempFileAttempts; ++attempt) {
      m_path = TempFilePath(path.substr(0, nameStart), path.substr(nameStart),
                            GetCurrentProcessId(), attempt);
      m_file = CreateFileA(m_path.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
      if (m_file != INVALID_HANDLE_VALUE) {
        g_pendingTemp = m_path.c_str();
        SetConsoleCtrlHandler(RemoveTempOnControl, TRUE);
        return true;
      }
      if (GetLastError() != ERROR_FILE_EXISTS) return false;
    }
    return false;
  }

  HANDLE Handle() const { return m_file; }

  bool FlushAndClose() {
    const bool flushed = FlushFileBuffers(m_file) != 0;
    const bool closed = CloseHandle(m_file) != 0;
    m_file = INVALID_HANDLE_VALUE;
    return flushed && closed;
  }

  /// Moves it over target, which keeps its attributes when it exists.
  bool MoveOver(const std::string& target, bool targetExists) {
    const bool moved =
        (targetExists && ReplaceFileA(target.c_str(), m_path.c_str(), nullptr,
                                      REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) ||
        MoveFileExA(m_path.c_str(), target.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (moved) Unguard();
    return moved;
  }

  void Remove() {
    if (m_file != INVALID_HANDLE_VALUE) CloseHandle(m_file);
    m_file = INVALID_HANDLE_VALUE;
    if (g_pendingTemp == nullptr) return;
    DeleteFileA(m_path.c_str());
    Unguard();
  }

 private:
  void Unguard() {
    SetConsoleCtrlHandler(RemoveTempOnControl, FALSE);
    g_pendingTemp = nullptr;
  }

  std::string m_path;
  HANDLE m_file = INVALID_HANDLE_VALUE;
};

}  // namespace

NewFileResult WriteNewFile(const char* path, const NewFileContent& content) {
  const Existing existing = Examine(path);
  if (existing == Existing::kRefused) return NewFileResult::kCantOpen;
  if (existing == Existing::kInPlace) return WriteInPlace(path, content);

  const std::string target = path;
  if (NameStart(target) == target.size()) return WriteInPlace(path, content);
  TempFile temp;
  if (!temp.Create(target)) {
    // The folder refuses new files; the file itself may still be writable.
    if (GetLastError() == ERROR_ACCESS_DENIED) return WriteInPlace(path, content);
    return NewFileResult::kCantOpen;
  }
  HandleSink sink(temp.Handle());
  if (!content.WriteTo(sink) || !temp.FlushAndClose()) return NewFileResult::kCantWrite;
  if (temp.MoveOver(target, existing == Existing::kReplaceable)) return NewFileResult::kWritten;
  if (GetLastError() == ERROR_NOT_SAME_DEVICE) {
    temp.Remove();
    return WriteInPlace(path, content);
  }
  return NewFileResult::kCantWrite;
}
