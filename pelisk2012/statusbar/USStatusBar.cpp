/*
 * Draws and runs a status bar whose panels show an icon and a caption or host another control, and
 * whose editable panels open a text box on a double click. Refresh is the centre: it paints the
 * theme strip, then the gripper, then lays out the panels, and most changes of state end in it.
 * The layout stores a rectangle in each panel, and hit testing, the editor and hosted controls all
 * work from those rectangles, so they are as current as the last Refresh. Panel indexes are
 * 1-based for callers, and 0 stands for no panel.
 */
#include "pelisk2012/statusbar/USStatusBar.h"

#include <algorithm>
#include <cmath>

#include "pelisk2012/foundation/guarded.h"
#include "pelisk2012/foundation/platform_helpers.h"
#include "platform/base/numeric.h"
#include "platform/base/text.h"
#include "platform/com/dispatch.h"
#include "platform/com/property_table.h"
#include "platform/gdi/text.h"
#include "platform/user/user.h"
#include "platform/vb/form.h"
#include "platform/vb/runtime.h"

namespace pelisk {

namespace {

// These colours keep red in the low byte, as GDI colour values do: 0xFFD7B8 is red B8, green D7,
// blue FF. The strip pixels built in theme_strip are packed the other way round, with red on top.
constexpr std::uint32_t edit_back = 0xFFD7B8;        // RGB 184, 215, 255
constexpr std::uint32_t highlight = 0xFBEEE3;        // RGB 227, 238, 251
constexpr std::uint32_t shadow_blue = 0xD5AC8C;      // RGB 140, 172, 213
constexpr std::uint32_t shadow_other = 0x917069;     // RGB 105, 112, 145
// The bar's own background: it shows only for themes without a strip, and it is the colour
// that stays transparent around panel icons, so it is one that icons do not use.
constexpr std::uint32_t bar_back = 0xD8E9EC;
// A panel's alignment is stored as one of these drawing formats and nowhere else. PanelAlignment,
// LayoutPanels and PanelFromCursor compare against them, so the three values must stay distinct.
constexpr std::uint32_t fmt_left = 262148, fmt_center = 262149, fmt_right = 262150;
constexpr int tppx = vb::twips_per_pixel;

// The theme strips, 1 x 23 pixels each, rows top to bottom (RGB).
constexpr std::uint8_t strip_rows[3][23][3] = {
    {{154, 181, 219}, {86, 125, 176},  {254, 254, 254}, {215, 230, 249}, {211, 228, 250}, {208, 226, 251},
     {204, 224, 251}, {197, 219, 248}, {199, 220, 248}, {179, 208, 245}, {182, 209, 245}, {186, 211, 245},
     {189, 214, 245}, {193, 216, 246}, {197, 218, 246}, {201, 221, 246}, {205, 223, 246}, {208, 225, 247},
     {211, 227, 247}, {213, 228, 247}, {215, 229, 247}, {205, 224, 247}, {186, 212, 247}},
    {{152, 152, 152}, {231, 232, 235}, {228, 229, 232}, {223, 225, 228}, {218, 220, 223}, {212, 214, 218},
     {207, 209, 213}, {207, 209, 213}, {202, 205, 209}, {186, 193, 202}, {186, 194, 203}, {188, 196, 204},
     {188, 196, 204}, {191, 198, 206}, {195, 201, 209}, {199, 204, 211}, {203, 208, 214}, {203, 208, 214},
     {207, 211, 217}, {211, 215, 220}, {215, 218, 223}, {215, 218, 223}, {218, 221, 225}},
    {{211, 219, 222}, {247, 252, 255}, {249, 255, 255}, {248, 253, 255}, {249, 253, 255}, {251, 252, 255},
     {251, 252, 254}, {251, 252, 255}, {251, 252, 255}, {251, 252, 255}, {251, 252, 255}, {251, 252, 255},
     {251, 252, 255}, {251, 252, 255}, {250, 251, 255}, {250, 251, 255}, {251, 252, 255}, {251, 252, 255},
     {251, 252, 255}, {250, 251, 255}, {247, 252, 255}, {247, 252, 255}, {247, 252, 255}},
};

// Builds a strip on first use and keeps it for all bars. The index is unchecked, so `theme` must
// be 0, 1 or 2; DrawBackground tests for that before calling.
com::Ref<com::Picture> theme_strip(int theme) {
    static com::Ref<com::Picture> strips[3];
    if (!strips[theme]) {
        std::uint32_t px[23];
        // Packs a row as 0xRRGGBB: the first row of strip 0, (154, 181, 219), becomes 0x9AB5DB.
        for (int r = 0; r < 23; ++r)
            px[r] = (std::uint32_t{strip_rows[theme][r][0]} << 16) | (std::uint32_t{strip_rows[theme][r][1]} << 8) |
                    strip_rows[theme][r][2];
        strips[theme] = com::Picture::from_pixels(1, 23, px);
    }
    return strips[theme];
}

// A half goes to the even neighbour: 20.5 gives 20 and 21.5 gives 22. Sizes and mouse positions
// both pass through here, so they round alike.
int round_px(float v) { return static_cast<int>(vb::round_half_even(v)); }

// Copies an area of `src` through the 256 greys of an 8-bit DIB into `dest`.
void GrayscaleCopy(win::HDC dest, win::HDC src, int width, int height) {
    win::HDC mem = win::CreateCompatibleDC(src);
    if (!mem) return;
    struct {
        win::BITMAPINFOHEADER h;
        win::RGBQUAD colors[256];
    } info{};
    info.h.biSize = 40;
    info.h.biWidth = width;
    info.h.biHeight = height;
    info.h.biPlanes = 1;
    info.h.biBitCount = 8;
    info.h.biClrUsed = 256;
    info.h.biClrImportant = 256;
    // Entry i is the grey of level i, so colours copied into the 8-bit bitmap are matched to a
    // grey and the copy back out returns that grey.
    for (int i = 0; i < 256; ++i) {
        auto b = static_cast<win::BYTE>(i);
        info.colors[i] = win::RGBQUAD{b, b, b, 0};
    }
    void* bits = nullptr;
    win::HBITMAP dib =
        win::CreateDIBSection(mem, reinterpret_cast<const win::BITMAPINFO*>(&info), win::DIB_RGB_COLORS, &bits, nullptr, 0);
    if (dib) {
        win::HGDIOBJ old = win::SelectObject(mem, dib);
        // The first copy does the conversion. The source area is read in full before anything is
        // written to `dest`, so both may be the same device context, as they are in DrawPanelIcon.
        win::BitBlt(mem, 0, 0, width, height, src, 0, 0, win::SRCCOPY);
        win::BitBlt(dest, 0, 0, width, height, mem, 0, 0, win::SRCCOPY);
        // GDI does not delete a bitmap that is still selected into a device context, so the old
        // one goes back first.
        win::SelectObject(mem, old);
        win::DeleteObject(dib);
    }
    win::DeleteDC(mem);
}

// Draws `picture` with `mask_color` transparent through a mask and its inverse (this
// platform's devices report no transparent blitting), in greys when `disabled`.
void DrawPanelIcon(win::HDC dc, int x, int y, int width, int height, const com::Picture& picture, int src_x,
                   int src_y, std::uint32_t mask_color, bool disabled) {
    win::HDC mem = win::CreateCompatibleDC(dc);
    if (!mem) return;
    win::HBITMAP own;
    win::HGDIOBJ old_mem;
    if (picture.Type() == com::PictureType::Bitmap) {
        old_mem = win::SelectObject(mem, picture.bitmap());
    } else {
        // An icon is first painted over a ground of the mask colour. Its transparent parts then
        // carry that colour, and the masking below can treat icons and bitmaps alike.
        own = win::CreateCompatibleBitmap(dc, width, height);
        old_mem = win::SelectObject(mem, own);
        win::HBRUSH back = win::CreateSolidBrush(mask_color);
        win::DrawIconEx(mem, 0, 0, picture.icon(), width, height, 0, back, win::DI_NORMAL);
        win::DeleteObject(back);
    }
    win::HDC mask_dc = win::CreateCompatibleDC(dc), inv_dc = win::CreateCompatibleDC(dc);
    win::HDC back_dc = win::CreateCompatibleDC(dc), image_dc = win::CreateCompatibleDC(dc);
    win::HBITMAP mask_bm = win::CreateBitmap(width, height, 1, 1, nullptr);
    win::HBITMAP inv_bm = win::CreateBitmap(width, height, 1, 1, nullptr);
    win::HBITMAP back_bm = win::CreateCompatibleBitmap(dc, width, height);
    win::HBITMAP image_bm = win::CreateCompatibleBitmap(dc, width, height);
    win::HGDIOBJ o1 = win::SelectObject(mask_dc, mask_bm), o2 = win::SelectObject(inv_dc, inv_bm);
    win::HGDIOBJ o3 = win::SelectObject(back_dc, back_bm), o4 = win::SelectObject(image_dc, image_bm);

    // Copying colour to a one-bit bitmap turns pixels equal to the source's background colour into
    // 1 and the others into 0. With the mask colour set as background, 1 marks the transparent
    // pixels. This has to come before the greys, after which the mask colour could no longer be
    // found.
    win::COLORREF prev = win::SetBkColor(mem, mask_color);
    win::BitBlt(mask_dc, 0, 0, width, height, mem, src_x, src_y, win::SRCCOPY);
    win::SetBkColor(mem, prev);
    win::BitBlt(inv_dc, 0, 0, width, height, mask_dc, 0, 0, win::NOTSRCCOPY);
    // What already lies under the icon is fetched and ANDed with the mask: it survives where the
    // mask is white and turns black where the icon will go.
    win::BitBlt(back_dc, 0, 0, width, height, dc, x, y, win::SRCCOPY);
    win::BitBlt(back_dc, 0, 0, width, height, mask_dc, 0, 0, win::SRCAND);
    if (disabled) GrayscaleCopy(mem, mem, width, height);
    win::BitBlt(image_dc, 0, 0, width, height, mem, src_x, src_y, win::SRCCOPY);
    // The inverse mask blackens the transparent pixels of the image. Each pixel is now black in
    // either the image or the background, so the OR that follows merges them without mixing
    // colours.
    win::BitBlt(image_dc, 0, 0, width, height, inv_dc, 0, 0, win::SRCAND);
    win::BitBlt(back_dc, 0, 0, width, height, image_dc, 0, 0, win::SRCPAINT);
    // The target receives the finished result in one copy, so no half-masked stage shows on it.
    win::BitBlt(dc, x, y, width, height, back_dc, 0, 0, win::SRCCOPY);

    // The bitmaps must leave their device contexts before they can be deleted, hence this order of
    // restore, delete bitmaps, delete contexts.
    win::SelectObject(mask_dc, o1);
    win::SelectObject(inv_dc, o2);
    win::SelectObject(back_dc, o3);
    win::SelectObject(image_dc, o4);
    for (win::HBITMAP b : {mask_bm, inv_bm, back_bm, image_bm}) win::DeleteObject(b);
    for (win::HDC d : {mask_dc, inv_dc, back_dc, image_dc}) win::DeleteDC(d);
    // A bitmap can be selected into just one device context at a time, so a picture's own bitmap
    // has to be released here before it can be drawn again.
    win::SelectObject(mem, old_mem);
    if (own) win::DeleteObject(own);
    win::DeleteDC(mem);
}

}  // namespace

USStatusBar::USStatusBar() { properties().reset(*this); }
USStatusBar::~USStatusBar() = default;

void USStatusBar::register_class() {
    // Ties the class name to this type, so it has to run before a form that names USStatusBar is
    // loaded.
    vb::register_control("USStatusBar", [] { return com::Ref<vb::Control>(com::make_ref<USStatusBar>()); });
}

// ---- panels ---------------------------------------------------------------------------------

int USStatusBar::clamp_index(std::int32_t index) const {
    // Yields 0 just for an empty bar; otherwise the nearest existing panel. With three panels, -5
    // gives 1 and 9 gives 3. Callers test for 0 before they subtract 1 to index the vector.
    if (panels_.empty()) return 0;
    return std::clamp<std::int32_t>(index, 1, PanelCount());
}

// Finds the panel a setter should change. An index below 1 means the first panel; one past the end
// gives null, which tells the setter to append. With three panels, 4 and 50 both lead to a new
// fourth panel. The pointer goes stale once a panel is added or the bar is cleared.
StatusBarPanel* USStatusBar::writable(std::int32_t index) {
    if (index < 1) index = 1;
    if (index > PanelCount()) return nullptr;
    return &panels_[static_cast<std::size_t>(index - 1)];
}

bool USStatusBar::AddPanel(const AddPanelArgs& a) {
    require_live("AddPanel");
    StatusBarPanel p;
    // An alignment outside the three known ones leaves the format that a new StatusBarPanel starts
    // with.
    switch (a.uTextAlign) {
        case ENUM_ALIGNMENTS::To_Left_Justify: p.TextFormat = fmt_left; break;
        case ENUM_ALIGNMENTS::On_Center: p.TextFormat = fmt_center; break;
        case ENUM_ALIGNMENTS::To_Right_Justify: p.TextFormat = fmt_right; break;
        default: break;
    }
    p.AutoSize = a.bAutoSize;
    p.Editable = a.bEditable;
    // A panel added without a font takes the ambient font of the moment; it holds that font object
    // from then on rather than asking again at each drawing.
    if (a.oFont) {
        p.Font = a.oFont;
    } else {
        step([&] { p.Font = Ambient().Font; });
    }
    p.ForeColor = a.lForeColor;
    if (a.oIcon) p.Icon = a.oIcon;
    p.IconState = a.bIconState;
    p.MaskColor = a.lMaskColor;
    p.Caption = a.sCaption;
    p.UseMaskColor = a.bUseMaskColor;
    // Widths below 1 become 40 pixels, so 0 and -3 both give 40 here.
    p.Width = a.lWidth >= 1 ? a.lWidth : 40;
    // Growing the vector may move its elements, so no reference or pointer to a panel may be kept
    // across this call. The Refresh after it gives the new panel its rectangle.
    panels_.push_back(std::move(p));
    Refresh();
    return false;
}

// Translates the stored format back to the enum; an empty bar, or a format other than centre and
// right, reads as left.
ENUM_ALIGNMENTS USStatusBar::PanelAlignment(std::int32_t Index) const {
    int i = clamp_index(Index);
    if (!i) return ENUM_ALIGNMENTS::To_Left_Justify;
    switch (panels_[static_cast<std::size_t>(i - 1)].TextFormat) {
        case fmt_center: return ENUM_ALIGNMENTS::On_Center;
        case fmt_right: return ENUM_ALIGNMENTS::To_Right_Justify;
        default: return ENUM_ALIGNMENTS::To_Left_Justify;
    }
}
// Changing an existing panel does not redraw, so the new alignment shows at the next Refresh. The
// appending path draws at once, through AddPanel.
void USStatusBar::PanelAlignment(std::int32_t Index, ENUM_ALIGNMENTS v) {
    if (StatusBarPanel* p = writable(Index)) {
        if (v == ENUM_ALIGNMENTS::To_Left_Justify) p->TextFormat = fmt_left;
        if (v == ENUM_ALIGNMENTS::On_Center) p->TextFormat = fmt_center;
        if (v == ENUM_ALIGNMENTS::To_Right_Justify) p->TextFormat = fmt_right;
        return;
    }
    AddPanelArgs a;
    a.uTextAlign = v;
    AddPanel(a);
}

// The plain panel members: a get clamps the index, a let writes an existing panel or appends
// a new one that takes the value.
template <class V>
V USStatusBar::panel_get(std::int32_t Index, V StatusBarPanel::*field) const {
    int i = clamp_index(Index);
    // An empty bar answers with the type's zero value: false, 0, an empty string or a null
    // reference.
    return i ? panels_[static_cast<std::size_t>(i - 1)].*field : V{};
}
template <class V>
void USStatusBar::panel_let(std::int32_t Index, V StatusBarPanel::*field, V AddPanelArgs::*arg, V v) {
    // `field` and `arg` must name the same setting in the two structures, since either one may
    // receive the value. As with the alignment, an existing panel changes without a redraw.
    if (StatusBarPanel* p = writable(Index)) {
        p->*field = std::move(v);
        return;
    }
    // The appended panel passes through AddPanel and its adjustments: a width of 0 becomes 40 and
    // a null font becomes the ambient one, while an existing panel stores both just as given.
    AddPanelArgs a;
    a.*arg = std::move(v);
    AddPanel(a);
}

bool USStatusBar::PanelAutoSize(std::int32_t Index) const { return panel_get(Index, &StatusBarPanel::AutoSize); }
void USStatusBar::PanelAutoSize(std::int32_t Index, bool v) {
    panel_let(Index, &StatusBarPanel::AutoSize, &AddPanelArgs::bAutoSize, v);
}
bool USStatusBar::PanelEditable(std::int32_t Index) const { return panel_get(Index, &StatusBarPanel::Editable); }
void USStatusBar::PanelEditable(std::int32_t Index, bool v) {
    panel_let(Index, &StatusBarPanel::Editable, &AddPanelArgs::bEditable, v);
}
std::uint32_t USStatusBar::PanelForeColor(std::int32_t Index) const { return panel_get(Index, &StatusBarPanel::ForeColor); }
void USStatusBar::PanelForeColor(std::int32_t Index, std::uint32_t v) {
    panel_let(Index, &StatusBarPanel::ForeColor, &AddPanelArgs::lForeColor, v);
}
com::Ref<com::Font> USStatusBar::PanelFont(std::int32_t Index) const { return panel_get(Index, &StatusBarPanel::Font); }
void USStatusBar::PanelFont(std::int32_t Index, com::Ref<com::Font> v) {
    panel_let(Index, &StatusBarPanel::Font, &AddPanelArgs::oFont, std::move(v));
}
com::Ref<com::Picture> USStatusBar::PanelIcon(std::int32_t Index) const { return panel_get(Index, &StatusBarPanel::Icon); }
void USStatusBar::PanelIcon(std::int32_t Index, com::Ref<com::Picture> v) {
    panel_let(Index, &StatusBarPanel::Icon, &AddPanelArgs::oIcon, std::move(v));
}
std::string USStatusBar::PanelCaption(std::int32_t Index) const { return panel_get(Index, &StatusBarPanel::Caption); }
void USStatusBar::PanelCaption(std::int32_t Index, std::string v) {
    panel_let(Index, &StatusBarPanel::Caption, &AddPanelArgs::sCaption, std::move(v));
}
std::int32_t USStatusBar::PanelWidth(std::int32_t Index) const { return panel_get(Index, &StatusBarPanel::Width); }
void USStatusBar::PanelWidth(std::int32_t Index, std::int32_t v) {
    panel_let(Index, &StatusBarPanel::Width, &AddPanelArgs::lWidth, v);
}

// Returns a hosted control's window to the parent it had before BoundControl. A panel without one
// is left alone, so calling this twice does no harm.
void USStatusBar::give_back(StatusBarPanel& p) {
    if (!p.BoundObject) return;
    step([&] {
        auto h = win::HWND{static_cast<std::uint32_t>(com::call(*p.BoundObject, "hWnd").to_int32())};
        win::SetParent(h, p.BoundParent);
    });
    // Cleared after the window has moved, because the call for hWnd still needs the object.
    p.BoundObject = nullptr;
}

void USStatusBar::give_all_back() {
    for (StatusBarPanel& p : panels_) give_back(p);
}

void USStatusBar::Clear() {
    require_live("Clear");
    // Hosted controls go back to their own parents rather than staying children of the bar.
    give_all_back();
    // The panels hold the record of the hosted controls and their former parents, so they may be
    // dropped only after give_all_back has used it.
    panels_.clear();
    // Paints the area in one flat colour without a Refresh; the theme strip and the gripper come
    // back with the next one.
    step([&] {
        win::HDC dc = hDC();
        win::RECT r{0, 0, round_px(ScaleWidth()), round_px(ScaleHeight())};
        win::HBRUSH b = win::CreateSolidBrush(edit_back);
        win::FillRect(dc, &r, b);
        win::DeleteObject(b);
    });
}

// Hosts a control in a panel, or releases the hosted one when `Control` is null. The index is
// clamped and nothing is appended: 9 on a bar of three panels means the third, and an empty bar
// ignores the call.
void USStatusBar::BoundControl(std::int32_t Index, com::Ref<com::Object>& Control, ENUM_SIZE SizeMethod) {
    require_live("BoundControl");
    int i = clamp_index(Index);
    if (!i) return;
    StatusBarPanel& p = panels_[static_cast<std::size_t>(i - 1)];
    if (!Control) {
        give_back(p);
    } else {
        // A second control in the same panel sends the first one home first.
        give_back(p);
        step([&] {
            auto h = win::HWND{static_cast<std::uint32_t>(com::call(*Control, "hWnd").to_int32())};
            // The old parent must be read before SetParent, or it would be the bar itself and
            // give_back could not send the control home.
            p.BoundParent = win::GetParent(h);
            p.BoundObject = Control;
            win::SetParent(h, vb::Control::hWnd());
        });
    }
    p.SizeMethod = SizeMethod;
    // The layout run by this Refresh moves the newly hosted control into its panel, through
    // PlaceBound.
    Refresh();
}

// ---- display settings -----------------------------------------------------------------------

const com::PropertyTable<USStatusBar>& USStatusBar::properties() {
    // Built once and shared by all bars, so it holds member pointers and defaults but no state of
    // a single bar. The flags given with a member choose which of the two reactions below follow a
    // change.
    static const com::PropertyTable<USStatusBar> table = [] {
        using P = USStatusBar;
        namespace after = com::after;
        constexpr std::uint32_t redraw = after::changed | after::refresh;
        com::PropertyTable<P> t;
        t.on(after::changed, [](P& p, const auto& r) { p.PropertyChanged(r.name); })
            .on(after::refresh, [](P& p, const auto&) { p.Refresh(); });
        // In the order of a saved form; the separators show from the next drawing on.
        t.member(&P::show_gripper_, "ShowGripper", 0x68030002, true, redraw);
        t.member(&P::show_seperators_, "ShowSeperators", 0x68030001, true);
        t.member(&P::show_last_seperators_, "ShowLastSeperators", 0x68030000, false);
        t.member(&P::theme_, "Theme", 0x6803000C, ENUM_THEME::Windows_8, redraw);
        return t;
    }();
    return table;
}

// ---- drawing --------------------------------------------------------------------------------

std::uint32_t USStatusBar::shadow_color() const { return theme_ == 0 ? shadow_blue : shadow_other; }

// Without a window there is nothing to draw on, so early calls return. The order matters:
// DrawBackground clears the surface, so the gripper and the panels have to follow it, and the base
// class's Refresh comes last to show the result.
void USStatusBar::Refresh() {
    require_live("Refresh");
    if (!vb::Control::hWnd()) return;
    step([&] { DrawBackground(); });
    if (show_gripper_) step([&] { DrawGripper(); });
    step([&] { LayoutPanels(); });
    step([&] { vb::UserControl::Refresh(); });
}

void USStatusBar::DrawBackground() {
    Cls();
    float w = ScaleWidth(), h = ScaleHeight();
    // The one-pixel-wide strip is stretched over the whole bar, one pixel taller than it. Theme 0
    // starts a pixel above the top edge and ends at the bottom edge; themes 1 and 2 start at the
    // top and run over the bottom. With another theme the cleared background stays.
    if (theme_ == 0) {
        PaintPicture(*theme_strip(0), 0, -1, {w, h + 1});
    } else if (theme_ == 1 || theme_ == 2) {
        PaintPicture(*theme_strip(theme_), 0, 0, {w, h + 1});
    }
}

void USStatusBar::DrawGripper() {
    win::HDC dc = hDC();
    // The dot tables count from a point 21 pixels in from the bottom right corner. In a bar 300 x
    // 27 that is (279, 6), so the light dot at {12, 12} covers x 291 to 292 and y 18 to 19.
    int x0 = round_px(ScaleWidth()) - 21, y0 = round_px(ScaleHeight()) - 21;
    auto dots = [&](const int (*at)[2], std::uint32_t color) {
        ForeColor(color);
        for (int k = 0; k < 6; ++k)
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) win::SetPixelV(dc, x0 + at[k][0] + dx, y0 + at[k][1] + dy, color);
    };
    static const int light[6][2] = {{12, 4}, {12, 8}, {8, 8}, {12, 12}, {8, 12}, {4, 12}};
    static const int dark[6][2] = {{11, 3}, {11, 7}, {7, 7}, {11, 11}, {7, 11}, {3, 11}};
    // Light first, then dark one pixel up and to the left. The 2 x 2 dots overlap in one pixel,
    // (12, 4) for the first pair, and the dark one must win there to give the raised look.
    dots(light, highlight);
    dots(dark, shadow_color());
}

