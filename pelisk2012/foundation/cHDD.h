#pragma once
// cHDD: reads the serial number of a physical disk. Here the disks are those the system
// lists (sysfs), and the serial number is what the drive told at start-up (the udev
// database, else sysfs), read without administrator rights.

#include <cstdint>
#include <string>

namespace pelisk {

class cHDD {
public:
    // The serial number of the current drive, trimmed of blanks; empty when there is no such
    // drive or it tells none.
    std::string GetSerialNumber() const;
    std::uint8_t CurrentDrive() const { return drive_; }
    void CurrentDrive(std::uint8_t drive) { drive_ = drive; }
    // Always "WNT": the platform is of the NT kind for every caller.
    std::string Platform() const { return "WNT"; }

private:
    std::uint8_t drive_ = 0;
};

}  // namespace pelisk
