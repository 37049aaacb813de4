/*
 * Gives a Variant its type queries and its conversions to each basic type. The conversions first
 * return a value already held in the wanted type, then handle the cases where a double would lose
 * digits, and leave the rest to to_double, which the numeric ones share. Values that cannot be
 * converted raise a runtime error instead of giving a default. Empty is no error for numbers, text
 * and bytes: it converts to zero, an empty string or no bytes.
 */
#include "platform/base/variant.h"

#include <climits>
#include <cmath>
#include <cstdint>

#include "platform/base/convert.h"
#include "platform/base/decimal_digits.h"
#include "platform/base/error.h"
#include "platform/base/numeric.h"
#include "platform/base/vbstring.h"

namespace vb {

namespace {

// Joins several lambdas into one visitor, and overload resolution picks the one whose parameter
// fits the held type. The guide below lets the types be deduced from the braces.
template <class... F>
struct Overload : F... {
    using F::operator()...;
};
template <class... F>
Overload(F...) -> Overload<F...>;

// Being marked as never returning, these two can end a lambda that declares a double or string
// result without a return statement.
[[noreturn]] void invalid_null() { raise(ErrorNumber::InvalidUseOfNull); }
[[noreturn]] void mismatch() { raise(ErrorNumber::TypeMismatch); }

double text_to_double(const std::string& s) {
    auto n = parse_number(s);
    if (!n) mismatch();
    // Text whose number is too large for a double is reported as Overflow, not passed on as
    // infinity.
    if (!std::isfinite(*n)) raise(ErrorNumber::Overflow);
    return *n;
}

}  // namespace

// A value that fits 32 bits becomes a Long, any other a Double: 2147483647 stays a Long,
// 2147483648 does not. Beyond 2^53 the double may no longer hold the exact integer.
Variant::Variant(long long i) {
    if (i >= INT32_MIN && i <= INT32_MAX)
        v_ = static_cast<std::int32_t>(i);
    else
        v_ = static_cast<double>(i);
}

Variant::Variant(unsigned long long i) {
    if (i <= static_cast<unsigned long long>(INT32_MAX))
        v_ = static_cast<std::int32_t>(i);
    else
        v_ = static_cast<double>(i);
}

VarType Variant::type() const {
    return std::visit(Overload{
                          [](std::monostate) { return VarType::Empty; },
                          [](NullValue) { return VarType::Null; },
                          [](MissingValue) { return VarType::Error; },
                          [](bool) { return VarType::Boolean; },
                          [](std::uint8_t) { return VarType::Byte; },
                          [](std::int16_t) { return VarType::Integer; },
                          [](std::int32_t) { return VarType::Long; },
                          [](float) { return VarType::Single; },
                          [](double) { return VarType::Double; },
                          [](Currency) { return VarType::Currency; },
                          [](Date) { return VarType::Date; },
                          [](const std::string&) { return VarType::String; },
                          [](const Ref<ObjectBase>&) { return VarType::Object; },
                          [](const ByteArray&) { return VarType::ByteArray; },
                      },
                      v_);
}

std::string Variant::type_name() const {
    switch (type()) {
    case VarType::Empty: return "Empty";
    case VarType::Null: return "Null";
    case VarType::Error: return "Error";
    case VarType::Boolean: return "Boolean";
    case VarType::Byte: return "Byte";
    case VarType::Integer: return "Integer";
    case VarType::Long: return "Long";
    case VarType::Single: return "Single";
    case VarType::Double: return "Double";
    case VarType::Currency: return "Currency";
    case VarType::Date: return "Date";
    case VarType::String: return "String";
    case VarType::Object: return is_nothing() ? "Nothing" : "Object";
    case VarType::ByteArray: return "Byte()";
    default: return "Unknown";
    }
}

// Boolean and Date are left out although to_double accepts both, so a false answer does not mean
// that a conversion would fail.
bool Variant::is_number() const {
    switch (type()) {
    case VarType::Byte:
    case VarType::Integer:
    case VarType::Long:
    case VarType::Single:
    case VarType::Double:
    case VarType::Currency:
        return true;
    default:
        return false;
    }
}

// True counts as -1, not 1, and this carries over to the integer and single conversions that go
// through here. A Date gives its serial number; Null raises a different error from an object or a
// byte array.
double Variant::to_double() const {
    return std::visit(Overload{
                          [](std::monostate) { return 0.0; },
                          [](NullValue) -> double { invalid_null(); },
                          [](MissingValue) -> double { mismatch(); },
                          [](bool b) { return b ? -1.0 : 0.0; },
                          [](std::uint8_t b) { return static_cast<double>(b); },
                          [](std::int16_t i) { return static_cast<double>(i); },
                          [](std::int32_t i) { return static_cast<double>(i); },
                          [](float f) { return static_cast<double>(f); },
                          [](double d) { return d; },
                          [](Currency c) { return c.to_double(); },
                          [](Date d) { return d.serial; },
                          [](const std::string& s) { return text_to_double(s); },
                          [](const Ref<ObjectBase>&) -> double { mismatch(); },
                          [](const ByteArray&) -> double { mismatch(); },
                      },
                      v_);
}

bool Variant::to_bool() const {
    if (const auto* s = get_if<std::string>()) {
        const Locale& loc = current_locale();
        // The words are tried before the number, in English and in the current locale's form,
        // since to_double would refuse them as a type mismatch.
        if (text_equal(*s, "True") || text_equal(*s, loc.true_text)) return true;
        if (text_equal(*s, "False") || text_equal(*s, loc.false_text)) return false;
        return text_to_double(*s) != 0;
    }
    if (const auto* b = get_if<bool>()) return *b;
    // Compares the scaled integer, so an amount of 0.0001, held as 1, is true.
    if (const auto* c = get_if<Currency>()) return c->scaled != 0;
    return to_double() != 0;
}

// The vb:: prefix is needed in these conversions: inside the class the plain name would find the
// member itself, which takes no argument.
std::uint8_t Variant::to_byte() const {
    if (const auto* b = get_if<std::uint8_t>()) return *b;
    if (const auto* c = get_if<Currency>()) return vb::to_byte(c->to_double());
    return vb::to_byte(to_double());
}

std::int16_t Variant::to_int16() const {
    if (const auto* i = get_if<std::int16_t>()) return *i;
    return vb::to_int16(to_double());
}

std::int32_t Variant::to_int32() const {
    if (const auto* i = get_if<std::int32_t>()) return *i;
    if (const auto* c = get_if<Currency>()) {
        // Round the exact ten-thousandths half to even, without going through double.
        std::int64_t q = c->scaled / 10000, r = c->scaled % 10000;
        // The remainder has the sign of the amount, so at most one of these two lines acts. 2.5 is
        // 25000: q is 2 and even, so it stays 2. 3.5 gives q = 3, odd, and becomes 4; -3.5 becomes
        // -4.
        if (r > 5000 || (r == 5000 && (q & 1))) ++q;
        if (r < -5000 || (r == -5000 && (q & 1))) --q;
        // The range is tested after rounding, in 64 bits: 2147483647.5 rounds up to 2147483648 and
        // must raise Overflow, not wrap.
        if (q > INT32_MAX || q < INT32_MIN) raise(ErrorNumber::Overflow);
        return static_cast<std::int32_t>(q);
    }
    return vb::to_int32(to_double());
}

float Variant::to_single() const {
    if (const auto* f = get_if<float>()) return *f;
    return vb::to_single(to_double());
}

Currency Variant::to_currency() const {
    if (const auto* c = get_if<Currency>()) return *c;
    // Widened before multiplying, because a Currency counts ten-thousandths and 300000 * 10000
    // already exceeds 32 bits.
    if (const auto* i = get_if<std::int32_t>()) return Currency{static_cast<std::int64_t>(*i) * 10000};
    if (const auto* i = get_if<std::int16_t>()) return Currency{static_cast<std::int64_t>(*i) * 10000};
    if (const auto* s = get_if<std::string>()) {
        // An amount written out keeps every digit: a double on the way would cut a long one.
        if (auto d = parse_decimal_digits(*s))
            if (auto u = units_of_digits(*d)) {
                if (auto c = currency_of_units(*u)) return *c;
                // Digits that were read but do not fit a Currency stop here. Only text that yields
                // no digits or units falls through to the double below.
                raise(ErrorNumber::Overflow);
            }
    }
    return Currency::from_double(to_double());
}

Date Variant::to_date() const {
    if (const auto* d = get_if<Date>()) return *d;
    if (const auto* s = get_if<std::string>()) {
        // A date reading wins over a number, so text that could be both is taken as a date.
        if (auto d = parse_date(*s)) return *d;
        // A text holding a number is a serial date too.
        auto n = parse_number(*s);
        if (!n) mismatch();
        // Written as a negated range so that NaN, for which both comparisons are false, is refused
        // too. The upper bound itself is already outside.
        if (!(*n >= min_date_serial && *n < date_serial_end)) raise(ErrorNumber::Overflow);
        return Date{*n};
    }
    double v = to_double();
    if (!(v >= min_date_serial && v < date_serial_end)) raise(ErrorNumber::Overflow);
    return Date{v};
}

// The words for a Boolean are fixed in English, and to_bool reads them back under any locale. A
// Byte prints as a number, 65 as "65". A byte array is copied as it is, with no check that it
// holds valid UTF-8.
std::string Variant::to_string() const {
    return std::visit(Overload{
                          [](std::monostate) { return std::string(); },
                          [](NullValue) -> std::string { invalid_null(); },
                          [](MissingValue) -> std::string { mismatch(); },
                          [](bool b) { return std::string(b ? "True" : "False"); },
                          [](std::uint8_t b) { return std::to_string(b); },
                          [](std::int16_t i) { return std::to_string(i); },
                          [](std::int32_t i) { return std::to_string(i); },
                          [](float f) { return number_to_text(f, 7); },
                          [](double d) { return number_to_text(d, 15); },
                          [](Currency c) { return currency_to_text(c); },
                          [](Date d) { return date_to_text(d); },
                          [](const std::string& s) { return s; },
                          [](const Ref<ObjectBase>&) -> std::string { mismatch(); },
                          [](const ByteArray& b) { return std::string(b.begin(), b.end()); },
                      },
                      v_);
}

Ref<ObjectBase> Variant::to_object() const {
    // The copied Ref adds a count, so the object outlives this Variant if the caller keeps it.
    // Every other held type, Empty included, raises ObjectRequired.
    if (const auto* o = get_if<Ref<ObjectBase>>()) return *o;
    raise(ErrorNumber::ObjectRequired);
}

ByteArray Variant::to_bytes() const {
    if (const auto* b = get_if<ByteArray>()) return *b;
    // Text gives its bytes as stored, so "ç" yields the two bytes C3 A7. Null ends in a type
    // mismatch here, unlike in to_double and to_string.
    if (const auto* s = get_if<std::string>()) return ByteArray(s->begin(), s->end());
    if (is_empty()) return {};
    mismatch();
}

}  // namespace vb
