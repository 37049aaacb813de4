// The drawing members of forms, picture boxes and user controls against the same drawing
// made with the platform's GDI calls, pixel for pixel; Print, TextWidth and TextHeight; and
// what AutoRedraw keeps.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/base/error.h"
#include "platform/gdi/gdi_testing.h"
#include "platform/user/user_testing.h"
#include "platform/vb/form.h"
#include "platform/vb/intrinsics.h"

namespace {

namespace t = win::testing;
using win::testing::Canvas;

// The picture box's size in pixels. shown(), pixels() and compare() all walk or index by these
// two, so a Canvas compared with the box must be W by H as well.
constexpr int W = 100, H = 60;

class SurfaceDrawing : public ::testing::Test {
protected:
    // Leaves a shown form with a white, borderless picture box in its top left corner. The last
    // pump clears repaints still waiting, since a repaint wipes what was drawn without AutoRedraw.
    void SetUp() override {
        t::reset_window_manager();
        form = com::make_ref<vb::Form>();
        form->BorderStyle(0);
        form->client_size(200, 150);
        form->Show();
        pic = &static_cast<vb::PictureBox&>(form->controls().Add("PictureBox", "pic"));
        pic->BorderStyle(0);
        pic->BackColor(0xFFFFFF);
        pic->ForeColor(0);
        pic->ScaleMode(vb::ScaleMode::Pixels);
        // At 15 twips to the pixel, 1500 by 900 twips give the 100 by 60 pixels of W and H.
        pic->Move(0, 0, W * 15, H * 15);  // the form measures in twips
        pic->Visible(true);
        t::pump();
    }
    // Forms are unloaded while the window manager still knows their windows; the reset comes
    // after.
    void TearDown() override {
        for (vb::Form* f : vb::Forms()) f->Unload();
        t::reset_window_manager();
    }
    // The picture box's pixels as 0x00RRGGBB.
    std::vector<std::uint32_t> shown() const {
        std::vector<std::uint32_t> out;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                // A COLORREF has red in its low byte, so red and blue change places: RGB(255, 0,
                // 0) is 0x0000FF and comes out as 0xFF0000.
                win::COLORREF c = t::surface_pixel(pic->hWnd(), x, y);
                out.push_back((c & 0xFF) << 16 | (c & 0xFF00) | ((c >> 16) & 0xFF));
            }
        return out;
    }
    // Goes row by row as shown() does, so one index means the same pixel in both vectors. The mask
    // drops the top byte, which shown() leaves at zero.
    static std::vector<std::uint32_t> pixels(const Canvas& c) {
        std::vector<std::uint32_t> out;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) out.push_back(c.px(x, y) & 0xFFFFFF);
        return out;
    }
    // How many pixels differ, and where the first one is.
    static std::string compare(const std::vector<std::uint32_t>& got, const std::vector<std::uint32_t>& want) {
        int diff = 0, first = -1;
        // Both vectors must have the same length, as want is indexed by the size of got.
        for (std::size_t i = 0; i < got.size(); ++i)
            if (got[i] != want[i]) {
                if (first < 0) first = static_cast<int>(i);
                ++diff;
            }
        // An empty string means the drawings are equal, and that is what the tests expect.
        if (!diff) return "";
        char buf[64];
        snprintf(buf, sizeof buf, " got %06X want %06X ", got[first], want[first]);
        // The index is y * W + x, so 1020 is reported as 20,10.
        return std::string(buf) + std::to_string(diff) + " pixels differ, first at " + std::to_string(first % W) + "," +
               std::to_string(first / W);
    }
    com::Ref<vb::Form> form;
    vb::PictureBox* pic = nullptr;
};

// One drawing made in two ways. The twips flag sets the scale in which members reads its
// coordinates; gdi works in pixels in either case.
struct DrawCase {
    const char* what;
    bool twips;
    std::function<void(vb::PictureBox&)> members;
    std::function<void(win::HDC)> gdi;
};

