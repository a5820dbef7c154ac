// Many requests at once during a session while the background monitor scans, and a restart of
// the session in the middle: every reply is whole and consistent, and the agent keeps serving.
// Built with ThreadSanitizer, this is where request threads, the monitor, the session state,
// the rate limiter, the identity store and the logger meet.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "support/agent_fixture.h"

namespace vantorix {
namespace {

using namespace std::chrono_literals;
using testing_support::http_request;
using testing_support::kAllowedOrigin;
using testing_support::RawReply;

const std::string kTab = "X-Tab-Id: tab-C";

class ConcurrentRequests : public testing_support::RunningAgent {
 protected:
  std::string start_session() {
    RawReply r =
        http_request(kPort, "POST", "/start", {kAllowedOrigin},
                     R"({"exam_id": "exam-c", "session_token": "tok-c", "tab_id": "tab-C"})");
    EXPECT_EQ(r.status, 200) << r.body;
    return r.status == 200 ? r.json()["secret"].get<std::string>() : "";
  }
};

struct Outcome {
  std::string target;
  int status;
  Json body;
};

TEST_F(ConcurrentRequests, RepliesStayWholeAcrossMonitorScansAndARestart) {
  std::mutex secret_lock;
  std::string secret = start_session();
  ASSERT_FALSE(secret.empty());
  std::vector<std::string> secrets{secret};

  // Longer than one monitor period, so scans from requests and from the monitor overlap.
  const auto until = std::chrono::steady_clock::now() + 4s;
  std::mutex outcomes_lock;
  std::vector<Outcome> outcomes;
  std::vector<std::thread> clients;
  for (int c = 0; c < 6; ++c) {
    clients.emplace_back([&, c] {
      for (int i = c; std::chrono::steady_clock::now() < until; ++i) {
        std::string target;
        std::vector<std::string> headers{kAllowedOrigin};
        switch (i % 4) {
          case 0:
            target = "/status";
            headers.push_back(kTab);
            break;
          case 1: {
            target = "/detailed";
            std::lock_guard<std::mutex> g(secret_lock);
            headers.push_back("X-Agent-Secret: " + secrets.back());
            break;
          }
          case 2:
            target = "/health";
            break;
          default:
            target = "/exam/exam-c";
        }
        RawReply r = http_request(kPort, "GET", target, headers);
        Json body = r.body.empty() ? Json() : r.json();
        std::lock_guard<std::mutex> g(outcomes_lock);
        outcomes.push_back({target, r.status, std::move(body)});
        std::this_thread::sleep_for(20ms);
      }
    });
  }
  std::this_thread::sleep_for(1500ms);
  {
    std::string again = start_session();  // the same tab starts over: a new secret
    std::lock_guard<std::mutex> g(secret_lock);
    secrets.push_back(again);
  }
  for (auto& t : clients) t.join();

  int status_ok = 0;
  for (const Outcome& o : outcomes) {
    SCOPED_TRACE(o.target + " " + std::to_string(o.status) + " " + o.body.dump());
    if (o.status == 403) {
      // The limiter, or a secret that the restart replaced.
      const std::string error = o.body.value("error", "");
      EXPECT_TRUE(error == "Rate limit exceeded" ||
                  (o.target == "/detailed" && error == "Invalid session secret"));
      continue;
    }
    ASSERT_EQ(o.status, 200);
    if (o.target == "/status") {
      ++status_ok;
      EXPECT_EQ(o.body["exam_active"], true);
      EXPECT_EQ(o.body["session_token"], "tok-c");
    } else if (o.target == "/detailed") {
      EXPECT_TRUE(o.body["violations"].is_array());
    } else if (o.target == "/health") {
      EXPECT_EQ(o.body["status"], "ok");
    } else {
      EXPECT_EQ(o.body["found"], true);
    }
  }
  EXPECT_GT(status_ok, 0);

  EXPECT_EQ(http_request(kPort, "GET", "/health").status, 200);
  const std::string log = box().log_text();
  for (const std::string& s : secrets) EXPECT_EQ(log.find(s), std::string::npos) << "secret logged";
}

}  // namespace
}  // namespace vantorix
