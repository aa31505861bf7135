// The body of a diff hunk while it is built: its header needs its length,
// known only at its end. Kept in memory up to a bound, in a temporary file
// beyond it, so that a hunk of any size costs bounded memory.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "check/report_sink.h"

class HunkBuffer {
 public:
  /// Bytes kept in memory before the rest goes to a temporary file.
  static constexpr std::size_t kInMemory = 1 << 20;

  HunkBuffer() = default;
  HunkBuffer(const HunkBuffer&) = delete;
  HunkBuffer& operator=(const HunkBuffer&) = delete;
  ~HunkBuffer() { Drop(); }

  void Append(std::string_view bytes);

  /// Writes everything appended, in order, to out, and empties the buffer.
  void WriteTo(const ReportOutput& out);

 private:
  void Drop();
  void Unspill();  // the temporary file failed: back to memory

  std::string m_memory;
  std::FILE* m_spill = nullptr;
  std::size_t m_spilled = 0;   // bytes written whole to m_spill
  bool m_spillFailed = false;  // then everything stays in memory
};
