// TEMPORARY: lets the tree link until the Linux back-end lands. Delete when replacing.
#include <stdexcept>

#include "platforms/platform_backend.h"
#include "platforms/process_list.h"
#include "platforms/process_runner.h"

namespace vantorix {
namespace {
class InterimBackend : public PlatformBackend {
 public:
  bool check_single_instance() override { return true; }
  void release_single_instance() override {}
  Json scan_browser_tabs() override { return Json::object(); }
  Json scan_all_window_titles() override { return Json::object(); }
  bool check_clipboard_for_image() override { return false; }
  Json check_clipboard_for_markdown() override { return nullptr; }
  std::string get_exe_path() override { return {}; }
  bool register_protocol(const std::string&) override { return false; }
  bool unregister_protocol(const std::string&) override { return false; }
  bool is_protocol_registered(const std::string&) override { return false; }
  std::vector<ExtensionDir> get_extension_search_paths() override { return {}; }
};
class InterimProcesses : public ProcessSource {
 public:
  void for_each(const std::function<void(const ProcessInfo&)>&) override {}
};
}  // namespace
PlatformBackend* make_platform_backend() { return new InterimBackend(); }
std::string get_platform_name() { return "Linux"; }
ProcessSource& system_processes() {
  static InterimProcesses p;
  return p;
}
std::optional<std::string> process_name_of(std::int64_t) { return std::nullopt; }
RunResult run_program(const std::vector<std::string>&, std::chrono::milliseconds, std::size_t) {
  return {};
}
}  // namespace vantorix
