#include "check/rules/message.h"

#include <utility>

#include "check/finding_ids.h"
#include "check/quoted.h"

Diagnostic Said(std::size_t line, Finding finding, std::string headline,
                std::vector<std::string> advice) {
  const Diagnostic::Kind kind = finding == Finding::kOther ? Diagnostic::Kind::kNote
                                : IsErrorKind(finding)     ? Diagnostic::Kind::kError
                                                           : Diagnostic::Kind::kWarning;
  std::string text = headline;
  for (const std::string& piece : advice) text += "; " + piece;
  Diagnostic d{line, kind, std::move(text), finding};
  d.headline = std::move(headline);
  d.advice = std::move(advice);
  return d;
}

Diagnostic Counted(std::size_t line, Finding finding) {
  return Diagnostic{line,
                    IsErrorKind(finding) ? Diagnostic::Kind::kError : Diagnostic::Kind::kWarning,
                    {},
                    finding};
}

void Offer(Diagnostic& d, Fix fix, std::string_view fixWords) {
  if (!fixWords.empty()) {
    d.text += "; ";
    d.text += fixWords;
  }
  d.fix = std::move(fix);
}

void Withdraw(Diagnostic& d, std::string why) {
  // The fix's bytes were what the caret showed.
  if (d.length == 0 && d.fix) d.length = d.fix->length;
  d.fix.reset();
  d.advice.push_back(std::move(why));
  d.text = d.headline;
  for (const std::string& piece : d.advice) d.text += "; " + piece;
}

void Refix(Diagnostic& d, Fix fix) {
  d.text = d.headline;
  for (const std::string& piece : d.advice) d.text += "; " + piece;
  d.text += "; write " + Quoted(fix.text);
  d.fix = std::move(fix);
}
