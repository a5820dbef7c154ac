// The wmctrl and xdotool output parsers: wmctrl's may only fail with std::runtime_error, every
// window they give is well formed, and what they give reads back the same when printed again in
// the tool's own format.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "core/utf8.h"
#include "fuzz_check.h"
#include "platforms/linux/window_parsing.h"

namespace {

using vantorix::ListedWindow;

bool has_space(std::string_view s) {
  return s.find_first_of(" \t\n\v\f\r") != std::string_view::npos;
}

void check_wmctrl(const std::string& text) {
  std::vector<ListedWindow> windows;
  try {
    windows = vantorix::parse_wmctrl_windows(text);
  } catch (const std::runtime_error&) {
    return;
  } catch (const std::exception& e) {
    FUZZ_CHECK(false, std::string(typeid(e).name()) + ": " + e.what());
  }
  std::string printed;
  for (const ListedWindow& w : windows) {
    FUZZ_CHECK(!w.wid.empty() && !has_space(w.wid), w.wid);
    FUZZ_CHECK(!w.title.empty() && w.title.find('\n') == std::string::npos, w.title);
    FUZZ_CHECK(w.pid && *w.pid > 0, text);
    printed += w.wid + "  0 " + std::to_string(*w.pid) + " host " + w.title + "\n";

    // The record: a lower-case title and process name, both still valid text.
    const vantorix::WindowEntry entry = vantorix::make_window_entry(
        w, [&](std::int64_t) -> std::optional<std::string> { return w.title; });
    FUZZ_CHECK(entry.title == w.title && entry.pid == w.pid, text);
    FUZZ_CHECK(entry.title_lower == vantorix::to_lower(w.title), text);
    FUZZ_CHECK(entry.process == entry.title_lower, text);
    FUZZ_CHECK(
        vantorix::code_point_count(entry.title_lower) == vantorix::code_point_count(entry.title),
        text);
    FUZZ_CHECK(vantorix::fuzz::valid_utf8(entry.title_lower), entry.title_lower);
  }
  // A last window without a process keeps the previous titles' trailing spaces inside the text.
  printed += "0x0 0 0 host -\n";
  FUZZ_CHECK(vantorix::parse_wmctrl_windows(printed) == windows, printed);
}

void check_window_ids(const std::string& text) {
  const std::vector<std::string> ids = vantorix::parse_window_ids(text);
  std::string printed;
  for (const std::string& id : ids) {
    FUZZ_CHECK(!id.empty() && id.find('\n') == std::string::npos, id);
    FUZZ_CHECK(vantorix::trim_space(id) == id, id);
    printed += id + "\n";
  }
  FUZZ_CHECK(vantorix::parse_window_ids(printed) == ids, printed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The back-end decodes the tools' output before parsing it.
  const std::string text =
      vantorix::decode_utf8_lossy(std::string_view(reinterpret_cast<const char*>(data), size));
  check_wmctrl(text);
  check_window_ids(text);
  return 0;
}
