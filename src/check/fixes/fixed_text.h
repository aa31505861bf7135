// Which checked fixes of a text are applied, and the bytes they give, in
// one place: the diff of fixes, --fix and an editor's "fix all" apply them
// alike and so give the same bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "check/engine/report_sink.h"
#include "check/findings/diagnostic.h"
#include "check/fixes/forward_reader.h"

/// Whether d's fix is taken while the fixes of pendingLine (0 for none) are
/// gathered: fixes come in the order of lines, and one for an earlier line
/// comes too late and is left out.
bool TakesFix(const Diagnostic& d, std::size_t pendingLine);

/// The fixes of the line being gathered, as findings come in the order of
/// lines.
struct PendingFixes {
  std::size_t line = 0;  // 0 for none
  std::vector<Fix> fixes;
  std::string source;  // that line as its first finding quotes it

  /// Gathers d's fix when it has one that comes in time; when d is of
  /// another line than the one gathered, finish() is called first.
  template <typename Finish>
  void Add(const Diagnostic& d, Finish finish) {
    if (!TakesFix(d, line)) return;
    if (d.line != line) {
      finish();
      line = d.line;
      source = d.source;
    }
    fixes.push_back(*d.fix);
  }

  void Clear() {
    line = 0;
    fixes.clear();
  }
};

/// The fixes of a line of lineLength bytes that apply together, left to
/// right: from the right, a fix that overlaps one taken is left out.
std::vector<Fix> ApplicableFixes(std::vector<Fix> fixes, std::uint64_t lineLength);

/// True when fixes change the line quoted as source (a line kept only in
/// part is taken as changed).
bool FixesChange(const std::vector<Fix>& fixes, std::string_view source);

/// Runs of a line's own bytes, [from, from + count), kept by a fix.
using KeptBytes = std::function<void(std::uint64_t from, std::uint64_t count)>;

/// Writes a line of size bytes (its line end included) with fixes (from
/// ApplicableFixes) applied, in order: keep for the line's bytes between
/// the fixes, put for each fix's text.
void WriteFixedLine(std::uint64_t size, const std::vector<Fix>& fixes, const KeptBytes& keep,
                    const ReportOutput& put);

/// Where the lines of a text come from: a file read forward, or bytes in
/// memory. Each line may be copied once, after it was returned.
class LineSource {
 public:
  /// The next line; false at the end of the text.
  virtual bool NextLine(LineSpan* line) = 0;
  /// Writes count bytes from offset to out; never before a byte copied.
  virtual void Copy(std::uint64_t offset, std::uint64_t count, const ReportOutput& out) = 0;

 protected:
  ~LineSource() = default;
};

/// The lines of bytes in memory, split as ForwardReader splits a file's.
class MemoryLines final : public LineSource {
 public:
  explicit MemoryLines(std::string_view text) : m_text(text) {}
  bool NextLine(LineSpan* line) override;
  void Copy(std::uint64_t offset, std::uint64_t count, const ReportOutput& out) override;

 private:
  std::string_view m_text;
  std::size_t m_at = 0;
  std::size_t m_lines = 0;
};

/// Writes a text with every fix applied that its findings carry, a line at
/// a time as the findings come (in the order of lines), holding only the
/// fixes of the line being gathered.
class FixedTextWriter {
 public:
  FixedTextWriter(LineSource& lines, ReportOutput out) : m_lines(lines), m_out(std::move(out)) {}

  /// One finding of the text; those without a fix are passed over.
  void Add(const Diagnostic& d);
  /// The findings are over: writes the rest of the text.
  void Finish();
  /// Whether a fix changed a line.
  bool Changed() const { return m_changed; }

 private:
  void FinishPending();
  void CopyLine(const LineSpan& line);

  LineSource& m_lines;
  ReportOutput m_out;
  std::size_t m_read = 0;  // lines read so far
  bool m_ended = false;    // the text has no more lines
  PendingFixes m_pending;
  bool m_changed = false;
};

/// text with every fix of findings (in the order they were told) applied,
/// as FixedTextWriter writes it.
std::string FixedText(std::string_view text, const std::vector<Diagnostic>& findings);
