#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "server/timed_socket.h"

namespace vantorix {

// The request line and headers of one HTTP request, as received.
struct RequestHead {
  std::string method;
  std::string target;  // exactly as on the request line, nothing decoded
  int version_minor = 1;
  std::vector<std::pair<std::string, std::string>> headers;
  bool close_connection = true;

  // First occurrence of a header, names compared without regard to case.
  std::optional<std::string> header(std::string_view name) const;
};

// What reading a request head gave.
struct HeadOutcome {
  enum class Kind {
    request,  // `head` holds a request
    closed,   // the peer closed, sent a blank line, or went quiet: close without a reply
    error,    // malformed: answer with `status` and close
  };
  Kind kind = Kind::closed;
  RequestHead head;
  int status = 0;
  std::string message;
};

// Limits of the HTTP layer.
inline constexpr std::size_t kMaxLineLength = 65536;
inline constexpr std::size_t kMaxHeaders = 100;

// Reads one request head from `sock`. `buffer` holds bytes already received; on return it holds
// what follows the head (the start of a body or of the next request).
HeadOutcome read_request_head(TimedSocket& sock, std::string& buffer);

// Parses a complete head (request line and header lines, without the final blank line).
HeadOutcome parse_request_head(std::string_view text);

// Reads exactly `length` body bytes (first from `buffer`); throws std::runtime_error with the
// read's error text (for example a time-out).
std::string read_body(TimedSocket& sock, std::string& buffer, std::size_t length);

}  // namespace vantorix
