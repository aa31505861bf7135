// The accounts of a system, for telling a member that names a mailbox from
// one that names nothing: names folded as mail systems compare them.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>

/// The account names of a passwd(5) file's text: the first field of each
/// line; blank lines, comments and NIS lines ('+', '-') are skipped.
std::set<std::string> AccountsOfPasswd(std::string_view text);

/// The accounts of the passwd file at path, or none with *problem set.
std::optional<std::set<std::string>> ReadAccounts(const std::string& path, std::string* problem);

/// The system's own accounts through its C library; none, with *problem
/// set, where there is no such list (Windows).
std::optional<std::set<std::string>> SystemAccounts(std::string* problem);
