#include "server/http_request.h"

#include <gtest/gtest.h>

namespace vantorix {
namespace {

TEST(ParseRequestHead, RequestLinesAndHeaders) {
  HeadOutcome ok = parse_request_head(
      "GET /exam/a%20b?x=1 HTTP/1.1\r\nOrigin: http://localhost:5174\r\nx-tab-id:  t1 \r\n"
      "X-Tab-Id: second\r\nConnection: keep-alive\r\n");
  ASSERT_EQ(ok.kind, HeadOutcome::Kind::request);
  EXPECT_EQ(ok.head.method, "GET");
  EXPECT_EQ(ok.head.target, "/exam/a%20b?x=1");
  EXPECT_EQ(ok.head.header("ORIGIN"), "http://localhost:5174");
  EXPECT_EQ(ok.head.header("X-Tab-Id"), "t1") << "the first occurrence counts";
  EXPECT_FALSE(ok.head.header("X-Agent-Secret").has_value());
  EXPECT_FALSE(ok.head.close_connection);

  struct Case {
    const char* text;
    HeadOutcome::Kind kind;
    int status;
    bool close;
  } cases[] = {
      {"GET / HTTP/1.1\r\n", HeadOutcome::Kind::request, 0, false},
      {"GET / HTTP/1.1\r\nConnection: close\r\n", HeadOutcome::Kind::request, 0, true},
      {"GET / HTTP/1.0\r\n", HeadOutcome::Kind::request, 0, true},
      {"GET / HTTP/1.0\r\nConnection: keep-alive\r\n", HeadOutcome::Kind::request, 0, false},
      {"GET / HTTP/1.0\r\nConnection: Keep-Alive, Upgrade\r\n", HeadOutcome::Kind::request, 0,
       false},
      {"GET / HTTP/1.1\r\nConnection: keep-alive, close\r\n", HeadOutcome::Kind::request, 0, true},
      {"GET / HTTP/1.0\r\nConnection: keep-alivex\r\n", HeadOutcome::Kind::request, 0, true},
      {"GET /\r\n", HeadOutcome::Kind::error, 400, true},
      {"GET / HTTP/1.1 extra\r\n", HeadOutcome::Kind::error, 400, true},
      {"GET / FTP/1.1\r\n", HeadOutcome::Kind::error, 400, true},
      {"GET / HTTP/x.y\r\n", HeadOutcome::Kind::error, 400, true},
      {"GET / HTTP/2.0\r\n", HeadOutcome::Kind::error, 505, true},
      {"   \r\n", HeadOutcome::Kind::closed, 0, true},
  };
  for (const auto& c : cases) {
    HeadOutcome o = parse_request_head(c.text);
    EXPECT_EQ(o.kind, c.kind) << c.text;
    EXPECT_EQ(o.status, c.status) << c.text;
    if (o.kind == HeadOutcome::Kind::request) {
      EXPECT_EQ(o.head.close_connection, c.close) << c.text;
    }
  }
}

TEST(ParseRequestHead, ControlCharactersInHeaderLinesAreRefused) {
  struct Case {
    std::string header_lines;
    int status;  // 0: a request
  } cases[] = {
      {"X-Tab-Id: a\tb\r\n", 0},                // horizontal tab is allowed
      {"User-Agent: caf\xC3\xA9 \xff\r\n", 0},  // bytes above ASCII are not control characters
      {"X-Tab-Id: a\rSet-Cookie: x\r\n", 400},  // bare CR inside the value
      {"X-Tab-Id: a\r\r\n", 400},
      {"X\rY: v\r\n", 400},     // bare CR in the name
      {"junk\rline\r\n", 400},  // even in a line that is not a header
      {"Origin: http://a\x1b[31m\r\n", 400},
      {std::string("X-Tab-Id: a\0b\r\n", 15), 400},
      {"X-Tab-Id: a\x7f\r\n", 400},
      {"X-Tab-Id: \x01\r\n", 400},
      {"X-Tab-Id: a\x0b\x0c\r\n", 400},
  };
  for (const auto& c : cases) {
    HeadOutcome o = parse_request_head("GET /health HTTP/1.1\r\n" + c.header_lines);
    EXPECT_EQ(o.kind, c.status == 0 ? HeadOutcome::Kind::request : HeadOutcome::Kind::error)
        << c.header_lines;
    EXPECT_EQ(o.status, c.status) << c.header_lines;
  }
}

// Field lines that readers disagree on: folded continuations and names that are empty or hold
// white space are refused whole; a line without a colon is still ignored.
TEST(ParseRequestHead, MalformedFieldLinesAreRefused) {
  struct Case {
    std::string header_lines;
    int status;  // 0: a request
  } cases[] = {
      {"Origin:http://localhost:5174\r\n", 0},
      {"Origin:   http://localhost:5174   \r\n", 0},
      {"not a header line\r\n", 0},
      {": empty-name\r\n", 400},
      {"Origin : http://localhost:5174\r\n", 400},  // space between name and colon
      {"Origin\t: http://localhost:5174\r\n", 400},
      {"X Tab-Id: t1\r\n", 400},  // space inside the name
      {"X-Tab-Id: t1\r\n folded-on\r\n", 400},
      {"X-Tab-Id: t1\r\n\tfolded-on\r\n", 400},
      {" Host: evil.example\r\n", 400},  // white space before the first field line
  };
  for (const auto& c : cases) {
    HeadOutcome o = parse_request_head("GET /health HTTP/1.1\r\n" + c.header_lines);
    EXPECT_EQ(o.kind, c.status == 0 ? HeadOutcome::Kind::request : HeadOutcome::Kind::error)
        << c.header_lines;
    EXPECT_EQ(o.status, c.status) << c.header_lines;
  }
  EXPECT_EQ(parse_request_head("GET / HTTP/1.1\r\nOrigin:x\r\n").head.header("Origin"), "x");
}

TEST(ParseRequestHead, TooManyHeaders) {
  std::string text = "GET / HTTP/1.1\r\n";
  for (int i = 0; i < 101; ++i) text += "H" + std::to_string(i) + ": v\r\n";
  EXPECT_EQ(parse_request_head(text).status, 431);
}

}  // namespace
}  // namespace vantorix
