// Columns of a byte on a line, counted the way each reader of a report
// counts them: compilers' display columns, UTF-16 code units.
#pragma once

#include <cstddef>
#include <string_view>

#include "common/lead_bytes.h"

/// The length of the valid UTF-8 character at text[i], or 0 when none
/// starts there.
std::size_t Utf8Length(std::string_view text, std::size_t i);

/// The column, from 1, that GCC shows for the byte of line at byteColumn
/// (from 0): a tab goes to the next multiple of 8, a valid UTF-8 character
/// takes one column when utf8, every other byte one. A byte inside a
/// character has the character's column; bytes past the end one each.
std::size_t DisplayColumn(std::string_view line, std::size_t byteColumn, bool utf8);

/// The column, from 1, in UTF-16 code units (as LSP and SARIF count) of the
/// byte of line at byteColumn (from 0): under a two-byte code page (leads
/// not empty) a lead byte and the byte after it are one unit; else a valid
/// UTF-8 character is one unit, or two above U+FFFF; any other byte is one.
/// A byte inside a character has the character's column, or for an end
/// (exclusive) the column after it.
std::size_t Utf16Column(std::string_view line, std::size_t byteColumn, const LeadByteSet& leads,
                        bool end = false);
