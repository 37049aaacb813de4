// The edit control. The text is kept as code points, so every position the messages
// speak of is an index; the layout is a table of visual lines (a hard line of a multi-line
// box wraps into several when the box wraps), and an edit lays out again only the hard
// lines it touched, so typing into a long text costs what the changed line costs.
#include "platform/user/edit.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/base/text.h"
#include "platform/base/vbstring.h"
#include "platform/gdi/text.h"
#include "platform/gdi/user_drawing.h"
#include "platform/user/clipboard.h"
#include "platform/user/scrollbar.h"
#include "platform/user/user_internal.h"

namespace win {
namespace {

// The two timers share one window, so their ids must differ: KillTimer on one must leave the other
// running.
constexpr UINT_PTR caret_timer = 0xED17;
constexpr UINT_PTR drag_timer = 0xED18;
constexpr UINT caret_blink_ms = 530;
constexpr UINT drag_repeat_ms = 100;
constexpr int margin = 1;  // pixels between the client edge and the text, left and right

// Breaks and blanks are kept apart because layout treats them differently: a break ends a hard
// line, while a blank only marks a place where a wrapping box may start a new visual line. Word
// movement stops at both.
bool is_break(char32_t c) { return c == U'\r' || c == U'\n'; }
bool is_blank(char32_t c) { return c == U' ' || c == U'\t' || c == 0x3000 || c == 0xA0; }
bool is_space(char32_t c) { return is_blank(c) || is_break(c); }

// None means the change is not recorded at all. Typing, BackDelete and ForwardDelete can grow the
// record already held, so a run of keys is undone in one go; Other starts a fresh record each
// time.
enum class UndoKind { None, Typing, BackDelete, ForwardDelete, Other };

// One visual line. In the table, start + len + brk of a line is the start of the next one:
// "ab\r\ncd" gives {0, 2, 2} and {4, 2, 0}. A brk of 0 means the next entry continues the same
// hard line, or that this is the last line.
struct Line {
    std::size_t start = 0;  // first character
    std::size_t len = 0;    // characters shown, without the line break
    std::uint8_t brk = 0;   // characters of the hard break that ends it (0 for a wrapped line)
    int width = 0;          // pixels
};

// The state of one box. `text` is the truth and `lines` is derived from it, so code that changes
// the text must run relayout or layout_all before it asks for a point, a line or a scroll range.
// The caret and anchor are not moved by the layout; whoever changes the text sets them afterwards.
// Messages sent to the parent can come back into this same object or end the window.
class Edit {
public:
    explicit Edit(HWND h) : hwnd(h) {}
    ~Edit() {
        if (measure_dc) DeleteDC(measure_dc);
    }

    HWND hwnd;
    // Cleared at WM_NCDESTROY. A message to the parent may destroy the box in the middle of a
    // method; the object itself lasts until edit_proc returns, because edit_proc holds a shared
    // pointer, but work on the window has to stop once this is false.
    bool alive = true;
    std::u32string text;
    // Kept up to date by each change, so WM_GETTEXTLENGTH can answer without converting the text.
    std::size_t utf8_bytes = 0;
    std::string utf8;  // the text as UTF-8, made when asked for
    bool utf8_valid = true;
    // The selection runs between the two, in either order: the anchor is the end that stays put
    // and the caret the end that moves. Equal values mean no selection. Use min and max of the
    // pair where the order matters.
    std::size_t anchor = 0, caret = 0;
    // Counted in characters of `text`, not in bytes. It bounds what replace_selection puts in;
    // set_text does not look at it.
    std::size_t limit = EDIT_DEFAULT_LIMIT;
    char32_t password = 0;
    bool modified = false;

    HFONT font;  // null: the default GUI font
    HDC measure_dc;
    int line_height = 16, ave_char = 6;
    // By code point below 0x10000, in blocks of 256 made when a code point of the block is
    // first measured (a whole table, cleared at every font change, cost each box 256 KB).
    std::array<std::unique_ptr<std::array<int, 256>>, 256> advances;
    std::unordered_map<char32_t, int> wide_advances;

    // The table is never left empty: even an empty text has one line, and line_of and the
    // single-line branch of relayout index it without a check.
    std::vector<Line> lines{Line{}};
    int max_width = 0;
    // The view: the visual line at the top of the box and the pixels scrolled off to the left.
    std::size_t first_line = 0;
    int x_offset = 0;

    bool focused = false;
    bool caret_on = false;
    // A count rather than a flag or a comparison of positions, so the mouse handler notices an
    // EM_SETSEL even when it sets the selection that was already there.
    unsigned placed_by_program = 0;  // counts EM_SETSEL
    // The x that Up, Down and the page keys aim for, so passing through a short line does not lose
    // the column. It is measured as if the view were not scrolled sideways; -1 means take it from
    // the caret at the next such key.
    int desired_x = -1;

    // A single step of undo. While it is valid, `inserted` stands in the text at `pos` where
    // `removed` used to be, so undoing is one replace.
    struct {
        bool valid = false;
        std::size_t pos = 0;
        std::u32string removed, inserted;
        UndoKind kind = UndoKind::None;
    } undo;

    bool dragging = false;
    POINT drag_point{};
    // Wheel movement smaller than a notch, kept for the next wheel message.
    int wheel_rest = 0;
    // The scroll bar values last given, so an unchanged layout does not touch the bars.
    SCROLLINFO last_v{}, last_h{};

    // The window's style, read once a message: the layout asks for it character by character.
    DWORD cached_style = 0;
    // The value is as old as the last read_style, which edit_proc calls at the start of each
    // message it handles.
    DWORD style() const { return cached_style; }
    void read_style() { cached_style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)); }
    bool multiline() const { return (style() & ES_MULTILINE) != 0; }
    // A multi-line box wraps only when neither sideways scrolling style is set; set_view relies on
    // this to hold x_offset at 0 for a wrapping box.
    bool wraps() const { return multiline() && !(style() & (WS_HSCROLL | ES_AUTOHSCROLL)); }
    bool read_only() const { return (style() & ES_READONLY) != 0; }
    // The character a password box shows for each of its characters; 0 for other boxes.
    char32_t password_char() const {
        // A multi-line box ignores both the stored character and the style. Otherwise a character
        // set by message comes before the asterisk that the style alone gives.
        if (multiline()) return 0;
        if (password) return password;
        return (style() & ES_PASSWORD) ? U'*' : 0;
    }
    bool is_password() const { return password_char() != 0; }

