// Rules about single bytes the converter keeps, drops or stops at.
#pragma once

#include <cstddef>
#include <string_view>

#include "check/findings/diagnostic.h"
#include "check/reading/reading_record.h"
#include "common/lead_bytes.h"

/// zero-byte: a zero byte outside a comment fails the conversion.
Diagnostic ZeroByteRule(const ZeroByteSeen& zero);

/// carriage-return: a carriage return inside a token stays in it.
Diagnostic CarriageReturnRule(const CarriageReturnSeen& carriageReturn);

/// ctrl-z: the Ctrl-Z at column of line ends the input, and the bytes
/// after it (ignored) are not nothing.
Diagnostic CtrlZRule(std::size_t line, std::size_t column, std::size_t ignoredBytes);

/// lone-lead-byte: a definition (normalised as text) ends in a lead byte
/// with no second byte, which stands on line at source column column.
/// lastToken is the definition's last token, empty when it has none.
Diagnostic LoneLeadByteRule(std::size_t line, std::size_t column, char lead,
                            std::string_view lastToken, bool keptInToken);

/// Where a lead byte stands that ends line with no second byte, or npos.
std::size_t LoneLeadByteAtEnd(std::string_view line, const LeadByteSet& leads);

/// text-too-long: the normalised text reaches past capacity on line; it
/// needs size bytes, or more when atLeast.
Diagnostic TextTooLongRule(std::size_t line, std::size_t size, bool atLeast, std::size_t capacity);
