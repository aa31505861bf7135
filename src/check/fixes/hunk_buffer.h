// The body of a diff hunk while it is built: its header needs its length,
// known only at its end; or a whole fixed file until it is written. Kept in
// memory up to a bound, in a temporary file beyond it, so that bytes of any
// size cost bounded memory.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "check/engine/report_sink.h"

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

  /// False once bytes were lost: the temporary file failed, and could not
  /// be read back.
  bool Whole() const { return !m_lost; }

  /// Bytes appended since it was last emptied.
  std::size_t Size() const { return m_spilled + m_memory.size(); }

  /// Writes everything appended, in order, to write, and keeps it to be
  /// written again; stops at the first write that fails (false). Asks for
  /// no memory, so that it can feed a file being replaced.
  bool CopyTo(const std::function<bool(std::string_view)>& write);

 private:
  void Drop();
  void Unspill();  // the temporary file failed: back to memory

  std::string m_memory;
  std::FILE* m_spill = nullptr;
  std::unique_ptr<char[]> m_block;  // to read m_spill back
  std::size_t m_spilled = 0;        // bytes written whole to m_spill
  bool m_spillFailed = false;       // then everything stays in memory
  bool m_lost = false;
};