    // ---- fonts and measuring ---------------------------------------------------------------
    HFONT effective_font() const {
        return font ? font : HFONT{static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT))};
    }

    // Measures the font into the line height and the average width, and drops the cached advances,
    // which belong to the font before. The line table still holds old widths afterwards, so a
    // caller with text on show must call layout_all next, as WM_SETFONT does.
    void setup_font() {
        if (!measure_dc) measure_dc = CreateCompatibleDC(HDC{});
        SelectObject(measure_dc, effective_font());
        TEXTMETRIC tm;
        if (GetTextMetrics(measure_dc, &tm)) {
            // Both values are kept at 1 or more, because the line height and the tab width are
            // used as divisors.
            line_height = std::max<int>(1, tm.tmHeight);
            ave_char = std::max<int>(1, tm.tmAveCharWidth);
        }
        for (auto& block : advances) block.reset();
        wide_advances.clear();
    }

    // Returns the width of one character from the cache, measuring on a miss. Below 0x10000 a miss
    // fills a block of 256: asking for 0x0416 measures 0x0400 to 0x04FF. Higher code points are
    // measured and remembered one by one.
    int advance_of(char32_t c) {
        if (c < 0x10000) {
            auto& block = advances[c >> 8];
            if (!block) {
                block = std::make_unique<std::array<int, 256>>();
                block->fill(-1);  // unknown
            }
            int& a = (*block)[c & 0xFF];
            if (a < 0) {
                // One call fills the whole block of 256 around it.
                UINT first = static_cast<UINT>(c) & ~0xFFu;
                INT w[256];
                // When the call fails only the asked character is set to 0; the rest of the block
                // stays at -1 and is tried again when needed.
                if (GetCharWidth32(measure_dc, first, first + 255, w))
                    for (int i = 0; i < 256; ++i) (*block)[std::size_t(i)] = std::max(0, w[i]);
                else
                    a = 0;
            }
            return a;
        }
        auto it = wide_advances.find(c);
        if (it != wide_advances.end()) return it->second;
        INT w = 0;
        GetCharWidth32(measure_dc, static_cast<UINT>(c), static_cast<UINT>(c), &w);
        wide_advances[c] = std::max(0, w);
        return std::max(0, w);
    }

    // Measuring and drawing both go through this, so the widths in the line table match what a
    // password box paints.
    char32_t shown(char32_t c) const {
        char32_t p = password_char();
        return p ? p : c;
    }

    int tab_width() const { return ave_char * 8; }

    // The width of character i drawn at x (from the line's start).
    int width_at(std::size_t i, int x) {
        char32_t c = text[i];
        if (c == U'\t' && multiline()) {
            int t = tab_width();
            return t - (x % t);
        }
        return advance_of(shown(c));
    }

    // `from` has to be the start of a visual line when the range holds tabs, since x counts from 0
    // there.
    int measure(std::size_t from, std::size_t to) {
        int x = 0;
        for (std::size_t i = from; i < to; ++i) x += width_at(i, x);
        return x;
    }

    // ---- geometry --------------------------------------------------------------------------
    RECT client() const {
        RECT r{};
        GetClientRect(hwnd, &r);
        return r;
    }
    // Where the text goes: the client area less the margins; a multi-line box shows whole
    // lines only.
    RECT format_rect() const {
        // For a multi-line box 70 pixels high with 16-pixel lines the bottom comes to 64, so no
        // half line is painted. A box lower than one line keeps its full height. In a very narrow
        // box the margins are clamped so that left never passes right.
        RECT r = client();
        r.left = std::min<LONG>(r.left + margin, r.right);
        r.right = std::max<LONG>(r.right - margin, r.left);
        if ((style() & ES_MULTILINE) && r.bottom - r.top >= line_height)
            r.bottom = r.top + (r.bottom - r.top) / line_height * line_height;
        return r;
    }
    int format_width() const {
        RECT r = format_rect();
        return std::max<int>(1, r.right - r.left);
    }
    std::size_t visible_lines() const {
        RECT r = format_rect();
        return static_cast<std::size_t>(std::max<int>(1, (r.bottom - r.top) / line_height));
    }

    // ---- layout ----------------------------------------------------------------------------
    std::size_t break_len(std::size_t i) const {
        if (i >= text.size() || !is_break(text[i])) return 0;
        if (text[i] == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n') return 2;
        return 1;
    }

    // Lays out the hard lines in [from, to) (`to` is the end of a hard line's break, or the
    // end of the text) and appends them; a text that ends with a break gets an empty last line.
    void layout_range(std::size_t from, std::size_t to, std::vector<Line>& out) {
        const int wrap = format_width();
        const bool wrapping = wraps();
        std::size_t p = from;
        std::size_t brk = 0;
        for (;;) {
            std::size_t e = p;
            while (e < to && !is_break(text[e])) ++e;
            brk = e < to ? break_len(e) : 0;
            if (!wrapping) out.push_back(Line{p, e - p, static_cast<std::uint8_t>(brk), measure(p, e)});
            else wrap_hard_line(p, e, static_cast<std::uint8_t>(brk), wrap, out);
            p = e + brk;
            if (brk == 0 || p >= to) break;
        }
        // The caret needs a line to stand on after a final break: "ab\r\n" gives {0, 2, 2} and
        // then the empty {4, 0, 0}.
        if (brk != 0 && p == text.size()) out.push_back(Line{p, 0, 0, 0});
    }

    // Breaks one hard line greedily. With a wrap width of 50 and 10 pixels a character, "aaaa
    // bbbb" reaches x = 50 after the blank; the first b would end at 60, so the line is cut after
    // the blank into {0, 5} and {5, 4}. A word longer than the box is cut at the character that
    // does not fit. Only the last piece carries `brk`.
    void wrap_hard_line(std::size_t p, std::size_t e, std::uint8_t brk, int wrap, std::vector<Line>& out) {
        std::size_t ls = p;
        int x = 0;
        std::size_t last_space_end = std::string::npos;
        for (std::size_t i = p; i < e; ++i) {
            char32_t c = text[i];
            int w = width_at(i, x);
            if (is_blank(c)) {
                // Blanks hang past the edge; the line may break after them.
                x += w;
                last_space_end = i + 1;
                continue;
            }
            // The test i > ls gives each line at least one character, so a box narrower than a
            // single character still makes progress.
            if (x + w > wrap && i > ls) {
                std::size_t cut = (last_space_end != std::string::npos && last_space_end > ls) ? last_space_end : i;
                out.push_back(Line{ls, cut - ls, 0, measure(ls, cut)});
                ls = cut;
                last_space_end = std::string::npos;
                // The characters between the cut and `i` move down to the new line, so x is
                // measured again from there, and so is the current character.
                x = measure(ls, i);
                w = width_at(i, x);
            }
            x += w;
        }
        out.push_back(Line{ls, e - ls, brk, measure(ls, e)});
    }

    void compute_max_width() {
        int m = 0;
        for (const Line& l : lines) m = std::max(m, l.width);
        max_width = m;
    }

    void layout_all() {
        lines.clear();
        if (!multiline()) {
            lines.push_back(Line{0, text.size(), 0, measure(0, text.size())});
        } else {
            layout_range(0, text.size(), lines);
        }
        if (lines.empty()) lines.push_back(Line{});
        compute_max_width();
    }

    // Finds the last line that starts at or before `pos`. A position at the point where a line
    // wraps is both the end of one line and the start of the next; it counts as the start of the
    // next. A position inside or past the break stays with the line that the break ends.
    std::size_t line_of(std::size_t pos) const {
        auto it = std::upper_bound(lines.begin(), lines.end(), pos,
                                   [](std::size_t p, const Line& l) { return p < l.start; });
        std::size_t i = it == lines.begin() ? 0 : static_cast<std::size_t>(it - lines.begin()) - 1;
        return std::min(i, lines.size() - 1);
    }

    // The text changed at `pos`: `old_len` characters became `new_len`. Lays out again the
    // hard lines that held the change and moves the lines after them. Returns the first
    // visual line that changed and whether the lines after the change moved.
    std::pair<std::size_t, bool> relayout(std::size_t pos, std::size_t old_len, std::size_t new_len) {
        if (!multiline()) {
            Line& l = lines[0];
            l.len = text.size();
            l.width = measure(0, text.size());
            max_width = l.width;
            return {0, false};
        }
        std::ptrdiff_t delta = static_cast<std::ptrdiff_t>(new_len) - static_cast<std::ptrdiff_t>(old_len);
        // First line: the start of the hard line that holds `pos` (a change right after a
        // break may join it to the line before, so that one is taken too).
        std::size_t a = line_of(pos);
        if (a > 0 && lines[a].start == pos) --a;
        while (a > 0 && lines[a - 1].brk == 0) --a;
        // The end of the old range is looked up in the old table, then carried on to the line that
        // ends the hard line, so no half of a wrapped hard line is left behind.
        std::size_t b = line_of(pos + old_len);
        while (b + 1 < lines.size() && lines[b].brk == 0) ++b;
        // These are old positions. `from` lies at or before the change and holds for the new text
        // as well; the end must be shifted by delta before it is used on the new text.
        std::size_t from = lines[a].start;
        std::size_t old_end = lines[b].start + lines[b].len + lines[b].brk;
        std::size_t old_size = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(text.size()) - delta);
        // Up to the end of the text: the empty line after a last break is laid out again too.
        if (old_end >= old_size) b = lines.size() - 1;
        bool to_end = b + 1 == lines.size();
        std::size_t new_end = to_end ? text.size() : static_cast<std::size_t>(static_cast<std::ptrdiff_t>(old_end) + delta);
        std::vector<Line> fresh;
        layout_range(from, new_end, fresh);
        if (fresh.empty()) fresh.push_back(Line{from, 0, 0, 0});
        std::size_t old_count = b - a + 1;
        // A different number of visual lines shifts all lines below on the screen; with the same
        // number, replace can repaint just the changed ones.
        bool moved = fresh.size() != old_count;
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(a), lines.begin() + static_cast<std::ptrdiff_t>(b + 1));
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(a), fresh.begin(), fresh.end());
        if (delta != 0)
            for (std::size_t i = a + fresh.size(); i < lines.size(); ++i)
                lines[i].start = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(lines[i].start) + delta);
        compute_max_width();
        return {a, moved};
    }

    // How far an aligned line that is narrower than the box stands in from the left.
    int align_shift(std::size_t li) const {
        DWORD st = style();
        int room = format_width() - lines[li].width;
        if (room <= 0) return 0;
        // One pixel is left free at the right, so the caret after the last character still falls
        // inside the text area.
        if (st & ES_RIGHT) return room - 1;
        if (st & ES_CENTER) return room / 2;
        return 0;
    }

    // Where a line's text starts, in client coordinates.
    int line_origin(std::size_t li) const { return format_rect().left - x_offset + align_shift(li); }

    // Negative or past the bottom for lines out of view; callers clip the result themselves.
    int line_top(std::size_t li) const {
        RECT f = format_rect();
        return f.top + (static_cast<int>(li) - static_cast<int>(first_line)) * line_height;
    }

    // x of a position, in the coordinates of its line's start.
    int x_in_line(std::size_t pos) {
        std::size_t li = line_of(pos);
        const Line& l = lines[li];
        std::size_t end = std::min(pos, l.start + l.len);
        return measure(l.start, end);
    }

    POINT pos_point(std::size_t pos) {
        std::size_t li = line_of(pos);
        return POINT{line_origin(li) + x_in_line(pos), line_top(li)};
    }

    // Picks the nearer side of the character under x. For one 7 pixels wide the halfway mark is (7
    // + 1) / 2 = 4: x from 0 to 3 gives the place before it, 4 and more the place after. An x left
    // of the line gives its start, one beyond it the end of its shown text.
    std::size_t pos_in_line(std::size_t li, int x) {
        const Line& l = lines[li];
        int cx = 0;
        for (std::size_t i = l.start; i < l.start + l.len; ++i) {
            int w = width_at(i, cx);
            if (x < cx + (w + 1) / 2) return i;
            cx += w;
        }
        return l.start + l.len;
    }

    // A point above the text counts as the row before the first visible one and a point below as a
    // later row, both clamped to the table. That lets a drag outside the box reach lines that are
    // out of view.
    std::size_t pos_at(POINT p) {
        RECT f = format_rect();
        long row = p.y < f.top ? -1 : (p.y - f.top) / line_height;
        long li = static_cast<long>(first_line) + row;
        li = std::clamp<long>(li, 0, static_cast<long>(lines.size()) - 1);
        auto idx = static_cast<std::size_t>(li);
        return pos_in_line(idx, p.x - line_origin(idx));
    }

    // ---- scrolling -------------------------------------------------------------------------
    std::size_t max_first_line() const {
        std::size_t vis = visible_lines();
        return lines.size() > vis ? lines.size() - vis : 0;
    }

    // The extra pixel is for the caret after the last character of the widest line.
    int max_x_offset() const { return std::max(0, max_width + 1 - format_width()); }

    // Run this after anything that changes the number of lines, the widest line, the size of the
    // box or the view; set_view does not do it itself.
    void update_scroll_bars() {
        if (!multiline()) return;
        DWORD st = style();
        if (st & WS_VSCROLL) {
            SCROLLINFO si;
            si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
            si.nMin = 0;
            si.nMax = static_cast<int>(lines.size()) - 1;
            si.nPage = static_cast<UINT>(visible_lines());
            si.nPos = static_cast<int>(first_line);
            // An fMask of 0 in the remembered values means the bar has not been given values yet,
            // so the first call goes through even if the numbers happen to match.
            if (si.nMax != last_v.nMax || si.nPage != last_v.nPage || si.nPos != last_v.nPos || !last_v.fMask) {
                last_v = si;
                SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
            }
        }
        if (st & WS_HSCROLL) {
            SCROLLINFO si;
            si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
            si.nMin = 0;
            si.nMax = max_width;
            si.nPage = static_cast<UINT>(format_width());
            si.nPos = x_offset;
            if (si.nMax != last_h.nMax || si.nPage != last_h.nPage || si.nPos != last_h.nPos || !last_h.fMask) {
                last_h = si;
                SetScrollInfo(hwnd, SB_HORZ, &si, TRUE);
            }
        }
    }

    void set_view(std::size_t first, int xoff) {
        first = std::min(first, max_first_line());
        // scroll_caret can leave the view further right than max_x_offset, and the current offset
        // is allowed as a limit so that a vertical scroll does not pull it back. A wrapping box
        // stays at 0.
        xoff = std::clamp(xoff, 0, wraps() ? 0 : std::max(x_offset, max_x_offset()));
        if (first == first_line && xoff == x_offset) return;
        first_line = first;
        x_offset = xoff;
        InvalidateRect(hwnd, nullptr, TRUE);
    }

    // Brings the caret into view; a box that scrolls sideways jumps a quarter of its width.
    void scroll_caret() {
        std::size_t first = first_line;
        int xoff = x_offset;
        if (multiline()) {
            std::size_t li = line_of(caret);
            std::size_t vis = visible_lines();
            if (li < first) first = li;
            else if (li >= first + vis) first = li - vis + 1;
        }
        if (!wraps()) {
            std::size_t li = line_of(caret);
            int fw = format_width();
            int cx = x_in_line(caret) + align_shift(li);
            if (cx < xoff) xoff = std::max(0, cx - fw / 4);
            else if (cx > xoff + fw - 1) xoff = cx - fw + 1 + fw / 4;
        }
        first = std::min(first, max_first_line());
        if (first != first_line || xoff != x_offset) {
            first_line = first;
            x_offset = xoff;
            InvalidateRect(hwnd, nullptr, TRUE);
        }
        update_scroll_bars();
    }

    // ---- painting --------------------------------------------------------------------------
    void invalidate_lines(std::size_t a, std::size_t b) {  // visual lines a..b inclusive
        if (a > b) std::swap(a, b);
        RECT c = client();
        long top = line_top(a), bottom = line_top(b) + line_height;
        if (bottom <= c.top || top >= c.bottom) return;
        RECT r{c.left, std::max<LONG>(c.top, top), c.right, std::min<LONG>(c.bottom, bottom)};
        InvalidateRect(hwnd, &r, TRUE);
    }
    void invalidate_from(std::size_t a) {
        RECT c = client();
        long top = line_top(a);
        if (top >= c.bottom) return;
        RECT r{c.left, std::max<LONG>(c.top, top), c.right, c.bottom};
        InvalidateRect(hwnd, &r, TRUE);
    }
    // Covers the caret's column and one pixel on each side. Call it before the caret moves to wipe
    // the old one and again afterwards to show the new one.
    void invalidate_caret() {
        POINT p = pos_point(caret);
        RECT r{p.x - 1, p.y, p.x + 2, p.y + line_height};
        InvalidateRect(hwnd, &r, FALSE);
    }

    // The system colours are set first so that the parent's answer can override them. A disabled
    // or read-only box asks as a static control does. The grey of a disabled box is set last, so
    // it wins over a text colour from the parent.
    HBRUSH ask_colours(HDC dc) {
        bool disabled = !IsWindowEnabled(hwnd);
        bool as_static = disabled || read_only();
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(as_static ? COLOR_3DFACE : COLOR_WINDOW));
        HBRUSH brush;
        HWND parent = GetParent(hwnd);
        if (parent && (GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD))
            brush = HBRUSH{static_cast<std::uint32_t>(SendMessage(parent, as_static ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT,
                                                                  static_cast<WPARAM>(dc.id), static_cast<LPARAM>(hwnd.id)))};
        // No parent, a window that is not a child, or a parent that answers 0 all end with the
        // system brush.
        if (!brush) brush = GetSysColorBrush(as_static ? COLOR_3DFACE : COLOR_WINDOW);
        if (disabled) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
        return brush;
    }

    void draw_run(HDC dc, int x, int y, std::size_t from, std::size_t to, std::string& scratch) {
        scratch.clear();
        for (std::size_t i = from; i < to; ++i) vb::append_utf8(scratch, shown(text[i]));
        TextOut(dc, x, y, scratch, static_cast<int>(to - from));
    }

    void paint() {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        if (!dc) return;
        HBRUSH back = ask_colours(dc);
        if (!alive) return;
        COLORREF fore = GetTextColor(dc);
        RECT c = client();
        FillRect(dc, &ps.rcPaint, back);
        HGDIOBJ old_font = SelectObject(dc, effective_font());
        SetBkMode(dc, TRANSPARENT);
        RECT f = format_rect();
        IntersectClipRect(dc, c.left, f.top, c.right, f.bottom);
        std::size_t sel_a = std::min(anchor, caret), sel_b = std::max(anchor, caret);
        // Without the focus the selection is hidden unless the style keeps it, which is why
        // gaining and losing the focus have to repaint.
        bool show_sel = sel_a != sel_b && (focused || (style() & ES_NOHIDESEL));
        HBRUSH hilite = GetSysColorBrush(COLOR_HIGHLIGHT);
        COLORREF hilite_text = GetSysColor(COLOR_HIGHLIGHTTEXT);
        std::string scratch;
        for (std::size_t li = first_line; li < lines.size(); ++li) {
            int y = line_top(li);
            if (y >= f.bottom || y >= c.bottom) break;
            if (y + line_height <= ps.rcPaint.top) continue;
            if (y >= ps.rcPaint.bottom) break;
            const Line& l = lines[li];
            int x = line_origin(li);
            // Runs of one look, broken at the selection's ends and at the tabs of a multi-line
            // box; what lies wholly outside the painted part is skipped.
            const int vis_left = std::max<int>(ps.rcPaint.left, f.left);
            const int vis_right = std::min<int>(ps.rcPaint.right, c.right);
            const bool tabs = multiline();
            int cx = 0;
            std::size_t i = l.start, end = l.start + l.len;
            // Characters wholly left of the painted part are measured but not drawn. They cannot
            // simply be jumped over, since tab widths and the x of the rest depend on them.
            while (i < end) {
                int w = width_at(i, cx);
                if (x + cx + w >= vis_left) break;
                cx += w;
                ++i;
            }
            while (i < end && x + cx < vis_right) {
                bool selected = show_sel && i >= sel_a && i < sel_b;
                std::size_t j = i;
                int w = 0;
                if (tabs && text[i] == U'\t') {
                    w = width_at(i, cx);
                    j = i + 1;
                } else {
                    // A run ends where the look changes: with 1 to 3 selected, "hello" is drawn as
                    // "h", "el" and "lo". It also ends at a tab and at the right edge of the
                    // painted part, so a very long line costs little beyond what shows.
                    while (j < end && !(tabs && text[j] == U'\t') && (show_sel && j >= sel_a && j < sel_b) == selected &&
                           x + cx + w < vis_right) {
                        w += width_at(j, cx + w);
                        ++j;
                    }
                }
                if (selected) {
                    RECT r{x + cx, y, x + cx + w, y + line_height};
                    FillRect(dc, &r, hilite);
                }
                // A tab has no glyph to draw; the highlight above is all that shows of it.
                if (!(tabs && text[i] == U'\t')) {
                    SetTextColor(dc, selected ? hilite_text : fore);
                    draw_run(dc, x + cx, y, i, j, scratch);
                }
                cx += w;
                i = j;
            }
        }
        // The caret is drawn here as part of the picture and not laid over it, so blinking is only
        // a repaint of its small rectangle. Inverting keeps it visible on whatever colour the
        // parent chose.
        if (focused && caret_on && sel_a == sel_b) {
            POINT p = pos_point(caret);
            PatBlt(dc, p.x, p.y, 1, line_height, DSTINVERT);
        }
        SelectObject(dc, old_font);
        EndPaint(hwnd, &ps);
    }

    // ---- caret -----------------------------------------------------------------------------
    void restart_blink() {
        if (!focused) return;
        caret_on = true;
        invalidate_caret();
        // The callback keeps the handle and not the object; blink looks the box up again, so a
        // tick after the box is gone finds nothing and stops the timer.
        HWND h = hwnd;
        SetTimer(hwnd, caret_timer, caret_blink_ms, [h](HWND, UINT, UINT_PTR, DWORD) { blink(h); });
    }
    static void blink(HWND h);

    // ---- changing the text -----------------------------------------------------------------
    static std::size_t utf8_len(std::u32string_view s) {
        std::size_t n = 0;
        for (char32_t c : s) n += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        return n;
    }

    // Replaces `len` characters at `pos`; false when nothing changed.
    bool replace(std::size_t pos, std::size_t len, std::u32string_view ins, UndoKind kind) {
        pos = std::min(pos, text.size());
        len = std::min(len, text.size() - pos);
        if (std::u32string_view(text).substr(pos, len) == ins) return false;
        std::u32string removed = text.substr(pos, len);
        if (kind != UndoKind::None) record_undo(pos, removed, ins, kind);
        utf8_bytes = utf8_bytes - utf8_len(removed) + utf8_len(ins);
        text.replace(pos, len, ins);
        utf8_valid = false;
        modified = true;
        auto [first_changed, moved] = relayout(pos, len, ins.size());
        if (moved || !multiline()) invalidate_from(first_changed);
        else invalidate_lines(first_changed, line_of(pos + ins.size()));
        if (!multiline()) InvalidateRect(hwnd, nullptr, TRUE);
        return true;
    }

    // Adds the change to the record held when it carries straight on from it, else starts a new
    // one and forgets the old. Typing "a" then "b" at 0 becomes one insertion of "ab". Typing over
    // a selection starts a record that holds the selected text, and the next letters join it, so
    // one undo brings the selection back.
    void record_undo(std::size_t pos, const std::u32string& removed, std::u32string_view ins, UndoKind kind) {
        auto& u = undo;
        if (u.valid && u.kind == kind) {
            if (kind == UndoKind::Typing && removed.empty() && pos == u.pos + u.inserted.size()) {
                u.inserted.append(ins);
                return;
            }
            // Backspacing walks left, so text is put in front: removing the c of "abc" gives "c"
            // at 2, then the b gives "bc" at 1. Forward deletion stays at one position and adds at
            // the end.
            if (kind == UndoKind::BackDelete && ins.empty() && u.inserted.empty() && pos + removed.size() == u.pos) {
                u.removed = removed + u.removed;
                u.pos = pos;
                return;
            }
            if (kind == UndoKind::ForwardDelete && ins.empty() && u.inserted.empty() && pos == u.pos) {
                u.removed += removed;
                return;
            }
        }
        u.valid = true;
        u.kind = kind;
        u.pos = pos;
        u.removed = removed;
        u.inserted = std::u32string(ins);
    }

    // Clamps both ends, moves them off the middle of a CR LF and repaints only what differs. If
    // nothing changes, the caret is not restarted, but the view may still scroll to it.
    void set_selection(std::size_t a, std::size_t c, bool scroll = true) {
        a = std::min(a, text.size());
        c = std::min(c, text.size());
        a = snap(a);
        c = snap(c);
        if (a == anchor && c == caret) {
            if (scroll) scroll_caret();
            return;
        }
        std::size_t old_a = std::min(anchor, caret), old_b = std::max(anchor, caret);
        invalidate_caret();
        anchor = a;
        caret = c;
        std::size_t new_a = std::min(a, c), new_b = std::max(a, c);
        if (old_a != old_b || new_a != new_b) {
            // What changed between the two selections.
            std::size_t lo = std::min(old_a, new_a), hi = std::max(old_b, new_b);
            // With one end unchanged only the stretch between the two other ends needs painting:
            // from 2..5 to 2..8 that is 5 to 8. This keeps a drag through a long selection cheap.
            if (old_a == new_a) lo = std::min(old_b, new_b), hi = std::max(old_b, new_b);
            else if (old_b == new_b) lo = std::min(old_a, new_a), hi = std::max(old_a, new_a);
            invalidate_lines(line_of(lo), line_of(hi));
        }
        if (scroll) scroll_caret();
        restart_blink();
    }

    // A position never falls between the CR and the LF of a break.
    std::size_t snap(std::size_t p) const {
        if (p > 0 && p < text.size() && text[p - 1] == U'\r' && text[p] == U'\n') return p - 1;
        return p;
    }

    // The parent handles this before the call returns, and may change the text or destroy the box
    // meanwhile. That is why the editing methods send it as their last step, or look at `alive`
    // before going on.
    void notify(WORD code) {
        HWND parent = GetParent(hwnd);
        if (!parent || !(style() & WS_CHILD)) return;
        SendMessage(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), code), static_cast<LPARAM>(hwnd.id));
    }

    // Replaces the selection as typing or pasting does: the length limit cuts the new text,
    // the letter-case styles apply. Returns false when nothing could go in.
    bool replace_selection(std::u32string ins, UndoKind kind, bool limited) {
        DWORD st = style();
        if (st & ES_UPPERCASE)
            for (auto& c : ins) c = vb::upper_char(c);
        else if (st & ES_LOWERCASE)
            for (auto& c : ins) c = vb::lower_char(c);
        std::size_t a = std::min(anchor, caret), b = std::max(anchor, caret);
        if (limited) {
            // The selected characters make room for the new ones: with a limit of 10, 8 characters
            // in the box and 3 of them selected, 5 may go in. A text already over the limit leaves
            // no room.
            std::size_t room = text.size() - (b - a) >= limit ? 0 : limit - (text.size() - (b - a));
            if (ins.size() > room) {
                // A break is never cut in two.
                std::size_t n = room;
                if (n > 0 && n < ins.size() && ins[n - 1] == U'\r' && ins[n] == U'\n') --n;
                ins.resize(n);
                notify(EN_MAXTEXT);
                if (!alive) return false;
                // With a selection the work goes on even though nothing is left to insert: the
                // selected text is still removed.
                if (ins.empty() && a == b) return false;
            }
        }
        if (!(st & ES_MULTILINE) && !wraps() && !(st & ES_AUTOHSCROLL) && !ins.empty()) {
            // A single-line box that does not scroll takes only what fits.
            std::u32string probe = text.substr(0, a) + ins + text.substr(b);
            int w = 0;
            for (char32_t c : probe) w += advance_of(shown(c));
            if (w > format_width()) return false;
        }
        bool changed = replace(a, b - a, ins, kind);
        std::size_t end = a + ins.size();
        anchor = caret = end;
        desired_x = -1;
        scroll_caret();
        restart_blink();
        if (changed) notify(EN_CHANGE);
        return changed;
    }

    // Deletes from a up to b; an empty range does nothing and sends no notice. Read-only is for
    // the caller to check.
    void remove_range(std::size_t a, std::size_t b, UndoKind kind) {
        if (a >= b) return;
        bool changed = replace(a, b - a, U"", kind);
        anchor = caret = a;
        desired_x = -1;
        scroll_caret();
        restart_blink();
        if (changed) notify(EN_CHANGE);
    }

    std::string selection_utf8() const {
        std::size_t a = std::min(anchor, caret), b = std::max(anchor, caret);
        return vb::u32_to_utf8(std::u32string_view(text).substr(a, b - a));
    }

    void copy() {
        std::size_t a = std::min(anchor, caret), b = std::max(anchor, caret);
        // A password box gives nothing to the clipboard, and with nothing selected the clipboard
        // keeps what it has.
        if (a == b || is_password()) return;
        std::u16string wide = utf8_to_wide(selection_utf8());
        if (!OpenClipboard(hwnd)) return;
        EmptyClipboard();
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (wide.size() + 1) * sizeof(char16_t));
        if (void* p = GlobalLock(block)) {
            std::memcpy(p, wide.data(), wide.size() * sizeof(char16_t));
            GlobalUnlock(block);
            // From here the clipboard owns the block, so it is freed by this code only when it
            // could not be locked.
            SetClipboardData(CF_UNICODETEXT, HANDLE{block.id});
        } else if (block) {
            GlobalFree(block);
        }
        CloseClipboard();
    }

    void cut() {
        if (read_only() || is_password()) return;
        std::size_t a = std::min(anchor, caret), b = std::max(anchor, caret);
        if (a == b) return;
        copy();
        remove_range(a, b, UndoKind::Other);
    }

    void paste() {
        if (read_only()) return;
        std::u32string in = vb::utf8_to_u32(GetClipboardText());
        // Breaks are settled before the text goes in, as the rest of the paste path inserts what
        // it is given.
        if (!multiline()) {
            // One line only: the text up to its first break.
            auto e = std::find_if(in.begin(), in.end(), is_break);
            in.erase(e, in.end());
        } else {
            // Every break becomes CR LF.
            std::u32string out;
            out.reserve(in.size());
            for (std::size_t i = 0; i < in.size(); ++i) {
                if (in[i] == U'\r') {
                    out += U"\r\n";
                    // The LF of a CR LF is skipped because the pair was already written for its
                    // CR; "a\nb\r\nc" thus comes out with two breaks and not three.
                    if (i + 1 < in.size() && in[i + 1] == U'\n') ++i;
                } else if (in[i] == U'\n') {
                    out += U"\r\n";
                } else {
                    out += in[i];
                }
            }
            in = std::move(out);
        }
        if (style() & ES_NUMBER)
            if (std::any_of(in.begin(), in.end(), [](char32_t c) { return c < U'0' || c > U'9'; })) return;
        if (in.empty() && anchor == caret) return;
        replace_selection(std::move(in), UndoKind::Other, true);
    }

    void do_undo() {
        if (!undo.valid || read_only()) return;
        // A copy, because the record is rewritten below from its own two halves.
        auto u = undo;
        replace(u.pos, u.inserted.size(), u.removed, UndoKind::None);
        // The record is turned round instead of dropped, so a second undo puts the change back.
        // Its kind is Other so that typing afterwards starts a new record and does not join this
        // one.
        undo.valid = true;
        undo.kind = UndoKind::Other;
        undo.pos = u.pos;
        undo.removed = u.inserted;
        undo.inserted = u.removed;
        // The text that came back is selected; when the undo only removed text, this is a plain
        // caret at `pos`.
        anchor = u.pos;
        caret = u.pos + u.removed.size();
        desired_x = -1;
        InvalidateRect(hwnd, nullptr, TRUE);
        scroll_caret();
        restart_blink();
        notify(EN_CHANGE);
    }

    // ---- keys ------------------------------------------------------------------------------
    std::size_t next_pos(std::size_t p) const {
        if (p >= text.size()) return text.size();
        std::size_t b = break_len(p);
        return p + (b ? b : 1);
    }
    std::size_t prev_pos(std::size_t p) const {
        if (p == 0) return 0;
        if (p >= 2 && text[p - 1] == U'\n' && text[p - 2] == U'\r') return p - 2;
        return p - 1;
    }
    // Goes over the rest of the word and the blanks behind it, to the start of the next word: in
    // "foo  bar" from 0 to 5. At a break it crosses only the break, so a hard line's end is a stop
    // of its own.
    std::size_t word_right(std::size_t p) const {
        std::size_t n = text.size();
        if (p < n && is_break(text[p])) return next_pos(p);
        while (p < n && !is_space(text[p])) ++p;
        while (p < n && is_blank(text[p])) ++p;
        return p;
    }
    // The mirror of word_right: blanks first, then the word, so in "foo  bar" 8 leads to 5 and 5
    // leads to 0.
    std::size_t word_left(std::size_t p) const {
        if (p > 0 && is_break(text[p - 1])) return prev_pos(p);
        while (p > 0 && is_blank(text[p - 1])) --p;
        while (p > 0 && !is_space(text[p - 1])) --p;
        return p;
    }

    // Selects the run of like characters around `p`: in "foo  bar" position 1 takes "foo" and
    // position 3 takes the two blanks. The scan works on the text and not on the visual lines, so
    // a word cut by wrapping is taken whole, while a hard break ends it.
    void select_word_at(std::size_t p) {
        std::size_t n = text.size();
        std::size_t li = line_of(p);
        std::size_t line_end = lines[li].start + lines[li].len;
        // A click beyond the end of a line counts as one on its last character. On an empty line
        // there is none, and the test below just places the caret.
        if (p >= line_end && p > lines[li].start) p = line_end - 1;
        if (p >= n || is_break(text[p])) {
            set_selection(p, p);
            return;
        }
        bool blank = is_blank(text[p]);
        auto same = [&](char32_t c) { return !is_break(c) && is_blank(c) == blank; };
        std::size_t a = p, b = p;
        while (a > 0 && same(text[a - 1])) --a;
        while (b < n && same(text[b])) ++b;
        set_selection(a, b);
    }

    // Extending leaves the anchor where it is; otherwise both ends go to `p` and the selection is
    // gone.
    void move_to(std::size_t p, bool extend) {
        set_selection(extend ? anchor : p, p);
    }

    void key_down(int vk) {
        bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
        std::size_t a = std::min(anchor, caret), b = std::max(anchor, caret);
        bool keep_x = false;
        switch (vk) {
        case VK_LEFT:
            // Without Shift, an arrow first collapses a selection to its end on that side and does
            // not step further.
            if (!shift && a != b) move_to(a, false);
            else move_to(ctrl ? word_left(caret) : prev_pos(caret), shift);
            break;
        case VK_RIGHT:
            if (!shift && a != b) move_to(b, false);
            else move_to(ctrl ? word_right(caret) : next_pos(caret), shift);
            break;
        case VK_HOME:
            move_to(ctrl ? 0 : lines[line_of(caret)].start, shift);
            break;
        case VK_END: {
            const Line& l = lines[line_of(caret)];
            move_to(ctrl ? text.size() : l.start + l.len, shift);
            break;
        }
        case VK_UP:
        case VK_DOWN:
        case VK_PRIOR:
        case VK_NEXT: {
            // A single-line box has no lines to move between, so these keys act as Left and Right.
            if (!multiline()) {
                if (vk == VK_UP || vk == VK_PRIOR) move_to(prev_pos(caret), shift);
                else move_to(next_pos(caret), shift);
                break;
            }
            std::size_t li = line_of(caret);
            // Adding x_offset takes the sideways scroll back out, and the same amount is
            // subtracted when the target column is looked up. A view that scrolls between two
            // presses thus does not shift the column.
            if (desired_x < 0) desired_x = line_origin(li) + x_in_line(caret) + x_offset;
            long step = (vk == VK_UP || vk == VK_DOWN) ? 1 : static_cast<long>(visible_lines());
            long target = static_cast<long>(li) + ((vk == VK_UP || vk == VK_PRIOR) ? -step : step);
            target = std::clamp<long>(target, 0, static_cast<long>(lines.size()) - 1);
            auto t = static_cast<std::size_t>(target);
            if (vk == VK_PRIOR || vk == VK_NEXT) {
                long nf = static_cast<long>(first_line) + ((vk == VK_PRIOR) ? -step : step);
                // The page keys move the view by as many lines as the caret, so the caret keeps
                // its row on the screen except near the ends of the text.
                set_view(static_cast<std::size_t>(std::max<long>(0, nf)), x_offset);
            }
            int keep = desired_x;
            move_to(pos_in_line(t, desired_x - x_offset - line_origin(t)), shift);
            desired_x = keep;
            keep_x = true;
            break;
        }
        case VK_DELETE:
            if (shift) {
                cut();
            } else if (!read_only()) {
                if (a != b) remove_range(a, b, UndoKind::Other);
                else if (caret < text.size()) remove_range(caret, next_pos(caret), UndoKind::ForwardDelete);
            }
            break;
        case VK_INSERT:
            if (shift) paste();
            else if (ctrl) copy();
            break;
        case 'A':
            // Ctrl+A selects the whole text, caret at its end. Taken on the key rather than on
            // its character so that a field whose KeyPress refuses control characters (number
            // and masked fields) still selects all.
            if (!ctrl || shift || GetKeyState(VK_MENU) < 0) return;
            set_selection(0, text.size());
            break;
        default:
            // Keys not handled here leave desired_x alone, so a lone Shift between two presses of
            // Down does not lose the column.
            return;
        }
        if (!keep_x && alive) desired_x = -1;
    }

    // Control characters arrive here as the codes that Ctrl with a letter gives: 3 is Ctrl+C, 22
    // Ctrl+V, 24 Ctrl+X and 26 Ctrl+Z. key_down leaves those keys alone, so each command runs
    // once.
    void char_typed(char32_t c) {
        std::size_t a = std::min(anchor, caret), b = std::max(anchor, caret);
        switch (c) {
        case 3: copy(); return;
        case 22: paste(); return;
        case 24: cut(); return;
        case 26: do_undo(); return;
        case 8:
            if (read_only()) return;
            // Backspace after a CR LF removes both characters, since prev_pos steps over the pair.
            if (a != b) remove_range(a, b, UndoKind::Other);
            else if (caret > 0) remove_range(prev_pos(caret), caret, UndoKind::BackDelete);
            return;
        case 13:
        case 10:
            if (!multiline() || read_only()) return;
            replace_selection(U"\r\n", UndoKind::Typing, true);
            return;
        case 9:
            if (!multiline() || read_only()) return;
            replace_selection(U"\t", UndoKind::Typing, true);
            return;
        default: break;
        }
        // Control characters not taken above are dropped and not stored in the text.
        if (c < 0x20 || c == 0x7F || read_only()) return;
        if ((style() & ES_NUMBER) && (c < U'0' || c > U'9')) return;
        replace_selection(std::u32string(1, c), UndoKind::Typing, true);
    }

    // ---- mouse -----------------------------------------------------------------------------
    void drag_to(POINT p) {
        RECT f = format_rect();
        if (multiline()) {
            if (p.y < f.top && first_line > 0) set_view(first_line - 1, x_offset);
            else if (p.y >= f.bottom) set_view(first_line + 1, x_offset);
        }
        if (!wraps()) {
            int step = ave_char * 2;
            if (p.x < f.left) set_view(first_line, x_offset - step);
            else if (p.x >= f.right) set_view(first_line, std::min(x_offset + step, max_x_offset()));
        }
        POINT q = p;
        // Pulled in to the edge so that the selection ends at a character in view. The view was
        // already moved above, so set_selection is told not to scroll.
        q.x = std::clamp<LONG>(q.x, f.left, std::max<LONG>(f.left, f.right - 1));
        set_selection(anchor, pos_at(q), false);
    }

    // In a single-line box only left and right count, as there is nothing to scroll to above or
    // below.
    bool outside_text(POINT p) const {
        RECT f = format_rect();
        return p.x < f.left || p.x >= f.right || (multiline() && (p.y < f.top || p.y >= f.bottom));
    }

    static void drag_tick(HWND h);

    // ---- setting the whole text --------------------------------------------------------------
    bool set_text(std::string_view utf8_in) {
        std::u32string fresh = vb::utf8_to_u32(utf8_in);
        undo.valid = false;
        if (fresh == text) return false;
        text = std::move(fresh);
        utf8_bytes = utf8_len(text);
        utf8_valid = false;
        modified = false;
        anchor = caret = 0;
        first_line = 0;
        x_offset = 0;
        desired_x = -1;
        layout_all();
        InvalidateRect(hwnd, nullptr, TRUE);
        update_scroll_bars();
        restart_blink();
        return true;
    }

    // The reference points into the box and is overwritten when the text is next asked for after a
    // change.
    const std::string& text_utf8() {
        if (!utf8_valid) {
            utf8 = vb::u32_to_utf8(text);
            utf8_valid = true;
        }
        return utf8;
    }
};

