// The image-list page's thumbnail strip: a one-image scroll equals a full redraw, clicks and
// keys move the highlight, dragging reorders (threshold, slots, the auto-scroll timer on the
// virtual clock), and the sample area fits and centres the image.
#include "pelisk2012/propertypages/ppgImageList_testing.h"

namespace {

using namespace ppg_image_list_testing;

class StripTest : public ImageListPage {
protected:
    // A list whose images do not fill their cells, half of them partly transparent, so that
    // what a scroll leaves behind would show.
    pelisk::cImageList& mixed_list(int n, int size) {
        auto list = lists().Add(size, size, "Mista");
        for (int i = 1; i <= n; ++i) {
            auto c = colour_of(i);
            if (i % 2 == 0) c = {c[0] / 2, c[1] / 2, c[2] / 2, 128};
            il::add(*list->Images(), *il::solid(size, size, c));
        }
        return *list;
    }
    // What the strip shows now, then what a full redraw at the same position shows.
    void expect_equal_to_full_redraw() {
        const auto incremental = strip_pixels();
        page().DrawThumbnails();
        EXPECT_EQ(strip_pixels(), incremental) << "at position " << page().picScroll().Value();
    }
    void shown() {
        page().Show();
        t::pump();
    }
    void press_strip(int x, int y = 10) {
        const win::POINT pt = t::screen_point(page().picImages().hWnd(), x, y);
        t::press(pt.x, pt.y);
        t::pump();
    }
    void move_strip(int x, int y = 10) {
        const win::POINT pt = t::screen_point(page().picImages().hWnd(), x, y);
        t::move_mouse(pt.x, pt.y);
        t::pump();
    }
    void release_strip(int x, int y = 10) {
        const win::POINT pt = t::screen_point(page().picImages().hWnd(), x, y);
        t::release(pt.x, pt.y);
        t::pump();
    }
    void advance(std::uint32_t ms) {
        t::headless_display().advance(ms);
        t::pump();
    }
};

TEST_F(StripTest, OneImageScrollEqualsAFullRedraw) {
    for (int size : {20, 32, 48}) {
        SCOPED_TRACE(size);
        lists().Clear();
        mixed_list(20, size);
        auto& p = open();
        auto& bar = p.picScroll();
        ASSERT_EQ(bar.Max(), 12);
        // Highlight image 3, then step right to the end and back, one image at a time: the
        // highlight leaves the strip on the left and comes back.
        p.picImages_MouseDown(1, 0, 70, 5);
        ASSERT_EQ(p.selected_index(), 3);
        for (int v = 2; v <= 12; ++v) {
            bar.Value(v);
            expect_equal_to_full_redraw();
        }
        for (int v = 11; v >= 1; --v) {
            bar.Value(v);
            expect_equal_to_full_redraw();
        }
        site_->close();
    }
}

TEST_F(StripTest, StepsMoveTheFocusRectangleWithTheCells) {
    mixed_list(12, 32);
    auto& p = open();
    auto& bar = p.picScroll();
    const win::HWND strip = p.picImages().hWnd();
    // Image 1 highlighted in cell 0: one step right shifts it out with its rectangle.
    const win::COLORREF dotted = client_pixel(strip, 0, 0);
    bar.Value(2);
    const auto after_right = strip_pixels();
    p.DrawThumbnails();
    EXPECT_EQ(strip_pixels(), after_right);
    // One step back draws the rectangle anew in cell 0.
    bar.Value(1);
    EXPECT_EQ(client_pixel(strip, 0, 0), dotted);
    expect_equal_to_full_redraw();
    // A jump redraws everything.
    bar.Value(4);
    EXPECT_EQ(bar.Tag, "4");
    expect_equal_to_full_redraw();
}

TEST_F(StripTest, ClicksHighlightAndShowTheImageInformation) {
    auto& list = add_list("Doze", 12);
    list.Images()->Item(vb::Variant(3))->Tag("três");
    auto& p = open();
    EXPECT_EQ(p.lblIndex().Caption(), "Image Index: 1 of 12 {Maximum: ~4000}");
    p.picImages_MouseDown(1, 0, 70, 5);
    EXPECT_EQ(p.selected_index(), 3);
    EXPECT_EQ(p.focus_index(), 3);
    EXPECT_EQ(p.lblIndex().Caption(), "Image Index: 3 of 12 {Maximum: ~4000}");
    EXPECT_EQ(p.txtKeyTag(0).Text(), "k3");
    EXPECT_EQ(p.txtKeyTag(1).Text(), "três");
    // The right button does nothing; a click right of a short list's last image takes the
    // last one.
    p.picImages_MouseDown(2, 0, 10, 5);
    EXPECT_EQ(p.selected_index(), 3);
    site_->close();
    lists().Clear();
    add_list("Curta", 4);
    auto& q = open();
    q.picImages_MouseDown(1, 0, 250, 5);
    EXPECT_EQ(q.selected_index(), 4);
}

TEST_F(StripTest, KeysMoveTheHighlightAndBringItIntoView) {
    add_list("Vinte", 20);
    auto& p = open();
    auto& bar = p.picScroll();
    struct Step {
        std::int16_t key;
        int selected, position;
    };
    for (const Step& s : {Step{39, 2, 1}, Step{34, 3, 1}, Step{37, 2, 1}, Step{35, 20, 12}, Step{35, 20, 12},
                          Step{33, 19, 12}, Step{36, 1, 1}, Step{36, 1, 1}, Step{38, 1, 1}}) {
        SCOPED_TRACE(s.key);
        p.picImages_KeyDown(s.key, 0);
        EXPECT_EQ(p.selected_index(), s.selected);
        EXPECT_EQ(bar.Value(), s.position);
        expect_equal_to_full_redraw();
    }
    // Past the right edge by keys: the strip pages on by nine.
    for (int i = 0; i < 9; ++i) p.picImages_KeyDown(39, 0);
    EXPECT_EQ(p.selected_index(), 10);
    EXPECT_EQ(bar.Value(), 10);
    EXPECT_EQ(p.lblIndex().Caption(), "Image Index: 10 of 20 {Maximum: ~4000}");
    expect_equal_to_full_redraw();
    // A step back to the left edge scrolls one image and keeps one rectangle.
    p.picImages_KeyDown(37, 0);
    p.picImages_KeyDown(37, 0);
    EXPECT_EQ(p.selected_index(), 8);
    expect_equal_to_full_redraw();
    // The last image and End of a short list change nothing.
    site_->close();
    lists().Clear();
    add_list("Curta", 5);
    auto& q = open();
    q.picImages_KeyDown(35, 0);
    EXPECT_EQ(q.picScroll().Value(), 1);
    EXPECT_EQ(q.selected_index(), 1);
    for (int i = 0; i < 6; ++i) q.picImages_KeyDown(39, 0);
    EXPECT_EQ(q.selected_index(), 5);
}

TEST_F(StripTest, DragThresholdAndDropSlots) {
    struct Case {
        float drop_x;
        std::vector<int> order;
        int position;  // of image 3 afterwards
    };
    // Image 3 highlighted at position 1.
    for (const Case& c : {Case{6 * 32 + 20, {1, 2, 4, 5, 6, 7, 3, 8, 9, 10, 11, 12}, 7},  // slot 8
                          Case{32 + 10, {1, 3, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 2},      // slot 2
                          Case{2 * 32 + 10, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 3},  // beside it
                          Case{3 * 32 + 10, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 3}}) {
        SCOPED_TRACE(c.drop_x);
        lists().Clear();
        auto& l = add_list("Doze", 12);
        auto& q = open();
        q.picImages_MouseDown(1, 0, 80, 5);
        q.picImages_MouseMove(1, 0, 80, 5);   // where the drag is measured from
        q.picImages_MouseMove(1, 0, 83, 5);   // 3 pixels: no drag
        EXPECT_EQ(q.drop_index(), 0);
        q.picImages_MouseMove(1, 0, 80, 25);  // vertical movement never starts one
        EXPECT_EQ(q.drop_index(), 0);
        q.picImages_MouseMove(1, 0, c.drop_x, 5);
        EXPECT_GT(q.drop_index(), 0);
        q.picImages_MouseUp(1, 0, c.drop_x, 5);
        EXPECT_EQ(image_order(l, 12), c.order);
        EXPECT_EQ(site_->changed(), c.position != 3);
        EXPECT_EQ(q.selected_index(), c.position);
        EXPECT_EQ(q.lblIndex().Caption(), "Image Index: " + std::to_string(c.position) + " of 12 {Maximum: ~4000}");
        EXPECT_EQ(q.drop_index(), 0);
        EXPECT_EQ(q.drag_start_x(), 0);
        expect_equal_to_full_redraw();
        site_->close();
    }
}

TEST_F(StripTest, ReleasingOutsideTheStripMovesNothing) {
    auto& l = add_list("Doze", 12);
    auto& p = open();
    p.picImages_MouseDown(1, 0, 80, 5);
    p.picImages_MouseMove(1, 0, 80, 5);
    p.picImages_MouseMove(1, 0, 200, 5);
    const auto with_mark = strip_pixels();
    p.picImages_MouseMove(1, 0, 200, 40);  // out of the row: the marker goes
    EXPECT_EQ(p.drop_index(), -1);
    EXPECT_NE(strip_pixels(), with_mark);
    p.picImages_MouseMove(1, 0, 200, 5);
    p.picImages_MouseUp(1, 0, 400, 5);
    EXPECT_EQ(image_order(l, 12), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_FALSE(site_->changed());
    expect_equal_to_full_redraw();  // no marker left behind
}

TEST_F(StripTest, ShortListGapsAreOutsideAndTheTimerNeverRuns) {
    add_list("Cinco", 5);
    auto& p = open();
    p.picImages_MouseDown(1, 0, 10, 5);
    p.picImages_MouseMove(1, 0, 10, 5);
    p.picImages_MouseMove(1, 0, 150, 5);
    EXPECT_EQ(p.drop_index(), 6);
    EXPECT_FALSE(p.tmrDragging().Enabled());
    p.picImages_MouseMove(1, 0, 200, 5);  // right of the last image
    EXPECT_EQ(p.drop_index(), -1);
    EXPECT_EQ(p.drop_mark_rect().right, 0);
}

TEST_F(StripTest, HoldingAtTheRightEdgeScrollsEveryHundredMilliseconds) {
    auto& l = add_list("Vinte", 20);
    auto& p = open();
    shown();
    press_strip(40);  // image 2
    move_strip(45);
    move_strip(280);  // slot 10: the strip moves one image at once, then every 100 ms
    EXPECT_EQ(p.drop_index(), 10);
    EXPECT_TRUE(p.tmrDragging().Enabled());
    EXPECT_EQ(p.picScroll().Value(), 2);
    advance(99);
    EXPECT_EQ(p.picScroll().Value(), 2);
    advance(1);
    EXPECT_EQ(p.picScroll().Value(), 3);
    advance(100);
    advance(100);
    EXPECT_EQ(p.picScroll().Value(), 5);
    for (int i = 0; i < 20; ++i) advance(100);
    EXPECT_EQ(p.picScroll().Value(), 12);
    EXPECT_FALSE(p.tmrDragging().Enabled());
    release_strip(280);
    // Dropped after the last image.
    const auto order = image_order(l, 20);
    EXPECT_EQ(order.back(), 2);
    EXPECT_EQ(order[1], 3);
    EXPECT_TRUE(site_->changed());
    expect_equal_to_full_redraw();
}

TEST_F(StripTest, LabelsJumpToTheirBoxes) {
    add_list("A", 2);
    auto& p = open();
    shown();
    p.lblTxtJump_Click(1);
    t::pump();
    EXPECT_EQ(p.ActiveControl(), static_cast<vb::Control*>(&p.txtKeyTag(1)));
    p.lblTxtJump_Click(2);
    EXPECT_EQ(p.ActiveControl(), static_cast<vb::Control*>(&p.txtKeyTag(1)));
}

// ---- the sample area --------------------------------------------------------------------------

TEST_F(StripTest, SampleSizesFitAndCentre) {
    struct Case {
        int w, h;
        int shown_w, shown_h;
    };
    for (const Case& c : {Case{16, 16, 16, 16}, Case{256, 128, 51, 26}}) {
        SCOPED_TRACE(c.w);
        lists().Clear();
        auto list = lists().Add(c.w, c.h, "L");
        il::add(*list->Images(), *il::solid(c.w, c.h, {0, 0, 255, 255}));
        auto& p = open();
        p.picBase().Refresh();
        // Count the red pixels of the sample area: the image's drawn size.
        const win::RECT s = p.sample_rect();
        int minx = 1000, maxx = -1, miny = 1000, maxy = -1;
        vb::PictureBox& base = p.picBase();
        win::HDC dc = base.hDC();
        for (int y = s.top; y <= s.bottom; ++y)
            for (int x = s.left; x <= s.right; ++x)
                if (win::GetPixel(dc, x, y) == 0x0000FF) {
                    minx = std::min(minx, x), maxx = std::max(maxx, x);
                    miny = std::min(miny, y), maxy = std::max(maxy, y);
                }
        EXPECT_EQ(maxx - minx + 1, c.shown_w);
        EXPECT_EQ(maxy - miny + 1, c.shown_h);
        EXPECT_NEAR((minx + maxx) / 2.0, s.left + 35, 1.0);
        EXPECT_NEAR((miny + maxy) / 2.0, s.top + 36, 1.0);
        site_->close();
    }
}

TEST_F(StripTest, CheckerBoardBehindTheSample) {
    add_list("A", 1, 16, 16);
    auto& p = open();
    choose([&] { p.cmdMisc_Click(); }, 3);
    ASSERT_TRUE(p.show_checker_board());
    const win::RECT s = p.sample_rect();
    win::HDC dc = p.picBase().hDC();
    // The board covers the inner 51 x 53 pixels in squares of 7, white then light grey.
    EXPECT_EQ(win::GetPixel(dc, s.left + 10, s.top + 10), 0xFFFFFFu);
    EXPECT_EQ(win::GetPixel(dc, s.left + 17, s.top + 10), 0xD2D2D2u);
    EXPECT_EQ(win::GetPixel(dc, s.left + 10 + 50, s.top + 10 + 52) != win::GetPixel(dc, s.left + 9, s.top + 9), true);
}

}  // namespace

namespace {

using namespace ppg_image_list_testing;

TEST_F(StripTest, TheMarkerAndTheFocusShowOnScreen) {
    add_list("Doze", 12);
    auto& p = open();
    shown();
    const win::HWND top = p.hWnd();
    const win::HWND strip = p.picImages().hWnd();
    auto on_screen = [&](int x, int y) {
        t::pump();
        const win::POINT s = t::screen_point(strip, x, y);
        win::RECT r{};
        win::GetWindowRect(top, &r);
        return t::frame_pixel(top, s.x - r.left, s.y - r.top);
    };
    p.picImages_MouseDown(1, 0, 80, 5);
    p.picImages_MouseMove(1, 0, 80, 5);
    p.picImages_MouseMove(1, 0, 162, 5);  // slot 6: the marker at x 152 to 168
    ASSERT_EQ(p.drop_index(), 6);
    for (int x = 150; x < 170; ++x) EXPECT_EQ(on_screen(x, 10), client_pixel(strip, x, 10)) << x;
    EXPECT_NE(client_pixel(strip, 160, 10), client_pixel(strip, 150, 10));
    for (int x = 62; x < 98; ++x) EXPECT_EQ(on_screen(x, 0), client_pixel(strip, x, 0)) << x;  // the focus rectangle
}

}  // namespace
