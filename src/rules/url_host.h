#pragma once
#include <string>
#include <string_view>

namespace vantorix {

// The host of a web address, lower-cased: "https://user@Chat.OpenAI.com:443/c/1?q" gives
// "chat.openai.com". Only the network schemes (http, https, ws, wss, ftp) have one; any other
// address (file:, about:, data:, a browser's own pages) and text that is not an address give "".
// Nothing else of the address is ever kept.
std::string url_host(std::string_view url);

}  // namespace vantorix
