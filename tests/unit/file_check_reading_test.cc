// The checker reading a file: in blocks, wherever a block ends, and from
// disk, it says what it says of the same bytes in memory; a report that
// cannot be written fails the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "check/command_line/check_run.h"
#include "check/engine/file_check.h"
#include "check/engine/file_reading.h"
#include "oldformat/text_mode_input.h"
#include "unit/file_check_cases.h"

namespace {

using namespace file_check_cases;

// text with every "line N" in it moved by shift.
std::string LinesMoved(const std::string& text, std::size_t shift) {
  std::string moved;
  std::size_t at = 0;
  for (std::size_t found = text.find("line "); found != std::string::npos;
       found = text.find("line ", at)) {
    std::size_t digits = found + 5;
    while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits]))) ++digits;
    moved += text.substr(at, found + 5 - at);
    if (digits > found + 5)
      moved += std::to_string(std::stoul(text.substr(found + 5, digits - found - 5)) + shift);
    at = digits;
  }
  return moved + text.substr(at);
}

// The diagnostics as text, each line number moved by shift.
std::string Listed(const FileCheck& check, std::size_t shift = 0) {
  std::string listed;
  for (const Diagnostic& d : check.diagnostics) {
    listed += std::to_string(d.line == 0 ? 0 : d.line + shift) +
              (d.kind == kError ? " error: " : " warning: ") + LinesMoved(MessageText(d), shift) +
              '\n';
  }
  return listed + std::to_string(check.aliasCount) + " aliases, " +
         std::to_string(check.memberCount) + " members, " + std::to_string(check.textBytes) +
         " bytes\n";
}

// Comment lines of exactly size bytes; *lines is set to their count.
std::string CommentLines(std::size_t size, std::size_t* lines) {
  std::string text;
  *lines = 0;
  while (text.size() < size) {
    std::size_t n = std::min<std::size_t>(size - text.size(), 100);
    if (size - text.size() - n == 1) --n;
    std::string line(n, 'c');
    line.front() = n == 2 ? '\r' : '#';
    line.back() = '\n';
    text += line;
    ++*lines;
  }
  return text;
}

// The file is read in 64 KiB blocks: wherever a read ends, inside a token,
// a CR LF, a comment or a quoted line, the check says the same, on each
// scan path.
TEST(FileCheck, ReadBlocksChangeNothing) {
  for (const ScanPath path : AvailableScanPaths()) {
    CheckSettings settings;
    settings.scanPath = path;
    for (const CheckCase& c : kCases) {
      const LeadByteSet leads = CodePageLeadBytes(c.codePage);
      for (std::size_t shift = 1; shift <= c.oldFile.size() + 1; ++shift) {
        std::size_t lines = 0;
        const std::string oldFile = CommentLines(kReadBlockSize - shift, &lines) + c.oldFile;
        // The same findings, each on its line after the comments.
        EXPECT_EQ(Listed(CheckOldBytes(oldFile, leads, settings)),
                  Listed(CheckOldBytes(c.oldFile, leads, settings), lines))
            << c.what << " (" << ScanPathName(path) << ") after " << kReadBlockSize - shift
            << " bytes of comments";
      }
    }
  }
}

// A file on disk is checked block by block, as one in memory is.
TEST(FileCheck, FileAsInMemory) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / "aliasconv-file-check-test.old";
  for (const CheckCase& c : kCases) {
    std::size_t lines = 0;
    const std::string oldFile = CommentLines(kReadBlockSize * 2 - 3, &lines) + c.oldFile;
    {
      std::ofstream out(path, std::ios::binary);
      out << oldFile;
    }
    const LeadByteSet leads = CodePageLeadBytes(c.codePage);
    EXPECT_EQ(Listed(CheckOldFile(path.string().c_str(), leads, {})),
              Listed(CheckOldBytes(oldFile, leads)))
        << c.what;
  }
  std::filesystem::remove(path);
}

// A report that cannot be written fails the run, and standard error says so.
TEST(RunAliasCheck, ReportThatCannotBeWritten) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / "aliasconv-full-report-test.old";
  {
    std::ofstream out(path, std::ios::binary);
    out << "a: b\n";
  }
  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  std::FILE* err = std::tmpfile();
  ASSERT_NE(err, nullptr);
  const std::string file = path.string();
  const char* argv[] = {"aliascheck", file.c_str()};
  EXPECT_EQ(RunAliasCheck(2, argv, {}, full, err), 2);
  std::fclose(full);
  std::rewind(err);
  char message[256] = {};
  const std::size_t got = std::fread(message, 1, sizeof message - 1, err);
  std::fclose(err);
  EXPECT_NE(std::string(message, got).find("aliascheck: can't write the report: "),
            std::string::npos);
  std::filesystem::remove(path);
}

}  // namespace
