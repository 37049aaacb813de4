#pragma once
// The operating system's values as the error report names them: platform, version and
// build, read from uname. The platform is the kernel's name ("Linux"), not one of the
// Windows platform numbers; the version is the kernel's major and minor number (6.1) and
// the build its third number.

#include <string>
#include <string_view>

namespace win {

struct OsInfo {
    std::string platform;  // "Linux"
    float version = 0;     // 6.1
    int build = 0;         // 0 for "6.1.0-18-amd64"
};

OsInfo os_info();
// The values of a uname sysname and release ("6.1.0-18-amd64", "5.15.153.1-microsoft").
OsInfo os_info_from(std::string_view sysname, std::string_view release);

}  // namespace win
