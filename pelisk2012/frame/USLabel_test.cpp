/*
 * Tests the label on real forms built from text, mostly by comparing pixels: a label with mark-up
 * has to look like a second label given the same font or colour through its properties. The
 * fixture registers the class, shows the form and reads a label's surface as a grid of 200 by 40
 * pixels. Other tests drive the mouse, pumping messages so that events arrive before they are
 * checked, or save and reload labels to check keys, defaults and order. The last one puts a script
 * in place of the desktop's opener and reads what it was handed.
 */
#include "pelisk2012/frame/USLabel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "pelisk2012/buttons/form_testing.h"
#include "platform/base/file_io.h"
#include "platform/com/dispatch.h"
#include "platform/com/property_table_testing.h"
#include "platform/system/system_testing.h"
#include "platform/user/user_testing.h"
#include "platform/vb/form.h"
#include "platform/vb/form_file.h"

namespace {

namespace t = win::testing;
using pelisk::USLabel;
using Log = std::vector<std::string>;

// Labels of 200 x 40 pixels (3000 x 600 twips) on a yellow form, opaque on white unless a
// test says otherwise, wrapping off so that their size stays.
const char* labels = R"(PeliskForm 1
Begin Form FRotulos
    Caption = "Rótulos"
    ClientWidth = 7500
    ClientHeight = 4500
    BackColor = &H00FFFF
    BorderStyle = 0
    Begin USLabel lblA
        Left = 150
        Top = 150
        Width = 3000
        Height = 600
        Caption = "A"
        BackStyle = 1
        BackColor = &HFFFFFF
        ForeColor = &H000000
        Autosize = False
        WordWrap = False
        Font = Font(Name="Arial", Size=10)
    End
    Begin USLabel lblB
        Left = 3600
        Top = 150
        Width = 3000
        Height = 600
        Caption = "B"
        BackStyle = 1
        BackColor = &HFFFFFF
        ForeColor = &H000000
        Autosize = False
        WordWrap = False
        Font = Font(Name="Arial", Size=10)
    End
End
)";

// Fixture for all tests here. The two labels have the same size, font and colours, so their
// surfaces can be compared pixel by pixel.
class LabelForm : public form_testing::FormFileTest {
protected:
    void register_classes() override { USLabel::register_class(); }
    com::Ref<vb::Form> show(const std::string& text = labels) { return FormFileTest::show(text); }
    static USLabel& label(vb::Form& f, const char* name) { return static_cast<USLabel&>(f.controls().Item(name)); }
    // Reads the label's own surface row by row, so pixel (x, y) is at y * 200 + x; (5, 2) is at
    // 405. The grid is fixed: a label made narrower or lower is read beyond its edge as well.
    static std::vector<win::COLORREF> pixels(USLabel& l) {
        std::vector<win::COLORREF> out;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 200; ++x) out.push_back(t::surface_pixel(l.hWnd(), x, y));
        return out;
    }
    // Counts exact matches, which suits flat areas such as the background. Smoothed text has
    // shades in between and is counted with the predicates below.
    static int ink(USLabel& l, win::COLORREF colour) {
        auto p = pixels(l);
        return static_cast<int>(std::count(p.begin(), p.end(), colour));
    }
    // Pixels of smoothed text near black, or near red.
    static bool blackish(win::COLORREF c) { return (c & 0xFF) < 0x70 && ((c >> 8) & 0xFF) < 0x70 && ((c >> 16) & 0xFF) < 0x70; }
    // A COLORREF keeps red in its low byte, then green, then blue, so pure red is 0x0000FF. Red
    // has to be high and the other two low, which leaves out the white background.
    static bool reddish(win::COLORREF c) { return (c & 0xFF) > 0xC0 && ((c >> 8) & 0xFF) < 0x70 && ((c >> 16) & 0xFF) < 0x70; }
    static int count(USLabel& l, bool (*pred)(win::COLORREF)) {
        auto p = pixels(l);
        return static_cast<int>(std::count_if(p.begin(), p.end(), pred));
    }
};

