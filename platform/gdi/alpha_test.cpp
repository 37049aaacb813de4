// AlphaBlend's premultiplied rule and GradientFill's 16-bit interpolation.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_testing.h"
#include "platform/gdi/simd.h"

using namespace win;
using win::testing::Canvas;

namespace {

int ch(std::uint32_t px, int i) { return int((px >> (8 * i)) & 0xFF); }

std::uint32_t blend1(std::uint32_t s, std::uint32_t d, BLENDFUNCTION bf) {
    Canvas src(1, 1), dst(1, 1);
    src.px(0, 0) = s;
    dst.px(0, 0) = d;
    EXPECT_TRUE(AlphaBlend(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, 1, 1, bf));
    return dst.px(0, 0);
}

}  // namespace

TEST(GdiAlphaBlend, PremultipliedRule) {
    struct Case {
        std::uint32_t s, d;
        BYTE sca, format;
    };
    const Case cases[] = {
        {0x80404040, 0xFFC8C8C8, 255, AC_SRC_ALPHA},  // half-covered premultiplied grey
        {0xFF102030, 0x00FFFFFF, 255, AC_SRC_ALPHA},  // opaque source replaces
        {0x00000000, 0x12345678, 255, AC_SRC_ALPHA},  // transparent source keeps
        {0x80404040, 0xFFC8C8C8, 128, AC_SRC_ALPHA},  // constant alpha on top
        {0x00FF0000, 0x000000FF, 128, AC_SRC_OVER},   // constant alpha only: alpha byte ignored
        {0x00FF0000, 0x000000FF, 255, AC_SRC_OVER},
    };
    for (const Case& k : cases) {
        const BLENDFUNCTION bf{AC_SRC_OVER, 0, k.sca, k.format};
        const std::uint32_t got = blend1(k.s, k.d, bf);
        for (int i = 0; i < 4; ++i) {
            double want;
            const double s = ch(k.s, i), d = ch(k.d, i), a = k.sca / 255.0;
            if (k.format == AC_SRC_ALPHA) {
                const double sa = ch(k.s, 3) * a;
                want = s * a + d * (1.0 - sa / 255.0);
            } else {
                want = s * a + d * (1.0 - a);
            }
            EXPECT_NEAR(ch(got, i), want, 1.0) << std::hex << k.s << " over " << k.d << " sca "
                                               << std::dec << int(k.sca) << " channel " << i;
        }
    }
}

TEST(GdiAlphaBlend, LongRowsMatchTheOnePixelRule) {
    // Rows are blended several pixels at a time; every pixel must come out as it does alone.
    const int n = 23;
    Canvas src(n, 1), dst(n, 1);
    std::vector<std::uint32_t> s(n), d(n);
    for (int i = 0; i < n; ++i) {
        const std::uint32_t a = std::uint32_t(i * 37) & 0xFF;
        s[std::size_t(i)] = (a << 24) | ((a * 3 / 4) << 16) | ((a / 2) << 8) | (a / 5);
        if (i == 7) s[std::size_t(i)] = 0x40FF8000;  // not premultiplied: saturates
        d[std::size_t(i)] = 0x01000000u * std::uint32_t(255 - i) + 0x00010203u * std::uint32_t(i * 11);
    }
    for (BYTE sca : {BYTE(255), BYTE(128), BYTE(3)}) {
        for (int i = 0; i < n; ++i) {
            src.px(i, 0) = s[std::size_t(i)];
            dst.px(i, 0) = d[std::size_t(i)];
        }
        const BLENDFUNCTION bf{AC_SRC_OVER, 0, sca, AC_SRC_ALPHA};
        ASSERT_TRUE(AlphaBlend(dst.dc, 0, 0, n, 1, src.dc, 0, 0, n, 1, bf));
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(dst.px(i, 0), blend1(s[std::size_t(i)], d[std::size_t(i)], bf))
                << "pixel " << i << " sca " << int(sca);
    }
}

