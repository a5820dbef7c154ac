#pragma once
#include <array>
#include <string>
#include <string_view>
#include <utility>

namespace vantorix {

inline constexpr std::string_view APP_NAME = "Vantorix Agent";
inline constexpr std::string_view APP_VERSION = "2.1";
inline constexpr int PORT = 47890;
inline constexpr std::string_view PROTOCOL = "vantorix";
inline constexpr std::string_view MUTEX_NAME = "Global\\VantorixAgentMutex";

// The exam site's origins (host from the build), then the local development origins.
extern const std::array<std::string, 6> ALLOWED_ORIGINS;

// Requests allowed per sliding minute, by exact request target.
inline constexpr std::array<std::pair<std::string_view, int>, 7> RATE_LIMITS{{
    {"/start", 5},
    {"/stop", 5},
    {"/status", 60},
    {"/environment", 60},
    {"/browsers", 60},
    {"/detailed", 30},
    {"/discover", 120},
}};
inline constexpr int DEFAULT_RATE_LIMIT = 60;

// The limit for a request target: its table entry, else the default.
int rate_limit_for(std::string_view target);

}  // namespace vantorix