TEST_F(LabelForm, MarkUpDrawsAsTheFontWould) {
    auto form = show();
    USLabel& a = label(*form, "lblA");
    USLabel& b = label(*form, "lblB");
    struct Case {
        const char* markup;
        const char* plain;
        void (USLabel::*flag)(bool);
    } cases[] = {
        {"<b>Atenção</b>", "Atenção", &USLabel::FontBold},
        {"<i>Itálico</i>", "Itálico", &USLabel::FontItalic},
        {"<u>Sublinhado</u>", "Sublinhado", &USLabel::FontUnderline},
        {"<s>Riscado</s>", "Riscado", &USLabel::FontStrikeThru},
    };
    for (const auto& c : cases) {
        a.Caption(c.markup);
        b.Caption(c.plain);
        // Kept to show that the flag alters the drawing at all. Without that check, the comparison
        // of a with b would also pass if neither the tag nor the property had any effect.
        auto plain = pixels(b);
        (b.*c.flag)(true);
        EXPECT_EQ(pixels(a), pixels(b)) << c.markup;
        EXPECT_NE(pixels(b), plain) << c.markup;
        (b.*c.flag)(false);
    }
    // A colour run looks like the label in that colour.
    a.Caption("<c=255,0,0>Vermelho</c>");
    // The tag lists red, green and blue in that order, while the property takes a COLORREF:
    // 255,0,0 and 0x0000FF are the same red.
    b.Caption("Vermelho");
    b.ForeColor(0x0000FF);
    EXPECT_EQ(pixels(a), pixels(b));
    EXPECT_GT(count(a, reddish), 10);
    EXPECT_EQ(count(a, blackish), 0);
    // "</c>" goes back to ForeColor: "xyz" in black after a red run.
    a.Caption("<c=255,0,0>Ab</c>xyz");
    EXPECT_GT(count(a, reddish), 5);
    EXPECT_GT(count(a, blackish), 5);
    // A run after another starts where that one ends.
    a.Caption("<b>Um</b>dois");
    // Undoes the red from the step above, so that b shows bold "Um" in black just as the first run
    // of a does.
    b.ForeColor(0);
    b.FontBold(true);
    b.Caption("Um");
    auto first = pixels(b);
    auto both = pixels(a);
    // The width is in twips, 15 to a pixel here: 300 twips make w = 20, and columns 0 to 18 are
    // compared. The column next to the start of "dois" is left out.
    int w = static_cast<int>(std::lround(b.CaptionWidth() / 15));
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < w - 1; ++x) EXPECT_EQ(both[static_cast<std::size_t>(y) * 200 + x], first[static_cast<std::size_t>(y) * 200 + x]);
}