void USStatusBar::DrawLine(int x1, int y1, int x2, int y2, std::uint32_t color) {
    win::HDC dc = hDC();
    win::HPEN pen = win::CreatePen(win::PS_SOLID, 1, color);
    win::HGDIOBJ old = win::SelectObject(dc, pen);
    win::MoveToEx(dc, x1, y1, nullptr);
    // LineTo leaves out its end point, so a separator stops one pixel above `y2`.
    win::LineTo(dc, x2, y2);
    win::SelectObject(dc, old);
    win::DeleteObject(pen);
}

// Places the panels from left to right, draws them and records their rectangles. `x` is the right
// edge reached so far, and the colour saved here is put back at the end because each panel sets
// its own.
void USStatusBar::LayoutPanels() {
    std::uint32_t remembered = ForeColor();
    const int sw = round_px(ScaleWidth()), sh = round_px(ScaleHeight());
    // The last 18 pixels are kept clear for the gripper, whether or not it is shown.
    const int limit = sw - 18;
    win::HDC dc = hDC();
    int x = 0;
    const int count = PanelCount();
    for (int i = 1; i <= count; ++i) {
        StatusBarPanel& p = panels_[static_cast<std::size_t>(i - 1)];
        ForeColor(p.ForeColor);
        // The panel's font must be selected before the text is measured, or an automatic width
        // would not match the drawn caption. Without a font the one already in the device context
        // serves.
        win::HFONT hfont = p.Font ? p.Font->handle() : win::HFONT{};
        win::HGDIOBJ old_font = hfont ? win::SelectObject(dc, hfont) : win::HGDIOBJ{};
        // A reference into the panel: the changes below are what PanelFromCursor, PlaceBound and
        // the editor read later.
        win::RECT& r = p.Rect;
        r.left = x + 2;
        r.top = 4;
        if (p.AutoSize) {
            win::SIZE ext{};
            win::GetTextExtentPoint32(dc, p.Caption, &ext);
            // Text width plus 10, plus 18 for an icon. From x = 0, a 50-pixel caption with an icon
            // ends at 78.
            r.right = ext.cx + x + 10 + (p.Icon ? 18 : 0);
        } else {
            r.right = x + p.Width + (p.Icon ? 18 : 0);
        }
        r.bottom = sh - 5;
        // An automatic panel without a caption advances by 20, so it still takes up visible room;
        // its own rectangle keeps the narrower right edge.
        x = (p.AutoSize && p.Caption.empty()) ? x + 20 : r.right;
        // A panel that reaches the limit is cut there. Those after it start at the limit and end
        // up with left beyond right, which makes the caption tests below fail, so nothing of their
        // text is drawn.
        if (limit <= x) {
            r.right = limit;
            x = r.right;
        }
        // A dark line with a light one beside it looks like a groove. The last panel has its own
        // switch for this.
        if (show_seperators_ && (i < count || show_last_seperators_)) {
            DrawLine(x, r.top, x, r.bottom, shadow_color());
            DrawLine(x + 1, r.top, x + 1, r.bottom, highlight);
        }
        // The stored rectangle is inset from the separators: a fixed panel of 40 without an icon
        // at x = 0 goes from 2..40 to 6..36.
        r.left += 4;
        r.right -= 4;
        if (!p.BoundObject) {
            bool draw_caption;
            if (p.Icon) {
                if (i == 1) {
                    r.left -= 2;
                    r.right -= 2;
                }
                // The icon needs 16 pixels and a gap of 2 before the limit. When it fits, the
                // rectangle moves past it and from then on covers the caption alone, which
                // PanelFromCursor later makes up for.
                if (r.left + 18 <= limit) {
                    step([&] {
                        DrawPanelIcon(dc, r.left, sh / 2 - 8, 16, 16, *p.Icon, 0, 0, bar_back,
                                      p.IconState != ENUM_STATE::State_Enabled);
                    });
                    r.left += 18;
                    if (limit <= x) r.right = p.TextFormat == fmt_left ? limit : sw - 20;
                }
                // Next to an icon, the caption is drawn if enough room is left before the limit or
                // if its rectangle is wider than 16 pixels. Centred text asks for 9 pixels, the
                // other formats for 18.
                if (p.TextFormat == fmt_left || p.TextFormat == fmt_right)
                    draw_caption = r.left + 18 <= limit || r.right - r.left > 16;
                else
                    draw_caption = r.left + 9 <= limit || r.right - r.left > 16;
            } else {
                draw_caption = r.left + 2 <= limit;
            }
            if (draw_caption) {
                // Drawing gets a copy, so the stored rectangle stays as laid out.
                win::RECT tr = r;
                int old_mode = win::SetBkMode(dc, win::TRANSPARENT);
                win::COLORREF old_color = win::SetTextColor(dc, vb::ole_to_rgb(p.ForeColor));
                DrawTextAuto(dc, p.Caption, static_cast<int>(p.Caption.size()), tr, p.TextFormat);
                win::SetTextColor(dc, old_color);
                win::SetBkMode(dc, old_mode);
            }
        } else {
            step([&] { PlaceBound(p); });
        }
        if (old_font) win::SelectObject(dc, old_font);
    }
    ForeColor(remembered);
}

