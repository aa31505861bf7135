// Lines that a two-byte code page would read otherwise than a file read with
// no code page: a byte that is a backslash, '#', ',' or ':' on its own is the
// second byte of a character there.
#pragma once

#include <string>
#include <string_view>
#include <vector>

/// True when bytes are well-formed UTF-8 (which no two-byte code page file
/// of such lines is).
bool IsValidUtf8(std::string_view bytes);

/// The built-in two-byte code pages under which line, read from its start,
/// has a character whose second byte is '\\', '#', ',' or ':' before any
/// comment; empty when none has. *pair is set to the first such pair.
std::vector<unsigned> CodePagesReadingOtherwise(std::string_view line, std::string* pair);
