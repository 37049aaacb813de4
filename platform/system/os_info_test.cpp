/*
 * Checks how a kernel release string turns into a version and a build number, and which interface
 * address is picked as the machine's own. Fixed inputs come first, then loose checks on the
 * running machine, whose exact values differ.
 */
#include "platform/system/os_info.h"

#include <gtest/gtest.h>

#include "platform/system/local_address.h"

namespace {

TEST(OsInfo, VersionAndBuildComeFromTheKernelRelease) {
    struct Caso {
        const char* release;
        float version;
        // The third number of the release: "5.15.153-microsoft" gives 153, "6.8" gives 0 and
        // 99999999 is held at 32767.
        int build;
    } casos[] = {
        {"6.1.0-18-amd64", 6.1f, 0},  {"5.15.153-microsoft", 5.15f, 153}, {"6.8", 6.8f, 0},
        {"4", 4.0f, 0},               {"", 0.0f, 0},                        {"x.y", 0.0f, 0},
        {"3.2.99999999", 3.2f, 32767},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.release);
        win::OsInfo i = win::os_info_from("Linux", c.release);
        EXPECT_EQ(i.platform, "Linux");
        EXPECT_FLOAT_EQ(i.version, c.version);
        EXPECT_EQ(i.build, c.build);
    }
    win::OsInfo aqui = win::os_info();
    EXPECT_EQ(aqui.platform, "Linux");
    EXPECT_GT(aqui.version, 2.0f);
}

TEST(LocalAddress, TheFirstInterfaceUpThatIsNotTheLoopbackWins) {
    using I = win::InterfaceAddress;
    // eth0 comes first after the loopback but is down, so wlan0 is chosen; eth1 is also up but
    // comes later.
    EXPECT_EQ(win::primary_ipv4({I{"lo", "127.0.0.1", true, true}, I{"eth0", "192.168.0.7", false, false},
                                 I{"wlan0", "10.0.0.5", true, false}, I{"eth1", "10.0.0.9", true, false}}),
              "10.0.0.5");
    EXPECT_EQ(win::primary_ipv4({I{"lo", "127.0.0.1", true, true}}), "127.0.0.1");
    EXPECT_EQ(win::primary_ipv4({}), "127.0.0.1");
    // This machine has at least its loopback.
    std::string ip = win::primary_local_ipv4();
    EXPECT_EQ(std::count(ip.begin(), ip.end(), '.'), 3) << ip;
}

}  // namespace
