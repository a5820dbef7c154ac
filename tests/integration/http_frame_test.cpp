// The request frame over raw sockets against the agent binary.
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <thread>

#include "support/agent_fixture.h"

namespace vantorix {
namespace {

using namespace std::chrono_literals;
using testing_support::http_request;
using testing_support::RawConnection;
using testing_support::RawReply;

const char* kFirstOrigin = "https://exams.vantorix.example";

class HttpFrame : public testing_support::RunningAgent {};

std::vector<std::string> header_names(const RawReply& r) {
  std::vector<std::string> names;
  for (const auto& [k, v] : r.headers) names.push_back(k);
  return names;
}

const std::vector<std::string> kJsonHeaders = {"Content-Type",
                                               "Content-Length",
                                               "Connection",
                                               "Access-Control-Allow-Origin",
                                               "Access-Control-Allow-Methods",
                                               "Access-Control-Allow-Headers",
                                               "Access-Control-Max-Age",
                                               "Access-Control-Allow-Credentials"};

TEST_F(HttpFrame, HealthReplyBytes) {
  RawReply r = http_request(kPort, "GET", "/health", {"Origin: http://evil.example"});
  EXPECT_EQ(r.status_line, "HTTP/1.1 200 OK");
  EXPECT_EQ(header_names(r), kJsonHeaders);
  EXPECT_EQ(r.header("Content-Type"), "application/json");
  EXPECT_EQ(r.header("Connection"), "close");
  // /health passes no guard and always names the first allowed origin.
  EXPECT_EQ(r.header("Access-Control-Allow-Origin"), kFirstOrigin);
  EXPECT_EQ(r.header("Access-Control-Allow-Methods"), "GET, POST, OPTIONS");
  EXPECT_EQ(r.header("Access-Control-Allow-Headers"),
            "Content-Type, X-Requested-With, X-Agent-Secret, X-Request-Timestamp, X-Tab-Id");
  EXPECT_EQ(r.header("Access-Control-Max-Age"), "86400");
  EXPECT_EQ(r.header("Access-Control-Allow-Credentials"), "true");
  EXPECT_EQ(r.body, R"({"status": "ok", "version": "2.1"})");
  EXPECT_EQ(r.header("Content-Length"), std::to_string(r.body.size()));
}

TEST_F(HttpFrame, PreflightKeepsTheConnectionOpen) {
  RawConnection conn(kPort);
  conn.send(
      "OPTIONS /start HTTP/1.1\r\nHost: 127.0.0.1:47890\r\nOrigin: http://localhost:5174\r\n"
      "Access-Control-Request-Method: POST\r\n\r\n");
  RawReply pre = conn.read_reply();
  EXPECT_EQ(pre.status_line, "HTTP/1.1 200 OK");
  EXPECT_EQ(pre.header("Access-Control-Allow-Origin"), "http://localhost:5174");
  EXPECT_EQ(pre.header("Content-Length"), "0");
  EXPECT_FALSE(pre.header("Content-Type").has_value());
  EXPECT_FALSE(pre.header("Connection").has_value());
  EXPECT_EQ(pre.body, "");
  // The real request follows on the same connection; its JSON reply then closes it.
  conn.send("GET /health HTTP/1.1\r\nHost: 127.0.0.1:47890\r\n\r\n");
  RawReply r = conn.read_reply();
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, R"({"status": "ok", "version": "2.1"})");
  conn.send("GET /health HTTP/1.1\r\nHost: 127.0.0.1:47890\r\n\r\n");
  EXPECT_EQ(conn.read_all(3s), "") << "a second request after a JSON reply is not answered";
}

TEST_F(HttpFrame, Http10PreflightWithKeepAliveKeepsTheConnectionOpen) {
  RawConnection conn(kPort);
  conn.send(
      "OPTIONS /x HTTP/1.0\r\nConnection: keep-alive\r\nOrigin: http://localhost:5174\r\n\r\n");
  EXPECT_EQ(conn.read_reply().status, 200);
  conn.send("GET /health HTTP/1.0\r\n\r\n");
  RawReply r = conn.read_reply();
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, R"({"status": "ok", "version": "2.1"})");

  // Without keep-alive an HTTP/1.0 preflight ends the connection.
  RawConnection plain(kPort);
  plain.send("OPTIONS /x HTTP/1.0\r\nOrigin: http://localhost:5174\r\n\r\n");
  EXPECT_EQ(plain.read_reply().status, 200);
  plain.send("GET /health HTTP/1.0\r\n\r\n");
  EXPECT_EQ(plain.read_all(3s), "");
}

TEST_F(HttpFrame, PreflightOriginCases) {
  RawReply refused = http_request(kPort, "OPTIONS", "/x", {"Origin: http://localhost:51740"});
  EXPECT_EQ(refused.status_line, "HTTP/1.1 403 Forbidden");
  EXPECT_EQ(header_names(refused), std::vector<std::string>{"Content-Length"});
  RawReply none = http_request(kPort, "OPTIONS", "/x", {"Connection: close"});
  EXPECT_EQ(none.status, 200);
  EXPECT_EQ(none.header("Access-Control-Allow-Origin"), kFirstOrigin);
}

