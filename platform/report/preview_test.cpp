/*
 * Drives the print preview inside the test process and checks what it shows, prints, exports and
 * refuses. show_preview blocks until its window closes, so a test installs its hooks and a shown
 * callback first; the callback then sends window messages, reads preview_state for the outcome and
 * closes the window. What the hooks gather in the test's locals is checked once show_preview has
 * returned. The last test instead expects show_preview to throw before the callback can run. Hooks
 * and language texts outlive a single call, so each test's settings must be undone before the
 * next.
 */
#include "platform/report/preview.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/base/error.h"
#include "platform/base/file_io.h"
#include "platform/report/language.h"
#include "platform/report/print.h"
#include "platform/report/print_dialog.h"
#include "platform/vb/msgbox.h"
#include "platform/report/template.h"
#include "platform/user/scrollbar.h"
#include "platform/user/user_testing.h"

namespace fs = std::filesystem;
using namespace report;

namespace {

// Three pages of 60 rows, a thick black rule under the header of each.
Document three_pages() {
    // The box starts 14 mm into the header and is 2 mm high; with the 10 mm margin it covers 24 to
    // 26 mm from the top of the page, which is why the pixel test probes at 25 mm.
    Template t = parse_template(
        "report\npage size=A4 margin=10\nband kind=pageheader height=20\n"
        "box x=0 y=14 w=190 h=2 width=0 fill=#000000\ntext x=0 y=0 w=190 h=8 size=14 \"Cabeçalho\"\n"
        "band kind=detail height=5\ntext x=0 y=0 w=100 h=5 \"[C_N]\"\n"
        "band kind=pagefooter height=6\ntext x=0 y=0 w=190 h=6 align=right \"Página [PAGE] de [PAGES]\"\n",
        "t.fr3");
    Rows r;
    r.columns = {"C_N"};
    // An A4 page has 297 - 20 = 277 mm between its margins; the header and footer take 26, leaving
    // 251 mm, or 50 rows of 5 mm. So 150 rows give three pages, and changing a band height or the
    // row count can change the page numbers the tests expect.
    for (int i = 0; i < 150; ++i) r.values.push_back({vb::Variant("Linha " + std::to_string(i))});
    return lay_out(t, r);
}

// Turns a position in millimetres from the page's corner into a pixel of the view: at 100% there
// are 96 / 25.4 = 3.78 pixels per mm, so 25 mm is pixel 94 after truncation. Pending messages are
// pumped first so that the view has painted before its surface is read.
win::COLORREF view_pixel(const PreviewState& s, double xmm, double ymm) {
    double ppm = 96.0 / 25.4 * s.zoom / 100.0;
    win::testing::pump();
    return win::testing::surface_pixel(s.view, s.page_origin.x + static_cast<int>(xmm * ppm),
                                       s.page_origin.y + static_cast<int>(ymm * ppm));
}

}  // namespace

class Preview : public ::testing::Test {
protected:
    void SetUp() override { win::testing::reset_window_manager(); }
    // An empty function removes a hook. The printers, print dialog, message box and language
    // settings are not covered here, so the tests that use them restore them themselves.
    void TearDown() override {
        set_preview_shown_callback(nullptr);
        set_print_choice_hook(nullptr);
        set_print_hook(nullptr);
        set_pdf_path_hook(nullptr);
        win::testing::reset_window_manager();
    }
};

