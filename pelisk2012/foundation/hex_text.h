#pragma once
// Bytes as hexadecimal text, as the registry class and the HTTP class write them.

#include <string>
#include <string_view>

namespace pelisk {

// Each byte as two upper-case hexadecimal digits, each pair preceded by `lead`.
inline std::string hex_pairs(std::string_view bytes, char lead) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 3);
    for (char c : bytes) {
        auto b = static_cast<unsigned char>(c);
        out += lead;
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

}  // namespace pelisk
