// The byte values the old format's rules name, and the classes the rules put
// them in: the one place every reader of the format (the normaliser, the
// text-mode input, the run finders, the checker) takes them from.
#pragma once

namespace oldformat {

inline constexpr char kZeroByte = '\0';
inline constexpr char kTab = '\t';
inline constexpr char kLineFeed = '\n';
inline constexpr char kCarriageReturn = '\r';
inline constexpr char kEndOfFile = '\x1A';  // Ctrl-Z: ends the input
inline constexpr char kBlank = ' ';
inline constexpr char kNumberSign = '#';
inline constexpr char kComma = ',';
inline constexpr char kColon = ':';
inline constexpr char kBackslash = '\\';

/// A blank or a tab: dropped unless escaped.
constexpr bool IsBlank(char b) { return b == kBlank || b == kTab; }

/// A comma or a colon: what separates the tokens of a definition.
constexpr bool IsDelimiter(char b) { return b == kComma || b == kColon; }

/// The bytes a run of what the rules drop without a trace can begin with.
constexpr bool MayBeDropped(char b) { return IsBlank(b) || b == kLineFeed || b == kNumberSign; }

}  // namespace oldformat
