/*
 * Answers questions about file systems with statvfs and stat, and finds disks and their serial
 * numbers by reading files under two root folders. disk_serial_number turns an index into a name
 * through physical_disks, then tries the udev database, the sysfs serial files and the binary
 * serial page in turn until one gives printable text. The two roots sit behind a mutex, so a test
 * can redirect them.
 */
#include "platform/system/disk.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <fstream>
#include <mutex>

#include "platform/base/file_io.h"

namespace win {

namespace fs = std::filesystem;

std::optional<std::uint64_t> disk_free_bytes(const fs::path& path) {
    struct statvfs v {};
    if (path.empty() || ::statvfs(path.c_str(), &v) != 0) return std::nullopt;
    // The block count is in units of f_frsize: 1000 free blocks of 4096 bytes give 4,096,000.
    // Widening both factors first keeps the product from overflowing a narrower type.
    return static_cast<std::uint64_t>(v.f_bfree) * static_cast<std::uint64_t>(v.f_frsize);
}

bool is_mount_point(const fs::path& path) {
    if (path.empty()) return false;
    struct stat here {}, up {};
    if (::stat(path.c_str(), &here) != 0 || !S_ISDIR(here.st_mode)) return false;
    // The system resolves "..", so a symbolic link is compared with the parent of the folder it
    // points to. At "/" it leads back to the same folder, hence the equal inode numbers.
    fs::path parent = path / "..";
    if (::stat(parent.c_str(), &up) != 0) return false;
    // The root, and every folder on another device than its parent.
    return here.st_dev != up.st_dev || here.st_ino == up.st_ino;
}

namespace {

std::mutex roots_mutex;
DiskInfoRoots& roots() {
    static DiskInfoRoots r;
    return r;
}

// Returns a copy made under the lock, so callers go on using their paths while a test sets others.
DiskInfoRoots current_roots() {
    std::lock_guard<std::mutex> lock(roots_mutex);
    return roots();
}

std::string trim(std::string s) {
    auto is_blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0'; };
    while (!s.empty() && is_blank(s.back())) s.pop_back();
    std::size_t i = 0;
    while (i < s.size() && is_blank(s[i])) ++i;
    return s.substr(i);
}

std::string first_line(const fs::path& p) {
    std::ifstream in(p);
    std::string line;
    std::getline(in, line);
    return line;
}

bool is_virtual_name(const std::string& name) {
    for (const char* prefix : {"loop", "ram", "zram", "dm-", "md", "sr", "fd", "nbd"})
        if (name.rfind(prefix, 0) == 0) return true;
    return false;
}

// A serial number of printable ASCII only: what a drive reports, never our own bytes.
std::string printable(const std::string& s) {
    // Other bytes are dropped rather than making the whole text invalid, and blanks are trimmed
    // after that.
    std::string out;
    for (char c : s)
        if (c >= 0x20 && c < 0x7F) out += c;
    return trim(out);
}

}  // namespace

void set_disk_info_roots_for_testing(const DiskInfoRoots& r) {
    std::lock_guard<std::mutex> lock(roots_mutex);
    roots() = r;
}

std::vector<std::string> physical_disks() {
    std::vector<std::string> out;
    std::error_code ec;
    fs::path block = current_roots().sysfs / "block";
    for (fs::directory_iterator it(block, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (is_virtual_name(name)) continue;
        if (!fs::exists(it->path() / "device", ec)) continue;
        out.push_back(name);
    }
    std::sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    return out;
}

std::string disk_serial_number(int index) {
    // An exception anywhere below reads as a disk that tells no number.
    try {
        if (index < 0) return {};
        auto disks = physical_disks();
        if (static_cast<std::size_t>(index) >= disks.size()) return {};
        DiskInfoRoots r = current_roots();
        fs::path dev = r.sysfs / "block" / disks[static_cast<std::size_t>(index)];
        // The udev database keeps what the drive told at start-up, readable by everyone.
        std::string numbers = trim(first_line(dev / "dev"));
        if (!numbers.empty()) {
            // The database names a block device's file by its numbers: "8:0" in sysfs leads to
            // data/b8:0.
            std::ifstream in(r.udev / "data" / ("b" + numbers));
            std::string line;
            while (std::getline(in, line)) {
                constexpr std::string_view key = "E:ID_SERIAL_SHORT=";
                if (line.rfind(key, 0) == 0) {
                    std::string s = printable(line.substr(key.size()));
                    if (!s.empty()) return s;
                }
            }
        }
        for (const fs::path& p : {dev / "device" / "serial", dev / "serial"}) {
            std::string s = printable(first_line(p));
            if (!s.empty()) return s;
        }
        // The unit serial number page: a 4-byte header, then as many bytes as byte 3 says.
        if (auto page = vb::read_file_bytes(dev / "device" / "vpd_pg80"); page && page->size() > 4) {
            // The length byte is read as unsigned and cut to what the file holds: a length of 30
            // in a 20-byte file takes 16 bytes.
            std::size_t n = std::min<std::size_t>(static_cast<unsigned char>((*page)[3]), page->size() - 4);
            std::string s = printable(page->substr(4, n));
            if (!s.empty()) return s;
        }
        return {};
    } catch (...) {
        return {};
    }
}

}  // namespace win
