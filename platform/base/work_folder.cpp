#include "platform/base/work_folder.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace vb {

namespace fs = std::filesystem;

namespace {

// The lock's name inside a work folder. It appears only once locked (made under another name,
// locked, then renamed), so whoever finds it unlocked knows the work is over.
constexpr const char* lock_name = ".em_uso";

}  // namespace

WorkFolder::WorkFolder(const fs::path& parent, std::string_view prefix) {
    if (parent.empty()) return;
    std::string pattern = (parent / (std::string(prefix) + "XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) return;
    const fs::path folder(pattern);
    std::string temp = (folder / ".trava.XXXXXX").string();
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0 || std::rename(temp.c_str(), (folder / lock_name).c_str()) != 0) {
        if (fd >= 0) ::close(fd);
        std::error_code ec;
        fs::remove_all(folder, ec);
        return;
    }
    path_ = folder;
    lock_ = fd;
}

WorkFolder::~WorkFolder() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
    if (lock_ >= 0) ::close(lock_);
}

void WorkFolder::keep_for_process() {
    path_.clear();
    lock_ = -1;  // open (close-on-exec) until the process ends
}

int remove_cut_work_folders(const fs::path& parent, std::string_view prefix,
                            const std::function<void(const fs::path&)>& before) {
    int removed = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(parent, ec)) {
        const std::string name = e.path().filename().string();
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
        struct stat st {};
        if (::lstat(e.path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) continue;
        // No lock yet: a work being set up this instant (or one cut before it put anything in).
        const int fd = ::open((e.path() / lock_name).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            if (before) before(e.path());
            std::error_code rm;
            fs::remove_all(e.path(), rm);
            if (!rm) ++removed;
        }
        ::close(fd);
    }
    return removed;
}

}  // namespace vb
