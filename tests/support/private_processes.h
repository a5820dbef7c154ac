#pragma once
#include <optional>
#include <string>

namespace vantorix::testing_support {

// Moves the calling test program into a process namespace of its own, with its own /proc, before
// any test runs: every agent it starts then sees only the processes the tests start (no Slack,
// Discord or remote-desktop daemon of the machine), and the tests assert what they arranged.
// Call first thing in main, while the program has one thread. A process that stays outside
// waits for the tests and ends with their status; a small first process inside reaps orphans.
// Without namespaces (a system that forbids them) the tests run as they are and a note says
// so; the result says why.
std::optional<std::string> enter_private_processes();

// Why the processes of the whole machine are in view (nothing when they are not).
const std::optional<std::string>& machine_processes_visible();

}  // namespace vantorix::testing_support
