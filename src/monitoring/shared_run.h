#pragma once
#include <cstddef>
#include <exception>
#include <functional>
#include <future>
#include <mutex>
#include <optional>

namespace vantorix {

// Runs a piece of work one at a time: a caller that comes while a run is under way waits for that
// run's result (or its exception) instead of starting a second one. A caller that comes after
// the run has finished starts a new one.
template <class T>
class SharedRun {
 public:
  T run(const std::function<T()>& work) {
    std::optional<std::promise<T>> mine;
    std::shared_future<T> result;
    {
      std::lock_guard lock(mutex_);
      if (running_.valid()) {
        ++waiting_;
        result = running_;
      } else {
        mine.emplace();
        running_ = mine->get_future().share();
      }
    }
    if (!mine) {
      struct Left {
        SharedRun& run;
        ~Left() {
          std::lock_guard lock(run.mutex_);
          --run.waiting_;
        }
      } left{*this};
      return result.get();
    }
    std::optional<T> value;
    std::exception_ptr failure;
    try {
      value.emplace(work());
    } catch (...) {
      failure = std::current_exception();
    }
    {
      // Finished before the waiters hear of it: whoever comes now starts a fresh run.
      std::lock_guard lock(mutex_);
      running_ = {};
    }
    if (failure) {
      mine->set_exception(failure);
      std::rethrow_exception(failure);
    }
    mine->set_value(*value);
    return std::move(*value);
  }

  // Callers waiting for the run under way (tests).
  std::size_t waiting() const {
    std::lock_guard lock(mutex_);
    return waiting_;
  }

 private:
  mutable std::mutex mutex_;
  std::shared_future<T> running_;
  std::size_t waiting_ = 0;
};

}  // namespace vantorix
