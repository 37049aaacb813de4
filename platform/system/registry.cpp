#include "platform/system/registry.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/base/file_io.h"
#include "platform/base/text.h"
#include "platform/system/autostart.h"
#include "platform/system/paths.h"
#include "platform/system/registry_text.h"

namespace win {

namespace fs = std::filesystem;

namespace {

constexpr const char* root_names[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER",     "HKEY_LOCAL_MACHINE",
                                      "HKEY_USERS",        "HKEY_PERFORMANCE_DATA", "HKEY_CURRENT_CONFIG",
                                      "HKEY_DYN_DATA"};
constexpr int root_count = 7;
constexpr int current_user = 1;
// Where the per-user start-at-login values are.
const std::vector<std::string> run_path = {"Software", "Microsoft", "Windows", "CurrentVersion", "Run"};

int root_index(HKEY key) {
    if (key.id >= 0x80000000u && key.id < 0x80000000u + root_count) return static_cast<int>(key.id - 0x80000000u);
    return -1;
}

struct FileId {
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    std::int64_t mtime = 0, ctime = 0;
    friend bool operator==(const FileId&, const FileId&) = default;
};

FileId id_of(const struct stat& st) {
    return FileId{true,
                  st.st_dev,
                  st.st_ino,
                  st.st_size,
                  static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                  static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
}

struct Store {
    fs::path file, log;
    reg::Key root;
    bool loaded = false;
    bool corrupt = false;
    FileId snapshot;              // the store file that `root` was read from
    ino_t log_inode = 0;
    std::uint64_t log_applied = 0;  // bytes of the log applied (whole lines)
    std::uint64_t log_size = 0;     // its size when last read (a torn end lies beyond)
    int lock_fd = -1;
    bool folder_ready = false;
};

struct OpenKey {
    int root = 0;
    std::vector<std::string> path;
    REGSAM sam = 0;
};

struct Registry {
    std::recursive_mutex mu;
    std::map<std::string, std::unique_ptr<Store>> stores;  // by file
    std::map<std::uint32_t, OpenKey> handles;
    std::uint32_t next_handle = 1;
};

Registry& registry() {
    static Registry* r = new Registry;  // lives to the very end: handles may close late
    return *r;
}

Store& store_of(int root) {
    fs::path file = registry_folder() / (std::string(root_names[root]) + ".registry");
    auto& slot = registry().stores[file.string()];
    if (!slot) {
        slot = std::make_unique<Store>();
        slot->file = file;
        slot->log = fs::path(file).replace_extension(".log");
    }
    return *slot;
}

// The bytes of an open file from `from` to its end; false when it cannot be read.
bool read_from(int fd, std::uint64_t from, std::string& out) {
    char buf[65536];
    for (auto at = static_cast<off_t>(from);;) {
        ssize_t n = ::pread(fd, buf, sizeof buf, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        out.append(buf, static_cast<std::size_t>(n));
        at += n;
    }
}

FileId stat_id(const fs::path& p, bool& failed) {
    struct stat st {};
    failed = false;
    if (::stat(p.c_str(), &st) == 0) return id_of(st);
    failed = errno != ENOENT;
    return FileId{};
}

enum class Read { Done, Again, Corrupt };

Read read_store_file(Store& s) {
    s.root = reg::Key{};
    s.log_inode = 0;
    s.log_applied = s.log_size = 0;
    bool failed = false;
    s.snapshot = stat_id(s.file, failed);
    if (failed) return Read::Corrupt;
    if (!s.snapshot.exists) return Read::Done;
    // A regular file only: a pipe put in its place must not block every registry call.
    int fd = vb::open_regular_file(s.file);
    if (fd < 0) return errno == ENOENT ? Read::Again : Read::Corrupt;
    struct stat st {};
    std::string text;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && read_from(fd, 0, text);
    ::close(fd);
    if (!ok) return Read::Corrupt;
    if (!(id_of(st) == s.snapshot)) return Read::Again;  // replaced between the two looks
    if (text.empty()) return Read::Done;
    auto parsed = reg::parse_store(text);
    if (!parsed) return Read::Corrupt;
    s.root = std::move(*parsed);
    return Read::Done;
}

// Applies what the change log holds beyond what was applied already; `grew` tells whether
// it held anything new.
Read read_log(Store& s, bool& grew) {
    grew = false;
    struct stat st {};
    if (::stat(s.log.c_str(), &st) != 0) {
        if (errno != ENOENT) return Read::Corrupt;
        return s.log_inode ? Read::Again : Read::Done;  // replaced: read everything again
    }
    if (st.st_ino == s.log_inode && static_cast<std::uint64_t>(st.st_size) == s.log_size) return Read::Done;
    grew = true;
    int fd = vb::open_regular_file(s.log);
    if (fd < 0) return errno == ENOENT ? Read::Again : Read::Corrupt;
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return Read::Corrupt;
    }
    auto size = static_cast<std::uint64_t>(st.st_size);
    if ((s.log_inode && st.st_ino != s.log_inode) || size < s.log_applied) {
        ::close(fd);
        return Read::Again;
    }
    s.log_inode = st.st_ino;
    std::string text;
    bool ok = size == s.log_applied || read_from(fd, s.log_applied, text);
    ::close(fd);
    if (!ok) return Read::Corrupt;
    s.log_size = s.log_applied + text.size();
    // Whole lines only: a line without its end is being written, or was torn.
    std::size_t pos = 0;
    for (std::size_t end; (end = text.find('\n', pos)) != std::string::npos; pos = end + 1) {
        std::string_view line(text.data() + pos, end - pos);
        if (s.log_applied == 0 && pos == 0) {
            if (line != reg::log_header) return Read::Corrupt;
            continue;
        }
        auto change = reg::parse_change(line);
        if (!change) return Read::Corrupt;
        reg::apply_change(s.root, *change);
    }
    s.log_applied += pos;
    return Read::Done;
}

// Brings the store up to its files: the store file read again when it was replaced, the
// change log read on from where it was. A reader never takes the lock: it reads again when
// the store file was replaced while it read.
void refresh(Store& s) {
    if (s.corrupt) s.loaded = false;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        bool failed = false;
        FileId now = stat_id(s.file, failed);
        Read r = Read::Done;
        if (failed)
            r = Read::Corrupt;
        else if (!s.loaded || !(now == s.snapshot))
            r = read_store_file(s);
        bool grew = false;
        if (r == Read::Done) r = read_log(s, grew);
        // What was read stands only when the store file was not replaced meanwhile.
        if (r != Read::Corrupt && grew && !(stat_id(s.file, failed) == s.snapshot)) r = Read::Again;
        if (r == Read::Again) {
            s.loaded = false;
            continue;
        }
        s.loaded = true;
        s.corrupt = r == Read::Corrupt;
        if (s.corrupt) s.root = reg::Key{};
        return;
    }
    s.loaded = true;
    s.corrupt = true;
}

reg::Key* find_key(reg::Key& root, const std::vector<std::string>& path, std::size_t count) {
    reg::Key* k = &root;
    for (std::size_t i = 0; i < count && k; ++i) k = k->find_subkey(path[i]);
    return k;
}

reg::Key* find_key(reg::Key& root, const std::vector<std::string>& path) {
    return find_key(root, path, path.size());
}

// The names of a sub-key path; nothing when it is malformed.
std::optional<std::vector<std::string>> split_path(std::string_view sub) {
    std::vector<std::string> out;
    if (sub.empty()) return out;
    if (sub.back() == '\\') sub.remove_suffix(1);
    if (sub.empty()) return std::nullopt;
    std::size_t start = 0;
    for (;;) {
        std::size_t sep = sub.find('\\', start);
        std::string_view name = sub.substr(start, sep == std::string_view::npos ? std::string_view::npos : sep - start);
        if (!reg::valid_key_name(name)) return std::nullopt;
        out.emplace_back(name);
        if (sep == std::string_view::npos) return out;
        start = sep + 1;
    }
}

std::optional<OpenKey> resolve(HKEY key) {
    int root = root_index(key);
    if (root >= 0) return OpenKey{root, {}, KEY_ALL_ACCESS};
    auto& h = registry().handles;
    auto it = h.find(key.id);
    if (it == h.end()) return std::nullopt;
    return it->second;
}

HKEY new_handle(OpenKey k) {
    auto& r = registry();
    std::uint32_t id = r.next_handle++;
    r.handles.emplace(id, std::move(k));
    return HKEY{id};
}

// The start-at-login values: name (as made) and command, by folded name.
using RunValues = std::map<std::string, std::pair<std::string, std::string>>;

RunValues run_values(reg::Key& root) {
    RunValues out;
    if (reg::Key* run = find_key(root, run_path)) {
        for (const auto& v : run->values)
            if ((v.type == REG_SZ || v.type == REG_EXPAND_SZ) && !v.name.empty())
                out[reg::fold(v.name)] = {v.name, v.data.substr(0, v.data.find('\0'))};
    }
    return out;
}

// Makes the autostart entries follow the Run values from `before` to `after`.
bool sync_autostart(const RunValues& before, const RunValues& after) {
    bool ok = true;
    for (const auto& [f, old] : before) {
        auto it = after.find(f);
        if (it == after.end() || it->second.first != old.first) ok = remove_autostart(old.first) && ok;
    }
    for (const auto& [f, now] : after) {
        auto it = before.find(f);
        if (it == before.end() || it->second != now) ok = write_autostart(now.first, now.second) && ok;
    }
    return ok;
}

// Temporary files a writer killed in mid-write left behind (only lock holders make them).
void remove_stale_temporaries(const fs::path& file) {
    std::string prefix = "." + file.filename().string() + ".";
    DIR* d = ::opendir(file.parent_path().c_str());
    if (!d) return;
    while (dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0)
            ::unlinkat(::dirfd(d), name.c_str(), 0);
    }
    ::closedir(d);
}

// Appends changes to the log in one write: a program killed meanwhile appended all of them
// or none. The log is not flushed to the disk for each change (Windows writes its registry
// lazily too); a line that a lost write left incomplete is dropped by the next writer.
bool append_changes(Store& s, const std::vector<reg::Change>& changes) {
    std::string text;
    if (s.log_applied == 0) text = std::string(reg::log_header) + "\n";
    for (const auto& c : changes) text += reg::format_change(c) + "\n";
    int fd = ::open(s.log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && static_cast<std::uint64_t>(st.st_size) == s.log_applied;
    std::size_t done = 0;
    while (ok && done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<std::size_t>(n);
    }
    if (!ok && done > 0) ok = false, (void)::ftruncate(fd, static_cast<off_t>(s.log_applied));
    ok = ::close(fd) == 0 && ok;
    if (!ok) return false;
    s.log_inode = st.st_ino;
    s.log_applied += text.size();
    s.log_size = s.log_applied;
    return true;
}

// Writes the whole store into its file (flushed to the disk) and starts a new, empty log.
// A program killed between the two leaves the old log beside the new file: applying it
// again changes nothing.
bool compact(Store& s) {
    remove_stale_temporaries(s.file);
    remove_stale_temporaries(s.log);
    if (!vb::write_file_atomic(s.file, reg::format_store(s.root), 0600)) return false;
    std::string empty = std::string(reg::log_header) + "\n";
    struct stat st {};
    bool failed = false;
    if (!vb::write_file_atomic(s.log, empty, 0600) || ::stat(s.log.c_str(), &st) != 0 ||
        !(s.snapshot = stat_id(s.file, failed)).exists) {
        s.loaded = false;  // read the files again next time
        return false;
    }
    s.log_inode = st.st_ino;
    s.log_applied = s.log_size = empty.size();
    return true;
}

class FileLock {
public:
    explicit FileLock(Store& s) {
        if (!s.folder_ready) {
            std::error_code ec;
            fs::create_directories(s.file.parent_path(), ec);
            ::chmod(s.file.parent_path().c_str(), 0700);
            s.folder_ready = true;
        }
        if (s.lock_fd < 0) {
            fs::path lock = s.file;
            lock.replace_extension(".lock");
            s.lock_fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        }
        fd_ = s.lock_fd;
        if (fd_ < 0) return;
        while (::flock(fd_, LOCK_EX) != 0) {
            if (errno != EINTR) {
                fd_ = -1;
                return;
            }
        }
        held_ = true;
    }
    ~FileLock() {
        if (held_) ::flock(fd_, LOCK_UN);
    }
    bool held() const { return held_; }

private:
    int fd_ = -1;
    bool held_ = false;
};

// Runs `change` on a fresh read of the root's store under its lock; it lists the changes
// to make, which are applied and appended to the log.
template <class F>
LONG modify(int root, F change) {
    Store& s = store_of(root);
    FileLock lock(s);
    if (!lock.held()) return ERROR_CANTWRITE;
    refresh(s);
    if (s.corrupt) return ERROR_BADDB;
    // A line a lost write left incomplete: no writer is at work while we hold the lock.
    if (s.log_size > s.log_applied && ::truncate(s.log.c_str(), static_cast<off_t>(s.log_applied)) != 0)
        return ERROR_CANTWRITE;
    std::vector<reg::Change> changes;
    LONG r = change(s.root, changes);  // reads the store, lists what to change
    if (r != ERROR_SUCCESS || changes.empty()) return r;
    RunValues before;
    if (root == current_user) before = run_values(s.root);
    for (const auto& c : changes) reg::apply_change(s.root, c);
    auto discard = [&] { s.loaded = false; };  // read the files again next time
    RunValues after;
    if (root == current_user) {
        after = run_values(s.root);
        if (!sync_autostart(before, after)) {
            sync_autostart(after, before);
            discard();
            return ERROR_CANTWRITE;
        }
    }
    if (!append_changes(s, changes)) {
        if (root == current_user) sync_autostart(after, before);
        discard();
        return ERROR_CANTWRITE;
    }
    if (s.log_applied > (64u << 10) && s.log_applied > static_cast<std::uint64_t>(s.snapshot.size)) compact(s);
    return ERROR_SUCCESS;
}

// Reads the key of `k` (plus `more` names below it) on a fresh read of the store.
template <class F>
LONG read_key(const OpenKey& k, const std::vector<std::string>& more, F use) {
    Store& s = store_of(k.root);
    refresh(s);
    if (s.corrupt) return ERROR_BADDB;
    reg::Key* base = find_key(s.root, k.path);
    if (!base) return ERROR_KEY_DELETED;
    reg::Key* key = find_key(*base, more);
    if (!key) return ERROR_FILE_NOT_FOUND;
    return use(*key);
}

}  // namespace

fs::path registry_folder() { return config_home() / "Pelisk2012" / "registry"; }

fs::path registry_file(HKEY root) {
    int i = root_index(root);
    if (i < 0) return {};
    return registry_folder() / (std::string(root_names[i]) + ".registry");
}

void reset_registry_cache_for_testing() {
    std::lock_guard<std::recursive_mutex> lock(registry().mu);
    for (auto& [file, s] : registry().stores)
        if (s->lock_fd >= 0) ::close(s->lock_fd);
    registry().stores.clear();
}

namespace {

// What opening or creating `sub_key` below `key` starts from: the open key and the names
// below it; an error when either is wrong.
struct KeyPath {
    OpenKey base;
    std::vector<std::string> more;
};

LONG key_path(HKEY key, std::string_view sub_key, KeyPath& out) {
    auto base = resolve(key);
    if (!base) return ERROR_INVALID_HANDLE;
    auto more = split_path(sub_key);
    if (!more) return ERROR_BAD_PATHNAME;
    out = KeyPath{std::move(*base), std::move(*more)};
    return ERROR_SUCCESS;
}

HKEY open_handle(const KeyPath& p, REGSAM sam) {
    OpenKey k = p.base;
    k.path.insert(k.path.end(), p.more.begin(), p.more.end());
    k.sam = sam;
    return new_handle(std::move(k));
}

// Changes the key of an open handle that has the access `need`: `change(key, path, out)`
// lists the changes to make to the key at `path`.
template <class F>
LONG change_key(HKEY key, REGSAM need, F change) {
    auto k = resolve(key);
    if (!k) return ERROR_INVALID_HANDLE;
    if ((k->sam & need) != need) return ERROR_ACCESS_DENIED;
    return modify(k->root, [&](reg::Key& root, std::vector<reg::Change>& out) -> LONG {
        reg::Key* target = find_key(root, k->path);
        if (!target) return ERROR_KEY_DELETED;
        return change(*target, k->path, out);
    });
}

// Reads the key of an open handle that has the access `need`: `use(key)`.
template <class F>
LONG use_key(HKEY key, REGSAM need, F use) {
    auto k = resolve(key);
    if (!k) return ERROR_INVALID_HANDLE;
    if ((k->sam & need) != need) return ERROR_ACCESS_DENIED;
    return read_key(*k, {}, use);
}

}  // namespace

LONG RegOpenKeyEx(HKEY key, std::string_view sub_key, DWORD options, REGSAM sam, HKEY* result) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = HKEY{};
    std::lock_guard<std::recursive_mutex> lock(registry().mu);
    KeyPath p;
    LONG r = key_path(key, sub_key, p);
    if (r == ERROR_SUCCESS) r = read_key(p.base, p.more, [](reg::Key&) { return ERROR_SUCCESS; });
    if (r == ERROR_SUCCESS) *result = open_handle(p, sam);
    return r;
}

