#pragma once
// The handles of the system calls (registry keys, the service manager): distinct types
// over a 32-bit id, 0 being null, never mixed with GDI handles.

#include <cstddef>
#include <cstdint>

namespace win {

template <class Tag>
struct SystemHandle {
    std::uint32_t id = 0;
    constexpr SystemHandle() = default;
    constexpr explicit SystemHandle(std::uint32_t i) : id(i) {}
    constexpr SystemHandle(std::nullptr_t) {}
    constexpr explicit operator bool() const { return id != 0; }
    friend constexpr bool operator==(SystemHandle, SystemHandle) = default;
};

}  // namespace win
