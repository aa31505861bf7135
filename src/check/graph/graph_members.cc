/*
 * Builds the graph members of one definition from the converter's tokens, all placed at the name
 * first. Then, when it can, it moves each member to the line and column where it is written by
 * matching the written members, piece by piece, against the tokens in order.
 */
#include "check/graph/graph_members.h"

#include <string>

#include "check/reading/written_members.h"

GraphPlace NamePlaceOf(const DefinitionRecord& record) {
  GraphPlace at{record.firstLine, 0};
  // With no lines kept, the place is column 0 of firstLine; a first line of only blanks also
  // leaves column 0.
  if (record.lines.empty()) return at;
  const std::string_view line = record.lines[0];
  const std::size_t first = line.find_first_not_of(" \t");
  if (first != std::string_view::npos) at.column = first;
  return at;
}

std::vector<GraphMember> GraphMembersOf(const DefinitionRecord& record, const LeadByteSet& leads) {
  std::vector<GraphMember> members;
  const GraphPlace start = NamePlaceOf(record);
  // tokens[0] is not a member; every later token is, placed at the name.
  for (std::size_t i = 1; i < record.tokens.size(); ++i)
    members.push_back({record.tokens[i], start});
  if (!record.linesWhole || record.lines.empty()) return members;
  std::vector<GraphMember> placed;
  for (const WrittenMember& written : WrittenMembers(record.lines, leads)) {
    // written.line counts from 0 at the definition's first line.
    const GraphPlace at{record.firstLine + written.line, written.column};
    const std::vector<std::string> pieces = ConvertedPieces(written.text, leads);
    for (const std::string& piece : pieces) {
      const std::size_t k = placed.size();
      // Read otherwise than the converter reads it: the places are not known.
      if (k >= members.size() || members[k].text != piece) return members;
      // escaped is set only when a written member converts to exactly one piece and its written
      // text begins with a backslash.
      placed.push_back({members[k].text, at, pieces.size() == 1 && written.text.front() == '\\'});
    }
  }
  // When fewer members were placed than exist, every member keeps the start place rather than only
  // some being moved.
  return placed.size() == members.size() ? placed : members;
}
