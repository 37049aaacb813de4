#include "platform/base/currency.h"

#include <cmath>

#include "platform/base/error.h"
#include "platform/base/numeric.h"

namespace vb {

Currency Currency::from_double(double v) {
    if (!std::isfinite(v)) raise(ErrorNumber::Overflow);
    double s = round_half_even(v * scale);
    // Doubles at the edge of the range are not exact; 2^63 itself is out.
    if (s >= 9223372036854775808.0 || s < -9223372036854775808.0) raise(ErrorNumber::Overflow);
    return Currency{static_cast<std::int64_t>(s)};
}

}  // namespace vb
