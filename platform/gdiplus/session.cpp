// Sessions and tokens.

#include <set>

#include "platform/gdiplus/gdiplus_internal.h"

namespace gdiplus {

namespace {

// One user-interface thread runs everything; the sessions are process-wide as they are in
// the system's GDI+.
std::set<ULONG_PTR>& sessions() {
    static std::set<ULONG_PTR> open;
    return open;
}
ULONG_PTR next_token = 0x1000;

}  // namespace

Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, void* /*output*/) {
    if (!token) return InvalidParameter;
    if (!input || input->GdiplusVersion != 1) {
        *token = 0;
        return InvalidParameter;
    }
    *token = next_token++;
    sessions().insert(*token);
    return Ok;
}

void GdiplusShutdown(ULONG_PTR token) {
    sessions().erase(token);
}

int open_session_count() {
    return static_cast<int>(sessions().size());
}

bool session_open() {
    return !sessions().empty();
}

}  // namespace gdiplus