std::unordered_map<std::uint32_t, std::shared_ptr<Edit>>& edits() {
    // The map is never freed, so a box that goes away while the program's statics are being
    // destroyed can still look itself up.
    static auto* m = new std::unordered_map<std::uint32_t, std::shared_ptr<Edit>>();
    return *m;
}

// Returns a shared pointer, so the object stays valid for the caller even if the window is
// destroyed and its entry erased in the meantime.
std::shared_ptr<Edit> edit_of(HWND h) {
    auto it = edits().find(h.id);
    return it == edits().end() ? nullptr : it->second;
}

void Edit::blink(HWND h) {
    auto e = edit_of(h);
    if (!e || !e->focused) {
        KillTimer(h, caret_timer);
        return;
    }
    e->caret_on = !e->caret_on;
    e->invalidate_caret();
}

// A pointer held still outside the box sends no moves, so the timer repeats the last one. It ends
// itself when the drag is over, the capture has gone elsewhere or the pointer is back over the
// text.
void Edit::drag_tick(HWND h) {
    auto e = edit_of(h);
    if (!e || !e->dragging || GetCapture() != h || !e->outside_text(e->drag_point)) {
        KillTimer(h, drag_timer);
        return;
    }
    e->drag_to(e->drag_point);
}

// The sunken edge of WS_EX_CLIENTEDGE.
void paint_client_edge(HWND hwnd) {
    if (!(GetWindowLong(hwnd, GWL_EXSTYLE) & WS_EX_CLIENTEDGE)) return;
    RECT wr{};
    GetWindowRect(hwnd, &wr);
    int b = (GetWindowLong(hwnd, GWL_STYLE) & WS_BORDER) ? 1 : 0;
    // Window coordinates, inside a one-pixel border if there is one: a bordered window of 100 by
    // 20 gives 1, 1, 99, 19. Below 4 pixels there is no room for an edge on both sides.
    RECT r{b, b, wr.right - wr.left - b, wr.bottom - wr.top - b};
    if (r.right - r.left < 4 || r.bottom - r.top < 4) return;
    HDC dc = GetWindowDC(hwnd);
    if (!dc) return;
    DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT);
    ReleaseDC(hwnd, dc);
}