TEST_F(HttpFrame, RefusedOriginIsEchoedInThe403) {
  RawReply r = http_request(kPort, "GET", "/discover", {"Origin: http://evil.example/"});
  EXPECT_EQ(r.status_line, "HTTP/1.1 403 Forbidden");
  EXPECT_EQ(r.header("Access-Control-Allow-Origin"), "http://evil.example/");
  EXPECT_EQ(r.body, R"({"error": "Origin 'http://evil.example' not allowed", "success": false})");
  RawReply ok = http_request(kPort, "GET", "/discover", {"Origin: http://localhost:5174"});
  EXPECT_EQ(ok.status, 200);
  EXPECT_EQ(ok.header("Access-Control-Allow-Origin"), "http://localhost:5174");
}

// A page on a hostile name that resolves to the loopback address sends its own name as Host.
TEST_F(HttpFrame, ForeignHostsAreRefusedBeforeAnyEndpoint) {
  const std::string refused_body = R"({"error": "Host not allowed", "success": false})";
  struct Case {
    std::string request;
    int status;
    std::optional<std::string> allow_origin;  // for refusals: the frame's 403 CORS origin
  } cases[] = {
      {"GET /status HTTP/1.1\r\nHost: rebind.evil.example:47890\r\n\r\n", 403, kFirstOrigin},
      {"GET /exam/abc HTTP/1.1\r\nHost: 127.0.0.1:47890.evil.com\r\n"
       "Origin: http://localhost:5174\r\n\r\n",
       403, "http://localhost:5174"},
      {"GET /health HTTP/1.1\r\nHost: localhost.evil\r\n\r\n", 403, kFirstOrigin},
      {"OPTIONS /start HTTP/1.1\r\nHost: evil.example\r\nOrigin: http://localhost:5174\r\n\r\n",
       403, "http://localhost:5174"},
      {"POST /start HTTP/1.1\r\nHost: evil.example\r\nContent-Length: 2\r\n\r\n{}", 403,
       kFirstOrigin},
      // A second Host line cannot slip a foreign name past an allowed first one.
      {"GET /status HTTP/1.1\r\nHost: 127.0.0.1:47890\r\nHost: evil.example\r\n\r\n", 403,
       kFirstOrigin},
      // The agent's own names, in any letter case, with or without the port; or no Host at all.
      {"GET /health HTTP/1.1\r\nHost: LocalHost:47890\r\n\r\n", 200, std::nullopt},
      {"GET /health HTTP/1.1\r\nHost: localhost\r\n\r\n", 200, std::nullopt},
      {"GET /health HTTP/1.1\r\nHost: [::1]:47890\r\n\r\n", 200, std::nullopt},
      {"GET /health HTTP/1.0\r\n\r\n", 200, std::nullopt},
  };
  for (const auto& c : cases) {
    RawConnection conn(kPort);
    conn.send(c.request);
    RawReply r = conn.read_reply();
    EXPECT_EQ(r.status, c.status) << c.request;
    if (c.status != 403) continue;
    EXPECT_EQ(r.body, refused_body) << c.request;
    EXPECT_EQ(r.header("Access-Control-Allow-Origin"), c.allow_origin) << c.request;
    EXPECT_EQ(r.header("Connection"), "close");
  }
  // The refused POST started nothing.
  EXPECT_EQ(http_request(kPort, "GET", "/discover").json()["exam_active"], false);
  EXPECT_EQ(box().log_text().find("EXAM STARTED"), std::string::npos);
}

TEST_F(HttpFrame, UnlistedTargetsAre404WithoutAnyGuard) {
  for (const char* target : {"/status?x=1", "/status/", "/Status", "/", "/exam"}) {
    RawReply r = http_request(kPort, "GET", target, {"Origin: http://evil.example"});
    EXPECT_EQ(r.status, 404) << target;
    EXPECT_EQ(r.body, R"({"error": "Not found", "success": false})");
    EXPECT_EQ(r.header("Access-Control-Allow-Origin"), kFirstOrigin);
  }
  RawReply post = http_request(kPort, "POST", "/nowhere", {"Origin: http://evil.example"}, "{}");
  EXPECT_EQ(post.status, 404);
}

