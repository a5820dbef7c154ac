#include "platforms/linux/kwin_windows.h"

#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <set>
#include <stdexcept>

#include "core/log_excerpt.h"
#include "core/logger.h"
#include "platforms/linux/dbus_bus.h"
#include "platforms/linux/kwin_exchange.h"

namespace vantorix {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kReuseFor = 1s;

std::atomic<bool> g_failing{false};
std::mutex g_once_mutex;
std::set<std::string> g_warned_once;

void warn_failure(const std::string& reason) {
  if (g_failing.exchange(true)) return;
  log("  Warning: KWin window listing failed: " + excerpt_for_log(reason));
}

// Logs `text` the first time its kind is seen in this process.
void warn_once(const std::string& kind, const std::string& text) {
  {
    std::lock_guard lock(g_once_mutex);
    if (!g_warned_once.insert(kind).second) return;
  }
  log("  Warning: KWin window listing: " + excerpt_for_log(text));
}

// A problem's kind: its text without the figures in it.
std::string kind_of(const std::string& problem) {
  std::string kind;
  for (char c : problem) {
    if (c < '0' || c > '9') kind += c;
  }
  return kind;
}

// The agent's own folder for scripts, mode 0700, made once (again if it was removed).
fs::path script_folder() {
  static std::mutex mutex;
  static fs::path folder;
  std::lock_guard lock(mutex);
  std::error_code ec;
  if (!folder.empty() && fs::is_directory(folder, ec)) return folder;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  fs::path base =
      runtime != nullptr && *runtime != '\0' ? fs::path(runtime) : fs::temp_directory_path();
  std::string pattern = (base / "vantorix-kwin-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot make a private folder for the KWin script in " +
                             base.string());
  }
  folder = pattern;
  return folder;
}

// A name no other listing of this process or of another agent uses at the same time.
std::string plugin_name() {
  static std::atomic<unsigned> counter{0};
  return "vantorix-listing-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
}

// Writes the script, runs it and removes the file again.
KwinReply exchange(std::chrono::milliseconds wait) {
  DbusBus bus = DbusBus::open_session(1s);
  const std::string plugin = plugin_name();
  const fs::path file = script_folder() / (plugin + ".js");
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << kwin_listing_script(bus.unique_name());
    if (!out.flush()) throw std::runtime_error("cannot write " + file.string());
  }
  struct Remove {
    fs::path file;
    ~Remove() {
      std::error_code ec;
      fs::remove(file, ec);
    }
  } remove{file};
  return run_kwin_script(bus, file, plugin, wait);
}

struct Reused {
  Clock::time_point at;
  std::vector<WindowEntry> windows;
};

}  // namespace

std::optional<KwinListing> read_kwin_listing(std::chrono::milliseconds wait) {
  KwinReply reply;
  try {
    reply = exchange(wait);
  } catch (const std::exception& e) {
    warn_failure(e.what());
    return std::nullopt;
  }
  if (reply.answers > 1) {
    warn_once("twice", "KWin answered " + std::to_string(reply.answers) +
                           " times; the first answer is used");
  }
  if (reply.too_large) {
    warn_failure("KWin's answer is larger than " + std::to_string(kMaxKwinReplyBytes) + " bytes");
    return std::nullopt;
  }
  KwinListing listing;
  try {
    listing = parse_kwin_listing(reply.text);
  } catch (const std::exception& e) {
    warn_failure(e.what());
    return std::nullopt;
  }
  g_failing.store(false);
  for (const std::string& problem : listing.problems) warn_once(kind_of(problem), problem);
  return listing;
}

std::optional<std::vector<WindowEntry>> list_kwin_windows(const ProcessNameLookup& name_of) {
  thread_local std::optional<Reused> last;
  if (last && Clock::now() - last->at < kReuseFor) {
    std::vector<WindowEntry> windows = std::move(last->windows);
    last.reset();
    return windows;
  }
  last.reset();
  auto listing = read_kwin_listing();
  if (!listing) return std::nullopt;
  std::vector<WindowEntry> windows;
  windows.reserve(listing->windows.size());
  for (auto& w : listing->windows) windows.push_back(make_window_entry(std::move(w), name_of));
  last = Reused{Clock::now(), windows};
  return windows;
}

bool kwin_on_session_bus() {
  try {
    DbusBus bus = DbusBus::open_session(1s);
    DbusMessage reply = bus.call(
        {"org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner"},
        1s, "s", "org.kde.KWin");
    int has = 0;
    return sd_bus_message_read(reply.get(), "b", &has) >= 0 && has != 0;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace vantorix