TEST_F(Preview, PagesKeysWheelScrollBarsZoomAndEsc) {
    Document d = three_pages();
    ASSERT_EQ(d.pages.size(), 3u);
    bool ran = false;
    set_preview_shown_callback([&](win::HWND w) {
        ran = true;
        // A copy taken at this moment: its handles and button rectangles are reused below, but
        // page, scroll and zoom must be read again after each message.
        auto s = *preview_state(w);
        EXPECT_EQ(s.page, 0);
        EXPECT_EQ(s.pages, 3);
        EXPECT_EQ(s.scroll_y, 0);
        // The page is white with its rule black; grey around it.
        EXPECT_EQ(view_pixel(s, 100, 25), win::RGB(0, 0, 0));
        EXPECT_EQ(view_pixel(s, 100, 100), win::RGB(255, 255, 255));
        win::testing::pump();
        // Four pixels left of the page's corner lies outside the page, on the grey surround.
        EXPECT_EQ(win::testing::surface_pixel(s.view, s.page_origin.x - 4, s.page_origin.y + 10), win::RGB(128, 128, 128));
        // SendMessage returns only after the window has handled the key, so the state read next
        // already reflects it.
        auto send = [&](int vk) {
            win::SendMessage(s.view, win::WM_KEYDOWN, static_cast<win::WPARAM>(vk), 0);
            return *preview_state(w);
        };
        EXPECT_EQ(send(win::VK_NEXT).page, 1);
        EXPECT_EQ(send(win::VK_END).page, 2);
        EXPECT_EQ(send(win::VK_NEXT).page, 2);  // stays on the last
        EXPECT_EQ(send(win::VK_PRIOR).page, 1);
        EXPECT_EQ(send(win::VK_HOME).page, 0);
        // The wheel and the arrows scroll down, never past the end.
        win::SendMessage(s.view, win::WM_MOUSEWHEEL, static_cast<win::WPARAM>(static_cast<unsigned>(-120) << 16), 0);
        // The wheel delta travels in the high word of wParam: -120 shifted left by 16 is
        // 0xFF880000, whose high word reads back as -120, one notch downwards.
        auto after = *preview_state(w);
        EXPECT_GT(after.scroll_y, 0);
        EXPECT_GT(send(win::VK_DOWN).scroll_y, after.scroll_y);
        win::SendMessage(s.view, win::WM_VSCROLL, win::SB_BOTTOM, 0);
        auto bottom = *preview_state(w);
        // The scrolled area is 32 pixels taller than the page, and the last position shows its end
        // at the bottom of the view. A page 1100 pixels high in a view of 600 would stop at 1132 -
        // 600 = 532.
        EXPECT_EQ(bottom.scroll_y, bottom.page_height + 32 - (bottom.view_rect.bottom - bottom.view_rect.top));
        win::SCROLLINFO si;
        si.fMask = win::SIF_POS;
        win::GetScrollInfo(s.view, win::SB_VERT, &si);
        // The scroll bar keeps its own position, which must follow the view's scroll offset.
        EXPECT_EQ(si.nPos, bottom.scroll_y);
        win::SendMessage(s.view, win::WM_VSCROLL, win::SB_TOP, 0);
        EXPECT_EQ(preview_state(w)->scroll_y, 0);
        // Zoom by the buttons: the page grows and shrinks in proportion.
        int z = s.zoom, pw = s.page_width;
        auto b = s.buttons[static_cast<int>(PreviewButton::ZoomIn)];
        // Button rectangles are in the client area of the preview window, so clicks go to w and
        // not to the view. The button acts on the press; no release is sent.
        win::SendMessage(w, win::WM_LBUTTONDOWN, 0, win::MAKELPARAM((b.left + b.right) / 2, (b.top + b.bottom) / 2));
        auto zoomed = *preview_state(w);
        EXPECT_GT(zoomed.zoom, z);
        // Page sizes are whole pixels, so the ratio is only close: 794 at 100% and 992 at 125%
        // give 1.2494 against 1.25.
        EXPECT_NEAR(static_cast<double>(zoomed.page_width) / pw, static_cast<double>(zoomed.zoom) / z, 0.01);
        b = s.buttons[static_cast<int>(PreviewButton::Next)];
        win::SendMessage(w, win::WM_LBUTTONDOWN, 0, win::MAKELPARAM((b.left + b.right) / 2, (b.top + b.bottom) / 2));
        EXPECT_EQ(preview_state(w)->page, 1);
        send(win::VK_ESCAPE);
    });
    show_preview(d, {"Teste"});
    EXPECT_TRUE(ran);
}

