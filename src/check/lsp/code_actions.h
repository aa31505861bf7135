// The checked fixes of a document as LSP code actions: each a quick fix,
// and all of them at once as the document's "fix all".
#pragma once

#include <nlohmann/json.hpp>

#include "check/lsp/document_store.h"
#include "check/lsp/positions.h"

namespace lsp {

/// The answer to textDocument/codeAction with params (range, context):
/// a quickfix for each fix of a finding on the lines of the range, and a
/// source.fixAll with every fix of the document; context.only, when given,
/// chooses among the two kinds.
nlohmann::json CodeActions(const Document& document, const nlohmann::json& params,
                           Encoding encoding);

/// The edits of every fix of document that apply together, as -f diff
/// writes them.
nlohmann::json FixAllEdits(const Document& document, Encoding encoding);

}  // namespace lsp
