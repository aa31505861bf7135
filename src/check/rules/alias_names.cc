/*
 * Records each alias name as it is defined and reports the clash it makes, checking for an exact
 * repeat before a case twin. m_firstLines is keyed on the exact spelling and m_folded on its
 * folded form. Both keep the first definition's line, so every later clash points back to it.
 */
#include "check/rules/alias_names.h"

#include <functional>

#include "check/findings/folded_name.h"
#include "check/findings/quoted.h"
#include "check/rules/message.h"

namespace {

// A definition's text is compared by its hash, so that the names cost little.
std::size_t TextHash(std::string_view text) { return std::hash<std::string_view>{}(text); }

}  // namespace

bool AliasNames::Taken(std::string_view name) const { return m_folded.count(Folded(name)) > 0; }

std::optional<Diagnostic> AliasNames::Add(std::string_view name, std::size_t line,
                                          std::size_t lastLine, std::string_view definition,
                                          bool worded) {
  const auto [first, isNew] =
      m_firstLines.emplace(std::string(name), std::make_pair(line, TextHash(definition)));
  if (!isNew) {
    // Without wording, the finding is only counted and no message is built.
    if (!worded) return Counted(line, Finding::kDuplicateName);
    const std::size_t firstLine = first->second.first;
    const std::string where = std::to_string(firstLine);
    std::string advice = "merge them into one definition";
    if (first->second.second == TextHash(definition)) {
      advice =
          "identical to line " + where + ": delete " +
          (lastLine == line ? std::string("this line")
                            : "lines " + std::to_string(line) + " to " + std::to_string(lastLine));
    }
    Diagnostic d = Said(
        line, Finding::kDuplicateName,
        Named(name) + " is defined again (first on line " + where + "): the new file holds both",
        {std::move(advice)});
    d.length = name.size();
    d.related = {{firstLine, 0, "first defined here"}};
    return d;
  }
  // An exact repeat has already returned above, so m_folded sees each spelling only once; a
  // different spelling that folds the same, such as Root after root, is a case twin.
  const auto [folded, isNewFolded] =
      m_folded.emplace(Folded(name), std::make_pair(std::string(name), line));
  if (isNewFolded) return std::nullopt;
  if (!worded) return Counted(line, Finding::kCaseTwin);
  Diagnostic d = Said(line, Finding::kCaseTwin,
                      NamedOfTwo(name) + " differs from " + NamedOfTwo(folded->second.first) +
                          " only in case: mail systems fold case, so both are one address, but "
                          "the new file keeps both",
                      {"merge them into one definition"});
  d.length = name.size();
  d.related = {{folded->second.second, 0, Quoted(folded->second.first) + " defined here"}};
  return d;
}
