#pragma once
// Start at login: the per-user "Run" values of the Windows program become desktop entries
// in $XDG_CONFIG_HOME/autostart, which the desktop starts at login.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace win {

// The program and arguments of a Run command as Windows reads it: a quoted program, else
// the shortest run of words that names an existing file (the name with or without ".exe"),
// else the first word; the path rules of native_path apply to the program. Nothing when the
// command names no program here (empty, a drive letter, a line break).
std::optional<std::vector<std::string>> run_command_argv(std::string_view command);

// A name as a file name: characters other than letters, digits, "-", "_" and "." become "_".
std::string desktop_file_stem(std::string_view name);

// The desktop entry file of the Run value `name`.
std::filesystem::path autostart_file(std::string_view name);

// The text of the desktop entry for `name` starting `argv`.
std::string autostart_entry_text(std::string_view name, const std::vector<std::string>& argv);

// Makes the entry of a Run value (replacing any other of that name), or removes the one we
// made when the command names no program. False when the folder or file cannot be written.
bool write_autostart(std::string_view name, std::string_view command);
// Removes the entry of `name` when it is one of ours; a missing entry is no failure.
bool remove_autostart(std::string_view name);

}  // namespace win
