// The Firefox session reader: the mozLz4 frame and the session JSON inside it. Any bytes give a
// result without a fault; an unpacked text is exactly the declared size and never above the cap;
// titles are valid UTF-8 and hosts are hosts alone. The input is also read as session JSON
// directly, so the JSON walk is fuzzed without the frame in front. The caps are the agent's own,
// so inputs reach the sizes a hostile file can have.
#include <lz4.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "platforms/browser_read_support.h"
#include "rules/firefox_session.h"
#include "rules/moz_lz4.h"
#include "rules/url_host.h"

namespace {

constexpr std::size_t kCap = vantorix::kMozLz4TextCap;

void check_tabs(const vantorix::SessionTabs& s) {
  if (s.error) FUZZ_CHECK(s.tabs.empty(), *s.error);
  for (const vantorix::SessionTab& t : s.tabs) {
    FUZZ_CHECK(vantorix::fuzz::valid_utf8(t.title), t.title);
    FUZZ_CHECK(t.host.find_first_of("/\\?#@ \t\r\n") == std::string::npos, t.host);
    if (!t.host.empty()) FUZZ_CHECK(vantorix::url_host("https://" + t.host) == t.host, t.host);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const vantorix::MozLz4Text text = vantorix::read_moz_lz4(bytes, kCap);
  if (text.error) {
    FUZZ_CHECK(text.text.empty(), *text.error);
  } else {
    std::size_t declared = 0;
    for (int i = 3; i >= 0; --i) declared = (declared << 8) | data[8 + i];
    FUZZ_CHECK(text.text.size() == declared && declared <= kCap, std::to_string(declared));
    check_tabs(vantorix::read_firefox_session(text.text));
  }
  check_tabs(vantorix::read_firefox_session(bytes));

  // Whatever is packed the way Firefox packs it unpacks to itself.
  if (size <= kCap) {
    std::string framed("mozLz40\0", 8);
    for (int i = 0; i < 4; ++i) framed += static_cast<char>((size >> (8 * i)) & 0xff);
    std::string block(static_cast<std::size_t>(LZ4_compressBound(static_cast<int>(size))), '\0');
    const int n = LZ4_compress_default(bytes.data(), block.data(), static_cast<int>(size),
                                       static_cast<int>(block.size()));
    FUZZ_CHECK(n > 0 || size == 0, "compression failed");
    framed.append(block.data(), static_cast<std::size_t>(n > 0 ? n : 0));
    const vantorix::MozLz4Text back = vantorix::read_moz_lz4(framed, kCap);
    if (size > 0) FUZZ_CHECK(!back.error && back.text == bytes, back.error.value_or("differs"));
  }
  return 0;
}
