/*
 * Turns series and labels into pixels in two steps: lay_out measures text on the device context
 * and works out rectangles and points, then draw paints from that result. The layout takes space
 * from the outside in (legend, footer, axis marks, rows of labels) and leaves the rest to the
 * plot. render runs draw on a memory bitmap and copies its pixels, which save_jpeg encodes. The
 * remaining functions fill a chart from other data: star-joined texts become items and values, and
 * tree nodes become two parallel series.
 */
#include "platform/chart/chart.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include "platform/base/error.h"
#include "platform/base/format.h"
#include "platform/base/variant.h"
#include "platform/base/vbstring.h"
#include "platform/gdi/text.h"
#include "platform/gdi/text_flags.h"
#include "platform/gdiplus/gdiplus.h"

namespace chart {

namespace {

using win::RECT;

struct Font {
    // The negative height asks GDI for a character height rather than a cell height, in pixels at
    // 96 per inch: 7 points give 9.33, rounded to 9. The font stays selected while the object
    // lives, so the measuring and text drawing in that time use it.
    Font(win::HDC dc, const Chart& c) : dc_(dc) {
        int px = static_cast<int>(std::lround(c.size * 96.0 / 72.0));
        font_ = win::CreateFont(-std::max(px, 1), 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, c.face.c_str());
        old_ = win::SelectObject(dc, font_);
    }
    ~Font() {
        // The former font goes back first, since a GDI object must not be deleted while it is
        // selected.
        win::SelectObject(dc_, old_);
        win::DeleteObject(font_);
    }
    int height() const {
        win::SIZE s{};
        win::GetTextExtentPoint32(dc_, "Xg", &s);
        return s.cy;
    }
    int width(std::string_view t) const {
        win::SIZE s{};
        win::GetTextExtentPoint32(dc_, t, &s);
        return s.cx;
    }

private:
    win::HDC dc_;
    win::HFONT font_;
    win::HGDIOBJ old_;
};

// A mark of the axis: whole where every step is whole, else with its cents.
std::string axis_text(double v, const Scale& s) {
    const bool whole = s.step >= 1 && std::fabs(s.step - std::round(s.step)) < 1e-9;
    return vb::Format(vb::Variant(v), whole ? "#,##0" : "#,##0.00");
}

// The value of mark i: a multiple of the step, exact in cents (i * 0.1 is not 0.3 in binary).
double mark(const Scale& s, int i) { return std::round(s.step * i * 100.0) / 100.0; }

void fill(win::HDC dc, const RECT& r, win::COLORREF c) {
    win::HBRUSH b = win::CreateSolidBrush(c);
    win::FillRect(dc, &r, b);
    win::DeleteObject(b);
}

void line(win::HDC dc, int x1, int y1, int x2, int y2, win::COLORREF c) {
    win::HPEN p = win::CreatePen(0, 1, c);
    // The pen is selected only for this line. LineTo leaves out the end point itself, so callers
    // that need it painted pass one pixel more.
    win::HGDIOBJ old = win::SelectObject(dc, p);
    win::MoveToEx(dc, x1, y1, nullptr);
    win::LineTo(dc, x2, y2);
    win::SelectObject(dc, old);
    win::DeleteObject(p);
}

void text(win::HDC dc, std::string_view t, RECT r, unsigned flags) {
    // DT_VCENTER works only together with DT_SINGLELINE, and DT_NOPREFIX keeps an "&" in a name
    // from becoming an underline.
    win::DrawText(dc, t, -1, &r, flags | win::DT_SINGLELINE | win::DT_NOPREFIX | win::DT_VCENTER);
}

// The footer's words; a lone "-" between two items stays a word of its own, the separator.
std::vector<std::string> footer_words(std::string_view t) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < t.size()) {
        // With no blank left, find gives npos and min turns it into the text's end, so the last
        // word is taken too. Runs of blanks give j == i and add no word.
        const std::size_t j = std::min(t.find(' ', i), t.size());
        if (j > i) out.emplace_back(t.substr(i, j - i));
        i = j + 1;
    }
    return out;
}

bool separator(const std::string& w) { return w == "-"; }

