#pragma once
// The enumerations and records that the library publishes with its classes and controls.
// Every enumeration is a 32-bit signed type. Members whose published name is not a C++
// identifier are spelled here with "_" for each blank ("Office Blue" -> Office_Blue); the
// date formats, which differ only in their separator, also carry the separator's name
// ("dd/mm/yyyy" -> dd_mm_yyyy_slash, "dd-mm-yyyy" -> dd_mm_yyyy_dash, "dd.mm.yyyy" ->
// dd_mm_yyyy_dot). Each enumeration is written once, in library_enumerations.def: that list
// yields the C++ enumerations below and, in the source, the published names in declaration
// order as data (library_enumerations) for the dispatch tables and the designer's property
// lists, so the two cannot drift apart.
//
// An enumeration is a set of named values, not a closed range: the flag enumerations are
// combined with "|" on their underlying values.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace pelisk {

#define PELISK_ENUMERATION(E) enum class E : std::int32_t {
#define PELISK_MEMBER(M, V) M = V,
#define PELISK_NAMED_MEMBER(M, NAME, V) M = V,
#define PELISK_END_ENUMERATION };
#include "pelisk2012/foundation/library_enumerations.def"
#undef PELISK_ENUMERATION
#undef PELISK_MEMBER
#undef PELISK_NAMED_MEMBER
#undef PELISK_END_ENUMERATION

// Records.
struct POINTAPI {
    std::int32_t X = 0;
    std::int32_t Y = 0;
};

struct RECT {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Right = 0;
    std::int32_t Bottom = 0;
};

// Published names and values, in the order the library declares them.
struct EnumMemberInfo {
    std::string_view name;
    std::int32_t value;
};

struct EnumInfo {
    std::string_view name;
    std::span<const EnumMemberInfo> members;
};

// All enumerations of the library, in declaration order.
std::span<const EnumInfo> library_enumerations();

// One enumeration by its published name (exact case), or nothing.
const EnumInfo* find_enumeration(std::string_view name);

// The value of a member by its published name (exact case, blanks included), or nothing.
std::optional<std::int32_t> enum_value(std::string_view enumeration, std::string_view member);

// The published name of the first member declared with `value`, or an empty view.
std::string_view enum_member_name(std::string_view enumeration, std::int32_t value);

// The underlying value of any library enumeration.
template <typename E>
constexpr std::int32_t to_value(E e) noexcept {
    return static_cast<std::int32_t>(e);
}

}  // namespace pelisk
