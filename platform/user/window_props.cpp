/*
 * Keeps a list of named values per window in one process-wide table keyed by window id. Each call
 * reaches its list through one lookup that first checks the window is alive, so a dead window's
 * list is dropped on the next call for it, not at destruction. Names are matched in folded form by
 * linear search.
 */
#include "platform/user/window_props.h"

#include <algorithm>
#include <unordered_map>


namespace win {

namespace {

struct Entry {
    std::string name;  // as first set
    std::string folded;
    LONG_PTR value = 0;
};

using Table = std::unordered_map<std::uint32_t, std::vector<Entry>>;

Table& table() {
    static Table t;
    return t;
}

// Folds ASCII letters only, whatever the locale; bytes of accented characters stay as they are and
// must match exactly.
std::string fold(const char* s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

// The entries of a live window; dead windows lose theirs here.
std::vector<Entry>* entries(HWND hwnd, bool create) {
    Table& t = table();
    if (!IsWindow(hwnd)) {
        t.erase(hwnd.id);
        return nullptr;
    }
    auto it = t.find(hwnd.id);
    if (it == t.end()) {
        if (!create) return nullptr;
        it = t.emplace(hwnd.id, std::vector<Entry>{}).first;
    }
    return &it->second;
}

}  // namespace

BOOL SetProp(HWND hwnd, const char* name, LONG_PTR data) {
    if (!name || !*name) return FALSE;
    std::vector<Entry>* list = entries(hwnd, true);
    if (!list) return FALSE;
    std::string key = fold(name);
    for (Entry& e : *list)
        if (e.folded == key) {
            // Only the value changes: setting "Foo" and then "FOO" leaves one entry, still listed
            // as "Foo".
            e.value = data;
            return TRUE;
        }
    list->push_back(Entry{name, std::move(key), data});
    return TRUE;
}

// A stored 0 reads the same as a missing name.
LONG_PTR GetProp(HWND hwnd, const char* name) {
    if (!name) return 0;
    std::vector<Entry>* list = entries(hwnd, false);
    if (!list) return 0;
    std::string key = fold(name);
    for (const Entry& e : *list)
        if (e.folded == key) return e.value;
    return 0;
}

LONG_PTR RemoveProp(HWND hwnd, const char* name) {
    if (!name) return 0;
    std::vector<Entry>* list = entries(hwnd, false);
    if (!list) return 0;
    std::string key = fold(name);
    auto it = std::find_if(list->begin(), list->end(), [&](const Entry& e) { return e.folded == key; });
    if (it == list->end()) return 0;
    LONG_PTR v = it->value;
    list->erase(it);
    // Frees the table slot with the last entry; `list` dangles afterwards, so the value was copied
    // out first.
    if (list->empty()) table().erase(hwnd.id);
    return v;
}

std::vector<std::string> window_prop_names(HWND hwnd) {
    std::vector<std::string> r;
    if (std::vector<Entry>* list = entries(hwnd, false))
        for (const Entry& e : *list) r.push_back(e.name);
    return r;
}

}  // namespace win
