#include <winsock2.h>
// after winsock2.h
#include <windows.h>

#include "server/socket_listener.h"

namespace vantorix {
namespace {

// Set by Ctrl+C while the loop runs; manual reset, cleared when the loop takes the interrupt.
HANDLE interrupt_event() {
  static HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  return event;
}

BOOL WINAPI on_console_control(DWORD type) {
  if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT) return FALSE;
  ::SetEvent(interrupt_event());
  return TRUE;
}

// The accept-readiness event of each listening socket; selecting it makes the listener
// non-blocking.
HANDLE accept_event_for(SocketHandle listener) {
  thread_local SocketHandle bound = kNoSocket;
  thread_local HANDLE event = nullptr;
  if (bound != listener) {
    if (event == nullptr) event = ::WSACreateEvent();
    ::WSAEventSelect(static_cast<SOCKET>(listener), event, FD_ACCEPT);
    bound = listener;
  }
  return event;
}

}  // namespace

void catch_interrupt() {
  ::ResetEvent(interrupt_event());
  ::SetConsoleCtrlHandler(on_console_control, TRUE);
}

void release_interrupt() { ::SetConsoleCtrlHandler(on_console_control, FALSE); }

ListenerEvent wait_for_connection(SocketHandle listener, std::chrono::milliseconds wait, int& err) {
  HANDLE events[2] = {accept_event_for(listener), interrupt_event()};
  DWORD r = ::WaitForMultipleObjects(2, events, FALSE, static_cast<DWORD>(wait.count()));
  if (r == WAIT_OBJECT_0 + 1) {
    ::ResetEvent(interrupt_event());
    return ListenerEvent::interrupted;
  }
  if (r == WAIT_TIMEOUT) return ListenerEvent::nothing;
  if (r != WAIT_OBJECT_0) {
    err = static_cast<int>(::GetLastError());
    return ListenerEvent::failed;
  }
  WSANETWORKEVENTS happened{};
  if (::WSAEnumNetworkEvents(static_cast<SOCKET>(listener), events[0], &happened) != 0) {
    err = ::WSAGetLastError();
    return ListenerEvent::failed;
  }
  if ((happened.lNetworkEvents & FD_ACCEPT) == 0) return ListenerEvent::nothing;
  if (happened.iErrorCode[FD_ACCEPT_BIT] != 0) {
    err = happened.iErrorCode[FD_ACCEPT_BIT];
    return ListenerEvent::failed;
  }
  return ListenerEvent::connection;
}

bool connection_within(SocketHandle listener, std::chrono::milliseconds wait) {
  WSAPOLLFD p{static_cast<SOCKET>(listener), POLLRDNORM, 0};
  return ::WSAPoll(&p, 1, static_cast<INT>(wait.count())) > 0;
}

bool interrupted_within(std::chrono::milliseconds wait) {
  if (::WaitForSingleObject(interrupt_event(), static_cast<DWORD>(wait.count())) != WAIT_OBJECT_0) {
    return false;
  }
  ::ResetEvent(interrupt_event());
  return true;
}

}  // namespace vantorix
