#include "check/reading/text_window.h"

#include "oldformat/format_bytes.h"

namespace {

using oldformat::kLineFeed;

// Once this much is stored, the area is emptied at the next line that begins
// a definition. The first such window holds the converter's whole capacity.
constexpr std::size_t kWindow = 256 * 1024;
// No definition of this length converts (the capacity is 31,999 bytes): the
// check of a file that has one ends there, before its findings cost much.
constexpr std::size_t kLongestDefinition = 64 * 1024;
// A block adds at most its own length and a final line feed.
constexpr std::size_t kFullArea = kWindow + kLongestDefinition;
constexpr std::size_t kAreaSize = kFullArea + kReadBlockSize + 8;
// Lines kept for quoting past the capacity line, before the area is emptied.
constexpr std::size_t kKeptBytes = 4 * 1024 * 1024;
// Lines kept for quoting at most: a definition over more ends the check.
constexpr std::size_t kMostKeptBytes = 2 * kKeptBytes;

// Where in raw a line begins that surely begins a definition of its own
// (its first byte after blanks is none that could join it to the one before
// or leave it out), just after a line feed; npos when none does.
std::size_t DefinitionStart(std::string_view raw, const LeadByteSet& leads) {
  for (std::size_t at = raw.find(kLineFeed); at != std::string_view::npos;
       at = raw.find(kLineFeed, at + 1)) {
    std::size_t first = at + 1;
    while (first < raw.size() && (raw[first] == ' ' || raw[first] == '\t') &&
           !leads.Contains(raw[first])) {
      ++first;
    }
    if (first == raw.size()) return std::string_view::npos;
    const char b = raw[first];
    if (std::string_view(" \t#,:\n\r\x1A", 8).find(b) == std::string_view::npos && b != '\0' &&
        !leads.Contains(b)) {
      return at + 1;
    }
  }
  return std::string_view::npos;
}

}  // namespace

TextWindow::TextWindow(const LeadByteSet& leads, ScanPath scanPath, ReadingRecorder& recorder)
    : m_leads(leads), m_scanPath(scanPath), m_recorder(recorder), m_area(new char[kAreaSize]) {
  Restart();
}

std::size_t TextWindow::PartLength(std::string_view block, std::size_t keptLineBytes) const {
  if (!WantsEmptying(keptLineBytes)) return block.size();
  const std::size_t start = DefinitionStart(block, m_leads);
  return start != std::string_view::npos ? start : block.size();
}

bool TextWindow::ReadyToEmpty(std::size_t keptLineBytes) const {
  return WantsEmptying(keptLineBytes) && Stored() > 0 && m_area[Stored() - 1] == kLineFeed;
}

void TextWindow::Empty() {
  m_base += Stored();
  Restart();
}

std::optional<std::string> TextWindow::Overrun(std::size_t parsed,
                                               std::size_t keptLineBytes) const {
  if (Stored() - parsed >= kLongestDefinition || Stored() >= kFullArea) {
    return "the definition from here runs past " + std::to_string(kLongestDefinition) +
           " bytes once normalised: the rest of the file is not read";
  }
  if (keptLineBytes >= kMostKeptBytes && Stored() > parsed) {
    return "the definition from here runs over more than " + std::to_string(kMostKeptBytes) +
           " bytes of lines: the rest of the file is not read";
  }
  return std::nullopt;
}

// Past the converter's capacity (which must be seen in one area), the area
// is emptied once it holds much text, or its lines much to quote.
bool TextWindow::WantsEmptying(std::size_t keptLineBytes) const {
  if (Stored() >= kWindow) return true;
  return (m_base > 0 || m_recorder.CapacityLine() != 0) && keptLineBytes >= kKeptBytes;
}

void TextWindow::Restart() {
  m_input.reset();
  // The converter's capacity lies within the first area, which is never
  // emptied before it is reached: later areas watch none.
  const std::size_t watched = m_base == 0 ? ReadingRecorder::kCapacity : kAreaSize;
  m_recorder.SetArea(m_area.get());
  m_normaliser.emplace(m_area.get(), kAreaSize, m_leads, m_scanPath, RecordingObserver{&m_recorder},
                       watched);
  m_input.emplace(*m_normaliser);
}
