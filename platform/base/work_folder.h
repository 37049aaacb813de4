#pragma once
// A folder of its own for one piece of work that leaves copies of the user's data in a
// shared place (a backup's dump, a restore's unpacked dump, a process's stand-in temporary
// folder). The folder holds a lock for as long as its work runs; a work that was cut (kill
// -9, a power cut) leaves a folder whose lock nobody holds, and the next start removes it
// with everything in it. A folder of a work under way, of another user, or that is no
// folder is never touched.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace vb {

class WorkFolder {
public:
    // Makes `parent`/`prefix`XXXXXX (mkdtemp: ours, 0700) and takes its lock before anything
    // can be put in it. path() is empty when that failed.
    WorkFolder(const std::filesystem::path& parent, std::string_view prefix);
    // Removes the folder with everything in it, then lets the lock go.
    ~WorkFolder();
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The folder stays, locked, until the process ends (and is then left for the next start
    // to remove, as a cut work's is).
    void keep_for_process();

private:
    std::filesystem::path path_;
    int lock_ = -1;
};

// Removes every folder `parent`/`prefix`… of this user whose work was cut; the number removed.
// `before` hears each such folder first, while it still holds what the work noted there.
int remove_cut_work_folders(const std::filesystem::path& parent, std::string_view prefix,
                            const std::function<void(const std::filesystem::path&)>& before = {});

}  // namespace vb
