/*
 * Tests call grid(), which builds the form text, writes it to a file, loads it through the form's
 * own loader and shows it, so the grid's properties arrive by the same route as a stored form.
 * record() then hooks the grid's events to the shared log, which a test compares with the order it
 * expects. SetUp must run first, because the form is read under the locale and class registration
 * made there; TearDown undoes it in nearly the reverse order.
 */
#pragma once
// A form holding one data grid on the headless display, under the Brazilian regional
// settings, with the grid's events recorded in order; shared by the grid's tests.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "pelisk2012/grid/USFlexGrid.h"
#include "platform/base/locale.h"
#include "platform/user/user_testing.h"
#include "platform/vb/form.h"

namespace grid_testing {

namespace t = win::testing;

// A form "FGrade" with one grid "grd" of `width_px` x `height_px` pixels; `keys` are
// appended to the grid's block.
inline std::string grid_form(const std::string& keys = "", int width_px = 640, int height_px = 480) {
    // Sizes are stored in twips at 15 to the pixel: 640 pixels become Width = 9600, inside a
    // client area of 12000, or 800 pixels. `keys` is followed directly by the End line, so
    // non-empty keys must end with a newline.
    return "PeliskForm 1\nBegin Form FGrade\n    Caption = \"Grade\"\n    ClientWidth = 12000\n"
           "    ClientHeight = 9000\n    Begin USFlexGrid grd\n        Left = 0\n        Top = 0\n"
           "        Width = " + std::to_string(width_px * 15) + "\n        Height = " + std::to_string(height_px * 15) +
           "\n" + keys + "    End\nEnd\n";
}

class GridTest : public ::testing::Test {
protected:
    void SetUp() override {
        locale_.emplace(vb::Locale::brazil());
        t::reset_window_manager();
        pelisk::USFlexGrid::register_class();
        // The process id keeps test processes running at the same time out of each other's folder.
        dir = std::filesystem::temp_directory_path() / ("pelisk_grid_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        // Disconnect first, so that nothing raised while the forms unload is added to the log.
        links.clear();
        for (vb::Form* f : vb::Forms()) f->Unload();
        form = nullptr;
        t::reset_window_manager();
        std::filesystem::remove_all(dir);
        locale_.reset();
    }
    vb::Form& show(const std::string& text) {
        auto p = (dir / "FGrade.form").string();
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // form_file reads it.
        std::ofstream(p, std::ios::binary) << text;
        form = com::make_ref<vb::Form>();
        form->form_file(p);
        form->Show();
        t::pump();
        return *form;
    }
    pelisk::USFlexGrid& grid(const std::string& keys = "", int width_px = 640, int height_px = 480) {
        show(grid_form(keys, width_px, height_px));
        // The cast is unchecked: it relies on grid_form declaring "grd" as a USFlexGrid.
        return static_cast<pelisk::USFlexGrid&>(form->controls().Item("grd"));
    }
    // Every event of the grid, by name, in order (mouse moves left out).
    void record(pelisk::USFlexGrid& g) {
        // Each handler holds its own copy of `add`, which outlives this call but still points to
        // the fixture. A second record() on the same grid would log every event twice.
        auto add = [this](const std::string& s) { log.push_back(s); };
        links.emplace_back(g.RowCountChanged.connect([add] { add("RowCountChanged"); }));
        links.emplace_back(g.SelectionChanged.connect([add] { add("SelectionChanged"); }));
        links.emplace_back(g.RowColChanged.connect([add] { add("RowColChanged"); }));
        links.emplace_back(g.ColumnOrderChanged.connect(
            [add](std::int32_t to, std::int32_t from) { add("ColumnOrderChanged " + std::to_string(to) + " " + std::to_string(from)); }));
        links.emplace_back(g.RequestRowData.connect([add](std::int32_t r) { add("RequestRowData " + std::to_string(r)); }));
        links.emplace_back(g.SortComplete.connect([add] { add("SortComplete"); }));
        links.emplace_back(g.Scroll.connect([add] { add("Scroll"); }));
        links.emplace_back(g.Click.connect([add] { add("Click"); }));
        links.emplace_back(g.DblClick.connect([add] { add("DblClick"); }));
        // By-reference arguments here and in the edit events are left unchanged, so recording does
        // not alter what the grid does next.
        links.emplace_back(g.CellClick.connect([add](std::int32_t r, std::int32_t c, std::int16_t&) {
            add("CellClick " + std::to_string(r) + " " + std::to_string(c));
        }));
        links.emplace_back(g.ColumnClick.connect([add](std::int32_t c) { add("ColumnClick " + std::to_string(c)); }));
        links.emplace_back(g.BeforeEdit.connect([add](std::int32_t r, std::int32_t c, bool&) {
            add("BeforeEdit " + std::to_string(r) + " " + std::to_string(c));
        }));
        links.emplace_back(g.AfterEdit.connect([add](std::int32_t r, std::int32_t c, std::string& v, bool&) {
            add("AfterEdit " + std::to_string(r) + " " + std::to_string(c) + " " + v);
        }));
    }
    win::COLORREF px(pelisk::USFlexGrid& g, int x, int y) { return t::surface_pixel(g.hWnd(), x, y); }
    // The grid's surface as a PPM picture (to look at while writing a test).
    void dump(pelisk::USFlexGrid& g, const std::string& path, int w = 640, int h = 480) {
        std::ofstream f(path, std::ios::binary);
        f << "P6\n" << w << " " << h << "\n255\n";
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                win::COLORREF c = px(g, x, y);
                // A COLORREF keeps red in its low byte while PPM wants red first: 0x000000FF is
                // written as FF 00 00.
                f.put(static_cast<char>(c & 0xFF)).put(static_cast<char>((c >> 8) & 0xFF)).put(static_cast<char>((c >> 16) & 0xFF));
            }
    }

    std::optional<vb::LocaleScope> locale_;
    std::filesystem::path dir;
    com::Ref<vb::Form> form;
    std::vector<std::string> log;
    // Declared after `log`, so destroyed before it: no handler stays connected once the log is
    // gone.
    std::vector<com::ScopedConnection> links;
};

}  // namespace grid_testing