LONG RegOpenKey(HKEY key, std::string_view sub_key, HKEY* result) {
    return RegOpenKeyEx(key, sub_key, 0, KEY_ALL_ACCESS, result);
}

LONG RegCreateKeyEx(HKEY key, std::string_view sub_key, DWORD, const char*, DWORD, REGSAM sam, const void*,
                    HKEY* result, DWORD* disposition) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = HKEY{};
    std::lock_guard<std::recursive_mutex> lock(registry().mu);
    KeyPath p;
    LONG r = key_path(key, sub_key, p);
    if (r != ERROR_SUCCESS) return r;
    // No key is made deeper than the platform allows: every later look at the root would
    // pay for it.
    if (p.base.path.size() + p.more.size() > reg::max_key_depth) return ERROR_BAD_PATHNAME;
    bool created = false;
    // An existing key opens without taking the store's lock.
    r = read_key(p.base, p.more, [](reg::Key&) { return ERROR_SUCCESS; });
    if (r == ERROR_FILE_NOT_FOUND) {
        r = modify(p.base.root, [&](reg::Key& root, std::vector<reg::Change>& out) -> LONG {
            reg::Key* k = find_key(root, p.base.path);
            if (!k) return ERROR_KEY_DELETED;
            if (find_key(*k, p.more)) return ERROR_SUCCESS;  // made meanwhile by another program
            if (!(p.base.sam & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
            reg::Change c;
            c.kind = reg::Change::Kind::CreateKey;
            c.path = p.base.path;
            c.path.insert(c.path.end(), p.more.begin(), p.more.end());
            out.push_back(std::move(c));
            created = true;
            return ERROR_SUCCESS;
        });
    }
    if (r != ERROR_SUCCESS) return r;
    *result = open_handle(p, sam);
    if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
}

LONG RegCreateKey(HKEY key, std::string_view sub_key, HKEY* result) {
    return RegCreateKeyEx(key, sub_key, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, result, nullptr);
}

LONG RegCloseKey(HKEY key) {
    std::lock_guard<std::recursive_mutex> lock(registry().mu);
    if (root_index(key) >= 0) return ERROR_SUCCESS;
    return registry().handles.erase(key.id) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG RegDeleteKey(HKEY key, std::string_view sub_key) {
    std::lock_guard<std::recursive_mutex> lock(registry().mu);
    KeyPath p;
    if (LONG r = key_path(key, sub_key, p); r != ERROR_SUCCESS) return r;
    std::vector<std::string> path = p.base.path;
    path.insert(path.end(), p.more.begin(), p.more.end());
    if (path.empty()) return ERROR_ACCESS_DENIED;  // a root stays
    return modify(p.base.root, [&](reg::Key& root, std::vector<reg::Change>& out) -> LONG {
        if (!find_key(root, p.base.path)) return ERROR_KEY_DELETED;
        reg::Key* target = find_key(root, path);
        if (!target) return ERROR_FILE_NOT_FOUND;
        if (!target->subkeys.empty()) return ERROR_ACCESS_DENIED;
        out.push_back(reg::Change{reg::Change::Kind::DeleteKey, path, {}});
        return ERROR_SUCCESS;
    });
}

LONG RegDeleteValue(HKEY key, std::string_view name) {
    std::lock_guard<std::recursive_mutex> lock(registry().mu);
    return change_key(key, KEY_SET_VALUE,
                      [&](reg::Key& target, const std::vector<std::string>& path, std::vector<reg::Change>& out) -> LONG {
                          if (!target.find_value(name)) return ERROR_FILE_NOT_FOUND;
                          out.push_back(reg::Change{reg::Change::Kind::DeleteValue, path, {std::string(name), 0, {}}});
                          return ERROR_SUCCESS;
                      });
}

LONG RegFlushKey(HKEY key) {
    std::lock_guard<std::recursive_mutex> lock(registry().mu);
    auto k = resolve(key);
    if (!k) return ERROR_INVALID_HANDLE;
    Store& s = store_of(k->root);
    FileLock held(s);
    if (!held.held()) return ERROR_CANTWRITE;
    refresh(s);
    if (s.corrupt) return ERROR_BADDB;
    return compact(s) ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

LONG RegEnumKeyEx(HKEY key, DWORD index, std::string* name) {
    std::lock_guard<std::recursive_mutex> lock(registry().mu);
    return use_key(key, KEY_ENUMERATE_SUB_KEYS, [&](reg::Key& key_) -> LONG {
        if (index >= key_.subkeys.size()) return ERROR_NO_MORE_ITEMS;
        auto it = key_.subkeys.begin();
        std::advance(it, index);
        if (name) *name = it->second->name;
        return ERROR_SUCCESS;
    });
}

LONG RegEnumValue(HKEY key, DWORD index, std::string* name, DWORD* type, std::string* data) {
    std::lock_guard<std::recursive_mutex> lock(registry().mu);
    return use_key(key, KEY_QUERY_VALUE, [&](reg::Key& key_) -> LONG {
        if (index >= key_.values.size()) return ERROR_NO_MORE_ITEMS;
        const reg::Value& v = key_.values[index];
        if (name) *name = v.name;
        if (type) *type = v.type;
        if (data) *data = v.data;
        return ERROR_SUCCESS;
    });
}

LONG RegQueryValueEx(HKEY key, std::string_view name, DWORD* type, std::string* data) {
    std::lock_guard<std::recursive_mutex> lock(registry().mu);
    return use_key(key, KEY_QUERY_VALUE, [&](reg::Key& key_) -> LONG {
        const reg::Value* v = key_.find_value(name);
        if (!v) return ERROR_FILE_NOT_FOUND;
        if (type) *type = v->type;
        if (data) *data = v->data;
        return ERROR_SUCCESS;
    });
}

LONG RegSetValueEx(HKEY key, std::string_view name, DWORD, DWORD type, const BYTE* data, DWORD size) {
    if (!data && size) return ERROR_INVALID_PARAMETER;
    if (vb::char_count(name) > 16383) return ERROR_INVALID_PARAMETER;
    std::string bytes = size ? std::string(reinterpret_cast<const char*>(data), size) : std::string();
    std::lock_guard<std::recursive_mutex> lock(registry().mu);
    return change_key(key, KEY_SET_VALUE,
                      [&](reg::Key& target, const std::vector<std::string>& path, std::vector<reg::Change>& out) -> LONG {
                          const reg::Value* v = target.find_value(name);
                          if (v && v->type == type && v->data == bytes) return ERROR_SUCCESS;
                          // A value keeps the name it was made with.
                          std::string as_made = v ? v->name : std::string(name);
                          out.push_back(reg::Change{reg::Change::Kind::SetValue, path, {as_made, type, std::move(bytes)}});
                          return ERROR_SUCCESS;
                      });
}

}  // namespace win
