/*
 * Reads a file forward through one reused 64 KiB block. Fill moves to the next block and feeds
 * each block to the digester. NextLine finds line ends across block borders, and Copy writes byte
 * ranges at or after the current position, skipping whatever lies before them. Once a block is
 * replaced its bytes are gone, so nothing before the current position can be reached again.
 */
#include "check/fixes/forward_reader.h"

#include <cstring>

namespace {

constexpr std::size_t kBlockSize = 64 * 1024;
constexpr char kLineFeed = '\n';
constexpr char kCarriageReturn = '\r';

}  // namespace

bool ForwardReader::Open(const std::string& path, ContentDigester* read) {
  // Reopening closes any previous file and resets the counts, while the block is allocated once
  // and kept.
  Close();
  m_read = read;
  m_file = std::fopen(path.c_str(), "rb");
  if (m_file == nullptr) return false;
  if (!m_block) m_block = std::make_unique<char[]>(kBlockSize);
  m_size = m_at = 0;
  m_offset = 0;
  m_lines = 0;
  m_failed = false;
  return true;
}

void ForwardReader::Close() {
  if (m_file != nullptr) std::fclose(m_file);
  m_file = nullptr;
}

bool ForwardReader::Fill() {
  if (m_file == nullptr) return false;
  // m_offset moves past the block just used, so it stays the file offset of the new block's first
  // byte. A read error sets m_failed and ends the file just as end of file does.
  m_offset += m_size;
  m_size = std::fread(m_block.get(), 1, kBlockSize, m_file);
  m_at = 0;
  if (std::ferror(m_file) != 0) m_failed = true;
  if (m_read != nullptr) m_read->Add({m_block.get(), m_size});
  return m_size > 0;
}

void ForwardReader::ReadToEnd() {
  while (Fill()) {
  }
  m_at = m_size;
}

bool ForwardReader::NextLine(LineSpan* line) {
  if (m_at == m_size && !Fill()) return false;
  line->number = ++m_lines;
  line->offset = m_offset + m_at;
  bool carriageReturn = false;  // the byte before the one looked at
  for (;;) {
    const char* from = m_block.get() + m_at;
    const void* found = std::memchr(from, kLineFeed, m_size - m_at);
    if (found != nullptr) {
      const auto at = static_cast<std::size_t>(static_cast<const char*>(found) - m_block.get());
      // When the LF is the first byte looked at in this block, its CR is the previous block's last
      // byte, so a CR LF split across blocks still gives endBytes 2.
      const bool crlf = at > m_at ? m_block[at - 1] == kCarriageReturn : carriageReturn;
      const std::uint64_t feed = m_offset + at;
      line->endBytes = crlf ? 2 : 1;
      line->length = feed + 1 - line->endBytes - line->offset;
      m_at = at + 1;
      return true;
    }
    if (m_size > m_at) carriageReturn = m_block[m_size - 1] == kCarriageReturn;
    const std::uint64_t end = m_offset + m_size;
    if (!Fill()) {
      // At end of file the line has no line end and runs to the file's last byte.
      line->endBytes = 0;
      line->length = end - line->offset;
      return true;
    }
  }
}

void ForwardReader::Copy(std::uint64_t offset, std::uint64_t count, const ReportOutput& out) {
  while (count > 0) {
    // When the file ends first, fewer bytes are copied.
    if (m_at == m_size && !Fill()) return;
    const std::uint64_t here = m_offset + m_at;
    if (offset > here) {
      // Skip to offset within the block, or past it.
      const std::uint64_t skip = std::min<std::uint64_t>(offset - here, m_size - m_at);
      m_at += static_cast<std::size_t>(skip);
      continue;
    }
    const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(count, m_size - m_at));
    out(std::string_view(m_block.get() + m_at, take));
    m_at += take;
    offset += take;
    count -= take;
  }
}
