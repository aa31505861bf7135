/*
 * Tests the account readers on POSIX: the system's accounts must load and include root, and a
 * passwd file that cannot be opened must fail with a problem that names its path.
 */
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "check/accounts/accounts.h"

// The system's accounts (--accounts=-) hold root, as every POSIX system has.
TEST(SystemAccounts, HoldRoot) {
  std::string problem;
  const std::optional<std::set<std::string>> accounts = SystemAccounts(&problem);
  ASSERT_TRUE(accounts) << problem;
  EXPECT_EQ(accounts->count("root"), 1u);
}

TEST(ReadAccounts, AMissingFileIsAProblemNamed) {
  std::string problem;
  EXPECT_FALSE(ReadAccounts("no-such-folder/passwd", &problem));
  // rfind from position 0 matches only at the start, so this checks the prefix and leaves open
  // whatever reason follows the colon.
  EXPECT_EQ(problem.rfind("can't read the accounts in 'no-such-folder/passwd': ", 0), 0u)
      << problem;
}
