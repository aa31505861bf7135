/*
 * Maps charset and locale names to code pages, and code pages to sets of lead bytes. Names are
 * normalized by CharsetKey and then looked up in kCharsets. BuiltinLeadBytes fills the byte ranges
 * of each code page it knows and reports through known whether it knew it. IsAscii tests text for
 * any byte with the high bit set.
 */
#include "common/lead_bytes.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

struct CharsetName {
  const char* name;
  unsigned codePage;
};

// Keys as CharsetKey spells them: upper case, without '-' and '_', so that
// Shift_JIS, SHIFT-JIS and shiftjis, EUC-KR and eucKR are one name each.
constexpr CharsetName kCharsets[] = {
    {"SHIFTJIS", 932}, {"SJIS", 932},    {"CP932", 932}, {"WINDOWS31J", 932}, {"GBK", 936},
    {"CP936", 936},    {"GB2312", 936},  {"EUCCN", 936}, {"GB18030", 936},    {"EUCKR", 949},
    {"CP949", 949},    {"UHC", 949},     {"BIG5", 950},  {"BIG5HKSCS", 950},  {"CP950", 950},
    {"JOHAB", 1361},   {"CP1361", 1361},
};

std::string CharsetKey(std::string_view charset) {
  std::string key;
  for (const char c : charset) {
    // Example: 'Shift_JIS' and 'shift-jis' both become 'SHIFTJIS'.
    if (c != '-' && c != '_') key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return key;
}

}  // namespace

void LeadByteSet::AddRange(unsigned char first, unsigned char last) {
  // Byte 0 is never marked, even when first is 0.
  for (unsigned b = std::max<unsigned>(first, 1); b <= last; ++b) m_lead[b] = true;
}

bool LeadByteSet::IsEmpty() const {
  return std::none_of(m_lead.begin(), m_lead.end(), [](bool b) { return b; });
}

bool IsAscii(std::string_view bytes) {
  // Eight bytes a step: a high bit anywhere in a word shows at once.
  constexpr std::uint64_t kHighBits = 0x8080808080808080u;
  std::size_t i = 0;
  // Whole eight-byte words are tested first, then the remaining bytes one at a time; 19 bytes take
  // two word steps and three single ones. memcpy reads each word with no alignment needed.
  for (; i + 8 <= bytes.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + i, 8);
    if ((word & kHighBits) != 0) return false;
  }
  for (; i < bytes.size(); ++i) {
    if ((static_cast<unsigned char>(bytes[i]) & 0x80) != 0) return false;
  }
  return true;
}

LeadByteSet BuiltinLeadBytes(unsigned codePage, bool* known) {
  LeadByteSet set;
  *known = true;
  switch (codePage) {
    case 932:
      set.AddRange(0x81, 0x9F);
      set.AddRange(0xE0, 0xFC);
      break;
    case 936:
    case 949:
    case 950:
      set.AddRange(0x81, 0xFE);
      break;
    case 1361:
      set.AddRange(0x81, 0xD3);
      set.AddRange(0xD8, 0xDE);
      set.AddRange(0xE0, 0xF9);
      break;
    // Any other code page leaves the set empty and sets known to false.
    default:
      *known = false;
  }
  return set;
}

unsigned CodePageForCharset(std::string_view charset) {
  const std::string key = CharsetKey(charset);
  for (const CharsetName& entry : kCharsets) {
    if (key == entry.name) return entry.codePage;
  }
  // 0 means the charset is not in the table.
  return 0;
}

unsigned CodePageForLocaleName(std::string_view locale) {
  // The charset is what follows the first dot, up to any '@'. So 'ko_KR.euc-kr' yields 'EUCKR',
  // hence 949, and a locale without a dot gives 0.
  const std::size_t dot = locale.find('.');
  if (dot == std::string_view::npos) return 0;
  std::string_view charset = locale.substr(dot + 1);
  charset = charset.substr(0, charset.find('@'));
  return CodePageForCharset(charset);
}

LeadByteSet CodePageLeadBytes(unsigned codePage) {
  // Whether the code page was known is dropped here: an unknown one simply gives an empty set.
  bool known = false;
  return BuiltinLeadBytes(codePage, &known);
}

LeadByteSet SystemLeadBytes() { return LeadBytesForCodePage(SystemCodePage()); }
