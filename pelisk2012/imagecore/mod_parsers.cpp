/*
 * Works on raw pixel memory through views that borrow the caller's bytes, next to row-size
 * arithmetic, picture building, file descriptors and a search. The overlay functions lay such a
 * view or take it off; AnalyzeAlphaChannel reads and may rewrite pixels through one, and
 * FlattenToBackground lays one over an image and composes it row by row into its output. A view is
 * of use only while the memory under it lives. Bad sizes and array bounds raise numbered errors,
 * while undecodable pictures, dead handles and file failures come back as empty or false results.
 */
#include "pelisk2012/imagecore/mod_parsers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "pelisk2012/imagecore/c32bppDIB.h"
#include "platform/base/error.h"

namespace pelisk {

// Adding 31 and clearing the low five bits rounds the bit count up to a whole number of 32-bit
// units. Three pixels of 24 bits make 72 bits: 72 + 31 = 103, cut to 96, which is 12 bytes. Both
// range checks look at the 64-bit value, before the narrowing cast could lose the overflow.
std::int32_t ScanLineBytes(std::int32_t bits, std::int32_t width) {
    const std::int64_t product = static_cast<std::int64_t>(bits) * width;
    if (product > std::numeric_limits<std::int32_t>::max() ||
        product < std::numeric_limits<std::int32_t>::min())
        vb::raise(vb::ErrorNumber::Overflow);
    const std::int64_t sum = product + 31;
    if (sum > std::numeric_limits<std::int32_t>::max()) vb::raise(vb::ErrorNumber::Overflow);
    return (static_cast<std::int32_t>(sum) & ~31) / 8;
}

com::Ref<com::Picture> PictureFromBytes(std::span<const std::uint8_t> bytes, std::int64_t start,
                                        std::int64_t length) {
    // An empty array has no valid start, so it raises here whatever the length. With start known
    // to be in range, the next check can compare length with the room left instead of forming a
    // start + length sum that might overflow.
    if (start < 0 || start >= static_cast<std::int64_t>(bytes.size()))
        vb::raise(vb::ErrorNumber::SubscriptOutOfRange);
    // The run must lie inside the array; reading past its end is refused, not done.
    if (length > static_cast<std::int64_t>(bytes.size()) - start)
        vb::raise(vb::ErrorNumber::SubscriptOutOfRange);
    // A negative length passes the bounds check above and has to end here, before the iterator
    // arithmetic.
    if (length <= 0) return {};
    const vb::ByteArray run(bytes.begin() + start, bytes.begin() + start + length);
    try {
        com::Ref<com::Picture> picture = com::Picture::from_bytes(run);
        // An object without an image counts as a failure too, so the caller gets either null or a
        // picture with content.
        if (picture && !picture->empty()) return picture;
    } catch (const vb::Error&) {
        // Bytes the picture object cannot read give no picture.
    }
    return {};
}

com::Ref<com::Picture> PictureFromHandle(std::uint32_t handle, com::PictureType type) {
    com::Ref<com::Picture> picture;
    switch (type) {
        case com::PictureType::Bitmap: picture = com::Picture::from_bitmap(win::HBITMAP{handle}); break;
        case com::PictureType::Icon: picture = com::Picture::from_icon(win::HICON{handle}); break;
        default: return {};
    }
    if (!picture || picture->empty()) return {};
    return picture;
}

// The shifts work on an unsigned copy because a signed right shift would smear the sign bit:
// 0x80000000 must become 0x80, not 0xFFFFFF80.
std::int32_t SwapLongBytes(std::int32_t v) noexcept {
    const auto u = static_cast<std::uint32_t>(v);
    const std::uint32_t r = (u >> 24) | ((u >> 8) & 0x0000FF00u) | ((u << 8) & 0x00FF0000u) | (u << 24);
    return static_cast<std::int32_t>(r);
}

// One scan classifies the pixels, and the branches after it act on the result. Kind stays 0 when
// alpha is all 0 or all 255, ends as 1 when no partial alpha was accepted, and becomes 2 once one
// was. Colours pass as premultiplied only if none exceeds its alpha and none sits under zero
// alpha. The const view does not protect the pixels: with prepare they are rewritten through it.
void AnalyzeAlphaChannel(const ByteView& view, bool prepare, ENUM_ALPHA_TYPE& alpha_kind,
                         ENUM_IMAGE_FORMAT& format) {
    const std::int32_t rows = view.laid() ? view.rows() : 0;
    const std::int32_t width = view.laid() ? view.row_elements() / 4 : 0;
    const std::int64_t total = static_cast<std::int64_t>(rows) * width;

    int kind = 0;
    bool premultiplied = false;
    // Format is an input here as well as an output. Image_Error, like an unlaid or empty view,
    // leaves kind at 0 and so leads to the opaque branch below.
    if (format != ENUM_IMAGE_FORMAT::Image_Error && total > 0) {
        int state = 0;  // 0 consistent, 1 colour under zero alpha, 2 not premultiplied
        std::int64_t zeros = 0;
        std::int64_t opaques = 0;
        for (std::int32_t r = 0; r < rows && state != 2; ++r) {
            const std::uint8_t* p = view.row(r);
            for (std::int32_t x = 0; x < width; ++x, p += 4) {
                const std::uint8_t a = p[3];
                if (a == 0) {
                    // Colour under zero alpha is only noted, since an image whose alpha is zero
                    // throughout simply has no usable alpha. A later pixel with non-zero alpha
                    // turns the note into proof of straight colours.
                    if (state == 0 && (p[0] | p[1] | p[2]) != 0) state = 1;
                    ++zeros;
                } else if (a == 255) {
                    if (state == 1) {
                        state = 2;
                        break;
                    }
                    ++opaques;
                } else {
                    // A premultiplied colour cannot exceed its alpha, so red 200 with alpha 100
                    // settles the question and ends the scan. Kind then reflects just the partial
                    // pixels accepted before this one.
                    if (state == 1 || p[0] > a || p[1] > a || p[2] > a) {
                        state = 2;
                        break;
                    }
                    kind = 2;
                }
            }
        }
        // After an early stop neither comparison can hold, because the pixel that caused it was
        // not counted.
        if (zeros == total || opaques == total) {
            kind = 0;
        } else {
            // State 1 can still stand here when the coloured zero-alpha pixel came after the
            // visible ones; that also means straight colours.
            premultiplied = state == 0;
            if (kind == 0) kind = 1;
        }
    }

    if (kind == 0) {
        format = ENUM_IMAGE_FORMAT::Image_Bitmap;
        if (prepare) {
            for (std::int32_t r = 0; r < rows; ++r) {
                std::uint8_t* p = view.row(r);
                for (std::int32_t x = 0; x < width; ++x) p[4 * x + 3] = 255;
            }
        }
        alpha_kind = ENUM_ALPHA_TYPE::Alpha_None;
        return;
    }
    if (premultiplied) {
        format = ENUM_IMAGE_FORMAT::Image_Bitmap_PARGB;
        alpha_kind = static_cast<ENUM_ALPHA_TYPE>(kind);
        return;
    }
    format = ENUM_IMAGE_FORMAT::Image_Bitmap_ARGB;
    if (!prepare) {
        alpha_kind = static_cast<ENUM_ALPHA_TYPE>(kind);
        return;
    }
    // Kind is worked out afresh, because the scan may have stopped before it accepted a partial
    // pixel, while this pass visits the whole view.
    kind = 1;
    for (std::int32_t r = 0; r < rows; ++r) {
        std::uint8_t* p = view.row(r);
        for (std::int32_t x = 0; x < width; ++x, p += 4) {
            const unsigned a = p[3];
            if (a == 0) {
                std::memset(p, 0, 4);
            } else if (a != 255) {
                // The division rounds down: 255 at alpha 128 gives 128, and 200 at alpha 1 gives
                // 0. A second multiplication would darken the pixels again, so from here on they
                // must be treated as premultiplied.
                p[0] = static_cast<std::uint8_t>(p[0] * a / 255);
                p[1] = static_cast<std::uint8_t>(p[1] * a / 255);
                p[2] = static_cast<std::uint8_t>(p[2] * a / 255);
                kind = 2;
            }
        }
    }
    alpha_kind = static_cast<ENUM_ALPHA_TYPE>(kind);
}

// Apart from GrayScale_None, the weights of each formula add up to 1, so a weighted sum stays
// within the range of the channels. Values outside the enumeration get the NTSCPAL weights.
void GrayScaleWeights(ENUM_GRAY_SCALE_FORMULAS formula, float& red, float& green, float& blue) {
    using F = ENUM_GRAY_SCALE_FORMULAS;
    switch (formula) {
        case F::GrayScale_None: red = 1.0f; green = 1.0f; blue = 1.0f; return;
        case F::GrayScale_CCIR709: red = 0.213f; green = 0.715f; blue = 0.072f; return;
        case F::GrayScale_SimpleAvg: red = 0.333f; green = 0.334f; blue = 0.333f; return;
        case F::GrayScale_RedMask: red = 0.8f; green = 0.1f; blue = 0.1f; return;
        case F::GrayScale_GreenMask: red = 0.1f; green = 0.8f; blue = 0.1f; return;
        case F::GrayScale_BlueMask: red = 0.1f; green = 0.1f; blue = 0.8f; return;
        case F::GrayScale_RedGreenMask: red = 0.45f; green = 0.45f; blue = 0.1f; return;
        case F::GrayScale_BlueGreenMask: red = 0.1f; green = 0.45f; blue = 0.45f; return;
        case F::GrayScale_NTSCPAL:
        default: red = 0.299f; green = 0.587f; blue = 0.114f; return;
    }
}

FileHandle OpenFileHandle(std::string_view path, bool reading, bool /*wide*/) {
    if (path.empty()) return kInvalidFileHandle;
    const std::string file(path);
    if (reading) {
        // A pipe with no writer would hold the open forever; opened without waiting, it is
        // then refused like any other path that is no regular file.
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        // The flag was needed for the open alone; clearing it gives later reads their ordinary
        // blocking behaviour.
        if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        return fd;
    }
    // A rewritten file keeps the permissions it had; a new one gets the usual ones.
    struct stat st {};
    const mode_t mode = ::stat(file.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0666;
    return ::open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
}

void CloseFileHandle(FileHandle handle) {
    if (handle != kInvalidFileHandle) ::close(handle);
}

// A folder gets past the stat and the chmod and is turned down by unlink, so the result is false
// for it.
bool RemoveFile(std::string_view path, bool /*wide*/) {
    if (path.empty()) return false;
    const std::string file(path);
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return false;
    if (::chmod(file.c_str(), (st.st_mode & 07777) | S_IWUSR) != 0) return false;
    return ::unlink(file.c_str()) == 0;
}

bool FileExists(std::string_view path, bool /*wide*/) {
    if (path.empty()) return false;
    const std::string file(path);
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0;
}

void OverlayByteArray(ByteView& view, int dimensions, std::int32_t first, std::int32_t second,
                      void* address) {
    if (!address) return view.clear();
    auto* base = static_cast<std::uint8_t*>(address);
    if (dimensions == 1) view.lay_1d(base, first);
    else view.lay_2d(base, first, second);
}

// Both counts are in 32-bit elements, not bytes: an image row of 8 bytes is a second of 2.
void OverlayLongArray(LongView& view, int dimensions, std::int32_t first, std::int32_t second,
                      void* address) {
    if (!address) return view.clear();
    auto* base = static_cast<std::uint32_t*>(address);
    if (dimensions == 1) view.lay_1d(base, first);
    else view.lay_2d(base, first, second);
}

void OverlayDIBBits(ByteView& view, const c32bppDIB* image, bool lay) {
    // Taking the view off comes before any look at the image, so callers may pass null for it
    // then.
    if (!lay) return view.clear();
    if (!image || !image->BitsPointer()) return;
    view.lay_2d(image->BitsPointer(), image->Height(), image->scanWidth());
}

// The pixels already carry their alpha, so only the background is scaled, by 255 - alpha, before
// the two are added. Over white, blue 64 at alpha 128 gives 255 * 127 / 255 + 64 = 191.
void FlattenToBackground(const c32bppDIB& image, std::int32_t background, ByteBlock& output,
                         bool as_24_bit) {
    const auto bg_r = static_cast<unsigned>(background & 255);
    const auto bg_g = static_cast<unsigned>((background >> 8) & 255);
    const auto bg_b = static_cast<unsigned>((background >> 16) & 255);
    ByteView src;
    OverlayDIBBits(src, &image, true);
    if (!src.laid()) {
        output.release();
        return;
    }
    const std::int32_t width = image.Width();
    const std::int32_t height = image.Height();
    const int stride = as_24_bit ? 3 : 4;
    output.make_2d(as_24_bit ? ScanLineBytes(24, width) : image.scanWidth(), height);
    for (std::int32_t r = 0; r < height; ++r) {
        const std::uint8_t* s = src.row(r);
        std::uint8_t* d = output.row(r);
        for (std::int32_t x = 0; x < width; ++x, s += 4, d += stride) {
            const unsigned a = s[3];
            if (a == 255) {
                d[0] = s[0];
                d[1] = s[1];
                d[2] = s[2];
            } else if (a == 0) {
                d[0] = static_cast<std::uint8_t>(bg_b);
                d[1] = static_cast<std::uint8_t>(bg_g);
                d[2] = static_cast<std::uint8_t>(bg_r);
            } else {
                const unsigned k = 255 - a;
                // The cap matters for pixels whose colour exceeds their alpha, where the sum could
                // pass 255 and wrap in the byte.
                d[0] = static_cast<std::uint8_t>(std::min(255u, bg_b * k / 255 + s[0]));
                d[1] = static_cast<std::uint8_t>(std::min(255u, bg_g * k / 255 + s[1]));
                d[2] = static_cast<std::uint8_t>(std::min(255u, bg_r * k / 255 + s[2]));
            }
            if (!as_24_bit) d[3] = 255;
        }
    }
    OverlayDIBBits(src, nullptr, false);
}

std::int32_t BinarySearchLongs(std::span<const std::int32_t> list, std::int32_t value,
                               std::int32_t count, bool& not_found) {
    // Negative counts become 0 and counts beyond the list are cut to its size, so the probes below
    // stay inside it.
    count = std::clamp<std::int64_t>(count, 0, static_cast<std::int64_t>(list.size()));
    not_found = true;
    if (count == 0) return 1;
    std::int32_t low = 1;
    std::int32_t high = count;
    std::int32_t mid = 1;
    while (low <= high) {
        mid = low + (high - low) / 2;
        const std::int32_t at = list[static_cast<std::size_t>(mid - 1)];
        if (at == value) {
            not_found = false;
            return mid;
        }
        if (at > value) high = mid - 1;
        else low = mid + 1;
    }
    // The last probe is a neighbour of the gap, so the value belongs either at it or just after
    // it. In 2, 4, 6 a search for 5 probes 4, then 6, and returns 3; a search for 7 ends on 6 too
    // and returns 4.
    return value > list[static_cast<std::size_t>(mid - 1)] ? mid + 1 : mid;
}

}  // namespace pelisk
