/*
 * Builds temporary file names by turning random bytes into letters and digits.
 */
#include <string>

#include "files/new_file.h"

namespace {

constexpr std::string_view kNameBytes =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

}  // namespace

// Each byte picks one of 62 characters by remainder, so byte 65 gives 65 % 62 = 3, which is 'D'.
std::string TempNameSuffix(std::string_view random) {
  std::string suffix = ".aliasconv-";
  for (const char byte : random) {
    suffix += kNameBytes[static_cast<unsigned char>(byte) % kNameBytes.size()];
  }
  return suffix + ".tmp";
}

std::string TempFileName(std::string_view name, std::string_view random) {
  // The leading dot hides the file, and cutting name to kMaxNameInTemp bounds the total length.
  return '.' + std::string(name.substr(0, kMaxNameInTemp)) + TempNameSuffix(random);
}
