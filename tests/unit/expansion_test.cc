/*
 * Tests Expander on the alias graph that the file check keeps when asked to. Expanded checks the
 * text with keepGraph set, expands one name, and prints each final recipient with its kind and the
 * chain of aliases that leads to it, then each loop it met. The cases fix how names fold, which
 * kinds of recipient exist, that each recipient appears once by its shortest chain, and that only
 * a name's first definition is followed.
 */
#include "check/graph/expansion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/engine/file_check.h"
#include "common/lead_bytes.h"

namespace {

// What name expands to in text: "KIND TEXT: CHAIN" for each recipient, then
// "loop: CHAIN" for each loop.
std::vector<std::string> Expanded(const std::string& text, const std::string& name) {
  CheckSettings settings;
  // keepGraph asks the check to return its graph; the EXPECT_TRUE flags a check that still gives
  // none.
  settings.keepGraph = true;
  const FileCheck check = CheckOldBytes(text, LeadByteSet(), settings);
  EXPECT_TRUE(check.graph);
  if (!check.graph) return {};
  const Expansion expansion = Expander(*check.graph).Expand(name);
  std::vector<std::string> shown;
  for (const Recipient& recipient : expansion.recipients) {
    shown.push_back(std::string(KindName(recipient.kind)) + ' ' + recipient.text + ": " +
                    ChainText(recipient.chain, recipient.text));
  }
  // A loop lists its steps from the expanded name up to the alias met again, as in "root staff ops
  // staff".
  for (const std::vector<std::string>& loop : expansion.loops) {
    std::string line = "loop:";
    for (const std::string& step : loop) line += ' ' + step;
    shown.push_back(line);
  }
  return shown;
}

struct ExpandCase {
  const char* name;
  std::string text;
  std::string expanded;
  std::vector<std::string> recipients;
};

TEST(Expand, FinalRecipientsByKindWithTheirChains) {
  const std::vector<ExpandCase> cases = {
      {"addresses through aliases, names folded",
       "root: Admins\nadmins: ann, bob@example.org\n",
       "ROOT",
       {"address ann: root -> admins -> ann",
        "address bob@example.org: root -> admins -> bob@example.org"}},
      {"a command, quoted or not",
       "log: \"|/usr/bin/logger\", |/bin/cat\n",
       "log",
       {"command \"|/usr/bin/logger\": log -> \"|/usr/bin/logger\"",
        "command |/bin/cat: log -> |/bin/cat"}},
      {"a file", "keep: /var/mail/copy\n", "keep", {"file /var/mail/copy: keep -> /var/mail/copy"}},
      {"an include, as it converts",
       "staff: :include:/etc/staff, boss\n",
       "staff",
       {"include /etc/staff: staff -> /etc/staff", "address boss: staff -> boss"}},
      {"each recipient once, by the shortest chain",
       "a: b, c\nb: c\nc: ann\n",
       "a",
       {"address ann: a -> c -> ann"}},
      {"an alias listing itself gives its mailbox",
       "ann: ann, ann@example.org\n",
       "ann",
       {"address ann: ann -> ann", "address ann@example.org: ann -> ann@example.org"}},
      {"a loop stops the way",
       "root: staff\nstaff: ops, carol\nops: staff\n",
       "root",
       {"address carol: root -> staff -> carol", "loop: root staff ops staff"}},
      {"a name that is no alias is a mailbox", "a: b\n", "nobody", {"address nobody: nobody"}},
      {"the first definition of a name", "a: b\na: c\n", "a", {"address b: a -> b"}},
  };
  for (const ExpandCase& c : cases) EXPECT_EQ(Expanded(c.text, c.expanded), c.recipients) << c.name;
}

}  // namespace
