/*
 * Splits a definition's source lines into its members as a reader sees them, and works out which
 * members the converter makes of one written member. WrittenMembers walks every byte of every
 * line. Whether the name's colon has been seen carries from line to line, while the quote state
 * starts afresh on each line. ConvertedPieces either drops a plain member's blanks directly or
 * runs the member through the old-file normaliser and then the token splitter.
 */
#include "check/reading/written_members.h"

#include "oldformat/normalise_file.h"
#include "table/split_tokens.h"
#include "table/string_array.h"

namespace {

constexpr char kQuote = '"';
constexpr char kBackslash = '\\';
constexpr char kComma = ',';
constexpr char kColon = ':';
constexpr char kNumberSign = '#';

bool IsBlank(char b) { return b == ' ' || b == '\t'; }

// Blanks are removed from both ends, and column grows by the count removed from the front so that
// it names the first kept byte: "  ab " from column 4 gives "ab" at 6.
std::string_view Trimmed(std::string_view text, std::size_t* column) {
  while (!text.empty() && IsBlank(text.front())) {
    text.remove_prefix(1);
    ++*column;
  }
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

std::vector<WrittenMember> WrittenMembers(const std::vector<std::string_view>& lines,
                                          const LeadByteSet& leads) {
  std::vector<WrittenMember> members;
  // Shared by all lines: no member is recorded until the first colon outside quotes, which may
  // stand on a later line than the name.
  bool inName = true;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::string_view line = lines[n];
    // Reset per line, so a quote left open ends with its line.
    bool quoted = false;
    bool holdsQuote = false;
    std::size_t start = 0;
    // Closes the member from start up to at (exclusive), records it only past the name and when
    // trimming leaves bytes, and moves start past the separator at at.
    const auto end = [&](std::size_t at) {
      std::size_t column = start;
      const std::string_view text = Trimmed(line.substr(start, at - start), &column);
      if (!inName && !text.empty()) members.push_back({n, column, text, holdsQuote});
      holdsQuote = false;
      start = at + 1;
    };
    std::size_t i = 0;
    for (; i < line.size(); ++i) {
      const char b = line[i];
      // A lead byte and the byte after it form one character, so the second byte is skipped even
      // if it equals a comma, colon, quote or backslash.
      if (leads.Contains(b)) {
        ++i;
      } else if (b == kBackslash) {
        // Outside quotes the member still ends before the backslash; either way the byte after the
        // backslash is skipped by the ++i below.
        if (!quoted && i + 1 < line.size() && (line[i + 1] == kComma || line[i + 1] == kColon)) {
          end(i);  // separates all the same
        }
        ++i;
      } else if (b == kQuote) {
        quoted = !quoted;
        holdsQuote = true;
      } else if (quoted) {
        continue;
      } else if (b == kNumberSign && (i == 0 || IsBlank(line[i - 1]))) {
        break;
      } else if (b == kColon && inName) {
        inName = false;
        start = i + 1;
      } else if (b == kComma) {
        end(i);
      }
    }
    // The skips for lead bytes and backslashes can leave i one past the line's end; min keeps the
    // substring in range.
    end(std::min(i, line.size()));
  }
  return members;
}

bool IsPlainMember(std::string_view text, const LeadByteSet& leads) {
  for (const char c : text) {
    if (std::string_view("\"\\#:,\r\x1A", 7).find(c) != std::string_view::npos || c == '\0' ||
        leads.Contains(c)) {
      return false;
    }
  }
  return true;
}

std::vector<std::string> ConvertedPieces(std::string_view text, const LeadByteSet& leads) {
  // Most members hold no byte that any rule but the blanks' acts on.
  if (IsPlainMember(text, leads)) {
    // Plain path: the text without its blanks, e.g. "a b" gives "ab"; text of blanks only gives no
    // piece.
    std::string piece;
    for (const char c : text) {
      if (!IsBlank(c)) piece += c;
    }
    return piece.empty() ? std::vector<std::string>{} : std::vector<std::string>{piece};
  }
  std::string area(text.size() + 3, '\0');
  std::vector<std::string> pieces;
  // Any result other than kText yields no pieces.
  if (NormaliseOldFile(text, area.data(), area.size(), leads) != NormaliseResult::kText)
    return pieces;
  // Only the normalised text before the first line feed is split; with no line feed nothing is.
  const std::string_view normalised(area.data(),
                                    area.find('\n') == std::string::npos ? 0 : area.find('\n'));
  CStringArray tokens;
  SplitTokens(tokens, normalised, ":,", leads);
  for (const std::string_view token : tokens) pieces.emplace_back(token);
  return pieces;
}
