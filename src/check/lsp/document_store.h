// The documents a client has open, each with its text as last sent and
// what the checker found in it.
#pragma once

#include <map>
#include <string>

#include "check/engine/file_check.h"
#include "check/lsp/positions.h"
#include "check/lsp/settings.h"

namespace lsp {

struct Document {
  std::string uri;
  std::string text;
  long long version = 0;
  LineIndex lines{std::string_view()};
  FileCheck check;  // every finding, and the aliases with their lines
};

class DocumentStore {
 public:
  /// Sets uri's text (opening it when not open) and checks it under settings.
  const Document& Update(const std::string& uri, std::string text, long long version,
                         const Settings& settings);

  /// Checks an open document again, as after a change of settings.
  const Document& Recheck(Document& document, const Settings& settings);

  /// The open document uri; null when it is not open.
  Document* Find(const std::string& uri);

  /// Forgets uri; false when it was not open.
  bool Close(const std::string& uri);

  std::map<std::string, Document>& All() { return m_documents; }

 private:
  std::map<std::string, Document> m_documents;
};

}  // namespace lsp
