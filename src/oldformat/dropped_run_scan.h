// The run finder over 64 bytes at a time, for a classifier that marks the
// bytes of interest in 64-bit masks (bit i for byte i). Included only by the
// files that instantiate it for one scan path.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "oldformat/dropped_run.h"

namespace dropped_run {

constexpr std::size_t kChunk = 64;

/// Where the bytes of each kind stand among 64.
struct ByteClasses {
  std::uint64_t lineFeed;
  std::uint64_t numberSign;
  std::uint64_t blank;  // blank or tab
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

template <ByteClasses (*Classify)(const char*)>
DroppedRun FindDroppedRun(const char* bytes, std::size_t size, RunStart start) {
  constexpr char kLineFeed = '\n';
  constexpr char kCarriageReturn = '\r';
  // A pad byte that stops a run outside a comment.
  constexpr char kPad = 'x';
  // The last carriage return may pair with the next block's line feed.
  const std::size_t end = size > 0 && bytes[size - 1] == kCarriageReturn ? size - 1 : size;
  DroppedRun run;
  run.comment = start.comment;
  std::size_t lastLineFeedEnd = 0;
  const std::uint64_t all = ~std::uint64_t{0};
  bool stopped = false;
  std::size_t at = 0;
  for (; at < end && !stopped; at += kChunk) {
    const std::size_t count = std::min(kChunk, end - at);
    ByteClasses c;
    char next = at + kChunk < size ? bytes[at + kChunk] : kPad;
    if (count == kChunk) {
      c = Classify(bytes + at);
    } else {
      char padded[kChunk];
      std::memset(padded, kPad, sizeof padded);
      const std::size_t copied = std::min(kChunk, size - at);
      std::memcpy(padded, bytes + at, copied);
      c = Classify(padded);
      next = kPad;
    }
    const std::uint64_t valid = count == kChunk ? all : (std::uint64_t{1} << count) - 1;
    // Inside a comment with no line feed: the whole chunk is comment.
    if (run.comment && count == kChunk && c.lineFeed == 0) continue;
    const std::uint64_t nextIsLineFeed = next == kLineFeed ? std::uint64_t{1} << 63 : 0;
    const std::uint64_t pairedReturn = c.carriageReturn & ((c.lineFeed >> 1) | nextIsLineFeed);
    const std::uint64_t dropped = c.blank | pairedReturn;
    const std::uint64_t other = ~(c.lineFeed | c.numberSign | dropped);
    const std::uint64_t lineFeedStopsOutside = (!start.lineFeedDrops || start.full) ? c.lineFeed : 0;
    const std::uint64_t lineFeedStopsInside = start.lineFeedDrops ? 0 : c.lineFeed;
    std::uint64_t taken = all;
    bool commentAtEnd;
    if (count == kChunk && other == 0 && lineFeedStopsOutside == 0) {
      // Only blanks, line feeds and number signs: all dropped, whatever the comments.
      const std::uint64_t events = c.numberSign | c.lineFeed;
      commentAtEnd = events == 0 ? run.comment
                                 : (c.numberSign >> (63 - std::countl_zero(events))) & 1;
    } else {
      const std::uint64_t after = CommentAfter(c.numberSign, c.lineFeed, run.comment);
      const std::uint64_t inside = (after << 1) | (run.comment ? 1 : 0);
      const std::uint64_t stops = (~inside & (other | lineFeedStopsOutside)) |
                                  (inside & lineFeedStopsInside) | ~valid;
      commentAtEnd = (after >> 63) & 1;
      if (stops != 0) {
        const int first = std::countr_zero(stops);
        taken = (std::uint64_t{1} << first) - 1;
        commentAtEnd = (inside >> first) & 1;
        run.length = at + static_cast<std::size_t>(first);
        stopped = true;
      }
    }
    const std::uint64_t lineFeeds = c.lineFeed & taken;
    if (lineFeeds != 0) {
      run.lineFeeds += static_cast<std::size_t>(std::popcount(lineFeeds));
      lastLineFeedEnd = at + kChunk - static_cast<std::size_t>(std::countl_zero(lineFeeds));
    }
    run.comment = commentAtEnd;
  }
  if (!stopped) run.length = end;
  run.tail = run.length - lastLineFeedEnd;
  return run;
}

}  // namespace dropped_run
