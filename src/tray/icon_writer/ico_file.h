#pragma once
#include <string>
#include <vector>

#include "tray/common/shield_image.h"

namespace vantorix {

// The bytes of a Windows .ico file holding `images` in the order given: pictures of 256 pixels
// and more as PNG (what Windows reads for its largest icons), smaller ones as 32-bit DIBs with
// an AND mask that is set where the picture is fully transparent. Sizes above 256 are refused
// with std::invalid_argument, as the format cannot name them.
std::string ico_file(const std::vector<RgbaImage>& images);

// A PNG file of `image` (8-bit RGBA, no interlace).
std::string png_file(const RgbaImage& image);

}  // namespace vantorix
