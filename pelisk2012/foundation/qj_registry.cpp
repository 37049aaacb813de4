/*
 * Reads, writes, lists and deletes registry keys and values given by text paths, and moves keys to
 * and from REGEDIT4 text files. A path goes through SplitRootKey, which yields a root handle and
 * the rest of the path; a Key then holds the opened handle until the call ends. The Write members
 * meet in write_value, where create_missing_ decides whether an absent key is made. ExportKey
 * gathers its text through the Read and Enum members, and ImportFromReg hands parsed lines to the
 * Write and Kill members, so a change to those also changes what the files hold or how they are
 * read.
 */
#include "pelisk2012/foundation/qj_registry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>

#include "pelisk2012/foundation/hex_text.h"
#include "platform/base/error.h"
#include "platform/base/file_io.h"
#include "platform/base/text.h"
#include "platform/base/vbstring.h"
#include "platform/system/paths.h"
#include "platform/system/registry_text.h"
#include "platform/system/shell_association.h"
#include "platform/user/user.h"
#include "platform/vb/textbox.h"

namespace pelisk {

namespace {

using win::HKEY;
using win::LONG;

// SplitRootKey goes from the long form to the short one and on to the handle; ExportKey goes from
// the short form back to the long one. A short form must stay four characters long, because
// SplitRootKey compares the first four characters of a path with it.
struct RootWord {
    const char* long_form;
    const char* short_form;
    HKEY handle;
};

// In the order the long forms are replaced by the short ones (and back, on export).
constexpr std::array<RootWord, 7> roots = {{
    {"HKEY_CURRENT_USER", "HKCU", win::HKEY_CURRENT_USER},
    {"HKEY_LOCAL_MACHINE", "HKLM", win::HKEY_LOCAL_MACHINE},
    {"HKEY_CLASSES_ROOT", "HKCR", win::HKEY_CLASSES_ROOT},
    {"HKEY_USERS", "HKUS", win::HKEY_USERS},
    {"HKEY_PERFORMANCE_DATA", "HKPD", win::HKEY_PERFORMANCE_DATA},
    {"HKEY_DYN_DATA", "HKDD", win::HKEY_DYN_DATA},
    {"HKEY_CURRENT_CONFIG", "HKCC", win::HKEY_CURRENT_CONFIG},
}};

// Every occurrence of `from`, found without regard to (ASCII) case, replaced by `to`.
std::string replace_all_nocase(std::string_view text, std::string_view from, std::string_view to) {
    // The search runs on upper-cased copies while the output is cut from the text itself, so
    // everything not replaced keeps its case. Positions found in one are used in the other, which
    // works because ASCII upper-casing keeps the length. The text sought must not be empty: it
    // would match at the same place for ever.
    std::string upper = vb::ascii_upper(text), f = vb::ascii_upper(from), out;
    std::size_t pos = 0;
    for (;;) {
        std::size_t at = upper.find(f, pos);
        if (at == std::string::npos) break;
        out.append(text.substr(pos, at - pos));
        out.append(to);
        pos = at + f.size();
    }
    out.append(text.substr(pos));
    return out;
}

// A key handle closed when the call ends.
struct Key {
    HKEY h;
    ~Key() {
        if (h) win::RegCloseKey(h);
    }
    // Members return this number to report success. The handle is closed by the time the caller
    // has it, so it is of use only as zero or not zero.
    std::int32_t number() const { return static_cast<std::int32_t>(h.id); }
};

LONG open(const std::string& path, HKEY root, win::REGSAM sam, Key& k) {
    // SplitRootKey sets a root only for the words it knows. Testing it here gives the members an
    // ordinary error code for a path without one, so they need no test of their own.
    if (!root) return win::ERROR_INVALID_HANDLE;
    return win::RegOpenKeyEx(root, path, 0, sam, &k.h);
}

// The value 0 to 15 of one digit in either case, or -1, which hex_to_bytes turns into an error and
// isBinValid into False.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The bytes of the hexadecimal text form (blanks already removed); error 13 for a pair that
// is not hexadecimal, with the bytes read before it in `bytes`.
void hex_to_bytes(std::string digits, std::string& bytes) {
    // An odd last digit becomes the high half of its byte: "ABC" is read as "ABC0" and gives the
    // bytes AB and C0.
    if (digits.size() % 2) digits += '0';
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        int hi = hex_digit(digits[i]), lo = hex_digit(digits[i + 1]);
        if (hi < 0 || lo < 0) vb::raise(vb::ErrorNumber::TypeMismatch, "QJ_REGISTRY");
        bytes += static_cast<char>(hi * 16 + lo);
    }
}

std::string remove_blanks(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c != ' ') out += c;
    return out;
}

std::string hex_form(std::string_view bytes) { return hex_pairs(bytes, ' '); }

