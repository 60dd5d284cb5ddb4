// assetgen OUTPUT_DIR: writes the game's generated textures, maps and models
// into OUTPUT_DIR (the assets folder beside the program).

#include "AssetGenerator.hpp"

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argc > 0 ? argv[0] : "assetgen");
    return 2;
  }
  try {
    const auto files = assetgen::generateAssets();
    if (const auto written = assetgen::writeAssets(argv[1], files); !written) {
      std::fprintf(stderr, "assetgen: %s\n", written.error().c_str());
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "assetgen: %s\n", e.what());
    return 1;
  }
  return 0;
}
