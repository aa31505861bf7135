// The run finder over 64 bytes at a time, for a view of 64 bytes that marks
// the bytes of interest in 64-bit masks (bit i for byte i). Included only by
// the files that instantiate it for one scan path, whose Chunk has:
//   explicit Chunk(const char* bytes);  // 64 of them
//   bool AnyLineFeed() const;
//   bool OnlyLineFeedsSignsAndBlanks() const;  // line feeds, '#', blanks, tabs
//   std::uint64_t LineFeeds() const;
//   std::uint64_t Events() const;              // line feeds and '#'
//   ByteClasses Classes() const;
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "oldformat/dropped_run.h"

namespace dropped_run {

constexpr std::size_t kChunk = 64;
// Most runs between stored bytes are a few blanks or a line end: these
// bytes go one at a time, before any chunk is classified.
constexpr std::size_t kBytewise = 32;

/// Where the bytes of each kind stand among 64.
struct ByteClasses {
  std::uint64_t lineFeed;
  std::uint64_t numberSign;
  std::uint64_t plain;  // line feed, number sign, blank or tab
  std::uint64_t carriageReturn;
};

// Bit p of the result: the last line feed or number sign at or before p is a
// number sign, that is byte p leaves the reader inside a comment (a doubling
// scan: each step looks twice as far back, stopping at any event).
inline std::uint64_t CommentAfter(std::uint64_t numberSign, std::uint64_t lineFeed,
                                  bool commentBefore) {
  const std::uint64_t events = numberSign | lineFeed;
  std::uint64_t inside = numberSign;
  std::uint64_t blocked = events;
  for (unsigned shift = 1; shift < kChunk; shift *= 2) {
    inside |= (inside << shift) & ~blocked;
    blocked |= blocked << shift;
  }
  if (commentBefore) {
    // Bits up to the first event carry the state from before.
    const std::uint64_t first = events & (0 - events);
    inside |= first == 0 ? ~std::uint64_t{0} : first - 1;
  }
  return inside;
}

// The run on from at, which the bytes before it began, a chunk at a time: a
// function of its own, so that short runs pay for none of its registers.
template <class Chunk>
DroppedRun FindChunkedRun(const char* bytes, std::size_t size, std::size_t end, RunStart start,
                          std::size_t at, DroppedRun run, std::size_t lastLineFeedEnd) {
  constexpr char kLineFeed = '\n';
  constexpr char kNumberSign = '#';
  // A pad byte that stops a run outside a comment.
  constexpr char kPad = 'x';
  const bool lineFeedsDrop = start.lineFeedDrops && !start.full;
  const auto countLineFeeds = [&](std::size_t from, std::uint64_t lineFeeds) {
    if (!start.countLines || lineFeeds == 0) return;
    run.lineFeeds += static_cast<std::size_t>(std::popcount(lineFeeds));
    lastLineFeedEnd = from + kChunk - static_cast<std::size_t>(std::countl_zero(lineFeeds));
  };
  const std::uint64_t all = ~std::uint64_t{0};
  // Whether the last chunk was all line feeds, signs and blanks: a file of
  // comment text seldom has such a chunk, and is spared the test.
  bool plainBefore = true;
  for (; at < end; at += kChunk) {
    const std::size_t count = std::min(kChunk, end - at);
    ByteClasses c;
    char next = at + kChunk < size ? bytes[at + kChunk] : kPad;
    if (count == kChunk) {
      // The common kinds of chunk first, with as few masks as they need.
      const Chunk chunk(bytes + at);
      if (run.comment && !chunk.AnyLineFeed()) continue;
      if (lineFeedsDrop && plainBefore && chunk.OnlyLineFeedsSignsAndBlanks()) {
        // All dropped, whatever the comments; the last line feed or '#'
        // tells whether a comment goes on.
        if (const std::uint64_t events = chunk.Events()) {
          run.comment =
              bytes[at + 63 - static_cast<std::size_t>(std::countl_zero(events))] == kNumberSign;
        }
        if (start.countLines) countLineFeeds(at, chunk.LineFeeds());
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
    const std::uint64_t nextIsLineFeed = next == kLineFeed ? std::uint64_t{1} << 63 : 0;
    const std::uint64_t pairedReturn = c.carriageReturn & ((c.lineFeed >> 1) | nextIsLineFeed);
    const std::uint64_t other = ~(c.plain | pairedReturn);
    plainBefore = (other & valid) == 0;
    const std::uint64_t lineFeedStopsOutside = lineFeedsDrop ? 0 : c.lineFeed;
    const std::uint64_t lineFeedStopsInside = start.lineFeedDrops ? 0 : c.lineFeed;
    const std::uint64_t after = CommentAfter(c.numberSign, c.lineFeed, run.comment);
    const std::uint64_t inside = (after << 1) | (run.comment ? 1 : 0);
    const std::uint64_t stops =
        (~inside & (other | lineFeedStopsOutside)) | (inside & lineFeedStopsInside) | ~valid;
    if (stops != 0) {
      const int first = std::countr_zero(stops);
      countLineFeeds(at, c.lineFeed & ((std::uint64_t{1} << first) - 1));
      run.comment = (inside >> first) & 1;
      run.length = at + static_cast<std::size_t>(first);
      run.tail = run.length - lastLineFeedEnd;
      return run;
    }
    countLineFeeds(at, c.lineFeed);
    run.comment = (after >> 63) & 1;
  }
  run.length = end;
  run.tail = run.length - lastLineFeedEnd;
  return run;
}

template <class Chunk>
DroppedRun FindDroppedRun(const char* bytes, std::size_t size, RunStart start) {
  constexpr char kLineFeed = '\n';
  constexpr char kCarriageReturn = '\r';
  constexpr char kNumberSign = '#';
  // The last carriage return may pair with the next block's line feed.
  const std::size_t end = size > 0 && bytes[size - 1] == kCarriageReturn ? size - 1 : size;
  DroppedRun run;
  run.comment = start.comment;
  std::size_t lastLineFeedEnd = 0;
  std::size_t at = 0;
  for (; at < end && at < kBytewise; ++at) {
    const char b = bytes[at];
    if (b == kLineFeed) {
      if (!start.lineFeedDrops || (!run.comment && start.full)) break;
      run.comment = false;
      ++run.lineFeeds;
      lastLineFeedEnd = at + 1;
    } else if (run.comment || b == ' ' || b == '\t' ||
               (b == kCarriageReturn && bytes[at + 1] == kLineFeed)) {
    } else if (b == kNumberSign) {
      run.comment = true;
    } else {
      break;
    }
  }
  if (at < kBytewise || at >= end) {
    run.length = std::min(at, end);
    run.tail = run.length - lastLineFeedEnd;
    return run;
  }
  return FindChunkedRun<Chunk>(bytes, size, end, start, at, run, lastLineFeedEnd);
}

}  // namespace dropped_run
