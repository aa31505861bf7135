// The list of findings against everything made from it or written beside
// it: the manual page's summary and entries, --list-ids and --explain.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "check/command_line/check_run.h"
#include "check/engine/file_check.h"
#include "check/findings/finding_ids.h"
#include "check/rules/message.h"
#include "support/file_bytes.h"
#include "support/opt_in_checks.h"

// A row by its ID in the names of failures.
void PrintTo(const FindingId& row, std::ostream* out) { *out << row.id; }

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
  for (std::size_t got; (got = std::fread(block, 1, sizeof block, file)) > 0;)
    text.append(block, got);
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

// An ID's shape: lowercase words joined by single hyphens.
bool IsIdShape(std::string_view text) {
  if (text.empty() || text.front() == '-' || text.back() == '-') return false;
  if (text.find("--") != std::string_view::npos) return false;
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return (c >= 'a' && c <= 'z') || c == '-'; });
}

// The summary under IDs: ".TP", ".BR ID \" (SEVERITY)\"", then the help.
TEST(ManualPage, SummaryListsEveryIdWithItsSeverityAndHelp) {
  const std::vector<std::string> lines = ManualLines();
  const std::string_view lead = ".BR ";
  const std::string_view open = " \" (";
  const std::string_view close = ")\"";
  std::vector<Row> summary;
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (lines[i - 1] != ".TP" || line.rfind(lead, 0) != 0 || line.size() < close.size() ||
        line.compare(line.size() - close.size(), close.size(), close) != 0) {
      continue;
    }
    const std::size_t at = line.find(open, lead.size());
    if (at == std::string::npos || at == lead.size()) continue;
    const std::string id = line.substr(lead.size(), at - lead.size());
    const std::string severity =
        line.substr(at + open.size(), line.size() - close.size() - at - open.size());
    if (id.find(' ') != std::string::npos || severity.empty()) continue;
    summary.emplace_back(Unescaped(id), severity, Unescaped(lines[i + 1]));
  }
  EXPECT_EQ(summary, ListRows());
}

using Entries = std::set<std::pair<std::string, std::string>>;

// The entries under Errors and Warnings whose tag is an ID, as (ID,
// severity of the part it stands in).
Entries ManualEntries() {
  Entries entries;
  std::string part;
  std::string previous;
  for (const std::string& line : ManualLines()) {
    if (line.rfind(".SS ", 0) == 0) {
      part = line == ".SS Errors" ? "error" : line == ".SS Warnings" ? "warning" : "";
    } else if (!part.empty() && (previous == ".TP" || previous == ".TQ") &&
               line.rfind(".B ", 0) == 0) {
      const std::string tag = Unescaped(line.substr(3));
      if (IsIdShape(tag)) {
        EXPECT_TRUE(entries.emplace(tag, part).second) << "two entries for " << tag;
      }
    }
    previous = line;
  }
  return entries;
}

// Each ID is the tag of one entry, in the part of its severity, and no
// entry names an ID the list lacks.
TEST(ManualPage, EntriesAreTheListsIdsUnderTheirSeverity) {
  Entries listed;
  for (const FindingId& row : FindingIds()) listed.emplace(row.id, SeverityName(row.severity));
  EXPECT_EQ(ManualEntries(), listed);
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

// An example's bytes: "\xNN" stands for the byte NN.
std::string ExampleBytes(std::string_view text) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.substr(i, 2) == "\\x" && i + 4 <= text.size()) {
      bytes += static_cast<char>(std::stoi(std::string(text.substr(i + 2, 2)), nullptr, 16));
      i += 3;
    } else {
      bytes += text[i];
    }
  }
  return bytes;
}

// The code pages a finding's example is read under: none, and 932 for the
// findings of two-byte characters.
bool Gets(std::string_view text, Finding finding) {
  const std::string bytes = ExampleBytes(text);
  for (const unsigned codePage : {0u, 932u}) {
    for (const Diagnostic& d :
         CheckOldBytes(bytes, CodePageLeadBytes(codePage), SettingsThatMake(finding)).diagnostics) {
      if (d.finding == finding) return true;
    }
  }
  return false;
}

// Findings whose rule is still to come: their example is not yet checked
// to get them. A finding that is made is taken off this list.
const std::set<Finding> kNotYetMade = {};