TEST_F(Preview, PrintsThroughTheHookAndExportsAPdf) {
    Document d = three_pages();
    std::vector<PrintJob> jobs;
    set_print_choice_hook([](const Document&) { return PrintChoice{true, "Escritório", 2, "2-3"}; });
    set_print_hook([&](const PrintJob& j) {
        jobs.push_back(j);
        return PrintResult{true, 1, {}};
    });
    // The process id in the name keeps test runs going on at the same time from writing to the
    // same file.
    fs::path pdf = fs::temp_directory_path() / ("preview_" + std::to_string(::getpid()) + ".pdf");
    set_pdf_path_hook([&] { return pdf.string(); });
    set_preview_shown_callback([&](win::HWND w) {
        auto s = *preview_state(w);
        auto click = [&](PreviewButton pb) {
            auto b = s.buttons[static_cast<int>(pb)];
            win::SendMessage(w, win::WM_LBUTTONDOWN, 0, win::MAKELPARAM((b.left + b.right) / 2, (b.top + b.bottom) / 2));
        };
        click(PreviewButton::Print);
        EXPECT_EQ(preview_state(w)->status, "Relatório enviado à impressora.");
        click(PreviewButton::Pdf);
        click(PreviewButton::Close);
    });
    show_preview(d, {"Relatório X"});
    // Stops the test here if nothing was printed, because jobs[0] would not exist.
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].printer, "Escritório");
    EXPECT_EQ(jobs[0].copies, 2);
    EXPECT_EQ(jobs[0].pages, "2-3");
    // The preview's caption becomes the title of the print job.
    EXPECT_EQ(jobs[0].title, "Relatório X");
    EXPECT_EQ(jobs[0].pdf.substr(0, 5), "%PDF-");
    ASSERT_TRUE(fs::exists(pdf));
    EXPECT_EQ(vb::read_file_bytes(pdf)->substr(0, 5), "%PDF-");
    fs::remove(pdf);
}

