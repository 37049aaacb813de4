#pragma once
// Charts of a few series over labelled points (the program's year chart: two series of twelve
// months as bars; the budget's year of one category as lines), drawn with the platform's GDI:
// background, a legend line at the top, a value axis from 0 to a given maximum with its
// divisions, the bars side by side in each group or a line through the middle of the groups,
// the labels under the groups and a footer line at the bottom.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/locale.h"
#include "platform/gdi/gdi.h"

namespace chart {

enum class Kind { Bars = 0, Line = 1 };

struct Series {
    std::string name;
    std::vector<double> values;
    win::COLORREF color = 0;
    // A line joins the series' points, one over the middle of each group, each marked by a
    // small square; the bars of the other series share the group's width among themselves.
    Kind kind = Kind::Bars;
};

struct Chart {
    std::vector<Series> series;
    std::vector<std::string> labels;
    // The largest value the axis must reach; the axis runs from 0 to the round value at or above
    // it (axis_scale); 0: no scale, bars stay flat.
    double axis_max = 0;
    int axis_divisions = 5;     // the most divisions the axis takes
    std::string footer;         // a line of text under the chart
    win::COLORREF background = win::RGB(255, 255, 255);
    win::COLORREF text_color = win::RGB(0, 0, 0);
    std::string face = "Verdana";
    double size = 7;            // points
};

// The value axis as drawn: from 0 to `top` in `divisions` steps of `step`, a round amount (1, 2,
// 2.5 or 5 times a power of ten, never under a cent, as a reader counts money), the smallest such
// step that reaches `largest` within `most` divisions; `top` is the first of its multiples at or
// above `largest`. All 0 when `largest` is not above 0.
struct Scale {
    double step = 0, top = 0;
    int divisions = 0;
};
Scale axis_scale(double largest, int most = 5);
// The axis marks from 0 to the top as written beside it ("0", "2.000", ... or "0,00", "0,50", ...:
// whole where every step is whole, else with cents); the base alone ("0,00") for no scale.
std::vector<std::string> axis_labels(const Scale& s);

// Where the parts of a chart fall inside its rectangle (pixels).
struct Layout {
    Scale scale;                                // the value axis
    win::RECT plot{};                           // the area the bars stand in
    std::vector<std::vector<win::RECT>> bars;   // [series][point]; empty for a line
    std::vector<std::vector<win::POINT>> points;  // [series][point] of a line; empty for bars
    win::RECT legend{};
    // The footer's lines: one across the chart where it fits, else as many as it takes broken
    // at its blanks, in a rectangle as wide as the widest of them. A break at a " - " between
    // two items drops the dash: no line begins or ends with it.
    win::RECT footer{};
    std::vector<std::string> footer_lines;
    // Each point's cell under the plot, in the first row of labels.
    std::vector<win::RECT> label_cells;
    // Every label is written. On a chart too narrow for all of them side by side (the main
    // window on a 600-pixel screen) they take turns over label_rows rows, each with the room
    // of label_rows points, so that none runs into the next and none is left out.
    std::size_t label_rows = 1;
    // Where label p is written: its cell, moved down to its row and widened to its room.
    win::RECT label_rect(std::size_t p) const;
};

Layout lay_out(win::HDC dc, const win::RECT& area, const Chart& c);
void draw(win::HDC dc, const win::RECT& area, const Chart& c);

// Items of a "*"-joined text ("RECEITAS*DESPESAS").
std::vector<std::string> split_items(std::string_view text);
// Values of a "*"-joined text written with the locale's decimal symbol ("10,5*0*3");
// raises vb::Error 13 for an item that is not a number.
std::vector<double> parse_values(std::string_view text, const vb::Locale& locale = vb::current_locale());
// The values as such a text: each as CStr writes a double (plain decimal, the locale's
// decimal symbol, no grouping).
std::string join_values(const std::vector<double>& values);

// A node of a tree shown as a bar: its own name, its depth (0 for the first level) and its total
// (itself and everything under it).
struct TreeBar {
    std::string name;
    int level = 0;
    double total = 0;
};
// A bar for each node, in the tree's order (each node before those under it): the first level
// in series `top`, those under it in series `under` (their names and colours; values are
// filled here), each bar its node's total (none below 0), the axis up to the largest. A label is
// the node's name, cut at twelve characters to leave room for its neighbours.
Chart tree_chart(const std::vector<TreeBar>& bars, const Series& top, const Series& under);

// The chart drawn on an opaque picture of `width` x `height` pixels (0xFFRRGGBB, top row first);
// empty when it cannot be made.
std::vector<std::uint32_t> render(const Chart& c, int width, int height);

// Draws the chart on a white-less 24-bit picture of `width` x `height` pixels and writes it as
// a JPEG file (replaced atomically). False when the file could not be written.
bool save_jpeg(const Chart& c, int width, int height, const std::string& path, int quality = 90);

}  // namespace chart
