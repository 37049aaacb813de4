#pragma once
// Input helpers for the grid's tests: keys, clicks and the wheel at grid coordinates,
// delivered through the display's queue as a user's would be, and a small ledger grid.
#include <algorithm>
#include <numeric>

#include "pelisk2012/grid/grid_testing.h"

namespace grid_testing {

class GridInput : public GridTest {
protected:
    // A grid of `rows` rows: Nome (text), Valor (numeric), Pago (Boolean), Obs (text).
    pelisk::USFlexGrid& ledger(int rows, const std::string& keys = "", int width_px = 640, int height_px = 480) {
        pelisk::USFlexGrid& g = grid(keys, width_px, height_px);
        g.AddColumn("Nome", 1800);
        g.AddColumn("Valor", 1200, 6, 1);
        g.AddColumn("Pago", 600, 5, 3);
        g.AddColumn("Obs", 1500);
        for (int i = 0; i < rows; ++i)
            g.AddItem("Conta " + std::to_string(i) + "\t" + std::to_string((i + 1) * 10) + "\t" + (i % 2 ? "True" : "False") +
                      "\tobs " + std::to_string(i));
        g.Redraw(true);
        g.SetFocus();
        t::pump();
        return g;
    }
    static void key(int vk) {
        t::key_down(vk);
        t::key_up(vk);
        t::pump();
    }
    static void with(int modifier, int vk) {
        t::key_down(modifier);
        key(vk);
        t::key_up(modifier);
        t::pump();
    }
    static void type(const std::string& s) {
        t::type_text(s);
        t::pump();
    }
    static win::POINT at(pelisk::USFlexGrid& g, int x, int y) { return t::screen_point(g.hWnd(), x, y); }
    // A click after a pause, so that it never counts as the second of a double click. The
    // button goes down and up in two deliveries, as a hand does: a press and a release
    // queued together would both be handled inside the press's own repaint.
    static void click(pelisk::USFlexGrid& g, int x, int y, display::Button b = display::Button::Left) {
        t::headless_display().advance(1000);
        press_release(g, x, y, b);
    }
    static void press_release(pelisk::USFlexGrid& g, int x, int y, display::Button b = display::Button::Left) {
        const win::POINT p = at(g, x, y);
        t::move_mouse(p.x, p.y);
        t::pump();
        t::press(p.x, p.y, b);
        t::pump();
        t::release(p.x, p.y, b);
        t::pump();
    }
    static void double_click(pelisk::USFlexGrid& g, int x, int y) {
        click(g, x, y);
        press_release(g, x, y);
    }
    static void move(pelisk::USFlexGrid& g, int x, int y) {
        const win::POINT p = at(g, x, y);
        t::move_mouse(p.x, p.y);
        t::pump();
    }
    static void drag(pelisk::USFlexGrid& g, int x0, int y0, int x1, int y1) {
        move(g, x0, y0);
        const win::POINT p = at(g, x0, y0), q = at(g, x1, y1);
        t::press(p.x, p.y);
        t::pump();
        t::move_mouse((p.x + q.x) / 2, (p.y + q.y) / 2);
        t::pump();
        t::move_mouse(q.x, q.y);
        t::pump();
        t::release(q.x, q.y);
        t::pump();
    }
    // The middle of a cell: display row, display column.
    static win::POINT middle(pelisk::USFlexGrid& g, int row, int col) {
        const win::RECT r = g.column_rect(col);
        return win::POINT{(r.left + r.right) / 2, g.row_top(row) + g.RowHeight(row) / 2};
    }
    static void click_cell(pelisk::USFlexGrid& g, int row, int col, display::Button b = display::Button::Left) {
        const win::POINT m = middle(g, row, col);
        click(g, m.x, m.y, b);
    }
    static void double_click_cell(pelisk::USFlexGrid& g, int row, int col) {
        const win::POINT m = middle(g, row, col);
        double_click(g, m.x, m.y);
    }
    // Records the key, mouse and editing events too.
    void record_all(pelisk::USFlexGrid& g) {
        record(g);
        auto add = [this](const std::string& s) { log.push_back(s); };
        links.emplace_back(g.KeyDown.connect([add](std::int16_t& k, std::int16_t&) { add("KeyDown " + std::to_string(k)); }));
        links.emplace_back(g.KeyPress.connect([add](std::int16_t& k) { add("KeyPress " + std::to_string(k)); }));
        links.emplace_back(g.MouseDown.connect([add](std::int16_t&, std::int16_t&, float&, float&) { add("MouseDown"); }));
        links.emplace_back(g.MouseUp.connect([add](std::int16_t&, std::int16_t&, float&, float&) { add("MouseUp"); }));
        links.emplace_back(g.RowCheckedEvent.connect([add](std::int32_t r) { add("RowChecked " + std::to_string(r)); }));
        links.emplace_back(g.EditKeyPress.connect([add](std::int32_t c, std::int16_t& k) {
            add("EditKeyPress " + std::to_string(c) + " " + std::to_string(k));
        }));
        links.emplace_back(g.ColumnSizeChanged.connect([add](std::int32_t c, std::int32_t) { add("ColumnSizeChanged " + std::to_string(c)); }));
        links.emplace_back(g.CellButtonClick.connect([add](std::int32_t r, std::int32_t c) {
            add("CellButtonClick " + std::to_string(r) + " " + std::to_string(c));
        }));
        links.emplace_back(g.BeforeDelete.connect([add](std::int32_t r, bool&) { add("BeforeDelete " + std::to_string(r)); }));
        links.emplace_back(g.AfterDelete.connect([add] { add("AfterDelete"); }));
    }
    int count(const std::string& s) const { return static_cast<int>(std::count(log.begin(), log.end(), s)); }
};

}  // namespace grid_testing
