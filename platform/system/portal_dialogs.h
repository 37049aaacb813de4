#pragma once
// The desktop portal's file chooser (org.freedesktop.portal.FileChooser) on the session
// bus: the way of the common dialogs on a desktop that has one.

#include <optional>
#include <string>
#include <string_view>

#include "platform/system/common_dialogs.h"

namespace win::detail {

inline constexpr const char* portal_bus_name = "org.freedesktop.portal.Desktop";
inline constexpr const char* portal_object_path = "/org/freedesktop/portal/desktop";
inline constexpr const char* portal_file_chooser = "org.freedesktop.portal.FileChooser";

// True when the session bus has a portal or can start one.
bool portal_available();

// Asks the portal and waits (pumping messages) for its answer. Nothing when it could not be
// asked at all (no bus, no portal, the call refused), so another way can answer; a cancel,
// a failure in the portal or a broken connection answer "not accepted".
std::optional<DialogAnswer> run_portal_dialog(const DialogRequest& request);

// A file URI's path ("file:///a%20b" -> "/a b"); empty for anything that is not a local
// file's URI.
std::string path_of_file_uri(std::string_view uri);

}  // namespace win::detail