// With no print choice hook set, Print opens the real dialog. The click does not return until that
// dialog closes, so the dialog's callback runs nested inside the preview's callback, and the Esc
// that closes the preview is sent only after the job has reached the print hook.
TEST_F(Preview, ThePrintDialogChoosesPrinterCopiesAndPages) {
    Document d = three_pages();
    set_printers_hook([] {
        return std::vector<Printer>{{"Sala", "Laser", false}, {"Escritório", "Jato de tinta", true}};
    });
    std::vector<PrintJob> jobs;
    set_print_hook([&](const PrintJob& j) {
        jobs.push_back(j);
        return PrintResult{true, 3, {}};
    });
    bool dialog_ran = false;
    set_print_dialog_shown_callback([&](win::HWND dlg) {
        dialog_ran = true;
        if (const char* dir = std::getenv("REPORT_SCREENSHOTS")) {
            win::testing::pump();
            int w = 0, h = 0;
            auto frame = win::testing::composed_frame(dlg, &w, &h);
            std::ofstream o(std::string(dir) + "/imprimir.ppm", std::ios::binary);
            o << "P6 " << w << " " << h << " 255\n";
            // Each pixel holds red in bits 16 to 23, then green, then blue; the P6 format wants
            // the three bytes in that order.
            for (auto px : frame) o << char((px >> 16) & 255) << char((px >> 8) & 255) << char(px & 255);
        }
        auto s = *print_dialog_state(dlg);
        EXPECT_EQ(s.selected, 1);  // the default printer first
        win::SetWindowText(s.copies, "0");
        win::SendMessage(dlg, win::WM_LBUTTONDOWN, 0, win::MAKELPARAM(s.ok_button.left + 4, s.ok_button.top + 4));
        // A refused value leaves the dialog open with a message, so the same window can be
        // corrected and tried again.
        EXPECT_EQ(print_dialog_state(dlg)->message, "Informe de 1 a 999 cópias.");
        win::SetWindowText(s.copies, "2");
        // The range runs backwards and starts beyond the document's three pages, so Return must
        // not accept it.
        win::SetWindowText(s.pages, "4-2");
        win::SendMessage(s.pages, win::WM_KEYDOWN, win::VK_RETURN, 0);
        EXPECT_FALSE(print_dialog_state(dlg)->message.empty());
        win::SetWindowText(s.pages, "1-2");
        // Picks the first row in place of the preselected default; the job's printer, "Sala",
        // later proves that the click counted.
        win::SendMessage(dlg, win::WM_LBUTTONDOWN, 0, win::MAKELPARAM(s.rows[0].left + 4, s.rows[0].top + 4));
        win::SendMessage(s.copies, win::WM_KEYDOWN, win::VK_RETURN, 0);
    });
    set_preview_shown_callback([&](win::HWND w) {
        auto b = preview_state(w)->buttons[static_cast<int>(PreviewButton::Print)];
        win::SendMessage(w, win::WM_LBUTTONDOWN, 0, win::MAKELPARAM(b.left + 4, b.top + 4));
        win::SendMessage(w, win::WM_KEYDOWN, win::VK_ESCAPE, 0);
    });
    show_preview(d, {"R"});
    // Cleared before the assertions, since a failing ASSERT leaves the test at once and these
    // callbacks refer to its locals.
    set_print_dialog_shown_callback(nullptr);
    set_printers_hook(nullptr);
    EXPECT_TRUE(dialog_ran);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].printer, "Sala");
    EXPECT_EQ(jobs[0].copies, 2);
    EXPECT_EQ(jobs[0].pages, "1-2");
}

TEST_F(Preview, NoPrintServerSaysSo) {
    Document d = three_pages();
    ::setenv("CUPS_SERVER", "127.0.0.1:9", 1);
    std::vector<std::string> prompts;
    vb::set_msgbox_hook([&](const vb::MsgBoxRequest& r) {
        // Answering through the hook keeps a real message box from opening and waiting for a user.
        prompts.push_back(r.prompt);
        return vb::vbOK;
    });
    set_preview_shown_callback([&](win::HWND w) {
        win::SendMessage(w, win::WM_KEYDOWN, 'P', 0);  // without Ctrl: nothing
        auto b = preview_state(w)->buttons[static_cast<int>(PreviewButton::Print)];
        win::SendMessage(w, win::WM_LBUTTONDOWN, 0, win::MAKELPARAM(b.left + 4, b.top + 4));
        win::SendMessage(w, win::WM_KEYDOWN, win::VK_ESCAPE, 0);
    });
    show_preview(d, {"R"});
    vb::set_msgbox_hook({});
    ::unsetenv("CUPS_SERVER");
    // Exactly one prompt, from the button: had the plain P printed as well, there would be two.
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_NE(prompts[0].find("CUPS"), std::string::npos) << prompts[0];
}

