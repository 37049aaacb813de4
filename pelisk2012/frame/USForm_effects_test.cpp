/*
 * Checks the window effects of USForm on a real form loaded from text, against a headless display.
 * The fixture shows a form of 400 x 300 pixels holding one frame; a test calls the frame, pumps
 * messages where the effect depends on them, and then reads back pixels, window rectangles,
 * extended styles or alpha. The task-bar tests replace the shell object and the reported Windows
 * version, both of which are global and are put back in TearDown. Several calls are repeated late
 * bound, by name or by dispatch id, to cover that route as well as the direct one.
 */
#include <gtest/gtest.h>

#include "pelisk2012/buttons/form_testing.h"
#include "pelisk2012/foundation/platform_helpers.h"
#include "pelisk2012/foundation/taskbar.h"
#include "pelisk2012/frame/FormBack.h"
#include "pelisk2012/frame/USForm.h"
#include "pelisk2012/frame/form_gradient.h"
#include "platform/base/error.h"
#include "platform/com/dispatch.h"
#include "platform/user/user_testing.h"
#include "platform/vb/form.h"
#include "platform/vb/runtime.h"

namespace {

namespace t = win::testing;
using pelisk::USForm;

// A borderless framed form of 400 x 300 pixels.
const char* gradient_form = R"(PeliskForm 1
Begin Form FEfeitos
    Caption = "Efeitos"
    ClientWidth = 6000
    ClientHeight = 4500
    Left = 1500
    Top = 1500
    BorderStyle = 0
    Begin USForm Formulario
        Left = 0
        Top = 0
        Width = 6000
        Height = 420
        Theme = 2
        GradientColor1 = &HFFFFFF
        GradientColor2 = &HF9F9F9
    End
End
)";

// Forms are written in twips at 15 to the pixel, so the ClientWidth of 6000 and ClientHeight of
// 4500 in the text above give the 400 x 300 pixels that the tests expect.
class FrameEffects : public form_testing::FormFileTest {
protected:
    void register_classes() override { USForm::register_class(); }
    void TearDown() override {
        // The factory and the version outlive a single test. Left in place, they would hand the
        // fake shell or the pretended Windows version to whichever test runs next.
        pelisk::set_taskbar_shell_factory(nullptr);
        pelisk::set_os_version_for_testing({});
        FormFileTest::TearDown();
    }
    com::Ref<vb::Form> show(const std::string& text = gradient_form) { return FormFileTest::show(text); }
    // The cast is unchecked, so a form text passed to show() has to keep a USForm under the name
    // Formulario.
    static USForm& frame(vb::Form& f) { return static_cast<USForm&>(f.controls().Item("Formulario")); }
    static win::RECT window_rect(win::HWND h) {
        win::RECT r{};
        win::GetWindowRect(h, &r);
        return r;
    }
    static win::DWORD ex_style(win::HWND h) { return static_cast<win::DWORD>(win::GetWindowLong(h, win::GWL_EXSTYLE)); }
};

TEST(FormGradient, RowsOfAHostThreeHundredPixelsTall) {
    // Rows 0 to 300 include both ends, hence 301 colours. The position comes back as a row, not a
    // percentage: 149.5 is half of 299.
    auto rows = pelisk::gradient_rows(0xFFFFFF, 0xF9F9F9, 50, 0, 300);
    EXPECT_FLOAT_EQ(rows.position, 149.5f);
    ASSERT_EQ(rows.colors.size(), 301u);
    EXPECT_EQ(rows.colors[0], 0xFFFFFFu);
    // FC is halfway between FF and F9 (255 and 249 give 252), and it falls on both rows beside the
    // middle at 149.5.
    EXPECT_EQ(rows.colors[149], 0xFCFCFCu);
    EXPECT_EQ(rows.colors[150], 0xFCFCFCu);
    EXPECT_EQ(rows.colors[300], 0xF9F9F9u);
    // From a lighter to a darker colour, no row may be lighter than the one above it. The low byte
    // is enough here because the colours are greys.
    for (std::size_t i = 1; i < rows.colors.size(); ++i) EXPECT_LE(rows.colors[i] & 0xFF, rows.colors[i - 1] & 0xFF);
    // A host one pixel tall: the middle row would be 0 and is taken as 1.
    EXPECT_FLOAT_EQ(pelisk::gradient_rows(0xFFFFFF, 0, 50, 0, 1).position, 1.0f);
    // Channels apart: red, green and blue each go their own way.
    auto mixed = pelisk::gradient_rows(0x0000FF, 0xFF0000, 50, 0, 10);
    EXPECT_EQ(mixed.colors.front(), 0x0000FFu);
    EXPECT_EQ(mixed.colors.back(), 0xFF0000u);
    EXPECT_FLOAT_EQ(pelisk::ClampValue(150, 0, 100), 100.0f);
    EXPECT_FLOAT_EQ(pelisk::ClampValue(-3, 0, 100), 0.0f);
}

