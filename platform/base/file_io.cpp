#include "platform/base/file_io.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vb {

namespace fs = std::filesystem;

namespace {

// The process umask, read without changing it: setting it even for a moment would give
// files that other threads create meanwhile the wrong mode.
mode_t current_umask() {
    if (FILE* f = std::fopen("/proc/self/status", "re")) {
        char line[256];
        while (std::fgets(line, sizeof line, f)) {
            if (std::strncmp(line, "Umask:", 6) == 0) {
                std::fclose(f);
                return static_cast<mode_t>(std::strtoul(line + 6, nullptr, 8)) & 0777;
            }
        }
        std::fclose(f);
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// The path a write to `path` finally lands on: symbolic links followed, as open(2) follows
// them (at most 40). False with errno set when a link cannot be read or they loop.
bool final_target(const fs::path& path, fs::path& out) {
    fs::path p = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            out = p;
            return true;
        }
        std::error_code ec;
        fs::path to = fs::read_symlink(p, ec);
        if (ec) {
            errno = ec.value();
            return false;
        }
        p = to.is_absolute() ? to : p.parent_path() / to;
    }
    errno = ELOOP;
    return false;
}

bool write_all(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

int open_regular_file(const std::filesystem::path& path, std::uint64_t max_bytes) {
    // Opened without waiting, so that a pipe nobody writes to is refused here instead of
    // blocking the open; a regular file reads the same either way.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat st {};
    int refusal = 0;
    if (::fstat(fd, &st) != 0)
        refusal = errno;
    else if (S_ISDIR(st.st_mode))
        refusal = EISDIR;
    else if (!S_ISREG(st.st_mode))
        refusal = EINVAL;  // a device, pipe or socket: it may never end, or never answer
    else if (static_cast<std::uint64_t>(st.st_size) > max_bytes)
        refusal = EFBIG;
    else if (::fcntl(fd, F_SETFL, O_RDONLY) != 0)
        refusal = errno;
    if (refusal) {
        ::close(fd);
        errno = refusal;
        return -1;
    }
    return fd;
}

std::optional<std::string> read_file_bytes(const std::filesystem::path& path, std::uint64_t max_bytes) {
    int fd = open_regular_file(path, max_bytes);
    if (fd < 0) return std::nullopt;
    std::string out;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int saved = errno;
            ::close(fd);
            errno = saved;
            return std::nullopt;
        }
        if (n == 0) break;
        // A file that grows while it is read is held to the same bound.
        if (out.size() + static_cast<std::size_t>(n) > max_bytes) {
            ::close(fd);
            errno = EFBIG;
            return std::nullopt;
        }
        out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return out;
}

AtomicFile::~AtomicFile() { discard(); }

void AtomicFile::discard() noexcept {
    if (fd_ < 0) return;
    const int saved = errno;
    ::close(fd_);
    ::unlink(temp_.c_str());
    fd_ = -1;
    errno = saved;
}

bool AtomicFile::open(const std::filesystem::path& path, mode_t new_file_mode) {
    discard();
    if (path.empty()) {
        errno = ENOENT;
        return false;
    }
    fs::path target;
    if (!final_target(path, target)) return false;
    mode_t mode;
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
            return false;
        }
        // A read-only file is kept, as the platform the program was made for keeps it; the
        // mode bits tell it even to root, whom access() lets write anything.
        if ((st.st_mode & 0222) == 0 || ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
            errno = EACCES;
            return false;
        }
        mode = st.st_mode & 07777;
    } else if (errno == ENOENT) {
        mode = new_file_mode & ~current_umask() & 07777;
    } else {
        return false;
    }
    fs::path dir = target.parent_path();
    if (dir.empty()) dir = ".";
    std::string tmpl = (dir / ("." + target.filename().string() + ".XXXXXX")).string();
    int fd = ::mkstemp(tmpl.data());
    if (fd < 0) return false;
    fd_ = fd;
    written_ = sent_ = 0;
    temp_ = std::move(tmpl);
    target_ = target.string();
    given_ = path.string();
    if (::fchmod(fd_, mode) != 0) {
        discard();
        return false;
    }
    return true;
}

bool AtomicFile::write(std::string_view bytes) {
    if (fd_ < 0) {
        errno = EBADF;
        return false;
    }
    if (!write_all(fd_, bytes)) {
        discard();
        return false;
    }
    // A large file goes to the disk while it is still being written, so that the sync of
    // commit() waits only for its last part instead of all of it at the end.
    written_ += bytes.size();
    if (written_ - sent_ >= writeback_step) {
        ::sync_file_range(fd_, static_cast<off64_t>(sent_), static_cast<off64_t>(written_ - sent_),
                          SYNC_FILE_RANGE_WRITE);
        sent_ = written_;
    }
    return true;
}

bool AtomicFile::finish_temp() {
    if (fd_ < 0) {
        errno = EBADF;
        return false;
    }
    if (::fsync(fd_) != 0) {
        discard();
        return false;
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        const int saved = errno;
        ::unlink(temp_.c_str());
        errno = saved;
        return false;
    }
    return true;
}

bool AtomicFile::commit() {
    if (!finish_temp()) return false;
    if (::rename(temp_.c_str(), target_.c_str()) != 0) {
        const int saved = errno;
        ::unlink(temp_.c_str());
        errno = saved;
        return false;
    }
    return true;
}

bool AtomicFile::commit_new() {
    if (!finish_temp()) return false;
    if (::renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, given_.c_str(), RENAME_NOREPLACE) == 0) return true;
    int saved = errno;
    // File systems without the no-replace rename: a hard link refuses a taken name as well.
    if ((saved == EINVAL || saved == ENOSYS) && ::link(temp_.c_str(), given_.c_str()) == 0) {
        ::unlink(temp_.c_str());
        return true;
    }
    if (saved == EINVAL || saved == ENOSYS) saved = errno;
    ::unlink(temp_.c_str());
    errno = saved;
    return false;
}

bool write_file_atomic(const std::filesystem::path& path, std::string_view bytes, mode_t new_file_mode) {
    AtomicFile file;
    return file.open(path, new_file_mode) && file.write(bytes) && file.commit();
}

}  // namespace vb