// LineTo leaves out the end pixel, so a line from (10, 10) to (50, 30) does not paint (50, 30).
// The mix mode goes back to R2_COPYPEN, so that a later call on the same DC starts from the
// default.
void gdi_line(win::HDC dc, int x1, int y1, int x2, int y2, int width = 1, int style = win::PS_SOLID,
              win::COLORREF c = 0, int rop2 = win::R2_COPYPEN) {
    win::SetROP2(dc, rop2);
    win::HPEN pen = win::CreatePen(style, width, c);
    win::HGDIOBJ old = win::SelectObject(dc, pen);
    win::MoveToEx(dc, x1, y1, nullptr);
    win::LineTo(dc, x2, y2);
    // The old pen goes back in first, because a pen must not be deleted while a DC has it
    // selected.
    win::SelectObject(dc, old);
    win::DeleteObject(pen);
    win::SetROP2(dc, win::R2_COPYPEN);
}

// Rectangle leaves out its right and bottom edges, so a box with corners (10, 10) and (50, 30) is
// passed as 10, 10, 51, 31. With a null fill only the outline is drawn.
void gdi_box(win::HDC dc, int l, int t, int r, int b, win::COLORREF pen_color, const win::COLORREF* fill,
             int width = 1, int rop2 = win::R2_COPYPEN) {
    win::SetROP2(dc, rop2);
    win::HPEN pen = win::CreatePen(win::PS_SOLID, width, pen_color);
    win::HGDIOBJ op = win::SelectObject(dc, pen);
    win::HBRUSH br = fill ? win::CreateSolidBrush(*fill) : win::HBRUSH{};
    win::HGDIOBJ ob = win::SelectObject(dc, fill ? win::HGDIOBJ(br) : win::GetStockObject(win::NULL_BRUSH));
    win::Rectangle(dc, l, t, r, b);
    win::SelectObject(dc, op);
    win::SelectObject(dc, ob);
    win::DeleteObject(pen);
    // Only a brush created here is deleted; the stock NULL_BRUSH was never this function's own.
    if (fill) win::DeleteObject(br);
    win::SetROP2(dc, win::R2_COPYPEN);
}

