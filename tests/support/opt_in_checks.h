// The settings under which a finding that is made only when asked for is
// made: --require=standard for missing-alias, accounts for
// unknown-recipient; default settings for every other finding.
#pragma once

#include <set>
#include <string>

#include "check/engine/file_check.h"

inline CheckSettings SettingsThatMake(Finding finding) {
  static const std::set<std::string> kAccounts = {"ann", "bob", "root"};
  CheckSettings settings;
  if (finding == Finding::kMissingAlias) settings.required = {"standard"};
  if (finding == Finding::kUnknownRecipient) settings.accounts = &kAccounts;
  return settings;
}
