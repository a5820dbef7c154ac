// The request head reader and the body rules, as the request frame uses them: the input arrives
// on a socket (then the peer's end), endpoints are replaced by a recorder that echoes the body.
// Checked: the head parser never raises and gives clean fields; a POST reaches an endpoint only
// with a valid Content-Length within the limit and a body parsed whole; every reply the frame
// writes is well formed with no stray line break in its head.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/json_text.h"
#include "fuzz_check.h"
#include "server/handler.h"
#include "server/http_request.h"

namespace {

using vantorix::HeadOutcome;
using vantorix::Json;

void check_head(const HeadOutcome& out, std::string_view input) {
  if (out.kind == HeadOutcome::Kind::error) {
    const int s = out.status;
    FUZZ_CHECK(s == 400 || s == 414 || s == 431 || s == 505, input);
    FUZZ_CHECK(!out.message.empty(), input);
    return;
  }
  if (out.kind != HeadOutcome::Kind::request) return;
  const auto& head = out.head;
  FUZZ_CHECK(!head.method.empty() && head.method.find_first_of(" \t\n") == std::string::npos,
             input);
  FUZZ_CHECK(!head.target.empty() && head.target.find_first_of(" \t\n") == std::string::npos,
             input);
  FUZZ_CHECK(head.headers.size() <= vantorix::kMaxHeaders, input);
  for (const auto& [name, value] : head.headers) {
    // A name may come out empty today (a line such as "\r:x" or " :x"); stricter header-line
    // rules would refuse those lines with 400.
    FUZZ_CHECK(name.find_first_of(":\n") == std::string::npos, input);
    FUZZ_CHECK(value.find('\n') == std::string::npos, input);
    FUZZ_CHECK(value.empty() || (value.front() != ' ' && value.front() != '\t' &&
                                 value.back() != ' ' && value.back() != '\t'),
               input);
  }
}

class RecordingHandler : public vantorix::SafeHandler {
 public:
  using SafeHandler::SafeHandler;
  int reached = 0;

 protected:
  void handle_discover() override { seen(); }
  void handle_health() override { seen(); }
  void handle_status() override { seen(); }
  void handle_detailed() override { seen(); }
  void handle_exam() override { seen(); }
  void handle_start() override { posted(); }
  void handle_stop() override { posted(); }
  void handle_register_protocol() override { posted(); }

 private:
  void seen() {
    ++reached;
    _json(Json::object());
  }
  void posted() {
    ++reached;
    const auto length = request().header("Content-Length");
    if (length) {
      FUZZ_CHECK(!length->empty() && length->find_first_not_of("0123456789") == std::string::npos,
                 *length);
      FUZZ_CHECK(length->size() <= 7 && std::stoul(*length) <= vantorix::kMaxBodyBytes, *length);
    }
    const bool empty_body = !length || std::stoul(*length) == 0;
    if (empty_body) FUZZ_CHECK(body() == Json::object(), body().dump());
    _json(body());
  }
};

// Splits the frame's output into replies and checks each one's head and length; returns the
// JSON bodies.
std::vector<std::string> check_replies(std::string_view out, std::string_view input) {
  std::vector<std::string> bodies;
  while (!out.empty()) {
    const std::size_t end = out.find("\r\n\r\n");
    FUZZ_CHECK(end != std::string_view::npos, out);
    const std::string_view head = out.substr(0, end + 2);
    FUZZ_CHECK(head.substr(0, 9) == "HTTP/1.1 " && head.size() > 12, out);
    std::size_t length = std::string_view::npos;
    bool json = false;
    for (std::size_t at = 0; at < head.size();) {
      const std::size_t eol = head.find("\r\n", at);
      const std::string_view line = head.substr(at, eol - at);
      FUZZ_CHECK(line.find_first_of("\r\n") == std::string_view::npos, input);
      if (line.substr(0, 16) == "Content-Length: ")
        length = std::stoul(std::string(line.substr(16)));
      if (line == "Content-Type: application/json") json = true;
      at = eol + 2;
    }
    FUZZ_CHECK(length != std::string_view::npos && end + 4 + length <= out.size(), out);
    if (json) bodies.emplace_back(out.substr(end + 4, length));
    out.remove_prefix(end + 4 + length);
  }
  return bodies;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  check_head(vantorix::parse_request_head(input), input);

  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return 0;
  int room = 1 << 20;
  setsockopt(fds[1], SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
  setsockopt(fds[0], SOL_SOCKET, SO_RCVBUF, &room, sizeof room);
  if (write(fds[1], input.data(), input.size()) != static_cast<ssize_t>(input.size())) {
    close(fds[0]);
    close(fds[1]);
    return 0;  // larger than the socket takes at once: not this target's subject
  }
  shutdown(fds[1], SHUT_WR);

  int reached = 0;
  {
    vantorix::TimedSocket sock(fds[0], std::chrono::milliseconds(1000));
    RecordingHandler handler(sock);
    handler.handle();
    reached = handler.reached;
    sock.release();
  }
  shutdown(fds[0], SHUT_WR);
  std::string out;
  char chunk[65536];
  for (ssize_t n; (n = read(fds[1], chunk, sizeof chunk)) > 0;) out.append(chunk, n);
  close(fds[0]);
  close(fds[1]);

  FUZZ_CHECK(reached <= 1, input);  // every JSON reply closes the connection
  for (const std::string& body : check_replies(out, input)) {
    // Echoed bodies read back as JSON: the writer never emits what the reader refuses.
    (void)vantorix::parse_json(body, 1000);
  }
  return 0;
}
