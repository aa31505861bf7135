// The run finder over 64 bytes at a time, for a view of 64 bytes that marks
// the bytes of interest in 64-bit masks (bit i for byte i). Included only by
// the files that instantiate it for one scan path, whose Chunk has:
//   explicit Chunk(const char* bytes);  // 64 of them
//   bool AnyLineFeed() const;
//   bool OnlyLineFeedsSignsAndBlanks() const;  // line feeds, '#', blanks, tabs
//   std::uint64_t Events() const;              // line feeds and '#'
//   ByteClasses Classes() const;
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
  std::uint64_t nonBlank;        // anything but a blank, a tab or a line feed
  std::uint64_t carriageReturn;  // may be left 0 when there is none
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

// The bytes that stop a run in the chunk c of valid bytes (next: the byte
// after it), and the comment state after each byte (the run's comment state
// at the chunk's start in run.comment).
template <class Classes>
std::uint64_t Stops(const Classes& c, std::uint64_t valid, char next, RunStart start,
                    bool commentBefore, std::uint64_t* after) {
  *after = CommentAfter(c.numberSign, c.lineFeed, commentBefore);
  std::uint64_t other = c.nonBlank & ~c.numberSign;
  if (c.carriageReturn != 0) {
    const std::uint64_t nextIsLineFeed =
        next == oldformat::kLineFeed ? std::uint64_t{1} << 63 : 0;
    other &= ~(c.carriageReturn & ((c.lineFeed >> 1) | nextIsLineFeed));
  }
  // Any other byte stops where it is outside a comment, so where it leaves
  // the reader outside one too.
  std::uint64_t stops = (other & ~*after) | ~valid;
  if (!start.lineFeedDrops || start.full) {
    const std::uint64_t inside = (*after << 1) | (commentBefore ? 1 : 0);
    const std::uint64_t lineFeedStopsInside = start.lineFeedDrops ? 0 : c.lineFeed;
    stops |= (c.lineFeed & ~inside) | (lineFeedStopsInside & inside);
  }
  return stops;
}

// The run on from at, which the bytes before it began, a chunk at a time: a
// function of its own, so that short runs pay for none of its registers.
template <class Chunk>
DroppedRun FindChunkedRun(const char* bytes, std::size_t size, std::size_t end, RunStart start,
                          std::size_t at, DroppedRun run) {
  // A pad byte that stops a run outside a comment.
  constexpr char kPad = 'x';
  const bool lineFeedsDrop = start.lineFeedDrops && !start.full;
  const std::uint64_t all = ~std::uint64_t{0};
  // Whether the last chunk was all line feeds, signs and blanks: a file of
  // comment text seldom has such a chunk, and is spared the test.
  bool plainBefore = true;
  std::uint64_t after = 0;
  for (; at < end; at += kChunk) {
    const std::size_t count = std::min(kChunk, end - at);
    ByteClasses c;
    char next = at + kChunk < size ? bytes[at + kChunk] : kPad;
    if (count == kChunk) {
      // The common kinds of chunk first, with as few masks as they need.
      const Chunk chunk(bytes + at);
      if (!chunk.AnyLineFeed() && run.comment) continue;
      if (lineFeedsDrop && plainBefore && chunk.OnlyLineFeedsSignsAndBlanks()) {
        // All dropped, whatever the comments; the last line feed or '#'
        // tells whether a comment goes on.
        if (const std::uint64_t events = chunk.Events()) {
          run.comment = bytes[at + 63 - static_cast<std::size_t>(std::countl_zero(events))] ==
                        oldformat::kNumberSign;
        }
        continue;
      }
      c = chunk.Classes();
    } else {
      char padded[kChunk];
      std::memset(padded, kPad, sizeof padded);
      std::memcpy(padded, bytes + at, std::min(kChunk, size - at));
      c = Chunk(padded).Classes();
      next = kPad;
    }
    const std::uint64_t valid = count == kChunk ? all : (std::uint64_t{1} << count) - 1;
    plainBefore = (c.nonBlank & ~c.numberSign) == 0;
    const std::uint64_t stops = Stops(c, valid, next, start, run.comment, &after);
    if (stops != 0) {
      const int first = std::countr_zero(stops);
      run.comment = first == 0 ? run.comment : ((after >> (first - 1)) & 1) != 0;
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
