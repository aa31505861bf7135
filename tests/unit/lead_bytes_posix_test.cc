// The locale's character set decides the code page.
#include <gtest/gtest.h>
#include <langinfo.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "common/lead_bytes.h"

namespace {

// Run by the build once per locale it generates, with LOCPATH, LC_ALL and
// ALIASCONV_EXPECTED_CODE_PAGE set. The locale must load: a code page taken
// from the locale's name alone (see SystemCodePage) would hide a locale file
// this C library cannot read, such as one written in the other byte order.
TEST(SystemCodePage, FollowsTheLocale) {
  const char* expected = std::getenv("ALIASCONV_EXPECTED_CODE_PAGE");
  if (expected == nullptr) GTEST_SKIP() << "ALIASCONV_EXPECTED_CODE_PAGE is not set";
  const char* locale = std::getenv("LC_ALL");
  const char* folder = std::getenv("LOCPATH");
  ASSERT_NE(std::setlocale(LC_CTYPE, ""), nullptr)
      << "this C library cannot load locale " << (locale != nullptr ? locale : "(LC_ALL unset)")
      << " from " << (folder != nullptr ? folder : "(LOCPATH unset)");
  const unsigned codePage = static_cast<unsigned>(std::stoul(expected));
  EXPECT_EQ(CodePageForCharset(nl_langinfo(CODESET)), codePage) << nl_langinfo(CODESET);
  std::setlocale(LC_CTYPE, "C");
  EXPECT_EQ(SystemCodePage(), codePage);
  EXPECT_TRUE(SystemLeadBytes() == LeadBytesForCodePage(codePage));
  std::setlocale(LC_CTYPE, "C");
}

}  // namespace
