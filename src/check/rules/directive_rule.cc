#include "check/rules/directive_rule.h"

#include "check/quoted.h"
#include "check/rules/message.h"

Diagnostic UnknownDirectiveRule(const Directives::BadWord& word) {
  Diagnostic d =
      word.keyword
          ? Said(word.line, Finding::kBadDirective,
                 "unknown keyword " + Quoted(word.word) + " in an aliascheck comment",
                 {"write 'disable=ID' or 'disable-file=ID'; this comment turns nothing off"})
          : Said(word.line, Finding::kBadDirective,
                 "unknown ID " + Quoted(word.word) + " in an aliascheck comment",
                 {"it turns nothing off; aliascheck(1) lists the IDs"});
  d.column = word.column;
  d.length = word.word.size();
  return d;
}
