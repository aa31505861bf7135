/*
 * There is no passwd database on Windows, so this always fails with an explanation.
 */
#include "check/accounts/accounts.h"

std::optional<std::set<std::string>> SystemAccounts(std::string* problem) {
  *problem = "'--accounts=-' needs a passwd database, which Windows has not: give a passwd file";
  return std::nullopt;
}
