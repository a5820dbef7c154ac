// Writes the programs' icon at build time: the tray's shield at the sizes Explorer, the taskbar
// and the installer ask for, in one .ico file. A program of the build machine, so that the
// cross build needs no Windows to run it.
// Usage: vantorix-icon-writer OUT.ico [PREVIEW_PREFIX]   (the prefix also writes PREFIX-<n>.png)
#include <cstdio>
#include <exception>
#include <fstream>
#include <string>
#include <vector>

#include "tray/common/shield_image.h"
#include "tray/icon_writer/ico_file.h"

namespace {

constexpr int kSizes[] = {16, 32, 48, 256};

bool write(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s OUT.ico [PREVIEW_PREFIX]\n", argv[0]);
    return 2;
  }
  try {
    std::vector<vantorix::RgbaImage> images;
    for (int size : kSizes) images.push_back(vantorix::draw_shield_sized("green", size));
    if (!write(argv[1], vantorix::ico_file(images))) {
      std::fprintf(stderr, "cannot write %s\n", argv[1]);
      return 1;
    }
    if (argc == 3) {
      for (const auto& image : images) {
        const std::string path = std::string(argv[2]) + "-" + std::to_string(image.size()) + ".png";
        if (!write(path, vantorix::png_file(image))) {
          std::fprintf(stderr, "cannot write %s\n", path.c_str());
          return 1;
        }
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "icon writer: %s\n", e.what());
    return 1;
  }
  return 0;
}
