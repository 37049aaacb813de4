#pragma once
// The calling thread's last error code, which the system calls of this module set when
// they fail (the Windows error numbers).

#include "platform/gdi/gdi.h"

namespace win {

// The error numbers these calls report.
inline constexpr LONG ERROR_SUCCESS = 0, ERROR_FILE_NOT_FOUND = 2, ERROR_ACCESS_DENIED = 5,
                      ERROR_INVALID_HANDLE = 6, ERROR_INVALID_PARAMETER = 87, ERROR_BAD_PATHNAME = 161,
                      ERROR_MORE_DATA = 234, ERROR_NO_MORE_ITEMS = 259, ERROR_BADDB = 1009,
                      ERROR_CANTWRITE = 1013, ERROR_KEY_DELETED = 1018, ERROR_SERVICE_REQUEST_TIMEOUT = 1053,
                      ERROR_SERVICE_ALREADY_RUNNING = 1056, ERROR_SERVICE_DISABLED = 1058,
                      ERROR_SERVICE_DOES_NOT_EXIST = 1060, ERROR_SERVICE_CANNOT_ACCEPT_CTRL = 1061,
                      ERROR_SERVICE_NOT_ACTIVE = 1062, ERROR_SERVICE_EXISTS = 1073;

DWORD GetLastError();
void SetLastError(DWORD code);

}  // namespace win