// Both values have to fit in 16 bits; if either does not, the answer is -1 and the caller of
// EM_GETSEL has to use the two pointers instead.
LRESULT pack_pair(std::size_t a, std::size_t b) {
    if (a > 0xFFFF || b > 0xFFFF) return -1;
    return MAKELPARAM(static_cast<int>(a), static_cast<int>(b));
}

// Finds the box for the window and runs one message on it. The object is made at WM_NCCREATE and
// leaves the map at WM_NCDESTROY; messages before or after go to DefWindowProc. The shared pointer
// held here keeps the box valid through whatever the handlers set off.
LRESULT edit_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        auto e = std::make_shared<Edit>(hwnd);
        edits()[hwnd.id] = e;
        e->read_style();
        DWORD st = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
        if (!(st & ES_MULTILINE) && (st & ES_PASSWORD)) e->password = U'*';
        e->setup_font();
        auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
        if (cs && cs->lpszName) {
            // Only stored for now; the lines are made at WM_CREATE. No EN_CHANGE is sent for the
            // text a box starts with.
            e->text = vb::utf8_to_u32(cs->lpszName);
            e->utf8_bytes = Edit::utf8_len(e->text);
            e->utf8_valid = false;
        }
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    std::shared_ptr<Edit> e = edit_of(hwnd);
    if (!e) return DefWindowProc(hwnd, msg, wParam, lParam);
    e->read_style();
    switch (msg) {
    case WM_CREATE:
        e->layout_all();
        e->update_scroll_bars();
        return 0;
    case WM_NCDESTROY:
        e->alive = false;
        edits().erase(hwnd.id);
        return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_SETTEXT: {
        const char* t = reinterpret_cast<const char*>(lParam);
        if (e->set_text(t ? t : "")) e->notify(EN_CHANGE);
        return TRUE;
    }
    case WM_GETTEXT:
        return wm::copy_text(e->text_utf8(), reinterpret_cast<char*>(lParam), static_cast<std::size_t>(wParam));
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(e->utf8_bytes);
    case WM_SETFONT:
        e->font = HFONT{static_cast<std::uint32_t>(wParam)};
        e->setup_font();
        e->layout_all();
        // Fewer lines or taller ones may leave the view past the last page, so it is pulled back
        // after the layout and before the bars are set.
        e->first_line = std::min(e->first_line, e->max_first_line());
        e->update_scroll_bars();
        if (LOWORD(static_cast<std::uintptr_t>(lParam))) InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return static_cast<LRESULT>(e->font.id);
    case WM_SIZE:
        e->layout_all();
        e->first_line = std::min(e->first_line, e->max_first_line());
        // A box that wraps has no sideways scroll, so an offset left from before would hide text
        // for good.
        if (e->wraps()) e->x_offset = 0;
        e->update_scroll_bars();
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_STYLECHANGED:
        e->layout_all();
        e->first_line = std::min(e->first_line, e->max_first_line());
        e->update_scroll_bars();
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_ENABLE:
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_NCPAINT:
        DefWindowProc(hwnd, msg, wParam, lParam);
        paint_client_edge(hwnd);
        return 0;
    case WM_ERASEBKGND:
        return 1;  // the paint fills the background in the colours the parent gives
    case WM_PAINT:
        e->paint();
        return 0;
    case WM_SETFOCUS:
        // Set before restart_blink, which does nothing while the box is not focused.
        e->focused = true;
        e->restart_blink();
        if (e->anchor != e->caret) InvalidateRect(hwnd, nullptr, FALSE);
        e->notify(EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        e->focused = false;
        e->caret_on = false;
        KillTimer(hwnd, caret_timer);
        InvalidateRect(hwnd, nullptr, FALSE);
        e->notify(EN_KILLFOCUS);
        return 0;
    case WM_KEYDOWN:
        e->key_down(static_cast<int>(wParam));
        return 0;
    case WM_CHAR:
        e->char_typed(static_cast<char32_t>(wParam));
        return 0;
    case WM_LBUTTONDOWN: {
        if (GetFocus() != hwnd) {
            const unsigned placed = e->placed_by_program;
            SetFocus(hwnd);
            if (!e->alive || !IsWindow(hwnd)) return 0;
            // The program chose the selection as the focus arrived (a field that selects its
            // whole text on entry): the click that brought the focus keeps that choice, as a
            // person expects of such a field.
            if (GetFocus() == hwnd && e->placed_by_program != placed) return 0;
        }
        // Checked here too, because this point is also reached without the focus change above.
        if (!e->alive || !IsWindow(hwnd)) return 0;
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        std::size_t pos = e->pos_at(p);
        bool shift = (wParam & MK_SHIFT) != 0;
        e->desired_x = -1;
        // With Shift the old anchor stays and the click moves only the caret.
        e->set_selection(shift ? e->anchor : pos, pos);
        e->dragging = true;
        e->drag_point = p;
        SetCapture(hwnd);
        return 0;
    }
    case WM_LBUTTONDBLCLK: {
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        e->select_word_at(e->pos_at(p));
        return 0;
    }
    case WM_MOUSEMOVE:
        if (e->dragging && GetCapture() == hwnd) {
            POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            e->drag_point = p;
            e->drag_to(p);
            if (e->outside_text(p))
                SetTimer(hwnd, drag_timer, drag_repeat_ms, [hwnd](HWND, UINT, UINT_PTR, DWORD) { Edit::drag_tick(hwnd); });
        }
        return 0;
    case WM_LBUTTONUP:
        if (e->dragging) {
            // Cleared before ReleaseCapture, whose WM_CAPTURECHANGED then finds no drag to end.
            e->dragging = false;
            KillTimer(hwnd, drag_timer);
            if (GetCapture() == hwnd) ReleaseCapture();
        }
        return 0;
    case WM_CAPTURECHANGED:
        // Taking the capture for this same window is not a loss; any other new owner ends the
        // drag.
        if (e->dragging && HWND{static_cast<std::uint32_t>(lParam)} != hwnd) {
            e->dragging = false;
            KillTimer(hwnd, drag_timer);
        }
        return 0;
    case WM_MOUSEWHEEL: {
        if (!e->multiline()) return DefWindowProc(hwnd, msg, wParam, lParam);
        // Fine wheels send less than a notch at a time: with a notch of 120, three moves of 50 add
        // up to 150, which scrolls one notch and keeps 30. A positive delta is away from the user,
        // hence the minus below.
        e->wheel_rest += GET_WHEEL_DELTA_WPARAM(wParam);
        int notches = e->wheel_rest / WHEEL_DELTA;
        e->wheel_rest -= notches * WHEEL_DELTA;
        UINT per = 3;
        SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &per, 0);
        long nf = static_cast<long>(e->first_line) - static_cast<long>(notches) * static_cast<long>(per);
        e->set_view(static_cast<std::size_t>(std::max<long>(0, nf)), e->x_offset);
        e->update_scroll_bars();
        return 0;
    }
    case WM_VSCROLL:
    case WM_HSCROLL: {
        if (!e->multiline()) return 0;
        int code = LOWORD(wParam);
        bool vert = msg == WM_VSCROLL;
        SCROLLINFO si;
        // The position is asked from the bar because the message itself carries only 16 bits of
        // it, too few for a long text.
        si.fMask = SIF_TRACKPOS;
        GetScrollInfo(hwnd, vert ? SB_VERT : SB_HORZ, &si);
        if (vert) {
            long f = static_cast<long>(e->first_line), page = static_cast<long>(e->visible_lines());
            switch (code) {
            case SB_LINEUP: f -= 1; break;
            case SB_LINEDOWN: f += 1; break;
            case SB_PAGEUP: f -= page; break;
            case SB_PAGEDOWN: f += page; break;
            case SB_THUMBTRACK:
            case SB_THUMBPOSITION: f = si.nTrackPos; break;
            case SB_TOP: f = 0; break;
            // One past the last line on purpose; set_view cuts it down to the last full page.
            case SB_BOTTOM: f = static_cast<long>(e->lines.size()); break;
            default: return 0;
            }
            e->set_view(static_cast<std::size_t>(std::max<long>(0, f)), e->x_offset);
        } else {
            int x = e->x_offset, page = e->format_width();
            switch (code) {
            case SB_LINELEFT: x -= e->ave_char; break;
            case SB_LINERIGHT: x += e->ave_char; break;
            case SB_PAGELEFT: x -= page; break;
            case SB_PAGERIGHT: x += page; break;
            case SB_THUMBTRACK:
            case SB_THUMBPOSITION: x = si.nTrackPos; break;
            case SB_LEFT: x = 0; break;
            case SB_RIGHT: x = e->max_x_offset(); break;
            default: return 0;
            }
            // The limit is applied here because set_view would also accept the current offset,
            // which may lie beyond it.
            e->set_view(e->first_line, std::min(x, e->max_x_offset()));
        }
        e->update_scroll_bars();
        return 0;
    }
    case WM_COPY: e->copy(); return 0;
    case WM_CUT: e->cut(); return 0;
    case WM_PASTE: e->paste(); return 0;
    case WM_CLEAR:
        if (!e->read_only()) e->remove_range(std::min(e->anchor, e->caret), std::max(e->anchor, e->caret), UndoKind::Other);
        return 0;
    case WM_UNDO:
    case EM_UNDO:
        if (!e->undo.valid) return FALSE;
        e->do_undo();
        return TRUE;
    case EM_CANUNDO:
        return e->undo.valid ? TRUE : FALSE;
    case EM_EMPTYUNDOBUFFER:
        e->undo.valid = false;
        return 0;
    case EM_GETSEL: {
        std::size_t a = std::min(e->anchor, e->caret), b = std::max(e->anchor, e->caret);
        // Either pointer may be null, and the packed result is returned in any case.
        if (auto* pa = reinterpret_cast<DWORD*>(wParam)) *pa = static_cast<DWORD>(a);
        if (auto* pb = reinterpret_cast<DWORD*>(lParam)) *pb = static_cast<DWORD>(b);
        return pack_pair(a, b);
    }
    case EM_SETSEL: {
        // Narrowed to 32 bits first, so a -1 passed as 0xFFFFFFFF is still read as negative when
        // WPARAM is wider.
        auto a = static_cast<std::intptr_t>(static_cast<std::int32_t>(wParam));
        auto b = static_cast<std::intptr_t>(static_cast<std::int32_t>(lParam));
        std::size_t n = e->text.size();
        if (a < 0) {
            // -1 takes the selection away and leaves the caret where it is.
            e->set_selection(e->caret, e->caret, false);
            return 0;
        }
        std::size_t sa = std::min<std::size_t>(static_cast<std::size_t>(a), n);
        // A negative end means the end of the text, so 0 and -1 select everything with the caret
        // last. The view does not follow; the program sends EM_SCROLLCARET for that.
        std::size_t sb = b < 0 ? n : std::min<std::size_t>(static_cast<std::size_t>(b), n);
        e->desired_x = -1;
        ++e->placed_by_program;
        e->set_selection(sa, sb, false);
        return 0;
    }
    case EM_REPLACESEL: {
        const char* t = reinterpret_cast<const char*>(lParam);
        e->replace_selection(vb::utf8_to_u32(t ? t : ""), wParam ? UndoKind::Other : UndoKind::None, true);
        // Without a record of this change, the positions in an older one no longer fit the text,
        // so it is dropped.
        if (!wParam && e->alive) e->undo.valid = false;
        return 0;
    }
    case EM_LIMITTEXT:
        // Zero stands for the largest limit. Text already in the box is not shortened by a lower
        // one.
        e->limit = wParam == 0 ? static_cast<std::size_t>(0x7FFFFFFE) : static_cast<std::size_t>(wParam);
        return 0;
    case EM_GETLIMITTEXT:
        return static_cast<LRESULT>(e->limit);
    case EM_SETREADONLY: {
        DWORD st = e->style();
        st = wParam ? (st | ES_READONLY) : (st & ~ES_READONLY);
        SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG_PTR>(st));
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    }
    case EM_SETPASSWORDCHAR: {
        if (e->multiline()) return 0;
        e->password = static_cast<char32_t>(wParam);
        DWORD st = e->style();
        st = wParam ? (st | ES_PASSWORD) : (st & ~ES_PASSWORD);
        SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG_PTR>(st));
        // The widths depend on the character shown, so the line is measured again before the caret
        // is brought into view.
        e->layout_all();
        e->x_offset = 0;
        e->scroll_caret();
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    }
    case EM_GETPASSWORDCHAR:
        return static_cast<LRESULT>(e->password);
    case EM_GETMODIFY:
        return e->modified ? TRUE : FALSE;
    case EM_SETMODIFY:
        e->modified = wParam != 0;
        return 0;
    case EM_GETLINECOUNT:
        return static_cast<LRESULT>(e->lines.size());
    case EM_LINEFROMCHAR: {
        auto c = static_cast<std::intptr_t>(static_cast<std::int32_t>(wParam));
        // A negative index asks about the start of the selection, and one past the end is taken as
        // the end of the text.
        std::size_t pos = c < 0 ? std::min(e->anchor, e->caret) : std::min<std::size_t>(static_cast<std::size_t>(c), e->text.size());
        return static_cast<LRESULT>(e->line_of(pos));
    }
    case EM_LINEINDEX: {
        auto l = static_cast<std::intptr_t>(static_cast<std::int32_t>(wParam));
        // These are visual lines, so a wrapped line counts as several. A negative number means the
        // caret's line; one past the last is answered with -1.
        std::size_t li = l < 0 ? e->line_of(e->caret) : static_cast<std::size_t>(l);
        if (li >= e->lines.size()) return -1;
        return static_cast<LRESULT>(e->lines[li].start);
    }
    case EM_LINELENGTH: {
        auto c = static_cast<std::intptr_t>(static_cast<std::int32_t>(wParam));
        std::size_t pos = c < 0 ? e->caret : std::min<std::size_t>(static_cast<std::size_t>(c), e->text.size());
        // The argument is a character position and not a line number; the result leaves out the
        // line break.
        return static_cast<LRESULT>(e->lines[e->line_of(pos)].len);
    }
    case EM_GETFIRSTVISIBLELINE:
        return static_cast<LRESULT>(e->multiline() ? e->first_line : 0);
    case EM_SCROLLCARET:
        e->scroll_caret();
        return TRUE;
    case EM_POSFROMCHAR: {
        std::size_t pos = std::min<std::size_t>(static_cast<std::size_t>(wParam), e->text.size());
        POINT p = e->pos_point(pos);
        return MAKELPARAM(p.x, p.y);
    }
    case EM_CHARFROMPOS: {
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        std::size_t pos = e->pos_at(p);
        // Each half holds 16 bits only, so position 70000 comes back as 4464.
        return MAKELPARAM(static_cast<int>(pos & 0xFFFF), static_cast<int>(e->line_of(pos) & 0xFFFF));
    }
    case OCM_CTLCOLOREDIT:
    case OCM_CTLCOLORSTATIC:
    case OCM_COMMAND:
        return 0;
    default:
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

}  // namespace

namespace wm {
void register_edit_class() {
    WNDCLASS wc;
    // Without CS_DBLCLKS the window would get no WM_LBUTTONDBLCLK, and double-clicking would not
    // select a word.
    wc.style = CS_DBLCLKS | CS_GLOBALCLASS;
    wc.lpfnWndProc = edit_proc;
    wc.lpszClassName = WC_EDIT;
    wc.hCursor = LoadCursor(HINSTANCE{}, IDC_IBEAM);
    RegisterClass(&wc);
    auto& s = state();
    // Runs after RegisterClass so that the entry can be found, under its lower-case name; if it is
    // not there, nothing is marked.
    if (auto it = s.classes.find("edit"); it != s.classes.end()) it->second->system = true;
}
}  // namespace wm

}  // namespace win
