// POSIX: fstat's device, inode, size and nanosecond times.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>

#include <cerrno>

#include "common/file_stamp.h"

namespace {

constexpr long long kNanoseconds = 1000000000;
constexpr long long kNanosecondsPerMs = 1000000;

}  // namespace

bool StampOf(std::FILE* file, FileStamp& stamp) {
  struct stat status;
  if (fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode)) return false;
  stamp.device = static_cast<unsigned long long>(status.st_dev);
  stamp.file = static_cast<unsigned long long>(status.st_ino);
  stamp.size = static_cast<long long>(status.st_size);
  stamp.modified =
      static_cast<long long>(status.st_mtim.tv_sec) * kNanoseconds + status.st_mtim.tv_nsec;
  stamp.changed =
      static_cast<long long>(status.st_ctim.tv_sec) * kNanoseconds + status.st_ctim.tv_nsec;
  return true;
}

Writers WritersOf(std::FILE* file) {
#ifdef F_SETLEASE
  // A read lease is granted only while nobody has the file open for writing
  // (or mapped so); it is given back at once. Its owner or root may ask.
  // A writer opening the file meanwhile breaks it with SIGIO, which would
  // end this process.
  struct sigaction ignore {
  }, saved{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGIO, &ignore, &saved);
  Writers writers = Writers::kUnknown;
  const int fd = fileno(file);
  if (fcntl(fd, F_SETLEASE, F_RDLCK) == 0) {
    writers = Writers::kNone;
    fcntl(fd, F_SETLEASE, F_UNLCK);
  } else if (errno == EAGAIN) {
    writers = Writers::kSome;
  }
  sigaction(SIGIO, &saved, nullptr);
  return writers;
#else
  (void)file;
  return Writers::kUnknown;
#endif
}

long long MsUntilSettled(const FileStamp& stamp) {
  struct timespec now;
  if (clock_gettime(CLOCK_REALTIME, &now) != 0) return kSettledAfterMs;
  const long long at = static_cast<long long>(now.tv_sec) * kNanoseconds + now.tv_nsec;
  const long long last = stamp.changed > stamp.modified ? stamp.changed : stamp.modified;
  const long long left = last + kSettledAfterMs * kNanosecondsPerMs - at;
  if (left <= 0) return 0;
  // Rounded up: a reading is never taken a moment too early.
  const long long ms = (left + kNanosecondsPerMs - 1) / kNanosecondsPerMs;
  return ms < kSettledAfterMs ? ms : kSettledAfterMs;
}

void PauseMs(long long ms) {
  struct timespec pause {
    static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000 * kNanosecondsPerMs)
  };
  while (nanosleep(&pause, &pause) != 0) {
  }
}
