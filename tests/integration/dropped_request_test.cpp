// A connection that the full server drops to make room must not run its endpoint: a /stop whose
// reply can no longer reach the page would end the session and lose its record. Both outcomes
// are arranged on their own; trials at spread moments then check only that rule.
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
using testing_support::RawReply;

// With this many open files the agent admits 64 connections (the rest is its reserve).
constexpr std::size_t kOpenFiles = 128;
constexpr int kFlood = 80;
const std::string kStoppedLine = "EXAM STOPPED";
const std::string kEpisodeLine = "Connection limit reached";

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

// The agent under test, with a session started; /start is sent again when the agent, still
// closing the connections of an earlier flood, had no room for it (no reply: it never ran).
class DroppedRequest : public ::testing::Test {
 protected:
  void SetUp() override {
    box_.set_open_file_limit(kOpenFiles);
    box_.start();
    ASSERT_TRUE(AgentSandbox::wait_for_port(kAgentPort, 30s)) << box_.console();
  }

  std::string start_session() {
    for (int attempt = 0; attempt < 50; ++attempt) {
      auto started = http_request(kAgentPort, "POST", "/start", {kAllowedOrigin, "X-Tab-Id: tab-1"},
                                  R"({"exam_id": "drop", "session_token": "t"})");
      if (started.status == 200) return started.json()["secret"].get<std::string>();
      EXPECT_EQ(started.status, 0) << started.raw;
      std::this_thread::sleep_for(100ms);
    }
    ADD_FAILURE() << "/start never answered";
    return {};
  }

  std::string stop_head(const std::string& secret) const {
    return "POST /stop HTTP/1.1\r\nHost: 127.0.0.1:47890\r\n" + kAllowedOrigin +
           "\r\nX-Agent-Secret: " + secret + "\r\nContent-Type: application/json\r\n" +
           "Content-Length: " + std::to_string(body_.size()) + "\r\n\r\n";
  }

  int stops_logged() const { return occurrences(box_.log_text(), kStoppedLine); }

  AgentSandbox box_;
  const std::string body_ = padded_body();
};

// Without a flood the stop is answered, and it ran once.
TEST_F(DroppedRequest, AStopWithoutAFloodIsAnswered) {
  const std::string secret = start_session();
  ASSERT_FALSE(secret.empty());
  RawConnection stop(kAgentPort);
  stop.send(stop_head(secret) + body_);
  auto reply = testing_support::parse_reply(stop.read_all(30s));
  ASSERT_EQ(reply.status, 200) << reply.raw.substr(0, 300);
  EXPECT_TRUE(reply.json()["violations"].is_array()) << reply.body;
  EXPECT_EQ(stops_logged(), 1);
}

// A flood that comes while the stop's body is still on its way drops the stop's connection (it
// waited longest), and the stop never runs: the session goes on and its secret still ends it.
TEST_F(DroppedRequest, AStopWhoseFloodComesBeforeItsBodyIsDroppedAndNeverRuns) {
  const std::string secret = start_session();
  ASSERT_FALSE(secret.empty());
  RawConnection stop(kAgentPort);
  stop.send(stop_head(secret) + body_.substr(0, body_.size() / 2));
  // More connections than the agent admits: every connection waiting before them is dropped.
  std::vector<std::unique_ptr<RawConnection>> flood;
  for (int i = 0; i < kFlood; ++i) flood.push_back(std::make_unique<RawConnection>(kAgentPort));
  try {
    stop.send(body_.substr(body_.size() / 2));
  } catch (const std::runtime_error&) {
    // cut short by the drop
  }
  EXPECT_EQ(stop.read_all(30s), "") << "the dropped stop was answered";
  flood.clear();
  EXPECT_NE(box_.log_text().find(kEpisodeLine), std::string::npos) << box_.log_text();
  EXPECT_EQ(stops_logged(), 0) << box_.log_text();

  RawReply status = http_request(kAgentPort, "GET", "/status", {kAllowedOrigin, "X-Tab-Id: tab-1"});
  for (int attempt = 0; status.status == 0 && attempt < 50; ++attempt) {
    std::this_thread::sleep_for(100ms);
    status = http_request(kAgentPort, "GET", "/status", {kAllowedOrigin, "X-Tab-Id: tab-1"});
  }
  ASSERT_EQ(status.status, 200) << status.raw;
  EXPECT_EQ(status.json()["exam_active"], true);
  auto last =
      http_request(kAgentPort, "POST", "/stop", {kAllowedOrigin, "X-Agent-Secret: " + secret});
  EXPECT_EQ(last.status, 200) << last.raw;
  EXPECT_EQ(stops_logged(), 1);
}

// Floods at moments spread over the time such a POST takes to be read, parsed and answered (and
// somewhat beyond), meeting the body's arrival, its parsing and the reply. Whichever way each
// trial goes, every stop that ran was answered and logged once: a stop run for a dropped
// connection would log a line without a reply.
TEST_F(DroppedRequest, EveryStopThatRanWasAnsweredWhenTheFloodComes) {
  // A target that is no endpoint takes the same path up to its 404.
  std::chrono::steady_clock::duration slowest{};
  for (int i = 0; i < 3; ++i) {
    auto begun = std::chrono::steady_clock::now();
    auto r = http_request(kAgentPort, "POST", "/no-such-endpoint", {kAllowedOrigin}, body_);
    ASSERT_EQ(r.status, 404) << r.raw.substr(0, 300);
    slowest = std::max(slowest, std::chrono::steady_clock::now() - begun);
  }

  std::string secret;
  int answered = 0, dropped = 0;
  const int trials = 32;
  for (int trial = 0; trial < trials; ++trial) {
    if (secret.empty()) secret = start_session();
    ASSERT_FALSE(secret.empty());
    RawConnection stop(kAgentPort);
    // Sent on its own thread, so that the flood can also come while the body is on its way; a
    // send cut short by the drop is one way of being dropped.
    std::atomic<bool> sent{true};
    std::thread sender([&] {
      try {
        stop.send(stop_head(secret) + body_);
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
  EXPECT_EQ(stops_logged(), answered) << answered << " answered, " << dropped << " dropped\n"
                                      << box_.log_text();
}

}  // namespace
}  // namespace vantorix
