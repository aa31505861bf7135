// Lines that a two-byte code page would read otherwise than a file read with
// no code page: a byte that is a backslash, '#', ',' or ':' on its own is the
// second byte of a character there.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "check/findings/diagnostic.h"
#include "common/lead_bytes.h"

/// True when bytes are well-formed UTF-8 (which no two-byte code page file
/// of such lines is).
bool IsValidUtf8(std::string_view bytes);

/// A pair of bytes that a code page reads as one character.
struct CodePagePair {
  unsigned codePage;
  std::size_t at;  // its lead byte
};

/// For each built-in two-byte code page under which line, read from its
/// start, has a character whose second byte is '\\', '#', ',' or ':' before
/// any comment, the first such pair.
std::vector<CodePagePair> PairsReadingOtherwise(std::string_view line);

class CodePageEvidence;

/// The warning about line n of a file read with no code page, when a pair
/// on it reads otherwise under a two-byte code page; the columns of the
/// pairs' second bytes are added to secondBytes. evidence is asked only for
/// a pair that may be a letter of a single-byte code page.
std::optional<Diagnostic> CodePageFinding(std::string_view line, std::size_t n,
                                          const std::function<const CodePageEvidence&()>& evidence,
                                          std::vector<std::size_t>* secondBytes);

/// True when the pair at line[at] may as well be a letter of ISO-8859-1 or
/// Windows-1252 (0xC0 to 0xFF) before ':' or ','.
bool MayBeSingleByteLetter(std::string_view line, std::size_t at);

/// Which code pages the bytes of a file hold characters of whose second
/// byte is 0x80 or more, as text in that code page does and single-byte
/// European text seldom does.
class CodePageEvidence {
 public:
  void Add(std::string_view bytes);
  bool Holds(unsigned codePage) const;

 private:
  std::array<bool, kTwoByteCodePages.size()> m_holds{};
  std::array<bool, kTwoByteCodePages.size()> m_afterLead{};
};
