#pragma once
#include <string>
#include <vector>

namespace vantorix {

// Prepares the process before anything else runs: a client that goes away must not end it
// (POSIX: SIGPIPE ignored); on Windows the console speaks UTF-8 and Winsock is started.
void prepare_process();

// The command-line arguments as UTF-8, program name first. On Windows they are read from the
// UTF-16 command line: main's own arguments are in the ANSI code page, which turns a launch
// URL's non-ASCII characters into "?".
std::vector<std::string> command_line_arguments(int argc, char** argv);

// A start-up log line on how the system set the process up, or "" where there is nothing to
// say. On Windows: the ANSI code page, which the executable's manifest asks to be UTF-8, so
// that the C library and the system's narrow calls read and write the agent's own text.
std::string process_setup_line();

}  // namespace vantorix
