#pragma once
// The clipboard's picture on an X server, which SDL does not offer (its clipboard carries text
// only). Kept apart so that the X headers' macros reach nothing else.

#include <cstddef>
#include <functional>

#include "platform/display/display.h"

namespace display {

// The largest TARGETS list taken from the clipboard's owner; a longer one is cut there (a
// real program offers a few dozen kinds at most).
inline constexpr std::size_t MaxClipboardTargets = 1024;

// Asks the CLIPBOARD selection's owner on the X server $DISPLAY (`display_name` null) or
// `display_name` for its kinds (TARGETS), then for its picture: image/png, else image/jpeg,
// else image/bmp, in one piece or in many (INCR), on a connection and a hidden window of its
// own. Nothing is read past `max_bytes`, a size the owner announces past it ends the transfer
// at once, and the whole of it gets `timeout_ms`. `while_waiting` runs between looks at the
// connection: where the program itself may own the clipboard (text it copied), its own
// connection must answer meanwhile. No X server: NoImage.
ClipboardImage read_x11_clipboard_image(const char* display_name, std::size_t max_bytes, int timeout_ms,
                                        const std::function<void()>& while_waiting = {});

}  // namespace display
