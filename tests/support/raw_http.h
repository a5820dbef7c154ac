#pragma once
#include <chrono>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"

namespace vantorix::testing_support {

// The agent's fixed port, and the Origin header of an allowed development page.
constexpr int kAgentPort = 47890;
inline const std::string kAllowedOrigin = "Origin: http://localhost:5174";

// A parsed HTTP reply as it arrived on the wire.
struct RawReply {
  std::string raw;          // every byte received
  std::string status_line;  // without CR LF
  int status = 0;
  std::vector<std::pair<std::string, std::string>> headers;  // in wire order
  std::string body;

  std::optional<std::string> header(const std::string& name) const;
  vantorix::Json json() const;
};

// One connection to 127.0.0.1:port.
class RawConnection {
 public:
  explicit RawConnection(int port);
  ~RawConnection();
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  void send(const std::string& bytes);
  // Reads one reply (head, then Content-Length bytes of body).
  RawReply read_reply(std::chrono::milliseconds timeout = std::chrono::seconds(15));
  // True when the peer closes (or has closed) the connection within `timeout` without sending.
  bool closed_within(std::chrono::milliseconds timeout);
  // Everything received until the peer closes or the time-out passes.
  std::string read_all(std::chrono::milliseconds timeout);

 private:
  int fd_ = -1;
  std::string pending_;
  std::string unsent_head_;                // bytes of a request line not yet complete
  std::deque<std::string> request_lines_;  // sent, not yet answered; for the reply log
};

// One request on a fresh connection; `headers` are extra header lines ("Name: value").
RawReply http_request(int port, const std::string& method, const std::string& target,
                      const std::vector<std::string>& headers = {},
                      const std::optional<std::string>& body = std::nullopt);

RawReply parse_reply(const std::string& raw);

}  // namespace vantorix::testing_support
