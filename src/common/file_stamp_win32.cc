// Windows: the size and the last write time of the file's handle.
#include <io.h>
#include <windows.h>

#include "common/file_stamp.h"

bool StampOf(std::FILE* file, FileStamp& stamp) {
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  BY_HANDLE_FILE_INFORMATION info;
  if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK ||
      !GetFileInformationByHandle(handle, &info)) {
    return false;
  }
  stamp.size = static_cast<long long>((static_cast<unsigned long long>(info.nFileSizeHigh) << 32) |
                                      info.nFileSizeLow);
  stamp.modified = static_cast<long long>(
      (static_cast<unsigned long long>(info.ftLastWriteTime.dwHighDateTime) << 32) |
      info.ftLastWriteTime.dwLowDateTime);
  stamp.changed = 0;
  return true;
}

bool ChangedJustNow(const FileStamp& stamp) {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  const long long at = static_cast<long long>(
      (static_cast<unsigned long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime);
  // FILETIME counts 100-nanosecond steps.
  return at - stamp.modified < kSettledAfterMs * 10000;
}

void PauseToSettle() { Sleep(static_cast<DWORD>(kSettlePauseMs)); }