// Runs each case twice on the same picture box, without and with AutoRedraw, and compares the
// result with a fresh Canvas. Colours given to the members have red in the low byte, so 0x0000FF
// there is the red of the GDI side.
TEST_F(SurfaceDrawing, MembersDrawWhatTheGdiCallsDraw) {
    const win::COLORREF red = win::RGB(255, 0, 0), blue = win::RGB(0, 0, 255);
    const std::vector<DrawCase> cases = {
        {"a line stops before its end pixel", false, [](vb::PictureBox& p) { p.Line(10, 10, 50, 30); },
         [](win::HDC dc) { gdi_line(dc, 10, 10, 50, 30); }},
        {"the same line in twips", true, [](vb::PictureBox& p) { p.Line(150, 150, 750, 450); },
         [](win::HDC dc) { gdi_line(dc, 10, 10, 50, 30); }},
        {"B covers both corners", false, [](vb::PictureBox& p) { p.Line(50, 30, 10, 10, -1, vb::LineBox::Box); },
         [](win::HDC dc) { gdi_box(dc, 10, 10, 51, 31, 0, nullptr); }},
        {"BF fills with the line's colour", false,
         [=](vb::PictureBox& p) { p.Line(10, 10, 50, 30, 0x0000FF, vb::LineBox::BoxFill); },
         [=](win::HDC dc) { gdi_box(dc, 10, 10, 51, 31, red, &red); }},
        {"B with FillStyle solid fills with FillColor", false,
         [](vb::PictureBox& p) {
             p.FillStyle(0);
             p.FillColor(0xFF0000);
             p.Line(10, 10, 50, 30, -1, vb::LineBox::Box);
         },
         [=](win::HDC dc) { gdi_box(dc, 10, 10, 51, 31, 0, &blue); }},
        {"DrawWidth 3", false,
         [](vb::PictureBox& p) {
             p.DrawWidth(3);
             p.Line(5, 40, 90, 20);
         },
         [](win::HDC dc) { gdi_line(dc, 5, 40, 90, 20, 3); }},
        {"DrawStyle dot", false,
         [](vb::PictureBox& p) {
             p.DrawStyle(2);
             p.Line(0, 5, 99, 5);
         },
         [](win::HDC dc) { gdi_line(dc, 0, 5, 99, 5, 1, win::PS_DOT); }},
        {"a broken style is solid when wider", false,
         [](vb::PictureBox& p) {
             // GDI draws a dotted pen wider than one pixel as solid, so the reference is a plain
             // line of width 2.
             p.DrawStyle(2);
             p.DrawWidth(2);
             p.Line(0, 5, 99, 5);
         },
         [](win::HDC dc) { gdi_line(dc, 0, 5, 99, 5, 2); }},
        {"XOR twice restores", false,
         [](vb::PictureBox& p) {
             p.Line(0, 0, 99, 59, 0x00FF00);
             // Mode 7 is XOR, and the same shape drawn twice cancels itself out. Only the green
             // line drawn before the switch is left, and it is all the reference draws.
             p.DrawMode(7);
             p.Line(20, 50, 80, 2, 0x123456);
             p.Line(20, 50, 80, 2, 0x123456);
             p.Line(30, 10, 60, 40, 0xFF, vb::LineBox::BoxFill);
             p.Line(30, 10, 60, 40, 0xFF, vb::LineBox::BoxFill);
             p.PSet(7, 7, 0xFF);
             p.PSet(7, 7, 0xFF);
         },
         [](win::HDC dc) { gdi_line(dc, 0, 0, 99, 59, 0, win::PS_SOLID, win::RGB(0, 255, 0)); }},
        {"XOR over a drawing", false,
         [](vb::PictureBox& p) {
             p.Line(10, 10, 50, 30, 0x00FF00, vb::LineBox::BoxFill);
             p.DrawMode(7);
             // XOR with red turns the green box yellow (0x00FF00 to 0xFFFF00) and the white around
             // it cyan (0xFFFFFF to 0x00FFFF), so the line shows two colours.
             p.Line(0, 20, 99, 20, 0x0000FF);
         },
         [](win::HDC dc) {
             win::COLORREF g = win::RGB(0, 255, 0);
             gdi_box(dc, 10, 10, 51, 31, g, &g);
             gdi_line(dc, 0, 20, 99, 20, 1, win::PS_SOLID, win::RGB(255, 0, 0), win::R2_XORPEN);
         }},
        {"PSet is one pixel, Line from CurrentX and CurrentY", false,
         [](vb::PictureBox& p) {
             // PSet leaves the current position on its point, and LineTo starts from there. The
             // line covers its own first pixel, so (3, 4) ends up black on both sides.
             p.PSet(3, 4, 0x0000FF);
             p.LineTo(20, 4);
         },
         [=](win::HDC dc) {
             win::SetPixel(dc, 3, 4, red);
             gdi_line(dc, 3, 4, 20, 4);
         }},
    };
    for (const DrawCase& k : cases) {
        for (bool auto_redraw : {false, true}) {
            pic->AutoRedraw(auto_redraw);
            // The box is shared by the cases, so the settings they change are put back here.
            // FillColor stays as a case left it, but FillStyle 1 leaves boxes hollow and keeps it
            // from showing.
            pic->ScaleMode(k.twips ? vb::ScaleMode::Twips : vb::ScaleMode::Pixels);
            pic->DrawWidth(1);
            pic->DrawMode(13);
            pic->DrawStyle(0);
            pic->FillStyle(1);
            // Cls also returns CurrentX and CurrentY to 0, so a case does not start where the last
            // one stopped.
            pic->Cls();
            t::pump();  // the repaint that turning AutoRedraw off asks for
            k.members(*pic);
            t::pump();
            Canvas ref(W, H);
            ref.fill(0xFFFFFF);
            k.gdi(ref.dc);
            EXPECT_EQ(compare(shown(), pixels(ref)), "") << k.what << (auto_redraw ? " (AutoRedraw)" : "");
        }
    }
}

