// The checker's standard streams where platforms differ: whether a report
// goes to a terminal that wants colours, standard input and output as
// bytes, and a pipe whose reader is gone.
#pragma once

#include <cstdio>

/// True when out is a terminal and NO_COLOR is not set (or empty).
bool ColorsWanted(std::FILE* out);

/// Standard input, set to read bytes as they are (no CR LF translation).
std::FILE* BinaryStandardInput();

/// Sets stream to write bytes as they are (no LF to CR LF translation).
void WriteBytesAsTheyAre(std::FILE* stream);

/// Makes a write to a pipe whose reader is gone fail instead of ending the
/// process, so that a server sees its client go.
void IgnoreBrokenPipe();

/// True when the locale shows a valid UTF-8 character as one character
/// (its character set is UTF-8): text columns count it as one.
bool LocaleIsUtf8();