// Fits a hosted control to its panel through late-bound properties. Rectangles are in pixels and
// these properties in twips, hence the factor `tppx`. Size_None keeps the control's own width.
void USStatusBar::PlaceBound(StatusBarPanel& p) {
    com::Object& o = *p.BoundObject;
    const win::RECT& r = p.Rect;
    if (p.SizeMethod == ENUM_SIZE::Size_None) {
        com::let_property(o, "Left", r.left * tppx);
        com::let_property(o, "Top", r.top * tppx);
        com::let_property(o, "Height", 16 * tppx);
    } else {
        const std::int32_t width = (r.right - r.left) * tppx;
        com::let_property(o, "Left", r.left * tppx);
        bool refused = false;
        step([&] { com::let_property(o, "Width", width); });
        // The width is read back because a control may not take the one it was given. A mismatch,
        // or 30 twips or less, hides the control. Panels pushed past the limit have a negative
        // width, so they hide theirs either way.
        std::int32_t reported = com::call(o, "Width").to_int32();
        refused = reported != width;
        com::let_property(o, "Height", 16 * tppx);
        std::int32_t bar_twips = (vb::Control::hWnd() ? (bounds().bottom - bounds().top) : 0) * tppx;
        // The height is asked for again, not assumed to be 16 pixels, so the control is centred by
        // its real size and this has to follow the line that sets it. In a bar of 26 pixels, a
        // height of 16 gives a top of 5.
        com::let_property(o, "Top", bar_twips / 2 - com::call(o, "Height").to_int32() / 2);
        com::let_property(o, "Visible", !(refused || reported <= 30));
    }
    com::call(o, "ZOrder", {vb::Variant(std::int32_t{0})});
}

