/*
 * Settles the fixes of held findings one definition at a time. Settle groups the findings before a
 * line that lie within one parsed definition and hands each group, with the definition's source
 * lines, to SettleFixes. m_growth and m_fixedNames carry the bytes added and the names given by
 * earlier fixes into later definitions, across calls.
 */
#include "check/engine/fix_settling.h"

#include <string>
#include <string_view>

#include "check/engine/fix_merge.h"
#include "check/reading/reading_recorder.h"

void FixSettling::Settle(std::vector<Diagnostic>& pending, std::size_t before,
                         const ParsedDefinitions& definitions, const LeadByteSet& leads,
                         std::size_t textBytes, bool pastCapacity, const AliasNames& names) {
  std::size_t i = 0;
  while (i < pending.size() && pending[i].line < before) {
    const Diagnostic& d = pending[i];
    // An indented line's fix joins it to the definition above: tried so.
    if (!d.fix || d.finding == Finding::kIndentedLine) {
      ++i;
      continue;
    }
    const auto [first, last] = definitions.Around(d.line);
    // A finding outside any definition is passed over on its own.
    if (first == 0) {
      ++i;
      continue;
    }
    std::vector<Diagnostic*> group;
    // The group starts at finding i and runs to the definition's last line, and i moves past
    // findings without fixes as well.
    for (; i < pending.size() && pending[i].line < before && pending[i].line <= last; ++i) {
      if (pending[i].fix && pending[i].finding != Finding::kIndentedLine)
        group.push_back(&pending[i]);
    }
    std::vector<std::string_view> lines;
    // If the source lines cannot be had, the group keeps its fixes unsettled; i is already past
    // the group, so it is not taken again.
    if (!definitions.SourceLines(first, last, &lines)) continue;
    const FixRoom room{
        textBytes, pastCapacity, ReadingRecorder::kCapacity,
        [&](std::string_view name) { return names.Taken(name) || m_fixedNames.Taken(name); }};
    // The name the fixes give is taken from now on.
    const std::string name = SettleFixes(group, first, lines, leads, room, &m_growth);
    if (!name.empty()) m_fixedNames.Add(name, first, first, {}, false);
  }
}
