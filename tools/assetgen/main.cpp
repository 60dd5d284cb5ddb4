// assetgen OUTPUT_DIR: writes the game's generated textures, maps and models
// into OUTPUT_DIR (the assets folder beside the program).
// assetgen --icon FILE [SIZE]: writes the program's desktop icon, a PNG of
// SIZE x SIZE pixels (default 256).

#include "AssetGenerator.hpp"
#include "Icon.hpp"
#include "Png.hpp"

#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

int main(int argc, char** argv) {
  const bool icon = (argc == 3 || argc == 4) && std::string_view(argv[1]) == "--icon";
  if (argc != 2 && !icon) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIR | --icon FILE [SIZE]\n", argc > 0 ? argv[0] : "assetgen");
    return 2;
  }
  try {
    if (icon) {
      const std::filesystem::path file(argv[2]);
      const int size = argc == 4 ? std::stoi(argv[3]) : assetgen::kIconSize;
      const assetgen::GeneratedFile png{file.filename().string(), assetgen::encodePng(assetgen::paintIcon(size))};
      if (const auto written = assetgen::writeAssets(file.parent_path(), {&png, 1}); !written) {
        std::fprintf(stderr, "assetgen: %s\n", written.error().c_str());
        return 1;
      }
      return 0;
    }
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
