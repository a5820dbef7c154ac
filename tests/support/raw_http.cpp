#include "support/raw_http.h"

#include "support/reply_log.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <strings.h>
#include <cerrno>
#include <stdexcept>

namespace vantorix::testing_support {

std::optional<std::string> RawReply::header(const std::string& name) const {
  for (const auto& [k, v] : headers) {
    if (strcasecmp(k.c_str(), name.c_str()) == 0) return v;
  }
  return std::nullopt;
}

vantorix::Json RawReply::json() const { return vantorix::Json::parse(body); }

RawReply parse_reply(const std::string& raw) {
  RawReply r;
  r.raw = raw;
  std::size_t head_end = raw.find("\r\n\r\n");
  if (head_end == std::string::npos) return r;
  std::string head = raw.substr(0, head_end);
  std::size_t eol = head.find("\r\n");
  r.status_line = head.substr(0, eol);
  if (r.status_line.size() >= 12) r.status = std::stoi(r.status_line.substr(9, 3));
  std::size_t pos = eol == std::string::npos ? head.size() : eol + 2;
  while (pos < head.size()) {
    std::size_t next = head.find("\r\n", pos);
    if (next == std::string::npos) next = head.size();
    std::string line = head.substr(pos, next - pos);
    std::size_t colon = line.find(':');
    if (colon != std::string::npos) {
      std::string value = line.substr(colon + 1);
      while (!value.empty() && value.front() == ' ') value.erase(0, 1);
      r.headers.emplace_back(line.substr(0, colon), value);
    }
    pos = next + 2;
  }
  r.body = raw.substr(head_end + 4);
  return r;
}

RawConnection::RawConnection(int port) {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) throw std::runtime_error("socket failed");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    int err = errno;
    ::close(fd_);
    fd_ = -1;
    throw std::runtime_error("connect failed: errno " + std::to_string(err));
  }
}

RawConnection::~RawConnection() {
  if (fd_ >= 0) ::close(fd_);
}

void RawConnection::send(const std::string& bytes) {
  // Only the first request line of each send is noted: tests send one request per call, and
  // body bytes sent on their own contain no request line.
  if (request_lines_.empty() || !unsent_head_.empty()) {
    unsent_head_ += bytes;
    std::size_t eol = unsent_head_.find("\r\n");
    if (eol != std::string::npos) {
      request_lines_.push_back(unsent_head_.substr(0, eol));
      unsent_head_.clear();
    }
  }
  std::size_t off = 0;
  while (off < bytes.size()) {
    ssize_t n = ::send(fd_, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
    if (n <= 0) throw std::runtime_error("send failed");
    off += static_cast<std::size_t>(n);
  }
}

namespace {
// One recv with a time-out: bytes appended; returns false on close, error or time-out.
bool recv_some(int fd, std::string& into, std::chrono::milliseconds timeout) {
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return false;
  char buf[16384];
  ssize_t n = ::recv(fd, buf, sizeof buf, 0);
  if (n <= 0) return false;
  into.append(buf, static_cast<std::size_t>(n));
  return true;
}
}  // namespace

RawReply RawConnection::read_reply(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  auto left = [&] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                 std::chrono::steady_clock::now());
  };
  while (pending_.find("\r\n\r\n") == std::string::npos) {
    if (left().count() <= 0 || !recv_some(fd_, pending_, left())) break;
  }
  std::size_t head_end = pending_.find("\r\n\r\n");
  if (head_end == std::string::npos) {
    RawReply r = parse_reply(pending_);
    pending_.clear();
    return r;
  }
  RawReply head = parse_reply(pending_.substr(0, head_end + 4));
  std::size_t length = 0;
  if (auto cl = head.header("Content-Length")) length = std::stoul(*cl);
  while (pending_.size() < head_end + 4 + length) {
    if (left().count() <= 0 || !recv_some(fd_, pending_, left())) break;
  }
  std::size_t total = std::min(pending_.size(), head_end + 4 + length);
  RawReply r = parse_reply(pending_.substr(0, total));
  pending_.erase(0, total);
  if (!request_lines_.empty()) {
    record_reply(request_lines_.front(), r);
    request_lines_.pop_front();
  }
  return r;
}

bool RawConnection::closed_within(std::chrono::milliseconds timeout) {
  pollfd p{fd_, POLLIN, 0};
  if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return false;
  char b;
  return ::recv(fd_, &b, 1, MSG_PEEK) == 0;
}

std::string RawConnection::read_all(std::chrono::milliseconds timeout) {
  std::string out = pending_;
  pending_.clear();
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !recv_some(fd_, out, left)) break;
  }
  return out;
}

RawReply http_request(int port, const std::string& method, const std::string& target,
                      const std::vector<std::string>& headers,
                      const std::optional<std::string>& body) {
  RawConnection conn(port);
  std::string req = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  for (const auto& h : headers) req += h + "\r\n";
  if (body) req += "Content-Length: " + std::to_string(body->size()) + "\r\n";
  req += "\r\n";
  if (body) req += *body;
  conn.send(req);
  return conn.read_reply();
}

}  // namespace vantorix::testing_support
