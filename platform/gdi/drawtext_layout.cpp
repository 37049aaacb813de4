#include "platform/gdi/drawtext_layout.h"

#include <algorithm>

namespace win::text_detail {
namespace {

using Chars = std::vector<LayoutChar>;

bool is_space(char32_t c) { return c == U' ' || c == U'\t'; }

constexpr int max_extent = 1 << 28;

// Pen positions of a run: tabs jump to the next stop when they are expanded.
std::vector<int> pen_positions(const Chars& chars, const LayoutOptions& o) {
    std::vector<int> pen(chars.size() + 1, 0);
    const bool tabs = (o.format & DT_EXPANDTABS) != 0;
    const int stop = std::max(1, o.tab_width);
    int x = 0;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        pen[i] = x;
        if (tabs && chars[i].ch == U'\t')
            x = (x / stop + 1) * stop;
        else
            x += o.advance(chars[i].ch);
        // Absurdly long texts stop growing rather than overflow.
        x = std::min(x, max_extent);
    }
    pen[chars.size()] = x;
    return pen;
}

LayoutLine make_line(Chars chars, const LayoutOptions& o) {
    LayoutLine line;
    line.pen = pen_positions(chars, o);
    line.extent = line.pen.back();
    if (o.ink_right)
        for (std::size_t i = 0; i < chars.size(); ++i)
            if (chars[i].ch != U'\t' || !(o.format & DT_EXPANDTABS))
                line.extent = std::max(line.extent, line.pen[i] + o.ink_right(chars[i].ch));
    line.chars = std::move(chars);
    return line;
}

// Splits at CR LF, CR or LF; a break at the very end starts no further line.
std::vector<Chars> split_paragraphs(const Chars& text) {
    std::vector<Chars> out;
    Chars cur;
    bool open = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i].ch;
        if (c == U'\r' || c == U'\n') {
            out.push_back(std::move(cur));
            cur.clear();
            open = false;
            if (c == U'\r' && i + 1 < text.size() && text[i + 1].ch == U'\n') ++i;
            continue;
        }
        cur.push_back(text[i]);
        open = true;
    }
    if (open) out.push_back(std::move(cur));
    return out;
}

// Greedy word wrap of one paragraph. Spaces where a line breaks, and at the paragraph's
// end, hang: they belong to no line and take no width. A word wider than the whole line
// stays whole on a line of its own (the rectangle cuts it), unless `break_words` (the
// edit-control style) breaks it between characters.
void wrap_paragraph(const Chars& para, const LayoutOptions& o, int width, bool break_words, std::vector<LayoutLine>& out) {
    const bool tabs = (o.format & DT_EXPANDTABS) != 0;
    const int stop = std::max(1, o.tab_width);
    std::size_t i = 0;
    const std::size_t n = para.size();
    if (n == 0) {
        out.push_back(make_line({}, o));
        return;
    }
    while (i < n) {
        const std::size_t start = i;
        int x = 0;
        std::size_t end = n, next = n;
        std::size_t last_break = start;  // just after a run of spaces; start = none yet
        std::size_t j = start;
        while (j < n) {
            const char32_t c = para[j].ch;
            const int nx = std::min(max_extent, (tabs && c == U'\t') ? (x / stop + 1) * stop : x + o.advance(c));
            if (is_space(c)) {
                x = nx;
                ++j;
                last_break = j;
                continue;
            }
            if (nx > width && j > start) {
                if (last_break > start) {
                    end = last_break;
                    next = last_break;
                } else if (break_words) {
                    end = j;
                    next = j;
                } else {
                    while (j < n && !is_space(para[j].ch)) ++j;
                    end = j;
                    next = j;
                }
                break;
            }
            x = nx;
            ++j;
        }
        if (j >= n) end = next = n;
        // Spaces at the break are dropped from the end of this line and the start of the next.
        std::size_t e = end;
        while (e > start && is_space(para[e - 1].ch)) --e;
        out.push_back(make_line(Chars(para.begin() + static_cast<std::ptrdiff_t>(start),
                                      para.begin() + static_cast<std::ptrdiff_t>(e)),
                                o));
        i = next;
        while (i < n && i != start && is_space(para[i].ch)) ++i;
        if (i == start) ++i;  // never loop without progress
    }
}

Chars to_chars(std::u32string_view s) {
    Chars out;
    out.reserve(s.size());
    for (char32_t c : s) out.push_back({c, false});
    return out;
}

int run_width(const Chars& chars, const LayoutOptions& o) { return pen_positions(chars, o).back(); }

// The longest start of `chars` that, followed by "...", fits `width`; at least nothing.
Chars end_ellipsis(const Chars& chars, const LayoutOptions& o, int width) {
    const Chars dots = to_chars(U"...");
    const int dots_w = run_width(dots, o);
    std::vector<int> pen = pen_positions(chars, o);
    std::size_t keep = chars.size();
    while (keep > 0 && pen[keep] + dots_w > width) --keep;
    Chars out(chars.begin(), chars.begin() + static_cast<std::ptrdiff_t>(keep));
    out.insert(out.end(), dots.begin(), dots.end());
    return out;
}

