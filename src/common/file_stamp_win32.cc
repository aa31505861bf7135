// Windows: the volume, file index, size and last write time of the file's
// handle.
#include <io.h>
#include <windows.h>

#include "common/file_stamp.h"

namespace {

// FILETIME counts 100-nanosecond steps.
constexpr long long kStepsPerMs = 10000;

}  // namespace

bool StampOf(std::FILE* file, FileStamp& stamp) {
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  BY_HANDLE_FILE_INFORMATION info;
  if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK ||
      !GetFileInformationByHandle(handle, &info)) {
    return false;
  }
  stamp.device = info.dwVolumeSerialNumber;
  stamp.file = (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  stamp.size = static_cast<long long>((static_cast<unsigned long long>(info.nFileSizeHigh) << 32) |
                                      info.nFileSizeLow);
  stamp.modified = static_cast<long long>(
      (static_cast<unsigned long long>(info.ftLastWriteTime.dwHighDateTime) << 32) |
      info.ftLastWriteTime.dwLowDateTime);
  stamp.changed = 0;
  return true;
}

Writers WritersOf(std::FILE* file) {
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  if (handle == INVALID_HANDLE_VALUE) return Writers::kUnknown;
  // Opened again without sharing writing: refused while anyone may write.
  const HANDLE again = ReOpenFile(handle, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, 0);
  if (again != INVALID_HANDLE_VALUE) {
    CloseHandle(again);
    return Writers::kNone;
  }
  return GetLastError() == ERROR_SHARING_VIOLATION ? Writers::kSome : Writers::kUnknown;
}

long long MsUntilSettled(const FileStamp& stamp) {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  const long long at = static_cast<long long>(
      (static_cast<unsigned long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime);
  const long long left = stamp.modified + kSettledAfterMs * kStepsPerMs - at;
  if (left <= 0) return 0;
  // Rounded up: a reading is never taken a moment too early.
  const long long ms = (left + kStepsPerMs - 1) / kStepsPerMs;
  return ms < kSettledAfterMs ? ms : kSettledAfterMs;
}

void PauseMs(long long ms) { Sleep(static_cast<DWORD>(ms)); }