// Point gives back the number PSet was given, and -1 outside the box on either side. Line leaves
// the current position at its end point, though it does not paint that pixel.
TEST_F(SurfaceDrawing, PointAndCurrentPosition) {
    pic->PSet(3, 4, 0x0000FF);
    EXPECT_EQ(pic->Point(3, 4), 0x0000FF);
    EXPECT_EQ(pic->Point(4, 4), 0xFFFFFF);
    EXPECT_EQ(pic->Point(-1, 4), -1);
    EXPECT_EQ(pic->Point(W + 5, 4), -1);
    pic->Line(1, 2, 30, 40);
    EXPECT_EQ(pic->CurrentX(), 30.0f);
    EXPECT_EQ(pic->CurrentY(), 40.0f);
    pic->Cls();
    EXPECT_EQ(pic->CurrentX(), 0.0f);
    EXPECT_EQ(pic->CurrentY(), 0.0f);
    // Both values lie just outside the allowed range: widths start at 1 and draw modes run from 1
    // to 16.
    EXPECT_THROW(pic->DrawWidth(0), vb::Error);
    EXPECT_THROW(pic->DrawMode(17), vb::Error);
}

TEST_F(SurfaceDrawing, PrintMovesCurrentYAndWrapsNothing) {
    // One line's height is the unit for the checks below. Both "\r\n" and "\n" count as one break,
    // and the width of several lines is that of the widest.
    const float line = pic->TextHeight("Ag");
    EXPECT_GT(line, 0.0f);
    EXPECT_EQ(pic->TextHeight("a\r\nb"), 2 * line);
    EXPECT_EQ(pic->TextHeight("a\nb\nc"), 3 * line);
    EXPECT_EQ(pic->TextWidth("a\r\nlonger"), pic->TextWidth("longer"));
    EXPECT_GT(pic->TextWidth("longer"), pic->TextWidth("a"));
    EXPECT_EQ(pic->TextWidth(""), 0.0f);

    pic->CurrentX(5);
    // Print ends its line, so CurrentX goes to 0 rather than back to the 5 it started from.
    pic->Print("um texto longo demais para caber na caixa inteira");
    EXPECT_EQ(pic->CurrentX(), 0.0f);
    EXPECT_EQ(pic->CurrentY(), line) << "one line, however long";
    // With false the line stays open: CurrentX stops after the "a" and CurrentY does not move.
    pic->Print("a", false);
    EXPECT_EQ(pic->CurrentX(), pic->TextWidth("a"));
    EXPECT_EQ(pic->CurrentY(), line);
    // The "b" continues the open second line and the "c" fills the third, so the position ends at
    // three lines. The bare Print below adds an empty fourth.
    pic->Print("b\r\nc");
    EXPECT_EQ(pic->CurrentY(), 3 * line);
    pic->Print();
    EXPECT_EQ(pic->CurrentY(), 4 * line);
    t::pump();
    // Text shows, on a transparent background, in ForeColor.
    bool dark = false;
    // Searches the band of the first line, where the long text was printed from x = 5.
    for (int x = 5; x < W; ++x)
        for (int y = 0; y < static_cast<int>(line); ++y)
            if (t::surface_pixel(pic->hWnd(), x, y) == win::RGB(0, 0, 0)) dark = true;
    EXPECT_TRUE(dark);

    // In twips the same measures, fifteen times larger.
    pic->ScaleMode(vb::ScaleMode::Twips);
    EXPECT_EQ(pic->TextHeight("Ag"), line * 15);
    EXPECT_EQ(pic->ScaleX(15, vb::ScaleMode::Twips, vb::ScaleMode::Pixels), 1.0f);
    EXPECT_EQ(pic->ScaleY(1, vb::ScaleMode::Inches, vb::ScaleMode::Points), 72.0f);
    // 2540 HIMETRIC units are one inch, which is 1440 twips. The scales left out default to
    // HIMETRIC and to the surface's own ScaleMode.
    EXPECT_EQ(pic->ScaleX(2540), 1440.0f) << "from HIMETRIC to the surface's twips";
}

