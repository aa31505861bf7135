#include "check/accounts/accounts.h"

// A program linked with a static C library reads the accounts file itself.
std::optional<std::set<std::string>> SystemAccounts(std::string* problem) {
  return ReadAccounts("/etc/passwd", problem);
}