// The bytes of a value; false when the key or the value cannot be read.
bool query(const std::string& sub, HKEY root, std::string_view name, std::string& data) {
    Key k;
    // The value's type is not asked for, so the bytes of any kind of value come back and the
    // caller decides how to read them.
    return open(sub, root, win::KEY_READ, k) == win::ERROR_SUCCESS &&
           win::RegQueryValueEx(k.h, name, nullptr, &data) == win::ERROR_SUCCESS;
}

std::int32_t dword_of(const std::string& data) {
    std::uint32_t n = 0;
    // The lowest byte is stored first, so the loop runs from the last byte down: 02 01 00 00 gives
    // 258. Shorter data works as if filled up with zeros, 02 01 also giving 258, and no data gives
    // 0. Longer data would push its high bytes out of the number, which is why ReadDWORD checks
    // the size first.
    for (std::size_t i = data.size(); i-- > 0;) n = (n << 8) | static_cast<unsigned char>(data[i]);
    return static_cast<std::int32_t>(n);
}

// The inverse of dword_of: 258 becomes 02 01 00 00. The shifts fix the byte order whatever the
// machine's own is, and the unsigned copy makes -1 come out as four FF bytes.
std::string dword_bytes(std::int32_t value) {
    auto n = static_cast<std::uint32_t>(value);
    std::string s;
    for (int i = 0; i < 4; ++i) s += static_cast<char>((n >> (8 * i)) & 0xFF);
    return s;
}

// ---- REGEDIT4 files ----

std::string hex8(std::int32_t v) {
    static const char digits[] = "0123456789ABCDEF";
    auto n = static_cast<std::uint32_t>(v);
    std::string out;
    // Takes four bits at a time from the top, so there are eight digits even for small numbers:
    // 255 gives 000000FF and -1 gives FFFFFFFF.
    for (int shift = 28; shift >= 0; shift -= 4) out += digits[(n >> shift) & 15];
    return out;
}

// A value's name as a REGEDIT4 file writes it: quoted, with "\" and the quote escaped, so
// that a name holding "=" or a quote reads back whole.
std::string quoted_name(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        // The name a"b is written as "a\"b", and value_name takes the backslash out again; the two
        // must change together.
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out + "\"";
}

// REGEDIT4 import reads its file line by line; a line longer than this, or a key deeper
// than the registry holds, refuses the whole file before anything is written.
constexpr std::size_t import_line_limit = std::size_t(1) << 20;

// The lines of a file read in pieces, each without its line end (and a CR before it); a
// line longer than the limit ends the reading as a failure.
class LineReader {
public:
    explicit LineReader(int fd) : fd_(fd) {}
    // False at the end of the file or on a failure (failed() tells which).
    bool next(std::string& line) {
        line.clear();
        for (;;) {
            const std::size_t nl = buffer_.find('\n', at_);
            const std::size_t end = nl == std::string::npos ? buffer_.size() : nl;
            // The sum includes what earlier pieces gave to this line, so a line spread over
            // several buffers is stopped before it grows past the limit. A line of exactly 1048576
            // bytes still passes, and a CR at its end counts.
            if (line.size() + (end - at_) > import_line_limit) return fail();
            line.append(buffer_, at_, end - at_);
            if (nl != std::string::npos) {
                at_ = nl + 1;
                break;
            }
            // No line end was found, so the rest of the buffer is already in line and the buffer
            // can be filled anew.
            buffer_.resize(65536);
            at_ = 0;
            ssize_t n;
            do n = ::read(fd_, buffer_.data(), buffer_.size());
            while (n < 0 && errno == EINTR);
            if (n < 0) return fail();
            buffer_.resize(static_cast<std::size_t>(n));
            // The last line may lack a line end. What was gathered is then given out as a line,
            // and the following call finds nothing more and returns false.
            if (n == 0) {
                if (line.empty() && ended_) return false;
                ended_ = true;
                if (line.empty()) return false;
                break;
            }
        }
        // Tested on the finished line and not on the buffer, because the CR and the LF may have
        // come in different pieces.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return true;
    }
    bool failed() const { return failed_; }
    // Back to the file's first line.
    bool rewind() {
        // The buffered piece belongs to the old position, so it must go before reading starts
        // again. A reader that has failed cannot be rewound.
        buffer_.clear();
        at_ = 0;
        ended_ = false;
        return !failed_ && ::lseek(fd_, 0, SEEK_SET) == 0;
    }

private:
    bool fail() {
        failed_ = true;
        return false;
    }
    int fd_;
    std::string buffer_;
    std::size_t at_ = 0;
    bool ended_ = false;
    bool failed_ = false;
};

// Closes the file on each way out of the import. A negative number means that it was not opened
// and there is nothing to close.
struct FileDescriptor {
    int fd;
    ~FileDescriptor() {
        if (fd >= 0) ::close(fd);
    }
};

