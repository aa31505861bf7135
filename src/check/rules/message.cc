/*
 * Builds the diagnostics rules report. Said gives a worded finding and Counted gives a wordless
 * one. Offer and Withdraw then attach or retract a fix on either.
 */
#include "check/rules/message.h"

#include <utility>

#include "check/findings/finding_ids.h"

Diagnostic Said(std::size_t line, Finding finding, std::string headline,
                std::vector<std::string> advice) {
  Diagnostic d{line, SeverityOf(finding), std::move(headline), finding};
  d.advice = std::move(advice);
  return d;
}

Diagnostic Counted(std::size_t line, Finding finding) {
  return Diagnostic{line, SeverityOf(finding), {}, finding};
}

void Offer(Diagnostic& d, Fix fix) { d.fix = std::move(fix); }

void Withdraw(Diagnostic& d, std::string why) {
  // The fix's bytes were what the caret showed.
  if (d.length == 0 && d.fix) d.length = d.fix->length;
  d.fix.reset();
  // The reason is appended after any advice already given, so it always reads last.
  d.advice.push_back(std::move(why));
}
