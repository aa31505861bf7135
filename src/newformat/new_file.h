// Writing the new file so that it is replaced whole or not at all: the bytes
// go to a temporary file beside it, which is renamed over it once complete.
// Where a rename would change what others rely on (a device, a FIFO, a file
// with several links, a folder that refuses new files) the file is written in
// place instead. One twin per platform implements WriteNewFile.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

/// Where the bytes of the new file go while it is written.
class NewFileSink {
 public:
  /// Writes all of data. False when a write fails; nothing more is written
  /// after that.
  virtual bool Write(const char* data, std::size_t size) = 0;

 protected:
  ~NewFileSink() = default;
};

/// The content of the new file, produced as often as it is asked for (a
/// second time when a rename turns out impossible and the file is written in
/// place after all).
class NewFileContent {
 public:
  /// Writes the whole content to sink, stopping at the first failed write.
  /// False when a write failed.
  virtual bool WriteTo(NewFileSink& sink) const = 0;

 protected:
  ~NewFileContent() = default;
};

enum class NewFileResult {
  kWritten,    // the file at path holds the whole content
  kCantOpen,   // nothing was created or changed
  kCantWrite,  // writing failed; a replaced file is as it was before
};

/// Tries at making a temporary file before giving up on names in use.
constexpr int kTempFileAttempts = 100;

/// The path of a temporary file for the file name in folder (given with its
/// trailing separator, or empty): ".NAME.aliasconv-PID-ATTEMPT.tmp", NAME cut
/// so that the whole stays within a file name's length limit.
std::string TempFilePath(std::string_view folder, std::string_view name, unsigned long pid,
                         int attempt);

/// Writes content to the file at path, creating it (mode 0666 less the umask)
/// or replacing it (keeping its mode, and its owner where allowed; through a
/// symbolic link the file it points to is replaced). Interrupted by SIGINT,
/// SIGTERM or SIGHUP, it removes its temporary file before the signal ends
/// the process.
NewFileResult WriteNewFile(const char* path, const NewFileContent& content);
