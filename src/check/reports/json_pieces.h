// What the JSON and SARIF reports share: nlohmann-json in insertion
// order, a severity's name, and an object set into the document's frame.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "check/findings/diagnostic.h"

using json = nlohmann::ordered_json;

/// "error", "warning" or "note", as both formats name them.
inline const char* Severity(Diagnostic::Kind kind) {
  switch (kind) {
    case Diagnostic::Kind::kError:
      return "error";
    case Diagnostic::Kind::kWarning:
      return "warning";
    case Diagnostic::Kind::kNote:
      break;
  }
  return "note";
}

/// value as dump(2) writes it, each line after the first indented more:
/// as it stands at that depth of a document dump(2) writes whole.
inline std::string Indented(const json& value, std::string_view indent) {
  const std::string text = value.dump(2);
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  // Line feeds inside strings are escaped: each one here ends a line.
  std::size_t from = 0;
  for (std::size_t feed = text.find('\n'); feed != std::string::npos;
       feed = text.find('\n', from)) {
    out.append(text, from, feed + 1 - from);
    out.append(indent);
    from = feed + 1;
  }
  out.append(text, from);
  return out;
}
