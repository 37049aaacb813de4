/*
 * Gives each test a fresh window manager, a scratch folder and a form loaded from text, then feeds
 * input to the windows and logs the events that come back. Most input helpers go through press_on,
 * release_on or move_on, which turn client pixels into screen points and pump messages, so the
 * effects can be checked right after the call. The log, the connections and the current form are
 * shared by the whole fixture and by fixtures derived from it.
 */
#include "pelisk2012/lists/list_box_testing.h"

#include <unistd.h>

#include <fstream>

#include "platform/user/user_testing.h"

namespace pelisk::testing {

namespace t = win::testing;

// Twips are pixels times 15, so the default 200 x 169 is written as 3000 x 2535. The keys text
// must be complete lines, since the End of the block follows it directly.
std::string list_form(const std::string& keys, int width_px, int height_px) {
    return "PeliskForm 1\nBegin Form FLista\n    Caption = \"Lista\"\n    ClientWidth = 6000\n    ClientHeight = 4500\n"
           "    Begin USListBox lst\n        Left = 300\n        Top = 300\n        Width = " +
           std::to_string(width_px * 15) + "\n        Height = " + std::to_string(height_px * 15) + "\n" + keys +
           "    End\n    Begin PictureBox picOutro\n        Left = 4500\n        Top = 3000\n        Width = 600\n"
           "        Height = 600\n    End\nEnd\n";
}

void ListBoxTest::SetUp() {
    t::reset_window_manager();
    USListBox::register_class();
    // The process number keeps test processes running side by side out of each other's folder;
    // tests within one process use the same path in turn.
    dir = std::filesystem::temp_directory_path() / ("pelisk_listbox_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
}

void ListBoxTest::TearDown() {
    // Connections go first, so that events raised while the forms unload no longer reach handlers
    // that hold references to the controls.
    links.clear();
    for (vb::Form* f : vb::Forms()) f->Unload();
    form = nullptr;
    t::reset_window_manager();
    std::filesystem::remove_all(dir);
}

vb::Form& ListBoxTest::show(const std::string& text) {
    auto p = (dir / "FLista.form").string();
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before form_file reads it. Each call overwrites the same file, whatever the form's own name
    // is.
    std::ofstream(p, std::ios::binary) << text;
    // The fixture keeps only the newest form here; TearDown unloads the others through vb::Forms.
    form = com::make_ref<vb::Form>();
    form->form_file(p);
    form->Show();
    t::pump();
    return *form;
}

USListBox& ListBoxTest::list(const std::string& keys, int width_px, int height_px) {
    show(list_form(keys, width_px, height_px));
    return static_cast<USListBox&>(form->controls().Item("lst"));
}

void ListBoxTest::fill(USListBox& l, int n) {
    for (int i = 0; i < n; ++i) l.AddItem(vb::Variant("Item " + std::to_string(i)), 100 + i);
}

void ListBoxTest::record(USListBox& l) {
    auto add = [this](const std::string& s) { log.push_back(s); };
    links.emplace_back(l.Click.connect([add] { add("Click"); }));
    links.emplace_back(l.DblClick.connect([add] { add("DblClick"); }));
    // The index is read during the event, so the log shows the selection as it stood then.
    links.emplace_back(l.ListIndexChange.connect([add, &l] { add("ListIndexChange " + std::to_string(l.ListIndex())); }));
    links.emplace_back(l.Scroll.connect([add] { add("Scroll"); }));
    links.emplace_back(l.TopIndexChange.connect([add] { add("TopIndexChange"); }));
    links.emplace_back(l.KeyDown.connect([add](std::int16_t& k, std::int16_t&) { add("KeyDown " + std::to_string(k)); }));
    links.emplace_back(l.KeyPress.connect([add](std::int16_t& k) { add("KeyPress " + std::to_string(k)); }));
    links.emplace_back(l.KeyUp.connect([add](std::int16_t& k, std::int16_t&) { add("KeyUp " + std::to_string(k)); }));
    links.emplace_back(l.MouseDown.connect([add](std::int16_t& b, std::int16_t&, float&, float& y) {
        // The y position is cut to a whole number, 52.7 to 52, which keeps the entries easy to
        // compare.
        add("MouseDown " + std::to_string(b) + " " + std::to_string(static_cast<int>(y)));
    }));
    links.emplace_back(l.MouseUp.connect([add](std::int16_t& b, std::int16_t&, float&, float&) {
        add("MouseUp " + std::to_string(b));
    }));
    links.emplace_back(l.MouseMove.connect([this](std::int16_t&, std::int16_t&, float&, float&) {
        if (log_moves && (log.empty() || log.back() != "MouseMove")) log.push_back("MouseMove");
    }));
}

namespace {
display::Button button_of(int b) {
    // 2 is right and 4 is middle; every other number, 1 included, counts as left.
    return b == 2 ? display::Button::Right : b == 4 ? display::Button::Middle : display::Button::Left;
}
}  // namespace

void ListBoxTest::press_on(win::HWND hwnd, int x, int y, int button) {
    win::POINT p = t::screen_point(hwnd, x, y);
    // The pointer moves there first, so the window sees it arrive before the button goes down.
    t::move_mouse(p.x, p.y);
    t::press(p.x, p.y, button_of(button));
    t::pump();
}

void ListBoxTest::release_on(win::HWND hwnd, int x, int y, int button) {
    win::POINT p = t::screen_point(hwnd, x, y);
    // No separate move is made here; a drag that needs one calls move_on between press and
    // release.
    t::release(p.x, p.y, button_of(button));
    t::pump();
}

void ListBoxTest::click_on(win::HWND hwnd, int x, int y, int button) {
    // The press is pumped before the release is made, so its handlers have run by then, and the
    // screen point is worked out anew for the release.
    press_on(hwnd, x, y, button);
    release_on(hwnd, x, y, button);
}

void ListBoxTest::move_on(win::HWND hwnd, int x, int y) {
    win::POINT p = t::screen_point(hwnd, x, y);
    t::move_mouse(p.x, p.y);
    t::pump();
}

void ListBoxTest::press(USListBox& l, int x, int y, int button) { press_on(l.surface()->hWnd(), x, y, button); }

void ListBoxTest::release(USListBox& l, int x, int y, int button) { release_on(l.surface()->hWnd(), x, y, button); }

void ListBoxTest::move(USListBox& l, int x, int y) { move_on(l.surface()->hWnd(), x, y); }

void ListBoxTest::click(USListBox& l, int x, int y) { click_on(l.surface()->hWnd(), x, y); }

void ListBoxTest::key(int vk) {
    t::key_down(vk);
    t::key_up(vk);
    // One pump follows both halves of the keystroke, unlike click_on, which pumps between them.
    t::pump();
}

void ListBoxTest::wait(int ms) {
    // Advances the headless display's clock instead of sleeping, so long delays cost no real time.
    // The cast is to unsigned, so ms must not be negative.
    t::headless_display().advance(static_cast<std::uint32_t>(ms));
    t::pump();
}

// Does not pump, so pending repaints must already have been handled; the input helpers above do
// that.
win::COLORREF ListBoxTest::px(USListBox& l, int x, int y) { return t::surface_pixel(l.surface()->hWnd(), x, y); }

}  // namespace pelisk::testing