TEST_F(HttpFrame, BadBodiesTakeThe500PathWithALogLine) {
  struct Case {
    std::string request;
    std::string log_fragment;
  } cases[] = {
      {"POST /nowhere HTTP/1.1\r\nContent-Length: 8\r\n\r\nnot json", "  ❌ POST error: "},
      {"POST /start HTTP/1.1\r\nContent-Length: abc\r\n\r\n",
       "  ❌ POST error: Invalid Content-Length: 'abc'"},
      {"POST /start HTTP/1.1\r\nContent-Length: -5\r\n\r\n",
       "  ❌ POST error: Invalid Content-Length: '-5'"},
      {"POST /start HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n\r\n",
       "  ❌ POST error: Request body too large"},
      {"POST /start HTTP/1.1\r\nContent-Length: 2\r\n\r\n[]",
       "  ❌ POST error: request body is not a JSON object"},
  };
  for (const auto& c : cases) {
    RawConnection conn(kPort);
    conn.send(c.request);
    RawReply r = conn.read_reply();
    EXPECT_EQ(r.status_line, "HTTP/1.1 500 Internal Server Error") << c.request;
    EXPECT_EQ(r.body, R"({"error": "Internal error", "success": false})");
    EXPECT_EQ(r.header("Access-Control-Allow-Origin"), kFirstOrigin);
    EXPECT_TRUE(box().wait_for_console(c.log_fragment, 5s)) << c.log_fragment;
  }
}

TEST_F(HttpFrame, HttpLayerErrorsCarryNoCorsAndNoLogLine) {
  std::size_t log_before = box().log_text().size();
  struct Case {
    const char* request;
    const char* status_line;
  } cases[] = {
      {"PUT /start HTTP/1.1\r\n\r\n", "HTTP/1.1 501 Not Implemented"},
      {"HEAD /health HTTP/1.1\r\n\r\n", "HTTP/1.1 501 Not Implemented"},
      {"GET /health\r\n\r\n", "HTTP/1.1 400 Bad Request"},
      {"GET /health HTTP/9\r\n\r\n", "HTTP/1.1 400 Bad Request"},
      // Nothing a client sends in a header line can split or colour anything that quotes it.
      {"GET /status HTTP/1.1\r\nOrigin: http://localhost:5174\rX-Evil: 1\r\n\r\n",
       "HTTP/1.1 400 Bad Request"},
      {"GET /status HTTP/1.1\r\nX-Tab-Id: \x1b[2J\x1b]0;owned\x07\r\n\r\n",
       "HTTP/1.1 400 Bad Request"},
      {"POST /start HTTP/1.1\r\nUser-Agent: a\x01\r\nContent-Length: 2\r\n\r\n{}",
       "HTTP/1.1 400 Bad Request"},

      // Field lines that another reader in front of the agent could take differently.
      {"POST /start HTTP/1.1\r\nContent-Length : 2\r\n\r\n{}", "HTTP/1.1 400 Bad Request"},
      {"GET /status HTTP/1.1\r\nOrigin: http://localhost:5174\r\n folded\r\n\r\n",
       "HTTP/1.1 400 Bad Request"},
      {"GET /status HTTP/1.1\r\n: no-name\r\n\r\n", "HTTP/1.1 400 Bad Request"},
  };
  for (const auto& c : cases) {
    RawConnection conn(kPort);
    conn.send(c.request);
    RawReply r = conn.read_reply();
    EXPECT_EQ(r.status_line, c.status_line) << c.request;
    EXPECT_FALSE(r.header("Access-Control-Allow-Origin").has_value());
  }
  EXPECT_EQ(box().log_text().size(), log_before);
}

TEST_F(HttpFrame, SilentAndSlowClientsOccupyOnlyTheirOwnThreads) {
  RawConnection silent(kPort);
  RawConnection slow_body(kPort);
  slow_body.send("POST /start HTTP/1.1\r\nContent-Length: 50\r\n\r\n{\"exam_id\"");
  // Others are served meanwhile.
  EXPECT_EQ(http_request(kPort, "GET", "/health").status, 200);
  // The body that never arrives: 500 after the 10 s read limit, with the time-out's text.
  RawReply r = slow_body.read_reply(20s);
  EXPECT_EQ(r.status, 500);
  EXPECT_TRUE(box().wait_for_console("  ❌ POST error: timed out", 1s));
  // The silent client is dropped without a reply.
  EXPECT_EQ(silent.read_all(5s), "");
}

TEST_F(HttpFrame, ThousandsOfConnectionsAtOnce) {
  rlimit lim{};
  getrlimit(RLIMIT_NOFILE, &lim);
  std::size_t want = std::min<rlim_t>(3000, lim.rlim_cur > 100 ? lim.rlim_cur - 100 : 0);
  std::vector<std::unique_ptr<RawConnection>> idle;
  for (std::size_t i = 0; i < want; ++i) {
    try {
      idle.push_back(std::make_unique<RawConnection>(kPort));
    } catch (...) {
      break;
    }
  }
  EXPECT_GE(idle.size(), std::min<std::size_t>(want, 900u));
  idle.resize(idle.size() > 20 ? idle.size() - 20 : idle.size());
  RawReply r = http_request(kPort, "GET", "/health");
  EXPECT_EQ(r.status, 200);
  idle.clear();
  EXPECT_EQ(http_request(kPort, "GET", "/health").status, 200);
}

}  // namespace
}  // namespace vantorix
