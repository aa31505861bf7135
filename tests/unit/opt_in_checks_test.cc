/*
 * Tests two opt-in checks of CheckOldBytes. One check reports required aliases that are not
 * defined, as kMissingAlias at 1:0, when settings.required names them. The other reports bare
 * local members that are neither aliases nor accounts, as kUnknownRecipient, when
 * settings.accounts points at a set built by AccountsOfPasswd. Found runs the whole check and
 * keeps one finding's diagnostics as "line:column headline" strings, so each table row compares a
 * complete ordered list. Each row's name is streamed into its failure message.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "check/accounts/accounts.h"
#include "check/engine/file_check.h"
#include "common/lead_bytes.h"

namespace {

// The findings of kind finding in text, as "LINE:COLUMN HEADLINE".
std::vector<std::string> Found(const std::string& text, const CheckSettings& settings,
                               Finding finding) {
  std::vector<std::string> found;
  // Diagnostics of every other finding are dropped, so a row lists only the kind asked for, in the
  // order CheckOldBytes returns them.
  for (const Diagnostic& d : CheckOldBytes(text, LeadByteSet(), settings).diagnostics) {
    if (d.finding == finding)
      found.push_back(std::to_string(d.line) + ':' + std::to_string(d.column) + ' ' + d.headline);
  }
  return found;
}

// found is the expected list in order; an empty list means the finding must not appear at all.
struct RequireCase {
  const char* name;
  std::string text;
  std::vector<std::string> required;
  std::vector<std::string> found;
};

TEST(Require, MissingAliasesOnLineOneOnlyWhenAsked) {
  // The rows expect these rules. 'standard' asks for postmaster, abuse and root, reported in that
  // order. Names fold case, so 'Postmaster' and 'ABUSE' satisfy it, and 'Webmaster' repeats
  // 'webmaster' and is reported once. 'root' alone asks only for the root check, which flags root
  // when its members lead back only to root, directly or through admins to ROOT.
  const std::vector<RequireCase> cases = {
      {"off unless asked", "staff: ann\n", {}, {}},
      {"standard on a file with none",
       "staff: ann\n",
       {"standard"},
       {"1:0 'postmaster' is not defined: it was required",
        "1:0 'abuse' is not defined: it was required",
        "1:0 'root' is not defined: it was required"}},
      {"standard met, names folded", "Postmaster: ann\nABUSE: ann\nroot: ann\n", {"standard"}, {}},
      {"root reaching only root",
       "postmaster: root\nabuse: root\nroot: root\n",
       {"standard"},
       {"1:0 'root' reaches no one but 'root': its mail stays unread"}},
      {"root reaching only root through an alias",
       "root: admins\nadmins: ROOT\n",
       {"root"},
       {"1:0 'root' reaches no one but 'root': its mail stays unread"}},
      {"root reaching root and a person", "root: root, ann\n", {"root"}, {}},
      {"named aliases, each once",
       "www: ann\n",
       {"webmaster", "www", "Webmaster"},
       {"1:0 'webmaster' is not defined: it was required"}},
  };
  for (const RequireCase& c : cases) {
    // Fresh settings for each row, so no required list carries over from the previous row.
    CheckSettings settings;
    settings.required = c.required;
    EXPECT_EQ(Found(c.text, settings, Finding::kMissingAlias), c.found) << c.name;
  }
}

struct AccountsCase {
  const char* name;
  std::string text;
  std::vector<std::string> found;
};

TEST(Accounts, UnknownBareLocalMembersOnlyWhenAsked) {
  const std::set<std::string> accounts = AccountsOfPasswd(
      "root:x:0:0:root:/root:/bin/sh\r\nAnn:x:1000:1000::/home/ann:/bin/sh\n# bob:x:1\n+nis\n\n");
  // The expected set shows that CR LF lines are read, the name 'Ann' is folded to 'ann', and the
  // comment line, '+nis' and the empty line give no account.
  EXPECT_EQ(accounts, (std::set<std::string>{"ann", "root"}));
  // Columns count bytes from 0: in "staff: ann, bbo" the name 'bbo' starts at byte 12, and on the
  // continuation line "  carol" it starts at byte 2.
  const std::vector<AccountsCase> cases = {
      {"an account, in any case", "staff: ANN, root\n", {}},
      {"a typo",
       "staff: ann, bbo\n",
       {"1:12 'bbo' is no alias and no account: mail to it bounces"}},
      {"an alias of the file, defined later", "staff: ops\nops: ann\n", {}},
      {"addresses, commands and files are not local names",
       "staff: bob@example.org, \"|/bin/cat\", /var/mail/x\n",
       {}},
      {"an include converts as 'include' and its path", "staff: :include:/etc/staff\n", {}},
      {"on a continuation line",
       "staff: ann,\n  carol\n",
       {"2:2 'carol' is no alias and no account: mail to it bounces"}},
      {"a directive turns it off", "# aliascheck: disable=unknown-recipient\nstaff: bbo\n", {}},
  };
  CheckSettings settings;
  // settings holds a pointer to the local set, which outlives every use in the loop.
  settings.accounts = &accounts;
  for (const AccountsCase& c : cases) {
    EXPECT_EQ(Found(c.text, settings, Finding::kUnknownRecipient), c.found) << c.name;
    // With default settings and no accounts, the same text must never give this finding.
    EXPECT_TRUE(Found(c.text, CheckSettings(), Finding::kUnknownRecipient).empty()) << c.name;
  }
}

}  // namespace