TEST_F(FrameEffects, DrawGradientGivesTheHostItsPicture) {
    auto form = show();
    USForm& f = frame(*form);
    f.DrawGradient();
    com::Ref<com::Picture> pic = form->Picture();
    ASSERT_TRUE(pic && !pic->empty());
    EXPECT_EQ(pic->pixel_width(), 400);
    // The height is checked as a lower bound, which is what the pixel lookups below need: the last
    // row they read is 299.
    ASSERT_GE(pic->pixel_height(), 300);
    auto px = pic->pixels();
    auto rows = pelisk::gradient_rows(0xFFFFFF, 0xF9F9F9, 50, 0, 300);
    // An OLE colour keeps red in its lowest byte while the picture's pixels keep it in the third,
    // so red and blue change places: 0x0000FF becomes 0xFF0000.
    auto rgb = [](std::uint32_t ole) { return (ole & 0xFF) << 16 | (ole & 0xFF00) | ((ole >> 16) & 0xFF); };
    // The rows take in the top, both sides of the middle at 149 and 150, and the last visible row.
    // The columns reach 399, the host's right edge, which would show a line that stopped short.
    for (int y : {0, 1, 100, 149, 150, 200, 299})
        for (int x : {0, 199, 399})
            EXPECT_EQ(px[static_cast<std::size_t>(y) * pic->pixel_width() + x], rgb(rows.colors[static_cast<std::size_t>(y)]))
                << x << "," << y;
    // The host shows it below the title bar.
    t::pump();
    // Compared without the swap, since a COLORREF has the same byte order as an OLE colour.
    EXPECT_EQ(t::frame_pixel(form->hWnd(), 200, 200), static_cast<win::COLORREF>(rows.colors[200]));
    // Late bound, as the message boxes call it.
    form->Picture(nullptr);
    com::call(f, "DrawGradient");
    // The picture was cleared just before, so one found here can only come from the late-bound
    // call.
    EXPECT_TRUE(form->Picture());
}

TEST_F(FrameEffects, UseGradientRepaintsOnlyWhenTheSizeChanged) {
    std::string text = gradient_form;
    // The key is inserted ahead of the Theme line, inside the USForm block, so the frame reads it
    // as it loads.
    text.replace(text.find("        Theme = 2\n"), 0, "        UseGradient = True\n");
    auto form = show(text);
    // 300 twips are 20 pixels, which takes the picture from 300 to 320 rows; the 600 further down
    // add 40 more, for 360.
    form->Height(form->Height() + 300);
    t::pump();
    com::Ref<com::Picture> first = form->Picture();
    ASSERT_TRUE(first);  // the first size change painted
    EXPECT_EQ(first->pixel_height(), 320);
    form->Height(form->Height() + 600);
    t::pump();
    com::Ref<com::Picture> second = form->Picture();
    // Comparing addresses is sound because first still holds the earlier picture, so its memory
    // cannot have been reused for the new one.
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(second->pixel_height(), 360);
    // A size message that keeps the size paints nothing.
    win::SendMessage(form->hWnd(), win::WM_SIZE, 0, 0);
    // The same object, not merely an equal picture: a repaint would have assigned a new one.
    EXPECT_EQ(form->Picture().get(), second.get());
}