// The words laid into lines no wider than `width` where a word allows it, each line as full
// as it goes. A break at a separator drops it: a "-" alone at a line's end (or start) would
// read as a minus sign of the next figure or as a word cut in two.
std::vector<std::string> wrap(const Font& f, const std::vector<std::string>& words, int width) {
    std::vector<std::string> lines;
    std::string line;
    bool pending = false;  // a separator between the line so far and the next word
    for (const std::string& w : words) {
        if (separator(w)) {
            // A separator before the first word is forgotten here, and one after the last word is
            // never written, because only a following word uses the flag.
            pending = !line.empty();
            continue;
        }
        const std::string longer = line.empty() ? w : line + (pending ? " - " : " ") + w;
        pending = false;
        // An empty line takes its word whatever the width, so a word wider than the limit gets a
        // line of its own and overflows instead of being cut.
        if (line.empty() || f.width(longer) <= width) {
            line = longer;
        } else {
            lines.push_back(line);
            line = w;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// The longest of the labels and the series decides the number of groups, so a short series or a
// short label list hides nothing.
std::size_t points(const Chart& c) {
    std::size_t n = c.labels.size();
    for (const auto& s : c.series) n = std::max(n, s.values.size());
    return n;
}

}  // namespace

Scale axis_scale(double largest, int most) {
    Scale s;
    // Written as a negation so that NaN, too, ends in the all-zero scale.
    if (!(largest > 0) || !std::isfinite(largest)) return s;
    most = std::max(most, 1);
    // The step must be at least largest / most, so the search starts at the power of ten at or
    // below it. For 7670 in 5 divisions that is 1534, so power is 1000: a step of 1000 needs 8
    // divisions, 2000 needs 4 and is taken, with the top at 8000.
    double power = std::pow(10.0, std::floor(std::log10(largest / most)));
    // A step of 2.5 cents (or less) is no amount: the steps start at one cent.
    power = std::max(power, 0.01);
    for (;; power *= 10) {
        for (double m : {1.0, 2.0, 2.5, 5.0}) {
            if (m == 2.5 && power < 0.1) continue;
            const double step = m * power;
            // The small allowance keeps a quotient that binary rounding left a hair above a whole
            // number from costing one more division.
            const int n = static_cast<int>(std::ceil(largest / step - 1e-9));
            if (n <= most) {
                s.step = step;
                // An amount tiny enough to fall within that allowance still gets one division, so
                // the top is never 0 here.
                s.divisions = std::max(n, 1);
                s.top = mark(s, s.divisions);
                return s;
            }
        }
    }
}

std::vector<std::string> axis_labels(const Scale& s) {
    std::vector<std::string> out;
    // Both ends count, so 4 divisions give 5 marks; the empty scale gives its base alone.
    for (int i = 0; i <= s.divisions; ++i) out.push_back(axis_text(mark(s, i), s));
    return out;
}

Layout lay_out(win::HDC dc, const RECT& area, const Chart& c) {
    Layout l;
    Font f(dc, c);
    const int th = f.height();
    const int pad = std::max(4, th / 2);
    l.legend = {area.left, area.top + pad, area.right, area.top + pad + th};
    // Without a footer the rectangle has no height but still lies at the bottom edge, because the
    // plot's bottom is measured from its top.
    l.footer = c.footer.empty() ? RECT{area.left, area.bottom, area.right, area.bottom}
                                : RECT{area.left, area.bottom - pad - th, area.right, area.bottom - pad};
    const int room = static_cast<int>(area.right - area.left) - 2 * pad;
    if (!c.footer.empty()) l.footer_lines = {c.footer};
    if (!c.footer.empty() && room > 0 && f.width(c.footer) > room) {
        // A footer wider than the chart (the main window's chart, narrowed on a 600-pixel
        // screen) is broken at its blanks into the fewest lines it needs, each about as wide
        // as the others, so that no line ends in a lone word: the narrowest width that still
        // needs no more lines. The plot gives the lines their height.
        const std::vector<std::string> words = footer_words(c.footer);
        const std::size_t lines = wrap(f, words, room).size();
        // One word too long for the chart cannot be broken and keeps the single line set above.
        if (lines > 1) {
            // Bisection for the narrowest width: hi always holds a width that needs no more than
            // `lines` lines, starting with room itself, and lo climbs past those that need more.
            // It relies on a wider limit never needing more lines.
            int lo = 1, hi = room;
            while (lo < hi) {
                const int mid = lo + (hi - lo) / 2;
                if (wrap(f, words, mid).size() <= lines) hi = mid;
                else lo = mid + 1;
            }
            l.footer_lines = wrap(f, words, lo);
            int w = 0;
            for (const std::string& t : l.footer_lines) w = std::max(w, f.width(t));
            const int left = area.left + (static_cast<int>(area.right - area.left) - w) / 2;
            const int n = static_cast<int>(l.footer_lines.size());
            l.footer = {left, area.bottom - pad - n * th, left + w, area.bottom - pad};
        }
    }
    l.scale = axis_scale(c.axis_max, c.axis_divisions);
    int axis_w = 0;
    for (const std::string& t : axis_labels(l.scale)) axis_w = std::max(axis_w, f.width(t));
    l.plot.left = area.left + pad + axis_w + pad;
    l.plot.right = std::max(l.plot.left + 1, static_cast<int>(area.right - 2 * pad));
    // The extra half line leaves room for the top mark, which is centred on the plot's upper edge
    // and so rises above it.
    l.plot.top = l.legend.bottom + pad + th / 2;
    const std::size_t n = points(c);
    const int plot_w = l.plot.right - l.plot.left;
    if (n > 0) {
        int widest = 0;
        for (const std::string& t : c.labels) widest = std::max(widest, f.width(t));
        // A label needs its width and a gap of a quarter of the text's height to its neighbour.
        const int need = widest + std::max(2, th / 4);
        // With r rows a label has the width of r groups. For a plot of 150 pixels, 12 points and a
        // need of 24, one row gives 150 < 288 and two give 300, so two rows are used. Multiplying
        // both sides avoids the rounding of a division; n rows are the limit.
        while (l.label_rows < n && static_cast<long long>(plot_w) * static_cast<long long>(l.label_rows) <
                                       static_cast<long long>(need) * static_cast<long long>(n))
            ++l.label_rows;
    }
    const int label_h = th * static_cast<int>(l.label_rows);
    // The labels start pad / 2 below the plot and end pad above the footer. On a chart too low for
    // all this the plot keeps one pixel of height.
    l.plot.bottom = std::max(l.plot.top + 1, static_cast<int>(l.footer.top - pad - label_h - pad / 2));
    const int plot_h = l.plot.bottom - l.plot.top;
    std::size_t barras = 0;
    for (const auto& s : c.series) barras += s.kind == Kind::Bars;
    // Line series take no width from the group; the minimum of 1 avoids a division by zero when
    // every series is a line.
    const std::size_t ns = std::max<std::size_t>(barras, 1);
    l.bars.assign(c.series.size(), {});
    l.points.assign(c.series.size(), {});
    for (std::size_t p = 0; p < n; ++p) {
        // Both edges come from the whole width, so neighbouring groups share an edge and rounding
        // does not add up: 100 pixels over 3 points give edges at 0, 33, 66 and 100.
        int g0 = l.plot.left + static_cast<int>(plot_w * p / n), g1 = l.plot.left + static_cast<int>(plot_w * (p + 1) / n);
        l.label_cells.push_back({g0, l.plot.bottom + pad / 2, g1, l.plot.bottom + pad / 2 + th});
        // Bars take 70% of the group, side by side, centred.
        int group = g1 - g0;
        // For two bar series in a group of 50 pixels each bar gets 17, and the pair starts 8
        // pixels into the group.
        int bar = std::max(1, static_cast<int>(group * 0.7 / ns));
        int start = g0 + (group - bar * static_cast<int>(ns)) / 2;
        int k = 0;  // the bar's place among the bars of the group
        for (std::size_t s = 0; s < c.series.size(); ++s) {
            // A series shorter than the others counts as 0 for its missing points, so bars and
            // points stay aligned with the labels.
            double v = p < c.series[s].values.size() ? c.series[s].values[p] : 0;
            int h = 0;
            // Values above the top stop at the plot's upper edge; negative ones, and all values
            // without a scale, stay at height 0.
            if (l.scale.top > 0 && v > 0) h = static_cast<int>(std::lround(std::min(v / l.scale.top, 1.0) * plot_h));
            if (c.series[s].kind == Kind::Line) {
                l.points[s].push_back({(g0 + g1) / 2, l.plot.bottom - h});
                continue;
            }
            int x = start + bar * k++;
            l.bars[s].push_back({x, l.plot.bottom - h, x + bar, l.plot.bottom});
        }
    }
    return l;
}

void draw(win::HDC dc, const RECT& area, const Chart& c) {
    fill(dc, area, c.background);
    Layout l = lay_out(dc, area, c);
    Font f(dc, c);
    win::SetBkMode(dc, win::TRANSPARENT);
    win::SetTextColor(dc, c.text_color);
    const int th = f.height();
    // Legend: a square of each series' colour and its name, the whole line centred.
    int total = 0;
    // The widths added here must match the steps x takes in the next loop, or the legend moves off
    // centre.
    for (const auto& s : c.series) total += th + 4 + f.width(s.name) + 2 * th;
    int x = (area.left + area.right - total) / 2;
    for (const auto& s : c.series) {
        RECT sq{x, l.legend.top + 1, x + th - 2, l.legend.top + th - 1};
        fill(dc, sq, s.color);
        x += th + 4;
        int w = f.width(s.name);
        text(dc, s.name, {x, l.legend.top, x + w + 1, l.legend.bottom}, win::DT_LEFT);
        x += w + 2 * th;
    }
    // Axis with its divisions and a light grid. A scale that reaches nothing (a year without
    // amounts) keeps its divisions unlabelled, labelled at its base only: every one would read 0.
    const int divisions = l.scale.divisions > 0 ? l.scale.divisions : std::max(c.axis_divisions, 1);
    const std::vector<std::string> marks = axis_labels(l.scale);
    const win::COLORREF grid = win::RGB(220, 220, 220);
    for (int i = 0; i <= divisions; ++i) {
        // Multiplying before dividing puts the last division exactly on the plot's top.
        int y = l.plot.bottom - (l.plot.bottom - l.plot.top) * i / divisions;
        if (i > 0) line(dc, l.plot.left + 1, y, l.plot.right, y, grid);
        if (i >= static_cast<int>(marks.size())) continue;
        const std::string& t = marks[static_cast<std::size_t>(i)];
        text(dc, t, {area.left, y - th / 2 - 1, l.plot.left - 4, y + th / 2 + 1}, win::DT_RIGHT);
    }
    for (std::size_t s = 0; s < l.bars.size(); ++s)
        for (const RECT& b : l.bars[s])
            if (b.bottom > b.top) fill(dc, b, c.series[s].color);
    // The lines over the bars, two pixels wide, a square of five on each point.
    for (std::size_t s = 0; s < l.points.size(); ++s) {
        const std::vector<win::POINT>& pts = l.points[s];
        for (std::size_t i = 1; i < pts.size(); ++i)
            for (int d = 0; d <= 1; ++d)
                line(dc, pts[i - 1].x, pts[i - 1].y - d, pts[i].x, pts[i].y - d, c.series[s].color);
        for (const win::POINT& pt : pts) fill(dc, {pt.x - 2, pt.y - 2, pt.x + 3, pt.y + 3}, c.series[s].color);
    }
    // The axes come after bars and lines so that these do not cover them; the + 1 makes up for the
    // end pixel LineTo leaves out.
    line(dc, l.plot.left, l.plot.top, l.plot.left, l.plot.bottom + 1, c.text_color);
    line(dc, l.plot.left, l.plot.bottom, l.plot.right + 1, l.plot.bottom, c.text_color);
    for (std::size_t p = 0; p < l.label_cells.size() && p < c.labels.size(); ++p) {
        RECT r = l.label_rect(p);
        // A label widened to several groups can reach past the chart at either end; cutting its
        // rectangle moves the centred text inwards.
        r.left = std::max(r.left, area.left);
        r.right = std::min(r.right, area.right);
        text(dc, c.labels[p], r, win::DT_CENTER);
    }
    for (std::size_t i = 0; i < l.footer_lines.size(); ++i) {
        const int top = l.footer.top + static_cast<int>(i) * th;
        text(dc, l.footer_lines[i], {l.footer.left, top, l.footer.right, top + th}, win::DT_CENTER);
    }
}

RECT Layout::label_rect(std::size_t p) const {
    RECT r = label_cells.at(p);
    const int h = r.bottom - r.top;
    // Neighbours go to different rows: with two rows, points 0, 2, 4 take the first and 1, 3, 5
    // the second. An index beyond the cells has already thrown in at().
    const int down = h * static_cast<int>(p % label_rows);
    r.top += down;
    r.bottom += down;
    if (label_rows > 1) {
        const int centre = (r.left + r.right) / 2;
        // For a plot of 150 pixels, two rows and 12 points the room is 25 pixels, so half is 12 on
        // each side of the centre.
        const int half = static_cast<int>((plot.right - plot.left) * static_cast<long long>(label_rows) /
                                          static_cast<long long>(label_cells.size()) / 2);
        r.left = centre - half;
        r.right = centre + half + 1;
    }
    return r;
}

std::vector<std::string> split_items(std::string_view t) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        std::size_t star = t.find('*', start);
        // Empty items are kept: "1**2" gives three, and an empty text gives one empty item.
        out.emplace_back(t.substr(start, star == std::string_view::npos ? std::string_view::npos : star - start));
        if (star == std::string_view::npos) break;
        start = star + 1;
    }
    return out;
}

