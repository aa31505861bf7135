/*
 * Builds the finding table by expanding every row of findings.def in order, so row i holds the
 * enumerator of value i + 1. FindingRow relies on this to index directly, and IdOf and SeverityOf
 * go through it, while FindingOfId still searches by ID.
 */
#include "check/findings/finding_ids.h"

const std::vector<FindingId>& FindingIds() {
  static const std::vector<FindingId> kIds = {
#define FINDING(name, id, severity, help, explanation, example, fix) \
  {Finding::name, id, help, Diagnostic::Kind::severity, explanation, example, fix},
#include "check/findings/findings.def"
  };
  return kIds;
}

const FindingId* FindingRow(Finding finding) {
  // The rows follow the enumerators, which begin after kOther.
  const std::size_t row = static_cast<std::size_t>(finding) - 1;
  if (finding == Finding::kOther || row >= FindingIds().size()) return nullptr;
  return &FindingIds()[row];
}

std::string_view IdOf(Finding finding) {
  const FindingId* row = FindingRow(finding);
  return row != nullptr ? row->id : std::string_view();
}

Diagnostic::Kind SeverityOf(Finding finding) {
  const FindingId* row = FindingRow(finding);
  return row != nullptr ? row->severity : Diagnostic::Kind::kNote;
}

std::optional<Finding> FindingOfId(std::string_view id) {
  for (const FindingId& known : FindingIds()) {
    if (known.id == id) return known.finding;
  }
  return std::nullopt;
}
