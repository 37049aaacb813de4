/*
 * Stores text values under one fixed key of the current user's registry, in a section key inside
 * an app key. The three entry points first refuse an app or section name that is empty or holds a
 * backslash, then open the section, or the app key when a whole section is to go. Reading answers
 * a failure with the fallback, while writing and deleting raise InvalidProcedureCall.
 */
#include "platform/system/settings.h"

#include <string>
#include <vector>

#include "platform/base/error.h"
#include "platform/system/registry.h"

namespace vb {

namespace {

constexpr std::string_view settings_root = "Software\\VB and VBA Program Settings\\";

// A backslash would let one name span several key levels: app "A\B" with section "S" would reach
// the same path as app "A" with section "B\S".
bool valid_name(std::string_view name) {
    return !name.empty() && name.find('\\') == std::string_view::npos;
}

std::string section_path(std::string_view app, std::string_view section) {
    return std::string(settings_root) + std::string(app) + "\\" + std::string(section);
}

struct KeyHandle {
    win::HKEY h;
    ~KeyHandle() {
        if (h) win::RegCloseKey(h);
    }
};

// Deletes a key with everything below it, deepest first.
win::LONG delete_tree(win::HKEY parent, const std::string& name) {
    KeyHandle k;
    win::LONG r = win::RegOpenKeyEx(parent, name, 0, win::KEY_ALL_ACCESS, &k.h);
    if (r != win::ERROR_SUCCESS) return r;
    for (;;) {
        std::string sub;
        // Index 0 serves on each pass, because the child found there is deleted before the next
        // look; counting upwards would skip children. A child that cannot be deleted ends the walk
        // and its parent stays.
        if (win::RegEnumKeyEx(k.h, 0, &sub) != win::ERROR_SUCCESS) break;
        r = delete_tree(k.h, sub);
        if (r != win::ERROR_SUCCESS) return r;
    }
    return win::RegDeleteKey(parent, name);
}

}  // namespace

std::string GetSetting(std::string_view app, std::string_view section, std::string_view key,
                       std::string_view fallback) {
    if (!valid_name(app) || !valid_name(section)) return std::string(fallback);
    KeyHandle k;
    if (win::RegOpenKeyEx(win::HKEY_CURRENT_USER, section_path(app, section), 0, win::KEY_READ, &k.h) !=
        win::ERROR_SUCCESS)
        return std::string(fallback);
    win::DWORD type = 0;
    std::string data;
    if (win::RegQueryValueEx(k.h, key, &type, &data) != win::ERROR_SUCCESS) return std::string(fallback);
    if (type != win::REG_SZ && type != win::REG_EXPAND_SZ) return std::string(fallback);
    // Cuts at the first NUL, so "ab\0" reads as "ab"; without one, find gives npos and the whole
    // text is kept.
    return data.substr(0, data.find('\0'));
}

void SaveSetting(std::string_view app, std::string_view section, std::string_view key, std::string_view setting) {
    if (!valid_name(app) || !valid_name(section) || key.empty()) raise(ErrorNumber::InvalidProcedureCall, "SaveSetting");
    KeyHandle k;
    if (win::RegCreateKeyEx(win::HKEY_CURRENT_USER, section_path(app, section), 0, nullptr, 0, win::KEY_WRITE,
                            nullptr, &k.h, nullptr) != win::ERROR_SUCCESS ||
        win::RegSetValueEx(k.h, key, win::REG_SZ, setting) != win::ERROR_SUCCESS)
        raise(ErrorNumber::InvalidProcedureCall, "SaveSetting");
}

void DeleteSetting(std::string_view app, std::string_view section, std::string_view key) {
    if (!valid_name(app) || !valid_name(section)) raise(ErrorNumber::InvalidProcedureCall, "DeleteSetting");
    if (key.empty()) {
        KeyHandle parent;
        // delete_tree removes a key by name through its parent, so the app key is opened here. It
        // stays even when its last section goes.
        std::string app_path = std::string(settings_root) + std::string(app);
        if (win::RegOpenKeyEx(win::HKEY_CURRENT_USER, app_path, 0, win::KEY_ALL_ACCESS, &parent.h) !=
                win::ERROR_SUCCESS ||
            delete_tree(parent.h, std::string(section)) != win::ERROR_SUCCESS)
            raise(ErrorNumber::InvalidProcedureCall, "DeleteSetting");
        return;
    }
    KeyHandle k;
    if (win::RegOpenKeyEx(win::HKEY_CURRENT_USER, section_path(app, section), 0, win::KEY_ALL_ACCESS, &k.h) !=
            win::ERROR_SUCCESS ||
        win::RegDeleteValue(k.h, key) != win::ERROR_SUCCESS)
        raise(ErrorNumber::InvalidProcedureCall, "DeleteSetting");
}

}  // namespace vb
