#include "platform/user/user_internal.h"

namespace win::wm {
void register_system_classes() {}
}  // namespace win::wm
