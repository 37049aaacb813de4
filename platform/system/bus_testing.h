#pragma once
// A session bus of the test's own: a private dbus-daemon on a socket in a temporary folder,
// named by DBUS_SESSION_BUS_ADDRESS for the fixture's lifetime (the previous value comes
// back after). It activates no services, so only what a test puts on it is there.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

namespace win::testing {

class PrivateSessionBus {
public:
    PrivateSessionBus();
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    // False when the daemon could not be started (no dbus-daemon installed).
    bool running() const { return pid_ > 0 && !address_.empty(); }
    const std::string& address() const { return address_; }

private:
    std::filesystem::path folder_;
    pid_t pid_ = -1;
    std::string address_;
    std::optional<std::string> saved_address_;
};

}  // namespace win::testing
