#pragma once
// vb::Variant: the runtime's any-type value. It carries its type (VarType numbers are the
// runtime's) and converts between types the way the runtime does: numbers round half to
// even and raise error 6 when out of range, texts are read with the regional settings,
// Null raises error 94 where a value is needed, a text that is not a number raises 13.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/base/currency.h"
#include "platform/base/datetime.h"
#include "platform/base/object_base.h"

namespace vb {

enum class VarType : int {
    Empty = 0,
    Null = 1,
    Integer = 2,
    Long = 3,
    Single = 4,
    Double = 5,
    Currency = 6,
    Date = 7,
    String = 8,
    Object = 9,
    Error = 10,
    Boolean = 11,
    Byte = 17,
    Array = 8192,
    ByteArray = 8192 + 17,
};

using ByteArray = std::vector<std::uint8_t>;

struct NullValue {
    friend constexpr bool operator==(NullValue, NullValue) = default;
};
// An argument left out of a late-bound call (the runtime's "missing" error value).
struct MissingValue {
    friend constexpr bool operator==(MissingValue, MissingValue) = default;
};

class Variant {
public:
    Variant() = default;  // Empty
    Variant(NullValue) : v_(NullValue{}) {}
    Variant(MissingValue) : v_(MissingValue{}) {}
    Variant(bool b) : v_(b) {}
    Variant(std::uint8_t b) : v_(b) {}
    Variant(std::int16_t i) : v_(i) {}
    Variant(int i) : v_(static_cast<std::int32_t>(i)) {}
    // Wider whole numbers (sizes, 64-bit counts) are a Long when they fit, else a Double.
    Variant(long i) : Variant(static_cast<long long>(i)) {}
    Variant(long long i);
    Variant(unsigned i) : Variant(static_cast<unsigned long long>(i)) {}
    Variant(unsigned long i) : Variant(static_cast<unsigned long long>(i)) {}
    Variant(unsigned long long i);
    Variant(float f) : v_(f) {}
    Variant(double d) : v_(d) {}
    Variant(Currency c) : v_(c) {}
    Variant(Date d) : v_(d) {}
    Variant(std::string s) : v_(std::move(s)) {}
    Variant(std::string_view s) : v_(std::string(s)) {}
    Variant(const char* s) : v_(std::string(s ? s : "")) {}
    Variant(Ref<ObjectBase> o) : v_(std::move(o)) {}
    template <class T>
        requires(std::derived_from<T, ObjectBase> && !std::same_as<T, ObjectBase>)
    Variant(const Ref<T>& o) : v_(Ref<ObjectBase>(o)) {}
    Variant(ByteArray bytes) : v_(std::move(bytes)) {}

    static Variant null() { return Variant(NullValue{}); }
    static Variant missing() { return Variant(MissingValue{}); }
    // Nothing: an object reference to no object.
    static Variant nothing() { return Variant(Ref<ObjectBase>()); }

    VarType type() const;
    // The runtime's TypeName ("Empty", "Null", "Integer", "Long", "Single", "Double",
    // "Currency", "Date", "String", "Object", "Nothing", "Boolean", "Byte", "Byte()").
    std::string type_name() const;

    bool is_empty() const { return std::holds_alternative<std::monostate>(v_); }
    bool is_null() const { return std::holds_alternative<NullValue>(v_); }
    bool is_missing() const { return std::holds_alternative<MissingValue>(v_); }
    bool is_string() const { return std::holds_alternative<std::string>(v_); }
    bool is_object() const { return std::holds_alternative<Ref<ObjectBase>>(v_); }
    bool is_nothing() const { return is_object() && !std::get<Ref<ObjectBase>>(v_); }
    bool is_byte_array() const { return std::holds_alternative<ByteArray>(v_); }
    bool is_date() const { return std::holds_alternative<Date>(v_); }
    bool is_boolean() const { return std::holds_alternative<bool>(v_); }
    // A number type: Integer, Long, Single, Double, Currency, Byte (not Boolean, not Date).
    bool is_number() const;

    // Conversions with the runtime's rules (CBool, CByte, CInt, CLng, CSng, CDbl, CCur,
    // CDate, CStr). Empty converts to 0, False or "", Null raises 94.
    bool to_bool() const;
    std::uint8_t to_byte() const;
    std::int16_t to_int16() const;
    std::int32_t to_int32() const;
    float to_single() const;
    double to_double() const;
    Currency to_currency() const;
    Date to_date() const;
    std::string to_string() const;
    // The object held; error 424 when the value is not an object (Nothing gives an empty Ref).
    Ref<ObjectBase> to_object() const;
    // A byte array as is; a text gives its UTF-8 bytes; error 13 otherwise.
    ByteArray to_bytes() const;

    // Direct access to the stored alternative (no conversion); nullptr when another type.
    template <class T>
    const T* get_if() const {
        return std::get_if<T>(&v_);
    }

    // Same type and same value (objects by identity); no conversions.
    bool same_as(const Variant& o) const { return v_ == o.v_; }

private:
    using Storage = std::variant<std::monostate, NullValue, MissingValue, bool, std::uint8_t,
                                 std::int16_t, std::int32_t, float, double, Currency, Date,
                                 std::string, Ref<ObjectBase>, ByteArray>;
    Storage v_;
};

}  // namespace vb
