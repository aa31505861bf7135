#include <string>

#include "newformat/new_file.h"

namespace {

// Leaves room for the rest of the name within the usual limit of 255 bytes.
constexpr std::size_t kMaxNameInTemp = 200;

}  // namespace

std::string TempFilePath(std::string_view folder, std::string_view name, unsigned long pid,
                         int attempt) {
  std::string path(folder);
  path += '.';
  path += name.substr(0, kMaxNameInTemp);
  path += ".aliasconv-" + std::to_string(pid) + '-' + std::to_string(attempt) + ".tmp";
  return path;
}
