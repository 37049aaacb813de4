/*
 * Expands one list of enumerations twice: first into an array of name and value pairs for each
 * enumeration, then into a table of those arrays. The lookups scan the table and then the members
 * from the front, comparing names exactly, so list order decides which of two members with equal
 * values gives its name. The data is constant with static storage, so returned pointers and views
 * stay valid.
 */
#include "pelisk2012/foundation/library_types.h"

namespace pelisk {
namespace {

#define PELISK_ENUMERATION(E) constexpr EnumMemberInfo k_##E[] = {
#define PELISK_MEMBER(M, V) {#M, V},
// For a published name that is no C++ identifier: the data keeps NAME and drops the spelling M.
#define PELISK_NAMED_MEMBER(M, NAME, V) {NAME, V},
#define PELISK_END_ENUMERATION };
#include "pelisk2012/foundation/library_enumerations.def"
#undef PELISK_ENUMERATION
#undef PELISK_MEMBER
#undef PELISK_NAMED_MEMBER
#undef PELISK_END_ENUMERATION

// Second pass over the list: the member macros are empty now, so each enumeration leaves one row,
// its name and its k_ array.
constexpr EnumInfo k_enumerations[] = {
#define PELISK_ENUMERATION(E) {#E, k_##E},
#define PELISK_MEMBER(M, V)
#define PELISK_NAMED_MEMBER(M, NAME, V)
#define PELISK_END_ENUMERATION
#include "pelisk2012/foundation/library_enumerations.def"
#undef PELISK_ENUMERATION
#undef PELISK_MEMBER
#undef PELISK_NAMED_MEMBER
#undef PELISK_END_ENUMERATION
};

}  // namespace

std::span<const EnumInfo> library_enumerations() {
    return k_enumerations;
}

const EnumInfo* find_enumeration(std::string_view name) {
    for (const EnumInfo& e : k_enumerations) {
        if (e.name == name) return &e;
    }
    return nullptr;
}

std::optional<std::int32_t> enum_value(std::string_view enumeration, std::string_view member) {
    const EnumInfo* e = find_enumeration(enumeration);
    if (!e) return std::nullopt;
    for (const EnumMemberInfo& m : e->members) {
        if (m.name == member) return m.value;
    }
    return std::nullopt;
}

std::string_view enum_member_name(std::string_view enumeration, std::int32_t value) {
    const EnumInfo* e = find_enumeration(enumeration);
    if (!e) return {};
    for (const EnumMemberInfo& m : e->members) {
        if (m.value == value) return m.name;
    }
    return {};
}

}  // namespace pelisk
