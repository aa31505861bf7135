/*
 * Digests bytes in pieces: it starts at size zero with the journal's hash seed, and each Add grows
 * the size and chains JournalHash over the new bytes.
 */
#include "files/content_digest.h"

#include "files/journal.h"

ContentDigest ContentDigester::Start() { return ContentDigest{0, kJournalHashStart}; }

void ContentDigester::Add(std::string_view bytes) {
  m_digest.size += bytes.size();
  m_digest.hash = JournalHash(bytes, m_digest.hash);
}

ContentDigest DigestOf(std::string_view bytes) {
  ContentDigester digester;
  digester.Add(bytes);
  return digester.Digest();
}
