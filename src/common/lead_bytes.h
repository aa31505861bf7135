// The set of lead bytes: byte values that begin a two-byte character in an
// ANSI code page. A run fixes its set once and hands it to every stage.
#pragma once

#include <array>
#include <string_view>

class LeadByteSet {
 public:
  /// An empty set: every byte is a one-byte character.
  constexpr LeadByteSet() = default;

  /// Adds the bytes first..last (inclusive); 0x00 is never added.
  void AddRange(unsigned char first, unsigned char last);

  bool Contains(unsigned char b) const { return m_lead[b]; }
  bool Contains(char b) const { return m_lead[static_cast<unsigned char>(b)]; }
  bool IsEmpty() const;

  bool operator==(const LeadByteSet&) const = default;

 private:
  std::array<bool, 256> m_lead{};
};

/// The two-byte code pages whose lead bytes are built in, in this order
/// wherever they are listed.
inline constexpr std::array<unsigned, 5> kTwoByteCodePages = {932, 936, 949, 950, 1361};

/// True when no byte of bytes is 0x80 or more: no lead byte of any built-in
/// code page (all are 0x81 or more) stands in it.
bool IsAscii(std::string_view bytes);

/// The built-in ranges of code pages 932, 936, 949, 950 and 1361; sets
/// *known to false (and returns the empty set) for any other code page.
LeadByteSet BuiltinLeadBytes(unsigned codePage, bool* known);

/// The lead bytes of a code page as this platform describes it: the built-in
/// ranges for the five two-byte code pages, else the operating system's report
/// where there is one, else the empty set.
LeadByteSet LeadBytesForCodePage(unsigned codePage);

/// The code page of a POSIX character set name (nl_langinfo(CODESET)), matched
/// without regard to case, '-' or '_'; 0 for a set without two-byte characters.
unsigned CodePageForCharset(std::string_view charset);

/// The code page of the character set that a locale name such as
/// ja_JP.SJIS or ko_KR.EUC-KR@euro names (after the dot, before any '@');
/// 0 when it names none or one without two-byte characters.
unsigned CodePageForLocaleName(std::string_view locale);

/// The built-in ranges of one of the five two-byte code pages; the empty set
/// for 0 and any other code page.
LeadByteSet CodePageLeadBytes(unsigned codePage);

/// The system's ANSI code page as the platform reports it (0 when it has none).
unsigned SystemCodePage();

/// The lead bytes of the system's code page.
LeadByteSet SystemLeadBytes();
