#include "check/fixes/hunk_buffer.h"

#include <algorithm>
#include <memory>

namespace {

constexpr std::size_t kBlockSize = 64 * 1024;

}  // namespace

void HunkBuffer::Append(std::string_view bytes) {
  if (m_spill == nullptr && !m_spillFailed && m_memory.size() + bytes.size() > kInMemory) {
    m_spill = std::tmpfile();
    if (m_spill != nullptr && !m_block) m_block = std::make_unique<char[]>(kBlockSize);
    if (m_spill == nullptr ||
        std::fwrite(m_memory.data(), 1, m_memory.size(), m_spill) != m_memory.size()) {
      Unspill();
    } else {
      m_spilled = m_memory.size();
      m_memory.clear();
    }
  }
  if (m_spill != nullptr) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), m_spill) == bytes.size()) {
      m_spilled += bytes.size();
      return;
    }
    Unspill();
  }
  m_memory.append(bytes);
}

void HunkBuffer::Unspill() {
  m_spillFailed = true;
  if (m_spill == nullptr) return;
  std::string kept;
  std::rewind(m_spill);
  // Only what was written whole: a write that failed is appended again.
  std::size_t got = 0;
  while (kept.size() < m_spilled &&
         (got = std::fread(m_block.get(), 1, std::min(kBlockSize, m_spilled - kept.size()),
                           m_spill)) > 0) {
    kept.append(m_block.get(), got);
  }
  if (kept.size() < m_spilled) m_lost = true;
  std::fclose(m_spill);
  m_spill = nullptr;
  // What the file held came before what memory holds, when it holds any.
  m_memory = kept + m_memory;
}

void HunkBuffer::WriteTo(const ReportOutput& out) {
  if (m_spill != nullptr) {
    std::fflush(m_spill);
    std::rewind(m_spill);
    std::size_t got = 0;
    while ((got = std::fread(m_block.get(), 1, kBlockSize, m_spill)) > 0) {
      out(std::string_view(m_block.get(), got));
    }
  }
  if (!m_memory.empty()) out(m_memory);
  Drop();
}

bool HunkBuffer::CopyTo(const std::function<bool(std::string_view)>& write) {
  bool written = true;
  if (m_spill != nullptr) {
    std::fflush(m_spill);
    std::rewind(m_spill);
    std::size_t left = m_spilled;
    std::size_t got = 0;
    while (written && left > 0 &&
           (got = std::fread(m_block.get(), 1, std::min(kBlockSize, left), m_spill)) > 0) {
      written = write(std::string_view(m_block.get(), got));
      left -= got;
    }
    // A short read is a failure too: the copy would be cut.
    written = written && left == 0;
    // Appending goes on at the end.
    std::fseek(m_spill, 0, SEEK_END);
  }
  // In blocks as from the spill file, so that every write is of one size.
  for (std::size_t at = 0; written && at < m_memory.size(); at += kBlockSize) {
    written = write(std::string_view(m_memory).substr(at, kBlockSize));
  }
  return written;
}

void HunkBuffer::Drop() {
  if (m_spill != nullptr) std::fclose(m_spill);
  m_spill = nullptr;
  m_spilled = 0;
  m_memory.clear();
  m_lost = false;
}