TEST_F(FrameEffects, CenteringFullScreenAndTheirStates) {
    auto form = show();
    USForm& f = frame(*form);
    auto other = com::make_ref<vb::Form>();
    other->Move(0, 0, 3000, 1500);
    other->Show();
    t::pump();
    // Any form, with offsets; Top is set before Left.
    f.CenterOnScreen(other.get(), 150, -300);
    // Centred on the screen's full height and then moved by the offset, in twips: -300 puts the
    // form 20 pixels higher.
    EXPECT_FLOAT_EQ(other->Top(), (vb::Screen().Height() - 1500) / 2 - 300);
    EXPECT_FLOAT_EQ(other->Left(), (vb::Screen().Width() - 3000) / 2 + 150);
    std::vector<std::string> order;
    // Stands in for a form and logs the properties that CenterOnScreen sets. It derives from
    // com::Object alone, which shows that the method needs the named properties and not a
    // vb::Form.
    struct Spy : com::Object {
        // Borrowed, not owned. It has to be set before the first Top or Left is assigned, because
        // the setters write through it unchecked.
        std::vector<std::string>* log;
        const com::DispatchTable* dispatch_table() const override {
            // Built once and shared by all instances, so the handlers reach their object through
            // the Spy& argument and capture nothing.
            static const com::DispatchTable table = [] {
                com::DispatchTable d("Spy");
                auto bind = [](auto f) { return com::DispatchTable::bind<Spy>(f); };
                // The state has to read 0, or CenterOnScreen returns before it sets a property.
                d.get("WindowState", 1, bind([](Spy&, com::Args&) -> vb::Variant { return 0; }));
                d.get("Width", 2, bind([](Spy&, com::Args&) -> vb::Variant { return 1500.0f; }));
                d.get("Height", 3, bind([](Spy&, com::Args&) -> vb::Variant { return 900.0f; }));
                d.get("Top", 4, bind([](Spy&, com::Args&) -> vb::Variant { return 10.0f; }));
                d.get("Left", 5, bind([](Spy&, com::Args&) -> vb::Variant { return 20.0f; }));
                // The setter shares id 4 with the getter, as the two halves of one property. It
                // drops the value, so Top goes on reading 10.
                d.let("Top", 4, bind([](Spy& s, com::Args&) -> vb::Variant { s.log->push_back("Top"); return {}; }));
                d.let("Left", 5, bind([](Spy& s, com::Args&) -> vb::Variant { s.log->push_back("Left"); return {}; }));
                return d;
            }();
            return &table;
        }
    };
    auto spy = com::make_ref<Spy>();
    spy->log = &order;
    f.CenterOnScreen(spy.get());
    // Each axis is assigned twice, first the centred place and then the same with the offset
    // added, even though no offsets were passed.
    EXPECT_EQ(order, (std::vector<std::string>{"Top", "Top", "Left", "Left"}));
    // A maximised form is not moved.
    other->WindowState(2);
    t::pump();
    win::RECT before = window_rect(other->hWnd());
    f.CenterOnScreen(other.get());
    win::RECT after = window_rect(other->hWnd());
    EXPECT_EQ(before.left, after.left);
    other->Unload();
    // CenterOnScreenEx: across the screen, down between the top and the work area's bottom;
    // the host's scale mode comes back.
    form->ScaleMode(vb::ScaleMode::Points);
    f.CenterOnScreenEx();
    EXPECT_EQ(form->ScaleMode(), vb::ScaleMode::Points);
    win::RECT wa{};
    win::SystemParametersInfo(win::SPI_GETWORKAREA, 0, &wa, 0);
    // 15 is the number of twips per pixel, and the tolerance of one twip allows for rounding in
    // the division.
    EXPECT_NEAR(form->Top(), (wa.bottom * 15.0f - form->Height()) / 2, 1.0f);
    EXPECT_NEAR(form->Left(), (vb::Screen().Width() - form->Width()) / 2, 1.0f);
    // FullScreen: the work area's size, not moved; with Maximize the form is maximised.
    win::RECT r0 = window_rect(form->hWnd());
    f.FullScreen();
    win::RECT r1 = window_rect(form->hWnd());
    EXPECT_EQ(r1.right - r1.left, wa.right);
    EXPECT_EQ(r1.bottom - r1.top, wa.bottom);
    // FullScreen assigns Width and Height but no position, so the left edge stays where it was.
    EXPECT_EQ(r1.left, r0.left);
    com::call(f, "FullScreen", {true});
    t::pump();
    EXPECT_EQ(form->WindowState(), 2);
    // Maximised: the size is left alone, the command is sent again.
    f.FullScreen(true);
    EXPECT_EQ(form->WindowState(), 2);
}