// The key path of a line of a REGEDIT4 file when it is a key line ("[path]", blanks around
// and quotes anywhere ignored), else nothing.
std::optional<std::string> key_line_path(std::string_view line) {
    std::string head = vb::Trim(line);
    head.erase(std::remove(head.begin(), head.end(), '"'), head.end());
    if (head.empty() || head[0] != '[') return std::nullopt;
    // Drops the bracket and the last character, so "[HKCU\Soft]" gives "HKCU\Soft". A lone "["
    // gives an empty path, which still counts as a key line, unlike nullopt.
    return head.size() >= 2 ? head.substr(1, head.size() - 2) : std::string();
}

// A value line's name and where its "=" is; false when the line holds no value. A quoted
// name ends at its closing quote (\" and \\ stand for a quote and a backslash); files written
// before names were escaped may hold a quote inside a name, read up to the first quote
// followed by "=".
bool value_name(const std::string& l, std::string& name, std::size_t& eq) {
    if (l.rfind("@=", 0) == 0) {
        name = "@";
        eq = 1;
        return true;
    }
    if (!l.empty() && l[0] == '"') {
        std::string n;
        std::size_t i = 1;
        for (; i < l.size() && l[i] != '"'; ++i) {
            if (l[i] == '\\' && i + 1 < l.size() && (l[i + 1] == '"' || l[i + 1] == '\\')) ++i;
            n += l[i];
        }
        if (i + 1 < l.size() && l[i + 1] == '=') {
            name = std::move(n);
            eq = i + 1;
            return true;
        }
        // In "a"b"="x" the loop above stops at the quote after a, which no "=" follows. The search
        // then finds the quote after b, so the name is a"b.
        const std::size_t old_end = l.find("\"=", 1);
        if (old_end == std::string::npos) return false;
        name = l.substr(1, old_end - 1);
        eq = old_end + 1;
        return true;
    }
    eq = l.find('=');
    if (eq == std::string::npos) return false;
    name = eq >= 2 ? l.substr(1, eq - 2) : std::string();
    return true;
}

// Writes the export: a new file only (one made meanwhile by someone else is not replaced).
bool write_new_file(const std::filesystem::path& file, const std::string& text) {
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = true;
    for (std::size_t done = 0; ok && done < text.size();) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A write may take only part of the text, so the loop goes on from done; a write that
        // takes nothing ends it as a failure instead of repeating for ever.
        ok = n > 0;
        if (ok) done += static_cast<std::size_t>(n);
    }
    // close stands first so that the descriptor is released after a failed write too. Its own
    // failure also counts, since a late write error can show up there.
    return ::close(fd) == 0 && ok;
}


}  // namespace

// Splits a path into its root handle and the path below it, accepting long and short root names in
// any case. "HKEY_CURRENT_USER\Software\X" first becomes "HKCU\Software\X"; the word HKCU then
// picks the handle, and sub is "Software\X".
QJ_REGISTRY::Split QJ_REGISTRY::SplitRootKey(std::string_view path) {
    std::string p(path);
    for (const auto& r : roots) p = replace_all_nocase(p, r.long_form, r.short_form);
    std::string word;
    Split out;
    auto slash = p.find('\\');
    if (slash != std::string::npos) {
        word = vb::ascii_upper(vb::substr_chars(p, 0, 4));
        out.sub = p.substr(slash + 1);
    } else {
        // Without a backslash the whole text must be a root word, and sub stays empty, which means
        // the root itself.
        word = vb::ascii_upper(p);
    }
    for (const auto& r : roots)
        if (word == r.short_form) out.root = r.handle;
    return out;
}

std::int32_t QJ_REGISTRY::CreateKey(std::string_view Caminho) {
    try {
        Split s = SplitRootKey(Caminho);
        Key k;
        if (!s.root || win::RegCreateKey(s.root, s.sub, &k.h) != win::ERROR_SUCCESS) return 0;
        return k.number();
    } catch (...) {
        return 0;
    }
}

std::int32_t QJ_REGISTRY::KillKey(std::string_view Caminho) {
    try {
        Split s = SplitRootKey(Caminho);
        Key k;
        if (open(s.sub, s.root, win::KEY_ALL_ACCESS, k) != win::ERROR_SUCCESS) return 0;
        // Mended: 0 when the key stays (it has subkeys), not only when it cannot be opened.
        if (win::RegDeleteKey(k.h, "") != win::ERROR_SUCCESS) return 0;
        return k.number();
    } catch (...) {
        return 0;
    }
}

bool QJ_REGISTRY::KeyExists(std::string_view Caminho) {
    try {
        Split s = SplitRootKey(Caminho);
        Key k;
        // Full access is asked for, so a key that exists but cannot be opened that way counts as
        // absent, also for write_value.
        return open(s.sub, s.root, win::KEY_ALL_ACCESS, k) == win::ERROR_SUCCESS;
    } catch (...) {
        return false;
    }
}

