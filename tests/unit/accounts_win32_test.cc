#include <gtest/gtest.h>

#include <string>

#include "check/accounts/accounts.h"

// Windows has no passwd database: --accounts needs a file there.
TEST(SystemAccounts, NoneOnWindows) {
  std::string problem;
  EXPECT_FALSE(SystemAccounts(&problem));
  EXPECT_EQ(problem,
            "'--accounts=-' needs a passwd database, which Windows has not: give a passwd file");
}
