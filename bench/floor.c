/* The floor of a run on a small file: read OLD and write BYTES bytes to NEW
 * by the steps Save takes on the file system (NEW looked at, may it be
 * written, a temporary file beside it with NEW's owner and mode, written,
 * synced, closed and renamed over NEW, its folder synced), and nothing else.
 *   floor OLD NEW BYTES */
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static char block[64 * 1024];

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  int in = open(argv[1], O_RDONLY | O_CLOEXEC);
  if (in < 0) return 1;
  ssize_t got;
  size_t read_bytes = 0;
  while ((got = read(in, block, sizeof block)) > 0) read_bytes += (size_t)got;
  close(in);

  char temp[4096];
  snprintf(temp, sizeof temp, "%s.floor-%ld.tmp", argv[2], (long)getpid());
  struct stat existing;
  if (lstat(argv[2], &existing) != 0 && errno != ENOENT) return 1;
  const int exists = stat(argv[2], &existing) == 0;
  if (exists && faccessat(AT_FDCWD, argv[2], W_OK, AT_EACCESS) != 0) return 1;
  int out = open(temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? 0600 : 0666);
  if (out < 0) return 1;
  if (exists && (fchown(out, existing.st_uid, existing.st_gid) != 0 ||
                 fchmod(out, existing.st_mode & 07777) != 0)) {
    return 1;
  }
  /* The bytes themselves do not matter: as many as the program writes, in
   * the same 16 KiB writes. */
  size_t left = strtoul(argv[3], NULL, 10);
  memset(block, read_bytes > 0 ? 'x' : 'y', sizeof block);
  while (left > 0) {
    const size_t part = left < 16 * 1024 ? left : 16 * 1024;
    if (write(out, block, part) != (ssize_t)part) return 1;
    left -= part;
  }
  if (fsync(out) != 0 || close(out) != 0) return 1;
  if (rename(temp, argv[2]) != 0) return 1;
  /* A rename is on the disk only once its folder is. */
  char folder[4096];
  const char* slash = strrchr(argv[2], '/');
  snprintf(folder, sizeof folder, "%.*s", slash ? (int)(slash - argv[2]) + 1 : 1,
           slash ? argv[2] : ".");
  const int dir = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0 || fsync(dir) != 0) return 1;
  close(dir);
  return 0;
}
