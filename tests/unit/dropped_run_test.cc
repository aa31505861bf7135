#include "oldformat/dropped_run.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

// The run one byte at a time, as the rules take it.
DroppedRun ModelRun(std::string_view bytes, RunStart start) {
  DroppedRun run;
  bool comment = start.comment;
  std::size_t i = 0;
  for (; i < bytes.size(); ++i) {
    const char b = bytes[i];
    const bool last = i + 1 == bytes.size();
    if (b == '\r' && last) break;
    const bool pairedReturn = b == '\r' && bytes[i + 1] == '\n';
    if (b == '\n') {
      if (!start.lineFeedDrops || (!comment && start.full)) break;
      comment = false;
    } else if (comment || b == ' ' || b == '\t' || pairedReturn) {
    } else if (b == '#') {
      comment = true;
    } else {
      break;
    }
  }
  run.length = i;
  run.comment = comment;
  return run;
}

std::string Describe(const DroppedRun& run) {
  return "length " + std::to_string(run.length) + (run.comment ? ", in a comment" : "");
}

std::string Describe(RunStart start) {
  return std::string(start.comment ? "comment " : "") + (start.lineFeedDrops ? "drops " : "") +
         (start.full ? "full" : "");
}

void ExpectEveryPathGives(std::string_view bytes, RunStart start, const DroppedRun& expected) {
  for (const ScanPath path : AvailableScanPaths()) {
    const DroppedRun run = FinderFor(path)(bytes.data(), bytes.size(), start);
    EXPECT_EQ(Describe(run), Describe(expected))
        << ScanPathName(path) << " on " << testing::PrintToString(std::string(bytes)) << " from "
        << Describe(start);
  }
}

struct RunCase {
  std::string bytes;
  RunStart start;
  DroppedRun run;
};

constexpr RunStart kDrops{false, true, false};
constexpr RunStart kInComment{true, true, false};
constexpr RunStart kFull{false, true, true};
constexpr RunStart kOpen{false, false, false};  // a definition is open: line feeds are stored

const std::string k70Blanks(70, ' ');

const RunCase kRunCases[] = {
    {"", kDrops, {0, false}},
    {"a", kDrops, {0, false}},
    {" \t \n\n#\n# x \\\n \t# y\r\n", kDrops, {20, false}},
    {"#\n#\n#\na:b\n", kDrops, {6, false}},
    {"  # c\n  a", kDrops, {8, false}},
    {"  # c", kDrops, {5, true}},
    {" a", kInComment, {2, true}},
    {" a\n b", kInComment, {4, false}},
    // A bare line feed stops the run once the area is full; a comment's does not.
    {" \n", kFull, {1, false}},
    {"#c\n#d\n\n", kFull, {6, false}},
    {"c\n\n", {true, true, true}, {2, false}},
    // With a definition open every line feed is stored.
    {"  # c\n", kOpen, {5, true}},
    {" \t\n", kOpen, {2, false}},
    {"c\n", {true, false, false}, {1, true}},
    // Carriage returns: dropped before a line feed, a lone one is a byte of
    // its own, one at the end waits for the next block.
    {"\r\n\r\n", kDrops, {4, false}},
    {"\r\r\n", kDrops, {0, false}},
    {"#\r\r\n", kDrops, {4, false}},
    {" \r", kDrops, {1, false}},
    {"#\r", kDrops, {1, true}},
    {" \r\n", kOpen, {2, false}},
    // Bytes of 0x80 and more, zero bytes and 0x1A inside comments.
    {"# \x95\x5C\xFF\0\x1A\n"s, kDrops, {8, false}},
    {"\x95#\n", kDrops, {0, false}},
    {"\0"s, kDrops, {0, false}},
    // Across the 64-byte chunks.
    {k70Blanks + "x", kDrops, {70, false}},
    {"#" + std::string(62, 'c') + "\r\n" + k70Blanks + "\n", kDrops, {136, false}},
    {std::string(63, ' ') + "\r\n", kDrops, {65, false}},
    {std::string(63, ' ') + "\r", kDrops, {63, false}},
    {std::string(63, ' ') + "\rx", kDrops, {63, false}},
    {"#" + std::string(200, 'c'), kDrops, {201, true}},
    {"#" + std::string(200, 'c') + "\n\n" + std::string(10, 'c'), kDrops, {203, false}},
};

TEST(DroppedRun, Table) {
  for (const RunCase& c : kRunCases) {
    EXPECT_EQ(Describe(ModelRun(c.bytes, c.start)), Describe(c.run))
        << "model on " << testing::PrintToString(c.bytes);
    ExpectEveryPathGives(c.bytes, c.start, c.run);
  }
}

// Random mixes of the kinds of line, of every length, now and then any
// byte, at every alignment and from every state.
std::string RandomBytes(std::mt19937& random) {
  const std::string alphabet = " \t\n\r#c\\,:";
  std::string bytes;
  const std::size_t pieces = random() % 12;
  for (std::size_t p = 0; p < pieces; ++p) {
    const std::size_t length = random() % 3 == 0 ? random() % 90 : random() % 4;
    switch (random() % 7) {
      case 0:
        bytes += '#' + std::string(length, 'c') + (random() % 2 ? "\n" : "\r\n");
        break;
      case 1:
        bytes += std::string(length, random() % 2 ? ' ' : '\t');
        break;
      case 2:
        bytes += std::string(length, '\n');
        break;
      case 3:
        for (std::size_t i = 0; i < length; ++i) bytes += "\r\n";
        break;
      case 4:
        for (std::size_t i = 0; i < length; ++i) bytes += alphabet[random() % alphabet.size()];
        break;
      case 5:
        bytes += std::string(length, 'c');
        break;
      default:
        for (std::size_t i = 0; i < length % 3; ++i) bytes += static_cast<char>(random() % 256);
    }
  }
  return bytes;
}

TEST(DroppedRun, EveryPathAgreesWithTheRules) {
  std::mt19937 random(20240613);
  for (int round = 0; round < 30000; ++round) {
    const std::string bytes = RandomBytes(random);
    const std::size_t offset = random() % 16;
    const std::string placed = std::string(offset, '?') + bytes;
    const std::string_view view = std::string_view(placed).substr(offset);
    const RunStart start{random() % 2 == 0, random() % 4 != 0, random() % 4 == 0};
    ExpectEveryPathGives(view, start, ModelRun(view, start));
    if (HasFailure()) return;
  }
}

// Each byte value at each place of a chunk, among bytes that would all drop.
TEST(DroppedRun, EveryByteValueAtEveryPlace) {
  for (int value = 0; value < 256; ++value) {
    for (std::size_t place = 0; place < 64; place += 7) {
      for (const char around : {' ', '\n', '#'}) {
        std::string bytes(130, around);
        bytes[place] = static_cast<char>(value);
        bytes[place + 64] = static_cast<char>(value);
        for (const RunStart start : {kDrops, kInComment}) {
          ExpectEveryPathGives(bytes, start, ModelRun(bytes, start));
        }
      }
    }
    if (HasFailure()) return;
  }
}

TEST(DroppedRun, TheFastestPathIsTheDefault) {
  EXPECT_EQ(BestScanPath(), AvailableScanPaths().back());
  EXPECT_EQ(AvailableScanPaths().front(), ScanPath::kWords);
}

}  // namespace
