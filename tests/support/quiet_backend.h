#pragma once
// A back-end that finds nothing and registers nothing: tests derive from it and override only the
// look they judge.
#include <string>
#include <vector>

#include "platforms/platform_backend.h"

namespace vantorix::testing_support {

class QuietBackend : public PlatformBackend {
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

}  // namespace vantorix::testing_support
