#pragma once
// The registry: a file-backed store per root under $XDG_CONFIG_HOME/Pelisk2012/registry/
// (text form in docs/registry.md), reached through the Windows calls by their names.
//
// - Key and value names match without regard to case and keep the case they were made
//   with; subkeys enumerate in name order, values in the order they were made.
// - Every change is made under a lock on the root, on a fresh read of its files, and is
//   appended to the root's change log in one write; the store file itself is replaced
//   atomically when the log is folded into it. Two programs writing at once lose nothing,
//   and a program killed in mid-write leaves the previous store.
// - A root whose file cannot be read as a store is refused whole (ERROR_BADDB), never
//   rewritten.
// - Values set under HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Run also
//   make (or, when deleted, remove) the desktop's autostart entry of that name.
//
// Names and string data are UTF-8; data are the value's bytes.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/gdi/gdi.h"
#include "platform/system/handle.h"
#include "platform/system/last_error.h"

namespace win {

struct HKEY_tag;
using HKEY = SystemHandle<HKEY_tag>;

inline constexpr HKEY HKEY_CLASSES_ROOT{0x80000000u};
inline constexpr HKEY HKEY_CURRENT_USER{0x80000001u};
inline constexpr HKEY HKEY_LOCAL_MACHINE{0x80000002u};
inline constexpr HKEY HKEY_USERS{0x80000003u};
inline constexpr HKEY HKEY_PERFORMANCE_DATA{0x80000004u};
inline constexpr HKEY HKEY_CURRENT_CONFIG{0x80000005u};
inline constexpr HKEY HKEY_DYN_DATA{0x80000006u};

using REGSAM = DWORD;
inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001, KEY_SET_VALUE = 0x0002, KEY_CREATE_SUB_KEY = 0x0004,
                        KEY_ENUMERATE_SUB_KEYS = 0x0008, KEY_NOTIFY = 0x0010, KEY_CREATE_LINK = 0x0020,
                        KEY_READ = 0x20019, KEY_WRITE = 0x20006, KEY_EXECUTE = 0x20019,
                        KEY_ALL_ACCESS = 0xF003F;

inline constexpr DWORD REG_NONE = 0, REG_SZ = 1, REG_EXPAND_SZ = 2, REG_BINARY = 3, REG_DWORD = 4,
                       REG_DWORD_BIG_ENDIAN = 5, REG_LINK = 6, REG_MULTI_SZ = 7, REG_QWORD = 11;

inline constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
inline constexpr DWORD REG_CREATED_NEW_KEY = 1, REG_OPENED_EXISTING_KEY = 2;


// `sub_key` is a path of key names separated by "\" (one "\" at its end is ignored); empty
// opens another handle to `key` itself.
LONG RegOpenKeyEx(HKEY key, std::string_view sub_key, DWORD options, REGSAM sam, HKEY* result);
// Creates every missing key of the path; `disposition` tells whether the last one was new.
LONG RegCreateKeyEx(HKEY key, std::string_view sub_key, DWORD reserved, const char* key_class,
                    DWORD options, REGSAM sam, const void* security, HKEY* result, DWORD* disposition);
// The older forms: full access, no class, options or security.
LONG RegOpenKey(HKEY key, std::string_view sub_key, HKEY* result);
LONG RegCreateKey(HKEY key, std::string_view sub_key, HKEY* result);
LONG RegCloseKey(HKEY key);
// Deletes a key that has no subkeys (ERROR_ACCESS_DENIED otherwise, as Windows refuses);
// an empty `sub_key` deletes `key` itself. A root cannot be deleted.
LONG RegDeleteKey(HKEY key, std::string_view sub_key);
LONG RegDeleteValue(HKEY key, std::string_view name);
// The `index`-th subkey's name; ERROR_NO_MORE_ITEMS past the last.
LONG RegEnumKeyEx(HKEY key, DWORD index, std::string* name);
// The `index`-th value: its name, type and bytes (each out pointer may be null).
LONG RegEnumValue(HKEY key, DWORD index, std::string* name, DWORD* type, std::string* data);
// The value `name` ("" the default value): its type and bytes (each may be null).
LONG RegQueryValueEx(HKEY key, std::string_view name, DWORD* type, std::string* data);
LONG RegSetValueEx(HKEY key, std::string_view name, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
inline LONG RegSetValueEx(HKEY key, std::string_view name, DWORD type, std::string_view data) {
    return RegSetValueEx(key, name, 0, type, reinterpret_cast<const BYTE*>(data.data()),
                         static_cast<DWORD>(data.size()));
}

// Writes the whole root of `key` into its store file, flushed to the disk, and starts its
// change log anew (it is also done by itself whenever the log has grown large).
LONG RegFlushKey(HKEY key);

// The folder of the store files.
std::filesystem::path registry_folder();
// The file of one root ("HKEY_CURRENT_USER.registry" …); empty for a handle that is no root.
std::filesystem::path registry_file(HKEY root);

// Tests: the store is read again from its files at the next call (after the test changed
// XDG_CONFIG_HOME, say). Open handles stay valid.
void reset_registry_cache_for_testing();

}  // namespace win
