#include "support/tray_probe.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platforms/process_runner.h"

namespace vantorix::testing_support {
namespace fs = std::filesystem;

namespace {

constexpr std::chrono::seconds kToolLimit{30};
// Fewer matching pixels than this is noise, not a shield (the scaled icon has dozens).
constexpr int kShieldPixels = 10;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// xdotool getwindowgeometry --shell prints X=, Y=, WIDTH=, HEIGHT= lines in root coordinates.
std::optional<ScreenArea> window_geometry(const std::string& id) {
  RunResult r = run_program({"xdotool", "getwindowgeometry", "--shell", id}, kToolLimit);
  if (!r.ok()) return std::nullopt;
  ScreenArea area;
  int found = 0;
  for (const std::string& line : lines_of(r.output)) {
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq);
    const std::pair<const char*, int*> fields[] = {
        {"X", &area.x}, {"Y", &area.y}, {"WIDTH", &area.width}, {"HEIGHT", &area.height}};
    for (const auto& [name, field] : fields) {
      if (key != name) continue;
      *field = std::atoi(line.c_str() + eq + 1);
      ++found;
    }
  }
  if (found != 4) return std::nullopt;
  return area;
}

bool near(const unsigned char* pixel, const Rgb& colour, int tolerance) {
  return std::abs(pixel[0] - colour.r) <= tolerance && std::abs(pixel[1] - colour.g) <= tolerance &&
         std::abs(pixel[2] - colour.b) <= tolerance;
}

// Picks NAME=value out of the script's "export NAME=value" lines (values printed by printf %q;
// the session's own paths need no quoting).
std::string exported(const std::string& output, const std::string& name) {
  const std::string prefix = "export " + name + "=";
  for (const std::string& line : lines_of(output)) {
    if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
  }
  return "";
}

}  // namespace

std::vector<ScreenArea> visible_windows_of_class(const std::string& window_class) {
  std::vector<ScreenArea> areas;
  RunResult r =
      run_program({"xdotool", "search", "--onlyvisible", "--class", window_class}, kToolLimit);
  if (!r.ok()) return areas;
  for (const std::string& id : lines_of(r.output)) {
    if (auto area = window_geometry(id)) areas.push_back(*area);
  }
  return areas;
}

std::optional<ScreenArea> trayer_area() {
  std::optional<ScreenArea> largest;
  for (const ScreenArea& area : visible_windows_of_class("trayer")) {
    if (!largest || area.width * area.height > largest->width * largest->height) largest = area;
  }
  return largest;
}

bool take_screenshot(const fs::path& png) {
  RunResult r = run_program({"import", "-window", "root", png.string()}, kToolLimit);
  return r.ok() && fs::exists(png);
}

namespace {

// Counts the pixels of `area` (8-bit RGB triples from ImageMagick) for which `wanted` holds.
template <typename Wanted>
std::optional<int> count_in_area(const fs::path& png, const ScreenArea& area, Wanted wanted) {
  const std::string crop = std::to_string(area.width) + "x" + std::to_string(area.height) + "+" +
                           std::to_string(area.x) + "+" + std::to_string(area.y);
  RunResult r = run_program(
      {"convert", png.string(), "-crop", crop, "+repage", "-depth", "8", "rgb:-"}, kToolLimit);
  if (!r.ok()) return std::nullopt;
  int count = 0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(r.output.data());
  for (std::size_t i = 0; i + 3 <= r.output.size(); i += 3) {
    if (wanted(bytes + i)) ++count;
  }
  return count;
}

}  // namespace

std::optional<int> count_pixels(const fs::path& png, const ScreenArea& area,
                                std::span<const Rgb> colours, int tolerance) {
  return count_in_area(png, area, [&](const unsigned char* pixel) {
    for (const Rgb& colour : colours) {
      if (near(pixel, colour, tolerance)) return true;
    }
    return false;
  });
}

std::optional<int> count_coloured_pixels(const fs::path& png, const ScreenArea& area,
                                         int min_spread) {
  return count_in_area(png, area, [&](const unsigned char* pixel) {
    const auto [low, high] = std::minmax({pixel[0], pixel[1], pixel[2]});
    return high - low >= min_spread;
  });
}

bool TrayLook::shows_green() const { return green >= kShieldPixels && red == 0; }
bool TrayLook::shows_red() const { return red >= kShieldPixels && green == 0; }

std::string TrayLook::describe() const {
  std::ostringstream out;
  out << "screenshot " << screenshot.string();
  if (tray) {
    out << ", tray at " << tray->width << "x" << tray->height << "+" << tray->x << "+" << tray->y
        << ": " << green << " green and " << red << " red shield pixels";
  } else {
    out << ", no visible trayer window";
  }
  return out.str();
}

TrayLook look_at_tray(const fs::path& dir, const std::string& name) {
  TrayLook look;
  look.screenshot = dir / (name + ".png");
  look.tray = trayer_area();
  if (!look.tray || !take_screenshot(look.screenshot)) return look;
  look.green = count_pixels(look.screenshot, *look.tray, GREEN_SHIELD).value_or(0);
  look.red = count_pixels(look.screenshot, *look.tray, RED_SHIELD).value_or(0);
  return look;
}

bool move_pointer_to(int x, int y) {
  RunResult r = run_program(
      {"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y)}, kToolLimit);
  return r.ok();
}

bool click_at(int x, int y, int button) {
  RunResult r = run_program({"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y),
                             "click", std::to_string(button)},
                            kToolLimit);
  return r.ok();
}

DesktopWithoutTray::DesktopWithoutTray(const fs::path& session_script) : script_(session_script) {
  // Standard error joins the output, so a failed start says why. A start that fails on a
  // loaded machine is tried once more before the test gives up.
  RunResult r;
  for (int attempt = 0; attempt < 2; ++attempt) {
    r = run_program({"bash", "-c", "exec \"$0\" start 2>&1", script_.string()},
                    std::chrono::seconds(90));
    if (r.ok()) break;
    error_ += "desktop-session start failed (exit " + std::to_string(r.exit_code) +
              "): " + (r.error.empty() ? r.output : r.error) + "\n";
  }
  if (!r.ok()) return;
  error_.clear();
  session_dir_ = exported(r.output, "VANTORIX_DESKTOP_SESSION");
  display_ = exported(r.output, "DISPLAY");
  runtime_dir_ = exported(r.output, "XDG_RUNTIME_DIR");
  if (display_.empty()) error_ = "desktop-session start printed no DISPLAY: " + r.output;
}

DesktopWithoutTray::~DesktopWithoutTray() {
  // The script stops exactly the processes it recorded in its session folder.
  if (!session_dir_.empty()) run_program({script_.string(), "stop", session_dir_}, kToolLimit);
}

std::optional<long> resident_kb(int pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return std::nullopt;
}

}  // namespace vantorix::testing_support
