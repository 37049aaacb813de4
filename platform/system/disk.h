#pragma once
// Disks: free space, mount points (the "drives" here) and the serial number of a disk, read
// from sysfs and the udev database without root rights.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace win {

// Free bytes of the file system holding `path` (all of them, not only what an unprivileged
// user may take); nothing when it cannot be asked.
std::optional<std::uint64_t> disk_free_bytes(const std::filesystem::path& path);

// True when `path` is the root of a mounted file system.
bool is_mount_point(const std::filesystem::path& path);

// Where the disk information is read: /sys and /run/udev unless a test points elsewhere.
struct DiskInfoRoots {
    std::filesystem::path sysfs = "/sys";
    std::filesystem::path udev = "/run/udev";
};
void set_disk_info_roots_for_testing(const DiskInfoRoots& roots);

// Names of the physical disks (sysfs block devices with a device behind them, no
// partitions, loop, RAM, mapper or optical devices), in name order with shorter names
// first (sdz before sdaa): the n-th is disk n.
std::vector<std::string> physical_disks();

// The serial number of disk `index` (0 is the first), trimmed of blanks; empty when there
// is no such disk or it tells none.
std::string disk_serial_number(int index);

}  // namespace win
