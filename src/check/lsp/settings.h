// What a client may set: the code page the text is read under and the IDs
// turned off, as -c and -e set them on the command line.
#pragma once

#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "check/findings/diagnostic.h"
#include "common/lead_bytes.h"

namespace lsp {

struct Settings {
  // LSP carries text as UTF-8, which has no lead bytes: no code page unless set.
  unsigned codePage = 0;
  std::set<Finding> excluded;
};

/// Takes "codePage" and "exclude" (an array of IDs, or one string of
/// ID[,ID]...) from options, an object, or from its "aliascheck" member when
/// it has one; a value left out keeps its setting. Each value refused is
/// said in *problems.
void ApplySettings(const nlohmann::json& options, Settings* settings,
                   std::vector<std::string>* problems);

/// The lead bytes of the code page set.
LeadByteSet LeadsOf(const Settings& settings);

}  // namespace lsp
