#include "platforms/linux/kwin_exchange.h"

#include <cstring>
#include <exception>
#include <memory>
#include <stdexcept>

#include "platforms/linux/kwin_script.h"

namespace vantorix {
namespace {

using namespace std::chrono_literals;

constexpr std::chrono::milliseconds kCallTimeout = 1s;
constexpr const char* kKwin = "org.kde.KWin";

constexpr DbusMethod kLoad{kKwin, "/Scripting", "org.kde.kwin.Scripting", "loadScript"};
constexpr DbusMethod kUnload{kKwin, "/Scripting", "org.kde.kwin.Scripting", "unloadScript"};
constexpr DbusMethod kIsLoaded{kKwin, "/Scripting", "org.kde.kwin.Scripting", "isScriptLoaded"};
constexpr DbusMethod kOwner{"org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                            "GetNameOwner"};

struct Reception {
  std::string kwin;  // KWin's unique name: the only sender listened to
  KwinReply reply;
};

// The reply method on the agent's connection: keeps KWin's first answer, counts the others.
int on_reply(sd_bus_message* m, void* userdata, sd_bus_error*) {
  auto* reception = static_cast<Reception*>(userdata);
  if (!sd_bus_message_is_method_call(m, kKwinReplyInterface, kKwinReplyMethod)) return 0;
  const char* sender = sd_bus_message_get_sender(m);
  if (sender == nullptr || reception->kwin != sender) {
    sd_bus_reply_method_errorf(m, SD_BUS_ERROR_ACCESS_DENIED, "not expected from this sender");
    return 1;
  }
  const char* text = nullptr;
  if (sd_bus_message_read(m, "s", &text) < 0 || text == nullptr) text = "";
  KwinReply& reply = reception->reply;
  if (++reply.answers == 1) {
    const std::size_t size = std::strlen(text);
    reply.too_large = size > kMaxKwinReplyBytes;
    if (!reply.too_large) reply.text.assign(text, size);
  }
  sd_bus_reply_method_return(m, nullptr);
  return 1;
}

std::string read_string(const DbusMessage& reply, const char* what) {
  const char* text = nullptr;
  int r = sd_bus_message_read(reply.get(), "s", &text);
  if (r < 0 || text == nullptr) throw DbusError(dbus_failure(what, r < 0 ? r : -EBADMSG));
  return text;
}

// Plasma 6 registers a script at /Scripting/Script<id>, Plasma 5 at /<id>.
void run_script(DbusBus& bus, std::int32_t id) {
  const std::string id_text = std::to_string(id);
  const std::string paths[] = {"/Scripting/Script" + id_text, "/" + id_text};
  std::string first_failure;
  for (const std::string& path : paths) {
    try {
      bus.call(DbusMethod{kKwin, path.c_str(), "org.kde.kwin.Script", "run"}, kCallTimeout,
               nullptr);
      return;
    } catch (const DbusError& e) {
      if (first_failure.empty()) first_failure = e.what();
    }
  }
  throw DbusError(first_failure);
}

// Handles what is already queued, without waiting.
void drain(DbusBus& bus) {
  while (sd_bus_process(bus.get(), nullptr) > 0) {
  }
}

}  // namespace

KwinReply run_kwin_script(DbusBus& bus, const std::filesystem::path& script_file,
                          const std::string& plugin, std::chrono::milliseconds wait) {
  Reception reception;
  {
    DbusMessage owner = bus.call(kOwner, kCallTimeout, "s", kKwin);
    reception.kwin = read_string(owner, "KWin's bus name");
  }
  sd_bus_slot* raw_slot = nullptr;
  int r = sd_bus_add_object(bus.get(), &raw_slot, kKwinReplyPath, on_reply, &reception);
  if (r < 0) throw DbusError(dbus_failure("cannot export the reply method", r));
  // Released before `reception` goes: no answer is handled after this function.
  std::unique_ptr<sd_bus_slot, sd_bus_slot* (*)(sd_bus_slot*)> slot(raw_slot, sd_bus_slot_unref);

  DbusMessage loaded;
  try {
    loaded = bus.call(kLoad, kCallTimeout, "ss", script_file.c_str(), plugin.c_str());
  } catch (const DbusTimeout&) {
    // KWin may still load the script when it gets to the call; an unload sent behind it undoes
    // that, without waiting for a KWin that is already late.
    try {
      bus.send(kUnload, "s", plugin.c_str());
    } catch (const DbusError&) {
    }
    throw;
  }
  std::int32_t id = -1;
  if (sd_bus_message_read(loaded.get(), "i", &id) < 0 || id < 0) {
    // A refused load leaves nothing loaded; a name already in use stays its owner's.
    throw DbusError("KWin refused the listing script");
  }
  bool answered = false;
  std::exception_ptr failure;
  try {
    run_script(bus, id);
    answered = bus.process_until(std::chrono::steady_clock::now() + wait,
                                 [&] { return reception.reply.answers > 0; });
  } catch (...) {
    failure = std::current_exception();
  }
  // Unloaded whatever happened above, by name: after a time-out too, since KWin handles the
  // unload after whatever it was late with. Answers already on their way are still counted.
  try {
    bus.call(kUnload, kCallTimeout, "s", plugin.c_str());
    drain(bus);
  } catch (const std::exception&) {
    if (!failure) failure = std::current_exception();
  }
  if (failure) std::rethrow_exception(failure);
  if (!answered)
    throw std::runtime_error("KWin did not answer within " + std::to_string(wait.count()) + " ms");
  return reception.reply;
}

bool kwin_script_loaded(DbusBus& bus, const std::string& plugin) {
  DbusMessage reply = bus.call(kIsLoaded, kCallTimeout, "s", plugin.c_str());
  int loaded = 0;
  int r = sd_bus_message_read(reply.get(), "b", &loaded);
  if (r < 0) throw DbusError(dbus_failure("isScriptLoaded", r));
  return loaded != 0;
}

}  // namespace vantorix
