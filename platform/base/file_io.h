#pragma once
// Whole-file reading and atomic replacement. A file is replaced by writing a temporary
// file (mkstemp) beside it, flushing it to disk and renaming it over the old one, so a failed
// save never loses or truncates the previous file.
//
// Every writer of the program's files goes through here, so they all behave alike:
// - a new file gets the mode asked for less the process umask, as open(2) would give it;
//   a replaced file keeps the mode it had;
// - a read-only file (no write permission, or none for us) is refused and kept;
// - a path that is a symbolic link replaces the link's target, and the link stays.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace vb {

// Every reader of a named file opens it here: a regular file only (a folder fails with
// EISDIR; a device, pipe or socket, which may never end or never answer, with EINVAL, and
// nothing waits for a pipe's writer), and one longer than `max_bytes` fails with EFBIG.
// Gives the descriptor (close-on-exec), or -1 with errno set.
int open_regular_file(const std::filesystem::path& path, std::uint64_t max_bytes = UINT64_MAX);

// The file's bytes; nothing when it cannot be opened or read (errno tells why), or when it
// is no regular file or longer than `max_bytes`, as open_regular_file() says.
std::optional<std::string> read_file_bytes(const std::filesystem::path& path, std::uint64_t max_bytes = UINT64_MAX);

// Replaces (or creates) `path` with `bytes`. False when any step fails (errno tells why);
// the old file is then untouched and no temporary file is left behind.
bool write_file_atomic(const std::filesystem::path& path, std::string_view bytes,
                       mode_t new_file_mode = 0600);

// The same, for content written piece by piece: open(), write() as often as needed, then
// commit(). Until commit() succeeds the target is untouched; an object destroyed or
// discarded before that removes its temporary file. Each call returns false on failure
// with errno set.
class AtomicFile {
public:
    AtomicFile() = default;
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    bool open(const std::filesystem::path& path, mode_t new_file_mode = 0600);
    bool write(std::string_view bytes);
    bool commit();
    // Ends as commit() does, but only creates: when anything already has the name given to
    // open() (a file, a folder, a symbolic link, which is not followed), nothing is replaced,
    // the temporary file goes and the call fails with errno EEXIST.
    bool commit_new();
    void discard() noexcept;
    bool is_open() const noexcept { return fd_ >= 0; }

private:
    // Flushes and closes the temporary file; false (and it is gone) when either fails.
    bool finish_temp();

    static constexpr std::uint64_t writeback_step = 8u << 20;

    int fd_ = -1;
    std::uint64_t written_ = 0, sent_ = 0;
    std::string temp_, target_;
    std::string given_;  // the path as open() was given it, links not followed
};

}  // namespace vb
