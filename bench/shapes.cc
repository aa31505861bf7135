/*
 * Generates deterministic old alias files for each Shape, maps shapes to names and code pages, and
 * measures how many bytes of normalised text an old file yields. Each text shape has a builder
 * that drafts a little under the target, and FitText then pads the draft with leading 'a' bytes
 * until NormalisedSize equals the size exactly. The realistic file pads inside its first alias
 * name instead. The comments file and the mixes take size as old-file bytes and are filled to it
 * directly. NormalisedSize shares one static buffer across all calls.
 */
#include "shapes.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "common/lead_bytes.h"
#include "oldformat/normalise_file.h"
#include "shape_parts.h"
#include "table/alias_table.h"

namespace {

using shape_parts::kKanji;
using shape_parts::MixFile;

struct ShapeInfo {
  Shape shape;
  std::string_view name;
};

// AllShapes returns shapes in this order; ShapeByName and ShapeName search the table linearly, and
// a shape left out of it is named "?".
constexpr ShapeInfo kShapes[] = {
    {Shape::kSmall, "small"},
    {Shape::kOneLine, "one-line"},
    {Shape::kManyAliases, "many-aliases"},
    {Shape::kEscapedTokens, "escaped-tokens"},
    {Shape::kContinued, "continued"},
    {Shape::kCodePage932, "cp932"},
    {Shape::kRealistic, "realistic"},
    {Shape::kComments, "comments"},
    {Shape::kNumberSignLines, "number-sign-lines"},
    {Shape::kEmptyLines, "empty-lines"},
    {Shape::kBlankLines, "blank-lines"},
    {Shape::kCrLfComments, "crlf-comments"},
    {Shape::kLongComments, "long-comments"},
    {Shape::kOneByteLines, "one-byte-lines"},
    {Shape::kAlternating, "alternating"},
    {Shape::kBackslashComments, "backslash-comments"},
    {Shape::kCarriageReturnComments, "cr-comments"},
    {Shape::kHighByteComments, "high-byte-comments"},
    {Shape::kCodePage932Comments, "cp932-comments"},
    {Shape::kShortLines, "short-lines"},
    {Shape::kBlanksAndComments, "blanks-and-comments"},
};

constexpr std::size_t kTokenKiB = 1024;

// Bytes the writer escapes, as the old file spells them: the blank and the
// backslash need a backslash there too, the others are ordinary bytes.
constexpr std::array<std::string_view, 7> kEscapedInOld = {"(", ")", "<", ">", "\"", "\\ ", "\\\\"};

constexpr std::string_view kFirstNames[] = {
    "ann",  "bob",  "carol", "dave", "erin", "fay",  "gus",   "hana", "ivan",
    "jade", "kurt", "lena",  "mo",   "nils", "olga", "pete",  "quin", "rosa",
    "sven", "tara", "ugo",   "vera", "walt", "xena", "yusuf", "zoe"};

constexpr std::string_view kTeams[] = {"sales", "ops",   "front-desk", "night-shift", "legal",
                                       "it",    "staff", "kitchen",    "reception",   "board"};

// Repeated whole to fill the comments file; it mixes LF and CR LF endings, indented comments and
// lines of only blanks and tabs.
constexpr std::string_view kCommentBlock =
    "# ----------------------------------------------------------------------\n"
    "# Distribution lists of the front office, kept by the help desk.\n"
    "\n"
    "        # Members who left are kept here until the end of the quarter.\n"
    "    \t    \n"
    "\r\n"
    "#\tNight shift: see the rota in the shared folder.\r\n"
    "          \n"
    "\n";

// base-26 letters of i, at least width of them.
std::string Letters(std::size_t i, std::size_t width) {
  // Letters are built most significant first, and 'a' pads on the left up to width: Letters(27, 1)
  // is "bb", and Letters(1, 2) is "ab".
  std::string s;
  do {
    s.insert(s.begin(), static_cast<char>('a' + i % 26));
    i /= 26;
  } while (i > 0 || s.size() < width);
  return s;
}

constexpr std::string_view kSmallHead =
    "# Mail aliases of the front office.\n"
    "# Comments and blank lines are not carried over.\n"
    "\n";

// Alias a of a realistic file: comments now and then, escapes, continuations.
std::string RealisticAlias(std::size_t a) {
  std::string old;
  {
    const std::string_view team = kTeams[a % std::size(kTeams)];
    std::string name(team);
    name += '-';
    name += Letters(a, 1);
    // Every tenth alias is preceded by an empty line and a comment naming its team.
    if (a % 10 == 0) {
      old += "\n# ";
      old += team;
      old += " and friends\n";
    }
    const std::size_t members = 1 + a % 6;
    old += name;
    // When a % 7 == 3 the colon starts a continuation line below the name.
    old += a % 7 == 3 ? "\n    : " : ":\t";
    for (std::size_t m = 0; m < members; ++m) {
      const std::string_view who = kFirstNames[(a * 7 + m * 3) % std::size(kFirstNames)];
      // Every third member starts a new continuation line after its comma.
      if (m > 0) old += m % 3 == 0 ? ",\n\t\t" : ", ";
      // Members cycle on (a + m) % 5 through a plain address, a name with escaped blanks and an
      // angle address, a name with a parenthesised comment, and a bare name for 3 and 4.
      switch ((a + m) % 5) {
        case 0:
          old += who;
          old += "@example.org";
          break;
        case 1:
          old += who;
          old += "\\ Day\\ <";
          old += who;
          old += "@example.com>";
          break;
        case 2:
          old += who;
          old += "(temp)";
          break;
        default:
          old += who;
      }
    }
    // When a % 4 == 1 the alias ends in a trailing comment.
    old += a % 4 == 1 ? "\t\t# on call\n" : "\n";
  }
  return old;
}

std::string SmallFile() {
  std::string old(kSmallHead);
  for (std::size_t a = 0; a < 50; ++a) old += RealisticAlias(a);
  return old;
}

// As many of the small file's aliases as fit size bytes of normalised text,
// the first name lengthened to fill it exactly.
std::string RealisticFile(std::size_t size) {
  std::string old(kSmallHead);
  for (std::size_t a = 0;; ++a) {
    std::string next = old + RealisticAlias(a);
    // Whole aliases are added while the normalised text stays within size; the first one that
    // would go over is dropped.
    if (NormalisedSize(next, 0) > size) break;
    old = std::move(next);
  }
  // Searching from one past the head skips the empty line before alias 0's team comment, so the
  // line feed found ends that comment and firstName is where alias 0's name begins; each 'x'
  // inserted there adds one normalised byte.
  const std::size_t firstName = old.find('\n', kSmallHead.size() + 1) + 1;
  old.insert(firstName, size - NormalisedSize(old, 0), 'x');
  return old;
}

std::string CommentFile(std::size_t size) {
  std::string head = SmallFile();
  const std::string_view tail = "last: reader@example.org\r\n";
  // Size is raised to at least the head plus the tail, so the result is never shorter than the
  // small file and its last alias.
  if (size < head.size() + tail.size()) size = head.size() + tail.size();
  std::string old;
  old.reserve(size);
  old += head;
  const std::size_t fillEnd = size - tail.size();
  while (old.size() + kCommentBlock.size() <= fillEnd) old += kCommentBlock;
  // The gap short of a whole block becomes one comment line: '#', blanks, and a line feed as its
  // last byte; a gap of one byte becomes a lone line feed, as the '#' is overwritten.
  if (old.size() < fillEnd) {
    old += '#';
    old.append(fillEnd - old.size(), ' ');
    old.back() = '\n';
  }
  old += tail;
  return old;
}

// The text shapes are drafted a few bytes short of their size and then
// padded at the start of the first name, which adds one normalised byte per
// letter.
std::string OneLine(std::size_t size) {
  std::string old = "a:b";
  while (old.size() + 2 + 1 <= size) old += ",b";
  return old + "\n";
}

std::string ManyAliases(std::size_t size) {
  std::string old;
  while (old.size() + 4 <= size) old += "a:b\n";
  return old;
}

std::string EscapedToken(std::size_t length, std::size_t seed) {
  std::string token;
  for (std::size_t i = 0; i < length; ++i)
    token += kEscapedInOld[(i + seed) % kEscapedInOld.size()];
  return token;
}

std::string EscapedTokens(std::size_t size) {
  // A line is a 1 KiB name, a colon, a member and a line feed; members
  // double from 1 KiB, the last line takes what is left.
  const std::size_t smallestLine = kTokenKiB + 1 + kTokenKiB + 1;
  std::string old = "a";
  std::size_t used = 1;
  std::size_t member = kTokenKiB;
  for (std::size_t line = 0; size - used >= smallestLine; ++line, member *= 2) {
    std::size_t rest = size - used - (kTokenKiB + 2);
    if (rest < member + smallestLine) member = rest;
    old += EscapedToken(kTokenKiB - (line == 0 ? 1 : 0), line);
    old += ':';
    old += EscapedToken(member, line + 3);
    old += '\n';
    used += kTokenKiB + 2 + member - (line == 0 ? 1 : 0);
  }
  return old;
}

std::string Continued(std::size_t size) {
  std::string old = "a:\n";
  std::size_t used = 2 + 1;
  // Each member line counts 4 bytes whatever its indent and commas, and the loop stops with at
  // least one byte of size left.
  for (std::size_t m = 0; used + 4 + 1 <= size; ++m) {
    old += m % 2 == 0 ? "    m" : "  , m";
    // substr(0, 2) keeps only the first two letters once Letters gives three, from member 676 on,
    // so names repeat from there.
    old += Letters(m, 2).substr(0, 2);
    old += m % 2 == 0 ? "\n" : ",\n";
    used += 4;
  }
  return old;
}

std::string CodePage932(std::size_t size) {
  std::string old;
  std::size_t used = 0;
  for (std::size_t line = 0; used + 16 <= size; ++line) {
    std::string text = "a";
    text += kKanji[line % kKanji.size()];
    text += kKanji[(line + 1) % kKanji.size()];
    text += ':';
    // normalised starts with the name, the colon and the line feed; the first member adds 4 and
    // each later one 5, its ", " counted as one byte.
    std::size_t normalised = text.size() + 1;
    for (std::size_t m = 0; m < 10 && used + normalised + 5 <= size; ++m) {
      if (m > 0) text += ", ";
      text += kKanji[(line + m) % kKanji.size()];
      text += kKanji[(line * 3 + m) % kKanji.size()];
      normalised += m > 0 ? 5 : 4;
    }
    // A line with no room for even one member ends the draft, so no alias is written without
    // members.
    if (text.back() == ':') break;
    old += text;
    old += '\n';
    used += normalised;
  }
  return old;
}

std::string FitText(std::string draft, std::size_t size, unsigned codePage) {
  const std::size_t have = NormalisedSize(draft, codePage);
  // A draft over size cannot be shortened by padding, so generation stops with a message instead
  // of returning a file of the wrong size.
  if (have > size) {
    std::fprintf(stderr, "draft of %zu normalised bytes is over %zu\n", have, size);
    std::abort();
  }
  // Padding goes at the very start, lengthening the first alias's name, one normalised byte per
  // 'a'.
  draft.insert(0, size - have, 'a');
  return draft;
}

}  // namespace

