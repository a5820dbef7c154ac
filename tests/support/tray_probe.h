#pragma once
#include <array>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vantorix::testing_support {

// A rectangle of the screen in root-window pixels.
struct ScreenArea {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  int centre_x() const { return x + width / 2; }
  int centre_y() const { return y + height / 2; }
  bool contains(const ScreenArea& other) const {
    return other.x >= x && other.y >= y && other.x + other.width <= x + width &&
           other.y + other.height <= y + height;
  }
};

struct Rgb {
  int r = 0;
  int g = 0;
  int b = 0;
};

// The flat fills of the drawn shield (outer and inner). The tray scales the 64x64 image down,
// but the inside of each flat area keeps its exact colour.
inline constexpr std::array<Rgb, 2> GREEN_SHIELD{{{34, 197, 94}, {74, 222, 128}}};
inline constexpr std::array<Rgb, 2> RED_SHIELD{{{239, 68, 68}, {248, 113, 113}}};

// Visible windows of the given X class (xdotool search --onlyvisible --class), with their
// places on the screen. Empty when there are none or xdotool fails.
std::vector<ScreenArea> visible_windows_of_class(const std::string& window_class);

// The tray host's panel: the largest visible trayer window.
std::optional<ScreenArea> trayer_area();

// The whole screen saved as a PNG (ImageMagick's import); false when it could not be taken.
bool take_screenshot(const std::filesystem::path& png);

// How many pixels of `area` in the PNG have one of `colours`, each channel within `tolerance`;
// nothing when the image cannot be read.
std::optional<int> count_pixels(const std::filesystem::path& png, const ScreenArea& area,
                                std::span<const Rgb> colours, int tolerance = 3);

// How many pixels of `area` in the PNG are clearly coloured: their strongest and weakest
// channels differ by at least `min_spread` (greys, black and white differ by little); nothing
// when the image cannot be read.
std::optional<int> count_coloured_pixels(const std::filesystem::path& png, const ScreenArea& area,
                                         int min_spread = 80);

// One look at the tray: the screenshot and the shield colours seen in the tray host's panel.
struct TrayLook {
  std::filesystem::path screenshot;
  std::optional<ScreenArea> tray;
  int green = 0;
  int red = 0;

  bool shows_green() const;  // a green shield and nothing red
  bool shows_red() const;    // a red shield and nothing green
  std::string describe() const;
};

// Takes a screenshot into `dir` under `name` and counts the shield colours in the tray.
TrayLook look_at_tray(const std::filesystem::path& dir, const std::string& name);

// Moves the pointer to (x, y) through the X test extension (xdotool).
bool move_pointer_to(int x, int y);

// Moves the pointer to (x, y) and clicks `button` through the X test extension (xdotool).
bool click_at(int x, int y, int button);

// A second X desktop (Xvfb and openbox) without a tray host, made by the desktop-session
// script and stopped when this object goes.
class DesktopWithoutTray {
 public:
  explicit DesktopWithoutTray(const std::filesystem::path& session_script);
  ~DesktopWithoutTray();
  DesktopWithoutTray(const DesktopWithoutTray&) = delete;
  DesktopWithoutTray& operator=(const DesktopWithoutTray&) = delete;

  // Empty when the desktop could not be started; error() says why.
  const std::string& display() const { return display_; }
  const std::string& runtime_dir() const { return runtime_dir_; }
  const std::string& error() const { return error_; }

 private:
  std::filesystem::path script_;
  std::string display_;
  std::string runtime_dir_;
  std::string session_dir_;
  std::string error_;
};

// The resident memory of a process in kB (VmRSS), or nothing when it cannot be read.
std::optional<long> resident_kb(int pid);

}  // namespace vantorix::testing_support
