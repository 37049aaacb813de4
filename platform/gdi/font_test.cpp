#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/gdi/font_face.h"
#include "platform/gdi/font_match.h"

namespace win::font_detail {
namespace {

std::string file_name(const FontFile& f) { return std::filesystem::path(f.path).filename().string(); }

TEST(FontMatch, ReadsTheProgramsConfiguration) {
    EXPECT_TRUE(fonts_conf_path().ends_with("fonts/fonts.conf")) << fonts_conf_path();
}

// The Windows family names the screens use resolve to the pinned files.
TEST(FontMatch, WindowsFamilyNamesResolveToPinnedFiles) {
    struct Case {
        const char* face;
        int weight;
        bool italic;
        const char* file;
    };
    const Case cases[] = {
        {"Arial", 400, false, "LiberationSans-Regular.ttf"},
        {"Arial", 700, false, "LiberationSans-Bold.ttf"},
        {"Arial", 400, true, "LiberationSans-Italic.ttf"},
        {"arial", 0, false, "LiberationSans-Regular.ttf"},
        {"Times New Roman", 400, false, "LiberationSerif-Regular.ttf"},
        {"Courier New", 400, false, "LiberationMono-Regular.ttf"},
        {"Tahoma", 400, false, "tahoma.ttf"},
        {"Tahoma", 700, false, "tahomabd.ttf"},
        {"MS Sans Serif", 400, false, "ms_sans_serif.ttf"},
        {"MS Shell Dlg", 400, false, "ms_sans_serif.ttf"},
        {"Verdana", 400, false, "DejaVuSans.ttf"},
        {"Verdana", 700, false, "DejaVuSans-Bold.ttf"},
        {"Segoe UI", 400, false, "LiberationSans-Regular.ttf"},
        {"Microsoft Sans Serif", 400, false, "LiberationSans-Regular.ttf"},
        // Names no font answers to take the stand-in of Arial, never a machine's guess.
        {"No Such Font 123", 400, false, "LiberationSans-Regular.ttf"},
        {"", 400, false, "LiberationSans-Regular.ttf"},
    };
    for (const auto& c : cases) {
        const FontFile& f = match_font(c.face, c.weight, c.italic);
        EXPECT_EQ(file_name(f), c.file) << c.face << " " << c.weight << (c.italic ? " italic" : "");
    }
    // Unknown names asking for a fixed pitch, or a family, fall back by it (the stock
    // fonts "Courier", "Fixedsys" and "Terminal" among them).
    EXPECT_EQ(file_name(match_font("Fixedsys", 400, false, 1)), "LiberationMono-Regular.ttf");
    EXPECT_EQ(file_name(match_font("No Such Mono", 400, false, 0x31)), "LiberationMono-Regular.ttf");
    EXPECT_EQ(file_name(match_font("No Such Serif", 400, false, 0x12)), "LiberationSerif-Regular.ttf");
    EXPECT_EQ(file_name(match_font("Arial", 400, false, 1)), "LiberationSans-Regular.ttf");
}

TEST(FontMatch, MissingStylesAreMadeUp) {
    // Tahoma has no italic and MS Sans Serif no bold: the glyphs are slanted or thickened.
    const FontFile& tahoma_italic = match_font("Tahoma", 400, true);
    EXPECT_EQ(file_name(tahoma_italic), "tahoma.ttf");
    EXPECT_TRUE(tahoma_italic.oblique);
    const FontFile& sans_bold = match_font("MS Sans Serif", 700, false);
    EXPECT_EQ(file_name(sans_bold), "ms_sans_serif.ttf");
    EXPECT_TRUE(sans_bold.embolden);
    EXPECT_FALSE(match_font("Arial", 700, false).embolden);
}

std::shared_ptr<SizedFont> sized(const char* face, int height, int weight = 400) {
    SizeRequest rq;
    rq.file = match_font(face, weight, false);
    rq.height = height;
    rq.embolden = rq.file.embolden;
    return SizedFont::get(rq);
}

TEST(FontFace, HeightsFollowTheLogicalFontRules) {
    // Negative: the character height (cell minus internal leading); positive: the cell.
    for (int h : {8, 11, 13, 20, 32}) {
        auto neg = sized("Arial", -h);
        ASSERT_TRUE(neg);
        EXPECT_EQ(neg->metrics().height - neg->metrics().internal_leading, h);
        auto pos = sized("Arial", h);
        ASSERT_TRUE(pos);
        EXPECT_NEAR(pos->metrics().height, h, 1);
        EXPECT_EQ(pos->metrics().ascent + pos->metrics().descent, pos->metrics().height);
    }
}

TEST(FontFace, BitmapFontPicksItsNearestStrike) {
    struct Case {
        int height;
        int cell;
    };
    // MS Sans Serif has 8, 10 and 12 point strikes: cells 13, 16 and 20 pixels, character
    // heights 11, 13 and 16.
    const Case cases[] = {{-11, 13}, {-12, 13}, {-13, 16}, {-16, 20}, {-40, 20}, {-5, 13}, {13, 13}, {19, 16}, {0, 13}};
    for (const auto& c : cases) {
        auto f = sized("MS Sans Serif", c.height);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->metrics().height, c.cell) << c.height;
        EXPECT_FALSE(f->metrics().scalable);
    }
    auto f = sized("MS Sans Serif", -11);
    EXPECT_EQ(f->metrics().ascent, 11);
    EXPECT_GT(f->advance(U'A'), 3);
    EXPECT_GT(f->glyph(U'A').rows, 5);
}

TEST(FontFace, GlyphsAreRenderedOnce) {
    auto f = sized("Arial", -17);
    ASSERT_TRUE(f);
    const Glyph& a = f->glyph(U'W');
    const auto before = glyphs_rendered();
    const Glyph& b = f->glyph(U'W');
    EXPECT_EQ(glyphs_rendered(), before);
    EXPECT_EQ(&a, &b);
    EXPECT_GT(a.width, 5);
    EXPECT_EQ(a.coverage.size(), static_cast<std::size_t>(a.width) * a.rows);
    // The same request shares the loaded size.
    EXPECT_EQ(sized("Arial", -17).get(), f.get());
}

TEST(FontFace, AbsurdSizesAreBounded) {
    auto f = sized("Arial", -2000000000);
    ASSERT_TRUE(f);
    EXPECT_LE(f->metrics().height, 2000);
    auto g = sized("Arial", 2000000000);
    ASSERT_TRUE(g);
    EXPECT_LE(g->metrics().height, 2000);
}

}  // namespace
}  // namespace win::font_detail