TEST_F(FrameEffects, TranslucencyAndFadesKeepTheOtherExtendedStyles) {
    auto form = show();
    USForm& f = frame(*form);
    win::DWORD before = ex_style(form->hWnd());
    // Without this style at the start, the comparison below could not show that it survives.
    ASSERT_NE(before & win::WS_EX_APPWINDOW, 0u);
    f.TranslucentForm(200);
    // An exact match: the layered bit is added and no other bit is set or lost.
    EXPECT_EQ(ex_style(form->hWnd()), before | win::WS_EX_LAYERED);
    win::BYTE alpha = 0;
    ASSERT_TRUE(win::GetLayeredWindowAttributes(form->hWnd(), nullptr, &alpha, nullptr));
    EXPECT_EQ(alpha, 200);
}

TEST_F(FrameEffects, FadesEndOpaqueAndShownThenTransparentKeepingTheOtherExtendedStyles) {
    std::string text = gradient_form;
    // Both keys are in the text before loading, so the fade-in already applies the first time the
    // form is shown.
    text.replace(text.find("        Theme = 2\n"), 0, "        FadeIn = True\n        FadeOut = True\n");
    auto form = show(text);
    USForm& f = frame(*form);
    ASSERT_TRUE(f.borders_created());
    // Faded in as it was first shown: layered, opaque at the end, shown, its task-bar entry kept.
    win::DWORD ex = ex_style(form->hWnd());
    EXPECT_NE(ex & win::WS_EX_LAYERED, 0u);
    EXPECT_NE(ex & win::WS_EX_APPWINDOW, 0u);
    win::BYTE alpha = 0;
    win::DWORD flags = 0;
    ASSERT_TRUE(win::GetLayeredWindowAttributes(form->hWnd(), nullptr, &alpha, &flags));
    EXPECT_EQ(alpha, 255);
    EXPECT_NE(flags & win::LWA_ALPHA, 0u);
    EXPECT_TRUE(win::IsWindowVisible(form->hWnd()));
    // Released by its host: faded out to nothing, neither hidden nor unloaded.
    f.UnloadSubClass();
    ASSERT_TRUE(win::GetLayeredWindowAttributes(form->hWnd(), nullptr, &alpha, nullptr));
    EXPECT_EQ(alpha, 0);
    EXPECT_TRUE(form->loaded());
    EXPECT_TRUE(win::IsWindowVisible(form->hWnd()));
    // Fading out changes the alpha alone; the extended styles are the same as after the fade-in.
    EXPECT_EQ(ex_style(form->hWnd()), ex);
}