TEST_F(SurfaceDrawing, AutoRedrawOffIsWipedByTheNextRepaintAndOnIsKept) {
    int paints = 0;
    // Connected after SetUp has pumped, so the counter starts with the repaints of this test. The
    // first pump below brings none, and the one Paint comes from InvalidateRect.
    pic->Paint.connect([&] { ++paints; });
    pic->Line(10, 10, 50, 10, 0x0000FF);
    t::pump();
    EXPECT_EQ(t::surface_pixel(pic->hWnd(), 20, 10), win::RGB(255, 0, 0));
    win::InvalidateRect(pic->hWnd(), nullptr, win::TRUE);
    t::pump();
    EXPECT_EQ(t::surface_pixel(pic->hWnd(), 20, 10), win::RGB(255, 255, 255)) << "the repaint wiped it";
    EXPECT_EQ(paints, 1);

    pic->AutoRedraw(true);
    pic->Line(10, 10, 50, 10, 0x0000FF);
    win::InvalidateRect(pic->hWnd(), nullptr, win::TRUE);
    t::pump();
    EXPECT_EQ(t::surface_pixel(pic->hWnd(), 20, 10), win::RGB(255, 0, 0)) << "the persistent image kept it";
    EXPECT_EQ(paints, 1) << "no Paint with AutoRedraw";
    com::Ref<com::Picture> image = pic->Image();
    ASSERT_GE(image->pixel_width(), W);
    // The image may be wider than the box, so the row step is pixel_width() and not W. Its pixels
    // hold red in the high byte, unlike the colour passed to Line.
    EXPECT_EQ(image->pixels()[static_cast<std::size_t>(10) * image->pixel_width() + 20], 0xFF0000u);

    // The image survives the window shrinking and growing again; new parts take BackColor.
    pic->Move(0, 0, 30 * 15, 30 * 15);
    // The box goes from 30 by 30 to 120 by 60 pixels. Pixel (20, 10) lies inside both sizes, while
    // (110, 10) is to the right of the original width.
    pic->Move(0, 0, (W + 20) * 15, H * 15);
    t::pump();
    EXPECT_EQ(t::surface_pixel(pic->hWnd(), 20, 10), win::RGB(255, 0, 0));
    EXPECT_EQ(t::surface_pixel(pic->hWnd(), W + 10, 10), win::RGB(255, 255, 255));
}

TEST_F(SurfaceDrawing, AutoRedrawUnderWindowlessControlsKeepsTheDrawingUnderThem) {
    pic->AutoRedraw(true);
    pic->Line(0, 20, 99, 20, 0x0000FF);
    auto& label = static_cast<vb::Label&>(form->controls().Add("Label", "lbl", pic));
    label.Caption("");
    label.BackStyle(1);
    label.BackColor(0x00FF00);
    // The label covers pixels 10 to 29 both ways, so x = 15 is under it and x = 40 is clear of it
    // on rows 20 and 25.
    label.Move(10, 10, 20, 20);  // the picture box measures in pixels
    label.Visible(true);
    t::pump();
    EXPECT_EQ(t::surface_pixel(pic->hWnd(), 15, 20), win::RGB(0, 255, 0)) << "the label lies over the drawing";
    EXPECT_EQ(t::surface_pixel(pic->hWnd(), 40, 20), win::RGB(255, 0, 0));
    // Drawing now goes under the label, and a repaint puts both back.
    pic->Line(0, 25, 99, 25, 0xFF0000);
    win::InvalidateRect(pic->hWnd(), nullptr, win::TRUE);
    t::pump();
    EXPECT_EQ(t::surface_pixel(pic->hWnd(), 15, 25), win::RGB(0, 255, 0));
    EXPECT_EQ(t::surface_pixel(pic->hWnd(), 40, 25), win::RGB(0, 0, 255));
    EXPECT_EQ(t::surface_pixel(pic->hWnd(), 40, 20), win::RGB(255, 0, 0));
    // Hiding the label shows the drawing it covered.
    label.Visible(false);
    t::pump();
    EXPECT_EQ(t::surface_pixel(pic->hWnd(), 15, 25), win::RGB(0, 0, 255));
}

