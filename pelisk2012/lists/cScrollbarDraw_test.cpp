// The scroll bar's pixels come from its skin strips: the painter's slices and centring, and
// the states the control picks for each part.
#include "pelisk2012/lists/cScrollbarDraw.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "pelisk2012/lists/USScrollBar.h"
#include "pelisk2012/resources/resources.h"
#include "platform/gdi/gdi_testing.h"
#include "platform/user/user_testing.h"
#include "platform/vb/form.h"

namespace {

namespace t = win::testing;
using pelisk::cScrollbarDraw;
using pelisk::USScrollBar;

constexpr win::COLORREF magenta = win::RGB(255, 0, 255);

// The strips, read straight from the resources.
class Strips {
public:
    Strips() {
        for (const char* name : cScrollbarDraw::strip_names) {
            win::HBITMAP b = pelisk::resources::load_bitmap(std::string_view(name));
            win::HDC dc = win::CreateCompatibleDC(win::HDC{});
            win::SelectObject(dc, b);
            dcs_[name] = {dc, b};
        }
    }
    ~Strips() {
        for (auto& [name, e] : dcs_) {
            win::DeleteDC(e.first);
            win::DeleteObject(e.second);
        }
    }
    win::COLORREF px(const char* name, int x, int y) const { return win::GetPixel(dcs_.at(name).first, x, y); }
    // A button's pixel: the glyph where it is not magenta, else the face.
    win::COLORREF button(const char* face, const char* glyph, int x, int y) const {
        win::COLORREF g = px(glyph, x, y);
        return g != magenta ? g : px(face, x, y);
    }

private:
    std::map<std::string, std::pair<win::HDC, win::HBITMAP>> dcs_;
};

// A white 32-bpp canvas to draw on.
class Canvas : win::testing::Canvas {
public:
    Canvas(int w, int h) : win::testing::Canvas(w, h) { fill(0x00FFFFFFu); }
    win::HDC dc() const { return win::testing::Canvas::dc; }
    win::COLORREF px(int x, int y) const { return win::GetPixel(win::testing::Canvas::dc, x, y); }
};

// The first row of a grip drawn into a thumb: the row whose pixels differ from the thumb
// column's plain colour.
int grip_top(const Canvas& c, int x, int from, int to, win::COLORREF plain) {
    for (int y = from; y < to; ++y)
        if (c.px(x, y) != plain) return y;
    return -1;
}

TEST(ScrollBarPainter, GripCentresWithHalvesToEvenAndNeedsSixteenPixels) {
    Strips s;
    auto draw = cScrollbarDraw::create();
    ASSERT_TRUE(draw);
    const win::COLORREF face = s.px("SCRTHUMBV", 8, 7);
    struct Case {
        int top, bottom, grip;
    } cases[] = {{18, 33, -1}, {18, 34, 21}, {18, 43, 26}, {19, 44, 26}};
    for (const Case& k : cases) {
        Canvas c(17, 60);
        draw->DrawBar(c.dc(), 0, 0, {0, k.top, 17, k.bottom});
        // The grip's first line is row 2 of its frame.
        int first_line = grip_top(c, 8, k.top + 3, k.bottom - 3, face);
        EXPECT_EQ(first_line, k.grip < 0 ? -1 : k.grip + 2) << k.top << ".." << k.bottom;
        if (k.grip >= 0) {
            for (int gy = 0; gy < 10; ++gy)
                for (int gx = 0; gx < 9; ++gx) {
                    win::COLORREF g = s.px("SCRGRIPV", gx, gy);
                    if (g != magenta) ASSERT_EQ(c.px(4 + gx, k.grip + gy), g) << gx << "," << gy;
                }
        }
    }
    // A horizontal thumb: the grip centred across x.
    Canvas h(60, 17);
    draw->DrawBar(h.dc(), 1, 0, {18, 0, 43, 17});
    EXPECT_EQ(h.px(26 + 2, 4 + 1), s.px("SCRGRIPH", 2, 1));
}

TEST(ScrollBarPainter, WiderBarsStretchTheMiddleAndCentreTheGlyph) {
    Strips s;
    auto draw = cScrollbarDraw::create();
    Canvas c(25, 18);
    draw->DrawTopLeftButton(c.dc(), 0, 0, {0, 0, 25, 18});
    // Edge columns copied, the middle column stretched over 19 columns.
    EXPECT_EQ(c.px(0, 9), s.px("SCRARROWV", 0, 9));
    EXPECT_EQ(c.px(24, 9), s.px("SCRARROWV", 16, 9));
    EXPECT_EQ(c.px(3, 1), s.px("SCRARROWV", 3, 1));
    EXPECT_EQ(c.px(21, 1), s.px("SCRARROWV", 13, 1));
    // The glyph lands at x = 4: the triangle's point, column 8 of the frame, at 12.
    EXPECT_EQ(c.px(12, 7), s.px("SCRARROWVT", 8, 7));
    EXPECT_EQ(c.px(11, 7), s.px("SCRARROWV", 8, 7));
    EXPECT_EQ(c.px(9, 10), s.px("SCRARROWVT", 5, 10));
    EXPECT_EQ(c.px(8, 10), s.px("SCRARROWV", 8, 10));
    // A face is 18 pixels along whatever the button's length: a 10-long button still gets 18.
    Canvas d(17, 30);
    draw->DrawBottomRightButton(d.dc(), 0, 0, {0, 5, 17, 15});
    EXPECT_EQ(d.px(8, 5 + 17), s.button("SCRARROWV", "SCRARROWVB", 8, 17));
    EXPECT_EQ(d.px(8, 5 + 18), win::RGB(255, 255, 255));
}

TEST(ScrollBarPainter, TrackStretchesItsFrameRows) {
    Strips s;
    auto draw = cScrollbarDraw::create();
    Canvas c(17, 40);
    draw->DrawBack(c.dc(), 0, 1, {0, 5, 17, 35});
    for (int x = 0; x < 17; ++x) {
        EXPECT_EQ(c.px(x, 5), s.px("SCRBACKV", x, 2)) << x;
        EXPECT_EQ(c.px(x, 34), s.px("SCRBACKV", x, 3)) << x;
    }
    EXPECT_EQ(c.px(8, 4), win::RGB(255, 255, 255));
    EXPECT_EQ(c.px(8, 35), win::RGB(255, 255, 255));
    Canvas h(40, 17);
    draw->DrawBack(h.dc(), 1, 0, {5, 0, 35, 17});
    for (int y = 0; y < 17; ++y) EXPECT_EQ(h.px(20, y), s.px("SCRBACKH", 0, y)) << y;
}

// ---- the control's states ---------------------------------------------------------------

class ScrollBarLook : public ::testing::Test {
protected:
    void SetUp() override {
        t::reset_window_manager();
        USScrollBar::register_class();
        dir_ = std::filesystem::temp_directory_path() / ("pelisk_scrollbar_look_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        for (vb::Form* f : vb::Forms()) f->Unload();
        t::reset_window_manager();
        std::filesystem::remove_all(dir_);
    }
    // One vertical bar of 17 pixels by `height`, with extra keys.
    USScrollBar& show(int height, const std::string& keys = "") {
        std::string text = "PeliskForm 1\nBegin Form FLook\n ClientWidth = 3000\n ClientHeight = 4500\n"
                           " Begin USScrollBar Bar\n  Left = 300\n  Top = 300\n  Width = 255\n  Height = " +
                           std::to_string(height * 15) + "\n" + keys +
                           " End\n Begin PictureBox picLonge\n  Left = 1500\n  Top = 300\n  Width = 300\n  Height = 300\n"
                           " End\nEnd\n";
        auto p = (dir_ / "FLook.form").string();
        std::ofstream(p, std::ios::binary) << text;
        form_ = com::make_ref<vb::Form>();
        form_->form_file(p);
        form_->Show();
        t::pump();
        return static_cast<USScrollBar&>(form_->controls().Item("Bar"));
    }
    static void mouse(USScrollBar& b, int x, int y, bool press = false) {
        win::POINT p = t::screen_point(b.hWnd(), x, y);
        t::move_mouse(p.x, p.y);
        if (press) t::press(p.x, p.y);
        t::pump();
    }
    static win::COLORREF px(const USScrollBar& b, int x, int y) { return t::surface_pixel(b.hWnd(), x, y); }
    // Compares a button of the 17-wide bar with its frame: face and glyph of state s.
    void expect_button(const USScrollBar& b, bool top, int s, int y_from, const char* what) {
        const char* glyph = top ? "SCRARROWVT" : "SCRARROWVB";
        for (int y = 0; y < 18; ++y)
            for (int x = 0; x < 17; ++x)
                ASSERT_EQ(px(b, x, y_from + y), strips_.button("SCRARROWV", glyph, x, 18 * s + y))
                    << what << " state " << s << " at " << x << "," << y;
    }
    void expect_thumb_frame(const USScrollBar& b, int s, int top, const char* what) {
        for (int y = 0; y < 15; ++y)
            for (int x = 0; x < 17; ++x)
                ASSERT_EQ(px(b, x, top + y), strips_.px("SCRTHUMBV", 17 * s + x, y)) << what << " at " << x << "," << y;
    }
    Strips strips_;
    com::Ref<vb::Form> form_;
    std::filesystem::path dir_;
};

TEST_F(ScrollBarLook, ButtonsShowEveryStateFromTheirFrames) {
    USScrollBar& b = show(200);
    expect_button(b, true, 0, 0, "idle");
    expect_button(b, false, 0, 182, "idle");
    mouse(b, 8, 100);  // inside, over the track: both buttons in state 1
    expect_button(b, true, 1, 0, "inside");
    expect_button(b, false, 1, 182, "inside");
    mouse(b, 8, 5);  // the top button hot
    expect_button(b, true, 2, 0, "hot");
    expect_button(b, false, 1, 182, "beside the hot one");
    mouse(b, 8, 5, true);  // pressed: the hover flag goes, the pressed look shows
    expect_button(b, true, 3, 0, "pressed");
    mouse(b, 8, 100);  // held, moved off: state 1 until the release
    expect_button(b, true, 1, 0, "held off");
    b.Enabled(false);
    t::pump();
    expect_button(b, true, 4, 0, "disabled");
    expect_button(b, false, 4, 182, "disabled");
}

TEST_F(ScrollBarLook, ThumbShowsEveryStateAndTheDisabledOneHasNoGrip) {
    USScrollBar& b = show(51, "  Max = 5\n");  // track 18..33: the thumb fills it, 15 long
    ASSERT_EQ(b.state().m_ThumbLen, 15);
    expect_thumb_frame(b, 0, 18, "normal");
    mouse(b, 8, 40);
    mouse(b, 8, 25);
    ASSERT_TRUE(b.state().m_ThumbHot);
    expect_thumb_frame(b, 1, 18, "hot");
    mouse(b, 8, 25, true);
    expect_thumb_frame(b, 2, 18, "pressed");
    b.Enabled(false);
    t::pump();
    expect_thumb_frame(b, 3, 18, "disabled");

    USScrollBar& g = show(68, "  Max = 10\n");  // a thumb of 16 from 18 to 34 has a grip at 21
    ASSERT_EQ(g.state().m_ThumbLen, 16);
    EXPECT_EQ(px(g, 4 + 1, 21 + 2), strips_.px("SCRGRIPV", 1, 2));
    g.Enabled(false);
    t::pump();
    const win::COLORREF pale = strips_.px("SCRTHUMBV", 17 * 3 + 8, 7);
    for (int y = 19; y < 31; ++y) EXPECT_EQ(px(g, 5, y), pale) << y;
}

TEST_F(ScrollBarLook, PressedTrackAndDisabledTrack) {
    USScrollBar& b = show(200);
    mouse(b, 8, 150, true);  // below the thumb: that half of the track pressed
    ASSERT_TRUE(b.state().m_TrackAfterDown);
    const int after = b.state().m_rcTrackAfter.top;
    for (int x = 0; x < 17; ++x) EXPECT_EQ(px(b, x, after + 1), strips_.px("SCRBACKV", x, 2)) << x;
    EXPECT_EQ(px(b, 8, b.state().m_rcTrackBefore.top), strips_.px("SCRBACKV", 8, 0));
    b.Enabled(false);  // disabled: the normal track whatever the flags say
    t::pump();
    EXPECT_EQ(px(b, 8, after + 1), strips_.px("SCRBACKV", 8, 0));
}

TEST_F(ScrollBarLook, HalvedShortBarOverdrawsTheFirstFaceWithTheSecond) {
    USScrollBar& b = show(30);
    for (int y = 0; y < 15; ++y) EXPECT_EQ(px(b, 8, y), strips_.button("SCRARROWV", "SCRARROWVT", 8, y)) << y;
    for (int y = 15; y < 30; ++y)
        EXPECT_EQ(px(b, 8, y), strips_.button("SCRARROWV", "SCRARROWVB", 8, y - 15)) << y;
}

}  // namespace
