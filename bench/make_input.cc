// Writes a generated old alias file: make_input SHAPE SIZE PATH.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "shapes.h"

// Parses the shape name and size, builds the old file in memory with MakeOldFile and writes it to
// PATH in binary; a wrong argument count or an unknown shape prints the usage with every shape
// name and exits 1.
int main(int argc, char** argv) {
  Shape shape;
  if (argc != 4 || !ShapeByName(argv[1], &shape)) {
    std::string names;
    for (const Shape each : AllShapes()) {
      names += names.empty() ? "" : ", ";
      names += ShapeName(each);
    }
    std::fprintf(stderr, "usage: %s SHAPE SIZE PATH\nSHAPE: %s\n",
                 argc > 0 ? argv[0] : "make_input", names.c_str());
    return 1;
  }
  // strtoull gives 0 for a size that is not a number, without complaint.
  const std::string old = MakeOldFile(shape, std::strtoull(argv[2], nullptr, 10));
  std::FILE* file = std::fopen(argv[3], "wb");
  if (file == nullptr) {
    std::perror(argv[3]);
    return 1;
  }
  const bool written = std::fwrite(old.data(), 1, old.size(), file) == old.size();
  if (std::fclose(file) != 0 || !written) {
    std::perror(argv[3]);
    return 1;
  }
  return 0;
}
