// The Chromium session-file reader: any bytes give a result without a fault, with at most one tab
// per command, titles that are valid UTF-8 and hosts that are hosts alone.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "rules/snss_session.h"
#include "rules/url_host.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const vantorix::SessionTabs s = vantorix::read_snss_session(bytes);
  if (s.error) {
    FUZZ_CHECK(s.tabs.empty(), *s.error);
    return 0;
  }
  // A tab needs a navigation command: 2 size bytes, an id and a pickle of at least 16 bytes.
  FUZZ_CHECK(s.tabs.size() <= size / 19, std::to_string(s.tabs.size()));
  for (const vantorix::SessionTab& t : s.tabs) {
    FUZZ_CHECK(vantorix::fuzz::valid_utf8(t.title), t.title);
    FUZZ_CHECK(t.host.size() <= 255, t.host);
    FUZZ_CHECK(t.host.find_first_of("/\\?#@ \t\r\n") == std::string::npos, t.host);
    // A host reads back as itself.
    if (!t.host.empty()) FUZZ_CHECK(vantorix::url_host("http://" + t.host + "/") == t.host, t.host);
  }
  return 0;
}
