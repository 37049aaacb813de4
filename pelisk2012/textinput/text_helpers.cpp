/*
 * Cuts, counts and checks pieces of text, and saves, appends and loads text files. The text
 * functions keep no state and answer unusable input with an empty result, 0 or false. The file
 * functions first turn the name into a native path through path_of, and hand system failures to
 * raise_file_error, which turns an errno value into a vb::Error carrying the file name. That value
 * must be taken straight after the failing call, before another call can change it.
 */
#include "pelisk2012/textinput/text_helpers.h"

#include <cerrno>
#include <cstdio>
#include <new>
#include <fcntl.h>
#include <unistd.h>

#include "platform/base/convert.h"
#include "platform/base/error.h"
#include "platform/base/file_io.h"
#include "platform/base/text.h"
#include "platform/base/vbstring.h"
#include "platform/system/paths.h"

namespace pelisk::textinput {

namespace {

// Writing creates a missing file, so ENOENT on a write means the folder is absent (76), while on a
// read it means the file (53). Codes without a case, such as EISDIR, stay a path/file access
// error.
[[noreturn]] void raise_file_error(int err, std::string_view file_name, bool reading) {
    vb::ErrorNumber n = vb::ErrorNumber::PathFileAccessError;
    switch (err) {
    case ENOENT:
    case ENOTDIR: n = reading ? vb::ErrorNumber::FileNotFound : vb::ErrorNumber::PathNotFound; break;
    case EACCES:
    case EPERM:
    case EROFS: n = vb::ErrorNumber::PermissionDenied; break;
    case ENOSPC:
    case EDQUOT: n = vb::ErrorNumber::DiskFull; break;
    default: break;
    }
    vb::raise(static_cast<int>(n), vb::standard_description(static_cast<int>(n)), std::string(file_name));
}

std::filesystem::path path_of(std::string_view file_name, bool reading) {
    auto p = win::native_path(file_name);
    if (!p) raise_file_error(ENOENT, file_name, reading);
    return *p;
}

// Tested by range, so the bytes of an accented UTF-8 letter fail whether char is signed or not.
bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

std::vector<std::string> TextSplit(std::string_view text, std::string_view delimiter) {
    std::vector<std::string> parts;
    if (text.empty()) return parts;
    if (delimiter.empty()) {
        parts.emplace_back(text);
        return parts;
    }
    // "a;;c" cut at ";": found at 1 gives "a", found at 2 gives "", then the rest gives "c". After
    // a delimiter at the very end, start equals the size and substr gives a last empty piece.
    std::size_t start = 0;
    for (;;) {
        std::size_t at = text.find(delimiter, start);
        if (at == std::string_view::npos) {
            parts.emplace_back(text.substr(start));
            return parts;
        }
        parts.emplace_back(text.substr(start, at - start));
        start = at + delimiter.size();
    }
}

std::string TextField(std::string_view text, int column, std::string_view delimiter) {
    std::vector<std::string> parts = TextSplit(text, delimiter);
    // The test below 1 comes first, so the cast never turns a negative column into a huge index.
    if (column < 1 || static_cast<std::size_t>(column) > parts.size()) return {};
    return parts[static_cast<std::size_t>(column - 1)];
}

int LinesOf(std::string_view text) {
    std::string t = vb::Trim(text);
    int lines = 1;
    for (char c : t)
        if (c == '\r') ++lines;
    return lines;
}

double TextCdbl(std::string_view text, std::string_view currency_char) {
    // Trimming comes after the removal, because "R$ 1.234,56" leaves a blank in front of the
    // digits.
    std::string t = currency_char.empty() ? std::string(text) : vb::Replace(text, currency_char, "");
    auto v = vb::parse_number(vb::Trim(t));
    return v ? *v : 0.0;
}

bool IsValidEmail(std::string_view e) {
    // Also keeps front() and back() below from being called on an empty view. The address itself
    // is not trimmed, so a blank at either end fails the character loop.
    if (vb::Trim(e).empty()) return false;
    std::size_t at = e.find('@');
    if (at == std::string_view::npos || e.find('@', at + 1) != std::string_view::npos) return false;
    if (e.find('.') == std::string_view::npos) return false;
    if (e.front() == '@' || e.back() == '@') return false;
    if (e.find("@.") != std::string_view::npos || e.find(".@") != std::string_view::npos) return false;
    if (e.front() == '.' || e.back() == '.' || e.find("..") != std::string_view::npos) return false;
    for (std::size_t i = 0; i < e.size(); ++i) {
        char c = e[i];
        bool ok = is_ascii_letter(c) || (c >= '0' && c <= '9') || c == '@' || c == '.' || c == '-' || c == '_' ||
                  (c == '+' && i < at);
        if (!ok) return false;
    }
    // The top-level label as a whole: letters only, 2 to 63 of them (every name of the
    // old list of domains is one).
    std::string_view domain = e.substr(at + 1);
    // The earlier dot test looks at the whole address, so "a.b@com" gets this far and is refused
    // here for a domain without a dot.
    std::size_t dot = domain.rfind('.');
    if (dot == std::string_view::npos) return false;
    std::string_view label = domain.substr(dot + 1);
    if (label.size() < 2 || label.size() > 63) return false;
    for (char c : label)
        if (!is_ascii_letter(c)) return false;
    return true;
}

void save_text_file(std::string_view file_name, std::string_view text) {
    std::filesystem::path p = path_of(file_name, false);
    std::string bytes(text);
    bytes += "\r\n";
    if (!vb::write_file_atomic(p, bytes, 0666)) raise_file_error(errno, file_name, false);
}

void append_text_file(std::string_view file_name, std::string_view text) {
    std::filesystem::path p = path_of(file_name, false);
    std::string bytes(text);
    bytes += "\r\n";
    int fd = ::open(p.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) raise_file_error(errno, file_name, false);
    std::size_t done = 0;
    // write may take fewer bytes than asked, so the loop goes on from what is done; a signal
    // before any byte was taken just repeats the call.
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Kept before close, which may overwrite errno.
            int err = errno;
            ::close(fd);
            raise_file_error(err, file_name, false);
        }
        done += static_cast<std::size_t>(n);
    }
    // Some file systems report a failed write only at close.
    if (::close(fd) != 0) raise_file_error(errno, file_name, false);
}

std::string load_text_file(std::string_view file_name) {
    std::filesystem::path p = path_of(file_name, true);
    std::error_code ec;
    if (std::filesystem::is_directory(p, ec)) raise_file_error(EISDIR, file_name, true);
    // Cleared so that a code left by an earlier call is not reported; if the read fails without
    // setting one, ENOENT stands in.
    errno = 0;
    // A file larger than the memory left is "Out of memory", not an escaping bad_alloc.
    try {
        auto bytes = vb::read_file_bytes(p);
        if (!bytes) raise_file_error(errno ? errno : ENOENT, file_name, true);
        return vb::decode_legacy_text(*bytes);
    } catch (const std::bad_alloc&) {
        vb::raise(vb::ErrorNumber::OutOfMemory, std::string(file_name));
    }
}

}  // namespace pelisk::textinput
