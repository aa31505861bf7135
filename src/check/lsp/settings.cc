/*
 * Reads a client's settings object into Settings, checking each value against what the command
 * line accepts. Each refused value adds a message to *problems while the rest are still applied.
 * IdsOf turns either form of the exclusion list into strings, which ApplySettings then looks up
 * one by one.
 */
#include "check/lsp/settings.h"

#include <algorithm>
#include <string_view>

#include "check/findings/finding_ids.h"

namespace lsp {

namespace {

using Json = nlohmann::json;

bool KnownCodePage(unsigned codePage) {
  return codePage == 0 || std::find(kTwoByteCodePages.begin(), kTwoByteCodePages.end(), codePage) !=
                              kTwoByteCodePages.end();
}

// The IDs of value, an array of strings or one string of ID[,ID]...
std::vector<std::string> IdsOf(const Json& value) {
  std::vector<std::string> ids;
  if (value.is_array()) {
    // A non-string element is kept as its JSON text, so the number 5 becomes "5" and is then
    // reported as an unknown ID.
    for (const Json& id : value) ids.push_back(id.is_string() ? id.get<std::string>() : id.dump());
  } else if (value.is_string()) {
    std::string_view rest = value.get_ref<const std::string&>();
    while (!rest.empty()) {
      // Blanks are not trimmed and empty pieces are kept: "A,,B" gives "A", "", "B". A trailing
      // comma adds nothing, since the loop stops once rest is empty.
      const std::size_t comma = rest.find(',');
      ids.emplace_back(rest.substr(0, comma));
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
  }
  return ids;
}

}  // namespace

void ApplySettings(const Json& options, Settings* settings, std::vector<std::string>* problems) {
  if (!options.is_object()) return;
  const auto own = options.find("aliascheck");
  // When "aliascheck" is present but is not an object, the top-level object is read instead.
  const Json& given = own != options.end() && own->is_object() ? *own : options;
  if (const auto page = given.find("codePage"); page != given.end()) {
    // is_number_unsigned refuses negative and fractional numbers, which get the same message as an
    // unlisted page.
    if (page->is_number_unsigned() && KnownCodePage(page->get<unsigned>())) {
      settings->codePage = page->get<unsigned>();
    } else {
      problems->push_back("unknown code page " + page->dump() +
                          " (use 0, 932, 936, 949, 950 or 1361)");
    }
  }
  if (const auto exclude = given.find("exclude"); exclude != given.end()) {
    if (!exclude->is_array() && !exclude->is_string()) {
      problems->push_back("\"exclude\" takes a list of IDs");
      return;
    }
    std::set<Finding> excluded;
    for (const std::string& id : IdsOf(*exclude)) {
      const std::optional<Finding> finding = FindingOfId(id);
      if (!finding) {
        problems->push_back("unknown ID '" + id + "' (aliascheck --list-ids lists them)");
      } else if (SeverityOf(*finding) == Diagnostic::Kind::kError) {
        problems->push_back("'" + id +
                            "' is an error, which fails the conversion: it cannot be turned off");
      } else {
        excluded.insert(*finding);
      }
    }
    // The new set replaces the old one whole, so IDs left out of this list are turned back on. A
    // list made only of refused IDs clears every exclusion.
    settings->excluded = std::move(excluded);
  }
}

LeadByteSet LeadsOf(const Settings& settings) { return CodePageLeadBytes(settings.codePage); }

}  // namespace lsp
