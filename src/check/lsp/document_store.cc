#include "check/lsp/document_store.h"

#include <utility>

namespace lsp {

const Document& DocumentStore::Update(const std::string& uri, std::string text, long long version,
                                      const Settings& settings) {
  Document& document = m_documents[uri];
  document.uri = uri;
  document.text = std::move(text);
  document.version = version;
  return Recheck(document, settings);
}

const Document& DocumentStore::Recheck(Document& document, const Settings& settings) {
  document.lines = LineIndex(document.text);
  CheckSettings check;
  // Hover, definition and symbols read the aliases with their lines; hover
  // also shows where an alias's mail ends up.
  check.keepAliases = true;
  check.keepGraph = true;
  check.excluded = settings.excluded;
  document.check = CheckOldBytes(document.text, LeadsOf(settings), check);
  return document;
}

Document* DocumentStore::Find(const std::string& uri) {
  const auto found = m_documents.find(uri);
  return found == m_documents.end() ? nullptr : &found->second;
}

bool DocumentStore::Close(const std::string& uri) { return m_documents.erase(uri) != 0; }

}  // namespace lsp
