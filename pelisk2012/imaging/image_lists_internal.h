#pragma once
// Shared by the image-list sources: the fixed error texts and the one binary search that
// serves every sorted table of the lists.

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "platform/base/error.h"
#include "platform/base/variant.h"
#include "platform/base/vbstring.h"

namespace pelisk::image_list_detail {

inline constexpr const char* text_invalid_key_or_index = "Invalid Key or Index";
inline constexpr const char* text_duplicated_key = "Duplicated Key. Key already exists in this collection";
inline constexpr const char* text_max_images =
    "Maximum number of images have been exceeded. Create new image list";
inline constexpr const char* text_bad_version =
    "Invalid ImageList Version. Update your ImageList classes/control";
inline constexpr const char* text_import_failed = "Failed to Import external image list";
inline constexpr const char* text_export_failed =
    "Error exporting image list. Ensure enough disk space and valid write-permissions";
inline constexpr const char* text_low_resources =
    "Low system resource preventing appending additional images";

// Keys compare without regard to letter case, the same way for order and for equality.
inline int compare_keys(std::string_view a, std::string_view b) {
    return vb::StrComp(a, b, vb::CompareMethod::Text);
}

// What an Index argument names: a position (a number, its fraction dropped toward minus
// infinity), a key (a non-empty text, digits included), or nothing (any other value, or a
// number beyond 32 bits).
struct IndexArgument {
    enum Kind { none, position, key } kind = none;
    std::int32_t number = 0;
    const std::string* text = nullptr;
};

inline IndexArgument read_index(const vb::Variant& index) {
    double value = 0;
    if (auto p = index.get_if<std::int16_t>()) value = *p;
    else if (auto l = index.get_if<std::int32_t>()) value = *l;
    else if (auto f = index.get_if<float>()) value = *f;
    else if (auto d = index.get_if<double>()) value = *d;
    else if (auto b = index.get_if<std::uint8_t>()) value = *b;
    else if (auto s = index.get_if<std::string>()) {
        if (s->empty()) return {};
        return {IndexArgument::key, 0, s};
    } else {
        return {};
    }
    value = std::floor(value);
    if (!(value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max())) {
        return {};
    }
    return {IndexArgument::position, static_cast<std::int32_t>(value), nullptr};
}

// Binary search over records 1 … n; `compare(mid)` says how the sought value compares with
// record mid (-1, 0, 1). Not found: the insertion position that keeps the table sorted.
template <class Compare>
bool binary_search_1(std::int32_t n, std::int32_t& position, Compare compare) {
    if (n <= 0) {
        position = 1;
        return false;
    }
    std::int32_t low = 1, high = n, mid = 1;
    int last = 0;
    while (low <= high) {
        mid = low + (high - low) / 2;
        last = compare(mid);
        if (last == 0) {
            position = mid;
            return true;
        }
        if (last < 0) high = mid - 1;
        else low = mid + 1;
    }
    position = last > 0 ? mid + 1 : mid;
    return false;
}

// The list capacity for images of a size: 1,024,000 pixels a list.
inline std::int32_t max_images_for(std::int64_t width, std::int64_t height) {
    if (width <= 0 || height <= 0) return 0;
    const std::int64_t product = width * height;
    if (product > INT32_MAX) vb::raise(vb::ErrorNumber::Overflow);
    return static_cast<std::int32_t>(1024000 / product);
}

}  // namespace pelisk::image_list_detail
