/*
 * Words the warning for a line that the end of an earlier line joined into a named definition,
 * citing both lines and the ending character.
 */
#include "check/rules/joined_line.h"

#include <string>

#include "check/findings/quoted.h"
#include "check/rules/message.h"

Diagnostic JoinedLineRule(const JoinSeen& join) {
  return Said(join.line, Finding::kSwallowedLine,
              "this line goes on with " + Named(join.name) + " from line " +
                  std::to_string(join.definitionLine) + ": line " + std::to_string(join.byLine) +
                  " ends in '" + join.by + "'",
              {"give " + Quoted(join.name) +
               " its members before this line, or begin this line with ',' if it lists more"});
}
