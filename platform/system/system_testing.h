#pragma once
// Fixtures for tests of the system services: a home of the test's own (the registry store,
// service table, autostart entries and temporary folder all go there), a folder in which
// programs may be run, and a private MariaDB server registered as a service.

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace win::testing {

// Points HOME, XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_STATE_HOME, XDG_CACHE_HOME and
// XDG_RUNTIME_DIR into a new temporary folder for its lifetime; the previous values come back
// after.
class PrivateHome {
public:
    PrivateHome();
    ~PrivateHome();
    PrivateHome(const PrivateHome&) = delete;
    PrivateHome& operator=(const PrivateHome&) = delete;
    const std::filesystem::path& folder() const { return folder_; }

private:
    std::filesystem::path folder_;
    std::map<std::string, std::optional<std::string>> saved_;
};

// Polls `done` every 10 ms until it answers true (then true) or `limit` ran out (false).
bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(30));

// A new folder where programs may be run (under the build folder: a temporary folder may
// forbid running programs); removed by the caller.
std::filesystem::path exec_folder(std::string_view name);

// A MariaDB server of the test's own (data folder, a socket and no TCP port) registered as
// the service `name`, not started. The destructor stops it and removes it and its folder.
class MariaDbService {
public:
    explicit MariaDbService(std::string name);
    ~MariaDbService();
    MariaDbService(const MariaDbService&) = delete;
    MariaDbService& operator=(const MariaDbService&) = delete;

    const std::string& name() const { return name_; }
    const std::filesystem::path& option_file() const { return option_file_; }
    const std::string& socket() const { return socket_; }
    // The server's program and arguments, as the service runs it.
    std::vector<std::string> command() const;

private:
    std::string name_;
    std::filesystem::path folder_, option_file_;
    std::string socket_;
};

}  // namespace win::testing
