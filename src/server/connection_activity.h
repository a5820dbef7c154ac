#pragma once

namespace vantorix {

// What the connection served on this thread is doing, so that a full server drops only
// connections that are still waiting for their request, never one whose endpoint runs.
// Both calls do nothing on a thread that serves no server connection.

// From now on the connection waits for a request (its head or body): it may be dropped.
void connection_awaits_request();
// The request has arrived whole and its endpoint runs: the connection is kept.
void connection_serves_request();

}  // namespace vantorix
