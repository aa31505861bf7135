#include "check/rules/alias_names.h"

#include "check/quoted.h"
#include "check/rules/message.h"

namespace {

std::string Folded(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

}  // namespace

std::optional<Diagnostic> AliasNames::Add(std::string_view name, std::size_t line) {
  const auto [first, isNew] = m_firstLines.emplace(std::string(name), line);
  if (!isNew) {
    Diagnostic d = Said(line, Finding::kDuplicateName,
                        "the alias " + Quoted(name) + " is defined again (first on line " +
                            std::to_string(first->second) + "): the new file holds both",
                        {"merge them into one definition"});
    d.length = name.size();
    d.related = {{first->second, 0, "first defined here"}};
    return d;
  }
  const auto [folded, isNewFolded] =
      m_folded.emplace(Folded(name), std::make_pair(std::string(name), line));
  if (isNewFolded) return std::nullopt;
  Diagnostic d =
      Said(line, Finding::kCaseTwin,
           "the alias " + Quoted(name) + " differs from " + Quoted(folded->second.first) +
               " (line " + std::to_string(folded->second.second) +
               ") only in case: mail systems fold case, so both are one address, but "
               "the new file keeps both",
           {"merge them into one definition"});
  d.length = name.size();
  d.related = {{folded->second.second, 0, Quoted(folded->second.first) + " defined here"}};
  return d;
}
