// Test helpers for the checker on small old files: the table of cases, each
// an old file with the diagnostics it gives (their lines, kinds and the words
// that must stand in them).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/engine/file_check.h"
#include "check/findings/quoted.h"
#include "check/reports/checked_file.h"

namespace file_check_cases {

using namespace std::string_literals;

// One diagnostic a case expects: FileCheck.Table compares the diagnostic at the same index of the
// check's list with it, so the count and order of the expected entries must match what the checker
// gives.
struct Expected {
  std::size_t line;
  // Table also requires that a note, and only a note, carries Finding::kOther.
  Diagnostic::Kind kind;
  // Each word is matched as a substring of Words(d), so it may stand in the fix text appended
  // there as well as in the message, in any order.
  std::vector<std::string> words;  // each stands in the message
};

// The message as machine formats carry it, then the fix as reports show it.
inline std::string Words(const Diagnostic& d) {
  // The message text comes first, so a word can never match across the message and the appended
  // fix.
  std::string words = MessageText(d);
  // The fix part is added only when the diagnostic offers a fix; a diagnostic without one is
  // matched on its message alone.
  if (d.fix) words += "; write " + Quoted(d.fix->text);
  return words;
}

// Short names, so the table and the tests that share it can compare and print kinds without the
// enum's qualification.
constexpr Diagnostic::Kind kError = Diagnostic::Kind::kError;
constexpr Diagnostic::Kind kWarning = Diagnostic::Kind::kWarning;
constexpr Diagnostic::Kind kNote = Diagnostic::Kind::kNote;

// One old file checked from memory, with every diagnostic it must give, in the order the checker
// reports them.
struct CheckCase {
  // Printed with each failure, to name the case.
  const char* what;
  // Passed to CodePageLeadBytes. Most cases use 0, and cases with two-byte characters use 932. A
  // case with 0 can still expect a warning that names 932, when the bytes would read otherwise
  // under that code page.
  unsigned codePage;
  // Cases holding a zero byte use the s suffix, so the std::string keeps the bytes after the zero.
  // Here a plain char pointer would end the file at that byte. A hex escape followed by a letter
  // is split into two literals, as in "\x1A" "c: d\n", so that the escape does not take the letter
  // as another hex digit.
  std::string oldFile;
  // Empty for ordinary valid input, which must give no diagnostic at all, not even a note.
  std::vector<Expected> diagnostics;
};

// An inline variable, so each test file that includes the header shares one table. Table checks it
// directly; ReadBlocksChangeNothing puts comment lines before each file and expects the same
// findings moved down by their count; FileAsInMemory checks each file from disk. The cases run
// from errors through warnings to valid input.
inline const CheckCase kCases[] = {
    // Errors: what makes the conversion fail.
    {"no colon",
     0,
     "a: b\nsales  anna, ben   # forgot the colon\nc: d\n",
     {{2, kError, {"without ':'", "sales  anna, ben   # forgot the colon", "'salesanna,ben'"}}}},
    {"no colon over two lines",
     0,
     "staff ann,\n  bob\n",
     {{1, kError, {"without ':'", "runs to line 2"}}}},
    {"no member", 0, "a: b\nstaff:\n", {{2, kError, {"'staff'", "no member"}}}},
    {"no name or member", 0, ":,:\n", {{1, kError, {"without a name or member"}}}},
    {"every error, not only the first",
     0,
     "x\nz: ok\nw\ny:\n",
     {{1, kError, {"without ':'"}}, {3, kError, {"without ':'"}}, {4, kError, {"no member"}}}},
    {"zero byte",
     0,
     "a: b\nc: d\0e\nf: g\n"s,
     {{2, kError, {"zero byte"}}, {2, kNote, {"binary file", "not read"}}}},
    {"a zero byte ends the check",
     0,
     "x\nc: d\0e\nf\n"s,
     {{1, kError, {"without ':'"}}, {2, kError, {"zero byte"}}, {2, kNote, {"binary file"}}}},
    {"zero byte in a comment", 0, "a: b # \0\n"s, {}},
    {"zero byte as a second byte",
     932,
     "a: \x95\0\n"s,
     {{1, kError, {"zero byte"}}, {1, kNote, {"binary file"}}}},
    {"escaped line feed leaves an empty line", 0, "\\\na: b\n", {{1, kError, {"without ':'"}}}},
    // Warnings: what converts without a word but not as written.
    {"definition goes on into a line of its own",
     0,
     "helpdesk:\n# rota\n\nc: d\n",
     {{4, kWarning, {"'helpdesk'", "line 1", "':'"}}}},
    {"after a comma", 0, "staff: ann,\nops: bob\n", {{2, kWarning, {"'staff'", "line 1", "','"}}}},
    {"blanks inside a token",
     0,
     "a: \"Eve E\" <eve@example.com>, ann bob\n",
     {{1, kWarning, {"'\"Eve E\" ...ple.com>'", "'\"EveE\"<eve@example.com>'", "\\ "}},
      {1, kWarning, {"'ann bob'", "'annbob'", "'ann\\ bob'"}}}},
    {"escaped backslash before a blank", 0, "a: b\\\\ c\n", {{1, kWarning, {"'b\\\\\\ c'"}}}},
    {"tab inside a name", 0, "front\tdesk: x\n", {{1, kWarning, {"'frontdesk'"}}}},
    {"escaped comma", 0, "odd\\,name: x\n", {{1, kWarning, {"'\\,'", "'odd'"}}}},
    {"escaped colon", 0, "a\\:b: x\n", {{1, kWarning, {"'\\:'", "'a'"}}}},
    {"number sign after a token",
     0,
     "r: room#2\n",
     {{1, kWarning, {"'room#2'", "'room'", "room\\#2"}}}},
    {"duplicate name", 0, "a: b\nc: d\na: e\n", {{3, kWarning, {"'a'", "line 1"}}}},
    {"0x1A with bytes after it",
     0,
     "a: b\n\x1A"
     "c: d\n",
     {{2, kWarning, {"0x1A", "5 bytes"}}}},
    {"carriage return inside a token", 0, "a: b\rc\n", {{1, kWarning, {"carriage return"}}}},
    {"lone lead byte ending a member", 932, "a: b\x95\n", {{1, kWarning, {"0x95", "written"}}}},
    {"lone lead byte dropped", 932, "a: b,\x95\n", {{1, kWarning, {"0x95", "dropped"}}}},
    {"a code page would read it otherwise",
     0,
     "a: \x95\\b\n",
     {{1, kWarning, {"0x95 0x5C", "932", "1361", "-c 932"}}}},
    {"a code page pair before a comment",
     0,
     "a: b\n\x81# x\n",
     {{2, kError, {"without ':'"}}, {2, kWarning, {"0x81 0x23"}}}},
    {"a member cut inside double quotes",
     0,
     "rt: \"|mailgate --url https://x\", b\n",
     {{1, kWarning, {"is cut", "'\"|mailgate--urlhttps' and '//x\"'", "wrapper script"}}}},
    {"a comma inside double quotes",
     0,
     "n: \"Lee, Ann\" <ann@x>\n",
     {{1, kWarning, {"is cut", "','"}}}},
    {"an include",
     0,
     "a: :include:/etc/x\n",
     {{1, kWarning, {"no include", "'/etc/x'", "'include'"}}}},
    {"an include on a line read into the definition above",
     0,
     "staff: ann,\nlist: :include:/x\n",
     {{2, kWarning, {"goes on with 'staff'"}}, {2, kWarning, {"no include", "'/x'"}}}},
    {"a virtual map", 0, "@example.com user\n", {{1, kError, {"without ':'", "virtual map"}}}},
    {"a definition repeated as it was",
     0,
     "a: b\nc: d\na:  b\n",
     {{3, kWarning, {"'a'", "identical to line 1: delete this line"}}}},
    {"a comment that takes the rest of the line",
     0,
     "b: ann bob, room#2, x y#z\n",
     {{1, kWarning, {"'ann bob'"}}, {1, kWarning, {"'room#2'", "'#2, x y#z'"}}}},
    {"a misspelt directive",
     0,
     "# aliascheck: disabel=blanks-dropped\na: b c\n",
     {{1, kWarning, {"unknown keyword 'disabel'"}}, {2, kWarning, {"'b c'"}}}},
    {"a special target", 0, "a: :fail: gone\n", {{1, kWarning, {"':fail:'", "'fail' and 'gone'"}}}},
    {"a member naming its alias",
     0,
     "m: m@h, \\m\n",
     {{1, kWarning, {"'\\m'", "own name", "local mailbox"}}}},
    {"the vacation idiom",
     0,
     "jb: \"|/usr/bin/vacation\\ jb\", jb\n",
     {{1, kWarning, {"'jb'", "own name", "keeps a copy"}}}},
    {"a second colon", 0, "t:y:t\n", {{1, kWarning, {"second ':'", "'y:t'", "'y' and 't'"}}}},
    {"a colon in an unquoted pipe",
     0,
     "p: |/bin/x --url=http://h\n",
     {{1, kWarning, {"is cut", "'|/bin/x--url=http' and '//h'", "wrapper script"}}}},
    {"a quote a comment leaves open",
     0,
     "p: \"|cmd #1\"\n",
     {{1, kWarning, {"stays open", "'\"|cmd'", "'\"|cmd\\ \\#1\"'"}}}},
    {"names that differ in case",
     0,
     "Ops: b\nc: d\nops: e\n",
     {{3, kWarning, {"'ops'", "differs from 'Ops' only in case"}}}},
    {"an indented line after a line without a comma",
     0,
     "s: a\n  b\n",
     {{2, kError, {"end line 1 with ','", "'  ,b'"}}}},
    {"an escaped pair read with no code page: one finding",
     0,
     "a: \x95\\,b\n",
     {{1, kWarning, {"0x95 0x5C"}}}},
    {"a letter of ISO-8859-1 before ':'", 0, "caf\xE9: ann\nren\xE9, b: c\n", {}},
    {"that letter where the file holds characters of a code page",
     0,
     "\x95\xA0x: y\ncaf\xE9: ann\n",
     {{2, kWarning, {"0xE9 0x3A", "932"}}}},
    // Ordinary valid input: no word at all.
    {"continuation lines", 0, "staff: ann, bob,\n  carol\nops\n  : dave\n  , erin\n", {}},
    {"CR LF, tabs, pipes, addresses",
     0,
     "a:\tb,\t'|/usr/bin/x', Ann\\ Lee\\ <ann@example.org>\r\nc: d@e.f\r\n",
     {}},
    {"escaped blanks", 0, "front\\ desk: ed\\ (temp)\n", {}},
    {"UTF-8 in comments and names", 0, "caf\xC3\xA9: ann # \xE2\x82\xAC\n", {}},
    {"a long name", 0, std::string(40, 'n') + ": m\n", {}},
    {"0x1A as the last byte", 0, "a: b\n\x1A", {}},
    {"two-byte characters under their code page", 932, "\x95\x5C: \x81\x2C, b # \x95\n", {}},
    {"comments and blank lines only", 0, "# x\n\n   \n", {}},
    {"quoted pipes and names without delimiters",
     0,
     "a: \"|/usr/bin/vacation\\ ann\", \"Ann\\ Lee\"@example.org, ann\n",
     {}},
};
}  // namespace file_check_cases
