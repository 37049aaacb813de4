#include "platform/system/paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>

#include "platform/base/private_files.h"
#include "platform/base/text.h"
#include "platform/base/work_folder.h"

namespace win {

namespace fs = std::filesystem;

std::optional<fs::path> native_path(std::string_view path) {
    if (path.empty()) return std::nullopt;
    if (path.size() >= 2 && path[1] == ':' &&
        ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')))
        return std::nullopt;
    std::string p(path);
    for (char& c : p)
        if (c == '\\') c = '/';
    return fs::path(p);
}

namespace {

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

}  // namespace

namespace {

// The folders made in place of a shared folder's usual name that was taken, by that name.
struct StandIns {
    std::mutex lock;
    std::map<fs::path, fs::path> by_name;
    pid_t owner = 0;
};

StandIns& stand_ins() {
    static StandIns* s = new StandIns;  // outlives every static that may still ask at exit
    return *s;
}

void remove_stand_ins() {
    StandIns& s = stand_ins();
    std::lock_guard<std::mutex> hold(s.lock);
    // A child forked without exec that exits must not take its parent's folders along.
    if (s.owner != ::getpid()) return;
    std::error_code ec;
    for (const auto& [name, folder] : s.by_name) fs::remove_all(folder, ec);
}

// The usual name in a folder every user shares (/tmp) can be taken first by another user:
// this process then works in a folder of its own that nobody can foresee, made afresh
// (mkdtemp: ours, 0700, never an existing path) and removed when the process ends.
std::optional<fs::path> stand_in_for(const fs::path& taken) {
    StandIns& s = stand_ins();
    std::lock_guard<std::mutex> hold(s.lock);
    if (s.owner != ::getpid()) s.by_name.clear(), s.owner = ::getpid();
    if (auto it = s.by_name.find(taken); it != s.by_name.end() && vb::own_private_folder(it->second))
        return it->second;
    // Locked for the process's life: a process killed before its exit leaves it for the next
    // start to remove (remove_cut_stand_ins), as long as nothing holds it.
    vb::WorkFolder made(taken.parent_path(), taken.filename().string() + "-");
    if (made.path().empty()) return std::nullopt;
    fs::path folder = made.path();
    made.keep_for_process();
    static const bool registered = std::atexit(remove_stand_ins) == 0;
    (void)registered;
    return s.by_name[taken] = folder;
}

fs::path usual_temp_folder() {
    std::string tmp = env("TMPDIR");
    if (tmp.empty() || !fs::path(tmp).is_absolute()) tmp = "/tmp";
    return fs::path(tmp) / ("fintaro-" + std::to_string(::getuid()));
}

}  // namespace

std::optional<fs::path> private_temp_folder() {
    std::string runtime = env("XDG_RUNTIME_DIR");
    if (!runtime.empty() && fs::path(runtime).is_absolute()) {
        fs::path dir = fs::path(runtime) / "fintaro";
        if (!vb::own_private_folder(dir)) return std::nullopt;
        return dir;
    }
    fs::path dir = usual_temp_folder();
    if (vb::own_private_folder(dir)) return dir;
    return stand_in_for(dir);
}

int remove_cut_stand_ins() {
    const fs::path usual = usual_temp_folder();
    return vb::remove_cut_work_folders(usual.parent_path(), usual.filename().string() + "-");
}

std::string user_profile_folder() {
    std::string home = env("HOME");
    if (!home.empty()) return home;
    if (struct passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return {};
}

fs::path config_home() {
    std::string c = env("XDG_CONFIG_HOME");
    if (!c.empty() && fs::path(c).is_absolute()) return c;
    return fs::path(user_profile_folder()) / ".config";
}

fs::path data_home() {
    std::string c = env("XDG_DATA_HOME");
    if (!c.empty() && fs::path(c).is_absolute()) return c;
    return fs::path(user_profile_folder()) / ".local" / "share";
}

fs::path state_home() {
    std::string c = env("XDG_STATE_HOME");
    if (!c.empty() && fs::path(c).is_absolute()) return c;
    return fs::path(user_profile_folder()) / ".local" / "state";
}

namespace {

// A folder of the user's named in $XDG_CONFIG_HOME/user-dirs.dirs by `key`
// ("XDG_DESKTOP_DIR="), else `fallback` in the home folder.
std::string user_dir(std::string_view key, const char* fallback) {
    std::string home = user_profile_folder();
    // user-dirs.dirs holds shell assignments: XDG_DESKTOP_DIR="$HOME/Área de trabalho".
    std::ifstream in(config_home() / "user-dirs.dirs");
    std::string line;
    while (std::getline(in, line)) {
        std::size_t i = line.find_first_not_of(" \t");
        if (i == std::string::npos || line[i] == '#') continue;
        std::string_view l(line);
        l.remove_prefix(i);
        if (l.substr(0, key.size()) != key) continue;
        l.remove_prefix(key.size());
        while (!l.empty() && (l.back() == '\r' || l.back() == ' ' || l.back() == '\t')) l.remove_suffix(1);
        if (l.size() < 2 || l.front() != '"' || l.back() != '"') continue;
        l = l.substr(1, l.size() - 2);
        std::string value;
        for (std::size_t k = 0; k < l.size(); ++k) {
            if (l[k] == '\\' && k + 1 < l.size()) {
                value += l[++k];
            } else if (l.substr(k, 5) == "$HOME") {
                value += home;
                k += 4;
            } else {
                value += l[k];
            }
        }
        // Only "$HOME/…" and absolute paths are valid values.
        if (value.empty() || value.front() != '/') continue;
        while (value.size() > 1 && value.back() == '/') value.pop_back();
        return value;
    }
    return (fs::path(home) / fallback).string();
}

}  // namespace

std::string desktop_folder() { return user_dir("XDG_DESKTOP_DIR=", "Desktop"); }

std::string documents_folder() { return user_dir("XDG_DOCUMENTS_DIR=", "Documents"); }

std::string Environ(std::string_view name) {
    if (vb::ascii_iequal(name, "TEMP")) {
        auto dir = private_temp_folder();
        return dir ? dir->string() : std::string();
    }
    if (vb::ascii_iequal(name, "UserProfile")) return user_profile_folder();
    return env(std::string(name).c_str());
}

}  // namespace win
