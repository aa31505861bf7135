#include "check/lsp/transport.h"

#include <algorithm>
#include <cctype>

namespace lsp {

namespace {

// A header longer than this is no LSP header: it is read no further.
constexpr std::size_t kMaxHeader = 4096;
constexpr std::string_view kLengthField = "content-length:";

enum class HeaderLine { kLine, kEnd, kTooLong };

// One header line without its CR LF (a bare LF is taken too).
HeaderLine ReadHeaderLine(std::istream& in, std::string* line) {
  line->clear();
  for (int c = in.get(); c != std::char_traits<char>::eof(); c = in.get()) {
    if (c == '\n') {
      if (!line->empty() && line->back() == '\r') line->pop_back();
      return HeaderLine::kLine;
    }
    if (line->size() == kMaxHeader) return HeaderLine::kTooLong;
    line->push_back(static_cast<char>(c));
  }
  return HeaderLine::kEnd;
}

bool StartsWithField(std::string_view line, std::string_view field) {
  if (line.size() < field.size()) return false;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(line[i])) != field[i]) return false;
  }
  return true;
}

// The decimal value after the field name, blanks around it allowed; false
// when it is not a count the server could ever read.
bool LengthValue(std::string_view value, std::size_t* length) {
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  if (value.empty() || value.size() > 18 ||
      value.find_first_not_of("0123456789") != std::string_view::npos) {
    return false;
  }
  *length = 0;
  for (const char digit : value) *length = *length * 10 + static_cast<std::size_t>(digit - '0');
  return true;
}

// Reads and drops count bytes; false when the input ends first.
bool Skip(std::istream& in, std::size_t count) {
  char block[8192];
  while (count > 0) {
    const std::size_t part = std::min(count, sizeof block);
    in.read(block, static_cast<std::streamsize>(part));
    if (static_cast<std::size_t>(in.gcount()) != part) return false;
    count -= part;
  }
  return true;
}

}  // namespace

Frame ReadFrame(std::istream& in, std::string* body, std::size_t* length) {
  std::string line;
  bool hasLength = false;
  bool badLength = false;
  bool anyLine = false;
  while (true) {
    const HeaderLine got = ReadHeaderLine(in, &line);
    if (got == HeaderLine::kEnd) return Frame::kEnd;
    if (got == HeaderLine::kTooLong) return Frame::kNoLength;
    if (line.empty()) {
      // Blank lines between messages are no header.
      if (!anyLine) continue;
      break;
    }
    anyLine = true;
    if (StartsWithField(line, kLengthField)) {
      hasLength = LengthValue(std::string_view(line).substr(kLengthField.size()), length);
      badLength = !hasLength;
    }
  }
  if (!hasLength || badLength) return Frame::kNoLength;
  if (*length > kMaxBody) return Skip(in, *length) ? Frame::kTooLong : Frame::kEnd;
  body->resize(*length);
  in.read(body->data(), static_cast<std::streamsize>(*length));
  if (static_cast<std::size_t>(in.gcount()) != *length) return Frame::kEnd;
  return Frame::kMessage;
}

void WriteFrame(std::ostream& out, std::string_view body) {
  out << "Content-Length: " << body.size() << "\r\n\r\n";
  out.write(body.data(), static_cast<std::streamsize>(body.size()));
  out.flush();
}

}  // namespace lsp
