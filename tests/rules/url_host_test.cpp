#include "rules/url_host.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace vantorix {
namespace {

TEST(UrlHost, KeepsOnlyTheLowerCasedHost) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"https://chat.openai.com/c/123?model=4#top", "chat.openai.com"},
      {"HTTPS://Chat.OpenAI.COM", "chat.openai.com"},
      {"http://user:secret@www.example.org:8080/path", "www.example.org"},
      {"http://a@b@evil.example/", "evil.example"},
      {"http://127.0.0.1:47391/chat.html?q=1#x", "127.0.0.1"},
      {"http://[::1]:8080/", "[::1]"},
      {"https://example.com?q=1", "example.com"},
      {"https://example.com#frag", "example.com"},
      {"https:\\\\example.com\\path", "example.com"},
      {"wss://socket.example.net/live", "socket.example.net"},
      {"ftp://files.example.com/x", "files.example.com"},
  };
  for (const auto& [url, host] : cases) EXPECT_EQ(url_host(url), host) << url;
}

TEST(UrlHost, AddressesWithoutANetworkHostGiveNothing) {
  for (const char* url :
       {"file:///home/student/answers.html", "about:blank", "about:newtab", "chrome://extensions/",
        "chrome-extension://abcdefghijklmnop/popup.html", "data:text/html,<title>ChatGPT</title>",
        "javascript:alert(1)", "moz-extension://x/y", "view-source:https://chat.openai.com/", "",
        "https", "https:", "https:/x.com", "https://", "https://:80/", "http://[::1/",
        "not a url at all", "http://exa mple.com/"}) {
    EXPECT_EQ(url_host(url), "") << url;
  }
}

TEST(UrlHost, AnOverlongHostIsNoHost) {
  EXPECT_EQ(url_host("https://" + std::string(300, 'a') + ".com/"), "");
  EXPECT_EQ(url_host("https://" + std::string(200, 'a') + ".com/"), std::string(200, 'a') + ".com");
}

}  // namespace
}  // namespace vantorix
