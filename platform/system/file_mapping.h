#pragma once
// Named shared memory blocks (CreateFileMapping on the paging file, OpenFileMapping,
// MapViewOfFile, UnmapViewOfFile, CloseHandle) as files of the user's runtime folder
// ($XDG_RUNTIME_DIR, else the private temporary folder), shared by every process of the
// user's login.
//
// A block lives while any handle to it is open, in any process: each handle holds a shared
// lock on the file, and a create that finds no holder starts the block again from zeros, so
// a count left by a process that ended without closing is not read back. Creating and
// opening a name are serialised across processes by a lock of the name's own, which callers
// may also hold around a read and rewrite (NamedLock).

#include <cstddef>
#include <string>

#include "platform/gdi/gdi.h"
#include "platform/system/handle.h"

namespace win {

using HFILEMAP = SystemHandle<struct FileMapTag>;
// The paging file, as CreateFileMapping's first argument.
inline constexpr HFILEMAP INVALID_HANDLE_VALUE{0xFFFFFFFFu};

inline constexpr DWORD PAGE_READONLY = 2, PAGE_READWRITE = 4;
inline constexpr DWORD FILE_MAP_WRITE = 2, FILE_MAP_READ = 4;
inline constexpr LONG ERROR_ALREADY_EXISTS = 183;

// Creates the named block of size_low bytes, or opens it when it lives (last error
// ERROR_ALREADY_EXISTS then). Only the paging file is offered (`file` INVALID_HANDLE_VALUE),
// only named blocks, and names without "/". Null on failure.
HFILEMAP CreateFileMapping(HFILEMAP file, const void* security, DWORD protect, DWORD size_high, DWORD size_low,
                           const char* name);
// Opens a living block; null (ERROR_FILE_NOT_FOUND) when none of that name lives.
HFILEMAP OpenFileMapping(DWORD access, BOOL inherit, const char* name);
// The block's bytes (length 0: the whole block); null on failure.
void* MapViewOfFile(HFILEMAP mapping, DWORD access, DWORD offset_high, DWORD offset_low, std::size_t length);
BOOL UnmapViewOfFile(const void* base);
BOOL CloseHandle(HFILEMAP handle);

// Holds the name's cross-process lock while it lives (re-entrant within the process).
class NamedLock {
public:
    explicit NamedLock(const std::string& name);
    ~NamedLock();
    NamedLock(const NamedLock&) = delete;
    NamedLock& operator=(const NamedLock&) = delete;
    bool held() const { return held_; }

private:
    std::string name_;
    bool held_ = false;
};

}  // namespace win
