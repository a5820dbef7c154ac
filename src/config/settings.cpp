#include "config/settings.h"

#ifndef VANTORIX_PRODUCTION_HOST
#define VANTORIX_PRODUCTION_HOST "exams.vantorix.example"
#endif

namespace vantorix {

const std::array<std::string, 6> ALLOWED_ORIGINS{
    std::string("https://") + VANTORIX_PRODUCTION_HOST,
    std::string("https://www.") + VANTORIX_PRODUCTION_HOST,
    "http://localhost:5174",
    "http://127.0.0.1:5174",
    "http://localhost:5000",
    "http://127.0.0.1:5000",
};

int rate_limit_for(std::string_view target) {
  for (const auto& [key, limit] : RATE_LIMITS) {
    if (key == target) return limit;
  }
  return DEFAULT_RATE_LIMIT;
}

}  // namespace vantorix
