// Checks one old alias file the way the converter reads it, and says what
// the converter would do with it and what it would do silently.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "check/findings/diagnostic.h"
#include "check/graph/alias_graph.h"
#include "common/lead_bytes.h"
#include "oldformat/dropped_run.h"

struct CheckedAlias {
  std::size_t line;  // where its definition begins
  std::string name;
  std::vector<std::string> members;
};

/// Errors after which the check of a file ends, unless told otherwise.
constexpr std::size_t kDefaultMaxErrors = 100;

/// How much a check keeps beyond its counts, and where its findings go.
struct CheckSettings {
  bool keepAliases = false;                   // FileCheck::aliases
  bool warningTexts = true;                   // else warnings are only counted
  std::size_t maxErrors = kDefaultMaxErrors;  // 0 for no limit
  bool checkFixes = true;                     // else no fix is offered
  bool settleFixes = true;     // the fixes of a definition are tried together, else each alone
  std::set<Finding> excluded;  // warnings of these kinds are neither told nor counted
  /// When set, each finding goes here, in the order of lines, as soon as
  /// it is final, instead of into FileCheck::diagnostics.
  std::function<void(const Diagnostic&)> tell;
  ScanPath scanPath = BestScanPath();  // where the reader finds runs of dropped bytes
  bool keepGraph = false;              // FileCheck::graph
  std::vector<std::string> required;   // aliases that must be defined ("standard": the usual)
  /// When set, every bare local member must be an alias or one of these
  /// (names folded).
  const std::set<std::string>* accounts = nullptr;
};

struct FileCheck {
  std::vector<Diagnostic> diagnostics;      // in the order of their lines
  std::vector<CheckedAlias> aliases;        // as the converter would write them, when kept
  std::shared_ptr<const AliasGraph> graph;  // the forwarding of the file, when kept
  std::size_t aliasCount = 0;
  std::size_t memberCount = 0;
  std::size_t textBytes = 0;  // the normalised text, final line feed included
  std::size_t errors = 0;
  std::size_t warnings = 0;
};

/// Checks the bytes of an old alias file read under leads.
FileCheck CheckOldBytes(std::string_view oldFile, const LeadByteSet& leads,
                        const CheckSettings& settings = {});
