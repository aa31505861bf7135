#include <string>

#include "files/new_file.h"

namespace {

// Leaves room for the rest of the name within the usual limit of 255 bytes.
constexpr std::size_t kMaxNameInTemp = 200;
constexpr std::string_view kNameBytes =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

}  // namespace

std::string TempFileName(std::string_view name, std::string_view random) {
  std::string temp = ".";
  temp += name.substr(0, kMaxNameInTemp);
  temp += ".aliasconv-";
  for (const char byte : random) temp += kNameBytes[static_cast<unsigned char>(byte) % kNameBytes.size()];
  temp += ".tmp";
  return temp;
}
