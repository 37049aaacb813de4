/*
 * Splits the kernel's release text into version and build: os_info gets it from uname,
 * os_info_from takes it apart with number_at.
 */
#include "platform/system/os_info.h"

#include <sys/utsname.h>

#include <cctype>
#include <cstdlib>

namespace win {

namespace {

// The leading decimal number of `s` from `pos`, moving `pos` past it; -1 when none.
long number_at(std::string_view s, std::size_t& pos) {
    if (pos >= s.size() || !std::isdigit(static_cast<unsigned char>(s[pos]))) return -1;
    long v = 0;
    while (pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos]))) {
        // Further digits are passed over but not added, so v stays at or below 999999999 and fits
        // a 32-bit long.
        if (v < 100000000) v = v * 10 + (s[pos] - '0');
        ++pos;
    }
    return v;
}

}  // namespace

OsInfo os_info_from(std::string_view sysname, std::string_view release) {
    OsInfo info;
    info.platform = std::string(sysname);
    std::size_t pos = 0;
    long major = number_at(release, pos);
    long minor = 0, patch = 0;
    if (major >= 0 && pos < release.size() && release[pos] == '.') {
        ++pos;
        minor = number_at(release, pos);
        if (minor < 0) minor = 0;
        if (pos < release.size() && release[pos] == '.') {
            ++pos;
            patch = number_at(release, pos);
            if (patch < 0) patch = 0;
        }
    }
    if (major < 0) major = 0;
    // The minor number as decimals: 6.1, 5.15.
    std::string text = std::to_string(major) + "." + std::to_string(minor);
    info.version = std::strtof(text.c_str(), nullptr);
    // Capped at the largest signed 16-bit value.
    info.build = static_cast<int>(patch > 32767 ? 32767 : patch);
    return info;
}

OsInfo os_info() {
    utsname u{};
    if (::uname(&u) != 0) return os_info_from("Linux", "");
    return os_info_from(u.sysname, u.release);
}

}  // namespace win
