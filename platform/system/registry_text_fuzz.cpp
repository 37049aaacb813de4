// The registry store's reader takes any bytes a damaged file may hold.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/system/registry_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto root = win::reg::parse_store(text)) {
        // What was read writes back to a text that reads the same.
        std::string again = win::reg::format_store(*root);
        auto second = win::reg::parse_store(again);
        if (!second || win::reg::format_store(*second) != again) __builtin_trap();
    }
    return 0;
}
