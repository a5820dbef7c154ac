#include "support/reply_log.h"

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <regex>

namespace vantorix::testing_support {

void record_reply(const std::string& request_line, const RawReply& reply) {
  const char* file = std::getenv("VANTORIX_REPLY_LOG");
  if (file == nullptr || *file == '\0' || reply.status == 0) return;
  static const std::regex kLine(R"(^(\S+) (\S+) HTTP/1\.[01]$)");
  std::smatch m;
  if (!std::regex_match(request_line, m, kLine)) return;

  Json entry = Json::object();
  entry["method"] = m[1].str();
  entry["target"] = m[2].str();
  entry["status"] = reply.status;
  Json headers = Json::array();
  for (const auto& [name, value] : reply.headers) headers.push_back(Json::array({name, value}));
  entry["headers"] = headers;
  entry["body"] = reply.body;

  static std::mutex lock;
  std::lock_guard<std::mutex> g(lock);
  std::ofstream out(file, std::ios::app | std::ios::binary);
  out << entry.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
}

}  // namespace vantorix::testing_support