TEST(GdiAlphaBlend, RunsOfClearAndOpaquePixelsMatchTheOnePixelRule) {
    // Groups of clear or opaque source pixels skip the arithmetic; at every alignment, in
    // the eight-pixel form and in the four-pixel one, each pixel still comes out as alone.
    const int n = 203;
    std::vector<std::uint32_t> s(n), d(n);
    std::uint32_t seed = 7;
    for (int i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        const int run = (i / 9) % 5;  // clear, opaque, partial, mixed, not premultiplied
        std::uint32_t a = run == 0 ? 0 : run == 1 ? 255 : (seed >> 24);
        if (run == 3) a = (seed >> 20) % 3 == 0 ? 0 : (seed >> 20) % 3 == 1 ? 255 : a;
        const std::uint32_t c = (seed >> 8) & 0xFF;
        std::uint32_t px = (a << 24) | ((c * a / 255) << 16) | (((c ^ 0x5A) * a / 255) << 8) | (c * a / 510);
        if (run == 4) px = (a << 24) | 0x00F08010u;
        s[std::size_t(i)] = px;
        d[std::size_t(i)] = seed ^ 0x9E3779B9u;
    }
    struct Restore {
        ~Restore() { detail::allow_avx2(true); }
    } restore;
    for (bool wide : {true, false}) {
        detail::allow_avx2(wide);
        for (BYTE sca : {BYTE(255), BYTE(128), BYTE(3)}) {
            const BLENDFUNCTION bf{AC_SRC_OVER, 0, sca, AC_SRC_ALPHA};
            for (int offset : {0, 1, 3, 5}) {
                const int m = n - offset;
                Canvas src(m, 1), dst(m, 1);
                for (int i = 0; i < m; ++i) {
                    src.px(i, 0) = s[std::size_t(i + offset)];
                    dst.px(i, 0) = d[std::size_t(i + offset)];
                }
                ASSERT_TRUE(AlphaBlend(dst.dc, 0, 0, m, 1, src.dc, 0, 0, m, 1, bf));
                for (int i = 0; i < m; ++i)
                    ASSERT_EQ(dst.px(i, 0), blend1(s[std::size_t(i + offset)], d[std::size_t(i + offset)], bf))
                        << "pixel " << i << " offset " << offset << " sca " << int(sca) << " wide " << wide;
            }
        }
    }
}

TEST(GdiAlphaBlend, StretchesClipsAndRejects) {
    Canvas src(2, 1), dst(4, 2);
    src.px(0, 0) = 0xFF0000FF;
    src.px(1, 0) = 0xFFFF0000;
    const BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    ASSERT_TRUE(AlphaBlend(dst.dc, 0, 0, 4, 2, src.dc, 0, 0, 2, 1, bf));
    EXPECT_EQ(dst.px(1, 1), 0xFF0000FFu);
    EXPECT_EQ(dst.px(2, 0), 0xFFFF0000u);
    // With the HALFTONE stretch mode a shrink averages the premultiplied pixels first.
    Canvas four(2, 2), one(1, 1);
    four.px(0, 0) = 0xFF000000;
    four.px(1, 0) = 0xFFFFFFFF;
    four.px(0, 1) = 0x00000000;
    four.px(1, 1) = 0x00000000;
    one.px(0, 0) = 0x00000000;
    SetStretchBltMode(one.dc, HALFTONE);
    ASSERT_TRUE(AlphaBlend(one.dc, 0, 0, 1, 1, four.dc, 0, 0, 2, 2, bf));
    EXPECT_NEAR(int(one.px(0, 0) >> 24), 128, 1);
    EXPECT_NEAR(int(one.px(0, 0) & 0xFF), 64, 1);
    // The source rectangle must lie inside the source; bad blend functions fail.
    EXPECT_FALSE(AlphaBlend(dst.dc, 0, 0, 2, 1, src.dc, 1, 0, 2, 1, bf));
    EXPECT_FALSE(AlphaBlend(dst.dc, 0, 0, 2, 1, src.dc, -1, 0, 2, 1, bf));
    EXPECT_FALSE(AlphaBlend(dst.dc, 0, 0, -2, 1, src.dc, 0, 0, 2, 1, bf));
    EXPECT_FALSE(AlphaBlend(dst.dc, 0, 0, 2, 1, src.dc, 0, 0, 2, 1, BLENDFUNCTION{1, 0, 255, 0}));
    EXPECT_FALSE(AlphaBlend(dst.dc, 0, 0, 2, 1, src.dc, 0, 0, 2, 1, BLENDFUNCTION{0, 1, 255, 0}));
    EXPECT_FALSE(AlphaBlend(dst.dc, 0, 0, 2, 1, HDC(), 0, 0, 2, 1, bf));
    // Onto 24 bpp: colour bytes blend, nothing else is touched.
    Canvas d24(2, 1, 24, true);
    d24.row(0)[0] = d24.row(0)[1] = d24.row(0)[2] = 200;
    Canvas half(1, 1);
    half.px(0, 0) = 0x80404040;
    ASSERT_TRUE(AlphaBlend(d24.dc, 0, 0, 1, 1, half.dc, 0, 0, 1, 1, bf));
    EXPECT_NEAR(d24.row(0)[0], 64 + 200 * 127 / 255.0, 1.0);
    EXPECT_EQ(d24.row(0)[3], 0);
}