TEST_F(SurfaceDrawing, PaintPictureStretchesTakesASourceRectangleAndARasterOperation) {
    // Rows run from the top, with red in the high byte: red and green above, blue and black below.
    std::vector<std::uint32_t> px = {0xFF0000, 0x00FF00, 0x0000FF, 0x000000};
    auto picture = com::Picture::from_pixels(2, 2, px.data());
    pic->PaintPicture(*picture, 10, 10);
    // With no source rectangle set the whole picture is stretched, here from 2 by 2 to 8 by 8.
    vb::PaintPictureArea big;
    big.width1 = 8;
    big.height1 = 8;
    pic->PaintPicture(*picture, 20, 10, big);
    vb::PaintPictureArea part;
    part.width1 = 4;
    part.height1 = 4;
    // Takes the single green pixel at (1, 0). XOR with the white background makes it magenta:
    // 0x00FF00 with 0xFFFFFF gives 0xFF00FF.
    part.x2 = 1;
    part.y2 = 0;
    part.width2 = 1;
    part.height2 = 1;
    part.opcode = win::SRCINVERT;
    pic->PaintPicture(*picture, 40, 10, part);
    t::pump();

    Canvas ref(W, H);
    ref.fill(0xFFFFFF);
    win::HDC mem = win::CreateCompatibleDC(ref.dc);
    win::HGDIOBJ old = win::SelectObject(mem, picture->bitmap());
    // COLORONCOLOR repeats pixels without blending them, so each source pixel becomes a block of
    // one colour.
    win::SetStretchBltMode(ref.dc, win::COLORONCOLOR);
    win::StretchBlt(ref.dc, 10, 10, 2, 2, mem, 0, 0, 2, 2, win::SRCCOPY);
    win::StretchBlt(ref.dc, 20, 10, 8, 8, mem, 0, 0, 2, 2, win::SRCCOPY);
    win::StretchBlt(ref.dc, 40, 10, 4, 4, mem, 1, 0, 1, 1, win::SRCINVERT);
    win::SelectObject(mem, old);
    win::DeleteDC(mem);
    EXPECT_EQ(compare(shown(), pixels(ref)), "");
    // This is the last pixel of the 8 by 8 copy (20 + 7, 10 + 7), which comes from the black
    // source pixel at (1, 1).
    EXPECT_EQ(t::surface_pixel(pic->hWnd(), 27, 17), win::RGB(0, 0, 0));
    EXPECT_EQ(t::surface_pixel(pic->hWnd(), 41, 11), win::RGB(255, 0, 255)) << "white XOR green";
}

TEST_F(SurfaceDrawing, FormsDrawToo) {
    form->ScaleMode(vb::ScaleMode::Pixels);
    form->BackColor(0xFFFFFF);
    form->AutoRedraw(true);
    // The box and the text lie to the right of or below the picture box, which covers the form's
    // first 100 by 60 pixels.
    form->Line(110, 100, 150, 140, 0x0000FF, vb::LineBox::BoxFill);
    form->CurrentX(110);
    form->CurrentY(80);
    form->Print("x");
    win::InvalidateRect(form->hWnd(), nullptr, win::TRUE);
    t::pump();
    EXPECT_EQ(t::frame_pixel(form->hWnd(), 120, 120), win::RGB(255, 0, 0));
    EXPECT_EQ(form->CurrentY(), 80 + form->TextHeight("x"));
}

}  // namespace
