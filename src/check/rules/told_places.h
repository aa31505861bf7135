// What the checker has told of already, by line and column, so that no other
// finding tells of it again: members, code-page pairs, the lines of a
// definition that fails and lines read into the definition before them.
// Forgotten once their lines are told.
#pragma once

#include <cstddef>
#include <set>
#include <vector>

#include "check/findings/diagnostic.h"
#include "check/rules/member_findings.h"

class ToldPlaces {
 public:
  /// The members told of, for MemberFindings to add to.
  std::vector<ToldMember>* Members() { return &m_members; }

  void AddCodePagePair(std::size_t line, std::size_t secondByte) {
    m_pairs.push_back({line, secondByte, secondByte});
  }
  void AddFailingDefinition(std::size_t firstLine, std::size_t lastLine);
  void AddSwallowedLine(std::size_t line) { m_swallowed.insert(line); }

  bool Swallowed(std::size_t line) const { return m_swallowed.count(line) > 0; }

  /// True when what stands on line from column first to last is told of
  /// for a finding of that kind: blanks dropped in a definition that fails
  /// are no more than a distraction from what to mend.
  bool Covers(std::size_t line, std::size_t first, std::size_t last, Finding finding) const;

  void ForgetBefore(std::size_t line);

 private:
  std::vector<ToldMember> m_members;
  std::vector<ToldMember> m_pairs;  // their second bytes
  std::set<std::size_t> m_swallowed;
  std::set<std::size_t> m_failing;
};
