#pragma once
// The library's own PNG encoder: colour analysis (greyscale, palette, RGB with or without a
// colour key, RGBA; always 8 bits), row filters (fixed or adaptive), one IDAT holding
// zlib's level 9 stream of all the filtered rows (compress2's stream, made a band of rows at
// a time), and the text, time and background chunks of the property store. zlib is reached
// through the run-time binding; without its compress2 nothing is written.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pelisk2012/codecs/bmp_raster.h"
#include "platform/base/datetime.h"
#include "platform/base/variant.h"

namespace pelisk::png {

// ENUM_PNG_PROPERTIES values.
namespace property {
inline constexpr std::int32_t Title = 1, Author = 2, Description = 4, Copyright = 8, CreationTime = 16,
                              Software = 32, Disclaimer = 64, Warning = 128, Source = 256, Comment = 512,
                              Miscellaneous = 1024, DateTimeModified = 2048, DefaultBkgColor = 4096,
                              FilterMethod = 8192, ClearProps = -1;
}

bool IsPngProperty(std::int32_t id);
// The text rules: at most 32700 characters, CR LF and CR become LF, and a text holding any
// other control character but TAB becomes empty.
std::string SanitizeText(std::string_view text);
// The keyword rules: no-break spaces made spaces, then at most 79 characters, trimmed,
// single spaces, only printable Latin-1 characters; otherwise empty.
std::string SanitizeKeyword(std::string_view keyword);

// The property store of a PNG writer.
class Properties {
public:
    // Custom keywords are found without regard to case by all three.
    bool SetProperty(std::int32_t id, const vb::Variant& value, std::string_view custom_keyword);
    bool RemoveProperty(std::int32_t id, std::string_view custom_keyword);
    vb::Variant GetProperty(std::int32_t id, std::string_view custom_keyword) const;

    bool has(std::int32_t id) const { return (flags_ & std::uint32_t(id)) != 0; }
    const std::string& text(std::int32_t id) const;
    vb::Date modified() const { return modified_; }
    std::int32_t background() const { return background_; }
    std::int32_t filter() const { return filter_; }
    struct Custom {
        std::string keyword;
        std::string text;
    };
    const std::vector<Custom>& custom() const { return custom_; }

private:
    std::uint32_t flags_ = 0;
    std::array<std::string, 10> texts_;
    vb::Date modified_{};
    std::vector<Custom> custom_;
    std::int32_t background_ = 0;
    std::int32_t filter_ = 0;
};

// Bytes not cleared when the block is made: the analysis writes every byte it keeps, and a
// cleared picture-sized block costs a pass over memory and its page faults for nothing.
template <class T>
struct UnclearedAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UnclearedAllocator<U>;
    };
    UnclearedAllocator() = default;
    template <class U>
    UnclearedAllocator(const UnclearedAllocator<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

// What the colour analysis decided (exposed for tests).
struct Analysis {
    int colour_type = 0;             // 0, 2, 3, 6
    std::int32_t transparent_key = -1;
    std::vector<std::uint8_t> palette;       // R, G, B per entry
    std::vector<std::uint8_t> transparency;  // tRNS data for colour type 3
    std::vector<std::uint8_t, UnclearedAllocator<std::uint8_t>> pixels;  // PNG sample order, bottom row first
    std::size_t stride = 0;
};

// Throws when the pixels are not premultiplied (a colour above its alpha).
Analysis analyze(const RasterView& image, AlphaKind kind);

// The filter type byte of each row chosen for `filter_choice` (ENUM_FILTER_METHODS), and the
// filtered scanlines, top row first.
std::vector<std::uint8_t> filter_rows(const Analysis& a, std::int32_t width, std::int32_t height,
                                      std::int32_t filter_choice);

// The PNG bytes of the image with the properties (none: nullptr); empty when zlib is
// absent or anything fails.
std::vector<std::uint8_t> write(const RasterView& image, const Properties* properties);

}  // namespace pelisk::png
