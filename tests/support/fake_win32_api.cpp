#include "support/fake_win32_api.h"

#include <algorithm>
#include <cctype>

namespace vantorix::testing_support {

std::string FakeWin32Api::fold(const std::string& text) {
  std::string out = text;
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

void FakeWin32Api::fail(std::uint32_t code) {
  throw Win32Error(code, "[WinError " + std::to_string(code) + "] fake failure");
}

Win32Api::MutexResult FakeWin32Api::create_named_mutex(const std::string& name) {
  if (mutex_error != 0) fail(mutex_error);
  const std::string key = fold(name);
  MutexResult result;
  result.already_existed = mutex_handles(name) > 0;
  result.handle = next_handle_++;
  open_mutexes_[result.handle] = key;
  return result;
}

void FakeWin32Api::close_handle(Handle handle) {
  if (open_mutexes_.erase(handle) == 0) fail(kInvalidHandle);
}

int FakeWin32Api::mutex_handles(const std::string& name) const {
  const std::string key = fold(name);
  return static_cast<int>(std::count_if(open_mutexes_.begin(), open_mutexes_.end(),
                                        [&](const auto& entry) { return entry.second == key; }));
}

Win32Api::Handle FakeWin32Api::create_key(const std::string& path) {
  const std::string key = fold(path);
  if (unwritable_keys.count(key) != 0) fail(kAccessDenied);
  // Like RegCreateKeyEx, every missing key on the way is made.
  for (std::size_t pos = key.find('\\'); pos != std::string::npos; pos = key.find('\\', pos + 1)) {
    keys_.try_emplace(key.substr(0, pos));
  }
  keys_.try_emplace(key);
  Handle h = next_handle_++;
  open_keys_[h] = key;
  return h;
}

Win32Api::Handle FakeWin32Api::open_key_for_reading(const std::string& path) {
  const std::string key = fold(path);
  if (keys_.count(key) == 0) fail(kFileNotFound);
  Handle h = next_handle_++;
  open_keys_[h] = key;
  return h;
}

void FakeWin32Api::set_string_value(Handle key, const std::string& name, const std::string& data) {
  auto it = open_keys_.find(key);
  if (it == open_keys_.end()) fail(kInvalidHandle);
  keys_[it->second].values[fold(name)] = data;
}

std::string FakeWin32Api::query_string_value(Handle key, const std::string& name) {
  auto it = open_keys_.find(key);
  if (it == open_keys_.end()) fail(kInvalidHandle);
  const Key& k = keys_.at(it->second);
  auto v = k.values.find(fold(name));
  if (v == k.values.end()) fail(kFileNotFound);
  if (!v->second) fail(kUnsupportedType);
  return *v->second;
}

void FakeWin32Api::close_key(Handle key) {
  if (open_keys_.erase(key) == 0) fail(kInvalidHandle);
}

void FakeWin32Api::delete_key(const std::string& path) {
  const std::string key = fold(path);
  if (keys_.count(key) == 0) fail(kFileNotFound);
  auto next = keys_.upper_bound(key);
  if (next != keys_.end() && next->first.rfind(key + "\\", 0) == 0) fail(kAccessDenied);
  keys_.erase(key);
}

void FakeWin32Api::set_number_value(const std::string& path, const std::string& name,
                                    std::uint32_t) {
  keys_[fold(path)].values[fold(name)] = std::nullopt;
}

std::optional<std::string> FakeWin32Api::value(const std::string& path,
                                               const std::string& name) const {
  auto k = keys_.find(fold(path));
  if (k == keys_.end()) return std::nullopt;
  auto v = k->second.values.find(fold(name));
  if (v == k->second.values.end()) return std::nullopt;
  return v->second;
}

bool FakeWin32Api::key_exists(const std::string& path) const {
  return keys_.count(fold(path)) != 0;
}

void FakeWin32Api::for_each_process(
    const std::function<void(std::uint32_t, const std::string&)>& visit) {
  if (snapshot_fails) fail(kAccessDenied);
  for (const auto& [pid, name] : processes) visit(pid, name);
}

std::vector<Win32Api::MonitorInfo> FakeWin32Api::display_monitors() {
  if (monitors_error != 0) fail(monitors_error);
  return monitors;
}

std::vector<Win32Api::DisplayPath> FakeWin32Api::active_display_paths() {
  if (display_paths_error != 0) fail(display_paths_error);
  return display_paths;
}

std::optional<std::string> FakeWin32Api::machine_string_value(const std::string& path,
                                                              const std::string& name) {
  if (machine_error != 0) fail(machine_error);
  for (const auto& [where, data] : machine_values) {
    if (fold(where) == fold(path + "\\" + name)) return data;
  }
  return std::nullopt;
}

std::optional<std::uint32_t> FakeWin32Api::machine_dword_value(const std::string& path,
                                                               const std::string& name) {
  if (machine_error != 0) fail(machine_error);
  for (const auto& [where, data] : machine_dwords) {
    if (fold(where) == fold(path + "\\" + name)) return data;
  }
  return std::nullopt;
}

std::optional<std::uint32_t> FakeWin32Api::user_dword_value(const std::string& path,
                                                            const std::string& name) {
  for (const auto& [where, data] : user_dwords) {
    if (fold(where) == fold(path + "\\" + name)) return data;
  }
  return std::nullopt;
}

std::string FakeWin32Api::user_name() { return user; }

int FakeWin32Api::system_metric(int index) {
  auto it = metrics.find(index);
  return it == metrics.end() ? 0 : it->second;
}

std::string FakeWin32Api::module_file_name() { return exe_path; }

bool FakeWin32Api::remote_debugger_present() {
  if (remote_debugger_error != 0) fail(remote_debugger_error);
  return remote_debugger;
}

std::vector<std::string> FakeWin32Api::loaded_module_paths() {
  if (modules_error != 0) fail(modules_error);
  return modules;
}

std::uint32_t FakeWin32Api::verify_own_signature() {
  if (signature_error != 0) fail(signature_error);
  return signature_result;
}

std::optional<std::string> FakeWin32Api::environment(const std::string& name) {
  auto it = env.find(name);
  if (it == env.end()) return std::nullopt;
  return it->second;
}

std::string FakeWin32Api::profile_folder() { return profile; }

}  // namespace vantorix::testing_support

namespace vantorix::testing_support {

void FakeWin32Api::enum_windows(const std::function<void(Handle)>& visit) {
  std::size_t visited = 0;
  for (const Window& w : windows) {
    if (enum_error != 0 && visited == enum_fails_after) fail(enum_error);
    if (before_visit) before_visit(w);
    visit(w.hwnd);
    ++visited;
  }
  if (enum_error != 0 && visited == enum_fails_after) fail(enum_error);
}

namespace {
const FakeWin32Api::Window& live_window(const std::vector<FakeWin32Api::Window>& windows,
                                        Win32Api::Handle hwnd) {
  for (const auto& w : windows) {
    if (w.hwnd == hwnd && !w.destroyed) return w;
  }
  throw Win32Error(FakeWin32Api::kInvalidWindowHandle, "[WinError 1400] fake failure");
}
}  // namespace

bool FakeWin32Api::is_window_visible(Handle window) { return live_window(windows, window).visible; }

std::string FakeWin32Api::window_text(Handle window) { return live_window(windows, window).title; }

std::uint32_t FakeWin32Api::window_process_id(Handle window) {
  return live_window(windows, window).pid;
}

// --- windows kept out of screen capture ---
std::uint32_t FakeWin32Api::window_display_affinity(Handle window) {
  const std::uint32_t affinity = live_window(windows, window).affinity;
  for (Window& w : windows) {
    if (w.hwnd == window && w.closes_after_affinity) w.destroyed = true;
  }
  return affinity;
}

std::uint32_t FakeWin32Api::window_ex_style(Handle window) {
  return live_window(windows, window).ex_style;
}

Win32Api::Handle FakeWin32Api::window_owner(Handle window) {
  for (const auto& w : windows) {
    if (w.hwnd == window && !w.destroyed) return w.owner;
  }
  return 0;
}

std::string FakeWin32Api::process_image_name(std::uint32_t pid) {
  ++image_name_lookups;
  for (const auto& [id, name] : processes) {
    if (id == pid) return name;
  }
  fail(87);  // OpenProcess on an identifier that names no process: invalid parameter
}

std::string FakeWin32Api::process_image_path(std::uint32_t pid) {
  for (const auto& [id, name] : processes) {
    if (id != pid) continue;
    auto found = image_paths.find(pid);
    if (found == image_paths.end()) fail(kAccessDenied);
    return found->second;
  }
  fail(87);
}

std::chrono::system_clock::time_point FakeWin32Api::process_start_time(std::uint32_t pid) {
  auto found = start_times.find(pid);
  if (found == start_times.end()) fail(87);
  return found->second;
}

std::string FakeWin32Api::process_command_line(std::uint32_t pid) {
  for (const auto& [id, name] : processes) {
    if (id != pid) continue;
    auto found = command_lines.find(pid);
    if (found == command_lines.end()) fail(kAccessDenied);
    return found->second;
  }
  fail(87);  // no such process
}

void FakeWin32Api::block_openings() {
  std::lock_guard<std::mutex> hold(clip_lock_);
  openings_blocked_ = true;
}

void FakeWin32Api::release_openings() {
  {
    std::lock_guard<std::mutex> hold(clip_lock_);
    openings_blocked_ = false;
  }
  clip_changed_.notify_all();
}

void FakeWin32Api::open_clipboard() {
  std::unique_lock<std::mutex> hold(clip_lock_);
  if (openings_blocked_) {
    // A hanging opening ends once released and the clipboard is free: the late openings that
    // were released together then all succeed, one after another, whatever the scheduling.
    clip_changed_.wait(hold, [&] { return !openings_blocked_ && !clip_owner_; });
  }
  if (clipboard_held_elsewhere || clip_owner_) fail(kAccessDenied);
  clip_owner_ = std::this_thread::get_id();
  ++openings_;
}

void FakeWin32Api::require_opener(std::unique_lock<std::mutex>&) {
  if (clip_owner_ == std::this_thread::get_id()) return;
  ++wrong_thread_calls_;
  fail(kClipboardNotOpen);
}

void FakeWin32Api::close_clipboard() {
  {
    std::unique_lock<std::mutex> hold(clip_lock_);
    require_opener(hold);
    clip_owner_.reset();
  }
  clip_changed_.notify_all();
}

bool FakeWin32Api::clipboard_format_available(unsigned format) {
  std::unique_lock<std::mutex> hold(clip_lock_);
  require_opener(hold);
  if (format_check_error != 0) fail(format_check_error);
  return clipboard.count(format) != 0;
}

namespace {
// Valid UTF-8 as UTF-16LE with a terminating NUL unit, the form of CF_UNICODETEXT.
std::string utf16le_with_nul(const std::string& utf8) {
  std::string out;
  out.reserve(utf8.size() * 2 + 2);
  auto unit = [&](std::uint32_t u) {
    out.push_back(static_cast<char>(u & 0xFF));
    out.push_back(static_cast<char>(u >> 8));
  };
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    const int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    std::uint32_t cp = n == 1 ? b : b & (0x7F >> n);
    for (int k = 1; k < n && i + k < utf8.size(); ++k) {
      cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    }
    i += n;
    if (cp >= 0x10000) {
      unit(0xD800 + ((cp - 0x10000) >> 10));
      unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      unit(cp);
    }
  }
  unit(0);
  return out;
}
}  // namespace

std::string FakeWin32Api::clipboard_bytes(unsigned format, std::size_t max_bytes) {
  std::unique_lock<std::mutex> hold(clip_lock_);
  require_opener(hold);
  if (read_hang_) {
    ++reads_hanging_;
    clip_changed_.wait_for(hold, *read_hang_, [&] { return !read_hang_; });
    --reads_hanging_;
  }
  auto it = clipboard.find(format);
  if (it == clipboard.end() || !it->second) fail(kNotFound);
  if (format != kUnicodeText) return it->second->substr(0, max_bytes);
  ++texts_read_;
  return utf16le_with_nul(*it->second).substr(0, max_bytes);
}

void FakeWin32Api::hang_reads(std::chrono::milliseconds at_most) {
  std::lock_guard<std::mutex> hold(clip_lock_);
  read_hang_ = at_most;
}

void FakeWin32Api::release_reads() {
  {
    std::lock_guard<std::mutex> hold(clip_lock_);
    read_hang_.reset();
  }
  clip_changed_.notify_all();
}

int FakeWin32Api::reads_hanging() const {
  std::lock_guard<std::mutex> hold(clip_lock_);
  return reads_hanging_;
}

bool FakeWin32Api::clipboard_open() const {
  std::lock_guard<std::mutex> hold(clip_lock_);
  return clip_owner_.has_value();
}

int FakeWin32Api::clipboard_openings() const {
  std::lock_guard<std::mutex> hold(clip_lock_);
  return openings_;
}

int FakeWin32Api::texts_read() const {
  std::lock_guard<std::mutex> hold(clip_lock_);
  return texts_read_;
}

int FakeWin32Api::wrong_thread_calls() const {
  std::lock_guard<std::mutex> hold(clip_lock_);
  return wrong_thread_calls_;
}

}  // namespace vantorix::testing_support
