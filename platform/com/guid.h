#pragma once
// GUIDs as data: class, interface and event-interface identifiers that the library's
// classes publish in their dispatch tables.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace com {

struct Guid {
    std::uint32_t data1 = 0;
    std::uint16_t data2 = 0;
    std::uint16_t data3 = 0;
    std::array<std::uint8_t, 8> data4{};

    // "{0B15728C-FA52-482F-A30F-B4EE22C79E40}" (braces optional, any letter case).
    static std::optional<Guid> parse(std::string_view text);
    // Parses a literal known to be well formed; an ill-formed one gives the null GUID.
    static Guid of(std::string_view text) { return parse(text).value_or(Guid{}); }
    // Upper-case, with braces.
    std::string to_string() const;
    bool is_null() const { return *this == Guid{}; }

    friend bool operator==(const Guid&, const Guid&) = default;
};

}  // namespace com
