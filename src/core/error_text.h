#pragma once
#include <exception>
#include <string>

namespace vantorix {

// The text of an error for "{e}" in log lines.
std::string error_text(const std::exception_ptr& error);

// The trace text logged after an error's line: the error's type and message.
std::string trace_text(const std::exception_ptr& error);

}  // namespace vantorix