TEST(GdiGradient, RectanglesInterpolateSixteenBitChannels) {
    Canvas c(8, 3);
    TRIVERTEX v[2];
    v[0] = TRIVERTEX{0, 0, 0x0000, 0x8000, 0xFF00, 0x0000};
    v[1] = TRIVERTEX{8, 2, 0xFF00, 0x8000, 0x0000, 0x0000};
    GRADIENT_RECT r{0, 1};
    ASSERT_TRUE(GradientFill(c.dc, v, 2, &r, 1, GRADIENT_FILL_RECT_H));
    // Column i takes c0 + (c1 - c0) * i / 8, high byte; the right edge is exclusive.
    for (int x = 0; x < 8; ++x) {
        const int red = (0xFF00 * x / 8) >> 8, blue = (0xFF00 - 0xFF00 * x / 8) >> 8;
        EXPECT_EQ(ch(c.px(x, 0), 2), red) << x;
        EXPECT_EQ(ch(c.px(x, 1), 0), blue) << x;
        EXPECT_EQ(ch(c.px(x, 0), 1), 0x80);
        EXPECT_EQ(ch(c.px(x, 0), 3), 0);
    }
    EXPECT_EQ(c.px(0, 0), 0x000080FFu);  // first column: the start colour exactly
    EXPECT_EQ(c.px(0, 2), 0u);           // bottom row not filled
    // Vertical, with the vertices given bottom first: colour follows the positions.
    Canvas vcol(1, 4);
    TRIVERTEX w[2] = {TRIVERTEX{1, 4, 0xFF00, 0, 0, 0x4000}, TRIVERTEX{0, 0, 0, 0, 0, 0}};
    ASSERT_TRUE(GradientFill(vcol.dc, w, 2, &r, 1, GRADIENT_FILL_RECT_V));
    EXPECT_EQ(vcol.px(0, 0), 0u);
    EXPECT_EQ(ch(vcol.px(0, 3), 2), (0xFF00 * 3 / 4) >> 8);
    EXPECT_EQ(ch(vcol.px(0, 3), 3), (0x4000 * 3 / 4) >> 8);  // alpha comes from the vertices
    // Bad meshes fail.
    GRADIENT_RECT bad{0, 5};
    EXPECT_FALSE(GradientFill(c.dc, v, 2, &bad, 1, GRADIENT_FILL_RECT_H));
    EXPECT_FALSE(GradientFill(c.dc, v, 2, &r, 1, 7));
    EXPECT_FALSE(GradientFill(HDC(), v, 2, &r, 1, GRADIENT_FILL_RECT_H));
}

TEST(GdiGradient, TrianglesInterpolateAndTile) {
    Canvas c(9, 9);
    c.fill(0x00FFFFFF);
    TRIVERTEX v[4] = {TRIVERTEX{0, 0, 0xFF00, 0, 0, 0}, TRIVERTEX{8, 0, 0, 0xFF00, 0, 0},
                      TRIVERTEX{0, 8, 0, 0, 0xFF00, 0}, TRIVERTEX{8, 8, 0, 0, 0, 0}};
    GRADIENT_TRIANGLE t[2] = {{0, 1, 2}, {1, 3, 2}};
    ASSERT_TRUE(GradientFill(c.dc, v, 4, t, 2, GRADIENT_FILL_TRIANGLE));
    EXPECT_EQ(c.px(0, 0), 0x00FF0000u);  // a vertex pixel has its vertex's colour
    // Barycentric colour at (2, 2): weights 1/2, 1/4, 1/4.
    const std::uint32_t mid = c.px(2, 2);
    EXPECT_NEAR(ch(mid, 2), 0xFF00 / 2 >> 8, 1);
    EXPECT_NEAR(ch(mid, 1), 0xFF00 / 4 >> 8, 1);
    EXPECT_NEAR(ch(mid, 0), 0xFF00 / 4 >> 8, 1);
    // Two triangles sharing a diagonal cover the square once: every pixel inside is painted,
    // the right column and bottom row are not.
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x) {
            const bool painted = c.px(x, y) != 0x00FFFFFFu;
            EXPECT_EQ(painted, x < 8 && y < 8) << x << "," << y;
        }
    GRADIENT_TRIANGLE bad{0, 1, 9};
    EXPECT_FALSE(GradientFill(c.dc, v, 4, &bad, 1, GRADIENT_FILL_TRIANGLE));
}
