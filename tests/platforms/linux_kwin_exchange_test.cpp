// Loading, running and unloading the listing script, against a KWin stand-in on a private
// session bus that can be late with any of its replies, refuse the script or never answer.
// Whatever happens, no script of the agent's stays loaded. Skipped without dbus-daemon.
#include "platforms/linux/kwin_exchange.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platforms/linux/kwin_script.h"
#include "support/child_process.h"
#include "support/fake_programs.h"
#include "support/temp_dir.h"

namespace vantorix {
namespace {

using namespace std::chrono_literals;
using testing_support::ChildProcess;
using testing_support::ScopedEnv;
using testing_support::TempDir;
using testing_support::wait_until;

// Later than the agent waits for any one call.
constexpr auto kLate = 1500ms;

// What the stand-in does with each method.
struct Behaviour {
  std::set<std::string> late;  // methods answered only after kLate ("loadScript", "run", ...)
  bool refuse = false;         // loadScript answers with an error
  bool answer = true;          // a run script sends its answer to the loader
};

// org.kde.KWin's /Scripting as KWin has it: loadScript(file, name) -> id, unloadScript(name),
// isScriptLoaded(name), and /Scripting/Script<id>.run. One thread handles one call after
// another in the order they come, as KWin's event loop does.
class KwinStandIn {
 public:
  KwinStandIn(const std::string& address, Behaviour behaviour) : behaviour_(std::move(behaviour)) {
    sd_bus* bus = nullptr;
    int r = sd_bus_new(&bus);
    if (r >= 0) r = sd_bus_set_address(bus, address.c_str());
    if (r >= 0) r = sd_bus_set_bus_client(bus, 1);
    if (r >= 0) r = sd_bus_start(bus);
    if (r >= 0) r = sd_bus_request_name(bus, "org.kde.KWin", 0);
    if (r >= 0) r = sd_bus_add_fallback(bus, nullptr, "/Scripting", &KwinStandIn::handle, this);
    if (r < 0) {
      sd_bus_flush_close_unref(bus);
      throw std::runtime_error("the KWin stand-in could not start");
    }
    bus_ = bus;
    thread_ = std::thread([this] {
      while (!stop_) {
        if (sd_bus_process(bus_, nullptr) > 0) continue;
        sd_bus_wait(bus_, 50'000);
      }
    });
  }
  ~KwinStandIn() {
    stop_ = true;
    thread_.join();
    sd_bus_flush_close_unref(bus_);
  }

  // The calls handled so far ("loadScript <name>", "run 1", ...), in order.
  std::vector<std::string> calls() const {
    std::lock_guard g(lock_);
    return calls_;
  }

 private:
  static int handle(sd_bus_message* m, void* data, sd_bus_error*) {
    return static_cast<KwinStandIn*>(data)->on_call(m);
  }

  int on_call(sd_bus_message* m) {
    if (!sd_bus_message_is_method_call(m, nullptr, nullptr)) return 0;
    const std::string member = sd_bus_message_get_member(m);
    const char* file = "";
    const char* name = "";
    if (member == "loadScript") {
      sd_bus_message_read(m, "ss", &file, &name);
    } else if (member != "run") {
      sd_bus_message_read(m, "s", &name);
    }
    note(member + " " + (member == "run" ? sd_bus_message_get_path(m) : name));
    if (behaviour_.late.count(member)) std::this_thread::sleep_for(kLate);

    std::lock_guard g(lock_);
    if (member == "loadScript") {
      if (behaviour_.refuse) {
        return sd_bus_reply_method_errorf(m, "org.kde.kwin.Scripting.Error", "refused");
      }
      const int id = ++next_id_;
      loaded_[name] = id;
      loader_ = sd_bus_message_get_sender(m);
      return sd_bus_reply_method_return(m, "i", id);
    }
    if (member == "unloadScript") {
      const bool was = loaded_.erase(name) > 0;
      return sd_bus_reply_method_return(m, "b", was);
    }
    if (member == "isScriptLoaded") {
      return sd_bus_reply_method_return(m, "b", loaded_.count(name) > 0);
    }
    if (member == "run") {
      if (behaviour_.answer) {
        sd_bus_call_method_async(bus_, nullptr, loader_.c_str(), kKwinReplyPath,
                                 kKwinReplyInterface, kKwinReplyMethod, nullptr, nullptr, "s",
                                 R"({"windows": []})");
      }
      return sd_bus_reply_method_return(m, nullptr);
    }
    return 0;
  }

  void note(const std::string& call) {
    std::lock_guard g(lock_);
    calls_.push_back(call);
  }

  Behaviour behaviour_;
  sd_bus* bus_ = nullptr;
  std::atomic<bool> stop_{false};
  mutable std::mutex lock_;
  std::vector<std::string> calls_;
  std::map<std::string, int> loaded_;
  std::string loader_;
  int next_id_ = 0;
  std::thread thread_;
};

// A private session bus for one test.
class PrivateBus {
 public:
  PrivateBus()
      : address_("unix:path=" + (dir_.path() / "bus").string()),
        daemon_("/usr/bin/env", {"env", "dbus-daemon", "--session", "--nofork", "--nopidfile",
                                 "--address=" + address_}) {
    if (!wait_until([&] { return std::filesystem::exists(dir_.path() / "bus"); })) {
      throw std::runtime_error("the private D-Bus did not come up");
    }
  }
  const std::string& address() const { return address_; }

 private:
  TempDir dir_{"vantorix-kwin-bus"};
  std::string address_;
  ChildProcess daemon_;
};

struct Case {
  const char* what;
  Behaviour behaviour;
  bool succeeds;
  bool unloaded;  // an unloadScript was sent for the script
};

TEST(KwinExchange, NoScriptStaysLoadedWhateverKwinDoes) {
  if (!testing_support::find_on_path("dbus-daemon")) GTEST_SKIP() << "dbus-daemon is missing";
  const Case cases[] = {
      {"answers in time", {}, true, true},
      {"loadScript answers late", {{"loadScript"}}, false, true},
      {"run answers late", {{"run"}}, false, true},
      {"the script never answers", {{}, false, false}, false, true},
      {"unloadScript answers late", {{"unloadScript"}}, false, true},
      // A refused name may be another's script: it is left alone.
      {"loadScript refused", {{}, true}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PrivateBus private_bus;
    ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", private_bus.address());
    KwinStandIn kwin(private_bus.address(), c.behaviour);
    DbusBus bus = DbusBus::open_session(5s);
    const std::string plugin = "vantorix-listing-test";

    bool succeeded = true;
    try {
      KwinReply reply = run_kwin_script(bus, "/nonexistent/listing.js", plugin, 500ms);
      EXPECT_EQ(reply.text, R"({"windows": []})");
      EXPECT_EQ(reply.answers, 1);
    } catch (const std::exception&) {
      succeeded = false;
    }
    EXPECT_EQ(succeeded, c.succeeds);

    // Asked on the same connection, so KWin answers after it has handled everything sent before.
    DbusMessage loaded =
        bus.call({"org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting", "isScriptLoaded"}, 20s,
                 "s", plugin.c_str());
    int is_loaded = -1;
    ASSERT_GE(sd_bus_message_read(loaded.get(), "b", &is_loaded), 0);
    EXPECT_EQ(is_loaded, 0) << "the script stays loaded in KWin";

    const std::vector<std::string> calls = kwin.calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), "loadScript " + plugin);
    const bool unload_sent =
        std::find(calls.begin(), calls.end(), "unloadScript " + plugin) != calls.end();
    EXPECT_EQ(unload_sent, c.unloaded);
  }
}

}  // namespace
}  // namespace vantorix
