/*
 * Words the warning for a directive word that names no keyword or ID, marking the whole word in
 * its own source line.
 */
#include "check/rules/directive_rule.h"

#include "check/findings/quoted.h"
#include "check/rules/message.h"

Diagnostic UnknownDirectiveRule(const Directives::BadWord& word) {
  Diagnostic d =
      word.keyword
          ? Said(word.line, Finding::kBadDirective,
                 "unknown keyword " + Named(word.word) + " in a directive: it turns nothing off",
                 {"the keywords are 'disable=' (the next definition) and 'disable-file=' (the "
                  "rest of the file)"})
          : Said(word.line, Finding::kBadDirective,
                 "unknown ID " + Named(word.word) + " in a directive: it turns nothing off",
                 {"aliascheck --list-ids lists the IDs"});
  d.column = word.column;
  // The span covers the whole bad word.
  d.length = word.word.size();
  d.source = word.source;
  return d;
}
