// The registry store's readers take any bytes a damaged store file or change log may hold.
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
    // Each line as a change of the log, applied to one store.
    win::reg::Key store;
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t end = text.find('\n', pos);
        std::string_view line = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        pos = end == std::string_view::npos ? text.size() : end + 1;
        if (auto change = win::reg::parse_change(line)) {
            if (win::reg::parse_change(win::reg::format_change(*change)).has_value() == false) __builtin_trap();
            win::reg::apply_change(store, *change);
        }
    }
    return 0;
}
