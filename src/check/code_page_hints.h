// Lines that a two-byte code page would read otherwise than a file read with
// no code page: a byte that is a backslash, '#', ',' or ':' on its own is the
// second byte of a character there.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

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
  std::array<bool, 5> m_holds{};
  std::array<bool, 5> m_afterLead{};
};
