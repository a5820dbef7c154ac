#include "server/http_request.h"

#include <algorithm>
#include <array>
#include <boost/asio/error.hpp>
#include <stdexcept>

#include "core/ascii.h"

namespace vantorix {
namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

HeadOutcome error(int status, std::string message) {
  HeadOutcome o;
  o.kind = HeadOutcome::Kind::error;
  o.status = status;
  o.message = std::move(message);
  return o;
}

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Any control character but horizontal tab.
bool has_control_character(std::string_view value) {
  for (char ch : value) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c < 0x20 && c != '\t') || c == 0x7F) return true;
  }
  return false;
}

// The words of a request line, split at spaces and tabs: the first three, and how many there
// are in all (a valid line has exactly three).
struct RequestLineWords {
  std::array<std::string_view, 3> word;
  std::size_t count = 0;
};

RequestLineWords request_line_words(std::string_view line) {
  RequestLineWords w;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    std::size_t j = i;
    while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
    if (j > i) {
      if (w.count < w.word.size()) w.word[w.count] = line.substr(i, j - i);
      ++w.count;
    }
    i = j;
  }
  return w;
}

// Room for the headers a browser sends, so that the list is allocated once.
constexpr std::size_t kUsualHeaders = 16;

}  // namespace

std::optional<std::string> RequestHead::header(std::string_view name) const {
  for (const auto& [k, v] : headers) {
    if (ascii_iequals(k, name)) return v;
  }
  return std::nullopt;
}

HeadOutcome parse_request_head(std::string_view text) {
  std::size_t eol = text.find('\n');
  std::string_view request_line = text.substr(0, eol);
  while (!request_line.empty() && (request_line.back() == '\r' || request_line.back() == '\n')) {
    request_line.remove_suffix(1);
  }
  const RequestLineWords words = request_line_words(request_line);
  if (words.count == 0) return {};  // blank request line: close quietly
  if (words.count != 3) return error(400, "Bad request syntax");
  std::string_view version = words.word[2];
  if (version.substr(0, 5) != "HTTP/") return error(400, "Bad request version");
  std::string_view numbers = version.substr(5);
  std::size_t dot = numbers.find('.');
  if (dot == std::string_view::npos || !all_digits(numbers.substr(0, dot)) ||
      !all_digits(numbers.substr(dot + 1)) || dot > 9 || numbers.size() - dot - 1 > 9) {
    return error(400, "Bad request version");
  }
  int major = std::stoi(std::string(numbers.substr(0, dot)));
  int minor = std::stoi(std::string(numbers.substr(dot + 1)));
  if (major >= 2) return error(505, "Invalid HTTP version");
  if (major < 1) return error(400, "Bad request version");

  HeadOutcome out;
  out.kind = HeadOutcome::Kind::request;
  out.head.method = std::string(words.word[0]);
  out.head.target = std::string(words.word[1]);
  out.head.version_minor = minor;
  out.head.headers.reserve(kUsualHeaders);

  std::string_view rest = eol == std::string_view::npos ? std::string_view{} : text.substr(eol + 1);
  while (!rest.empty()) {
    std::size_t nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    rest = nl == std::string_view::npos ? std::string_view{} : rest.substr(nl + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    // A bare CR could end a line for some other reader, and control characters in a value would
    // reach whatever quotes it: such heads are refused whole.
    if (line.find('\r') != std::string_view::npos) return error(400, "Bad header line");
    // A folded continuation line, and a name that is empty or holds white space (also before
    // its colon), would be read differently by a proxy or another parser in front of us.
    if (line.front() == ' ' || line.front() == '\t') return error(400, "Bad header line");
    std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;  // not a header: ignored
    if (colon == 0 || line.substr(0, colon).find_first_of(" \t") != std::string_view::npos) {
      return error(400, "Bad header name");
    }
    if (has_control_character(line.substr(colon + 1))) return error(400, "Bad header value");
    if (out.head.headers.size() >= kMaxHeaders) return error(431, "Too many headers");
    out.head.headers.emplace_back(std::string(trim(line.substr(0, colon))),
                                  std::string(trim(line.substr(colon + 1))));
  }

  // HTTP/1.1 keeps the connection unless asked to close; HTTP/1.0 only when asked to keep it.
  // The header is a comma-separated token list; "close" wins over "keep-alive".
  bool keep = minor >= 1;
  if (auto conn = out.head.header("Connection")) {
    bool close = false, keep_alive = false;
    std::string_view tokens = *conn;
    while (!tokens.empty()) {
      std::size_t comma = tokens.find(',');
      std::string_view token = trim(tokens.substr(0, comma));
      tokens = comma == std::string_view::npos ? std::string_view{} : tokens.substr(comma + 1);
      close = close || ascii_iequals(token, "close");
      keep_alive = keep_alive || ascii_iequals(token, "keep-alive");
    }
    if (keep_alive) keep = true;
    if (close) keep = false;
  }
  out.head.close_connection = !keep;
  return out;
}

HeadOutcome read_request_head(TimedSocket& sock, std::string& buffer) {
  std::size_t scanned = 0;
  std::size_t line_start = 0;
  std::size_t lines = 0;
  char chunk[8192];
  for (;;) {
    // Look for the blank line that ends the head, checking line lengths on the way.
    while (scanned < buffer.size()) {
      if (buffer[scanned] == '\n') {
        std::size_t len = scanned - line_start;
        bool blank = len == 0 || (len == 1 && buffer[line_start] == '\r');
        if (lines == 0 && blank) return {};  // empty request line: close quietly
        if (blank) {
          HeadOutcome out = parse_request_head(std::string_view(buffer).substr(0, line_start));
          buffer.erase(0, scanned + 1);
          return out;
        }
        ++lines;
        if (lines > kMaxHeaders + 1) return error(431, "Too many headers");
        line_start = scanned + 1;
      }
      ++scanned;
    }
    if (buffer.size() - line_start > kMaxLineLength) {
      return error(lines == 0 ? 414 : 431, lines == 0 ? "Request-URI Too Long" : "Line too long");
    }
    boost::system::error_code ec;
    std::size_t n = sock.read_raw(chunk, sizeof chunk, ec);
    if (ec || n == 0) return {};  // peer closed or went quiet: no reply
    buffer.append(chunk, n);
  }
}

std::string read_body(TimedSocket& sock, std::string& buffer, std::size_t length) {
  // Reads go straight into the body. Its room grows with what has arrived (twice that, or the
  // first 16 KiB), never to the announced length at once, so clients that announce much and
  // send little cannot make the agent hold memory they did not fill.
  constexpr std::size_t kFirstRoom = 16 * 1024;
  std::size_t got = std::min(length, buffer.size());
  std::string body(buffer, 0, got);
  buffer.erase(0, got);
  while (got < length) {
    if (body.size() == got) body.resize(std::min(length, std::max(kFirstRoom, got * 2)));
    boost::system::error_code ec;
    std::size_t n = sock.read_raw(body.data() + got, body.size() - got, ec);
    if (ec == boost::asio::error::timed_out) throw std::runtime_error("timed out");
    if (ec == boost::asio::error::eof || (!ec && n == 0)) {
      throw std::runtime_error("connection closed before the whole body arrived");
    }
    if (ec) throw std::runtime_error(ec.message());
    got += n;
  }
  return body;
}

}  // namespace vantorix