// Finds the panel under the pointer as it is now, not at an event's coordinates, and returns 0 if
// there is none. The rectangles come from the last layout.
std::int32_t USStatusBar::PanelFromCursor() {
    require_live("PanelFromCursor");
    if (PanelCount() < 1) return 0;
    win::POINT pt{};
    win::GetCursorPos(&pt);
    win::ScreenToClient(vb::Control::hWnd(), &pt);
    for (int i = 1; i <= PanelCount(); ++i) {
        const StatusBarPanel& p = panels_[static_cast<std::size_t>(i - 1)];
        win::RECT r = p.Rect;
        // The stored rectangle begins after the icon, so the tested area is moved or widened
        // towards it by an amount that depends on the alignment.
        if (p.Icon) {
            if (p.TextFormat == fmt_left) {
                r.left -= 16;
                r.right -= 16;
            } else if (p.TextFormat == fmt_center) {
                r.left -= 8;
                r.right -= 8;
            } else if (p.TextFormat == fmt_right) {
                r.left -= 2;
                r.right += 2;
            }
        }
        // Plain neighbours lie exactly 10 apart: a panel ending at x = 100 stores 96 and the next
        // begins at 106. A left-aligned icon panel there stores 124, tested as 108, so it is
        // stretched to 94. Where that overlaps the panel before it, the earlier one wins because
        // the loop stops at the first hit.
        if (i > 1 && panels_[static_cast<std::size_t>(i - 2)].Rect.right + 10 < r.left) {
            r.left -= 8 + 6;
            r.right += -8 + 6;
        }
        if (PointInRect(r, pt.x, pt.y)) return i;
    }
    return 0;
}

