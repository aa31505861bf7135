// The run finder over 64 bytes at a time, for a view of 64 bytes that marks
// the bytes of interest in 64-bit masks (bit i for byte i). Included only by
// the files that instantiate it for one scan path, whose Chunk has:
//   explicit Chunk(const char* bytes);  // 64 of them
//   bool AnyLineFeed() const;
//   bool OnlyLineFeedsSignsAndBlanks() const;  // line feeds, '#', blanks, tabs
//   std::uint64_t Events() const;              // line feeds and '#'
//   ByteClasses Classes() const;
//   std::uint64_t CarriageReturns() const;
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "oldformat/dropped_run.h"
#include "oldformat/format_bytes.h"

namespace dropped_run {

constexpr std::size_t kChunk = 64;
// Most runs between stored bytes are a few blanks or a line end: these
// bytes go one at a time, before any chunk is classified.
constexpr std::size_t kBytewise = 32;

/// Where the bytes of each kind stand among 64.
struct ByteClasses {
  std::uint64_t lineFeed;
  std::uint64_t numberSign;
  std::uint64_t other;  // anything but a line feed, a number sign, a blank or a tab
};

// Bit p of the result: byte p leaves the reader inside a comment, that is
// the last line feed or number sign at or before it is a number sign. Two
// subtractions instead of a scan: the first borrows from the start of each
// line to its first event, which marks the first events; the second fills
// each line whose first event is a number sign from that sign up to the
// line feed that ends it (or to the end, where none does). Lines are
// disjoint, so no borrow crosses from one to the next.
inline std::uint64_t CommentAfter(std::uint64_t numberSign, std::uint64_t lineFeed,
                                  bool commentBefore) {
  const std::uint64_t events = numberSign | lineFeed;
  const std::uint64_t lineStarts = (lineFeed << 1) | 1;
  const std::uint64_t firstEvents = events & ~(events - lineStarts);
  std::uint64_t inside = (lineFeed & ~firstEvents) - (numberSign & firstEvents);
  if (commentBefore) {
    // Bits up to the first event carry the state from before (all of them
    // when there is none: 0 - 1 wraps).
    inside |= (events & (0 - events)) - 1;
  }
  return inside;
}

// The run on from at, which the bytes before it began, a chunk at a time: a
// function of its own, so that short runs pay for none of its registers.
template <class Chunk>
DroppedRun FindChunkedRun(const char* bytes, std::size_t size, std::size_t end, RunStart start,
                          std::size_t at, DroppedRun run) {
  // A pad byte that stops a run outside a comment.
  constexpr char kPad = 'x';
  const bool lineFeedsDrop = start.lineFeedDrops && !start.full;
  // Whether the last chunk was all line feeds, signs and blanks: a file of
  // comment text seldom has such a chunk, and is spared the test.
  bool plainBefore = true;
  for (; at < end; at += kChunk) {
    const bool whole = end - at >= kChunk;
    char padded[kChunk];
    if (!whole) {
      std::memset(padded, kPad, sizeof padded);
      std::memcpy(padded, bytes + at, std::min(kChunk, size - at));
    }
    const Chunk chunk(whole ? bytes + at : padded);
    // Inside a long comment most chunks hold no line feed at all.
    if (run.comment && !chunk.AnyLineFeed()) continue;
    if (lineFeedsDrop && plainBefore && whole && chunk.OnlyLineFeedsSignsAndBlanks()) {
      // All dropped, whatever the comments; the last line feed or '#'
      // tells whether a comment goes on.
      if (const std::uint64_t events = chunk.Events()) {
        run.comment = bytes[at + 63 - static_cast<std::size_t>(std::countl_zero(events))] ==
                      oldformat::kNumberSign;
      }
      continue;
    }
    const ByteClasses c = chunk.Classes();
    const std::uint64_t valid = whole ? ~std::uint64_t{0} : (std::uint64_t{1} << (end - at)) - 1;
    const std::uint64_t after = CommentAfter(c.numberSign, c.lineFeed, run.comment);
    // Any other byte stops where it is outside a comment, so where it leaves
    // the reader outside one too.
    std::uint64_t other = c.other;
    plainBefore = other == 0;
    std::uint64_t stops = (other & ~after) | ~valid;
    if (stops != 0) {
      // Carriage returns are rare, and matter only where a run may stop:
      // one right before a line feed is dropped with it.
      if (const std::uint64_t returns = chunk.CarriageReturns()) {
        const char next = whole && at + kChunk < size ? bytes[at + kChunk] : kPad;
        const std::uint64_t nextIsLineFeed =
            next == oldformat::kLineFeed ? std::uint64_t{1} << 63 : 0;
        other &= ~(returns & ((c.lineFeed >> 1) | nextIsLineFeed));
        stops = (other & ~after) | ~valid;
      }
    }
    const std::uint64_t inside = (after << 1) | (run.comment ? 1 : 0);
    if (!lineFeedsDrop) {
      const std::uint64_t lineFeedStopsInside = start.lineFeedDrops ? 0 : c.lineFeed;
      stops |= (c.lineFeed & ~inside) | (lineFeedStopsInside & inside);
    }
    if (stops != 0) {
      const int first = std::countr_zero(stops);
      run.comment = ((inside >> first) & 1) != 0;
      run.length = at + static_cast<std::size_t>(first);
      return run;
    }
    run.comment = (after >> 63) != 0;
  }
  run.length = end;
  return run;
}

template <class Chunk>
DroppedRun FindDroppedRun(const char* bytes, std::size_t size, RunStart start) {
  using oldformat::kCarriageReturn;
  using oldformat::kLineFeed;
  // The last carriage return may pair with the next block's line feed.
  const std::size_t end = size > 0 && bytes[size - 1] == kCarriageReturn ? size - 1 : size;
  DroppedRun run;
  run.comment = start.comment;
  std::size_t at = 0;
  for (; at < end && at < kBytewise; ++at) {
    const char b = bytes[at];
    if (b == kLineFeed) {
      if (!start.lineFeedDrops || (!run.comment && start.full)) break;
      run.comment = false;
    } else if (run.comment || oldformat::IsBlank(b) ||
               (b == kCarriageReturn && bytes[at + 1] == kLineFeed)) {
    } else if (b == oldformat::kNumberSign) {
      run.comment = true;
    } else {
      break;
    }
  }
  if (at < kBytewise || at >= end) {
    run.length = std::min(at, end);
    return run;
  }
  return FindChunkedRun<Chunk>(bytes, size, end, start, at, run);
}

}  // namespace dropped_run
