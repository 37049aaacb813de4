#pragma once
// The computer's primary local IPv4 address, as the settings screen shows it to the user
// who sets up other computers of a network.

#include <string>
#include <vector>

namespace win {

struct InterfaceAddress {
    std::string name;     // "eth0"
    std::string address;  // dotted IPv4
    bool up = false;
    bool loopback = false;
};

// The interfaces' IPv4 addresses in the system's order (getifaddrs).
std::vector<InterfaceAddress> interface_addresses();

// The first address of an interface that is up and not the loopback; the loopback's
// address when there is none; "127.0.0.1" when there is no address at all.
std::string primary_ipv4(const std::vector<InterfaceAddress>& interfaces);
inline std::string primary_local_ipv4() { return primary_ipv4(interface_addresses()); }

}  // namespace win
