// Hands a launch URL to the agent that already answers on the port.
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include "app/launch_url.h"
#include "core/error_text.h"
#include "core/json_text.h"
#include "core/logger.h"
#include "server/http_server.h"
#include "server/timed_socket.h"

namespace vantorix {
namespace {

namespace http = boost::beast::http;

constexpr std::chrono::milliseconds kForwardTimeout{5000};

std::string failure_text(const boost::system::system_error& e) {
  if (e.code() == boost::asio::error::timed_out) return "timed out";
  if (e.code().category() == boost::system::system_category()) {
    return os_error_text(e.code().value());
  }
  return e.code().message();
}

// Sends the POST and returns the reply's status; only the head of the reply is read, so the new
// session's secret in its body is never taken in.
unsigned post_start(int port, const std::string& body) {
  TimedSocket sock = TimedSocket::connect_loopback(port, kForwardTimeout);
  http::request<http::string_body> req{http::verb::post, "/start", 11};
  req.set(http::field::host, "127.0.0.1:" + std::to_string(port));
  req.set(http::field::content_type, "application/json");
  req.set(http::field::connection, "close");
  req.body() = body;
  req.prepare_payload();
  http::write(sock, req);
  boost::beast::flat_buffer buffer;
  http::response_parser<http::empty_body> parser;
  parser.skip(true);
  http::read_header(sock, buffer, parser);
  return parser.get().result_int();
}

}  // namespace

bool notify_existing_instance(const std::string& url, int port) {
  try {
    LaunchRequest request = parse_protocol_url(url);
    if (!request.action || *request.action != "start") return false;
    auto it = request.params.find("session_token");
    if (it == request.params.end()) return false;
    if (it->is_string() && it->get<std::string>().empty()) return false;

    Json body = Json::object();
    body["session_token"] = *it;
    unsigned status = 0;
    try {
      status = post_start(port, to_reply_text(body));
    } catch (const boost::system::system_error& e) {
      throw std::runtime_error(failure_text(e));
    }
    if (status >= 200 && status < 300) return true;
    throw std::runtime_error("HTTP Error " + std::to_string(status) + ": " +
                             std::string(http::obsolete_reason(static_cast<http::status>(status))));
  } catch (...) {
    log("  Warning: Failed to notify existing instance: " + error_text(std::current_exception()));
    return false;
  }
}

}  // namespace vantorix
