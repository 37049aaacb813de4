// The Label: AutoSize with and without WordWrap, Alignment, and the "&" of UseMnemonic.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/error.h"
#include "platform/user/user_testing.h"
#include "platform/vb/form.h"
#include "platform/vb/intrinsics.h"

namespace {

namespace t = win::testing;

// Each test gets a fresh window manager and a shown, borderless white form. Labels draw black text
// straight on that white, so a test can check the layout by reading the form's pixels.
class LabelTest : public ::testing::Test {
protected:
    void SetUp() override {
        t::reset_window_manager();
        form = com::make_ref<vb::Form>();
        form->BorderStyle(0);
        form->BackColor(0xFFFFFF);
        form->client_size(400, 200);
        form->Show();
    }
    void TearDown() override {
        // The forms are unloaded while the window manager they were shown in still has its state;
        // only then is it reset for the next test.
        for (vb::Form* f : vb::Forms()) f->Unload();
        t::reset_window_manager();
    }
    // BackStyle 0 matters to ink(): an opaque label would fill its rectangle with its own
    // BackColor, which is not white by default, and every pixel would count as ink. The cast holds
    // because the class asked for is "Label".
    vb::Label& label(const std::string& name) {
        auto& l = static_cast<vb::Label&>(form->controls().Add("Label", name));
        l.BackStyle(0);
        l.ForeColor(0);
        l.Visible(true);
        return l;
    }
    // The label's pixels that are not the form's white, as text rows.
    std::vector<std::string> ink(const vb::Label& l) {
        // Pending paints must run first, or the frame would still show the state before the last
        // property change.
        t::pump();
        std::vector<std::string> rows;
        win::RECT b = l.bounds();
        for (int y = b.top; y < b.bottom; ++y) {
            std::string r;
            for (int x = b.left; x < b.right; ++x) r += t::frame_pixel(form->hWnd(), x, y) == win::RGB(255, 255, 255) ? '.' : '#';
            rows.push_back(r);
        }
        return rows;
    }
    // Columns count from the label's left edge, so labels can be compared wherever they stand.
    // With no ink the result stays 1 << 20, which fails an upper bound such as c0 < 3.
    static int first_ink_column(const std::vector<std::string>& rows) {
        int best = 1 << 20;
        for (auto& r : rows)
            if (auto p = r.find('#'); p != std::string::npos) best = std::min<int>(best, static_cast<int>(p));
        return best;
    }
    com::Ref<vb::Form> form;
};

TEST_F(LabelTest, AutoSizeWithoutWordWrapFitsTheLines) {
    auto& l = label("lbl");
    l.Move(150, 150, 3000, 3000);
    l.Caption("Nome do cliente");
    l.AutoSize(true);
    // Expected sizes come from the form's own text measuring, so the test holds no font-dependent
    // numbers but needs label and form to share a font.
    const float one_line = form->TextHeight("Nome");
    EXPECT_EQ(l.Width(), form->TextWidth("Nome do cliente"));
    EXPECT_EQ(l.Height(), one_line);
    EXPECT_EQ(l.Left(), 150.0f) << "the place stays";
    l.Caption("curto\r\nlinha bem mais longa");
    EXPECT_EQ(l.Width(), form->TextWidth("linha bem mais longa"));
    EXPECT_EQ(l.Height(), 2 * one_line);
    // An empty caption has no width but keeps the height of one line.
    l.Caption("");
    EXPECT_EQ(l.Width(), 0.0f);
    EXPECT_EQ(l.Height(), one_line);
}

TEST_F(LabelTest, AutoSizeWithWordWrapKeepsTheWidthAndTheHeightFollows) {
    auto& l = label("lbl");
    l.WordWrap(true);
    l.AutoSize(true);
    l.Move(150, 150, 1500, 195);
    const float one_line = form->TextHeight("x");
    l.Caption("uma frase com palavras bastantes para quebrar em algumas linhas");
    EXPECT_EQ(l.Width(), 1500.0f);
    EXPECT_GT(l.Height(), 2 * one_line);
    float tall = l.Height();
    // No caption is set here: the resize alone must make the label wrap again and shrink its
    // height.
    l.Width(6000);  // wider: fewer lines
    EXPECT_EQ(l.Width(), 6000.0f);
    EXPECT_LT(l.Height(), tall);
    l.Caption("curta");
    EXPECT_EQ(l.Height(), one_line);
    EXPECT_EQ(l.Width(), 6000.0f);
    // Turned off, the size stays as it is whatever the caption.
    l.AutoSize(false);
    // This caption needed more than two lines at width 1500, yet the height must stay at the one
    // line left by "curta".
    l.Caption("uma frase com palavras bastantes para quebrar em algumas linhas");
    EXPECT_EQ(l.Height(), one_line);
}

TEST_F(LabelTest, AlignmentPlacesTheLine) {
    auto& left = label("l0");
    auto& centre = label("l2");
    auto& right = label("l1");
    int i = 0;
    for (vb::Label* l : {&left, &centre, &right}) {
        // The tops are 150, 600 and 1050; with a height of 300 the labels stay 150 apart, so no
        // label's ink falls in another's rows.
        l->Move(150, 150 + 450.0f * i++, 3000, 300);
        l->Caption("texto");
    }
    centre.Alignment(2);
    right.Alignment(1);
    int c0 = first_ink_column(ink(left));
    int c2 = first_ink_column(ink(centre));
    int c1 = first_ink_column(ink(right));
    EXPECT_LT(c0, 3);
    EXPECT_GT(c2, c0 + 40);
    EXPECT_GT(c1, c2 + 40);
    // Alignment accepts 0 to 2, so 3 is the first value above the range.
    EXPECT_THROW(left.Alignment(3), vb::Error);
}

TEST_F(LabelTest, UseMnemonicShowsTwoAmpersandsAsOneAndUnderlinesTheKey) {
    auto& escaped = label("a");
    escaped.Move(150, 150, 2000, 300);
    escaped.Caption("P&&D");
    auto& plain = label("b");
    plain.Move(150, 600, 2000, 300);
    plain.UseMnemonic(false);
    plain.Caption("P&D");
    // Both labels have the same size, and ink() reads relative to each one's corner, so equal rows
    // mean the same drawing despite the different tops.
    EXPECT_EQ(ink(escaped), ink(plain)) << "\"&&\" shows one \"&\"";
    EXPECT_EQ(escaped.access_keys(), "");
    EXPECT_EQ(plain.access_keys(), "");

    auto& keyed = label("c");
    keyed.Move(150, 1050, 2000, 300);
    keyed.Caption("&Nome");
    auto& bare = label("d");
    bare.Move(150, 1500, 2000, 300);
    bare.Caption("Nome");
    EXPECT_NE(ink(keyed), ink(bare)) << "the N is underlined";
    // The key is reported in lower case although the caption has a capital N.
    EXPECT_EQ(keyed.access_keys(), "n");
    keyed.UseMnemonic(false);
    EXPECT_EQ(keyed.access_keys(), "");
}

TEST_F(LabelTest, ADisabledLabelIsEmbossed) {
    auto& l = label("lbl");
    l.Move(150, 150, 3000, 600);
    l.Caption("Nome do cliente");
    l.Enabled(false);
    t::pump();
    win::RECT b = l.bounds();
    int black = 0, shadow = 0;
    // The form is white and ForeColor is 0, so exact black can only come from normally drawn text,
    // and the shadow colour from the embossed drawing.
    const win::COLORREF dark = win::GetSysColor(win::COLOR_BTNSHADOW);
    for (int y = b.top; y < b.bottom; ++y)
        for (int x = b.left; x < b.right; ++x) {
            win::COLORREF c = t::frame_pixel(form->hWnd(), x, y);
            if (c == win::RGB(0, 0, 0)) ++black;
            if (c == dark) ++shadow;
        }
    EXPECT_EQ(black, 0) << "not in ForeColor";
    EXPECT_GT(shadow, 10) << "in the button shadow colour";
    l.Enabled(true);
    t::pump();
    // The count starts again, since the second pass must find black text once the label is enabled
    // and repainted.
    black = 0;
    for (int y = b.top; y < b.bottom; ++y)
        for (int x = b.left; x < b.right; ++x)
            if (t::frame_pixel(form->hWnd(), x, y) == win::RGB(0, 0, 0)) ++black;
    EXPECT_GT(black, 10);
}

}  // namespace
