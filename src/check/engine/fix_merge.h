// Fixes checked together: two fixes of one token are merged into one, and the
// fixes of one definition are tried all at once, as a patch applies them.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/findings/diagnostic.h"
#include "common/lead_bytes.h"

/// One fix that makes both a's and b's edits of line, when both only put
/// backslashes into the bytes they replace and their bytes overlap; none
/// otherwise.
std::optional<Fix> MergedFix(std::string_view line, const Fix& a, const Fix& b);

/// A fix on lines[at] of a definition's source lines.
struct LineFix {
  std::size_t at;
  Fix fix;
  Finding finding;
  std::size_t column;  // the finding's
};

/// What applying fixes to a definition all at once does.
struct FixesTried {
  bool work = false;         // every finding fixed gone, nothing new, nothing fixable uncovered
  std::ptrdiff_t grows = 0;  // bytes of normalised text they add
  std::string name;          // the definition's name once fixed, when they change it
};

/// Applies fixes (no two overlapping, but one fix may serve more findings) to lines, the
/// definition's source lines, with a definition of its own after them, and compares the check of
/// that with the check of lines as they are: the findings fixed must be gone, no error and no ID
/// may come that was not there, nothing fixable may stand where a fix was applied, and the
/// definition after must stay one of its own.
FixesTried TryFixes(const std::vector<std::string_view>& lines, const std::vector<LineFix>& fixes,
                    const LeadByteSet& leads);

/// How much text the fixes may add.
struct FixRoom {
  std::size_t textBytes;  // the normalised text so far
  bool pastCapacity;      // it no longer fits: no fix makes it fit
  std::size_t capacity;
  /// True when a name is defined elsewhere already (or by a fix).
  std::function<bool(std::string_view name)> nameTaken;
};

/// Settles the fixes of findings, all of one definition whose source lines
/// are lines (the first being line first of the file): two on one token
/// become one, and from the last on they are taken back (the finding saying
/// why) until the rest work together and keep the text within room, given
/// what the fixes offered before add (*growth, which grows by theirs), and
/// give the definition no name defined elsewhere. Returns the name the
/// fixes offered give it, empty when they keep its name.
std::string SettleFixes(const std::vector<Diagnostic*>& findings, std::size_t first,
                        const std::vector<std::string_view>& lines, const LeadByteSet& leads,
                        const FixRoom& room, std::size_t* growth);
