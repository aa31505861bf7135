// Every rule of one definition, run over its record in the order their
// findings are told on a line: a lone lead byte, the definition as a whole
// (or its name), what the reader saw, its members, two-byte pairs read
// otherwise, then its tokens.
#pragma once

#include <cstddef>
#include <functional>

#include "check/findings/diagnostic.h"
#include "check/reading/kept_lines.h"
#include "check/reading/parsed_definitions.h"
#include "check/reading/reading_record.h"
#include "check/rules/alias_names.h"
#include "check/rules/code_page_hints.h"
#include "check/rules/told_places.h"
#include "common/lead_bytes.h"

/// What the rules of a definition read besides its record, and where their
/// findings go.
struct JudgeContext {
  const LeadByteSet& leads;
  bool offerFixes;  // fixes are checked and offered
  bool worded;      // warnings are worded, not only counted
  const KeptLines& lines;
  const ParsedDefinitions& definitions;
  ToldPlaces& told;
  AliasNames& names;
  /// What the whole file shows of code pages; unset when it is read under one.
  std::function<const CodePageEvidence&()> evidence;
  std::function<void(Diagnostic)> add;
};

/// Judges a definition, previous being the one before it when that one
/// converts ({0, 0} otherwise): an indented line may go on with it. Of a
/// record with no verdict, only what the reader saw and the code pages of
/// its lines are judged.
void JudgeDefinition(const DefinitionRecord& record, std::pair<std::size_t, std::size_t> previous,
                     JudgeContext& context);
