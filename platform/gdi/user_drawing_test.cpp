// Edges, frame-control parts, state drawing, TransparentBlt and the visual-style calls,
// checked pixel by pixel against pictures drawn by hand from the system colours.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_testing.h"

namespace win {
namespace {

using testing::Canvas;

// Untouched pixels keep this colour ('.').
constexpr std::uint32_t marker = 0x123456;

// Letters for the system colours the parts use (Windows 7 defaults).
const std::map<char, COLORREF>& legend() {
    // Built on the first call and shared by later ones. A std::map is walked in key order, so if
    // two letters had the same colour the lower character would win: '#' sorts before 'M', and the
    // mono edge picture can show 'M' only while the window frame colour is not pure black.
    static const std::map<char, COLORREF> m = {
        {'F', GetSysColor(COLOR_3DFACE)},      {'S', GetSysColor(COLOR_3DSHADOW)},
        {'K', GetSysColor(COLOR_3DDKSHADOW)},  {'L', GetSysColor(COLOR_3DLIGHT)},
        {'H', GetSysColor(COLOR_3DHIGHLIGHT)}, {'#', RGB(0, 0, 0)},
        {'M', GetSysColor(COLOR_WINDOWFRAME)},
    };
    return m;
}

// A COLORREF keeps red in its low byte, while a canvas pixel keeps blue there, so the two ends are
// swapped: RGB(255, 0, 0) is 0x0000FF as a COLORREF and becomes 0xFF0000 here. Comparing the two
// forms directly would work only for greys and other colours with equal red and blue.
std::uint32_t pixel_of(COLORREF c) {
    return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

// The canvas as letters: '.' the marker, a legend letter for its colour ('H' also stands
// for the window colour, both white), '?' anything else.
std::vector<std::string> picture(const Canvas& c) {
    std::vector<std::string> out;
    for (int y = 0; y < c.height; ++y) {
        std::string row;
        for (int x = 0; x < c.width; ++x) {
            // The top byte is dropped because the marker and the legend colours are 24-bit values;
            // a pixel with something in that byte would otherwise read as '?'.
            const std::uint32_t px = c.px(x, y) & 0xFFFFFF;
            char ch = '?';
            if (px == marker) ch = '.';
            else
                for (const auto& [letter, color] : legend())
                    if (pixel_of(color) == px) { ch = letter; break; }
            row += ch;
        }
        out.push_back(row);
    }
    return out;
}

// A line break goes before every row, so a failed comparison prints both pictures as blocks whose
// columns line up under each other.
std::string show(const std::vector<std::string>& rows) {
    std::string s;
    for (const auto& r : rows) s += "\n" + r;
    return s;
}

// This is a macro so that a failure is reported at the caller's line. The picture is taken as
// variadic arguments because the preprocessor splits a braced list at its commas; __VA_ARGS__ puts
// the list back together to initialise the vector. The do/while form makes the whole thing one
// statement.
#define EXPECT_PICTURE(canvas, ...)                                      \
    do {                                                                 \
        const std::vector<std::string> want = __VA_ARGS__;               \
        EXPECT_EQ(show(picture(canvas)), show(want));                    \
    } while (0)

// A picture maps colours back to letters, so two parts in the same colour could not be told apart.
// Fixing the exact values here makes a changed system colour fail in this test by name, besides
// spoiling the pictures below.
TEST(UserDrawingTest, SystemColoursOfTheClassicLook) {
    // The letters above must stay distinct for the pictures to mean anything.
    EXPECT_EQ(GetSysColor(COLOR_3DFACE), RGB(240, 240, 240));
    EXPECT_EQ(GetSysColor(COLOR_3DSHADOW), RGB(160, 160, 160));
    EXPECT_EQ(GetSysColor(COLOR_3DDKSHADOW), RGB(105, 105, 105));
    EXPECT_EQ(GetSysColor(COLOR_3DLIGHT), RGB(227, 227, 227));
    EXPECT_EQ(GetSysColor(COLOR_3DHIGHLIGHT), RGB(255, 255, 255));
    // The window colour equals the highlight, which is why the white inside of a check box is
    // written 'H' and needs no letter of its own.
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
}

// ---- DrawEdge -------------------------------------------------------------------------

struct EdgeCase {
    // Shown through SCOPED_TRACE, so that a failure inside the shared loop tells which row of the
    // table it came from.
    const char* name;
    // The edge bits choose the outer and inner lines; the flags choose the sides, the filling and
    // the colour variant.
    UINT edge, flags;
    std::vector<std::string> want;  // on a 6 x 5 canvas, the edge drawn over all of it
};

// The two far corners show the drawing order: in "raised outer" the top row ends in K and the
// bottom row starts with K, since the right and bottom lines go over the top and left ones. A side
// that is not named takes no room either: in "top and left only" the inner H line runs on to the
// last column, as no right-hand line has narrowed the rectangle.
TEST(UserDrawingTest, DrawEdgeTable) {
    const EdgeCase cases[] = {
        // The label border of the image-list holder: a raised outer line only.
        {"raised outer", BDR_RAISEDOUTER, BF_RECT,
         {"LLLLLK", "L....K", "L....K", "L....K", "KKKKKK"}},
        {"sunken with middle", EDGE_SUNKEN, BF_RECT | BF_MIDDLE,
         {"SSSSSH", "SKKKLH", "SKFFLH", "SLLLLH", "HHHHHH"}},
        {"raised", EDGE_RAISED, BF_RECT,
         {"LLLLLK", "LHHHSK", "LH..SK", "LSSSSK", "KKKKKK"}},
        {"etched", EDGE_ETCHED, BF_RECT,
         {"SSSSSH", "SHHHSH", "SH..SH", "SSSSSH", "HHHHHH"}},
        {"bump", EDGE_BUMP, BF_RECT,
         {"LLLLLK", "LKKKLK", "LK..LK", "LLLLLK", "KKKKKK"}},
        {"soft raised", EDGE_RAISED, BF_RECT | BF_SOFT,
         {"HHHHHK", "HLLLSK", "HL..SK", "HSSSSK", "KKKKKK"}},
        {"soft sunken", EDGE_SUNKEN, BF_RECT | BF_SOFT,
         {"KKKKKH", "KSSSLH", "KS..LH", "KLLLLH", "HHHHHH"}},
        {"top and left only", EDGE_RAISED, BF_TOPLEFT,
         {"LLLLLL", "LHHHHH", "LH....", "LH....", "LH...."}},
        {"bottom and right only", EDGE_SUNKEN, BF_BOTTOMRIGHT,
         {"....LH", "....LH", "....LH", "LLLLLH", "HHHHHH"}},
        {"flat", EDGE_SUNKEN, BF_RECT | BF_FLAT | BF_MIDDLE,
         {"SSSSSS", "SFFFFS", "SFFFFS", "SFFFFS", "SSSSSS"}},
        {"mono", BDR_SUNKENOUTER, BF_RECT | BF_MONO | BF_MIDDLE,
         {"MMMMMM", "MHHHHM", "MHHHHM", "MHHHHM", "MMMMMM"}},
        {"inner layer alone takes the outside", BDR_SUNKENINNER, BF_RECT,
         {"KKKKKL", "K....L", "K....L", "K....L", "LLLLLL"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas cv(6, 5);
        // With the canvas in the marker colour first, a case without BF_MIDDLE also proves that
        // the inside was left alone: it must still read '.'.
        cv.fill(marker);
        RECT r{0, 0, 6, 5};
        EXPECT_TRUE(DrawEdge(cv.dc, &r, c.edge, c.flags));
        EXPECT_EQ(r, (RECT{0, 0, 6, 5}));  // unchanged without BF_ADJUST
        EXPECT_PICTURE(cv, c.want);
    }
}

// The viewport origin moves the drawing by (1, 1) on the canvas, while the adjusted rectangle
// stays in logical coordinates.
TEST(UserDrawingTest, DrawEdgeAdjustsAndFollowsTheViewport) {
    Canvas cv(8, 6);
    cv.fill(marker);
    SetViewportOrgEx(cv.dc, 1, 1, nullptr);
    RECT r{0, 0, 6, 4};
    EXPECT_TRUE(DrawEdge(cv.dc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST));
    // Two lines on each side take two units from each: left 0 + 2, top 0 + 2, right 6 - 2, bottom
    // 4 - 2. The height of 4 is used up completely, so top and bottom meet at 2 and no inside is
    // left.
    EXPECT_EQ(r, (RECT{2, 2, 4, 2}));
    RECT one{0, 0, 6, 4};
    EXPECT_TRUE(DrawEdge(cv.dc, &one, BDR_RAISEDOUTER, BF_LEFT | BF_BOTTOM | BF_ADJUST));
    // With one layer on two sides, just those sides move: left goes from 0 to 1 and bottom from 4
    // to 3, while top and right keep their values.
    EXPECT_EQ(one, (RECT{1, 0, 6, 3}));
    // Both calls drew on this canvas. The second repeats the outer left and bottom lines in the
    // same colours, K again taking the shared corner, so the picture is that of the first call
    // alone.
    EXPECT_PICTURE(cv, {"........", ".LLLLLK.", ".LHHHSK.", ".LSSSSK.", ".KKKKKK.", "........"});
}

TEST(UserDrawingTest, DrawEdgeRefusals) {
    Canvas cv(4, 4);
    cv.fill(marker);
    RECT r{0, 0, 4, 4};
    // BF_DIAGONAL refuses the whole call: the top side that is named along with it must not be
    // drawn either, which the picture at the end confirms.
    EXPECT_FALSE(DrawEdge(cv.dc, &r, EDGE_RAISED, BF_DIAGONAL | BF_TOP));
    EXPECT_FALSE(DrawEdge(cv.dc, nullptr, EDGE_RAISED, BF_RECT));
    EXPECT_FALSE(DrawEdge(HDC(), &r, EDGE_RAISED, BF_RECT));
    // An empty rectangle counts as success but paints nothing, even though lines, filling and
    // adjusting are all asked for.
    RECT empty{2, 2, 2, 2};
    EXPECT_TRUE(DrawEdge(cv.dc, &empty, EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_ADJUST));
    EXPECT_PICTURE(cv, {"....", "....", "....", "...."});
}

// ---- DrawFrameControl: check boxes and radio buttons ------------------------------------

struct PartCase {
    const char* name;
    // The size of the canvas and of the rectangle handed to the call, so a '.' in the wanted
    // picture is a pixel inside the rectangle that the part leaves untouched.
    int width, height;
    UINT type, state;
    std::vector<std::string> want;  // 'H' is also the window colour (both white)
};

// Draws every case on a canvas of its own and compares the whole picture. A part must both report
// success and leave the marker wherever it has nothing to paint.
void check_parts(const std::vector<PartCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas cv(c.width, c.height);
        cv.fill(marker);
        RECT r{0, 0, c.width, c.height};
        EXPECT_TRUE(DrawFrameControl(cv.dc, &r, c.type, c.state));
        EXPECT_PICTURE(cv, c.want);
    }
}

TEST(UserDrawingTest, CheckBoxes) {
    // The box is a square with the shorter side of the rectangle: 13 x 14 gives a 13 x 13 box with
    // one row left over, and 16 x 14 gives a 14 x 14 box that starts at column (16 - 14) / 2 = 1.
    // In the 13 x 13 boxes the mark fills a 7 x 7 area at (3, 3), as (13 - 7) / 2 = 3. Flat boxes
    // have one shadow line in place of the two-line sunken edge.
    check_parts({
        // The grid's row check box with visual styles off: 13 wide, 14 high, flat, checked.
        {"flat checked", 13, 14, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_FLAT | DFCS_CHECKED,
         {"SSSSSSSSSSSSS",
          "SHHHHHHHHHHHS",
          "SHHHHHHHHHHHS",
          "SHHHHHHHH#HHS",
          "SHHHHHHH##HHS",
          "SHH#HHH###HHS",
          "SHH##H###HHHS",
          "SHH#####HHHHS",
          "SHHH###HHHHHS",
          "SHHHH#HHHHHHS",
          "SHHHHHHHHHHHS",
          "SHHHHHHHHHHHS",
          "SSSSSSSSSSSSS",
          "............."}},
        {"flat unchecked, wider than high: centred across", 16, 14, DFC_BUTTON,
         DFCS_BUTTONCHECK | DFCS_FLAT,
         {".SSSSSSSSSSSSSS.",
          ".SHHHHHHHHHHHHS.",
          ".SHHHHHHHHHHHHS.",
          ".SHHHHHHHHHHHHS.",
          ".SHHHHHHHHHHHHS.",
          ".SHHHHHHHHHHHHS.",
          ".SHHHHHHHHHHHHS.",
          ".SHHHHHHHHHHHHS.",
          ".SHHHHHHHHHHHHS.",
          ".SHHHHHHHHHHHHS.",
          ".SHHHHHHHHHHHHS.",
          ".SHHHHHHHHHHHHS.",
          ".SHHHHHHHHHHHHS.",
          ".SSSSSSSSSSSSSS."}},
        {"normal checked", 13, 13, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED,
         {"SSSSSSSSSSSSH",
          "SKKKKKKKKKKLH",
          "SKHHHHHHHHHLH",
          "SKHHHHHHH#HLH",
          "SKHHHHHH##HLH",
          "SKH#HHH###HLH",
          "SKH##H###HHLH",
          "SKH#####HHHLH",
          "SKHH###HHHHLH",
          "SKHHH#HHHHHLH",
          "SKHHHHHHHHHLH",
          "SLLLLLLLLLLLH",
          "HHHHHHHHHHHHH"}},
        {"inactive checked: face inside, shadow mark", 13, 13, DFC_BUTTON,
         DFCS_BUTTONCHECK | DFCS_CHECKED | DFCS_INACTIVE,
         {"SSSSSSSSSSSSH",
          "SKKKKKKKKKKLH",
          "SKFFFFFFFFFLH",
          "SKFFFFFFFSFLH",
          "SKFFFFFFSSFLH",
          "SKFSFFFSSSFLH",
          "SKFSSFSSSFFLH",
          "SKFSSSSSFFFLH",
          "SKFFSSSFFFFLH",
          "SKFFFSFFFFFLH",
          "SKFFFFFFFFFLH",
          "SLLLLLLLLLLLH",
          "HHHHHHHHHHHHH"}},
        {"pushed unchecked: face inside", 13, 13, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_PUSHED,
         {"SSSSSSSSSSSSH",
          "SKKKKKKKKKKLH",
          "SKFFFFFFFFFLH",
          "SKFFFFFFFFFLH",
          "SKFFFFFFFFFLH",
          "SKFFFFFFFFFLH",
          "SKFFFFFFFFFLH",
          "SKFFFFFFFFFLH",
          "SKFFFFFFFFFLH",
          "SKFFFFFFFFFLH",
          "SKFFFFFFFFFLH",
          "SLLLLLLLLLLLH",
          "HHHHHHHHHHHHH"}},
    });
}

TEST(UserDrawingTest, RadioButtons) {
    // The circle is 12 pixels across and centred, so the part 14 wide starts at column 1. Pixels
    // outside the circle keep the marker, which lets the background of the caller show at the
    // corners. The dot is a 4 x 4 area without its corners, at (4, 4) in the 12 x 12 part. As with
    // check boxes, the inactive state fills the inside with the face colour.
    check_parts({
        {"checked", 12, 12, DFC_BUTTON, DFCS_BUTTONRADIO | DFCS_CHECKED,
         {"....SSSS....",
          "..SSKKKKSS..",
          ".SKKHHHHKLH.",
          ".SKHHHHHHLH.",
          "SKHHH##HHHLH",
          "SKHH####HHLH",
          "SKHH####HHLH",
          "SKHHH##HHHLH",
          ".SKHHHHHHLH.",
          ".SLLHHHHLLH.",
          "..HHLLLLHH..",
          "....HHHH...."}},
        {"inactive unchecked in a wider part", 14, 12, DFC_BUTTON,
         DFCS_BUTTONRADIO | DFCS_INACTIVE,
         {".....SSSS.....",
          "...SSKKKKSS...",
          "..SKKFFFFKLH..",
          "..SKFFFFFFLH..",
          ".SKFFFFFFFFLH.",
          ".SKFFFFFFFFLH.",
          ".SKFFFFFFFFLH.",
          ".SKFFFFFFFFLH.",
          "..SKFFFFFFLH..",
          "..SLLFFFFLLH..",
          "...HHLLLLHH...",
          ".....HHHH....."}},
        {"flat checked", 12, 12, DFC_BUTTON, DFCS_BUTTONRADIO | DFCS_CHECKED | DFCS_FLAT,
         {"....SSSS....",
          "..SSHHHHSS..",
          ".SHHHHHHHHS.",
          ".SHHHHHHHHS.",
          "SHHHH##HHHHS",
          "SHHH####HHHS",
          "SHHH####HHHS",
          "SHHHH##HHHHS",
          ".SHHHHHHHHS.",
          ".SHHHHHHHHS.",
          "..SSHHHHSS..",
          "....SSSS...."}},
    });
}

// ---- scroll arrows, caption buttons, push buttons, menu glyphs -------------------------

TEST(UserDrawingTest, ScrollArrows) {
    // Unlike a check box, an arrow button fills its whole rectangle, and the arrow grows with the
    // shorter side: 16 x 16 has an arrow 7 wide and 4 high at (4, 6), from (16 - 7) / 2 and (16 -
    // 4) / 2. With a shorter side of 13 the arrow is 3 wide and 5 high, at (5, 4) in the 13 x 13
    // part and at (7, 4) in the one 17 wide. In the inactive one the highlight copy, one step down
    // and right, shows just where the shadow copy does not cover it.
    check_parts({
        {"up", 16, 16, DFC_SCROLL, DFCS_SCROLLUP,
         {"LLLLLLLLLLLLLLLK",
          "LHHHHHHHHHHHHHSK",
          "LHFFFFFFFFFFFFSK",
          "LHFFFFFFFFFFFFSK",
          "LHFFFFFFFFFFFFSK",
          "LHFFFFFFFFFFFFSK",
          "LHFFFFF#FFFFFFSK",
          "LHFFFF###FFFFFSK",
          "LHFFF#####FFFFSK",
          "LHFF#######FFFSK",
          "LHFFFFFFFFFFFFSK",
          "LHFFFFFFFFFFFFSK",
          "LHFFFFFFFFFFFFSK",
          "LHFFFFFFFFFFFFSK",
          "LSSSSSSSSSSSSSSK",
          "KKKKKKKKKKKKKKKK"}},
        {"down pushed: flat, the arrow one pixel down and right", 16, 16, DFC_SCROLL,
         DFCS_SCROLLDOWN | DFCS_PUSHED,
         {"SSSSSSSSSSSSSSSS",
          "SFFFFFFFFFFFFFFS",
          "SFFFFFFFFFFFFFFS",
          "SFFFFFFFFFFFFFFS",
          "SFFFFFFFFFFFFFFS",
          "SFFFFFFFFFFFFFFS",
          "SFFFFFFFFFFFFFFS",
          "SFFFF#######FFFS",
          "SFFFFF#####FFFFS",
          "SFFFFFF###FFFFFS",
          "SFFFFFFF#FFFFFFS",
          "SFFFFFFFFFFFFFFS",
          "SFFFFFFFFFFFFFFS",
          "SFFFFFFFFFFFFFFS",
          "SFFFFFFFFFFFFFFS",
          "SSSSSSSSSSSSSSSS"}},
        {"left inactive: embossed", 13, 13, DFC_SCROLL, DFCS_SCROLLLEFT | DFCS_INACTIVE,
         {"LLLLLLLLLLLLK",
          "LHHHHHHHHHHSK",
          "LHFFFFFFFFFSK",
          "LHFFFFFFFFFSK",
          "LHFFFFFSFFFSK",
          "LHFFFFSSHFFSK",
          "LHFFFSSSHFFSK",
          "LHFFFFSSHFFSK",
          "LHFFFFFSHFFSK",
          "LHFFFFFFHFFSK",
          "LHFFFFFFFFFSK",
          "LSSSSSSSSSSSK",
          "KKKKKKKKKKKKK"}},
        {"right, wider than high", 17, 13, DFC_SCROLL, DFCS_SCROLLRIGHT,
         {"LLLLLLLLLLLLLLLLK",
          "LHHHHHHHHHHHHHHSK",
          "LHFFFFFFFFFFFFFSK",
          "LHFFFFFFFFFFFFFSK",
          "LHFFFFF#FFFFFFFSK",
          "LHFFFFF##FFFFFFSK",
          "LHFFFFF###FFFFFSK",
          "LHFFFFF##FFFFFFSK",
          "LHFFFFF#FFFFFFFSK",
          "LHFFFFFFFFFFFFFSK",
          "LHFFFFFFFFFFFFFSK",
          "LSSSSSSSSSSSSSSSK",
          "KKKKKKKKKKKKKKKKK"}},
    });
}

TEST(UserDrawingTest, CaptionAndPushButtons) {
    // These buttons have the soft edges of the DrawEdge table: H outside L when raised, K outside
    // S when pushed, whereas the scroll buttons put L outside H. The close cross is 8 x 7 and
    // centred: (16 - 8) / 2 = 4 across and (14 - 7) / 2 = 3 down.
    check_parts({
        {"close", 16, 14, DFC_CAPTION, DFCS_CAPTIONCLOSE,
         {"HHHHHHHHHHHHHHHK",
          "HLLLLLLLLLLLLLSK",
          "HLFFFFFFFFFFFFSK",
          "HLFF##FFFF##FFSK",
          "HLFFF##FF##FFFSK",
          "HLFFFF####FFFFSK",
          "HLFFFFF##FFFFFSK",
          "HLFFFF####FFFFSK",
          "HLFFF##FF##FFFSK",
          "HLFF##FFFF##FFSK",
          "HLFFFFFFFFFFFFSK",
          "HLFFFFFFFFFFFFSK",
          "HSSSSSSSSSSSSSSK",
          "KKKKKKKKKKKKKKKK"}},
        {"push button pushed", 6, 5, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_PUSHED,
         {"KKKKKH", "KSSSLH", "KSFFLH", "KLLLLH", "HHHHHH"}},
    });
    // One canvas and one rectangle serve every glyph, so the loop refills the canvas each time and
    // counts on DrawFrameControl leaving the rectangle as it was.
    Canvas cv(16, 14);
    RECT r{0, 0, 16, 14};
    // Minimise, maximise, restore and help: the glyph's box is centred, pushed moves it.
    struct Glyph { UINT state; int x, y; } glyphs[] = {
        {DFCS_CAPTIONMIN, 5, 9},  // the bar's top-left pixel: 6 x 8 box at (5, 3)
        {DFCS_CAPTIONMAX, 3, 2},  // 9 x 9 box at (3, 2)
        {DFCS_CAPTIONRESTORE, 6, 2},
        {DFCS_CAPTIONHELP, 6, 2},
    };
    for (const auto& g : glyphs) {
        // Each glyph is drawn raised and then pushed, with the same expected position apart from
        // the shift of one pixel.
        for (UINT pushed : {0u, UINT(DFCS_PUSHED)}) {
            SCOPED_TRACE(::testing::Message() << g.state << " " << pushed);
            cv.fill(marker);
            EXPECT_TRUE(DrawFrameControl(cv.dc, &r, DFC_CAPTION, g.state | pushed));
            const int d = pushed ? 1 : 0;
            // One pixel stands for the whole glyph: the one to the right of the listed position,
            // moved by d on both axes. For the minimise bar at (5, 9) that is (6, 9) raised and
            // (7, 10) pushed. The picture is indexed by row first, then by column.
            EXPECT_EQ(picture(cv)[std::size_t(g.y + d)][std::size_t(g.x + d + 1)], '#');
        }
    }
}

TEST(UserDrawingTest, MenuGlyphsAreBlackOnWhiteMasks) {
    // The white covers the whole rectangle, so no marker may survive; a mask with untouched pixels
    // would have no defined value there. The glyphs are centred: the 7 x 7 check in 11 x 9 starts
    // at (2, 1), and the arrow, 4 wide and 7 high, in 8 x 9 starts at (2, 1) as well.
    check_parts({
        {"check", 11, 9, DFC_MENU, DFCS_MENUCHECK,
         {"HHHHHHHHHHH",
          "HHHHHHHH#HH",
          "HHHHHHH##HH",
          "HH#HHH###HH",
          "HH##H###HHH",
          "HH#####HHHH",
          "HHH###HHHHH",
          "HHHH#HHHHHH",
          "HHHHHHHHHHH"}},
        {"submenu arrow", 8, 9, DFC_MENU, DFCS_MENUARROW,
         {"HHHHHHHH",
          "HH#HHHHH",
          "HH##HHHH",
          "HH###HHH",
          "HH####HH",
          "HH###HHH",
          "HH##HHHH",
          "HH#HHHHH",
          "HHHHHHHH"}},
    });
}

// Centring a glyph larger than its part gives a negative offset, which would put pixels outside
// unless they are cut off. The viewport origin leaves room on the canvas on every side to catch
// such pixels.
TEST(UserDrawingTest, FrameControlsStayInsideTheirRectangle) {
    Canvas cv(20, 20);
    cv.fill(marker);
    SetViewportOrgEx(cv.dc, 4, 4, nullptr);
    RECT r{0, 0, 5, 5};  // far smaller than any glyph
    // The canvas is not refilled between calls, so a stray pixel from any of them stays visible
    // unless painted back in the marker colour. The results are ignored, since this test is about
    // where the pixels go and not about which parts exist.
    for (UINT type : {DFC_BUTTON, DFC_SCROLL, DFC_CAPTION, DFC_MENU})
        for (UINT state : {0u, 1u, 4u, UINT(DFCS_CHECKED | DFCS_PUSHED)})
            DrawFrameControl(cv.dc, &r, type, state);
    const auto pic = picture(cv);
    // The part covers device pixels 4 to 8 on both axes, as 4 + 5 = 9 is exclusive. Everything
    // around it must still be the marker; what lies inside is not looked at.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            if (x < 4 || x >= 9 || y < 4 || y >= 9) {
                EXPECT_EQ(pic[std::size_t(y)][std::size_t(x)], '.') << x << "," << y;
            }
}

TEST(UserDrawingTest, FrameControlRefusals) {
    Canvas cv(8, 8);
    RECT r{0, 0, 8, 8};
    // 9 is none of the DFC_ types. The next three calls give a known type with a sub-part that is
    // refused, and the last two a valid part without a rectangle or without a DC.
    EXPECT_FALSE(DrawFrameControl(cv.dc, &r, 9, 0));
    EXPECT_FALSE(DrawFrameControl(cv.dc, &r, DFC_SCROLL, 8));    // size grip: not built
    EXPECT_FALSE(DrawFrameControl(cv.dc, &r, DFC_BUTTON, 8));    // three-state: not built
    EXPECT_FALSE(DrawFrameControl(cv.dc, &r, DFC_MENU, 2));      // bullet: not built
    EXPECT_FALSE(DrawFrameControl(cv.dc, nullptr, DFC_BUTTON, 0));
    EXPECT_FALSE(DrawFrameControl(HDC(), &r, DFC_BUTTON, 0));
}

// ---- DrawState ------------------------------------------------------------------------

// A 4 x 3 bitmap: black, grey and white pixels.
HBITMAP small_bitmap() {
    BITMAPINFO bi{};
    bi.bmiHeader.biWidth = 4;
    // The negative height makes the rows run from the top down, so the first four values below are
    // the top row. With a positive height the picture would be upside down.
    bi.bmiHeader.biHeight = -3;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP b = CreateDIBSection(HDC(), &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    const std::uint32_t W = 0xFFFFFF, B = 0x000000, G = 0x808080;
    // The rows are B W W G, then W B W W, then all white, which puts the shape that DrawState
    // should find at (0, 0), (3, 0) and (1, 1). At 32 bits a row has no padding, so the twelve
    // values can be copied in one go.
    const std::uint32_t px[12] = {B, W, W, G, W, B, W, W, W, W, W, W};
    std::copy(px, px + 12, static_cast<std::uint32_t*>(bits));
    // The pixels belong to the bitmap and go with it; the caller has to call DeleteObject on the
    // handle.
    return b;
}

TEST(UserDrawingTest, DrawStateBitmapNormalMonoAndDisabled) {
    HBITMAP bmp = small_bitmap();
    Canvas cv(7, 5);
    {
        cv.fill(pixel_of(GetSysColor(COLOR_3DFACE)));
        // The handle travels as its id inside the LPARAM. With a size of 0 x 0 the bitmap keeps
        // its own 4 x 3, so its pixel (3, 0) lands at (4, 1). White is copied like any other
        // colour in the normal state.
        EXPECT_TRUE(DrawState(cv.dc, HBRUSH(), nullptr, LPARAM(bmp.id), 0, 1, 1, 0, 0, DST_BITMAP));
        EXPECT_EQ(cv.px(1, 1) & 0xFFFFFF, 0u);
        EXPECT_EQ(cv.px(2, 1) & 0xFFFFFF, 0xFFFFFFu);
        EXPECT_EQ(cv.px(4, 1) & 0xFFFFFF, 0x808080u);
    }
    {
        // Embossed: every non-white pixel is highlight one step down-right, shadow on top.
        cv.fill(pixel_of(GetSysColor(COLOR_3DFACE)));
        EXPECT_TRUE(DrawState(cv.dc, HBRUSH(), nullptr, LPARAM(bmp.id), 0, 1, 1, 0, 0,
                              DST_BITMAP | DSS_DISABLED));
        // Shadow falls on (1, 1), (4, 1) and (2, 2), and highlight on (2, 2), (5, 2) and (3, 3).
        // They meet at (2, 2), which must be S: drawing the highlight last would turn it into H.
        EXPECT_PICTURE(cv, {"FFFFFFF", "FSFFSFF", "FFSFFHF", "FFFHFFF", "FFFFFFF"});
    }
    {
        cv.fill(marker);
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        // A size smaller than the bitmap cuts it and does not squeeze it: source pixel (1, 1)
        // still lands at (1, 1), and the grey one at (3, 0) falls away because cx is 3.
        EXPECT_TRUE(DrawState(cv.dc, red, nullptr, LPARAM(bmp.id), 0, 0, 0, 3, 2, DST_BITMAP | DSS_MONO));
        EXPECT_EQ(cv.px(0, 0) & 0xFFFFFF, 0xFF0000u);
        EXPECT_EQ(cv.px(1, 1) & 0xFFFFFF, 0xFF0000u);
        EXPECT_EQ(cv.px(1, 0) & 0xFFFFFF, marker);  // white drops out
        EXPECT_EQ(cv.px(3, 0) & 0xFFFFFF, marker);  // outside cx
        EXPECT_EQ(cv.px(1, 2) & 0xFFFFFF, marker);  // outside cy
        DeleteObject(red);
        // A system-colour brush given as its index + 1.
        cv.fill(marker);
        // The index is raised by one because a handle of 0 means no brush, which would select the
        // text colour; without the shift, system colour 0 could not be named.
        EXPECT_TRUE(DrawState(cv.dc, HBRUSH(COLOR_3DSHADOW + 1), nullptr, LPARAM(bmp.id), 0, 0, 0, 0, 0,
                              DST_BITMAP | DSS_MONO));
        // The grey pixel comes out in the full brush colour just like the black one: a bitmap
        // pixel is either in the shape or not, however light it is.
        EXPECT_EQ(picture(cv)[0], "S..S...");
    }
    DeleteObject(bmp);
}

TEST(UserDrawingTest, DrawStateIconSilhouettes) {
    // A 2 x 2 icon: one transparent pixel, one white, one black and one half-transparent
    // blue (alpha icon).
    BITMAPINFO bi{};
    bi.bmiHeader.biWidth = 2;
    bi.bmiHeader.biHeight = -2;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP color = CreateDIBSection(HDC(), &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    auto* px = static_cast<std::uint32_t*>(bits);
    px[0] = 0x00000000;  // transparent
    px[1] = 0xFFFFFFFF;  // opaque white
    px[2] = 0xFF000000;  // opaque black
    px[3] = 0x80000080;  // blue at alpha 128 (premultiplied form not needed: straight)
    HBITMAP mask = CreateBitmap(2, 2, 1, 1, nullptr);
    ICONINFO ii;
    ii.hbmColor = color;
    ii.hbmMask = mask;
    // CreateIconIndirect makes its own copies of the two bitmaps, so the test still owns them and
    // deletes them separately from the icon at the end.
    HICON icon = CreateIconIndirect(&ii);
    ASSERT_TRUE(icon);

    Canvas cv(3, 3);
    cv.fill(marker);
    // A system colour brush belongs to the system, so unlike the red brush of the bitmap test it
    // is not deleted.
    HBRUSH shadow = GetSysColorBrush(COLOR_3DSHADOW);
    // The tree's disabled node icon: a one-colour silhouette in the button shadow.
    EXPECT_TRUE(DrawState(cv.dc, shadow, nullptr, LPARAM(icon.id), 0, 0, 0, 2, 2, DST_ICON | DSS_MONO));
    EXPECT_EQ(cv.px(0, 0) & 0xFFFFFF, marker);
    EXPECT_EQ(cv.px(1, 0) & 0xFFFFFF, marker);  // white shows as nothing
    // The black pixel is fully covered and takes the shadow colour itself, 160 or 0xA0 in each
    // channel.
    EXPECT_EQ(cv.px(0, 1) & 0xFFFFFF, 0xA0A0A0u);
    // Half covered: halfway between the marker and the shadow, within rounding.
    const std::uint32_t half = cv.px(1, 1);
    for (int sh : {0, 8, 16}) {
        // The blue of the icon must not show, as its alpha alone decides the mix. For the top
        // channel the marker has 0x12 = 18, so (18 + 160) / 2 = 89 is wanted. The tolerance of 2
        // is needed because alpha 128 out of 255 is slightly more than half.
        const int m = int((marker >> sh) & 0xFF), want = (m + 0xA0) / 2;
        EXPECT_NEAR(int((half >> sh) & 0xFF), want, 2) << sh;
    }
    // Normal state: the icon itself.
    cv.fill(marker);
    // Without a given size the icon keeps its own 2 x 2, moved to (1, 1). White is drawn here,
    // although the silhouette above left it out.
    EXPECT_TRUE(DrawState(cv.dc, HBRUSH(), nullptr, LPARAM(icon.id), 0, 1, 1, 0, 0, DST_ICON));
    EXPECT_EQ(cv.px(1, 1) & 0xFFFFFF, marker);
    EXPECT_EQ(cv.px(2, 1) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(cv.px(1, 2) & 0xFFFFFF, 0u);
    DestroyIcon(icon);
    DeleteObject(color);
    DeleteObject(mask);
}

TEST(UserDrawingTest, DrawStateTextMatchesTwoDrawTexts) {
    HFONT font = CreateFont(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Tahoma");
    const char* text = "&Salvar çá";
    // The expected picture is built by hand with DrawText on a second canvas, so the test depends
    // on no particular glyph shapes, just on both ways giving the same pixels.
    Canvas got(80, 20), want(80, 20);
    for (Canvas* c : {&got, &want}) {
        c->fill(pixel_of(GetSysColor(COLOR_3DFACE)));
        SelectObject(c->dc, font);
        // The opaque mode with a red background is a trap: had DrawState kept the DC's mode, red
        // boxes would appear behind the text and the comparison would fail.
        SetBkMode(c->dc, OPAQUE);  // DrawState draws text transparently whatever the mode
        SetBkColor(c->dc, RGB(255, 0, 0));
    }
    // A wdata of 0 means that the text runs to its NUL, so the accented letters, which take more
    // than one byte in UTF-8, are included.
    EXPECT_TRUE(DrawState(got.dc, HBRUSH(), nullptr, LPARAM(text), 0, 3, 2, 0, 0,
                          DST_PREFIXTEXT | DSS_DISABLED));
    SetBkMode(want.dc, TRANSPARENT);
    RECT m{0, 0, 0, 0};
    // DT_CALCRECT draws nothing and just sets the right and bottom of m to the size of the text,
    // from which both rectangles below are made.
    DrawText(want.dc, text, -1, &m, DT_CALCRECT | DT_SINGLELINE);
    // The highlight copy comes first at (4, 3) and the shadow copy after it at (3, 2). The order
    // matters where glyphs overlap, since the later copy has to end up on top.
    SetTextColor(want.dc, GetSysColor(COLOR_3DHIGHLIGHT));
    RECT a{4, 3, 4 + m.right, 3 + m.bottom};
    DrawText(want.dc, text, -1, &a, DT_SINGLELINE);
    SetTextColor(want.dc, GetSysColor(COLOR_3DSHADOW));
    RECT b{3, 2, 3 + m.right, 2 + m.bottom};
    DrawText(want.dc, text, -1, &b, DT_SINGLELINE);
    bool inked = false;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 80; ++x) {
            // ASSERT stops at the first differing pixel, which spares the log up to 1600 failures
            // for one shifted glyph.
            ASSERT_EQ(got.px(x, y), want.px(x, y)) << x << "," << y;
            // Two blank canvases would be equal too, so at least one pixel in the full shadow
            // colour has to be found.
            inked = inked || (got.px(x, y) & 0xFFFFFF) == 0xA0A0A0u;
        }
    EXPECT_TRUE(inked);
    // DrawState changes the mode and text colour while it works and has to put both back. The text
    // colour was never set on this DC, so it must be the default black.
    EXPECT_EQ(GetBkMode(got.dc), OPAQUE);
    EXPECT_EQ(GetTextColor(got.dc), RGB(0, 0, 0));

    // A length in characters: only "&Sal" (prefix text: "Sal" with S underlined) in the
    // text colour; DST_TEXT takes "&" literally. The text need not end there.
    for (UINT type : {DST_TEXT, DST_PREFIXTEXT}) {
        got.fill(0xFFFFFF);
        want.fill(0xFFFFFF);
        SetTextColor(got.dc, RGB(0, 0, 128));
        // The length of 4 counts the ampersand: the prefix type shows the three letters "Sal", the
        // plain type all four characters. DT_NOPREFIX gives the same difference on the expected
        // side.
        EXPECT_TRUE(DrawState(got.dc, HBRUSH(), nullptr, LPARAM(text), 4, 0, 0, 0, 0, type));
        SetTextColor(want.dc, RGB(0, 0, 128));
        RECT r{0, 0, 80, 20};
        DrawText(want.dc, text, 4, &r, DT_SINGLELINE | (type == DST_TEXT ? DT_NOPREFIX : 0));
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 80; ++x) ASSERT_EQ(got.px(x, y), want.px(x, y)) << type << ":" << x << "," << y;
    }
    // A font must not be deleted while a DC still has it selected, so both canvases get the stock
    // font back first.
    for (Canvas* c : {&got, &want}) SelectObject(c->dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
}

// A one-pixel cross through the middle of the area, drawn from (0, 0) as the callback contract
// asks. For 3 x 3 the bars are row 1 and column 1, since 3 / 2 = 1.
BOOL draw_cross(HDC dc, LPARAM, WPARAM, int cx, int cy) {
    HBRUSH black = HBRUSH(GetStockObject(BLACK_BRUSH));
    RECT h{0, cy / 2, cx, cy / 2 + 1}, v{cx / 2, 0, cx / 2 + 1, cy};
    FillRect(dc, &h, black);
    FillRect(dc, &v, black);
    return TRUE;
}

TEST(UserDrawingTest, DrawStateComplexCallback) {
    Canvas cv(6, 6);
    cv.fill(marker);
    // The callback knows nothing of the position (1, 1), so the cross appears with its centre at
    // (2, 2) only if DrawState itself moves the drawing there.
    EXPECT_TRUE(DrawState(cv.dc, HBRUSH(), draw_cross, 0, 0, 1, 1, 3, 3, DST_COMPLEX));
    EXPECT_PICTURE(cv, {"......", "..#...", ".###..", "..#...", "......", "......"});
    POINT org;
    GetViewportOrgEx(cv.dc, &org);
    // Whatever was done to place the callback's drawing must be undone, or later drawing on this
    // DC would be shifted.
    EXPECT_EQ(org, (POINT{0, 0}));
    cv.fill(pixel_of(GetSysColor(COLOR_3DFACE)));
    EXPECT_TRUE(DrawState(cv.dc, HBRUSH(), draw_cross, 0, 0, 1, 1, 3, 3, DST_COMPLEX | DSS_DISABLED));
    // The shape is what the callback painted; the pixels it left alone do not count. Of the five
    // highlight pixels, those at (3, 2) and (2, 3) are covered by the shadow cross, which leaves
    // (3, 3), (4, 3) and (3, 4).
    EXPECT_PICTURE(cv, {"FFFFFF", "FFSFFF", "FSSSFF", "FFSHHF", "FFFHFF", "FFFFFF"});
}

TEST(UserDrawingTest, DrawStateRefusals) {
    Canvas cv(4, 4);
    EXPECT_FALSE(DrawState(HDC(), HBRUSH(), nullptr, LPARAM("a"), 0, 0, 0, 0, 0, DST_TEXT));
    EXPECT_FALSE(DrawState(cv.dc, HBRUSH(), nullptr, 0, 0, 0, 0, 0, 0, DST_TEXT));
    // An id that names no object must be refused both when the size has to be asked from the
    // picture, as here, and when it is given, as in the next call.
    EXPECT_FALSE(DrawState(cv.dc, HBRUSH(), nullptr, LPARAM(0x7777777), 0, 0, 0, 0, 0, DST_ICON));
    EXPECT_FALSE(DrawState(cv.dc, HBRUSH(), nullptr, LPARAM(0x7777777), 0, 0, 0, 2, 2, DST_BITMAP | DSS_MONO));
    EXPECT_FALSE(DrawState(cv.dc, HBRUSH(), nullptr, 0, 0, 0, 0, 2, 2, DST_COMPLEX));
    EXPECT_FALSE(DrawState(cv.dc, HBRUSH(), draw_cross, 0, 0, 0, 0, -1, 2, DST_COMPLEX));
    // 100000 x 100000 is ten thousand million pixels, more than a 32-bit count can hold, so the
    // size has to be refused and not wrapped round to a small number.
    EXPECT_FALSE(DrawState(cv.dc, HBRUSH(), draw_cross, 0, 0, 0, 0, 100000, 100000, DST_COMPLEX | DSS_MONO));
    EXPECT_FALSE(DrawState(cv.dc, HBRUSH(), nullptr, 0, 0, 0, 0, 0, 0, 9));
    // A bitmap still selected in another DC cannot be drawn.
    EXPECT_FALSE(DrawState(cv.dc, HBRUSH(), nullptr, LPARAM(cv.bmp.id), 0, 0, 0, 0, 0, DST_BITMAP));
}

// ---- TransparentBlt -------------------------------------------------------------------

TEST(UserDrawingTest, TransparentBltLeavesTheKeyOutAndStretches) {
    // The key has equal red and blue, so this pixel value and RGB(255, 0, 255) are the same number
    // in both byte orders.
    const std::uint32_t K = 0xFF00FF, A = 0x112233, B = 0x445566;
    Canvas src(3, 2), dst(7, 5);
    src.px(0, 0) = A; src.px(1, 0) = K; src.px(2, 0) = B;
    src.px(0, 1) = K; src.px(1, 1) = B | 0x80000000u; src.px(2, 1) = K;
    dst.fill(marker);
    EXPECT_TRUE(TransparentBlt(dst.dc, 1, 1, 3, 2, src.dc, 0, 0, 3, 2, RGB(255, 0, 255)));
    EXPECT_EQ(dst.px(1, 1), A);
    EXPECT_EQ(dst.px(2, 1), marker);
    EXPECT_EQ(dst.px(3, 1), B);
    EXPECT_EQ(dst.px(1, 2), marker);
    EXPECT_EQ(dst.px(2, 2), B | 0x80000000u);  // the whole pixel goes across, as in a blit
    EXPECT_EQ(dst.px(3, 2), marker);

    // Doubled: each source pixel covers 2 x 2.
    dst.fill(marker);
    // Destination pixel x reads source pixel x / 2, and likewise down. The canvas is one column
    // and one row larger than the 6 x 4 target, so writing too far would show as well.
    EXPECT_TRUE(TransparentBlt(dst.dc, 0, 0, 6, 4, src.dc, 0, 0, 3, 2, RGB(255, 0, 255)));
    const char* want[] = {"AA..BB.", "AA..BB.", "..BB...", "..BB...", "......."};
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) {
            const char w = want[y][x];
            // The lower B pixel carries a set top byte that is copied along with it, so the
            // colours are compared without that byte.
            const std::uint32_t p = dst.px(x, y) & 0xFFFFFF;
            EXPECT_EQ(p, w == 'A' ? A : w == 'B' ? B : marker) << x << "," << y;
        }

    // Shrunk: destination pixel centres pick source pixels 0 and 2 of the top row.
    dst.fill(marker);
    // Centre 0.5 scales by 3 / 2 to 0.75 and picks source pixel 0; centre 1.5 scales to 2.25 and
    // picks pixel 2. The key pixel between them is never read.
    EXPECT_TRUE(TransparentBlt(dst.dc, 0, 0, 2, 1, src.dc, 0, 0, 3, 1, RGB(255, 0, 255)));
    EXPECT_EQ(dst.px(0, 0), A);
    EXPECT_EQ(dst.px(1, 0), B);
    // The key of another colour leaves everything in.
    dst.fill(marker);
    EXPECT_TRUE(TransparentBlt(dst.dc, 0, 0, 3, 2, src.dc, 0, 0, 3, 2, RGB(1, 2, 3)));
    // With another key, the former key colour is an ordinary pixel and is copied.
    EXPECT_EQ(dst.px(1, 0), K);
}

TEST(UserDrawingTest, TransparentBltEdges) {
    Canvas src(2, 2), dst(4, 4);
    src.fill(0x00FF00);
    src.px(1, 1) = 0x0000FF;
    dst.fill(marker);
    // Negative and empty sizes are refused; so are bad DCs.
    EXPECT_FALSE(TransparentBlt(dst.dc, 0, 0, -2, 2, src.dc, 0, 0, 2, 2, 0));
    EXPECT_FALSE(TransparentBlt(dst.dc, 0, 0, 2, 2, src.dc, 0, 0, 0, 2, 0));
    EXPECT_FALSE(TransparentBlt(HDC(), 0, 0, 2, 2, src.dc, 0, 0, 2, 2, 0));
    EXPECT_FALSE(TransparentBlt(dst.dc, 0, 0, 2, 2, HDC(), 0, 0, 2, 2, 0));
    // A source rectangle partly off the source copies what exists.
    EXPECT_TRUE(TransparentBlt(dst.dc, 0, 0, 3, 3, src.dc, 0, 0, 3, 3, RGB(0, 255, 0)));
    EXPECT_EQ(dst.px(1, 1), 0x0000FFu);
    EXPECT_EQ(dst.px(0, 0), marker);
    EXPECT_EQ(dst.px(2, 2), marker);
    // Clipped by the destination and offset by its viewport.
    SetViewportOrgEx(dst.dc, 3, 3, nullptr);
    dst.fill(marker);
    EXPECT_TRUE(TransparentBlt(dst.dc, 0, 0, 4, 4, src.dc, 0, 0, 2, 2, RGB(0, 255, 0)));
    EXPECT_EQ(dst.px(3, 3), marker);  // source (0, 0) is the key
    // Now the upper left half is cut off: device (0, 0) is logical (2, 2), which reads source 2 /
    // 2 = 1 on both axes, the one pixel that is not the key. Device (2, 2) is logical (4, 4), just
    // past the target.
    SetViewportOrgEx(dst.dc, -2, -2, nullptr);
    dst.fill(marker);
    EXPECT_TRUE(TransparentBlt(dst.dc, 0, 0, 4, 4, src.dc, 0, 0, 2, 2, RGB(0, 255, 0)));
    EXPECT_EQ(dst.px(0, 0), 0x0000FFu);
    EXPECT_EQ(dst.px(1, 1), 0x0000FFu);
    EXPECT_EQ(dst.px(2, 2), marker);
}

TEST(UserDrawingTest, TransparentBltOntoItselfAndFromMonochrome) {
    Canvas c(4, 1);
    c.px(0, 0) = 0x0000FF; c.px(1, 0) = 0x00FF00; c.px(2, 0) = 0xFF0000; c.px(3, 0) = 0x00FF00;
    // Shifting right by one reads the pixels as they were.
    EXPECT_TRUE(TransparentBlt(c.dc, 1, 0, 3, 1, c.dc, 0, 0, 3, 1, RGB(0, 0, 0)));
    EXPECT_EQ(c.px(1, 0), 0x0000FFu);
    EXPECT_EQ(c.px(2, 0), 0x00FF00u);
    EXPECT_EQ(c.px(3, 0), 0xFF0000u);

    // A monochrome bitmap: the key names its black or white, the rest takes the
    // destination's text (0 bits) or background (1 bits) colour.
    const BYTE bits[2] = {0x40, 0};  // row 0: 0 1 0 0
    HBITMAP mono = CreateBitmap(4, 1, 1, 1, bits);
    HDC mem = CreateCompatibleDC(HDC());
    HGDIOBJ old = SelectObject(mem, mono);
    Canvas d(4, 1);
    d.fill(marker);
    SetTextColor(d.dc, RGB(255, 0, 0));
    SetBkColor(d.dc, RGB(0, 0, 255));
    // The black key leaves out the 0 bits, so the red text colour must not appear anywhere; the
    // single 1 bit is drawn in the blue background colour of the destination.
    EXPECT_TRUE(TransparentBlt(d.dc, 0, 0, 4, 1, mem, 0, 0, 4, 1, RGB(0, 0, 0)));
    EXPECT_EQ(d.px(0, 0) & 0xFFFFFF, marker);
    EXPECT_EQ(d.px(1, 0) & 0xFFFFFF, 0x0000FFu);
    // The bitmap has to leave the DC before it is deleted, so the old object is selected back
    // first.
    SelectObject(mem, old);
    DeleteObject(mono);
    DeleteDC(mem);
}

// ---- visual styles --------------------------------------------------------------------

TEST(UserDrawingTest, NoVisualStyle) {
    EXPECT_FALSE(IsThemeActive());
    EXPECT_FALSE(IsAppThemed());
    // The answer does not depend on the class name: known names in either case and an empty one
    // all give a null theme.
    for (const char* cls : {"Button", "TREEVIEW", ""}) EXPECT_FALSE(OpenThemeData(HWND(), cls));
    Canvas cv(4, 4);
    cv.fill(marker);
    RECT r{0, 0, 4, 4};
    // The call is made with the null theme that OpenThemeData hands out. It has to report failure,
    // so that callers go on to their classic drawing, and the last check makes sure that it
    // painted nothing before failing.
    EXPECT_NE(DrawThemeBackground(HTHEME(), cv.dc, 3, 5, &r, &r), S_OK);
    EXPECT_EQ(CloseThemeData(HTHEME()), E_HANDLE);
    EXPECT_EQ(cv.px(0, 0), marker);
}

}  // namespace
}  // namespace win
