/*
 * Checks the disk functions against a made-up sysfs and udev tree in a private home folder, and
 * the free space and mount point functions against the real file system. The first test redirects
 * the global root folders, so it must set the defaults again at its end.
 */
#include "platform/system/disk.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/system/system_testing.h"

namespace fs = std::filesystem;

namespace {

void put(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

}  // namespace

TEST(Disk, SerialNumbersComeFromUdevAndSysfsOfTheNthDisk) {
    win::testing::PrivateHome home;
    fs::path sys = home.folder() / "sys", udev = home.folder() / "udev";
    // The "device" folder is what makes physical_disks accept an entry; the "dev" file holds the
    // numbers that lead to the udev data.
    auto disk = [&](const std::string& name, const std::string& numbers) {
        put(sys / "block" / name / "dev", numbers + "\n");
        fs::create_directories(sys / "block" / name / "device");
    };
    disk("sda", "8:0");
    put(udev / "data" / "b8:0", "S:disk/by-id/ata-X\nE:ID_MODEL=X\nE:ID_SERIAL_SHORT=  WD-123  \n");
    disk("sdb", "8:16");
    put(sys / "block" / "sdb" / "device" / "serial", "  XYZ 9  \n");
    disk("vda", "252:0");
    put(sys / "block" / "vda" / "serial", "virtio-7\n");
    disk("sdaa", "65:160");
    // Four header bytes, the last giving length 6, then " ABCD " and one byte beyond that length;
    // trimming leaves "ABCD".
    put(sys / "block" / "sdaa" / "device" / "vpd_pg80", std::string("\x00\x80\x00\x06 ABCD \x00", 11));
    disk("nvme0n1", "259:0");  // tells nothing
    // These do have a "device" folder, so their names alone must keep them out.
    for (const char* v : {"loop0", "dm-0", "sr0", "ram1", "zram0", "md127"}) disk(v, "7:0");
    put(sys / "block" / "nodevice" / "dev", "9:9\n");  // no device behind it

    win::set_disk_info_roots_for_testing({sys, udev});
    EXPECT_EQ(win::physical_disks(), (std::vector<std::string>{"sda", "sdb", "vda", "sdaa", "nvme0n1"}));
    const char* expected[] = {"WD-123", "XYZ 9", "virtio-7", "ABCD", ""};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(win::disk_serial_number(i), expected[i]) << i;
    EXPECT_EQ(win::disk_serial_number(5), "");
    EXPECT_EQ(win::disk_serial_number(-1), "");

    // The udev data is still there, but without a disk list no index leads to it.
    win::set_disk_info_roots_for_testing({home.folder() / "none", udev});
    EXPECT_EQ(win::disk_serial_number(0), "");
    win::set_disk_info_roots_for_testing({});
}

TEST(Disk, FreeSpaceAndMountPoints) {
    win::testing::PrivateHome home;
    auto free = win::disk_free_bytes(home.folder());
    ASSERT_TRUE(free.has_value());
    EXPECT_GT(*free, 0u);
    EXPECT_FALSE(win::disk_free_bytes(home.folder() / "missing").has_value());
    EXPECT_TRUE(win::is_mount_point("/"));
    EXPECT_FALSE(win::is_mount_point(home.folder() / ".config"));
    EXPECT_FALSE(win::is_mount_point(home.folder() / "missing"));
}
