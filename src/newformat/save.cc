// Save: the new file is laid out straight into a fixed buffer. Nothing is
// allocated once the file is open, so running out of memory can never leave
// an existing file truncated.
#include <algorithm>
#include <cstring>

#include "common/report_error.h"
#include "files/new_file.h"
#include "newformat/layout.h"

namespace {

// The output LayOut needs, over the new file; after a failed write it writes
// nothing more, so no later block lands behind a gap.
class FileOut {
 public:
  explicit FileOut(NewFileSink& sink) : m_sink(sink) {}

  void operator+=(char b) {
    if (m_used == sizeof m_buffer) Flush();
    m_buffer[m_used++] = b;
  }
  void operator+=(std::string_view bytes) {
    // Most pieces are a few bytes that fit: one copy of a size the caller
    // often knows.
    if (bytes.size() <= sizeof m_buffer - m_used) {
      std::memcpy(m_buffer + m_used, bytes.data(), bytes.size());
      m_used += bytes.size();
      return;
    }
    while (!bytes.empty()) {
      if (m_used == sizeof m_buffer) Flush();
      const std::size_t part = std::min(bytes.size(), sizeof m_buffer - m_used);
      std::memcpy(m_buffer + m_used, bytes.data(), part);
      m_used += part;
      bytes.remove_prefix(part);
    }
  }
  void append(std::size_t count, char b) {
    while (count > 0) {
      if (m_used == sizeof m_buffer) Flush();
      const std::size_t part = std::min(count, sizeof m_buffer - m_used);
      std::memset(m_buffer + m_used, b, part);
      m_used += part;
      count -= part;
    }
  }
  std::size_t size() const { return m_flushed + m_used; }

  /// Writes what is buffered; true when every write succeeded.
  bool Flush() {
    if (m_used > 0 && !m_failed && !m_sink.Write(m_buffer, m_used)) m_failed = true;
    m_flushed += m_used;
    m_used = 0;
    return !m_failed;
  }

 private:
  NewFileSink& m_sink;
  char m_buffer[16 * 1024];
  std::size_t m_used = 0;
  std::size_t m_flushed = 0;
  bool m_failed = false;
};

class TableContent final : public NewFileContent {
 public:
  TableContent(const CAliasTable& table, std::size_t size) : m_table(table), m_size(size) {}

  bool WriteTo(NewFileSink& sink) const override {
    FileOut out(sink);
    newformat::LayOut(m_table, out);
    return out.Flush();
  }
  std::size_t Size() const override { return m_size; }

 private:
  const CAliasTable& m_table;
  std::size_t m_size;
};

// Each line of what the writer had to say beyond its result, as the
// program's own.
void ReportNote(const std::string& note) {
  for (const std::string& line : NoteLines("aliasconv", note)) ReportError("%s", line.c_str());
}

}  // namespace

int CAliasTable::Save(const char* path) const {
  std::string note;
  switch (WriteNewFile(path, TableContent(*this, NewFormatSize()), nullptr, &note)) {
    case NewFileResult::kWritten:
      ReportNote(note);
      return 1;
    case NewFileResult::kCantOpen:
      ReportError("Can't open %s", path);
      return 0;
    case NewFileResult::kCantWrite:
      ReportError("Can't write %s", path);
      // What was left behind, or why no journal could be kept.
      if (!note.empty()) {
        ReportError("\n");
        ReportNote(note);
      }
      return 0;
    case NewFileResult::kCantLock:
      ReportError("Can't lock %s", path);
      return 0;
    case NewFileResult::kNotFlushed:
      ReportError("Wrote %s, but can't flush its folder", path);
      return 0;
    case NewFileResult::kChanged:  // only where an expected content is given
      break;
  }
  return 0;
}
