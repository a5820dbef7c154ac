#pragma once
#include <chrono>
#include <string>

namespace vantorix {

// Local wall-clock time as YYYY-MM-DDTHH:MM:SS.ffffff; the fraction is left off when it is zero.
std::string iso_timestamp(std::chrono::system_clock::time_point when);
std::string iso_now();

// Local wall-clock time as "%Y-%m-%d %H:%M:%S" (log prefix).
std::string log_time_now();

// Wall-clock seconds with fraction.
double wall_seconds();

}  // namespace vantorix