TEST_F(FrameEffects, TheBackdropCoversItsParentOnceAndComesBackAfterKill) {
    auto form = show();
    USForm& f = frame(*form);
    // The slot is global and outlasts the backdrop in it, so this reference stays usable after
    // BackKill, unlike the references to the form it held.
    auto& slot = pelisk::form_back();
    f.BackInicalize(form.get());
    ASSERT_TRUE(slot.exists());
    pelisk::FormBack& back = slot.get();
    EXPECT_TRUE(back.Carregado());
    EXPECT_TRUE(back.Visible());
    EXPECT_EQ(back.BackColor(), 0u);
    win::RECT pr = window_rect(form->hWnd()), br = window_rect(back.hWnd());
    // Compared as whole vectors, so that a failure prints all four edges at once.
    EXPECT_EQ((std::vector<int>{br.left, br.top, br.right, br.bottom}), (std::vector<int>{pr.left, pr.top, pr.right, pr.bottom}));
    win::BYTE alpha = 0;
    ASSERT_TRUE(win::GetLayeredWindowAttributes(back.hWnd(), nullptr, &alpha, nullptr));
    EXPECT_EQ(alpha, 125);
    EXPECT_NE(ex_style(back.hWnd()) & win::WS_EX_LAYERED, 0u);
    EXPECT_EQ(ex_style(back.hWnd()) & win::WS_EX_APPWINDOW, 0u);  // no task-bar entry
    EXPECT_EQ(win::GetWindow(back.hWnd(), win::GW_OWNER), form->hWnd());
    EXPECT_FALSE(back.ShowInTaskBar());
    EXPECT_EQ(back.BorderStyle(), 0);
    // A second call while it is shown neither moves nor recolours it.
    auto other = com::make_ref<vb::Form>();
    // 300 twips are 20 pixels, against 100 for the first form, so a backdrop that had followed the
    // second parent would show up in its left edge.
    other->Move(300, 450, 3000, 2000);
    other->Show();
    t::pump();
    f.BackInicalize(other.get(), 0xFF0000);
    EXPECT_EQ(&slot.get(), &back);
    EXPECT_EQ(back.BackColor(), 0u);
    br = window_rect(back.hWnd());
    EXPECT_EQ(br.left, pr.left);
    // Killed, then shown over another parent in another colour: a fresh backdrop.
    f.BackKill();
    // From here on back is not used again, since the slot no longer holds that form; the next
    // backdrop is fetched afresh.
    EXPECT_FALSE(slot.exists());
    f.BackKill();  // nothing to kill
    com::call(f, "BackInicalize", {vb::Variant(com::Ref<com::Object>(other)), 0xFF0000});
    ASSERT_TRUE(slot.exists());
    pelisk::FormBack& again = slot.get();
    EXPECT_TRUE(again.Carregado());
    EXPECT_EQ(again.BackColor(), 0xFF0000u);
    win::RECT orr = window_rect(other->hWnd());
    br = window_rect(again.hWnd());
    EXPECT_EQ((std::vector<int>{br.left, br.top, br.right, br.bottom}), (std::vector<int>{orr.left, orr.top, orr.right, orr.bottom}));
    // Closed by other means, it is shown again by the next call.
    again.Unload();
    EXPECT_FALSE(slot.exists());
    f.BackInicalize(form.get());
    EXPECT_TRUE(slot.get().Carregado());
    f.BackKill();
    other->Unload();
}

// A fake shell whose methods return different numbers, 7 to 12, so a result that comes back
// through USForm also tells which method was reached.
struct ProgressShell : pelisk::TaskbarShell {
    // Static because the frame owns the instance and the test has no pointer to it. The values
    // last from one call to the next, so each check follows its own call.
    static inline std::uint64_t completed = 0, total = 0;
    // Does away with the object at the first Release, which is enough for the single owner that
    // the factory gives it to.
    std::uint32_t Release() override {
        delete this;
        return 0;
    }
    win::HRESULT SetProgressValue(win::HWND, std::uint64_t c, std::uint64_t t) override {
        completed = c;
        total = t;
        return 7;
    }
    win::HRESULT SetProgressState(win::HWND, std::int32_t) override { return 8; }
    win::HRESULT ThumbBarAddButtons(win::HWND, win::UINT, pelisk::THUMBBUTTON*) override { return 9; }
    win::HRESULT SetOverlayIcon(win::HWND, win::HICON, const char16_t*) override { return 10; }
    win::HRESULT SetThumbnailTooltip(win::HWND, const char16_t*) override { return 11; }
    win::HRESULT SetThumbnailClip(win::HWND, win::RECT*) override { return 12; }
};

