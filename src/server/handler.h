#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "core/json.h"
#include "server/http_request.h"
#include "server/timed_socket.h"

namespace vantorix {

// POST bodies above this size are refused through the frame's 500 path: no real client sends
// more than a few hundred bytes, and the body is read whole before it is parsed.
inline constexpr std::size_t kMaxBodyBytes = 1u << 20;

// Every read and write on a connection waits at most this long.
inline constexpr std::chrono::milliseconds kConnectionTimeout{10000};

// The request frame of the local API: one instance per connection, serving its requests in turn.
class SafeHandler {
 public:
  explicit SafeHandler(TimedSocket& sock) : sock_(sock) {}
  virtual ~SafeHandler();

  // Serves requests until the connection ends.
  void handle();

 protected:
  struct Validation {
    bool ok = true;
    std::string error;
    std::optional<std::string> origin;
  };

  std::optional<std::string> _get_origin() const { return head_.header("Origin"); }
  std::optional<std::string> _get_secret() const { return head_.header("X-Agent-Secret"); }
  std::optional<std::string> _get_tab_id() const { return head_.header("X-Tab-Id"); }

  void _json(const Json& data, int status = 200,
             const std::optional<std::string>& origin = std::nullopt);
  void _error(const std::string& message, int status = 400,
              const std::optional<std::string>& origin = std::nullopt);
  Validation _validate_request(bool require_secret = false);
  // Sends complete reply bytes; a failure (the client has gone away) is swallowed.
  void send_reply(std::string_view bytes);

  void do_OPTIONS();
  void do_GET();
  void do_POST();

  // Endpoint branches.
  virtual void handle_discover();
  virtual void handle_health();
  virtual void handle_coverage();
  virtual void handle_environment();
  virtual void handle_browsers();
  virtual void handle_status();
  virtual void handle_detailed();
  virtual void handle_exam();
  virtual void handle_start();
  virtual void handle_stop();
  virtual void handle_register_protocol();

  const RequestHead& request() const { return head_; }
  // The POST body as read for the current request (null before one is read).
  const Json& body() const { return body_; }

 private:
  void read_post_body();
  // A request whose Host names something else than the agent: 403 before any endpoint runs.
  void refuse_host();

  TimedSocket& sock_;
  std::string buffer_;
  RequestHead head_;
  Json body_;  // set by read_post_body, which every POST runs first
};

// Serves one accepted connection (the server's connection handler).
void serve_connection(int fd);

}  // namespace vantorix
