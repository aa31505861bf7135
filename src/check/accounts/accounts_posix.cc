/*
 * Lists accounts through the C library's passwd enumeration, folding each name; it always returns
 * a set.
 */
#include <pwd.h>

#include "check/accounts/accounts.h"
#include "check/graph/alias_graph.h"

std::optional<std::set<std::string>> SystemAccounts(std::string*) {
  std::set<std::string> accounts;
  setpwent();
  while (const passwd* entry = getpwent()) accounts.insert(Folded(entry->pw_name));
  endpwent();
  return accounts;
}