TEST_F(FrameEffects, TaskBarMembers) {
    auto form = show();
    USForm& f = frame(*form);
    // Installed before the version is changed, so the 0 below comes from the version check and not
    // from a lack of a shell.
    pelisk::set_taskbar_shell_factory([] { return new ProgressShell(); });
    // Before Windows 7 (this platform): 0, and no list is made.
    EXPECT_EQ(f.TaskBar_SetProgressValue(form->hWnd(), 40), 0);
    EXPECT_FALSE(f.has_taskbar_list());
    // Windows 7 reports itself as version 6.1, the first that the frame accepts for the task-bar
    // list.
    pelisk::set_os_version_for_testing({2, 6, 1});
    EXPECT_EQ(f.TaskBar_SetProgressValue(form->hWnd(), 40), 7);
    EXPECT_EQ(ProgressShell::completed, 40u);
    EXPECT_EQ(ProgressShell::total, 100u);
    EXPECT_TRUE(f.has_taskbar_list());
    EXPECT_EQ(f.TaskBar_SetProgressState(form->hWnd(), pelisk::ENUM_TASKBAR::TASKBAR_NORMAL), 8);
    std::string tip = "dica";
    EXPECT_EQ(f.TaskBar_SetThumbnailTooltip(form->hWnd(), tip), 11);
    EXPECT_EQ(f.TaskBar_SetThumbnailClip(form->hWnd(), 0, 0, 10, 10), 12);
    // Late bound by DISPID.
    com::Args args{static_cast<std::int32_t>(form->hWnd().id), 55};
    EXPECT_EQ(com::invoke(f, 0x6003001D, com::InvokeKind::Method, args).to_int32(), 7);
    EXPECT_EQ(ProgressShell::completed, 55u);
    // Released with the frame's helpers.
    f.UnloadSubClass();
    // UnloadSubClass gives up the list, and with it the fake shell.
    EXPECT_FALSE(f.has_taskbar_list());
}

TEST_F(FrameEffects, EveryMemberIsReachableByItsDispatchId) {
    auto form = show();
    // Inside this test t is the dispatch table and hides the namespace alias of the same name.
    const com::DispatchTable* t = frame(*form).dispatch_table();
    // Callers can bind by number, as TaskBarMembers does with 0x6003001D, so a changed id would
    // send their calls to another member or to none. Caption has id 0, which COM reserves for the
    // default member.
    struct Entry {
        const char* name;
        com::DispId id;
    } entries[] = {
        {"TaskBar_SetProgressState", 0x6003001C}, {"TaskBar_SetProgressValue", 0x6003001D},
        {"TaskBar_SetOverlayIcon", 0x6003001E},   {"TaskBar_SetThumbnailClip", 0x6003001F},
        {"TaskBar_SetThumbnailTooltip", 0x60030020}, {"TaskBar_ThumbBarAddButtons", 0x60030021},
        {"DrawForm", 0x60030022},                 {"Theme", 0x6803001B},
        {"FadeIn", 0x6803001A},                   {"FadeOut", 0x68030019},
        {"GradientColor1", 0x68030018},           {"GradientColor2", 0x68030017},
        {"hWnd", 0x68030016},                     {"Caption", 0},
        {"CaptionDelimiter", 0x68030015},         {"EnableCloseButton", 0x68030014},
        {"EnableMaximizeButton", 0x68030013},     {"EnableMinimizeButton", 0x68030012},
        {"Font", 0x68030011},                     {"ForeColor", 0x68030010},
        {"ForeColorDelimiter", 0x6803000F},       {"Icon", 0x6803000E},
        {"AllowMove", 0x6803000D},                {"AllowResize", 0x6803000C},
        {"ShowControlBox", 0x6803000B},           {"ShowClose", 0x6803000A},
        {"ShowMaximize", 0x68030009},             {"ShowMinimize", 0x68030008},
        {"ToolTipClose", 0x68030007},             {"ToolTipMaximize", 0x68030006},
        {"ToolTipMinimize", 0x68030005},          {"AutoRedraw", 0x68030004},
        {"ChangeThemeControls", 0x68030003},      {"UseGradient", 0x68030002},
        {"FullScreen", 0x60030023},               {"Height", 0x68030001},
        {"Width", 0x68030000},                    {"DrawGradient", 0x60030043},
        {"CenterOnScreen", 0x6003004A},           {"DeactivateForm", 0x6003004B},
        {"TranslucentForm", 0x6003004C},          {"UnloadSubClass", 0x60030073},
        {"CenterOnScreenEx", 0x60030098},         {"BackInicalize", 0x60030099},
        {"BackKill", 0x6003009A},
    };
    // The name is printed with a mismatch, because the numbers alone would not say which entry
    // failed.
    for (const auto& e : entries) EXPECT_EQ(t->id_of(e.name), e.id) << e.name;
}

}  // namespace
