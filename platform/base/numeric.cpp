/*
 * Narrows doubles to smaller types and does 32-bit arithmetic, raising an error where plain C++
 * would be undefined or wrap. The integer conversions share one template that rounds first and
 * checks the range after.
 */
#include "platform/base/numeric.h"

#include <cmath>
#include <limits>

#include "platform/base/error.h"

namespace vb {

double round_half_even(double v) {
    if (!std::isfinite(v)) return v;
    return std::nearbyint(v);  // the default rounding mode is to-nearest-even
}

namespace {
template <typename T>
T convert_checked(double v) {
    double r = round_half_even(v);
    // Checked after rounding: 32767.49 becomes 32767 and fits an int16, 32767.5 becomes 32768 and
    // raises. Both limits are exact as doubles for types up to 32 bits; a 64-bit maximum would not
    // be.
    if (!std::isfinite(r) || r < static_cast<double>(std::numeric_limits<T>::min()) ||
        r > static_cast<double>(std::numeric_limits<T>::max()))
        raise(ErrorNumber::Overflow);
    return static_cast<T>(r);
}
}  // namespace

std::uint8_t to_byte(double v) { return convert_checked<std::uint8_t>(v); }
std::int16_t to_int16(double v) { return convert_checked<std::int16_t>(v); }
std::int32_t to_int32(double v) { return convert_checked<std::int32_t>(v); }

float to_single(double v) {
    if (std::isnan(v)) return std::numeric_limits<float>::quiet_NaN();
    // NaN has already returned, while an infinity raises here.
    if (std::fabs(v) > static_cast<double>(std::numeric_limits<float>::max()))
        raise(ErrorNumber::Overflow);
    return static_cast<float>(v);
}

std::int32_t checked_add(std::int32_t a, std::int32_t b) {
    std::int32_t r;
    if (__builtin_add_overflow(a, b, &r)) raise(ErrorNumber::Overflow);
    return r;
}

std::int32_t checked_sub(std::int32_t a, std::int32_t b) {
    std::int32_t r;
    if (__builtin_sub_overflow(a, b, &r)) raise(ErrorNumber::Overflow);
    return r;
}

std::int32_t checked_mul(std::int32_t a, std::int32_t b) {
    std::int32_t r;
    if (__builtin_mul_overflow(a, b, &r)) raise(ErrorNumber::Overflow);
    return r;
}

std::int32_t int_div(std::int32_t a, std::int32_t b) {
    if (b == 0) raise(ErrorNumber::DivisionByZero);
    if (a == std::numeric_limits<std::int32_t>::min() && b == -1) raise(ErrorNumber::Overflow);
    return a / b;
}

std::int32_t int_mod(std::int32_t a, std::int32_t b) {
    if (b == 0) raise(ErrorNumber::DivisionByZero);
    // The lowest int32 % -1 is undefined in C++ as its quotient does not fit, though the remainder
    // is 0.
    if (b == -1) return 0;
    return a % b;
}

}  // namespace vb
