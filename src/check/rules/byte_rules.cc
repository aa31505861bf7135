/*
 * Builds the diagnostics for single bytes the converter keeps, drops or stops at. Each rule words
 * a headline and advice through Said, and all but TextTooLongRule then mark a one-byte span at the
 * byte's column. TextTooLongRule sets no column, so its finding stands for the line as a whole.
 * LoneLeadByteAtEnd finds the lead byte whose second byte is missing.
 */
#include "check/rules/byte_rules.h"

#include <string>

#include "check/findings/quoted.h"
#include "check/rules/message.h"

Diagnostic ZeroByteRule(const ZeroByteSeen& zero) {
  Diagnostic d = Said(zero.line, Finding::kZeroByte,
                      "zero byte (0x00) outside a comment: the conversion fails", {"remove it"});
  d.column = zero.column;
  d.length = 1;
  return d;
}

Diagnostic CarriageReturnRule(const CarriageReturnSeen& carriageReturn) {
  Diagnostic d = Said(carriageReturn.line, Finding::kCarriageReturn,
                      "a carriage return stays in " + Named(carriageReturn.token) +
                          ": the byte 0x0D has no line feed after it",
                      {"remove it, or end lines with LF or CR LF only"});
  d.column = carriageReturn.column;
  d.length = 1;
  return d;
}

Diagnostic CtrlZRule(std::size_t line, std::size_t column, std::size_t ignoredBytes) {
  Diagnostic d =
      Said(line, Finding::kCtrlZ,
           "Ctrl-Z (0x1A) ends the input here: the " + std::to_string(ignoredBytes) +
               (ignoredBytes == 1 ? " byte after it is ignored" : " bytes after it are ignored"),
           {"remove it to keep them"});
  d.column = column;
  d.length = 1;
  return d;
}

Diagnostic LoneLeadByteRule(std::size_t line, std::size_t column, char lead,
                            std::string_view lastToken, bool keptInToken) {
  const std::string byte = Hex(static_cast<unsigned char>(lead));
  // When keptInToken, the lead byte is the last byte of lastToken, so substr(0, size - 1) names
  // the token without it: a token "ab" followed by the lead quotes "ab". lastToken must then be
  // non-empty, or size() - 1 wraps around.
  Diagnostic d =
      keptInToken
          ? Said(line, Finding::kLoneLeadByte,
                 Named(lastToken.substr(0, lastToken.size() - 1)) + " ends in the lead byte " +
                     byte + ": it has no second byte, and is written so",
                 {"check the file's code page"})
          : Said(line, Finding::kLoneLeadByte,
                 "the lead byte " + byte +
                     " at the end of the definition has no second byte and is dropped",
                 {"check the file's code page"});
  d.column = column;
  d.length = 1;
  return d;
}

std::size_t LoneLeadByteAtEnd(std::string_view line, const LeadByteSet& leads) {
  // Bytes are walked in pairs: a lead byte takes the next byte as its second, so that byte is
  // never tested as a lead. With 0x81 a lead, "a\x81\x81" gives npos (one whole pair), while
  // "a\x81" gives 1.
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (leads.Contains(line[i])) {
      if (i + 1 == line.size()) return i;
      ++i;
    }
  }
  return std::string_view::npos;
}

Diagnostic TextTooLongRule(std::size_t line, std::size_t size, bool atLeast, std::size_t capacity) {
  return Said(line, Finding::kTextTooLong,
              "the text runs out of room here: it needs " +
                  std::string(atLeast ? "more than " : "") + std::to_string(size) +
                  " bytes once normalised, and only " + std::to_string(capacity) +
                  " fit (\"alias data buffer overflow\")",
              {"split the file or shorten it"});
}
