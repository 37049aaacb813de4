#pragma once
// The small path questions the dialogs ask of names they are given or shown.

#include <sys/stat.h>

#include <string>

namespace win::detail {

inline bool is_folder(const std::string& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
inline bool is_plain_file(const std::string& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}
// The folder of a path ("/" for a name right under the root, "." for a bare name).
inline std::string folder_part(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}
inline std::string name_part(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
// A dot that is neither the name's first nor its last character starts an extension.
inline bool has_extension(const std::string& path) {
    const std::string name = name_part(path);
    const auto dot = name.rfind('.');
    return dot != std::string::npos && dot > 0 && dot + 1 < name.size();
}

}  // namespace win::detail
