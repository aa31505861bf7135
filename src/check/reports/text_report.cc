#include "check/reports/text_report.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <utility>

#include "check/findings/finding_ids.h"
#include "check/findings/quoted.h"
#include "check/reports/columns.h"

namespace {

// GCC's colours.
constexpr const char* kBold = "01";
constexpr const char* kErrorColor = "01;31";
constexpr const char* kWarningColor = "01;35";
constexpr const char* kNoteColor = "01;36";
constexpr const char* kCaretColor = "01;32";
constexpr const char* kTabStop = "        ";

// Appends the character of text at i to *shown as the locale prints it, or
// its bytes as \xNN when it is none the locale can print; returns the bytes
// taken and adds the columns it takes to *width. Tabs and blanks are kept.
std::size_t TakeCharacter(std::string_view text, std::size_t i, std::string* shown,
                          std::size_t* width) {
  const auto b = static_cast<unsigned char>(text[i]);
  if (b == '\t' || (b >= 0x20 && b < 0x7F)) {
    *shown += static_cast<char>(b);
    *width += 1;
    return 1;
  }
  std::mbstate_t state{};
  wchar_t wide = 0;
  const std::size_t got = std::mbrtowc(&wide, text.data() + i, text.size() - i, &state);
  if (got != 0 && got <= text.size() - i && std::iswprint(static_cast<wint_t>(wide))) {
    shown->append(text.substr(i, got));
    *width += 1;
    return got;
  }
  *shown += "\\x" + HexDigits(b);
  *width += 4;
  return 1;
}

// text as the locale can print it: what it cannot print as \xNN.
std::string Printable(std::string_view text) {
  std::string shown;
  std::size_t width = 0;
  for (std::size_t i = 0; i < text.size();) i += TakeCharacter(text, i, &shown, &width);
  return shown;
}

// The source line as a terminal shows it (tabs to spaces, what cannot be
// printed as \xNN), and the caret line under bytes [column, column + length).
std::pair<std::string, std::string> SourceAndCaret(std::string_view line, std::size_t column,
                                                   std::size_t length) {
  std::string shown;
  std::size_t width = 0;
  std::size_t caretStart = std::string::npos;
  std::size_t caretEnd = std::string::npos;
  const std::size_t end = column + (length == 0 ? 1 : length);
  for (std::size_t i = 0; i <= line.size();) {
    if (caretStart == std::string::npos && i >= column) caretStart = width;
    if (caretEnd == std::string::npos && i >= end) caretEnd = width;
    if (i == line.size()) break;
    if (line[i] == '\t') {
      const std::size_t spaces = 8 - width % 8;
      shown.append(kTabStop, spaces);
      width += spaces;
      ++i;
    } else {
      i += TakeCharacter(line, i, &shown, &width);
    }
  }
  if (caretStart == std::string::npos) caretStart = width;
  if (caretEnd == std::string::npos || caretEnd <= caretStart)
    caretEnd = std::max(width, caretStart + 1);
  std::string caret(caretStart, ' ');
  caret += '^';
  caret.append(caretEnd - caretStart - 1, '~');
  return {shown, caret};
}

}  // namespace

// Where separator first stands in text outside the file's text it quotes,
// or npos. Quotes open after a blank or parenthesis and close before a blank
// or punctuation.
std::size_t OwnSeparator(std::string_view text, std::string_view separator) {
  bool inQuote = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\'') {
      if (!inQuote && (i == 0 || text[i - 1] == ' ' || text[i - 1] == '(')) {
        inQuote = true;
      } else if (inQuote && (i + 1 == text.size() || std::string_view(" :),;").find(text[i + 1]) !=
                                                         std::string_view::npos)) {
        inQuote = false;
      }
    } else if (!inQuote && text.compare(i, separator.size(), separator) == 0) {
      return i;
    }
  }
  return std::string_view::npos;
}

