// The art program of one module: draws its bitmaps (art::draw, in the
// module's art.cpp) and writes them into the folder given as the only
// argument.
#include <cstdio>
#include <exception>

#include "art/art.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
    return 2;
  }
  try {
    art::Sheet sheet;
    art::draw(sheet);
    sheet.write(argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
    return 1;
  }
  return 0;
}
