// Parts of the generated old files that the shapes share: the two-byte
// characters of code page 932, and the mixes of dropped lines.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "shapes.h"

namespace shape_parts {

// Two-byte characters of code page 932; several have a second byte that is a
// backslash, an at sign, a grave accent or a vertical bar on its own.
inline constexpr std::array<std::string_view, 10> kKanji = {
    "\x95\x5C", "\x83\x5C", "\x81\x40", "\x88\x9F", "\x8E\x81",
    "\x82\xA0", "\x93\x60", "\xE0\x7C", "\x96\x5C", "\x89\xEF"};

/// An old file of size bytes of the mix shape's kind of dropped line, ending
/// in one alias.
std::string MixFile(Shape shape, std::size_t size);

}  // namespace shape_parts
