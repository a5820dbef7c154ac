#pragma once

namespace vantorix {

// What the connection served on this thread is doing, so that a full server drops only
// connections that are still waiting for their request, never one whose endpoint runs.
// Both calls do nothing on a thread that serves no server connection.

// From now on the connection waits for a request (its head or body): it may be dropped.
void connection_awaits_request();
// The request has arrived whole: from now on the connection is kept, and true is returned. False
// means the server has already dropped it to make room, so its endpoint must not run: a /stop
// or /start whose reply can no longer reach the page must not take effect either.
[[nodiscard]] bool connection_serves_request();

}  // namespace vantorix
