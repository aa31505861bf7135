// The list of findings against everything made from it or written beside
// it: the manual page's summary and entries, --list-ids and --explain.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "check/check_run.h"
#include "check/finding_ids.h"
#include "support/file_bytes.h"

namespace {

std::string SeverityName(Diagnostic::Kind severity) {
  return severity == Diagnostic::Kind::kError ? "error" : "warning";
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// roff text as it reads: the escapes the page uses replaced by their
// characters, font changes dropped.
std::string Unescaped(std::string text) {
  for (const std::string_view font : {"\\fB", "\\fI", "\\fP", "\\fR", "\\&"}) {
    text = ReplaceAll(std::move(text), font, "");
  }
  text = ReplaceAll(std::move(text), "\\-", "-");
  text = ReplaceAll(std::move(text), "\\(aq", "'");
  text = ReplaceAll(std::move(text), "\\(dq", "\"");
  return ReplaceAll(std::move(text), "\\e", "\\");
}

std::vector<std::string> ManualLines() {
  const std::string page = ReadFile(ALIASCHECK_MANUAL_PAGE);
  EXPECT_FALSE(page.empty()) << ALIASCHECK_MANUAL_PAGE;
  return Lines(page);
}

// The rows of the list as (ID, severity, help), in its order.
using Row = std::tuple<std::string, std::string, std::string>;

std::vector<Row> ListRows() {
  std::vector<Row> rows;
  for (const FindingId& row : FindingIds()) {
    rows.emplace_back(std::string(row.id), SeverityName(row.severity), std::string(row.help));
  }
  return rows;
}

struct CheckerRun {
  int status;
  std::string out;
  std::string err;
};

std::string Contents(std::FILE* file) {
  std::string text;
  std::rewind(file);
  char block[4096];
  for (std::size_t got; (got = std::fread(block, 1, sizeof block, file)) > 0;) text.append(block, got);
  std::fclose(file);
  return text;
}

// The checker run in this process on args, with no code page of the system.
CheckerRun RunChecker(const std::vector<std::string>& args) {
  std::vector<const char*> argv = {"aliascheck"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  if (out == nullptr || err == nullptr) {
    ADD_FAILURE() << "no temporary file";
    return {-1, {}, {}};
  }
  const int status =
      RunAliasCheck(static_cast<int>(argv.size()), argv.data(), LeadByteSet(), out, err);
  return {status, Contents(out), Contents(err)};
}

// The summary under IDs: ".TP", ".BR ID \" (SEVERITY)\"", then the help.
TEST(ManualPage, SummaryListsEveryIdWithItsSeverityAndHelp) {
  const std::vector<std::string> lines = ManualLines();
  const std::regex tag(R"re(\.BR (\S+) " \((\w+)\)")re");
  std::vector<Row> summary;
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
    std::smatch match;
    if (lines[i - 1] == ".TP" && std::regex_match(lines[i], match, tag)) {
      summary.emplace_back(Unescaped(match[1]), match[2], Unescaped(lines[i + 1]));
    }
  }
  EXPECT_EQ(summary, ListRows());
}

// The entries under Errors and Warnings: each ID is the tag of one entry,
// in the part of its severity, and no entry names an ID the list lacks.
TEST(ManualPage, EntriesAreTheListsIdsUnderTheirSeverity) {
  const std::regex idShape("[a-z]+(-[a-z]+)*");
  std::set<std::pair<std::string, std::string>> entries;
  std::string part;
  std::string previous;
  for (const std::string& line : ManualLines()) {
    if (line.rfind(".SS ", 0) == 0) {
      part = line == ".SS Errors" ? "error" : line == ".SS Warnings" ? "warning" : "";
    } else if (!part.empty() && (previous == ".TP" || previous == ".TQ") &&
               line.rfind(".B ", 0) == 0) {
      const std::string tag = Unescaped(line.substr(3));
      if (std::regex_match(tag, idShape)) {
        EXPECT_TRUE(entries.emplace(tag, part).second) << "two entries for " << tag;
      }
    }
    previous = line;
  }
  std::set<std::pair<std::string, std::string>> listed;
  for (const FindingId& row : FindingIds()) listed.emplace(row.id, SeverityName(row.severity));
  EXPECT_EQ(entries, listed);
}

// --list-ids keeps its documented layout: the ID padded to 20 columns, the
// severity to 8, the help; one line a row, in the list's order.
TEST(ListIds, OneLineEachInTheDocumentedColumns) {
  const CheckerRun run = RunChecker({"--list-ids"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  std::vector<Row> shown;
  for (const std::string& line : Lines(run.out)) {
    ASSERT_GT(line.size(), 30u) << line;
    EXPECT_EQ(line[20], ' ') << line;
    EXPECT_EQ(line[29], ' ') << line;
    const std::string id = line.substr(0, line.find(' '));
    const std::string severity = line.substr(21, line.find(' ', 21) - 21);
    EXPECT_EQ(line.find_first_not_of(' ', id.size()), 21u) << line;
    EXPECT_EQ(line.find_first_not_of(' ', 21 + severity.size()), 30u) << line;
    shown.emplace_back(id, severity, line.substr(30));
  }
  EXPECT_EQ(shown, ListRows());
}

// Every ID can be explained: its ID and severity first, the help and the
// explanation filled to 72 columns, the example and its mended form as the
// list has them, and nothing on standard error.
TEST(Explain, EveryIdIsExplainedFromTheList) {
  for (const FindingId& row : FindingIds()) {
    const std::string id(row.id);
    const CheckerRun run = RunChecker({"--explain", id});
    EXPECT_EQ(run.status, 0) << id;
    EXPECT_EQ(run.err, "") << id;
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_FALSE(lines.empty()) << id;
    EXPECT_EQ(lines[0], id + " (" + SeverityName(row.severity) + ")");
    bool inExample = false;
    std::string prose;
    for (std::size_t i = 1; i < lines.size(); ++i) {
      if (lines[i] == "Example:") inExample = true;
      if (inExample) continue;
      EXPECT_LE(lines[i].size(), 72u) << id << ": " << lines[i];
      prose += lines[i].empty() ? "\n" : lines[i] + ' ';
    }
    // A blank line between the help and the explanation, and before an example.
    EXPECT_EQ(prose, std::string(row.help) + " \n" + std::string(row.explanation) + ' ' +
                         (row.example.empty() ? "" : "\n"))
        << id;
    std::string example;
    for (std::string_view line : Lines(std::string(row.example))) {
      example += "    " + std::string(line) + '\n';
    }
    std::string mended;
    for (std::string_view line : Lines(std::string(row.exampleFix))) {
      mended += "    " + std::string(line) + '\n';
    }
    if (row.example.empty()) {
      EXPECT_EQ(run.out.find("Example:"), std::string::npos) << id;
    } else if (row.exampleFix.empty()) {
      EXPECT_NE(run.out.find("Example:\n" + example), std::string::npos) << id;
      EXPECT_NE(run.out.find("No mended form"), std::string::npos) << id;
    } else {
      EXPECT_NE(run.out.find("Example:\n" + example), std::string::npos) << id;
      EXPECT_TRUE(run.out.ends_with("Mended:\n" + mended)) << id;
    }
  }
}

TEST(Explain, AnUnknownIdIsAUsageErrorThatPointsToTheList) {
  const CheckerRun run = RunChecker({"--explain", "blanks-dropped,ctrl-z"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "aliascheck: unknown ID 'blanks-dropped,ctrl-z' (aliascheck --list-ids lists them)\n"
            "Try 'aliascheck --help' for more information.\n");
}

}  // namespace
