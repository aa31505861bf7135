// The mixes of dropped lines: an old file of one kind of comment, blank or
// empty line, made quickly from a stretch of lines repeated.
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include "shape_parts.h"

namespace shape_parts {
namespace {

// A small deterministic sequence, so that line lengths vary the same way
// on every run.
class Sequence {
 public:
  std::size_t Next(std::size_t below) {
    m_state = m_state * 6364136223846793005u + 1442695040888963407u;
    return static_cast<std::size_t>((m_state >> 33) % below);
  }

 private:
  std::uint64_t m_state = 12345;
};

std::string BlanksAndTabs(std::size_t count, Sequence& random) {
  std::string blanks;
  for (; count > 0; --count) blanks += random.Next(2) ? ' ' : '\t';
  return blanks;
}

// One line of the mix, line feed included.
std::string MixLine(Shape shape, std::size_t n, Sequence& random) {
  static constexpr std::string_view kWords = "the rota of the night shift is in the shared folder ";
  switch (shape) {
    case Shape::kNumberSignLines:
      return "#\n";
    case Shape::kEmptyLines:
      return "\n";
    case Shape::kBlankLines: {
      std::string line;
      for (std::size_t i = 1 + random.Next(30); i > 0; --i) line += random.Next(2) ? ' ' : '\t';
      return line + '\n';
    }
    case Shape::kCrLfComments:
      return "# " + std::string(kWords.substr(0, 8 + random.Next(40))) + "\r\n";
    case Shape::kLongComments: {
      std::string line = "#";
      const std::size_t length = 200 + random.Next(1801);
      while (line.size() < length) line += kWords;
      line.resize(length);
      return line + '\n';
    }
    case Shape::kOneByteLines:
      return std::string(1, "# \t"[n % 3]) + '\n';
    case Shape::kAlternating: {
      static constexpr std::string_view kLines[] = {
          "# a comment\n", "\n",    "  \t \n", "\t# an indented comment\r\n", "\r\n", "#\n", " \n",
          "# \\\n",        "#\r\n", "\t\t\t\n"};
      return std::string(kLines[n % std::size(kLines)]);
    }
    case Shape::kBackslashComments:
      return "# " + std::string(kWords.substr(0, random.Next(30))) + "\\\n";
    case Shape::kCarriageReturnComments:
      return "# a\rcomment\r\rwith " + std::string(kWords.substr(0, random.Next(20))) + "\r\n";
    case Shape::kHighByteComments: {
      std::string line = "# ";
      for (std::size_t i = random.Next(40); i > 0; --i) {
        line += static_cast<char>(0x80 + random.Next(0x80));
        // A byte that a code page may pair with the byte before it.
        if (random.Next(4) == 0) line += "\\#,:"[random.Next(4)];
      }
      return line + '\n';
    }
    case Shape::kCodePage932Comments: {
      std::string line = "# ";
      for (std::size_t i = random.Next(20); i > 0; --i) line += kKanji[random.Next(kKanji.size())];
      return line + '\n';
    }
    case Shape::kShortLines:
      switch (random.Next(4)) {
        case 0:
          return "\n";
        case 1:
          return BlanksAndTabs(1 + random.Next(6), random) + '\n';
        case 2: {
          std::string line(1, '#');
          line += kWords.substr(0, random.Next(12));
          return line + '\n';
        }
        default:
          return BlanksAndTabs(random.Next(4), random) + "# " +
                 std::string(kWords.substr(0, random.Next(12))) + '\n';
      }
    case Shape::kBlanksAndComments:
      if (n % 2 == 0) return BlanksAndTabs(1 + random.Next(8), random) + '\n';
      return "# " + std::string(kWords.substr(0, 8 + random.Next(24))) + '\n';
    default:
      return "\n";
  }
}

}  // namespace

std::string MixFile(Shape shape, std::size_t size) {
  const std::string_view tail = "last: reader@example.org\n";
  if (size < tail.size()) size = tail.size();
  std::string old;
  old.reserve(size);
  // A stretch of lines repeated: the same bytes, made quickly.
  std::string stretch;
  Sequence random;
  for (std::size_t n = 0; stretch.size() < 64 * 1024; ++n) stretch += MixLine(shape, n, random);
  const std::size_t fillEnd = size - tail.size();
  while (old.size() + stretch.size() <= fillEnd) old += stretch;
  // Whole lines of the stretch, then empty lines to the exact size.
  std::size_t keep = 0;
  for (std::size_t next = stretch.find('\n');
       next != std::string::npos && old.size() + next + 1 <= fillEnd;
       next = stretch.find('\n', next + 1)) {
    keep = next + 1;
  }
  old.append(stretch, 0, keep);
  old.append(fillEnd - old.size(), '\n');
  return old + std::string(tail);
}

}  // namespace shape_parts
