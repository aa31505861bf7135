// A file read again from its start, forward only, a block at a time: the
// diff of fixes finds its lines and copies their bytes without holding them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "check/engine/report_sink.h"
#include "files/content_digest.h"

/// Where one line of a file lies.
struct LineSpan {
  std::size_t number = 0;     // from 1
  std::uint64_t offset = 0;   // of its first byte in the file
  std::uint64_t length = 0;   // without its line end
  std::uint8_t endBytes = 0;  // 1 for LF, 2 for CR LF, 0 for a last line without one
};

class ForwardReader {
 public:
  ForwardReader() = default;
  ForwardReader(const ForwardReader&) = delete;
  ForwardReader& operator=(const ForwardReader&) = delete;
  ~ForwardReader() { Close(); }

  /// Opens path from its start; false when it cannot be opened. With read,
  /// every byte read from the file goes to it too.
  bool Open(const std::string& path, ContentDigester* read = nullptr);
  void Close();

  /// The next line after those returned; false at the end of the file.
  bool NextLine(LineSpan* line);

  /// Writes count bytes from offset to out; offset is not before any byte
  /// read so far. Fewer when the file ends first.
  void Copy(std::uint64_t offset, std::uint64_t count, const ReportOutput& out);

  /// Reads what is left of the file, for read alone.
  void ReadToEnd();

  /// Whether a read failed since it was opened (the file then seemed to end
  /// there).
  bool Failed() const { return m_failed; }

 private:
  bool Fill();  // the next block; false at the end

  std::FILE* m_file = nullptr;
  std::unique_ptr<char[]> m_block;
  std::size_t m_size = 0;      // bytes in the block
  std::size_t m_at = 0;        // the next byte to read in it
  std::uint64_t m_offset = 0;  // of the block's first byte in the file
  std::size_t m_lines = 0;     // returned by NextLine
  bool m_failed = false;
  ContentDigester* m_read = nullptr;
};
