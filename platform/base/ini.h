#pragma once
// INI files with the rules of the Windows private-profile functions: section and key names
// without regard to letter case, the first matching section and the first matching key in
// it win, names and values trimmed of blanks, a value wholly enclosed in a pair of the same
// quotes loses them. Writing creates the file, the section and the key as needed and keeps
// every other line as it was; the file is replaced atomically. Files are read as UTF-8, or
// as Windows-1252 when they are not valid UTF-8, and are always written as UTF-8.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vb {

// The value of `key` in `section`; `fallback` when the file, the section or the key is missing.
std::string ini_read(const std::filesystem::path& file, std::string_view section,
                     std::string_view key, std::string_view fallback = {});

// Sets `key` = `value` in `section`. False when the file cannot be written (a missing folder,
// no permission, a full disk) or when a name or the value would not stay on its own line (a
// line break anywhere, "]" in the section, "=" in the key); the previous file is then unchanged.
bool ini_write(const std::filesystem::path& file, std::string_view section, std::string_view key,
               std::string_view value);

// Removes the first matching key, or the first matching section with all its lines.
bool ini_delete_key(const std::filesystem::path& file, std::string_view section, std::string_view key);
bool ini_delete_section(const std::filesystem::path& file, std::string_view section);

// Names of the sections, and of the keys of the first matching section, in file order.
std::vector<std::string> ini_sections(const std::filesystem::path& file);
std::vector<std::string> ini_keys(const std::filesystem::path& file, std::string_view section);

}  // namespace vb
