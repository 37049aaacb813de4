#pragma once
// Numeric conversions as the runtime does them: rounding half to even ("banker's"), and
// error 6 (Overflow) when a value does not fit its type. Integer arithmetic on 32-bit
// values is checked the same way.

#include <cstdint>

namespace vb {

// Rounds to the nearest whole number, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
double round_half_even(double v);

// CByte, CInt, CLng: round half to even, then raise error 6 when out of range (also for
// NaN and infinities).
std::uint8_t to_byte(double v);
std::int16_t to_int16(double v);
std::int32_t to_int32(double v);
// Conversion to single precision; error 6 when the magnitude is beyond float's range.
float to_single(double v);

// 32-bit arithmetic that raises error 6 instead of wrapping.
std::int32_t checked_add(std::int32_t a, std::int32_t b);
std::int32_t checked_sub(std::int32_t a, std::int32_t b);
std::int32_t checked_mul(std::int32_t a, std::int32_t b);
// Integer division `\`: truncates toward zero; error 11 on zero, 6 on INT_MIN \ -1.
std::int32_t int_div(std::int32_t a, std::int32_t b);
// Mod: the sign follows the dividend; error 11 on zero.
std::int32_t int_mod(std::int32_t a, std::int32_t b);

}  // namespace vb