TEST_F(LabelForm, LineBreaksWrappingAndThePlainText) {
    auto form = show();
    USLabel& a = label(*form, "lblA");
    // Two breaks in a row give three runs, the middle one empty, and each break becomes one CR LF
    // in the plain text.
    a.Caption("um<br><br>três");
    EXPECT_EQ(a.NoHTMLCaption(), "um\r\n\r\ntrês");
    ASSERT_EQ(a.runs().size(), 3u);
    EXPECT_TRUE(a.runs()[2].NewLine);
    // The third line is drawn two line heights down, as the same text alone at the top.
    const float line = a.TextHeight("Q");
    EXPECT_FLOAT_EQ(a.caption_height(), 3 * line);
    USLabel& b = label(*form, "lblB");
    b.Caption("três");
    const int lh = static_cast<int>(std::lround(line / 15));
    auto pa = pixels(a), pb = pixels(b);
    int inked = 0;
    // The second condition stops at the bottom of the 40 rows, should the third line reach beyond
    // them.
    for (int y = 0; y < lh && 2 * lh + y < 40; ++y)
        for (int x = 0; x < 200; ++x) {
            win::COLORREF want = pb[static_cast<std::size_t>(y) * 200 + x];
            EXPECT_EQ(pa[static_cast<std::size_t>(2 * lh + y) * 200 + x], want) << x << "," << y;
            // Counts the pixels that are not white, so that two blank areas cannot pass as equal
            // text.
            inked += want != 0xFFFFFFu;
        }
    EXPECT_GT(inked, 10);
    for (int y = lh; y < 2 * lh; ++y)
        for (int x = 0; x < 200; ++x) EXPECT_EQ(pa[static_cast<std::size_t>(y) * 200 + x], 0xFFFFFFu);  // the empty line
    // No run follows a break at the end, so it adds no CR LF; a break at the start does, as the
    // text after it begins a new line.
    a.Caption("fim<br>");
    EXPECT_EQ(a.NoHTMLCaption(), "fim");
    a.Caption("<br>começo");
    EXPECT_EQ(a.NoHTMLCaption(), "\r\ncomeço");
    // Wrapped at the width: a word wider than the label stays whole on its own line, the
    // text after it on the next; the spaces at the breaks are not drawn.
    a.WordWrap(true);
    a.Width(900);  // 60 pixels
    a.Caption("a extraordinariamente longa b");
    std::vector<std::string> lines;
    // Puts the drawn lines together again: a run with NewLine opens a line, and the first run
    // opens one in any case.
    for (const auto& r : a.runs()) {
        if (r.NewLine || lines.empty()) lines.emplace_back();
        lines.back() += r.Text;
    }
    // The last two words may share a line or not, depending on the font's widths, so only a
    // minimum is asked for.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "a");
    EXPECT_EQ(lines[1], "extraordinariamente");
    EXPECT_EQ(a.NoHTMLCaption().find(" \r\n"), std::string::npos);
    // A blank caption: an empty image, the size kept, CaptionWidth the width of "Q".
    a.AutoSize(true);
    // Read after AutoSize has fitted the height to the wrapped text, so the check below shows that
    // blanking the caption does not shrink the label.
    float height = a.Height();
    a.Caption("   ");
    EXPECT_EQ(a.NoHTMLCaption(), "");
    EXPECT_FLOAT_EQ(a.Height(), height);
    EXPECT_FLOAT_EQ(a.CaptionWidth(), a.TextWidth("Q"));
    // The label is 60 pixels wide by now, so of the 200 columns read 60 belong to it: 60 * 40 =
    // 2400 white pixels, with no ink among them.
    EXPECT_EQ(ink(a, 0xFFFFFF), 60 * 40);
}

TEST_F(LabelForm, AutoSizeChangesOneDimension) {
    auto form = show();
    USLabel& a = label(*form, "lblA");
    a.Caption("uma frase <b>bem comprida</b> para quebrar em linhas");
    // Wrapping off: the width follows the text, the height stays.
    float h0 = a.Height();
    a.AutoSize(true);
    // The control's size falls on whole pixels while the measured width need not: 1007 twips are
    // 67.1 pixels, which round to 67, or 1005 twips.
    EXPECT_FLOAT_EQ(a.Width(), std::round(a.CaptionWidth() / 15) * 15);
    EXPECT_FLOAT_EQ(a.Height(), h0);
    // Wrapping on: the height follows the lines, the width stays.
    a.Width(1500);
    const float w0 = a.Width();
    a.WordWrap(true);
    EXPECT_FLOAT_EQ(a.Width(), w0);
    EXPECT_FLOAT_EQ(a.Height(), std::round(a.caption_height() / 15) * 15);
    EXPECT_GT(a.Height(), h0);
    // The first line has no NewLine to count, so the sum starts at one and the loop at the second
    // run.
    int lines = 1;
    for (std::size_t i = 1; i < a.runs().size(); ++i) lines += a.runs()[i].NewLine;
    EXPECT_FLOAT_EQ(a.caption_height(), lines * a.TextHeight("Q"));
}

