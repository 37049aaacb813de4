#pragma once
// Helpers for the image engine's tests: pixels by picture coordinates, fills and a switch
// for the GDI+ stand-in.

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <string>

#include "pelisk2012/foundation/stand_in_libraries.h"
#include "pelisk2012/imagecore/c32bppDIB.h"
#include "pelisk2012/imagecore/mod_parsers.h"

namespace pelisk::testing_util {

using BGRA = std::array<int, 4>;

inline void put(c32bppDIB& image, int x, int y, BGRA c) {
    std::uint8_t* p = image.BitsPointer() + (image.Height() - 1 - y) * image.scanWidth() + 4 * x;
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(c[static_cast<std::size_t>(i)]);
}
inline BGRA get(const c32bppDIB& image, int x, int y) {
    const std::uint8_t* p = image.BitsPointer() + (image.Height() - 1 - y) * image.scanWidth() + 4 * x;
    return {p[0], p[1], p[2], p[3]};
}
inline void fill(c32bppDIB& image, BGRA c) {
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) put(image, x, y, c);
}
// Opaque pixels whose blue grows with the column and green with the line.
inline void fill_pattern(c32bppDIB& image) {
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) put(image, x, y, {(x * 7) & 255, (y * 5) & 255, 200, 255});
}
// Pixels of two images of one size that differ in some channel by more than `tolerance`.
inline int differing(const c32bppDIB& a, const c32bppDIB& b, int tolerance) {
    int n = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x) {
            const BGRA p = get(a, x, y), q = get(b, x, y);
            for (int c = 0; c < 4; ++c)
                if (std::abs(p[static_cast<std::size_t>(c)] - q[static_cast<std::size_t>(c)]) > tolerance) {
                    ++n;
                    break;
                }
        }
    return n;
}

// A parameterised test's name from its case's `what`: letters and digits kept, the rest '_'.
template <class Case>
std::string case_name(const ::testing::TestParamInfo<Case>& info) {
    std::string n;
    for (const char* p = info.param.what; *p; ++p) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return n;
}

// The GDI+ stand-in switched on for one test (the program runs with it off).
class GdiplusOn : public ::testing::Test {
protected:
    void SetUp() override { set_library_present("gdiplus.dll", true); }
    void TearDown() override { set_library_present("gdiplus.dll", false); }
};

}  // namespace pelisk::testing_util
