/*
 * Passes the current drive number to the system layer's serial number lookup.
 */
#include "pelisk2012/foundation/cHDD.h"

#include "platform/system/disk.h"

namespace pelisk {

std::string cHDD::GetSerialNumber() const {
    if (Platform() != "WNT") return {};
    return win::disk_serial_number(drive_);
}

}  // namespace pelisk
