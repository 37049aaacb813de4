/*
 * Backs named shared memory with files in a per-user folder and uses flock on them to tell whether
 * a block is in use. CreateFileMapping and OpenFileMapping take the name's NamedLock, open the
 * file, probe for other holders with a non-blocking exclusive lock, then settle for a shared lock
 * on the descriptor they record in the handle table. MapViewOfFile maps from that descriptor and
 * notes the length, because UnmapViewOfFile receives only an address. CloseHandle closes the
 * descriptor and drops its table entry.
 */
#include "platform/system/file_mapping.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>

#include "platform/system/last_error.h"
#include "platform/system/paths.h"

namespace win {

namespace {

struct Mapping {
    int fd = -1;
    bool writable = false;
};

std::map<std::uint32_t, Mapping>& mappings() {
    static std::map<std::uint32_t, Mapping> m;
    return m;
}
// Ids rise and are not given back on close, so a closed handle is reported as invalid and does not
// name a later mapping.
std::uint32_t next_id = 1;
std::map<const void*, std::size_t>& views() {
    static std::map<const void*, std::size_t> v;
    return v;
}

std::optional<std::filesystem::path> folder() {
    if (const char* x = std::getenv("XDG_RUNTIME_DIR"); x && *x) {
        std::error_code ec;
        if (std::filesystem::is_directory(x, ec)) return std::filesystem::path(x);
    }
    return private_temp_folder();
}

// The name must stay a single entry of the folder, so slashes and the two dot names are refused.
// The limit of 200 bytes leaves room for the suffix.
std::optional<std::filesystem::path> path_of(const char* name, const char* suffix = "") {
    if (!name || !*name) return std::nullopt;
    const std::string n = name;
    if (n.find('/') != std::string::npos || n == "." || n == ".." || n.size() > 200) return std::nullopt;
    auto f = folder();
    if (!f) return std::nullopt;
    return *f / (n + suffix);
}

// The lock files held by this process, by name, with their depth.
std::map<std::string, std::pair<int, int>>& held_locks() {
    static std::map<std::string, std::pair<int, int>> h;
    return h;
}

// A file of ours only: a regular file owned by this user (no links planted in its place).
bool own_regular_file(int fd) {
    // The check is made on the open descriptor and not on the path, so the file examined is the
    // one that will be used.
    struct stat st;
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

HFILEMAP keep(int fd, bool writable) {
    const std::uint32_t id = next_id++;
    mappings()[id] = Mapping{fd, writable};
    return HFILEMAP{id};
}

}  // namespace

NamedLock::NamedLock(const std::string& name) : name_(name) {
    auto& h = held_locks();
    // A second open of the lock file would conflict with this process's own flock and wait for
    // ever, so a nested holder only raises the depth.
    if (auto it = h.find(name); it != h.end()) {
        ++it->second.second;
        held_ = true;
        return;
    }
    auto p = path_of(name.c_str(), ".lock");
    if (!p) return;
    int fd = ::open(p->c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return;
    if (!own_regular_file(fd) || ::flock(fd, LOCK_EX) != 0) {
        ::close(fd);
        return;
    }
    h[name] = {fd, 1};
    held_ = true;
}

NamedLock::~NamedLock() {
    if (!held_) return;
    auto& h = held_locks();
    auto it = h.find(name_);
    if (it == h.end()) return;
    // With two nested holders the depth goes 2, 1, 0, and the descriptor is closed at 0 only.
    if (--it->second.second == 0) {
        ::close(it->second.first);  // closing releases the lock
        h.erase(it);
    }
}

HFILEMAP CreateFileMapping(HFILEMAP file, const void*, DWORD protect, DWORD size_high, DWORD size_low,
                           const char* name) {
    auto p = path_of(name);
    if (file != INVALID_HANDLE_VALUE || !p || size_high != 0 || size_low == 0 ||
        (protect != PAGE_READWRITE && protect != PAGE_READONLY)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return {};
    }
    // path_of has already refused a null name, which std::string could not take. The lock is held
    // until return, so no other process probes a block that is half set up.
    NamedLock lock(name);
    if (!lock.held()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return {};
    }
    // Opened for writing even for PAGE_READONLY, since ftruncate needs it; the flag given to
    // keep() is what limits the views.
    int fd = ::open(p->c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0 || !own_regular_file(fd)) {
        if (fd >= 0) ::close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return {};
    }
    bool fresh = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    // Cutting to 0 before growing makes every byte read as zero. A living block keeps its size,
    // whatever size_low says.
    if (fresh) {
        // Nobody holds it: whatever the file holds is left from handles long closed.
        if (::ftruncate(fd, 0) != 0 || ::ftruncate(fd, off_t(size_low)) != 0) {
            ::close(fd);
            SetLastError(ERROR_ACCESS_DENIED);
            return {};
        }
    }
    // Turns the exclusive lock into a shared one, or adds a holder to a living block. The change
    // is not atomic, and the name's lock covers the gap.
    if (::flock(fd, LOCK_SH) != 0) {
        ::close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return {};
    }
    SetLastError(fresh ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
    return keep(fd, protect == PAGE_READWRITE);
}

HFILEMAP OpenFileMapping(DWORD access, BOOL, const char* name) {
    auto p = path_of(name);
    if (!p) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return {};
    }
    NamedLock lock(name);
    const bool write = (access & FILE_MAP_WRITE) != 0;
    int fd = lock.held() ? ::open(p->c_str(), (write ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOFOLLOW) : -1;
    // Getting the exclusive lock means failure here, because it shows that nobody held the block.
    if (fd >= 0 && (!own_regular_file(fd) || ::flock(fd, LOCK_EX | LOCK_NB) == 0 || ::flock(fd, LOCK_SH) != 0)) {
        // No holder: the block does not live.
        ::close(fd);
        fd = -1;
    }
    if (fd < 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return {};
    }
    return keep(fd, write);
}

void* MapViewOfFile(HFILEMAP mapping, DWORD access, DWORD offset_high, DWORD offset_low, std::size_t length) {
    auto it = mappings().find(mapping.id);
    const bool write = (access & FILE_MAP_WRITE) != 0;
    if (it == mappings().end() || (write && !it->second.writable) || offset_high || offset_low) {
        SetLastError(it == mappings().end() ? ERROR_INVALID_HANDLE : ERROR_ACCESS_DENIED);
        return nullptr;
    }
    struct stat st;
    // A length beyond the file is refused, as touching pages past its end raises SIGBUS.
    if (::fstat(it->second.fd, &st) != 0 || st.st_size <= 0 || (length && length > std::size_t(st.st_size))) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    const std::size_t size = length ? length : std::size_t(st.st_size);
    void* base = ::mmap(nullptr, size, PROT_READ | (write ? PROT_WRITE : 0), MAP_SHARED, it->second.fd, 0);
    if (base == MAP_FAILED) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    views()[base] = size;
    return base;
}

BOOL UnmapViewOfFile(const void* base) {
    // Only the exact address MapViewOfFile returned is known here, not one inside the view.
    auto it = views().find(base);
    if (it == views().end()) return FALSE;
    ::munmap(const_cast<void*>(base), it->second);
    views().erase(it);
    return TRUE;
}

BOOL CloseHandle(HFILEMAP handle) {
    auto it = mappings().find(handle.id);
    if (it == mappings().end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    ::close(it->second.fd);
    mappings().erase(it);
    return TRUE;
}

}  // namespace win
