// POSIX has no ANSI code page: the locale's character set stands for it.
#include <langinfo.h>

#include <clocale>
#include <cstdlib>

#include "common/lead_bytes.h"

namespace {

// The locale name that setlocale(LC_CTYPE, "") would have used.
const char* LocaleNameFromEnvironment() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return value;
  }
  return "";
}

}  // namespace

LeadByteSet LeadBytesForCodePage(unsigned codePage) {
  bool known = false;
  return BuiltinLeadBytes(codePage, &known);
}

unsigned SystemCodePage() {
  // Few systems have a Shift_JIS or Johab locale generated: the name asked
  // for still tells the code page, which must not silently fall back to
  // none.
  if (std::setlocale(LC_CTYPE, "") == nullptr)
    return CodePageForLocaleName(LocaleNameFromEnvironment());
  const char* codeset = nl_langinfo(CODESET);
  return codeset == nullptr ? 0 : CodePageForCharset(codeset);
}
