// One browsers check at a time: a check asked for while one runs (the monitor's thread and a
// request, or two requests) waits for that check's report instead of reading everything again.
#include "monitoring/browsers_check.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

#include "monitoring/shared_run.h"
#include "support/child_process.h"

namespace vantorix {
namespace {

using testing_support::wait_until;

// Sources whose process listing holds until released; they note which threads read them and
// fail the listing with the number of the check, which the report then carries.
struct HeldSources : BrowserSources {
  std::shared_future<void> release;
  std::promise<void> entered;
  std::mutex lock;
  std::set<std::thread::id> readers;
  int listings = 0;

  void note() {
    std::lock_guard g(lock);
    readers.insert(std::this_thread::get_id());
  }
  std::vector<BrowserProfile> profiles(const std::vector<RunningBrowser>&) override {
    note();
    return {};
  }
  void for_each_process(const std::function<void(const ProcessInfo&)>&) override {
    note();
    int n = 0;
    {
      std::lock_guard g(lock);
      n = ++listings;
    }
    if (n == 1) {
      entered.set_value();
      release.wait();
    }
    throw std::runtime_error("listing " + std::to_string(n));
  }
  std::optional<ProcessCommand> command_of(std::int64_t) override {
    note();
    return std::nullopt;
  }
  ProcessFacts facts_of(std::int64_t) override {
    note();
    return {};
  }
};

TEST(BrowsersCheck, TwoChecksAtOnceReadTheSourcesOnce) {
  HeldSources sources;
  std::promise<void> go;
  sources.release = go.get_future().share();
  struct Release {
    std::promise<void>& go;
    bool done = false;
    ~Release() {
      if (!done) go.set_value();
    }
  } release{go};

  auto first = std::async(std::launch::async, [&] { return check_browsers(sources); });
  sources.entered.get_future().wait();
  std::thread::id second_id;
  auto second = std::async(std::launch::async, [&] {
    second_id = std::this_thread::get_id();
    return check_browsers(sources);
  });
  EXPECT_TRUE(wait_until([] { return browser_checks_waiting() == 1; }));
  go.set_value();
  release.done = true;

  const BrowsersReport a = first.get();
  const BrowsersReport b = second.get();
  EXPECT_EQ(a.processes_problem, "listing 1");
  EXPECT_EQ(b.processes_problem, "listing 1") << "the second caller gets the first's report";
  EXPECT_EQ(a.checked_at, b.checked_at);
  EXPECT_EQ(sources.readers.size(), 1u);
  EXPECT_EQ(sources.readers.count(second_id), 0u) << "the waiting caller read nothing itself";
  EXPECT_EQ(browser_checks_waiting(), 0u);

  // Once it is over, the next check reads afresh.
  EXPECT_EQ(check_browsers(sources).processes_problem, "listing 2");
}

TEST(SharedRun, WaitersGetTheRunsResultOrItsFailure) {
  for (const bool fails : {false, true}) {
    SharedRun<int> shared;
    std::promise<void> entered;
    std::promise<void> go;
    std::shared_future<void> release = go.get_future().share();
    int runs = 0;
    auto work = [&] {
      ++runs;
      entered.set_value();
      release.wait();
      if (fails) throw std::runtime_error("unreadable");
      return 42;
    };
    auto leader = std::async(std::launch::async, [&] { return shared.run(work); });
    entered.get_future().wait();
    std::vector<std::future<int>> waiters;
    for (int i = 0; i < 3; ++i) {
      waiters.push_back(std::async(std::launch::async, [&] { return shared.run(work); }));
    }
    const bool all_waiting = wait_until([&] { return shared.waiting() == 3; });
    go.set_value();
    ASSERT_TRUE(all_waiting);
    waiters.insert(waiters.begin(), std::move(leader));
    for (auto& w : waiters) {
      if (fails) {
        EXPECT_THROW(w.get(), std::runtime_error);
      } else {
        EXPECT_EQ(w.get(), 42);
      }
    }
    EXPECT_EQ(runs, 1) << (fails ? "failing run" : "run");
  }
}

}  // namespace
}  // namespace vantorix
