// The page's C functions give what the programs give for the same bytes:
// aliascheck -f json's document, and aliasconv's new file or message.
#include "web/web_interface.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "check/command_line/check_run.h"
#include "common/report_error.h"
#include "support/file_bytes.h"

namespace {

// Root directory under which the tests find the example, page and end-to-end case files.
const std::filesystem::path kSources = ALIASCONV_SOURCE_DIR;

// The size is taken separately from the pointer, so zero bytes in the latest result survive the
// copy.
std::string Result() { return std::string(aliasconv_result(), aliasconv_result_size()); }

// What aliascheck writes with the arguments argv, and its status.
std::pair<std::string, int> RunChecker(const std::vector<const char*>& argv) {
  // Only out is read back; err is closed unread, so the checker's messages stay out of the test's
  // output.
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  const int status = RunAliasCheck(static_cast<int>(argv.size()), argv.data(), {}, out, err);
  std::string written;
  // Rewinding is needed because the file position is left after what RunAliasCheck wrote.
  std::rewind(out);
  char block[4096];
  std::size_t got = 0;
  while ((got = std::fread(block, 1, sizeof block, out)) > 0) written.append(block, got);
  std::fclose(out);
  std::fclose(err);
  return {written, status};
}

// What aliascheck -c codePage writes for path with the options given, and
// its status.
std::pair<std::string, int> Aliascheck(std::vector<const char*> options, const std::string& path,
                                       unsigned codePage) {
  // page and path must outlive argv, which holds their c_str pointers until RunChecker returns.
  const std::string page = std::to_string(codePage);
  std::vector<const char*> argv = {"aliascheck", "-c", page.c_str()};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back(path.c_str());
  return RunChecker(argv);
}

// Every old file the tests hold: the example, the page's and the
// converter's end-to-end cases.
std::vector<std::filesystem::path> OldFiles() {
  std::vector<std::filesystem::path> files = {kSources / "examples" / "aliases.old"};
  for (const auto& entry : std::filesystem::directory_iterator(kSources / "tests" / "web")) {
    if (entry.path().extension() == ".old") files.push_back(entry.path());
  }
  for (const auto& entry :
       std::filesystem::directory_iterator(kSources / "tests" / "e2e" / "cases")) {
    if (std::filesystem::is_regular_file(entry.path() / "old"))
      files.push_back(entry.path() / "old");
  }
  return files;
}

TEST(WebInterface, ChecksAsAliascheckWritesJsonAndSums) {
  for (const std::filesystem::path& path : OldFiles()) {
    for (const unsigned codePage : {0u, 932u, 1361u}) {
      const std::string name = path.string();
      const std::string bytes = ReadFile(path);
      const auto [json, status] = Aliascheck({"-f", "json"}, name, codePage);
      const int converts = aliasconv_check(bytes.data(), bytes.size(), codePage, name.c_str());
      EXPECT_EQ(Result(), json) << name << " under " << codePage;
      // aliasconv_check must return 1 exactly when aliascheck exits with status 0.
      EXPECT_EQ(converts, status == 0 ? 1 : 0) << name << " under " << codePage;
      // The summary is the last line of the report in words.
      const std::string report = Aliascheck({"-q"}, name, codePage).first;
      // rfind starts at size - 2 to skip the final newline and finds the newline before the last
      // line; +1 moves to that line's start. If there is no earlier newline, npos + 1 wraps to 0
      // and the whole report is taken.
      const std::size_t lastLine = report.rfind('\n', report.size() - 2) + 1;
      // aliasconv_summary takes no input, so it describes what the preceding aliasconv_check left
      // behind.
      aliasconv_summary();
      EXPECT_EQ(Result() + '\n', report.substr(lastLine)) << name << " under " << codePage;
    }
  }
}

TEST(WebInterface, GivesThePatchOfAliascheckDiff) {
  for (const std::filesystem::path& path : OldFiles()) {
    for (const unsigned codePage : {0u, 932u}) {
      const std::string name = path.string();
      const std::string bytes = ReadFile(path);
      const std::string patch = Aliascheck({"-f", "diff"}, name, codePage).first;
      const int fixes = aliasconv_diff(bytes.data(), bytes.size(), codePage, name.c_str());
      EXPECT_EQ(Result(), patch) << name << " under " << codePage;
      // aliasconv_diff returns 1 only when aliascheck -f diff writes a patch, and 0 when that
      // patch is empty.
      EXPECT_EQ(fixes, patch.empty() ? 0 : 1) << name << " under " << codePage;
    }
  }
}

TEST(WebInterface, ExplainsAsAliascheckDoes) {
  const struct {
    std::vector<const char*> argv;
    const char* id;
  } cases[] = {
      {{"aliascheck", "--explain", "case-twin"}, "case-twin"},
      {{"aliascheck", "--explain", "missing-colon"}, "missing-colon"},
      {{"aliascheck", "--list-ids"}, ""},
  };
  for (const auto& c : cases) {
    // An empty id asks for the same list as --list-ids. An unknown id returns 0 and leaves the
    // result empty.
    EXPECT_EQ(aliasconv_explain(c.id), 1) << c.id;
    EXPECT_EQ(Result(), RunChecker(c.argv).first) << c.id;
  }
  EXPECT_EQ(aliasconv_explain("no-such-id"), 0);
  EXPECT_EQ(Result(), "");
}

TEST(WebInterface, ConvertsOrGivesTheConvertersMessage) {
  const struct {
    std::string oldFile;
    unsigned codePage;
    int converts;
    std::string result;
  } cases[] = {
      {ReadFile(kSources / "examples" / "aliases.old"), 0, 1,
       ReadFile(kSources / "examples" / "aliases.new")},
      {ReadFile(kSources / "tests" / "web" / "fails.old"), 0, 0,
       "<:> missing:\n\nfrontdesked\n(NAME)\n"},
      {"\x95\x5C: a(b)\n", 932, 1, "\x95\x5C             :a\\(b\\)\r\n"},
      {"\x95\x5C: a(b)\n", 0, 1, "\x95              :a\\(b\\)\r\n"},
      {std::string("a: b\0c\n", 7), 0, 0, "zero byte in NAME"},
      {std::string(32000, 'x'), 949, 0, "alias data buffer overflow"},
      {"", 0, 1, ""},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStderr();
    const int converts = aliasconv_convert(c.oldFile.data(), c.oldFile.size(), c.codePage, "NAME");
    // The message is the result's, not standard error's.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(converts, c.converts) << c.result;
    EXPECT_EQ(Result(), c.result);
  }
  // After the call, messages go to standard error again.
  testing::internal::CaptureStderr();
  // This shows that aliasconv_convert sends messages back to standard error after it returns.
  ReportError("can't open %s", "x");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "can't open x");
}

}  // namespace