std::vector<double> parse_values(std::string_view text, const vb::Locale& locale) {
    std::vector<double> out;
    if (text.empty()) return out;
    for (std::string item : split_items(text)) {
        std::string plain;
        for (std::size_t i = 0; i < item.size();) {
            // from_chars reads only a point as decimal sign, whatever the locale, so the locale's
            // symbol is replaced first.
            if (!locale.decimal_symbol.empty() && item.compare(i, locale.decimal_symbol.size(), locale.decimal_symbol) == 0) {
                plain.push_back('.');
                i += locale.decimal_symbol.size();
            } else {
                plain.push_back(item[i++]);
            }
        }
        double v = 0;
        auto [p, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), v);
        // The whole item must be read: "1.000,5" becomes "1.000.5" with a decimal comma, reading
        // stops at the second point, and the error is raised.
        if (plain.empty() || ec != std::errc() || p != plain.data() + plain.size())
            throw vb::Error(13, "Valor inválido no gráfico: \"" + item + "\"", "chart");
        out.push_back(v);
    }
    return out;
}

std::string join_values(const std::vector<double>& values) {
    std::string out;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i) out += '*';
        out += vb::Variant(values[i]).to_string();
    }
    return out;
}

Chart tree_chart(const std::vector<TreeBar>& bars, const Series& top, const Series& under) {
    Chart c;
    Series a = top, b = under;
    a.values.clear();
    b.values.clear();
    double largest = 0;
    for (const TreeBar& t : bars) {
        const double height = std::max(0.0, t.total);
        c.labels.push_back(vb::Len(t.name) > 12 ? vb::Left(t.name, 11) + "." : t.name);
        // Every node has a value in both series, 0 in the one it does not belong to, so the index
        // of a value is also that of its label.
        a.values.push_back(t.level == 0 ? height : 0.0);
        b.values.push_back(t.level == 0 ? 0.0 : height);
        largest = std::max(largest, height);
    }
    c.series = {std::move(a), std::move(b)};
    c.axis_max = largest;
    return c;
}

