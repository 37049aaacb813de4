/*
 * Finds the program's read-only files from the place of the running executable, read from
 * /proc/self/exe on Linux. Both public queries share one private rule that yields the folder and
 * the installed flag together, so they cannot disagree on the rule.
 */
#include "platform/base/program_files.h"

namespace vb {

namespace fs = std::filesystem;

fs::path executable_folder() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return exe.parent_path();
}

namespace {

fs::path files_beside(const fs::path& exe_dir, bool& installed) {
    std::error_code ec;
    // An error while looking for `forms` also counts as installed, since is_directory then returns
    // false.
    installed = !fs::is_directory(exe_dir / "forms", ec);
    if (!installed) return exe_dir;
    return (exe_dir / ".." / "share" / "fintaro").lexically_normal();
}

}  // namespace

fs::path program_files_folder() {
    const fs::path exe_dir = executable_folder();
    if (exe_dir.empty()) return {};
    bool installed = false;
    return files_beside(exe_dir, installed);
}

bool program_is_installed() {
    const fs::path exe_dir = executable_folder();
    if (exe_dir.empty()) return false;
    bool installed = false;
    files_beside(exe_dir, installed);
    return installed;
}

}  // namespace vb