TEST_F(LabelForm, TransparentLabelsShowTheFormAroundTheirText) {
    auto form = show();
    USLabel& a = label(*form, "lblA");
    a.Caption("Texto");
    a.BackStyle(0);
    t::pump();
    win::POINT origin = t::screen_point(form->hWnd(), 0, 0);
    // Reads the form's finished frame instead of the label's surface, since the form shows through
    // only there. Label pixels are turned into form pixels by way of the screen.
    auto shown = [&](int x, int y) {
        win::POINT p = t::screen_point(a.hWnd(), x, y);
        return t::frame_pixel(form->hWnd(), p.x - origin.x, p.y - origin.y);
    };
    // A point near the lower right corner, well away from the short text at the upper left.
    EXPECT_EQ(shown(190, 35), 0x00FFFFu);  // the form's yellow
    int text = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 60; ++x) text += blackish(shown(x, y));
    EXPECT_GT(text, 10);
    // Cleared, no patch of the back colour stays where the text was.
    a.Caption("");
    // The frame changes when the paint messages are handled, so they have to run before it is
    // read.
    t::pump();
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 60; ++x) EXPECT_EQ(shown(x, y), 0x00FFFFu) << x << "," << y;
}

TEST_F(LabelForm, HoverAndChangeEvents) {
    auto form = show();
    USLabel& a = label(*form, "lblA");
    Log log;
    // The handlers underline the text as a link would, which redraws the label from inside its own
    // event.
    a.MouseEnter.connect([&] {
        log.push_back("MouseEnter");
        a.FontUnderline(true);
    });
    a.MouseExit.connect([&] {
        log.push_back("MouseExit");
        a.FontUnderline(false);
    });
    a.MouseMove.connect([&](std::int16_t&, std::int16_t&, float&, float&) {
        // Repeated moves are logged once, as the number of move messages is not what is tested.
        if (log.empty() || log.back() != "MouseMove") log.push_back("MouseMove");
    });
    int changes = 0;
    a.Change.connect([&] { ++changes; });
    a.Caption("Link");
    auto plain = pixels(a);
    a.Caption("Link");  // the same value redraws and reports again
    // Checked before the mouse moves, because the underlining in the handlers raises Change as
    // well.
    EXPECT_EQ(changes, 2);
    win::POINT p = t::screen_point(a.hWnd(), 10, 10);
    t::move_mouse(p.x, p.y);
    t::pump();
    EXPECT_NE(pixels(a), plain);  // underlined while the mouse is over it
    t::move_mouse(p.x + 5, p.y);
    t::pump();
    // Far enough to leave the label, which is 200 by 40 pixels; the leave message then raises
    // MouseExit.
    t::move_mouse(p.x + 500, p.y + 300);
    t::pump();
    EXPECT_EQ(pixels(a), plain);
    t::move_mouse(p.x, p.y);
    t::pump();
    // The move that enters the label is reported as MouseEnter alone. MouseMove comes from the
    // second move, inside the label, and the last entry shows that leaving has reset the hover
    // state.
    EXPECT_EQ(log, (Log{"MouseEnter", "MouseMove", "MouseExit", "MouseEnter"}));
    // Clicks come at any time.
    int clicks = 0;
    a.Click.connect([&] { ++clicks; });
    t::click(p.x, p.y);
    t::pump();
    EXPECT_EQ(clicks, 1);
    // A resize reports a change while wrapping is on only.
    changes = 0;
    a.Width(2000);
    EXPECT_EQ(changes, 0);
    a.WordWrap(true);
    // Turning wrapping on raised a Change of its own, so the count starts again. AutoSize is off
    // in this form, so the new width brings a single resize and one Change.
    changes = 0;
    a.Width(2500);
    EXPECT_EQ(changes, 1);
}