std::string TextReport::Colored(const char* sgr, const std::string& text) const {
  if (!m_options.color) return text;
  return std::string("\x1b[") + sgr + "m\x1b[K" + text + "\x1b[m\x1b[K";
}

std::string TextReport::Place(std::size_t line, std::size_t column, std::string_view source) const {
  if (line == 0) return Colored(kBold, m_file + ":");
  const std::size_t shown =
      source.empty() ? column + 1 : DisplayColumn(source, column, m_options.utf8);
  return Colored(kBold, m_file + ':' + std::to_string(line) + ':' + std::to_string(shown) + ':');
}

std::string TextReport::Lines(const Diagnostic& d) {
  const std::string_view id = IdOf(d.finding);
  if (!id.empty() && ++m_seen[d.finding] > kShownPerId && !m_options.all) return {};
  std::string out = Place(d.line, d.column, d.source) + ' ';
  switch (d.kind) {
    case Diagnostic::Kind::kError:
      out += Colored(kErrorColor, "error:");
      break;
    case Diagnostic::Kind::kWarning:
      out += Colored(kWarningColor, "warning:");
      break;
    case Diagnostic::Kind::kNote:
      out += Colored(kNoteColor, "note:");
      break;
  }
  std::string headline = d.headline;
  const std::vector<std::string>& advice = d.advice;
  // A first line past the width of a wide terminal gives what follows its
  // first colon a note of its own.
  std::string detail;
  const std::size_t width = m_file.size() + 24 + headline.size() + id.size();
  if (width > kWidest && d.line != 0) {
    const std::size_t colon = OwnSeparator(headline, ": ");
    if (colon != std::string_view::npos) {
      detail = headline.substr(colon + 2);
      headline.resize(colon);
    }
  }
  out += ' ' + Printable(headline);
  if (!id.empty()) {
    const char* color = d.kind == Diagnostic::Kind::kError ? kErrorColor : kWarningColor;
    out += " [" + Colored(color, std::string(id)) + ']';
  }
  out += '\n';
  if (m_options.source && d.line != 0 && !d.source.empty()) {
    const auto [shown, caret] = SourceAndCaret(d.source, d.column,
                                               d.length != 0 ? d.length
                                               : d.fix       ? d.fix->length
                                                             : 0);
    const std::string number = std::to_string(d.line);
    out += ' ' + number + " | " + shown + '\n';
    const std::size_t indent = caret.find('^');
    out += ' ' + std::string(number.size(), ' ') + " | " + caret.substr(0, indent) +
           Colored(kCaretColor, caret.substr(indent)) + '\n';
  }
  if (!detail.empty()) {
    out += Place(d.line, d.column, d.source) + ' ' + Colored(kNoteColor, "note:") + ' ' +
           Printable(detail) + '\n';
  }
  for (const std::string& piece : advice) {
    out += Place(d.line, d.column, d.source) + ' ' + Colored(kNoteColor, "note:") + ' ' +
           Printable(piece) + '\n';
  }
  for (const RelatedPlace& place : d.related) {
    const std::string_view source = place.line == d.line ? std::string_view(d.source) : "";
    out += Place(place.line, place.column, source) + ' ' + Colored(kNoteColor, "note:") + ' ' +
           Printable(place.text) + '\n';
  }
  if (d.fix) {
    out += Place(d.line, d.fix->column, d.source) + ' ' + Colored(kNoteColor, "note:") + " write " +
           Printable(QuotedWhole(d.fix->text)) + '\n';
  }
  return out;
}

std::string TextReport::Counted() const {
  std::string out;
  for (const FindingId& known : FindingIds()) {
    const auto it = m_seen.find(known.finding);
    if (it == m_seen.end() || it->second <= kShownPerId || m_options.all) continue;
    out += m_file + ": " + std::to_string(it->second - kShownPerId) + " more '" +
           std::string(known.id) + "' finding" + (it->second - kShownPerId == 1 ? "" : "s") +
           "; -v shows them all\n";
  }
  return out;
}
