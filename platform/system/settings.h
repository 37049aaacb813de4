#pragma once
// The runtime's per-user application settings, kept in the registry store under
// HKEY_CURRENT_USER\Software\VB and VBA Program Settings\<app>\<section>.

#include <string>
#include <string_view>

namespace vb {

// The setting, or `fallback` when it (or its section) is missing or the store cannot be read.
std::string GetSetting(std::string_view app, std::string_view section, std::string_view key,
                       std::string_view fallback = {});

// Writes the setting as text, making the section when needed. Error 5 for an empty or
// invalid name or when the store cannot be written.
void SaveSetting(std::string_view app, std::string_view section, std::string_view key,
                 std::string_view setting);

// Deletes one setting, or with an empty key the whole section (and what lies below it).
// Error 5 when it does not exist, as the runtime raises.
void DeleteSetting(std::string_view app, std::string_view section, std::string_view key = {});

}  // namespace vb
