#pragma once
// The session bus (D-Bus, through sd-bus of libsystemd), as the desktop pieces that talk to
// it use it: the portal dialogs and the tray. A connection is opened for the caller and
// closed with it; DBUS_SESSION_BUS_ADDRESS names the bus when set, else the user's own
// ($XDG_RUNTIME_DIR/bus). Calls are bounded in time, and a wait for a signal keeps the
// program's windows alive (messages are pumped while it waits).

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

struct sd_bus;

namespace win::bus {

struct BusCloser {
    void operator()(sd_bus* bus) const;
};
using Bus = std::unique_ptr<sd_bus, BusCloser>;

// A new connection to the session bus, or null when there is none to reach.
Bus open_session_bus();

// True when `name` has an owner on the bus, or the bus can start one (an activatable
// service). Bounded by `limit`.
bool service_available(sd_bus* bus, std::string_view name,
                       std::chrono::milliseconds limit = std::chrono::milliseconds(2000));

// This connection's unique name as an object path element (":1.42" -> "1_42"), as the
// desktop portal builds its request paths from it.
std::string sender_path_element(sd_bus* bus);

// Handles the bus's messages and the program's window messages until `done` answers true
// (true), the bus connection breaks or `limit` runs out (false). Negative limit: none.
bool pump_until(sd_bus* bus, const std::function<bool()>& done,
                std::chrono::milliseconds limit = std::chrono::milliseconds(-1));

// A token fit for an object path element: letters, digits and "_" only, new on each call.
std::string new_token(std::string_view prefix);

}  // namespace win::bus
