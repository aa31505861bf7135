// A locale that cannot be loaded still names its code page: with LOCPATH an
// empty folder, so that no locale of that name exists, the program converts
// exactly as under the locale generated into the build for that code page.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/file_bytes.h"
#include "support/test_folder.h"

namespace {

namespace fs = std::filesystem;

// 0x95 and 0x81 are lead bytes in each two-byte code page, here before a
// backslash and a comma; without lead bytes the backslash escapes the colon
// and the comma ends a member.
constexpr char kOldFile[] = "\x95\x5C: a\x81\x2C, b\n";

struct Outcome {
  int status;
  std::string errors;
  std::optional<std::string> newFile;
  bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& outcome, std::ostream* out) {
  *out << "status " << outcome.status << ", errors " << testing::PrintToString(outcome.errors)
       << ", new file " << testing::PrintToString(outcome.newFile);
}

class LocaleNames : public testing::Test {
 protected:
  void SetUp() override {
    m_work = CurrentTestFolder(ALIASCONV_FAULTS_WORK_DIR);
    fs::remove_all(m_work);
    fs::create_directories(m_work / "no-locales");
  }

  // The program on kOldFile in a fresh folder, with the locale variables
  // as given and no others.
  Outcome ConvertUnder(const std::string& name, std::vector<EnvironmentChange> environment) const {
    const fs::path folder = m_work / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    WriteFile(folder / "old.txt", kOldFile);
    environment.insert(
        environment.begin(),
        {{"LC_ALL", std::nullopt}, {"LC_CTYPE", std::nullopt}, {"LANG", std::nullopt}});
    ChildCommand command;
    command.argv = {ALIASCONV_PROGRAM, "old.txt", "new.txt"};
    command.folder = folder.string();
    command.environment = environment;
    const ChildOutcome outcome = RunChild(command);
    return {outcome.status, outcome.errors, ReadFileIfPresent(folder / "new.txt")};
  }

  // The run under a locale that the build generated.
  Outcome ConvertUnderGenerated(const std::string& locale) const {
    if (locale == "C") return ConvertUnder("C", {{"LC_ALL", "C"}});
    EXPECT_TRUE(fs::is_directory(fs::path(ALIASCONV_LOCALE_DIR) / locale))
        << locale << " was not generated into " << ALIASCONV_LOCALE_DIR;
    return ConvertUnder(locale, {{"LOCPATH", ALIASCONV_LOCALE_DIR}, {"LC_ALL", locale}});
  }

  fs::path m_work;
};

TEST_F(LocaleNames, MissingLocaleStillNamesTheCodePage) {
  const struct {
    std::vector<EnvironmentChange> variables;
    const char* generated;  // the locale giving the same bytes
  } cases[] = {
      {{{"LC_ALL", "ja_JP.SJIS"}}, "ja_JP.SHIFT_JIS"},
      {{{"LC_ALL", "ja_JP.Shift_JIS"}}, "ja_JP.SHIFT_JIS"},
      {{{"LC_ALL", "zh_CN.GBK"}}, "zh_CN.GBK"},
      {{{"LC_ALL", "ko_KR.EUC-KR"}}, "ko_KR.CP949"},
      {{{"LC_ALL", "ko_KR.CP949"}}, "ko_KR.CP949"},
      {{{"LC_ALL", "zh_TW.Big5"}}, "zh_TW.BIG5"},
      {{{"LC_ALL", "ko_KR.JOHAB"}}, "ko_KR.JOHAB"},
      {{{"LC_ALL", "zh_CN.GBK@stroke"}}, "zh_CN.GBK"},
      // LC_ALL first, then LC_CTYPE, then LANG; an empty one counts as unset.
      {{{"LC_CTYPE", "ja_JP.SJIS"}}, "ja_JP.SHIFT_JIS"},
      {{{"LANG", "zh_TW.Big5"}}, "zh_TW.BIG5"},
      {{{"LC_CTYPE", "ko_KR.JOHAB"}, {"LANG", "C"}}, "ko_KR.JOHAB"},
      {{{"LC_ALL", "ja_JP.SJIS"}, {"LC_CTYPE", "C"}}, "ja_JP.SHIFT_JIS"},
      {{{"LC_ALL", ""}, {"LC_CTYPE", ""}, {"LANG", "ko_KR.EUC-KR"}}, "ko_KR.CP949"},
      // A locale that loads decides as before, whatever the others name.
      {{{"LC_ALL", "C"}, {"LANG", "ja_JP.SJIS"}}, "C"},
      {{{"LC_CTYPE", "C.UTF-8"}, {"LANG", "ja_JP.SJIS"}}, "C"},
      // A missing locale of a set without two-byte characters.
      {{{"LC_ALL", "xx_XX.UTF-8"}}, "C"},
      {{{"LC_ALL", "ja_JP"}}, "C"},
  };
  const Outcome underC = ConvertUnderGenerated("C");
  const fs::path noLocales = m_work / "no-locales";
  for (const auto& c : cases) {
    std::string name;
    for (const EnvironmentChange& variable : c.variables) {
      name += (name.empty() ? "" : " ") + variable.first + '=' + variable.second.value_or("");
    }
    SCOPED_TRACE(name);
    const Outcome generated = ConvertUnderGenerated(c.generated);
    ASSERT_EQ(generated.status, 0) << generated.errors;
    std::vector<EnvironmentChange> environment = c.variables;
    environment.push_back({"LOCPATH", noLocales.string()});
    const Outcome named = ConvertUnder(name, environment);
    EXPECT_EQ(named, generated);
    if (std::string(c.generated) != "C") {
      EXPECT_NE(named, underC);
    }
  }
}

}  // namespace
