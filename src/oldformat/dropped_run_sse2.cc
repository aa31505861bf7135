// The x86-64 scan path: SSE2, which every x86-64 processor has, sixteen
// bytes at a time.
#include <emmintrin.h>

#include <cstdint>

#include "oldformat/dropped_run_scan.h"
#include "oldformat/scan_paths.h"

namespace {

using dropped_run::ByteClasses;

std::uint64_t Mask(__m128i v, char b, unsigned shift) {
  const int bits = _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(b)));
  return std::uint64_t{static_cast<unsigned>(bits)} << shift;
}

ByteClasses ClassifySse2(const char* p) {
  ByteClasses c{0, 0, 0, 0};
  for (unsigned i = 0; i < 4; ++i) {
    // Unaligned loads: the bytes may start anywhere.
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    const unsigned shift = 16 * i;
    c.lineFeed |= Mask(v, '\n', shift);
    c.numberSign |= Mask(v, '#', shift);
    const __m128i blank = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')),
                                       _mm_cmpeq_epi8(v, _mm_set1_epi8('\t')));
    c.blank |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(blank))} << shift;
    c.carriageReturn |= Mask(v, '\r', shift);
  }
  return c;
}

}  // namespace

DroppedRun FindDroppedRunSse2(const char* bytes, std::size_t size, RunStart start) {
  return dropped_run::FindDroppedRun<ClassifySse2>(bytes, size, start);
}