// The example of each finding gets it, and the example mended does not:
// what --explain shows is what the checker does.
TEST(FindingList, EveryExampleGetsItsFindingAndItsMendedFormDoesNot) {
  for (const FindingId& row : FindingIds()) {
    if (row.example.empty()) continue;
    if (kNotYetMade.count(row.finding) > 0) {
      EXPECT_FALSE(Gets(row.example, row.finding))
          << row.id << " is made now: take it off kNotYetMade";
      continue;
    }
    EXPECT_TRUE(Gets(row.example, row.finding)) << row.id << ": " << row.example;
    if (!row.exampleFix.empty()) {
      EXPECT_FALSE(Gets(row.exampleFix, row.finding)) << row.id << ": " << row.exampleFix;
    }
  }
}

// The golden cases' expected outputs, all of them end to end.
const std::string& GoldenOutputs() {
  static const std::string outputs = [] {
    std::string all;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(ALIASCHECK_CASES_DIR)) {
      if (entry.path().filename().string().rfind("expected.stdout", 0) == 0) {
        all += ReadFile(entry.path());
      }
    }
    return all;
  }();
  return outputs;
}

// The SARIF rules, as (ID, level), of a report on an empty file.
const Entries& SarifRules() {
  static const Entries rules = [] {
    const std::filesystem::path work = ALIASCHECK_LIST_WORK_DIR;
    std::filesystem::create_directories(work);
    const std::filesystem::path empty = work / "empty.old";
    WriteFile(empty, "");
    const CheckerRun run = RunChecker({"-f", "sarif", empty.string()});
    EXPECT_EQ(run.status, 0) << run.err;
    Entries found;
    const nlohmann::json report = nlohmann::json::parse(run.out, nullptr, false);
    if (report.is_discarded()) {
      ADD_FAILURE() << "no JSON: " << run.out;
      return found;
    }
    for (const nlohmann::json& rule : report["runs"][0]["tool"]["driver"]["rules"]) {
      found.emplace(rule["id"].get<std::string>(),
                    rule["defaultConfiguration"]["level"].get<std::string>());
    }
    return found;
  }();
  return rules;
}

class EveryFinding : public testing::TestWithParam<FindingId> {};

// Each row of the list is the finding's own, is shown by a golden case,
// has an entry in the manual page under its severity, and is a SARIF rule
// of that level.
TEST_P(EveryFinding, IsAttachedDocumentedAndASarifRule) {
  const FindingId& row = GetParam();
  const std::string id(row.id);
  const std::string severity = SeverityName(row.severity);
  ASSERT_NE(FindingRow(row.finding), nullptr) << id;
  EXPECT_EQ(FindingRow(row.finding)->id, row.id);
  EXPECT_EQ(IdOf(row.finding), row.id);
  EXPECT_EQ(FindingOfId(row.id), row.finding) << id;
  EXPECT_EQ(SeverityOf(row.finding), row.severity) << id;
  // A finding has its row's severity, whatever the rule that words it.
  EXPECT_EQ(Said(1, row.finding, "x").kind, row.severity) << id;
  EXPECT_EQ(Counted(1, row.finding).kind, row.severity) << id;
  EXPECT_NE(GoldenOutputs().find('[' + id + ']'), std::string::npos)
      << "no golden case under " << ALIASCHECK_CASES_DIR << " shows [" << id << "]";
  EXPECT_EQ(ManualEntries().count({id, severity}), 1u)
      << "no entry for " << id << " under the " << severity << "s of the manual page";
  EXPECT_EQ(SarifRules().count({id, severity}), 1u) << "no SARIF rule " << id << " of " << severity;
}

std::string RowName(const testing::TestParamInfo<FindingId>& info) {
  std::string name(info.param.id);
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
}

INSTANTIATE_TEST_SUITE_P(List, EveryFinding, testing::ValuesIn(FindingIds()), RowName);

TEST(FindingList, IdsAreUniqueWordsAndNoteHaveNone) {
  std::set<std::string_view> ids;
  for (const FindingId& row : FindingIds()) {
    EXPECT_TRUE(ids.insert(row.id).second) << row.id;
    EXPECT_TRUE(IsIdShape(row.id)) << row.id;
    EXPECT_NE(row.severity, Diagnostic::Kind::kNote) << row.id;
    EXPECT_EQ(row.help.find('\n'), std::string_view::npos) << row.id;
    EXPECT_FALSE(row.explanation.empty()) << row.id;
  }
  EXPECT_TRUE(IdOf(Finding::kOther).empty());
  EXPECT_EQ(FindingRow(Finding::kOther), nullptr);
  EXPECT_EQ(SeverityOf(Finding::kOther), Diagnostic::Kind::kNote);
  EXPECT_FALSE(FindingOfId(""));
}

}  // namespace
