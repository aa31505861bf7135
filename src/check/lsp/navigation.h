// Aliases as an editor shows them: the members of the alias under the
// cursor, where a member that names an alias is defined, and every alias
// of the document.
#pragma once

#include <nlohmann/json.hpp>

#include "check/lsp/document_store.h"
#include "check/lsp/positions.h"

namespace lsp {

/// The answer to textDocument/hover at position: on an alias's name, its
/// members as the new file holds them; on a member that names an alias of
/// the document, that alias's members; else on a finding, its explanation
/// (as --explain gives it); else null.
nlohmann::json Hover(const Document& document, Position position, Encoding encoding);

/// The answer to textDocument/definition at position: where the alias that
/// the name under it names is defined; else null.
nlohmann::json Definition(const Document& document, Position position, Encoding encoding);

/// The answer to textDocument/documentSymbol: each alias with its members
/// counted, in the order of the document.
nlohmann::json Symbols(const Document& document, Encoding encoding);

}  // namespace lsp