// ---- interaction ----------------------------------------------------------------------------

vb::Control* USStatusBar::form_frame() const {
    // Looks for the first USForm control on the parent form and gives null if there is no form or
    // no such control. The pointer is borrowed from the form's collection, so callers use it at
    // once and do not store it.
    vb::Form* f = Parent();
    if (!f) return nullptr;
    for (const auto& c : f->controls().items())
        if (c && c->class_name() == "USForm") return c.get();
    return nullptr;
}

void USStatusBar::UserControl_MouseDown(std::int16_t& Button, std::int16_t& Shift, float& X, float& Y) {
    step([&] {
        if (vb::Control* frame = form_frame(); frame && PointInRect(gripper_rect_, round_px(X), round_px(Y))) {
            win::HWND form_hwnd{static_cast<std::uint32_t>(com::call(*frame, "hWnd").to_int32())};
            // The bar holds the mouse capture after the press and has to let go before the form's
            // window can take over the drag. The message then acts as a press on the form's bottom
            // right corner.
            win::ReleaseCapture();
            win::SendMessage(form_hwnd, win::WM_NCLBUTTONDOWN, win::HTBOTTOMRIGHT, 0);
        }
    });
    MouseDown.raise(Button, Shift, X, Y);
    // The panel is looked up after the general event, so a handler that adds or clears panels
    // affects the index reported here.
    std::int32_t index = PanelFromCursor();
    PanelMouseDown.raise(index, Button, Shift, X, Y);
}

