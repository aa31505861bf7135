// The old format's byte rules: drops blanks, tabs, comments and escape
// backslashes, joins continuation lines and drops empty ones, in one pass
// with no look-ahead, straight into a fixed text area.
//
// An observer sees which rule took each byte, so that a checker can say
// where the text came from without a second copy of the rules; the
// converter's observer does nothing and costs nothing.
#pragma once

#include <cstddef>
#include <cstring>
#include <limits>
#include <string_view>

#include "common/lead_bytes.h"
#include "oldformat/dropped_run.h"
#include "oldformat/format_bytes.h"

/// The rule that took a byte.
enum class NormaliserRule {
  kCommentEnd,     // a line feed that ends a comment (stored or dropped)
  kSecondByte,     // stored as the second byte of a character
  kLeadByte,       // stored as a lead byte
  kEscaped,        // stored after a backslash
  kBackslash,      // a backslash that escapes the next byte
  kBlank,          // a blank or tab, dropped
  kCommentStart,   // a number sign that starts a comment
  kLineFeed,       // a line feed (stored or dropped)
  kJoin,           // a comma or colon that took the place of the last line feed
  kOrdinary,       // any other byte, stored
  kFinalLineFeed,  // the line feed that ends a text whose last line had none
};

/// What the converter observes: nothing.
struct NoObserver {
  /// A byte went through a rule; at is where it was stored, or npos.
  void Took(NormaliserRule, char, std::size_t) {}
  /// The bytes of run were dropped in one go, from inside a comment or not;
  /// only its first byte can be a number sign that begins a comment.
  void SkippedRun(std::string_view, bool) {}
  /// A capacity check first found the watched capacity reached.
  void ReachedCapacity() {}
};

/// The normaliser's watched capacity when nothing but the area is watched.
inline constexpr std::size_t kAreaCapacity = std::numeric_limits<std::size_t>::max();

template <class Observer>
class BasicTextNormaliser {
 public:
  /// Writes into area[0..size); at most size - 1 bytes are ever stored, so
  /// the terminating zero always fits. Runs of dropped bytes are found on
  /// path. The first capacity check with watchedCapacity bytes or more
  /// stored is told to the observer (a checker's area may hold more than
  /// the converter's): no run is passed over that would hide it.
  BasicTextNormaliser(char* area, std::size_t size, const LeadByteSet& leads,
                      ScanPath path = BestScanPath(), Observer observer = {},
                      std::size_t watchedCapacity = kAreaCapacity)
      : m_area(area),
        m_limit(size - 1),
        m_watched(watchedCapacity < m_limit ? watchedCapacity : m_limit),
        m_leads(leads),
        m_canSkipDropped(!leads.Contains(oldformat::kBlank) && !leads.Contains(oldformat::kTab) &&
                         !leads.Contains(oldformat::kLineFeed) &&
                         !leads.Contains(oldformat::kNumberSign)),
        m_findRun(FinderFor(path)),
        m_observer(observer) {}

  /// Handles bytes as the text-mode input delivers them. False once the text
  /// no longer fits; nothing is then stored past the area.
  bool Feed(std::string_view bytes);

  /// Passes over the run of dropped bytes at the start of raw, file bytes
  /// whose CR LF pairs the text-mode input has not yet made line feeds;
  /// returns its length. A carriage return at its end is left.
  std::size_t SkipDroppedRun(std::string_view raw) { return SkipDropped(raw); }

  /// Ends the text with a line feed (unless empty or already so ended) and a
  /// zero byte. False when that line feed does not fit.
  bool Finish();

  std::size_t StoredCount() const { return m_count; }

  /// True when a zero byte was stored (one inside a comment never is).
  bool HoldsZeroByte() const {
    return std::memchr(m_area, oldformat::kZeroByte, m_count) != nullptr;
  }

 private:
  static constexpr std::size_t kNowhere = static_cast<std::size_t>(-1);

  bool Step(char b);
  bool Store(NormaliserRule rule, char b);
  bool Full() { return m_count >= m_watched && WatchedCapacityReached(); }
  bool WatchedCapacityReached();
  bool DropsLineFeed() const;
  std::size_t SkipDropped(std::string_view bytes);
  bool Drop(NormaliserRule rule, char b) {
    m_observer.Took(rule, b, kNowhere);
    return true;
  }

