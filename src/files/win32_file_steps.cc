// Windows: the steps both the replacement and the in-place writer take.
#include "files/win32_file_steps.h"

#include <cstdint>
#include <string_view>

// Written by the console control handler and read in HandleSink::Write, so it is a LONG.
volatile LONG g_interrupted = 0;

namespace {

// How long an in-place run waits for another process that holds the file
// open without sharing it: 100 tries 100 ms apart.
constexpr int kOpenAttempts = 100;
// Between 100 tries there are 99 pauses, so the wait lasts about 9.9 seconds at most.
constexpr DWORD kOpenPauseMs = 100;

}  // namespace

bool HandleSink::Write(const char* data, std::size_t size) {
  while (size > 0 && !m_failed) {
    // WriteFile takes a DWORD count, so larger buffers go out in 1 GiB (0x40000000) parts.
    const DWORD part = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    DWORD written = 0;
    // A write that reports zero bytes is a failure, so the loop cannot spin without progress.
    if (!WriteFile(m_file, data, part, &written, nullptr) || written == 0) {
      m_failed = true;
      break;
    }
    data += written;
    size -= written;
    m_written += written;
  }
  // This is checked after the loop, so a Ctrl-C that arrived during the write fails it even when
  // every byte went out.
  if (g_interrupted != 0) m_failed = true;
  return !m_failed;
}

std::wstring Widened(const char* text) {
  // Passing -1 makes the count include the terminating null, so an empty text gives 1 and then an
  // empty result.
  const int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (length <= 0) return std::wstring();
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), length);
  wide.resize(static_cast<std::size_t>(length - 1));
  return wide;
}

std::wstring FullPath(const char* path, std::size_t& nameStart) {
  const std::wstring wide = Widened(path);
  if (wide.empty()) return std::wstring();
  // The first call asks for the buffer size, and the second fills the buffer. A length at or above
  // needed means the result no longer fits. A null name means the path ends at a separator.
  const DWORD needed = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return std::wstring();
  std::wstring full(needed, L'\0');
  wchar_t* name = nullptr;
  const DWORD length = GetFullPathNameW(wide.c_str(), needed, full.data(), &name);
  if (length == 0 || length >= needed || name == nullptr) return std::wstring();
  nameStart = static_cast<std::size_t>(name - full.data());
  full.resize(length);
  std::wstring prefix;
  // For example, "C:\d\f.txt" has its name at 5 and becomes "\\?\C:\d\f.txt" with its name at 9.
  // "\\srv\s\f" loses its two leading backslashes and takes "\\?\UNC\" instead. Paths already in
  // "\\?\" or "\\.\" form give an empty result.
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

bool SetEnd(HANDLE file, unsigned long long size) {
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(size);
  // SetEndOfFile cuts or extends the file at the pointer, which stays at size afterwards.
  return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && SetEndOfFile(file);
}

HANDLE OpenToOverwrite(const std::wstring& full, const char* path, DWORD disposition) {
  for (int attempt = 0;; ++attempt) {
    constexpr DWORD kAccess = GENERIC_READ | GENERIC_WRITE;
    constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE;
    // When there is no full path, the ANSI path is opened as given.
    const HANDLE file = full.empty() ? CreateFileA(path, kAccess, kShare, nullptr, disposition,
                                                   FILE_ATTRIBUTE_NORMAL, nullptr)
                                     : CreateFileW(full.c_str(), kAccess, kShare, nullptr,
                                                   disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    // Only a sharing violation is retried; success and every other error return at once.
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
  // Rewinds first, so the result never depends on where earlier I/O left the pointer.
  if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) return false;
  char block[16 * 1024];
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(file, block, sizeof block, &got, nullptr)) return false;
    // A successful read of zero bytes is the end of the file.
    if (got == 0) return true;
    bytes.append(block, got);
  }
}

bool PutAtStart(HANDLE file, const std::string& bytes) {
  LARGE_INTEGER start{};
  HandleSink sink(file);
  // The steps run in order and stop at the first failure. Truncating after the write drops any
  // tail left from longer former content, and FlushFileBuffers puts the bytes on disk.
  return SetFilePointerEx(file, start, nullptr, FILE_BEGIN) &&
         sink.Write(bytes.data(), bytes.size()) && SetEnd(file, bytes.size()) &&
         FlushFileBuffers(file);
}

Holding HoldsExpected(HANDLE file, const ContentDigest& expected) {
  LARGE_INTEGER size{}, start{};
  if (!GetFileSizeEx(file, &size)) return Holding::kUnreadable;
  if (static_cast<std::uint64_t>(size.QuadPart) != expected.size) return Holding::kOther;
  if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) return Holding::kUnreadable;
  ContentDigester digester;
  char block[16 * 1024];
  // The loop's increment adds each block after a read, and a read of zero bytes ends the loop
  // before anything is added.
  for (DWORD got = 0;; digester.Add(std::string_view(block, got))) {
    if (!::ReadFile(file, block, sizeof block, &got, nullptr)) return Holding::kUnreadable;
    if (got == 0) return digester.Digest() == expected ? Holding::kExpected : Holding::kOther;
  }
}
