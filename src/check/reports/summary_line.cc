/*
 * Builds the words of the line that ends each file's report, choosing singular or plural by count.
 */
#include "check/reports/summary_line.h"

std::string Counted(std::size_t count, std::string_view one, std::string_view many) {
  // Only a count of exactly one takes the singular: 0 gives "0 aliases", 1 gives "1 alias".
  return std::to_string(count) + ' ' + std::string(count == 1 ? one : many);
}

std::string SummaryLine(std::string_view file, const FileCheck& check, bool passes) {
  std::string line(file);
  if (passes) {
    // The warnings are counted even where -q does not show them.
    line += ": " + Counted(check.aliasCount, "alias", "aliases") + ", " +
            Counted(check.memberCount, "member", "members") + ", " +
            std::to_string(check.textBytes) + " of 31999 bytes";
    // A passing file with no warnings does not mention them, unlike a failing one.
    if (check.warnings > 0) line += ", " + Counted(check.warnings, "warning", "warnings");
  } else {
    line += ": " + Counted(check.errors, "error", "errors") + ", " +
            Counted(check.warnings, "warning", "warnings");
  }
  return line;
}
