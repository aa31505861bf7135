// Names as mail systems compare them: ASCII letters without case.
#pragma once

#include <string>
#include <string_view>

/// name with its ASCII letters in lower case.
inline std::string Folded(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}