std::int32_t QJ_REGISTRY::EnumKeys(std::string_view Caminho, std::vector<std::string>& Chaves) {
    try {
        // Cleared before the key is opened, so a result of -1 comes with an empty list and not
        // with names from an earlier call.
        Chaves.clear();
        Split s = SplitRootKey(Caminho);
        Key k;
        if (open(s.sub, s.root, win::KEY_ALL_ACCESS, k) != win::ERROR_SUCCESS) return -1;
        std::string name;
        // The first index that gives no name ends the list, whatever the reason.
        for (win::DWORD i = 0; win::RegEnumKeyEx(k.h, i, &name) == win::ERROR_SUCCESS; ++i) Chaves.push_back(name);
        return static_cast<std::int32_t>(Chaves.size());
    } catch (...) {
        return static_cast<std::int32_t>(Chaves.size());
    }
}

bool QJ_REGISTRY::HaveSubkey(std::string_view Caminho) {
    try {
        Split s = SplitRootKey(Caminho);
        Key k;
        if (open(s.sub, s.root, win::KEY_ALL_ACCESS, k) != win::ERROR_SUCCESS) return false;
        std::string name;
        // Asks for the first subkey only, which is enough for the answer and spares listing them
        // all.
        return win::RegEnumKeyEx(k.h, 0, &name) != win::ERROR_NO_MORE_ITEMS;
    } catch (...) {
        return false;
    }
}

// The common path of the Write members: returns 0 when the key is absent and may not be made, when
// it cannot be opened, or when the value is not stored. It catches nothing itself; the members
// that call it do.
std::int32_t QJ_REGISTRY::write_value(std::string_view Caminho, std::string_view Nome, win::DWORD type,
                                      const std::string& data) {
    if (!KeyExists(Caminho)) {
        if (!create_missing_) return 0;
        // The result needs no check, because a key that could not be made also fails to open
        // below.
        CreateKey(Caminho);
    }
    Split s = SplitRootKey(Caminho);
    Key k;
    if (open(s.sub, s.root, win::KEY_WRITE, k) != win::ERROR_SUCCESS) return 0;
    if (win::RegSetValueEx(k.h, Nome, type, data) != win::ERROR_SUCCESS) return 0;
    return k.number();
}

std::int32_t QJ_REGISTRY::WriteString(std::string_view Caminho, std::string_view Nome, std::string_view Valor) {
    try {
        // "@" is how REGEDIT4 files name a key's default value, while the registry knows it by an
        // empty name. ReadString does not translate, so the default value is read with an empty
        // name, as ExportKey does.
        return write_value(Caminho, Nome == "@" ? std::string_view{} : Nome, win::REG_SZ, std::string(Valor));
    } catch (...) {
        return 0;
    }
}

std::string QJ_REGISTRY::ReadString(std::string_view Caminho, std::string_view Nome, const std::string& Padrao) {
    Split s = SplitRootKey(Caminho);
    std::string data;
    if (!query(s.sub, s.root, Nome, data)) return Padrao;
    // As the value was written: blanks in front removed, cut at a NUL (the text's end).
    // Mended: no cut at 254 characters.
    std::size_t start = data.find_first_not_of(' ');
    // Text of nothing but blanks counts as no text, and so does a value without bytes.
    if (start == std::string::npos) return Padrao;
    // Two blanks, "ab", a NUL and "c" give "ab". A value that begins with a NUL ends up empty and
    // gives the default just below.
    data = data.substr(start, data.find('\0', start) == std::string::npos ? std::string::npos
                                                                             : data.find('\0', start) - start);
    if (data.empty()) return Padrao;
    return vb::decode_legacy_text(data);
}

std::int32_t QJ_REGISTRY::WriteDWORD(std::string_view Caminho, std::string_view Nome, std::int32_t Valor) {
    try {
        return write_value(Caminho, Nome, win::REG_DWORD, dword_bytes(Valor));
    } catch (...) {
        return 0;
    }
}

std::int32_t QJ_REGISTRY::ReadDWORD(std::string_view Caminho, std::string_view Nome, std::int32_t Padrao) {
    Split s = SplitRootKey(Caminho);
    std::string data;
    // The type is not checked, only the size: a text of up to four bytes is read as a number too,
    // and anything longer gives the default.
    if (!query(s.sub, s.root, Nome, data) || data.size() > 4) return Padrao;
    return dword_of(data);
}

std::int32_t QJ_REGISTRY::WriteBinary(std::string_view Caminho, std::string_view Nome, std::string Valor) {
    // A text that is not hexadecimal is the caller's error.
    std::string bytes;
    std::string digits = vb::Trim(remove_blanks(Valor));
    // Done outside the try block so that the type mismatch error reaches the caller, while a
    // failed write gives 0. An empty text is allowed and stores a value without bytes.
    if (!digits.empty()) hex_to_bytes(digits, bytes);
    try {
        return write_value(Caminho, Nome, win::REG_BINARY, bytes);
    } catch (...) {
        return 0;
    }
}

std::string QJ_REGISTRY::ReadBinary(std::string_view Caminho, std::string_view Nome, const std::string& Padrao) {
    try {
        Split s = SplitRootKey(Caminho);
        std::string data;
        if (!query(s.sub, s.root, Nome, data)) return Padrao;
        return vb::Trim(hex_form(data));
    } catch (...) {
        return Padrao;
    }
}

