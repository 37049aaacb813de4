#pragma once
// Where files are: the program's paths as the Windows program wrote them, read as Linux
// paths, and the per-user folders that stand in for the Windows ones.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace win {

// A path as the program gives it, read as a Linux path: "\" is read as "/". A path that
// still begins with a drive letter ("C:", "c:\x") names nothing here: nullopt, and the
// caller fails as for a missing file. An empty path is nullopt too.
std::optional<std::filesystem::path> native_path(std::string_view path);

// The private per-user temporary folder: $XDG_RUNTIME_DIR/fintaro, else
// ${TMPDIR:-/tmp}/fintaro-<uid>; mode 0700, made on first use. A folder there that is not a
// folder of this user's own with no access for others is never used, so no other user can
// read or plant our temporary files: under $XDG_RUNTIME_DIR that is nullopt; in the shared
// folder, where another user may have taken the name first, the process gets a fresh folder
// of its own beside it (fintaro-<uid>-XXXXXX), removed when it ends.
std::optional<std::filesystem::path> private_temp_folder();

// Removes the stand-in folders of this user's processes that were killed before they could
// remove theirs (none that a living process holds); the number removed.
int remove_cut_stand_ins();

// The user's home folder: $HOME, else the password database's.
std::string user_profile_folder();

// The user's Desktop folder: XDG_DESKTOP_DIR of $XDG_CONFIG_HOME/user-dirs.dirs when set
// there, else ~/Desktop. The folder need not exist.
std::string desktop_folder();
// The user's documents folder: XDG_DOCUMENTS_DIR there, else ~/Documents. Need not exist.
std::string documents_folder();

// $XDG_CONFIG_HOME, else ~/.config.
std::filesystem::path config_home();
// $XDG_DATA_HOME, else ~/.local/share.
std::filesystem::path data_home();
// $XDG_STATE_HOME, else ~/.local/state.
std::filesystem::path state_home();

// The environment as the Windows program reads it (names without regard to case): "TEMP"
// answers the private temporary folder (empty when it cannot be made), "UserProfile" the
// home folder; other names read the process environment. Empty when unset.
std::string Environ(std::string_view name);

}  // namespace win
