// A connection that the full server drops to make room must not run its endpoint: a /stop whose
// reply can no longer reach the page would end the session and lose its record.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "support/agent_process.h"
#include "support/raw_http.h"

namespace vantorix {
namespace {

using namespace std::chrono_literals;
using testing_support::AgentSandbox;
using testing_support::http_request;
using testing_support::kAgentPort;
using testing_support::kAllowedOrigin;
using testing_support::RawConnection;

// With this many open files the agent admits 64 connections (the rest is its reserve).
constexpr std::size_t kOpenFiles = 128;
constexpr int kFlood = 80;
const std::string kStoppedLine = "EXAM STOPPED";

int occurrences(const std::string& text, const std::string& what) {
  int n = 0;
  for (auto p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

// A large but valid body: reading and parsing it keeps the /stop connection waiting for its
// request for a while, which is when the flood may choose it.
std::string padded_body() {
  std::string body = R"({"pad": [0)";
  while (body.size() < 900 * 1024) body += ",0";
  return body + "]}";
}

TEST(DroppedRequest, StopIsAnsweredOrNotRunAtAll) {
  AgentSandbox box;
  box.set_open_file_limit(kOpenFiles);
  box.start();
  ASSERT_TRUE(AgentSandbox::wait_for_port(kAgentPort, 30s)) << box.console();
  const std::string body = padded_body();

  // How long such a POST takes to be read, parsed and answered (a target that is no endpoint
  // takes the same path up to its 404); the floods below come at moments spread over that time
  // and somewhat beyond, so that they meet the body's arrival, its parsing and the reply.
  std::chrono::steady_clock::duration slowest{};
  for (int i = 0; i < 3; ++i) {
    auto begun = std::chrono::steady_clock::now();
    auto r = http_request(kAgentPort, "POST", "/no-such-endpoint", {kAllowedOrigin}, body);
    ASSERT_EQ(r.status, 404) << r.raw.substr(0, 300);
    slowest = std::max(slowest, std::chrono::steady_clock::now() - begun);
  }

  std::string secret;
  int answered = 0, dropped = 0;
  const int trials = 32;
  for (int trial = 0; trial < trials; ++trial) {
    if (secret.empty()) {
      auto started = http_request(kAgentPort, "POST", "/start", {kAllowedOrigin, "X-Tab-Id: tab-1"},
                                  R"({"exam_id": "drop", "session_token": "t"})");
      ASSERT_EQ(started.status, 200) << started.raw;
      secret = started.json()["secret"];
    }
    RawConnection stop(kAgentPort);
    // Sent on its own thread, so that the flood can also come while the body is on its way; a
    // send cut short by the drop is one way of being dropped.
    std::atomic<bool> sent{true};
    std::thread sender([&] {
      try {
        stop.send("POST /stop HTTP/1.1\r\nHost: 127.0.0.1:47890\r\n" + kAllowedOrigin +
                  "\r\nX-Agent-Secret: " + secret + "\r\nContent-Type: application/json\r\n" +
                  "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
      } catch (const std::runtime_error&) {
        sent = false;
      }
    });
    std::this_thread::sleep_for(slowest * trial * 3 / (2 * trials));
    std::vector<std::unique_ptr<RawConnection>> flood;
    for (int i = 0; i < kFlood; ++i) flood.push_back(std::make_unique<RawConnection>(kAgentPort));
    sender.join();

    std::string reply = sent ? stop.read_all(20s) : "";
    flood.clear();
    if (reply.empty()) {
      ++dropped;
      continue;
    }
    auto parsed = testing_support::parse_reply(reply);
    ASSERT_EQ(parsed.status, 200) << reply.substr(0, 300);
    EXPECT_TRUE(parsed.json()["violations"].is_array()) << parsed.body;
    ++answered;
    secret.clear();
  }
  // The session still open (if the last /stop was dropped) ends now, with its reply.
  if (!secret.empty()) {
    auto last =
        http_request(kAgentPort, "POST", "/stop", {kAllowedOrigin, "X-Agent-Secret: " + secret});
    ASSERT_EQ(last.status, 200) << last.raw;
    ++answered;
  }
  EXPECT_GT(dropped, 0) << "no /stop was ever dropped: the flood did not reach the cap";
  EXPECT_GT(answered, 1) << "no /stop was answered before the flood";
  // Every stop that ran was answered: a stop run for a dropped connection logs a line too.
  EXPECT_EQ(occurrences(box.log_text(), kStoppedLine), answered)
      << answered << " answered, " << dropped << " dropped\n"
      << box.log_text();
}

}  // namespace
}  // namespace vantorix
