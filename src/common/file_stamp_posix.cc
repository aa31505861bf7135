// POSIX: fstat's size and nanosecond times.
#include <sys/stat.h>
#include <time.h>

#include "common/file_stamp.h"

bool StampOf(std::FILE* file, FileStamp& stamp) {
  struct stat status;
  if (fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode)) return false;
  constexpr long long kNanoseconds = 1000000000;
  stamp.size = static_cast<long long>(status.st_size);
  stamp.modified =
      static_cast<long long>(status.st_mtim.tv_sec) * kNanoseconds + status.st_mtim.tv_nsec;
  stamp.changed =
      static_cast<long long>(status.st_ctim.tv_sec) * kNanoseconds + status.st_ctim.tv_nsec;
  return true;
}

bool ChangedJustNow(const FileStamp& stamp) {
  struct timespec now;
  if (clock_gettime(CLOCK_REALTIME, &now) != 0) return false;
  constexpr long long kNanoseconds = 1000000000;
  const long long at = static_cast<long long>(now.tv_sec) * kNanoseconds + now.tv_nsec;
  const long long last = stamp.changed > stamp.modified ? stamp.changed : stamp.modified;
  return at - last < kSettledAfterMs * 1000000;
}

void PauseToSettle() {
  struct timespec pause {
    0, kSettlePauseMs * 1000000
  };
  while (nanosleep(&pause, &pause) != 0) {
  }
}