std::int32_t QJ_REGISTRY::KillValue(std::string_view Caminho, std::string_view Nome) {
    try {
        Split s = SplitRootKey(Caminho);
        Key k;
        if (open(s.sub, s.root, win::KEY_ALL_ACCESS, k) != win::ERROR_SUCCESS) return 0;
        // Mended: 0 when the value could not be deleted (it was not there).
        if (win::RegDeleteValue(k.h, Nome) != win::ERROR_SUCCESS) return 0;
        return k.number();
    } catch (...) {
        return 0;
    }
}

bool QJ_REGISTRY::ValueExists(std::string_view Caminho, std::string_view Nome) {
    try {
        Split s = SplitRootKey(Caminho);
        Key k;
        // With null for both the type and the data, the call only tells whether the value is
        // there. An empty name asks for the default value.
        return open(s.sub, s.root, win::KEY_READ, k) == win::ERROR_SUCCESS &&
               win::RegQueryValueEx(k.h, Nome, nullptr, nullptr) == win::ERROR_SUCCESS;
    } catch (...) {
        return false;
    }
}

std::int32_t QJ_REGISTRY::EnumValues(std::string_view Caminho, std::vector<std::string>& Nome,
                                     std::vector<vb::Variant>& Valor, std::int32_t Tipo) {
    Split s = SplitRootKey(Caminho);
    Key k;
    try {
        // A failure to open leaves both lists as they were passed; they are emptied only once the
        // key is open.
        if (open(s.sub, s.root, win::KEY_ALL_ACCESS, k) != win::ERROR_SUCCESS) return -1;
    } catch (...) {
        return -1;
    }
    Nome.clear();
    Valor.clear();
    try {
        std::string name, data;
        win::DWORD type = 0;
        for (win::DWORD i = 0; win::RegEnumValue(k.h, i, &name, &type, &data) == win::ERROR_SUCCESS; ++i) {
            // -1 takes values of every type; another number takes only those of that type.
            if (Tipo != -1 && static_cast<win::DWORD>(Tipo) != type) continue;
            // The list gets the trimmed name, but the reads below use the name as stored, since a
            // trimmed one might not be found.
            Nome.push_back(vb::Trim(name));
            if (type == win::REG_BINARY)
                Valor.emplace_back(data.empty() ? std::string() : vb::Trim(hex_form(data)));
            else if (type == win::REG_DWORD)
                Valor.emplace_back(ReadDWORD(Caminho, name, 0));
            else if (type == win::REG_SZ)
                Valor.emplace_back(ReadString(Caminho, name, ""));
            else
                Valor.emplace_back();
        }
    } catch (...) {
    }
    return static_cast<std::int32_t>(Nome.size());
}

// Turns hexadecimal text into the text its bytes spell in Windows-1252: "41 42" gives "AB". The
// argument is changed as well and comes back without its blanks. An odd last digit is filled up,
// so "41 4" is read as 41 40 and gives "A@".
std::string QJ_REGISTRY::StrToBin(std::string& Valor) {
    Valor = remove_blanks(Valor);
    std::string digits = vb::Trim(Valor);
    std::string bytes;
    try {
        if (!digits.empty()) hex_to_bytes(digits, bytes);
    } catch (const vb::Error&) {
        // What was read before the first pair that is not hexadecimal.
    }
    return vb::from_cp1252(bytes);
}

// The inverse of StrToBin: each character goes back to its Windows-1252 byte, so "AB" gives the
// pairs 41 and 42.
std::string QJ_REGISTRY::BinToStr(const std::string& Valor) { return hex_form(vb::to_cp1252(Valor)); }

// True means that WriteBinary will not raise its type mismatch. An odd number of digits passes,
// because hex_to_bytes fills it up, and so does a text of blanks alone; an empty text does not.
bool QJ_REGISTRY::isBinValid(std::string_view Valor) {
    if (Valor.empty()) return false;
    for (char c : Valor)
        if (c != ' ' && hex_digit(c) < 0) return false;
    return true;
}

