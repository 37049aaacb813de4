#pragma once
// The runtime's Currency: a 64-bit whole number of ten-thousandths.

#include <compare>
#include <cstdint>

namespace vb {

struct Currency {
    std::int64_t scaled = 0;  // value × 10000

    static constexpr std::int64_t scale = 10000;
    // Rounds to four decimals, half to even; error 6 beyond ±922,337,203,685,477.5807.
    static Currency from_double(double v);
    static constexpr Currency from_scaled(std::int64_t s) { return Currency{s}; }
    double to_double() const { return static_cast<double>(scaled) / scale; }

    friend constexpr auto operator<=>(Currency, Currency) = default;
};

}  // namespace vb
