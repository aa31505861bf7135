/*
 * Warns about lines of a file read with no code page whose bytes a built-in two-byte code page
 * would read otherwise: there a lead byte followed by a backslash, '#', ',' or ':' is one
 * character, not a separator. PairsReadingOtherwise scans the line once per code page and keeps at
 * most one pair for each. CodePageFinding drops lines that are valid UTF-8. It also drops pairs
 * that may be a Latin-1 letter before ':' or ',', unless CodePageEvidence, filled by Add from the
 * file's bytes, shows that the file holds that code page's characters. The lead byte sets are
 * built once and shared by all of these.
 */
#include "check/rules/code_page_hints.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "check/findings/quoted.h"
#include "check/rules/message.h"
#include "common/lead_bytes.h"

namespace {

// The lead bytes of each two-byte code page, made once.
const std::array<LeadByteSet, kTwoByteCodePages.size()>& TwoByteLeads() {
  // Built on the first call from CodePageLeadBytes, in the same order as kTwoByteCodePages, so
  // index k matches code page k everywhere below.
  static const std::array<LeadByteSet, kTwoByteCodePages.size()> kLeads = [] {
    std::array<LeadByteSet, kTwoByteCodePages.size()> leads;
    for (std::size_t k = 0; k < leads.size(); ++k)
      leads[k] = CodePageLeadBytes(kTwoByteCodePages[k]);
    return leads;
  }();
  return kLeads;
}

bool HasMeaning(char b) { return b == '\\' || b == '#' || b == ',' || b == ':'; }

// Length of the UTF-8 sequence that lead begins, 0 when none does.
std::size_t SequenceLength(unsigned char lead) {
  // 0xC0 and 0xC1 could only begin overlong two-byte forms, 0xF5 and above would reach past
  // U+10FFFF, and 0x80 to 0xBF are continuation bytes, so all of these return 0 and make the line
  // invalid.
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    const std::size_t length = SequenceLength(lead);
    // A sequence cut off by the end of the input is invalid too: 0xE3 as the last byte needs 3
    // bytes but has 1.
    if (length == 0 || i + length > bytes.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
    }
    // The leads tested below all begin sequences of 3 or 4 bytes, so second is a real byte for
    // them. The 0x80 only avoids reading past a one-byte character.
    const auto second = static_cast<unsigned char>(length > 1 ? bytes[i + 1] : 0x80);
    // Overlong forms, surrogates and code points past U+10FFFF.
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
        (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F)) {
      return false;
    }
    i += length;
  }
  return true;
}

std::vector<CodePagePair> PairsReadingOtherwise(std::string_view line) {
  std::vector<CodePagePair> pairs;
  if (IsAscii(line)) return pairs;
  for (std::size_t k = 0; k < kTwoByteCodePages.size(); ++k) {
    const unsigned codePage = kTwoByteCodePages[k];
    const LeadByteSet& leads = TwoByteLeads()[k];
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (leads.Contains(line[i])) {
        // A lead followed by a meaningful byte is this page's pair, and the scan of the page stops
        // there. Any other lead takes its second byte. With 0x81 a lead, "\x81\\x" gives {page,
        // 0}.
        if (i + 1 < line.size() && HasMeaning(line[i + 1])) {
          pairs.push_back({codePage, i});
          break;
        }
        ++i;
      } else if (line[i] == '#') {
        break;
      } else if (line[i] == '\\' && i + 1 < line.size() && !leads.Contains(line[i + 1])) {
        ++i;
      }
    }
  }
  return pairs;
}

std::optional<Diagnostic> CodePageFinding(std::string_view line, std::size_t n,
                                          const std::function<const CodePageEvidence&()>& evidence,
                                          std::vector<std::size_t>* secondBytes) {
  std::vector<CodePagePair> pairs = PairsReadingOtherwise(line);
  // A line that is valid UTF-8 is taken as UTF-8 text, even if it has pairs.
  if (pairs.empty() || IsValidUtf8(line)) return std::nullopt;
  // A Latin-1 letter before ':' is no sign of a code page by itself.
  pairs.erase(std::remove_if(pairs.begin(), pairs.end(),
                             [&](const CodePagePair& pair) {
                               // Because && short-circuits, evidence() is called only for a pair
                               // that may be a single-byte letter.
                               return MayBeSingleByteLetter(line, pair.at) &&
                                      !evidence().Holds(pair.codePage);
                             }),
              pairs.end());
  if (pairs.empty()) return std::nullopt;
  // Pairs keep the order of kTwoByteCodePages, so the marked column is the pair of the first
  // listed code page, not the leftmost pair on the line.
  const std::size_t at = pairs.front().at;
  std::string names;
  for (const CodePagePair& pair : pairs) {
    names += names.empty() ? "" : ", ";
    names += std::to_string(pair.codePage);
    // The second byte's column is pair.at + 1. The caller records these columns so that later
    // rules know them.
    secondBytes->push_back(pair.at + 1);
  }
  Diagnostic d =
      Said(n, Finding::kCodePagePair,
           "read with no code page, " + Hex(static_cast<unsigned char>(line[at])) + ' ' +
               Hex(static_cast<unsigned char>(line[at + 1])) +
               " are two characters: the second separates, escapes or starts a comment",
           {"in code page" + std::string(pairs.size() == 1 ? " " : "s ") + names +
            " they are one: if the file is in one of those, check it with -c " +
            std::to_string(pairs.front().codePage) + " and convert it under that locale"});
  d.column = at;
  d.length = 2;
  return d;
}

bool MayBeSingleByteLetter(std::string_view line, std::size_t at) {
  // line[at] is read before the bounds test, so at must be inside line. Only a byte from 0xC0 up,
  // followed by ':' or ',', qualifies.
  return static_cast<unsigned char>(line[at]) >= 0xC0 && at + 1 < line.size() &&
         (line[at + 1] == ':' || line[at + 1] == ',');
}

void CodePageEvidence::Add(std::string_view bytes) {
  // With no lead byte in them, bytes change nothing but a pending lead's.
  const bool ascii = IsAscii(bytes);
  for (std::size_t k = 0; k < kTwoByteCodePages.size(); ++k) {
    // Once set, m_holds stays set, so that page needs no further scanning.
    if (m_holds[k]) continue;
    if (ascii && !m_afterLead[k]) continue;
    const LeadByteSet& leads = TwoByteLeads()[k];
    // afterLead carries over between calls, so a lead at the end of one chunk pairs with the first
    // byte of the next.
    bool afterLead = m_afterLead[k];
    for (const char c : bytes) {
      if (afterLead) {
        afterLead = false;
        // Only a second byte from 0x80 up, other than 0xFF, is evidence. An ASCII second byte just
        // ends the pair, and the next byte starts afresh.
        if (static_cast<unsigned char>(c) >= 0x80 && static_cast<unsigned char>(c) != 0xFF) {
          m_holds[k] = true;
          break;
        }
      } else if (leads.Contains(c)) {
        afterLead = true;
      }
    }
    m_afterLead[k] = afterLead;
  }
}

bool CodePageEvidence::Holds(unsigned codePage) const {
  for (std::size_t k = 0; k < kTwoByteCodePages.size(); ++k) {
    // A code page not in the table never holds.
    if (kTwoByteCodePages[k] == codePage) return m_holds[k];
  }
  return false;
}