std::vector<std::uint32_t> render(const Chart& c, int width, int height) {
    if (width <= 0 || height <= 0) return {};
    win::BITMAPINFO bi{};
    bi.bmiHeader.biWidth = width;
    // A negative height makes the bitmap run from the top row down, the order the result promises.
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = win::BI_RGB;
    void* bits = nullptr;
    win::HDC dc = win::CreateCompatibleDC(0);
    win::HBITMAP bmp = win::CreateDIBSection(dc, &bi, win::DIB_RGB_COLORS, &bits, 0, 0);
    if (!bmp || !bits) {
        win::DeleteDC(dc);
        return {};
    }
    win::HGDIOBJ old = win::SelectObject(dc, bmp);
    draw(dc, {0, 0, width, height}, c);
    const auto* px = static_cast<const std::uint32_t*>(bits);
    // GDI leaves alpha 0: the picture is opaque.
    std::vector<std::uint32_t> r(px, px + static_cast<std::size_t>(width) * height);
    for (std::uint32_t& p : r) p |= 0xFF000000u;
    win::SelectObject(dc, old);
    win::DeleteObject(bmp);
    win::DeleteDC(dc);
    return r;
}

bool save_jpeg(const Chart& c, int width, int height, const std::string& path, int quality) {
    std::vector<std::uint32_t> pixels = render(c, width, height);
    if (pixels.empty()) return false;
    auto* px = reinterpret_cast<std::uint8_t*>(pixels.data());
    bool ok = false;
    gdiplus::GdiplusStartupInput in;
    gdiplus::ULONG_PTR token = 0;
    if (gdiplus::GdiplusStartup(&token, &in, nullptr) == gdiplus::Status::Ok) {
        gdiplus::GpBitmap* image = nullptr;
        // The image works on this buffer without copying it, so pixels must outlive it. With alpha
        // at 255 the premultiplied format equals the plain colours.
        if (gdiplus::GdipCreateBitmapFromScan0(width, height, width * 4, gdiplus::PixelFormat32bppPARGB, px, &image) ==
            gdiplus::Status::Ok) {
            std::uint32_t q = static_cast<std::uint32_t>(std::clamp(quality, 0, 100));
            gdiplus::EncoderParameters params;
            params.Count = 1;
            params.Parameter[0].Guid = gdiplus::EncoderQuality;
            params.Parameter[0].NumberOfValues = 1;
            params.Parameter[0].Type = gdiplus::EncoderParameterValueTypeLong;
            params.Parameter[0].Value = &q;
            ok = gdiplus::GdipSaveImageToFile(image, path, &gdiplus::kJpegEncoder, &params) == gdiplus::Status::Ok;
            // The image is released before GdiplusShutdown, after which no GDI+ call may follow.
            gdiplus::GdipDisposeImage(image);
        }
        gdiplus::GdiplusShutdown(token);
    }
    return ok;
}

}  // namespace chart