void USStatusBar::UserControl_MouseMove(std::int16_t& Button, std::int16_t& Shift, float& X, float& Y) {
    // Outside user mode neither the pointer nor the move events do anything.
    if (!user_mode_) return;
    step([&] {
        if (PointInRect(gripper_rect_, round_px(X), round_px(Y))) {
            // The sizing pointer appears only if there is a frame that a press could resize.
            if (form_frame()) MousePointer(vb::vbSizeNWSE);
        } else {
            MousePointer(vb::vbDefault);
        }
    });
    MouseMove.raise(Button, Shift, X, Y);
    std::int32_t index = PanelFromCursor();
    PanelMouseMove.raise(index, Button, Shift, X, Y);
}

void USStatusBar::UserControl_MouseUp(std::int16_t& Button, std::int16_t& Shift, float& X, float& Y) {
    MouseUp.raise(Button, Shift, X, Y);
    std::int32_t index = PanelFromCursor();
    PanelMouseUp.raise(index, Button, Shift, X, Y);
}

void USStatusBar::UserControl_Click() {
    if (txt_edit_ && txt_edit_->Visible()) step([&] { txt_edit_->Visible(false); });
    Click.raise();
    // A click carries no coordinates, so the panel comes from the pointer's position.
    PanelClick.raise(PanelFromCursor());
}

