#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "monitoring/browser.h"
#include "monitoring/clipboard.h"
#include "platforms/platform_backend.h"

namespace vantorix {
namespace {

// A back-end whose scans and clipboard checks either fail or return fixed values.
class ScriptedBackend : public PlatformBackend {
 public:
  explicit ScriptedBackend(bool fail) : fail_(fail) {}
  bool check_single_instance() override { return true; }
  void release_single_instance() override {}
  Json scan_browser_tabs() override {
    if (fail_) throw std::runtime_error("wmctrl vanished");
    return Json({{"Chegg", {{"title", "Chegg"}, {"browser", "firefox"}, {"keyword", "chegg"}}}});
  }
  Json scan_all_window_titles() override {
    if (fail_) throw 42;
    return Json({{"Chegg", "Chegg"}});
  }
  bool check_clipboard_for_image() override {
    if (fail_) throw std::runtime_error("clipboard busy");
    return true;
  }
  Json check_clipboard_for_markdown() override {
    if (fail_) throw std::runtime_error("bad text");
    return Json({{"text_preview", "x"}, {"patterns", {"bold", "bold"}}, {"pattern_count", 2}});
  }
  std::string get_exe_path() override { return {}; }
  bool register_protocol(const std::string&) override { return false; }
  bool unregister_protocol(const std::string&) override { return false; }
  bool is_protocol_registered(const std::string&) override { return false; }
  std::vector<ExtensionDir> get_extension_search_paths() override { return {}; }

 private:
  bool fail_;
};

class DetectorWrappers : public testing::Test {
 protected:
  void use(bool fail) {
    backend_ = std::make_unique<ScriptedBackend>(fail);
    set_platform_for_testing(backend_.get());
  }
  void TearDown() override { set_platform_for_testing(nullptr); }
  std::unique_ptr<ScriptedBackend> backend_;
};

TEST_F(DetectorWrappers, PassTheBackendsResultsThrough) {
  use(false);
  EXPECT_EQ(scan_browser_tabs()["Chegg"]["keyword"], "chegg");
  EXPECT_EQ(scan_all_window_titles()["Chegg"], "Chegg");
  EXPECT_TRUE(check_clipboard_for_image());
  EXPECT_EQ(check_clipboard_for_markdown()["pattern_count"], 2);
}

TEST_F(DetectorWrappers, FailuresBecomeOneWarningAndTheNeutralValue) {
  use(true);
  testing::internal::CaptureStdout();
  Json tabs = scan_browser_tabs();
  Json titles = scan_all_window_titles();
  bool image = check_clipboard_for_image();
  Json markdown = check_clipboard_for_markdown();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(tabs.is_object() && tabs.empty());
  EXPECT_TRUE(titles.is_object() && titles.empty());
  EXPECT_FALSE(image);
  EXPECT_TRUE(markdown.is_null());
  for (const char* line : {"]   Warning: Browser scan error: wmctrl vanished\n",
                           "]   Warning: All-window scan error: unknown error\n",
                           "]   Warning: Clipboard image check error: clipboard busy\n",
                           "]   Warning: Clipboard markdown check error: bad text\n"}) {
    EXPECT_NE(out.find(line), std::string::npos) << line << "\nin:\n" << out;
  }
}

}  // namespace
}  // namespace vantorix
