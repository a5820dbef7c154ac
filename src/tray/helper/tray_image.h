#pragma once
#include <QImage>
#include <string>

namespace vantorix {

// The 64x64 RGBA shield: green with a white tick for "green", red with a white cross for any
// other value. A null image after logging when drawing fails. Needs no QApplication, so it may
// run on any thread.
QImage create_image(const std::string& color = "green");

}  // namespace vantorix
