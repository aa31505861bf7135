// The checker's findings as LSP diagnostics.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>

#include "check/findings/diagnostic.h"
#include "check/lsp/document_store.h"
#include "check/lsp/positions.h"

namespace lsp {

/// The range of the bytes [column, column + length) of the checker's line
/// (from 1) in document, in encoding.
nlohmann::json RangeOf(const Document& document, std::size_t line, std::size_t column,
                       std::size_t length, Encoding encoding);

/// d as an LSP Diagnostic: range, severity, the ID as code, the message
/// with what to do, and the related places.
nlohmann::json DiagnosticOf(const Document& document, const Diagnostic& d, Encoding encoding);

/// The parameters of textDocument/publishDiagnostics for document: every
/// finding of its last check.
nlohmann::json PublishedDiagnostics(const Document& document, Encoding encoding);

/// The parameters that clear what was published for uri.
nlohmann::json ClearedDiagnostics(const std::string& uri);

}  // namespace lsp
