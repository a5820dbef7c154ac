#pragma once
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "tray/tray_icon.h"

namespace vantorix {

// The hand-over between start() and TrayIconThread: the thread reports whether a tray host is
// there, start() then lets it run or sends it away, and the thread says when it has finished.
struct TrayIcon::Startup {
  enum class Facility { pending, available, unavailable };
  enum class Go { pending, run, abandon };

  std::mutex lock;
  std::condition_variable changed;
  Facility facility = Facility::pending;
  Go go = Go::pending;
  bool finished = false;

  void report(bool available) {
    std::lock_guard<std::mutex> guard(lock);
    facility = available ? Facility::available : Facility::unavailable;
    changed.notify_all();
  }
  bool wait_facility() {
    std::unique_lock<std::mutex> guard(lock);
    changed.wait(guard, [this] { return facility != Facility::pending; });
    return facility == Facility::available;
  }
  void decide(Go decision) {
    std::lock_guard<std::mutex> guard(lock);
    if (go == Go::pending) go = decision;
    changed.notify_all();
  }
  bool wait_go() {
    std::unique_lock<std::mutex> guard(lock);
    changed.wait(guard, [this] { return go != Go::pending; });
    return go == Go::run;
  }
  void finish() {
    std::lock_guard<std::mutex> guard(lock);
    finished = true;
    changed.notify_all();
  }
  bool wait_finished(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> guard(lock);
    return changed.wait_for(guard, timeout, [this] { return finished; });
  }
};

}  // namespace vantorix