// A language file replaces the texts it names (the rest stay), for the preview's buttons and
// messages alike; an unreadable file changes nothing; reset brings the built-in texts back.
TEST_F(Preview, ALanguageFileGivesTheTextsItNames) {
    fs::path frc = fs::temp_directory_path() / ("english_" + std::to_string(::getpid()) + ".frc");
    // Mixes a byte order mark, both kinds of line ending, spaces around the equals sign, an
    // unknown key and a line with no key, none of which may make the load fail. The unnamed stream
    // is destroyed at the end of the statement, so the file is closed before load_language reads
    // it.
    std::ofstream(frc, std::ios::binary) << "\xEF\xBB\xBF# English\r\n"
                                            "preview.print = Print this report now\r\n"
                                            "preview.print.sent=Sent.\n"
                                            "preview.pdf.done=Written to %1\n"
                                            "preview.page=Page %1 of %2 (%3)\n"
                                            "no.such.key=ignored\n"
                                            "a line without an equals sign\n";
    // Measured in a preview of its own before the language is loaded, as the width to compare with
    // must come from the built-in caption.
    const int default_width = [&] {
        int w = 0;
        set_preview_shown_callback([&](win::HWND h) {
            auto b = preview_state(h)->buttons[static_cast<int>(PreviewButton::Print)];
            w = b.right - b.left;
            win::SendMessage(h, win::WM_KEYDOWN, win::VK_ESCAPE, 0);
        });
        show_preview(three_pages(), {"X"});
        return w;
    }();
    ASSERT_TRUE(load_language(frc.string()));
    // Only two arguments are given for three placeholders; the one left over becomes empty text.
    EXPECT_EQ(text("preview.page", {"2", "9"}), "Page 2 of 9 ()");
    EXPECT_EQ(text("preview.close"), "Fechar");  // not in the file
    // A key without a built-in text comes back as itself, even though the file gives it a value.
    EXPECT_EQ(text("no.such.key"), "no.such.key");
    EXPECT_FALSE(load_language((frc.string() + ".missing")));
    // The failed load has not thrown away the texts loaded before it.
    EXPECT_EQ(text("preview.print.sent"), "Sent.");

    set_print_choice_hook([](const Document&) { return PrintChoice{true, "Escritório", 1, ""}; });
    set_print_hook([](const PrintJob&) { return PrintResult{true, 1, {}}; });
    fs::path pdf = fs::temp_directory_path() / ("language_" + std::to_string(::getpid()) + ".pdf");
    set_pdf_path_hook([&] { return pdf.string(); });
    set_preview_shown_callback([&](win::HWND w) {
        auto s = *preview_state(w);
        auto b = s.buttons[static_cast<int>(PreviewButton::Print)];
        EXPECT_GT(b.right - b.left, default_width);  // sized to the longer caption
        auto click = [&](PreviewButton pb) {
            auto r = preview_state(w)->buttons[static_cast<int>(pb)];
            win::SendMessage(w, win::WM_LBUTTONDOWN, 0, win::MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2));
        };
        click(PreviewButton::Print);
        EXPECT_EQ(preview_state(w)->status, "Sent.");
        click(PreviewButton::Pdf);
        EXPECT_EQ(preview_state(w)->status, "Written to " + pdf.string());
        click(PreviewButton::Close);
    });
    show_preview(three_pages(), {"X"});
    // TearDown does not restore the language, and other tests compare against the built-in
    // Portuguese messages.
    reset_language();
    EXPECT_EQ(text("preview.print.sent"), "Relatório enviado à impressora.");
    fs::remove(pdf);
    fs::remove(frc);
}

// A page too large to show even at the smallest zoom is refused with the engine's error
// naming the template and its page line, before any window opens.
TEST_F(Preview, APageTooLargeAtEveryZoomIsRefusedBeforeAnyWindow) {
    // Even at 50%, the smallest zoom, 10000 mm come to about 18898 pixels a side. The page
    // statement is on the template's second line, hence "linha 2" in the expected error, next to
    // the name passed here.
    Template t = parse_template("report\npage width=10000 height=10000 margin=1\n", "Relatórios/Rolo.fr3");
    Document d = lay_out(t, Rows{});
    bool shown = false;
    set_preview_shown_callback([&](win::HWND) { shown = true; });
    try {
        show_preview(d, {"Rolo"});
        // Reached only if show_preview returns without throwing, which must count as a failure.
        ADD_FAILURE() << "shown";
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.number(), 31037);
        EXPECT_NE(e.description().find("\"Relatórios/Rolo.fr3\", linha 2"), std::string::npos) << e.description();
    }
    EXPECT_FALSE(shown);
}
