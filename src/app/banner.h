#pragma once
#include <string>

namespace vantorix {

// The start-up banner as one log entry (twelve lines).
std::string banner_text(const std::string& platform_name, std::size_t app_count,
                        std::size_t site_count, std::size_t ai_ext_count);

}  // namespace vantorix