void USStatusBar::make_editor() {
    // The text box is made at the first edit and reused, so its handlers are connected once.
    if (txt_edit_) return;
    txt_edit_ = &static_cast<vb::TextBox&>(controls().Add("VB.TextBox", "txtEdit"));
    txt_edit_->Visible(false);
    edit_key_up_ = txt_edit_->KeyUp.connect([this](std::int16_t& key, std::int16_t&) {
        // Escape (27) drops the text, Enter (13) stores it and redraws. Losing the focus stores it
        // without a redraw.
        if (key == 27) end_edit(false, false);
        if (key == 13) end_edit(true, true);
    });
    edit_lost_focus_ = txt_edit_->LostFocus.connect([this] { end_edit(true, false); });
}

void USStatusBar::end_edit(bool write_back, bool redraw) {
    // A visible editor is what marks an open edit. Once it is hidden, a further call does nothing,
    // so a focus loss after Escape cannot store the dropped text.
    if (!txt_edit_ || !txt_edit_->Visible()) return;
    // The panels may have been cleared while the editor was open. The checked at() then throws
    // inside the step instead of writing outside the vector.
    if (write_back) step([&] { panels_.at(static_cast<std::size_t>(edit_index_ - 1)).Caption = txt_edit_->Text(); });
    step([&] { txt_edit_->Visible(false); });
    if (redraw) Refresh();
}

void USStatusBar::UserControl_DblClick() {
    // Kept in a member because end_edit needs it later to know which caption to write. It is also
    // the index PanelDblClick reports, 0 included.
    edit_index_ = PanelFromCursor();
    if (edit_index_ > 0 && panels_[static_cast<std::size_t>(edit_index_ - 1)].Editable) {
        step([&] {
            make_editor();
            const StatusBarPanel& p = panels_[static_cast<std::size_t>(edit_index_ - 1)];
            txt_edit_->BackColor(edit_back);
            // Centres the 16-pixel editor: a height of 26 gives a top of 5.
            int top = round_px(ScaleHeight()) / 2 - 16 / 2;
            txt_edit_->Move(static_cast<float>(p.Rect.left), static_cast<float>(top),
                            static_cast<float>(p.Rect.right - p.Rect.left), 16);
            txt_edit_->Text(p.Caption);
            txt_edit_->SelStart(0);
            // The selection is counted in characters, while the caption's size() counts bytes; the
            // two differ for accented letters in a multi-byte encoding.
            txt_edit_->SelLength(static_cast<std::int32_t>(vb::char_count(p.Caption)));
            // Shown before SetFocus, as a hidden control cannot take the focus.
            txt_edit_->Visible(true);
            txt_edit_->ZOrder(0);
            // The bar loses the focus to its own editor here: that is no end of the edit.
            focusing_editor_ = true;
            step([&] { txt_edit_->SetFocus(); });
            // Lowered straight after the focus change; left up, it would keep later focus losses
            // of the bar from ending an edit.
            focusing_editor_ = false;
        });
    }
    DblClick.raise();
    PanelDblClick.raise(edit_index_);
}

void USStatusBar::UserControl_KeyDown(std::int16_t& KeyCode, std::int16_t& Shift) { KeyDown.raise(KeyCode, Shift); }
void USStatusBar::UserControl_KeyPress(std::int16_t& KeyAscii) { KeyPress.raise(KeyAscii); }
void USStatusBar::UserControl_KeyUp(std::int16_t& KeyCode, std::int16_t& Shift) { KeyUp.raise(KeyCode, Shift); }
void USStatusBar::UserControl_LostFocus() {
    if (!focusing_editor_) end_edit(true, false);
}

// ---- life cycle -----------------------------------------------------------------------------

void USStatusBar::UserControl_Initialize() {
    step([&] { vb::UserControl::BackColor(bar_back); });
    // The drawing and hit-testing code takes ScaleWidth, ScaleHeight and the mouse's X and Y as
    // pixels, so this scale must not change.
    step([&] { ScaleMode(vb::ScaleMode::Pixels); });
    step([&] { AutoRedraw(true); });
}

void USStatusBar::UserControl_InitProperties() {
    // 2 is alignment to the bottom of the form, the same value UserControl_Resize tests for.
    step([&] { Align(2); });
    properties().init(*this);
    // A new bar draws itself in its theme at once.
    Theme(Theme());
}

void USStatusBar::UserControl_ReadProperties(com::PropertyBag& bag) {
    // Decides whether UserControl_MouseMove reacts at all.
    step([&] { user_mode_ = Ambient().UserMode; });
    properties().read(*this, bag, com::each_step);
}

void USStatusBar::UserControl_WriteProperties(com::PropertyBag& bag) {
    properties().write(*this, bag, com::each_step);
}

void USStatusBar::UserControl_Show() { Refresh(); }

void USStatusBar::UserControl_Resize() {
    // set_bounds can bring on another resize. The flag keeps that inner call from correcting the
    // height again, though it still updates the gripper area and redraws.
    if (!resizing_) {
        resizing_ = true;
        step([&] {
            // The bar has a fixed height of 400 twips; other heights are corrected here, whatever
            // the form asked for.
            if (UserHeight() != 400.0f) {
                // An aligned bar keeps its bottom edge.
                win::RECT r = bounds();
                int h = vb::units_to_pixels(400, vb::ScaleMode::Twips);
                if (Align() == 2) r.top = r.bottom - h;
                else r.bottom = r.top + h;
                set_bounds(r);
            }
        });
        resizing_ = false;
    }
    const int sw = round_px(ScaleWidth()), sh = round_px(ScaleHeight());
    // The 15-pixel corner that starts a resize of the form, measured after the height is settled:
    // for 300 x 27 it runs from (285, 12) to (300, 27).
    gripper_rect_ = win::RECT{sw - 15, sh - 15, sw, sh};
    Refresh();
}

