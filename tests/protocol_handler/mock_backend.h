#pragma once
#include <gmock/gmock.h>

#include "platforms/platform_backend.h"

namespace vantorix::testing_support {

class MockBackend : public PlatformBackend {
 public:
  MOCK_METHOD(bool, check_single_instance, (), (override));
  MOCK_METHOD(void, release_single_instance, (), (override));
  MOCK_METHOD(Json, scan_browser_tabs, (), (override));
  MOCK_METHOD(Json, scan_all_window_titles, (), (override));
  MOCK_METHOD(bool, check_clipboard_for_image, (), (override));
  MOCK_METHOD(Json, check_clipboard_for_markdown, (), (override));
  MOCK_METHOD(std::string, get_exe_path, (), (override));
  MOCK_METHOD(bool, register_protocol, (const std::string&), (override));
  MOCK_METHOD(bool, unregister_protocol, (const std::string&), (override));
  MOCK_METHOD(bool, is_protocol_registered, (const std::string&), (override));
  MOCK_METHOD(std::vector<ExtensionDir>, get_extension_search_paths, (), (override));
};

// Makes get_platform() answer with `backend` until destroyed.
class ScopedBackend {
 public:
  explicit ScopedBackend(PlatformBackend* backend) { set_platform_for_testing(backend); }
  ~ScopedBackend() { set_platform_for_testing(nullptr); }
  ScopedBackend(const ScopedBackend&) = delete;
  ScopedBackend& operator=(const ScopedBackend&) = delete;
};

}  // namespace vantorix::testing_support
