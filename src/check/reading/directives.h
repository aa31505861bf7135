// Comment lines that turn kinds of finding off where a person accepts them:
//   # aliascheck: disable=ID[,ID...]       for the next definition
//   # aliascheck: disable-file=ID[,ID...]  for the rest of the file
// Comments never reach the new file, so they change nothing converted.
#pragma once

#include <cstddef>
#include <deque>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "check/findings/diagnostic.h"

class Directives {
 public:
  /// Takes raw bytes of the file whose first byte is on line firstLine; a
  /// line cut at the end of raw is read once its rest comes.
  void Feed(std::string_view raw, std::size_t firstLine);

  /// A definition on lines first to last was read: the directives before it
  /// and after the one before apply to it.
  void Definition(std::size_t first, std::size_t last);

  /// True when d is of a kind turned off where it stands.
  bool Disabled(const Diagnostic& d) const;

  /// Forgets the definitions that end before line.
  void ForgetBefore(std::size_t line);

  /// A word of a directive that names no keyword or ID, as read.
  struct BadWord {
    std::size_t line;
    std::size_t column;  // from 0
    std::string word;
    bool keyword;        // else an ID
    std::string source;  // the comment line, for quoting
  };

  /// The bad words read since the last call.
  std::vector<BadWord> TakeBadWords() {
    std::vector<BadWord> words;
    words.swap(m_badWords);
    return words;
  }

 private:
  struct Span {
    std::size_t first;
    std::size_t last;
    std::set<Finding> off;
  };

  void Line(std::string_view line, std::size_t number);

  std::string m_partial;  // the start of a line cut at the end of a block
  std::size_t m_partialLine = 0;
  std::vector<std::pair<std::size_t, Finding>> m_pending;  // for the next definition, by line
  std::set<Finding> m_file;
  std::deque<Span> m_spans;
  std::vector<BadWord> m_badWords;
};
