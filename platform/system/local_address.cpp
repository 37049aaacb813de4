/*
 * Lists the computer's IPv4 addresses and picks the one to show: primary_ipv4 chooses from what
 * interface_addresses collected.
 */
#include "platform/system/local_address.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace win {

std::vector<InterfaceAddress> interface_addresses() {
    std::vector<InterfaceAddress> out;
    ifaddrs* list = nullptr;
    // A failed getifaddrs leaves no list behind, so there is nothing to free on this path.
    if (::getifaddrs(&list) != 0) return out;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        // ifa_addr is null for an interface without an address, so it is tested before its family
        // is read.
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
        char text[INET_ADDRSTRLEN] = {};
        const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
        if (!::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) continue;
        InterfaceAddress i;
        i.name = a->ifa_name ? a->ifa_name : "";
        i.address = text;
        i.up = (a->ifa_flags & IFF_UP) != 0;
        i.loopback = (a->ifa_flags & IFF_LOOPBACK) != 0;
        out.push_back(std::move(i));
    }
    ::freeifaddrs(list);
    return out;
}

std::string primary_ipv4(const std::vector<InterfaceAddress>& interfaces) {
    for (const auto& i : interfaces)
        if (i.up && !i.loopback) return i.address;
    for (const auto& i : interfaces)
        if (i.loopback) return i.address;
    return "127.0.0.1";
}

}  // namespace win
