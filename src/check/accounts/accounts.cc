/*
 * Reads account names from passwd text, the field before the first colon of each line, folding
 * each with Folded so they compare as alias names do. ReadAccounts loads a whole file in binary
 * and hands its text to AccountsOfPasswd.
 */
#include "check/accounts/accounts.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "check/graph/alias_graph.h"

std::set<std::string> AccountsOfPasswd(std::string_view text) {
  std::set<std::string> accounts;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without a line feed is still read, and removing the rest of text ends the loop.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::string_view name = line.substr(0, line.find(':'));
    if (name.empty() || name.front() == '#' || name.front() == '+' || name.front() == '-') continue;
    accounts.insert(Folded(name));
  }
  return accounts;
}

std::optional<std::set<std::string>> ReadAccounts(const std::string& path, std::string* problem) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  if (file) text << file.rdbuf();
  // A file that opens but fails while being read is reported too; errno is copied before building
  // the message can change it.
  if (!file || file.bad()) {
    const int error = errno;
    *problem = "can't read the accounts in '" + path + "': " + std::strerror(error);
    return std::nullopt;
  }
  return AccountsOfPasswd(text.str());
}