std::size_t NormalisedSize(std::string_view old, unsigned codePage) {
  // One static buffer the size of the text area serves every call; an old file that does not
  // normalise to text gives sizeof area, one more than the longest text the buffer can hold.
  static char area[CAliasTable::kTextSize];
  bool known = false;
  // The known flag from BuiltinLeadBytes is not checked here.
  if (NormaliseOldFile(old, area, sizeof area, BuiltinLeadBytes(codePage, &known)) !=
      NormaliseResult::kText) {
    return sizeof area;
  }
  // The size is read back as the length of the NUL-terminated text in area.
  return std::char_traits<char>::length(area);
}

bool ShapeByName(std::string_view name, Shape* shape) {
  for (const ShapeInfo& info : kShapes) {
    if (info.name == name) {
      *shape = info.shape;
      return true;
    }
  }
  return false;
}

std::string_view ShapeName(Shape shape) {
  for (const ShapeInfo& info : kShapes) {
    if (info.shape == shape) return info.name;
  }
  return "?";
}

unsigned ShapeCodePage(Shape shape) {
  return shape == Shape::kCodePage932 || shape == Shape::kCodePage932Comments ? 932 : 0;
}

// Relies on the enum order: every enumerator from kComments on is a mix, so a new text shape must
// be declared before kComments.
bool IsMix(Shape shape) { return shape >= Shape::kComments; }

bool SizeIsOldFileBytes(Shape shape) { return IsMix(shape); }

const std::vector<Shape>& AllShapes() {
  // Built once, on the first call, from the table's order.
  static const std::vector<Shape> shapes = [] {
    std::vector<Shape> all;
    for (const ShapeInfo& info : kShapes) all.push_back(info.shape);
    return all;
  }();
  return shapes;
}

// The small file ignores size, the comments file and the mixes take it as old-file bytes, the
// realistic file fits itself, and the other text shapes go through FitText in their code page.
std::string MakeOldFile(Shape shape, std::size_t size) {
  switch (shape) {
    case Shape::kSmall:
      return SmallFile();
    case Shape::kComments:
      return CommentFile(size);
    case Shape::kOneLine:
      return FitText(OneLine(size), size, 0);
    case Shape::kManyAliases:
      return FitText(ManyAliases(size), size, 0);
    case Shape::kEscapedTokens:
      return FitText(EscapedTokens(size), size, 0);
    case Shape::kContinued:
      return FitText(Continued(size), size, 0);
    case Shape::kCodePage932:
      return FitText(CodePage932(size), size, 932);
    case Shape::kRealistic:
      return RealisticFile(size);
    default:
      return MixFile(shape, size);
  }
}
