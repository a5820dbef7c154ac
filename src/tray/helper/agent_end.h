#pragma once

namespace vantorix {

// Makes the helper end with its agent even when the agent was killed before it could close its
// end of the socket. Where the system offers no such request, the icon's loop ends when it
// reads the socket's end of file.
void end_with_agent();

}  // namespace vantorix
