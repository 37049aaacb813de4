#pragma once
// Where the running program finds its own read-only files (forms, report templates, the
// structure script, fonts.conf), one rule for every program of the project:
//   - a build folder puts them beside the executable (a `forms` folder lies there);
//   - an installed program keeps them in ../share/fintaro from its executable's folder
//     (/usr/bin/fintaro reads /usr/share/fintaro), so a package unpacked under any prefix
//     finds them without a path written into it.

#include <filesystem>

namespace vb {

// The folder of the running executable; empty when the system does not tell it.
std::filesystem::path executable_folder();

// The folder of the program's own files, by the rule above; empty when the executable's
// folder is unknown.
std::filesystem::path program_files_folder();

// Whether the program runs from an installed place rather than from a build folder.
bool program_is_installed();

}  // namespace vb