// A path keeps its last part whole as long as it can: "C:\Program Files\...\file.txt".
Chars path_ellipsis(const Chars& chars, const LayoutOptions& o, int width) {
    std::size_t sep = chars.size();
    for (std::size_t k = chars.size(); k > 0; --k)
        if (chars[k - 1].ch == U'\\' || chars[k - 1].ch == U'/') {
            sep = k - 1;
            break;
        }
    if (sep == chars.size()) return end_ellipsis(chars, o, width);
    const Chars dots = to_chars(U"...");
    const Chars tail(chars.begin() + static_cast<std::ptrdiff_t>(sep), chars.end());
    const int fixed = run_width(dots, o) + run_width(tail, o);
    std::vector<int> pen = pen_positions(chars, o);
    if (fixed <= width) {
        std::size_t keep = sep;
        while (keep > 0 && pen[keep] + fixed > width) --keep;
        // Tabs in the last part move with it; shorten further while it still does not fit.
        for (;; --keep) {
            Chars out(chars.begin(), chars.begin() + static_cast<std::ptrdiff_t>(keep));
            out.insert(out.end(), dots.begin(), dots.end());
            out.insert(out.end(), tail.begin(), tail.end());
            if (keep == 0 || run_width(out, o) <= width) {
                if (run_width(out, o) <= width) return out;
                break;
            }
        }
    }
    Chars rest = dots;
    rest.insert(rest.end(), tail.begin(), tail.end());
    return end_ellipsis(rest, o, width);
}

}  // namespace

std::vector<LayoutChar> strip_prefixes(std::u32string_view text) {
    Chars out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != U'&') {
            out.push_back({text[i], false});
            continue;
        }
        if (i + 1 >= text.size()) break;  // a lone "&" at the end shows nothing
        if (text[i + 1] == U'&') {
            out.push_back({U'&', false});
        } else {
            out.push_back({text[i + 1], true});
        }
        ++i;
    }
    return out;
}

std::vector<LayoutLine> layout_text(std::u32string_view text, const LayoutOptions& o) {
    std::vector<LayoutLine> lines;
    int width = o.width;  // measuring may widen it
    Chars chars = (o.format & DT_NOPREFIX) ? to_chars(text) : strip_prefixes(text);
    const bool ellipsis = (o.format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS)) != 0;

    if (o.format & DT_SINGLELINE) {
        // One line: line breaks have no meaning and take no room.
        std::erase_if(chars, [](const LayoutChar& c) { return c.ch == U'\r' || c.ch == U'\n'; });
        if (!chars.empty()) lines.push_back(make_line(std::move(chars), o));
    } else if (!(o.format & DT_WORDBREAK)) {
        for (Chars& para : split_paragraphs(chars)) lines.push_back(make_line(std::move(para), o));
    } else {
        const std::vector<Chars> paras = split_paragraphs(chars);
        const bool break_words = (o.format & DT_EDITCONTROL) && !ellipsis;
        auto wrap_all = [&](int width) {
            lines.clear();
            for (const Chars& para : paras) wrap_paragraph(para, o, width, break_words, lines);
        };
        wrap_all(o.width);
        // Measuring: a word wider than the rectangle widens it (unless a word or path
        // ellipsis will shorten it), and the text is laid out again in the wider rectangle,
        // so that drawing into the measured rectangle gives the very lines measured.
        if (o.measuring && !break_words && !(o.format & (DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS))) {
            int widest = 0;
            for (const auto& l : lines) widest = std::max(widest, l.width());
            if (widest > width) {
                width = widest;
                wrap_all(width);
            }
        }
    }

    // Like a multi-line edit box: a last line that would show only in part is left out.
    if ((o.format & DT_EDITCONTROL) && !(o.format & DT_SINGLELINE) && !o.measuring) {
        std::size_t fit = o.line_height > 0 ? static_cast<std::size_t>(std::max(0, o.height) / o.line_height) : lines.size();
        if (fit < 1) fit = 1;
        if (lines.size() > fit) lines.resize(fit);
    }
    if (ellipsis) {
        // An end ellipsis marks where the text stops showing: only the text's last line
        // gets it, the other lines are cut by the rectangle as they are. Word and path
        // ellipses shorten every line that does not fit.
        const bool last_only = !(o.format & (DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS));
        for (std::size_t k = last_only && !lines.empty() ? lines.size() - 1 : 0; k < lines.size(); ++k) {
            LayoutLine& line = lines[k];
            if (line.width() <= width) continue;
            Chars cut = (o.format & DT_PATH_ELLIPSIS) ? path_ellipsis(line.chars, o, width) : end_ellipsis(line.chars, o, width);
            line = make_line(std::move(cut), o);
        }
    }

    return lines;
}

}  // namespace win::text_detail
