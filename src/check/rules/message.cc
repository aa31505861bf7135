#include "check/rules/message.h"

#include <utility>

#include "check/finding_ids.h"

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