// Registers a file type with one menu command. "TXT" is lower-cased in the caller's variable too,
// HKCR\.txt then points to "txtfile", and the description, menu text, command and icon go below
// HKCR\txtfile. Since write_value makes keys only while create_missing_ is set, a new extension
// needs that setting on. 0 means that at least one step failed; the steps that worked are not
// undone.
std::int32_t QJ_REGISTRY::addShell(std::string& Extensao, std::string_view Descricao, std::string_view Menu,
                                   std::string_view Texto, std::string_view Comando, std::string_view Icone) {
    try {
        Extensao = vb::LCase(Extensao);
        std::string type = Extensao + "file";
        bool ok = WriteString("HKCR\\." + Extensao, "@", type) != 0;
        // The write stands before "&& ok" so that it is carried out even when an earlier one
        // failed; the other way round, the first failure would skip the rest.
        ok = WriteString("HKCR\\" + type, "@", Descricao) != 0 && ok;
        ok = WriteString("HKCR\\" + type + "\\shell\\" + std::string(Menu), "@", Texto) != 0 && ok;
        ok = WriteString("HKCR\\" + type + "\\shell\\" + std::string(Menu) + "\\command", "@", Comando) != 0 && ok;
        if (!Icone.empty()) ok = WriteString("HKCR\\" + type + "\\DefaultIcon", "@", Icone) != 0 && ok;
        win::FileAssociation a{Extensao,         type, std::string(Descricao), std::string(Menu), std::string(Texto),
                               std::string(Comando), std::string(Icone)};
        ok = win::write_file_association(a) && ok;
        return ok ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

// ---------------------------------------------------------------------------------------
// REGEDIT4 export and import.

bool QJ_REGISTRY::ExportKey(std::string path, std::string& text, bool SubChaves, com::Object* Output) {
    // Section lines carry the long root name, HKCU\A becoming HKEY_CURRENT_USER\A. The read calls
    // below accept it, because SplitRootKey shortens it again.
    for (const auto& r : roots) path = replace_all_nocase(path, r.short_form, r.long_form);
    if (Output) {
        // Only the runtime's TextBox shows the export's progress.
        auto* box = dynamic_cast<vb::TextBox*>(Output);
        if (!box) return false;
        win::DoEvents();
        box->Text(path);
    }
    text += "[" + path + "]\r\n";
    const std::string nul(1, '\0');
    // ReadString cuts its text at the first NUL, so a lone NUL can serve as a default that no
    // stored text equals. It comes back for a missing value and for an empty one alike, and
    // neither gets a line.
    if (ReadString(path, "", nul) != nul) text += "@=\"" + ReadString(path, "", "") + "\"\r\n";
    std::vector<std::string> names;
    std::vector<vb::Variant> values;
    EnumValues(path, names, values, static_cast<std::int32_t>(win::REG_SZ));
    for (std::size_t i = 0; i < names.size(); ++i)
        if (!names[i].empty()) text += quoted_name(names[i]) + "=\"" + values[i].to_string() + "\"\r\n";
    EnumValues(path, names, values, static_cast<std::int32_t>(win::REG_BINARY));
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::string hex = vb::Trim(values[i].to_string());
        for (auto& c : hex)
            if (c == ' ') c = ',';
        // An unnamed binary value is written as ""=hex: and the bytes; value_name reads that back
        // as an empty name, which is the default value again. The same goes for the numbers below.
        text += quoted_name(names[i]) + "=hex:" + hex + "\r\n";
    }
    EnumValues(path, names, values, static_cast<std::int32_t>(win::REG_DWORD));
    for (std::size_t i = 0; i < names.size(); ++i)
        text += quoted_name(names[i]) + "=dword:" + hex8(values[i].to_int32()) + "\r\n";
    text += "\r\n";
    if (SubChaves) {
        std::vector<std::string> keys;
        EnumKeys(path, keys);
        for (const auto& k : keys)
            if (!ExportKey(path + "\\" + k, text, SubChaves, Output)) return false;
    }
    return true;
}

bool QJ_REGISTRY::ExportToReg(std::string_view Caminho, std::string_view Arquivo, bool SubChaves,
                              com::Object* Output) {
    auto file = win::native_path(Arquivo);
    if (!file) return false;
    struct stat st {};
    if (::stat(file->c_str(), &st) == 0) return false;  // never over an existing file
    std::string text = "REGEDIT4\r\n\r\n";
    bool ok;
    try {
        ok = ExportKey(std::string(Caminho), text, SubChaves, Output);
    } catch (...) {
        ok = false;
    }
    // What was gathered before a failure is written, as the file would have kept it.
    return write_new_file(*file, text) && ok;
}

bool QJ_REGISTRY::ImportFromReg(std::string_view Arquivo) {
    bool remembered = create_missing_;
    // The flag belongs to the object and is the caller's setting, so Restore puts it back on each
    // way out, exceptions included.
    create_missing_ = true;  // every key the file names is made
    struct Restore {
        bool& flag;
        bool value;
        ~Restore() { flag = value; }
    } restore{create_missing_, remembered};
    try {
        auto file = win::native_path(Arquivo);
        if (!file) return false;
        FileDescriptor f{vb::open_regular_file(*file)};
        if (f.fd < 0) return false;
        LineReader reader(f.fd);
        // A first look, holding one line at a time: the header comes first, and a file with
        // a line too long or a key too deep is refused before anything is written. It also
        // tells how the text is encoded (UTF-8, else Windows-1252), as for the whole file.
        std::string line;
        if (!reader.next(line)) return false;
        // A UTF-8 byte order mark would otherwise make the header comparison fail.
        if (line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
        if (vb::ascii_upper(line) != "REGEDIT4") return false;
        bool utf8 = vb::is_valid_utf8(line);
        while (reader.next(line)) {
            // One line that is not valid UTF-8 settles it for the whole file, which is then read
            // as Windows-1252. The second pass needs the answer before its first line, so it
            // cannot be found along the way.
            utf8 = utf8 && vb::is_valid_utf8(line);
            if (auto path = key_line_path(line)) {
                // The root's name is no level of its own.
                if (static_cast<std::size_t>(std::count(path->begin(), path->end(), '\\')) > win::reg::max_key_depth)
                    return false;
            }
        }
        // Writing starts only after the whole file has been read once without a failure.
        if (reader.failed() || !reader.rewind()) return false;
        reader.next(line);  // the header
        std::string path;
        bool in_section = false;
        while (reader.next(line)) {
            // Moving the line out is harmless, because next clears it before filling it again.
            const std::string l = utf8 ? std::move(line) : vb::from_cp1252(line);
            // A section's lines run up to the next line that begins with "["; they are not
            // read as key lines (a value named "[x" stays a value).
            if (in_section && !l.empty() && l[0] == '[') in_section = false;
            if (!in_section) {
                auto head = key_line_path(l);
                if (!head) continue;
                path = std::move(*head);
                if (!path.empty() && path[0] == '-') {
                    // in_section stays false after a deletion, so lines that follow it are skipped
                    // up to the next key line. The result is not looked at: a key that is absent
                    // or has subkeys does not stop the import.
                    KillKey(path.substr(1));
                    continue;
                }
                in_section = true;
                continue;
            }
            if (l.empty() || l[0] == ';') continue;
            std::string name;
            std::size_t eq = 0;
            if (!value_name(l, name, eq)) continue;
            std::string value = l.substr(eq + 1);
            if (vb::Trim(value) == "-") {
                KillValue(path, name);
            } else if (vb::ascii_lower(value.substr(0, 4)) == "hex:") {
                std::string hex = value.substr(4);
                for (auto& c : hex)
                    if (c == ',') c = ' ';
                // The commas became blanks, which WriteBinary removes. Digits that are not
                // hexadecimal raise an error there, and the catch below turns it into False; lines
                // handled before that stay in effect.
                WriteBinary(path, name, hex);
            } else if (vb::ascii_lower(value.substr(0, 6)) == "dword:") {
                std::string digits = vb::Trim(value.substr(6));
                // Checked first because stoul would accept a sign or a "0x" and stop at a wrong
                // character without complaint. Eight digits just fit 32 bits, so FFFFFFFF is
                // stored as -1. As above, a refusal here leaves the earlier lines written.
                if (digits.empty() || digits.size() > 8 ||
                    digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
                    return false;
                WriteDWORD(path, name, static_cast<std::int32_t>(std::stoul(digits, nullptr, 16)));
            } else {
                // Drops the first and the last character, the quotes, and keeps what lies between
                // as it stands, which is how ExportKey writes it.
                WriteString(path, name, value.size() >= 2 ? value.substr(1, value.size() - 2) : std::string());
            }
        }
        return !reader.failed();
    } catch (...) {
        return false;
    }
}

const com::DispatchTable* QJ_REGISTRY::dispatch_table() const {
    // Built once, on the first call, and shared by all objects of the class; the bound functions
    // therefore get their object as a parameter and capture none.
    static const com::DispatchTable table = [] {
        using T = com::DispatchTable;
        using com::Args;
        using com::arg;
        using com::opt_arg;
        using vb::Variant;
        T t("QJ_REGISTRY");
        auto bind = [](auto f) { return T::bind<QJ_REGISTRY>(f); };
        auto s = [](const Args& a, std::size_t i) { return arg(a, i).to_string(); };
        t.let("CreateKeyIfDoesntExists", 0x68030000, bind([](QJ_REGISTRY& r, Args& a) -> Variant {
                  r.CreateKeyIfDoesntExists(arg(a, 0).to_bool());
                  return {};
              }));
        // Reading and setting the property share one DISPID, as usual in COM; the kind of call
        // tells them apart.
        t.get("CreateKeyIfDoesntExists", 0x68030000,
              bind([](QJ_REGISTRY& r, Args&) -> Variant { return r.CreateKeyIfDoesntExists(); }));
        t.method("CreateKey", 0x60030002, bind([s](QJ_REGISTRY& r, Args& a) -> Variant { return r.CreateKey(s(a, 0)); }));
        t.method("KillKey", 0x60030003, bind([s](QJ_REGISTRY& r, Args& a) -> Variant { return r.KillKey(s(a, 0)); }));
        t.method("KeyExists", 0x60030004, bind([s](QJ_REGISTRY& r, Args& a) -> Variant { return r.KeyExists(s(a, 0)); }));
        // Late-bound callers get the number of names; the names themselves reach C++ callers.
        t.method("EnumKeys", 0x60030005, bind([s](QJ_REGISTRY& r, Args& a) -> Variant {
                     std::vector<std::string> keys;
                     return r.EnumKeys(s(a, 0), keys);
                 }));
        t.method("HaveSubkey", 0x60030006, bind([s](QJ_REGISTRY& r, Args& a) -> Variant { return r.HaveSubkey(s(a, 0)); }));
        t.method("WriteString", 0x60030007, bind([s](QJ_REGISTRY& r, Args& a) -> Variant {
                     return r.WriteString(s(a, 0), s(a, 1), s(a, 2));
                 }));
        t.method("ReadString", 0x60030008, bind([s](QJ_REGISTRY& r, Args& a) -> Variant {
                     // Without a default from the caller a single NUL comes back, which differs
                     // from any stored text because ReadString cuts at a NUL.
                     return r.ReadString(s(a, 0), s(a, 1), opt_arg(a, 2, std::string(1, '\0')).to_string());
                 }));
        t.method("WriteDWORD", 0x60030009, bind([s](QJ_REGISTRY& r, Args& a) -> Variant {
                     return r.WriteDWORD(s(a, 0), s(a, 1), arg(a, 2).to_int32());
                 }));
        t.method("ReadDWORD", 0x6003000a, bind([s](QJ_REGISTRY& r, Args& a) -> Variant {
                     // The default is -1 when the caller gives none, so a stored FFFFFFFF looks
                     // the same as a missing value; ValueExists tells them apart.
                     return r.ReadDWORD(s(a, 0), s(a, 1), opt_arg(a, 2, -1).to_int32());
                 }));
        t.method("WriteBinary", 0x6003000b, bind([s](QJ_REGISTRY& r, Args& a) -> Variant {
                     return r.WriteBinary(s(a, 0), s(a, 1), s(a, 2));
                 }));
        t.method("ReadBinary", 0x6003000c, bind([s](QJ_REGISTRY& r, Args& a) -> Variant {
                     return r.ReadBinary(s(a, 0), s(a, 1), opt_arg(a, 2, "").to_string());
                 }));
        t.method("KillValue", 0x6003000d,
                 bind([s](QJ_REGISTRY& r, Args& a) -> Variant { return r.KillValue(s(a, 0), s(a, 1)); }));
        t.method("ValueExists", 0x6003000e,
                 bind([s](QJ_REGISTRY& r, Args& a) -> Variant { return r.ValueExists(s(a, 0), s(a, 1)); }));
        t.method("EnumValues", 0x6003000f, bind([s](QJ_REGISTRY& r, Args& a) -> Variant {
                     // The lists are dropped and only the count is returned, as for EnumKeys. The
                     // type filter is the fourth argument, because the two lists take the places
                     // before it.
                     std::vector<std::string> names;
                     std::vector<Variant> values;
                     return r.EnumValues(s(a, 0), names, values, opt_arg(a, 3, -1).to_int32());
                 }));
        t.method("ExportToReg", 0x60030010, bind([s](QJ_REGISTRY& r, Args& a) -> Variant {
                     Variant out = opt_arg(a, 3, Variant::nothing());
                     com::Object* box = nullptr;
                     if (out.is_object() && !out.is_nothing()) {
                         box = dynamic_cast<com::Object*>(out.to_object().get());
                         // An object of a foreign kind ends the call before a file is made. A
                         // com::Object that is not a TextBox gets further: ExportKey refuses it,
                         // and the file then holds just the header.
                         if (!box) return false;
                     }
                     return r.ExportToReg(s(a, 0), s(a, 1), opt_arg(a, 2, true).to_bool(), box);
                 }));
        t.method("ImportFromReg", 0x60030012,
                 bind([s](QJ_REGISTRY& r, Args& a) -> Variant { return r.ImportFromReg(s(a, 0)); }));
        t.method("StrToBin", 0x60030013, bind([s](QJ_REGISTRY& r, Args& a) -> Variant {
                     std::string v = s(a, 0);
                     std::string result = r.StrToBin(v);
                     // StrToBin removed the blanks from its parameter, and a late-bound caller
                     // must see that change too, so it is copied back.
                     com::arg_ref(a, 0) = v;
                     return result;
                 }));
        t.method("BinToStr", 0x60030014, bind([s](QJ_REGISTRY& r, Args& a) -> Variant { return r.BinToStr(s(a, 0)); }));
        t.method("isBinValid", 0x60030015, bind([s](QJ_REGISTRY& r, Args& a) -> Variant { return r.isBinValid(s(a, 0)); }));
        t.method("addShell", 0x60030016, bind([s](QJ_REGISTRY& r, Args& a) -> Variant {
                     std::string ext = s(a, 0);
                     auto result = r.addShell(ext, s(a, 1), s(a, 2), s(a, 3), s(a, 4), opt_arg(a, 5, "").to_string());
                     // Hands the lower-cased extension back to the caller's variable.
                     com::arg_ref(a, 0) = ext;
                     return result;
                 }));
        return t;
    }();
    return &table;
}

}  // namespace pelisk