  char* m_area;
  const std::size_t m_limit;
  std::size_t m_watched;  // the area's limit once the watched capacity is told
  const LeadByteSet& m_leads;
  const bool m_canSkipDropped;
  const DroppedRunFinder m_findRun;
  Observer m_observer;
  std::size_t m_count = 0;
  bool m_comment = false;
  bool m_escape = false;
  bool m_secondByte = false;
};

using TextNormaliser = BasicTextNormaliser<NoObserver>;

template <class Observer>
bool BasicTextNormaliser<Observer>::Feed(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (m_comment || oldformat::MayBeDropped(bytes[i])) {
      i += SkipDropped(bytes.substr(i));
      if (i == bytes.size()) break;
    }
    if (!Step(bytes[i])) return false;
    ++i;
  }
  return true;
}

// A large old file is mostly comments, blanks and empty lines: pass over what
// the rules would drop without a trace, many bytes at a time, instead of
// going through every rule. Nothing is stored in a run, so whether a line
// feed drops stays the same throughout; a bare line feed must also pass the
// capacity check, the one that ends a comment need not.
template <class Observer>
std::size_t BasicTextNormaliser<Observer>::SkipDropped(std::string_view bytes) {
  if (!m_canSkipDropped || m_escape || m_secondByte || bytes.empty()) return 0;
  const RunStart start{m_comment, DropsLineFeed(), m_count >= m_watched};
  const DroppedRun run = m_findRun(bytes.data(), bytes.size(), start);
  if (run.length == 0) return 0;
  m_comment = run.comment;
  m_observer.SkippedRun(bytes.substr(0, run.length), start.comment);
  return run.length;
}

// One byte through the rules, first match wins; the order is the format.
template <class Observer>
bool BasicTextNormaliser<Observer>::Step(char b) {
  using namespace oldformat;
  using Rule = NormaliserRule;
  if (m_comment) {
    if (b != kLineFeed) return true;
    m_comment = false;
    return DropsLineFeed() ? Drop(Rule::kCommentEnd, b) : Store(Rule::kCommentEnd, b);
  }
  if (m_secondByte) {
    m_secondByte = false;
    return Store(Rule::kSecondByte, b);
  }
  if (m_leads.Contains(b)) {
    m_escape = false;
    m_secondByte = true;
    return Store(Rule::kLeadByte, b);
  }
  if (m_escape) {
    m_escape = false;
    return Store(Rule::kEscaped, b);
  }
  switch (b) {
    case kBackslash:
      m_escape = true;
      return Drop(Rule::kBackslash, b);
    case kBlank:
    case kTab:
      return Drop(Rule::kBlank, b);
    case kNumberSign:
      m_comment = true;
      return Drop(Rule::kCommentStart, b);
    default:
      break;
  }
  // Checked before deciding, so even a byte that would be dropped or would
  // only overwrite fails once the area is full.
  if (Full()) return false;
  if (b == kLineFeed) return DropsLineFeed() ? Drop(Rule::kLineFeed, b) : Store(Rule::kLineFeed, b);
  if (IsDelimiter(b) && m_count > 0 && m_area[m_count - 1] == kLineFeed) {
    m_area[m_count - 1] = b;
    m_observer.Took(Rule::kJoin, b, m_count - 1);
    return true;
  }
  return Store(Rule::kOrdinary, b);
}

// Past the watched capacity: told once, then only the area's limit counts.
template <class Observer>
bool BasicTextNormaliser<Observer>::WatchedCapacityReached() {
  if (m_watched < m_limit) {
    m_watched = m_limit;
    m_observer.ReachedCapacity();
  }
  return m_count >= m_limit;
}

// True when a line feed here would end no definition: nothing stored yet, or
// the definition goes on (comma, colon) or the line already ended.
template <class Observer>
bool BasicTextNormaliser<Observer>::DropsLineFeed() const {
  if (m_count == 0) return true;
  const char last = m_area[m_count - 1];
  return last == oldformat::kLineFeed || oldformat::IsDelimiter(last);
}

template <class Observer>
bool BasicTextNormaliser<Observer>::Store(NormaliserRule rule, char b) {
  if (Full()) return false;
  m_observer.Took(rule, b, m_count);
  m_area[m_count++] = b;
  return true;
}

template <class Observer>
bool BasicTextNormaliser<Observer>::Finish() {
  if (m_count > 0 && m_area[m_count - 1] != oldformat::kLineFeed &&
      !Store(NormaliserRule::kFinalLineFeed, oldformat::kLineFeed)) {
    return false;
  }
  m_area[m_count] = oldformat::kZeroByte;
  return true;
}

extern template class BasicTextNormaliser<NoObserver>;
