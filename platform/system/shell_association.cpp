/*
 * Turns a file association into a desktop entry. The Windows command becomes an argument list with
 * the file placeholder replaced, the extension is looked up in the shared MIME database, and the
 * resulting text is written under the user's applications folder. The lookup goes through the
 * user's data folder first and then the system ones. Failures while writing, exceptions included,
 * come back as false.
 */
#include "platform/system/shell_association.h"

#include <cstdlib>
#include <fstream>

#include "platform/base/file_io.h"
#include "platform/base/text.h"
#include "platform/system/autostart.h"
#include "platform/system/desktop_entry.h"
#include "platform/system/paths.h"

namespace win {

namespace fs = std::filesystem;

namespace {

// The order is the precedence: the user's folder, then the listed ones from left to right. Empty
// and relative entries are dropped, so "/a::b:/c" adds only "/a/mime" and "/c/mime". An empty
// variable counts as unset.
std::vector<fs::path> mime_folders() {
    std::vector<fs::path> out{data_home() / "mime"};
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    std::string list = dirs && *dirs ? dirs : "/usr/local/share:/usr/share";
    std::size_t start = 0;
    for (;;) {
        std::size_t colon = list.find(':', start);
        std::string d = list.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        if (!d.empty() && d.front() == '/') out.push_back(fs::path(d) / "mime");
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    return out;
}

}  // namespace

std::string mime_type_of_extension(std::string_view extension) {
    std::string ext = vb::ascii_lower(extension);
    std::string glob = "*." + ext;
    std::string best;
    int best_weight = -1;
    for (const auto& folder : mime_folders()) {
        // globs2 lines: weight:type:glob[:flags]
        std::ifstream in(folder / "globs2");
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#') continue;
            // For "50:text/plain:*.txt", a is 2 and b is 13, which gives weight 50, type
            // "text/plain" and pattern "*.txt". A line with fewer than two colons is skipped.
            auto a = line.find(':');
            auto b = a == std::string::npos ? a : line.find(':', a + 1);
            if (b == std::string::npos) continue;
            auto c = line.find(':', b + 1);
            std::string pattern = line.substr(b + 1, c == std::string::npos ? std::string::npos : c - b - 1);
            bool case_sensitive = c != std::string::npos && line.find("cs", c) != std::string::npos;
            // A pattern flagged "cs" must match the extension as the caller spelled it; others are
            // compared in lower case on both sides.
            if (case_sensitive ? pattern != "*." + std::string(extension) : vb::ascii_lower(pattern) != glob) continue;
            int weight = std::atoi(line.substr(0, a).c_str());
            // The comparison is strict, so among equal weights the earliest line in the file wins.
            // Weights are not compared between folders.
            if (weight > best_weight) {
                best_weight = weight;
                best = line.substr(a + 1, b - a - 1);
            }
        }
        if (!best.empty()) return best;  // the first folder that knows the type decides
    }
    return "application/x-extension-" + ext;
}

fs::path association_file(const FileAssociation& a) {
    return data_home() / "applications" / ("pelisk2012-" + desktop_file_stem(a.type_name + "-" + a.menu) + ".desktop");
}

bool write_file_association(const FileAssociation& a) {
    try {
        auto argv = run_command_argv(a.command);
        if (!argv) return false;
        // Only an argument that is the placeholder and nothing else is replaced; "/p:%1" stays as
        // it is.
        for (auto& arg : *argv)
            if (arg == "%1" || arg == "%L" || arg == "%l") arg = "%f";
        std::string text = "[Desktop Entry]\nType=Application\n";
        text += "Name=" + desktop_string(a.text.empty() ? a.description : a.text) + "\n";
        if (!a.description.empty()) text += "Comment=" + desktop_string(a.description) + "\n";
        text += "Exec=" + desktop_exec(*argv, true) + "\n";
        text += "MimeType=" + mime_type_of_extension(a.extension) + ";\n";
        if (!a.icon.empty()) {
            std::string icon = a.icon;
            // "file,index": the index of an icon inside a Windows program means nothing here.
            if (auto comma = icon.rfind(','); comma != std::string::npos &&
                                              icon.find_first_not_of("-0123456789", comma + 1) == std::string::npos)
                icon.resize(comma);
            if (auto path = native_path(icon)) text += "Icon=" + desktop_string(path->string()) + "\n";
        }
        // NoDisplay keeps the entry out of the application menus while it can still open files.
        text += "NoDisplay=true\nX-Pelisk2012-Shell=" + desktop_string(a.type_name) + "\n";
        fs::path file = association_file(a);
        std::error_code ec;
        fs::create_directories(file.parent_path(), ec);
        if (ec) return false;
        return vb::write_file_atomic(file, text, 0644);
    } catch (...) {
        return false;
    }
}

}  // namespace win
