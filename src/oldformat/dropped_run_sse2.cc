// The x86-64 scan path: SSE2, which every x86-64 processor has, sixteen
// bytes at a time.
#include <emmintrin.h>

#include <cstdint>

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

// A 64-byte chunk seen as four 16-byte SSE2 blocks. Each test loads the blocks it needs again
// instead of keeping them in registers. Every mask puts byte i at bit i.
class Sse2Chunk {
 public:
  // Each test loads what it needs: the common ones need few registers.
  explicit Sse2Chunk(const char* p) : m_p(p) {}

  bool AnyLineFeed() const {
    __m128i any = _mm_setzero_si128();
    // The compares are ORed over all four blocks, so any set lane means that a line feed is
    // somewhere among the 64 bytes.
    for (unsigned i = 0; i < 4; ++i) any = _mm_or_si128(any, Equal(Load(i), kLineFeed));
    return _mm_movemask_epi8(any) != 0;
  }

  bool OnlyLineFeedsSignsAndBlanks() const {
    __m128i every = _mm_set1_epi8(-1);
    // A lane stays all-ones only when that byte position is plain in all four blocks. A movemask
    // of 0xFFFF therefore means that every byte is a line feed, a sign, a blank or a tab.
    for (unsigned i = 0; i < 4; ++i) every = _mm_and_si128(every, Plain(Load(i)));
    return _mm_movemask_epi8(every) == 0xFFFF;
  }

  std::uint64_t Events() const {
    return Mask([](__m128i v) { return _mm_or_si128(Equal(v, kLineFeed), Equal(v, kNumberSign)); });
  }

  ByteClasses Classes() const {
    ByteClasses c{0, 0, 0};
    for (unsigned i = 0; i < 4; ++i) {
      const __m128i v = Load(i);
      const unsigned shift = 16 * i;
      const __m128i lineFeed = Equal(v, kLineFeed);
      // Block i fills bits 16i to 16i+15 of each mask, because movemask gives one bit per byte
      // with the first byte lowest.
      c.lineFeed |= Bits(lineFeed) << shift;
      c.numberSign |= Bits(Equal(v, kNumberSign)) << shift;
      c.other |= Bits(_mm_or_si128(_mm_or_si128(Equal(v, kBlank), Equal(v, kTab)), lineFeed))
                 << shift;
    }
    // At this point other marks the blanks, tabs and line feeds. Inverting it and clearing the
    // signs leaves the bytes that are none of the four.
    c.other = ~c.other & ~c.numberSign;
    return c;
  }

  std::uint64_t CarriageReturns() const {
    __m128i any = _mm_setzero_si128();
    for (unsigned i = 0; i < 4; ++i) any = _mm_or_si128(any, Equal(Load(i), kCarriageReturn));
    // One OR over the chunk skips building the 64-bit mask in the usual case, where there are no
    // carriage returns.
    if (_mm_movemask_epi8(any) == 0) return 0;
    return Mask([](__m128i v) { return Equal(v, kCarriageReturn); });
  }

 private:
  static __m128i Equal(__m128i v, char b) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(b)); }
  static std::uint64_t Bits(__m128i v) { return static_cast<unsigned>(_mm_movemask_epi8(v)); }
  // Line feeds, number signs, blanks and tabs.
  static __m128i Plain(__m128i v) {
    return _mm_or_si128(_mm_or_si128(Equal(v, kLineFeed), Equal(v, kNumberSign)),
                        _mm_or_si128(Equal(v, kBlank), Equal(v, kTab)));
  }

  template <class Bytes>
  std::uint64_t Mask(Bytes bytes) const {
    std::uint64_t mask = 0;
    // Block i's movemask lands at bits 16i and up, the same placement that Classes uses.
    for (unsigned i = 0; i < 4; ++i) mask |= Bits(bytes(Load(i))) << (16 * i);
    return mask;
  }

  // Unaligned: the bytes may start anywhere.
  __m128i Load(unsigned i) const {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(m_p + 16 * i));
  }

  const char* m_p;
};

}  // namespace

// Binds the shared finder to Sse2Chunk so that it fits the DroppedRunFinder signature.
DroppedRun FindDroppedRunSse2(const char* bytes, std::size_t size, RunStart start) {
  return dropped_run::FindDroppedRun<Sse2Chunk>(bytes, size, start);
}
