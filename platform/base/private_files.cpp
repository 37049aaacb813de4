/*
 * Makes the user's files and folders reachable by that user alone, checking each entry with lstat
 * before its mode is changed, so the type and owner judged are those of the entry itself and not
 * of a link's target. The tree walk builds on the folder routine, and both end in one helper that
 * compares type, owner and mode. Failure comes back as false, not as an exception from the
 * error_code calls.
 */
#include "platform/base/private_files.h"

#include <sys/stat.h>
#include <cerrno>
#include <unistd.h>

namespace vb {

namespace fs = std::filesystem;

namespace {

// Sets `mode` on an entry of ours; links are left alone (their target may be anyone's).
bool set_mode(const fs::path& p, bool folder, mode_t mode) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) return false;
    if (S_ISLNK(st.st_mode)) return true;
    if (folder != S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
    // The mask takes in the set-id and sticky bits, so 02700 differs from 0700 and is reset.
    if ((st.st_mode & 07777) == mode) return true;
    return ::chmod(p.c_str(), mode) == 0;
}

}  // namespace

void use_private_umask() { ::umask(077); }

bool make_private_folder(const fs::path& dir) {
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(dir, ec))) {
        if (dir.has_parent_path()) fs::create_directories(dir.parent_path(), ec);
        // errno tells why the parent could not be made (a read-only disk), not just ENOENT.
        if (ec) {
            errno = ec.value();
            return false;
        }
        if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return set_mode(dir, true, 0700);
}

bool own_private_folder(const fs::path& dir, WhenOpenToOthers open) {
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return false;
    // Only group and other bits count here: a folder of mode 0500 passes unchanged.
    if ((st.st_mode & 077) == 0) return true;
    return open == WhenOpenToOthers::close && ::chmod(dir.c_str(), 0700) == 0;
}

bool make_private_file(const fs::path& file) {
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0) return errno == ENOENT;
    return set_mode(file, false, 0600);
}

bool make_private_tree(const fs::path& dir) {
    if (!make_private_folder(dir)) return false;
    bool ok = true;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(dir, fs::directory_options::none, ec), end; !ec && it != end;
         it.increment(ec)) {
        fs::file_status s = it->symlink_status(ec);
        if (fs::is_symlink(s)) continue;
        // The call stands before `&& ok` so that one failure does not stop later entries from
        // being changed.
        if (fs::is_directory(s))
            ok = set_mode(it->path(), true, 0700) && ok;
        else if (fs::is_regular_file(s))
            ok = set_mode(it->path(), false, 0600) && ok;
    }
    return ok && !ec;
}

}  // namespace vb
