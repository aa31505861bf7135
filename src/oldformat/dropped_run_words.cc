// The portable scan path: eight bytes at a time in a 64-bit word.
#include <bit>
#include <cstdint>
#include <cstring>

#include "oldformat/dropped_run_scan.h"
#include "oldformat/format_bytes.h"
#include "oldformat/scan_paths.h"

namespace {

using dropped_run::ByteClasses;
using oldformat::kBlank;
using oldformat::kCarriageReturn;
using oldformat::kLineFeed;
using oldformat::kNumberSign;
using oldformat::kTab;

// Multiplying a byte by kOnes repeats it in all eight lanes. kLow7 keeps each lane's seven low
// bits.
constexpr std::uint64_t kOnes = 0x0101010101010101;
constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7F;

// Byte 0 of p must always land in the lowest eight bits, so a big-endian host reverses the word.
// The masks then put byte i at bit i.
std::uint64_t LoadLittleEndian(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  if constexpr (std::endian::native == std::endian::big) {
    std::uint64_t swapped = 0;
    for (int i = 0; i < 8; ++i) swapped |= ((word >> (8 * i)) & 0xFF) << (8 * (7 - i));
    word = swapped;
  }
  return word;
}

// The top bit of each byte of word that equals b (exact: no carries between bytes).
std::uint64_t BytesEqual(std::uint64_t word, unsigned char b) {
  // x is zero exactly in the lanes that equal b. Adding kLow7 to the low seven bits sets a lane's
  // top bit when any low bit is set, and this never carries into the next lane. ORing in x catches
  // lanes where only the top bit is set. Only zero lanes keep a clear top bit, and the complement
  // reports them. For example, x = 0x00 gives 0x80, while 0x01 and 0x80 both give 0.
  const std::uint64_t x = word ^ (kOnes * b);
  return ~(((x & kLow7) + kLow7) | x | kLow7);
}

// The top bits of the eight bytes gathered into bits 0..7, byte 0 lowest.
unsigned GatherTopBits(std::uint64_t tops) {
  // tops >> 7 puts lane k's flag at bit 8k. The multiplier holds bit 7-j in byte j, so lane k
  // meets byte 7-k and lands at bit 56+k. No two products share a bit, so nothing carries. For
  // example, flags in lanes 0 and 2 give 0b101.
  return static_cast<unsigned>(((tops >> 7) * 0x0102040810204080) >> 56);
}

constexpr std::uint64_t kTops = 0x8080808080808080;

// Loads the 64 bytes once as eight words, with byte i in lane i%8 of word i/8. Every test then
// gathers lanes so that byte i lands at bit i.
class WordChunk {
 public:
  explicit WordChunk(const char* p) {
    for (unsigned i = 0; i < 8; ++i) m_words[i] = LoadLittleEndian(p + 8 * i);
  }

  bool AnyLineFeed() const {
    std::uint64_t any = 0;
    for (const std::uint64_t word : m_words) any |= BytesEqual(word, kLineFeed);
    return any != 0;
  }

  bool OnlyLineFeedsSignsAndBlanks() const {
    std::uint64_t every = kTops;
    for (const std::uint64_t word : m_words) every &= Plain(word);
    // A lane's top bit survives only when that byte position is plain in all eight words, so the
    // result equals kTops only when all 64 bytes are plain.
    return every == kTops;
  }

  std::uint64_t Events() const {
    return Gathered([](std::uint64_t word) {
      return BytesEqual(word, kLineFeed) | BytesEqual(word, kNumberSign);
    });
  }

  ByteClasses Classes() const {
    ByteClasses c{0, 0, 0};
    for (unsigned i = 0; i < 8; ++i) {
      const std::uint64_t word = m_words[i];
      const unsigned shift = 8 * i;
      c.lineFeed |= std::uint64_t{GatherTopBits(BytesEqual(word, kLineFeed))} << shift;
      c.numberSign |= std::uint64_t{GatherTopBits(BytesEqual(word, kNumberSign))} << shift;
      c.other |= std::uint64_t{GatherTopBits(Plain(word))} << shift;
    }
    // Plain already counts number signs here, so inverting it alone leaves the bytes that are none
    // of the four.
    c.other = ~c.other;
    return c;
  }

  std::uint64_t CarriageReturns() const {
    return Gathered([](std::uint64_t word) { return BytesEqual(word, kCarriageReturn); });
  }

 private:
  // The top bit of each line feed, number sign, blank and tab of word.
  static std::uint64_t Plain(std::uint64_t word) {
    return BytesEqual(word, kLineFeed) | BytesEqual(word, kNumberSign) | BytesEqual(word, kBlank) |
           BytesEqual(word, kTab);
  }

  template <class Tops>
  std::uint64_t Gathered(Tops tops) const {
    std::uint64_t mask = 0;
    for (unsigned i = 0; i < 8; ++i)
      mask |= std::uint64_t{GatherTopBits(tops(m_words[i]))} << (8 * i);
    return mask;
  }

  std::uint64_t m_words[8];
};

}  // namespace

// Binds the shared finder to WordChunk so that it fits the DroppedRunFinder signature.
DroppedRun FindDroppedRunWords(const char* bytes, std::size_t size, RunStart start) {
  return dropped_run::FindDroppedRun<WordChunk>(bytes, size, start);
}
