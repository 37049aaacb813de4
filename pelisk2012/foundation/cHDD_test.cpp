/*
 * Checks cHDD against a made-up tree of two disks, so the result does not depend on the machine's
 * own drives.
 */
#include "pelisk2012/foundation/cHDD.h"

#include <gtest/gtest.h>

#include <fstream>

#include "pelisk2012/foundation/qj.h"
#include "platform/system/disk.h"
#include "platform/system/system_testing.h"

namespace fs = std::filesystem;

TEST(cHDD, TheSerialNumberOfTheNthDisk) {
    win::testing::PrivateHome home;
    fs::path sys = home.folder() / "sys", udev = home.folder() / "udev";
    for (const auto& [name, numbers] : {std::pair{"sda", "8:0"}, std::pair{"sdb", "8:16"}}) {
        fs::create_directories(sys / "block" / name / "device");
        std::ofstream(sys / "block" / name / "dev") << numbers << "\n";
    }
    fs::create_directories(udev / "data");
    // The blanks around this value check the trimming.
    std::ofstream(udev / "data" / "b8:0") << "E:ID_SERIAL_SHORT=   S3Z9NB0K123456A   \n";
    // The second disk has no udev record, so its serial number must come from sysfs.
    std::ofstream(sys / "block" / "sdb" / "device" / "serial") << "WD-WCC4N0000001\n";
    win::set_disk_info_roots_for_testing({sys, udev});

    pelisk::cHDD hdd;
    EXPECT_EQ(hdd.Platform(), "WNT");
    EXPECT_EQ(hdd.CurrentDrive(), 0);
    EXPECT_EQ(hdd.GetSerialNumber(), "S3Z9NB0K123456A");
    hdd.CurrentDrive(1);
    EXPECT_EQ(hdd.GetSerialNumber(), "WD-WCC4N0000001");
    // Only drives 0 and 1 exist in the tree.
    hdd.CurrentDrive(2);
    EXPECT_EQ(hdd.GetSerialNumber(), "");
    EXPECT_EQ(com::make_ref<pelisk::QJ>()->QJ_SerialHD(), "S3Z9NB0K123456A");
    // Clears the roots so that later tests do not see this tree.
    win::set_disk_info_roots_for_testing({});
}
