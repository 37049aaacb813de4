#pragma once
// What the list box's tests share: a form holding list boxes loaded from a form file, the
// events of a list recorded in order, and pointer and key input on its drawing surface.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pelisk2012/lists/USListBox.h"
#include "platform/vb/form.h"

namespace pelisk::testing {

// A form "FLista" with one list box "lst" (extra keys appended to its block) of 200 x 169
// pixels: 8 rows of 21 and a one-pixel border, Windows 8 theme.
std::string list_form(const std::string& keys = "", int width_px = 200, int height_px = 169);

class ListBoxTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Loads and shows a form file's text.
    vb::Form& show(const std::string& text);
    USListBox& list(const std::string& keys = "", int width_px = 200, int height_px = 169);
    // Items "Item 0" ... "Item n-1" with ItemData 100 + i.
    static void fill(USListBox& l, int n);
    // Every event of the list, in order, by name; mouse moves only with log_moves, once per
    // run of them.
    void record(USListBox& l);
    // The pointer on any window, in its client pixels.
    static void press_on(win::HWND hwnd, int x, int y, int button = 1);
    static void release_on(win::HWND hwnd, int x, int y, int button = 1);
    static void click_on(win::HWND hwnd, int x, int y, int button = 1);
    static void move_on(win::HWND hwnd, int x, int y);
    // Pointer and keys on the list's surface, in surface pixels.
    static void press(USListBox& l, int x, int y, int button = 1);
    static void release(USListBox& l, int x, int y, int button = 1);
    static void move(USListBox& l, int x, int y);
    static void click(USListBox& l, int x, int y);
    static void key(int vk);
    static void wait(int ms);
    static win::COLORREF px(USListBox& l, int x, int y);

    std::vector<std::string> log;
    bool log_moves = false;
    std::vector<com::ScopedConnection> links;
    com::Ref<vb::Form> form;
    std::filesystem::path dir;
};

}  // namespace pelisk::testing