TEST_F(LabelForm, APlacedLabelRaisesNoHoverEvents) {
    auto form = show();
    // A control added this way starts from InitProperties and does not read stored properties,
    // which is where run mode is taken from the container.
    auto& fresh = static_cast<USLabel&>(form->controls().Add("Pelisk2012.USLabel", "lblNovo"));
    fresh.Move(150, 1500, 1500, 300);
    fresh.Visible(true);
    t::pump();
    // These values are the defaults of the property table: the caption is the control's name, and
    // both flags are on although the fields start as false.
    EXPECT_EQ(fresh.Caption(), "lblNovo");
    EXPECT_TRUE(fresh.AutoSize());
    EXPECT_TRUE(fresh.WordWrap());
    EXPECT_EQ(fresh.BackStyle(), 0);
    EXPECT_FALSE(fresh.run_mode());
    Log log;
    fresh.MouseEnter.connect([&] { log.push_back("MouseEnter"); });
    fresh.MouseExit.connect([&] { log.push_back("MouseExit"); });
    win::POINT p = t::screen_point(fresh.hWnd(), 5, 5);
    t::move_mouse(p.x, p.y);
    t::move_mouse(p.x + 500, p.y);
    t::pump();
    EXPECT_TRUE(log.empty());
}

TEST_F(LabelForm, PersistedKeysAndMouseIcon) {
    auto form = show();
    USLabel& a = label(*form, "lblA");
    a.Caption("<b>Olá</b>");
    com::PropertyBag bag;
    a.UserControl_WriteProperties(bag);
    std::vector<std::string> keys;
    for (const auto& e : bag.entries()) keys.push_back(e.first);
    // MousePointer and MouseIcon are missing because they hold their defaults, and defaults are
    // not stored. The order is that of stored_order.
    EXPECT_EQ(keys, (std::vector<std::string>{"ForeColor", "BackColor", "BackStyle", "Font", "Caption", "NoHTMLCaption",
                                              "Autosize", "WordWrap"}));
    EXPECT_EQ(bag.ReadProperty("NoHTMLCaption").to_string(), "Olá");
    EXPECT_FALSE(bag.ReadProperty("Autosize").to_bool());
    // A stored label without "Autosize" and "BackStyle": AutoSize on, transparent.
    com::PropertyBag empty;
    auto& other = static_cast<USLabel&>(form->controls().Add("Pelisk2012.USLabel", "lblOutro"));
    // With nothing in the bag, each property has to fall back to the default in its table row.
    other.UserControl_ReadProperties(empty);
    EXPECT_TRUE(other.AutoSize());
    EXPECT_EQ(other.BackStyle(), 0);
    EXPECT_EQ(other.ForeColor(), 0x80000008u);
    EXPECT_EQ(other.BackColor(), 0x8000000Fu);
    // Saved and loaded again.
    a.ForeColor(0x336699);
    auto again = reload(*form);
    EXPECT_EQ(label(*again, "lblA").Caption(), "<b>Olá</b>");
    EXPECT_EQ(label(*again, "lblA").ForeColor(), 0x336699u);
    EXPECT_EQ(label(*again, "lblA").NoHTMLCaption(), "Olá");
    again->Unload();
    // The cursor picture decides the pointer.
    auto icon = com::Picture::from_pixels(2, 2, std::vector<std::uint32_t>(4, 0).data());
    a.MouseIcon(icon);
    // 99 is the custom pointer, needed for the picture to show; taking the picture away brings
    // back 0, the default one.
    EXPECT_EQ(a.MousePointer(), 99);
    a.MouseIcon(nullptr);
    EXPECT_EQ(a.MousePointer(), 0);
    // Id 0 is what COM uses for an object's default member.
    EXPECT_EQ(a.dispatch_table()->id_of("Caption"), 0);
}