// Destroying a window destroys its children too, so hosted controls must leave the bar before it
// goes.
void USStatusBar::UserControl_Terminate() { give_all_back(); }

// ---- dispatch -------------------------------------------------------------------------------

const com::DispatchTable* USStatusBar::dispatch_table() const {
    // Lets callers reach the members by name at run time. The table is built once and shared, so
    // its entries receive the bar as `p` instead of capturing one.
    static const com::DispatchTable table = [] {
        using T = com::DispatchTable;
        using P = USStatusBar;
        T t("USStatusBar");
        auto pb = [](auto f) { return T::bind<P>(f); };
        // In an indexed assignment the index comes first and the new value last.
        auto last = [](com::Args& a) -> const vb::Variant& { return com::arg(a, a.size() - 1); };
        t.get("hWnd", 0x6803000D, pb([](P& p, com::Args&) -> vb::Variant { return p.hWnd(); }));
        t.method("Clear", 0x60030010, pb([](P& p, com::Args&) -> vb::Variant { p.Clear(); return {}; }));
        properties().publish(t, "Theme");
        t.get("PanelCount", 0x6803000B, pb([](P& p, com::Args&) -> vb::Variant { return p.PanelCount(); }));
        auto idx = [](com::Args& a) { return com::arg(a, 0).to_int32(); };
        com::publish_indexed<P>(t, "PanelAlignment", 0x6803000A, &P::PanelAlignment, &P::PanelAlignment);
        com::publish_indexed<P>(t, "PanelAutoSize", 0x68030009, &P::PanelAutoSize, &P::PanelAutoSize);
        com::publish_indexed<P>(t, "PanelEditable", 0x68030008, &P::PanelEditable, &P::PanelEditable);
        com::publish_indexed<P>(t, "PanelForeColor", 0x68030007, &P::PanelForeColor, &P::PanelForeColor);
        t.get("PanelFont", 0x68030006, pb([idx](P& p, com::Args& a) -> vb::Variant { return vb::Variant(p.PanelFont(idx(a))); }));
        t.set("PanelFont", 0x68030006, pb([idx, last](P& p, com::Args& a) -> vb::Variant {
            p.PanelFont(idx(a), vb::ref_cast<com::Font>(last(a).to_object()));
            return {};
        }));
        t.get("PanelIcon", 0x68030005, pb([idx](P& p, com::Args& a) -> vb::Variant { return vb::Variant(p.PanelIcon(idx(a))); }));
        t.set("PanelIcon", 0x68030005, pb([idx, last](P& p, com::Args& a) -> vb::Variant {
            p.PanelIcon(idx(a), vb::ref_cast<com::Picture>(last(a).to_object()));
            return {};
        }));
        com::publish_indexed<P>(t, "PanelCaption", 0x68030004, &P::PanelCaption, &P::PanelCaption);
        com::publish_indexed<P>(t, "PanelWidth", 0x68030003, &P::PanelWidth, &P::PanelWidth);
        t.method("Refresh", 0x60030017, pb([](P& p, com::Args&) -> vb::Variant { p.Refresh(); return {}; }));
        properties().publish(t, "ShowGripper");
        properties().publish(t, "ShowSeperators");
        properties().publish(t, "ShowLastSeperators");
        t.method("BoundControl", 0x6003002B, pb([](P& p, com::Args& a) -> vb::Variant {
            vb::Variant& c = com::arg_ref(a, 1);
            // An argument that is not an object becomes a null reference, which BoundControl takes
            // as a request to release the panel's control.
            com::Ref<com::Object> o = c.is_object() ? vb::ref_cast<com::Object>(c.to_object()) : com::Ref<com::Object>();
            p.BoundControl(com::arg(a, 0).to_int32(), o, static_cast<ENUM_SIZE>(com::opt_arg(a, 2, 0).to_int32()));
            return {};
        }));
        t.method("AddPanel", 0x6003002C, pb([](P& p, com::Args& a) -> vb::Variant {
            // Arguments are read by position and may be left out. A missing font or icon stays
            // null, so AddPanel falls back to the ambient font or shows no icon.
            AddPanelArgs x;
            x.sCaption = com::opt_arg(a, 0, std::string()).to_string();
            x.uTextAlign = static_cast<ENUM_ALIGNMENTS>(com::opt_arg(a, 1, 0).to_int32());
            x.bAutoSize = com::opt_arg(a, 2, false).to_bool();
            x.bEditable = com::opt_arg(a, 3, false).to_bool();
            if (vb::Variant v = com::opt_arg(a, 4, {}); v.is_object()) x.oIcon = vb::ref_cast<com::Picture>(v.to_object());
            x.bIconState = static_cast<ENUM_STATE>(com::opt_arg(a, 5, 0).to_int32());
            x.bUseMaskColor = com::opt_arg(a, 6, false).to_bool();
            // The default colours are decimal with red in the low byte: 16711935 is 0xFF00FF, and
            // 12017457 is 0xB75F31, or RGB 49, 95, 183.
            x.lMaskColor = static_cast<std::uint32_t>(com::opt_arg(a, 7, 16711935).to_int32());
            x.lForeColor = static_cast<std::uint32_t>(com::opt_arg(a, 8, 12017457).to_int32());
            if (vb::Variant v = com::opt_arg(a, 9, {}); v.is_object()) x.oFont = vb::ref_cast<com::Font>(v.to_object());
            x.sToolTipText = com::opt_arg(a, 10, std::string()).to_string();
            x.lWidth = com::opt_arg(a, 11, 40).to_int32();
            return p.AddPanel(x);
        }));
        vb::add_extender_members(t);
        return t;
    }();
    return &table;
}

}  // namespace pelisk