// One label as a new one stores it, one with every stored property set late-bound: the form
// byte for byte as kept.
TEST_F(LabelForm, ASavedFormKeepsItsBytes) {
    auto form = load(R"(PeliskForm 1
Begin Form FGuardado
    ClientWidth = 7500
    ClientHeight = 4500
    BorderStyle = 0
    Begin USLabel lblPadrao
        Left = 150
        Top = 150
        Width = 3000
        Height = 600
    End
    Begin USLabel lblValores
        Left = 3600
        Top = 150
        Width = 3000
        Height = 600
    End
End
)");
    USLabel& l = label(*form, "lblValores");
    // Uses the names scripts use, hence AutoSize here although the saved form says Autosize.
    const std::pair<const char*, vb::Variant> values[] = {
        {"BackStyle", std::int16_t{1}}, {"BackColor", 0x102030}, {"ForeColor", 0x203040},
        {"Caption", "<b>Olá</b> mundo"}, {"AutoSize", false}, {"WordWrap", false},
    };
    for (const auto& [name, value] : values) com::let_property(l, name, value);
    // Font and picture are objects and go through set_property, while the plain values above use
    // let_property.
    com::set_property(l, "Font", vb::Variant(com::make_ref<com::Font>("Arial", 11.25)));
    com::set_property(l, "MouseIcon",
                      vb::Variant(com::Picture::from_pixels(2, 2, std::vector<std::uint32_t>(4, 0x00FF00).data())));
    expect_saved_as(*form, "pelisk2012/frame/testdata/USLabel_saved.form");
}

// Covers the rows of the property table as a whole, so a property added there is tested without
// being named here.
TEST_F(LabelForm, EveryStoredKeyRoundTrips) {
    auto form = show();
    auto write = [](USLabel& l, com::PropertyBag& bag) { l.UserControl_WriteProperties(bag); };
    // A new label stores only what its container does not give.
    com::testing::expect_defaults_not_written<USLabel>(
        USLabel::properties(), static_cast<USLabel&>(form->controls().Add("USLabel", "lblNovo")), write);
    // The plain text follows from the caption.
    com::testing::expect_round_trip<USLabel>(
        USLabel::properties(), label(*form, "lblA"), label(*form, "lblB"), write,
        [](USLabel& l, com::PropertyBag& bag) { l.UserControl_ReadProperties(bag); },
        {{"NoHTMLCaption", vb::Variant::missing()}});
}

TEST_F(LabelForm, OpenUrlHandsOnlyWebAndMailAddressesToTheOpener) {
    auto form = show();
    USLabel& a = label(*form, "lblA");
    auto dir = win::testing::exec_folder("labelurl");
    std::filesystem::path out = dir / "args.txt";
    {
        // The block closes the stream, so the script is complete on disk before it is run. It
        // appends each argument it gets to args.txt on a line of its own.
        std::ofstream script(dir / "xdg-open");
        script << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"" << out.string() << "\"\n";
    }
    std::filesystem::permissions(dir / "xdg-open", std::filesystem::perms::owner_all);
    // Kept so that PATH can be put back at the end; the script's folder goes in front of it, where
    // it is found before an installed opener.
    std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (dir.string() + ":" + old_path).c_str(), 1);
    // Paths, other schemes, a scheme with nothing after it and a command line option: none of them
    // may start the opener.
    for (const char* refused : {"/bin/sh", "file:///etc/passwd", "javascript:alert(1)", "ftp://x", "http://", "--help"})
        a.OpenUrl(0, refused);
    a.OpenUrl(0, "https://exemplo.com.br/?a=1&b=2");
    // Goes through the dispatch table and uses upper case, which has to be accepted and handed on
    // unchanged.
    com::call(a, "OpenUrl", {0, std::string("MAILTO:contato@exemplo.com.br")});
    std::string text;
    // The opener runs on its own, so its output is polled for: at most 200 waits of 20 ms, about 4
    // seconds, ending early once two lines are there.
    for (int i = 0; i < 200; ++i) {
        text = vb::read_file_bytes(out).value_or("");
        if (std::count(text.begin(), text.end(), '\n') >= 2) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Gives a refused address that was started after all a little time to write its line, which
    // the count of exactly two would then show.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    text = vb::read_file_bytes(out).value_or("");
    EXPECT_NE(text.find("https://exemplo.com.br/?a=1&b=2\n"), std::string::npos);
    EXPECT_NE(text.find("MAILTO:contato@exemplo.com.br\n"), std::string::npos);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
    ::setenv("PATH", old_path.c_str(), 1);
    std::filesystem::remove_all(dir);
}

}  // namespace
