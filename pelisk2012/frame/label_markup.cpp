/*
 * Turns a marked-up caption into styled runs and breaks them into lines. The builder puts the
 * whole caption into one run, then keeps looking for the next tag in the last run, cutting the
 * text there and applying the tag to what follows. Wrapping is a second pass over the finished
 * runs: it adds up measured widths along a line and asks the splitter for a break when a run
 * passes the edge. Both passes mark a line start with the NewLine flag, not with a character in
 * the text.
 */
#include "pelisk2012/frame/label_markup.h"

#include <cmath>

#include "platform/base/convert.h"
#include "platform/base/error.h"
#include "platform/base/numeric.h"

namespace pelisk::markup {

namespace {

std::string lower_ascii(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

// The search resumes after the inserted text, so a replacement is not matched again: "&&&&"
// becomes "&&", not "&". `from` must not be empty, or the loop would match forever.
std::string replace_all(std::string s, std::string_view from, std::string_view to) {
    std::size_t at = 0;
    while ((at = s.find(from, at)) != std::string::npos) {
        s.replace(at, from.size(), to);
        at += to.size();
    }
    return s;
}

std::string_view trim_right(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

std::string_view trim_left(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    return s;
}

// The position (from 1) of the next space at or after `from` (from 1), or length + 1.
std::size_t next_space(std::string_view s, std::size_t from) {
    std::size_t at = from <= s.size() ? s.find(' ', from - 1) : std::string_view::npos;
    return at == std::string_view::npos ? s.size() + 1 : at + 1;
}

// Changes only what the tag names; the rest of the run's style stays as inherited. Styles are
// plain flags without a nesting count, so one closing tag ends the style however often it was
// opened.
void apply_tag(const MarkupTag& tag, CaptionRun& run, std::int32_t default_color) {
    bool on = tag.Value == "True";
    switch (tag.Kind) {
    case TagKind::Bold: run.Bold = on; break;
    case TagKind::Italic: run.Italic = on; break;
    case TagKind::Underline: run.Underline = on; break;
    case TagKind::Strikethrough: run.Strikethrough = on; break;
    case TagKind::LineBreak: run.NewLine = true; break;
    case TagKind::Color: {
        std::int32_t c = color_from_text(tag.Value);
        run.Color = c == -1 ? default_color : c;
        break;
    }
    case TagKind::None: break;
    }
}

}  // namespace

bool is_blank(std::string_view text) { return trim_left(text).empty(); }

MarkupTag find_tag(std::string_view text, std::uint32_t fore_color) {
    struct Known {
        const char* tag;
        TagKind kind;
        const char* value;
    };
    static const Known known[] = {
        {"<b>", TagKind::Bold, "True"},           {"</b>", TagKind::Bold, "False"},
        {"<strong>", TagKind::Bold, "True"},      {"</strong>", TagKind::Bold, "False"},
        {"<i>", TagKind::Italic, "True"},         {"</i>", TagKind::Italic, "False"},
        {"<u>", TagKind::Underline, "True"},      {"</u>", TagKind::Underline, "False"},
        {"<s>", TagKind::Strikethrough, "True"},  {"</s>", TagKind::Strikethrough, "False"},
        {"<br>", TagKind::LineBreak, ""},         {"</br>", TagKind::LineBreak, ""},
        {"</ br>", TagKind::LineBreak, ""},
    };
    std::size_t start = 0;  // 0-based search position
    for (;;) {
        std::size_t lt = text.find('<', start);
        if (lt == std::string_view::npos) return {};
        std::size_t gt = text.find('>', lt);
        if (gt == std::string_view::npos) return {};
        std::string tag = lower_ascii(text.substr(lt, gt - lt + 1));
        MarkupTag found;
        // Positions count from 1, so End is also the 0-based offset of the first byte after the
        // tag.
        found.Start = static_cast<std::int32_t>(lt + 1);
        found.End = static_cast<std::int32_t>(gt + 1);
        for (const Known& k : known) {
            if (tag == k.tag) {
                found.Kind = k.kind;
                found.Value = k.value;
                return found;
            }
        }
        if (tag == "</c>") {
            found.Kind = TagKind::Color;
            // Written as signed decimal so that color_from_text reads the same 32 bits back, even
            // for a system colour with the high bit set.
            found.Value = std::to_string(static_cast<std::int32_t>(fore_color));
            return found;
        }
        if (tag.compare(0, 3, "<c=") == 0) {
            found.Kind = TagKind::Color;
            // The tag holds at least "<c=" and ">", so size() - 4 cannot go below zero; "<c=>"
            // gives an empty value. A doubled ampersand stands for one: "&&hff" becomes "&hff",
            // which reads as 255.
            found.Value = replace_all(tag.substr(3, tag.size() - 4), "&&", "&");
            return found;
        }
        // Not a tag: the search goes on after this "<", which may still open one.
        start = lt + 1;
    }
}

std::int32_t color_from_text(std::string_view text) {
    std::int32_t total = 0;
    double weight = 1.0;
    std::size_t from = 0;
    for (;;) {
        std::size_t comma = text.find(',', from);
        std::string_view part = text.substr(from, comma == std::string_view::npos ? std::string_view::npos : comma - from);
        double value = vb::Val(part);
        double sum = static_cast<double>(total) + value * weight;
        double rounded = vb::round_half_even(sum);
        // The range is checked before the cast, because converting a double that does not fit is
        // undefined. "1,0,0,200" would add 200 * 16777216 = 3355443200, so that part is dropped
        // and the total stays 1. The finite check covers long lists, whose weight grows to
        // infinity.
        if (std::isfinite(rounded) && rounded >= -2147483648.0 && rounded <= 2147483647.0)
            total = static_cast<std::int32_t>(rounded);
        if (comma == std::string_view::npos) break;
        from = comma + 1;
        weight *= 256.0;
    }
    return total;
}

TextSplit split_text(std::string_view s, float w, bool bold, bool italic, MarkupMeasure& measure) {
    const std::size_t end = s.size() + 1;
    std::size_t p1 = next_space(s, 1);
    std::size_t p2 = p1 < end ? next_space(s, p1 + 1) : end;
    // p1 and p2 are neighbouring spaces, p2 being `end` after the last one. The break is at p1
    // when the text before it fits and the text before p2 does not. At 10 units a character and
    // width 75, "um dois tres" passes "um" because "um dois" (70) still fits, then breaks after
    // "um dois" because the whole text is 120.
    while (p1 != end) {
        std::string_view first = s.substr(0, p1 - 1);
        std::string_view candidate = s.substr(0, p2 - 1);
        if (measure.text_width(first, bold, italic) <= w && measure.text_width(candidate, bold, italic) > w)
            return {std::string(trim_right(first)), std::string(trim_left(s.substr(p1))), WrapMarker::None};
        p1 = p2;
        p2 = p1 < end ? next_space(s, p1 + 1) : end;
    }
    // Reached when no space qualifies, which includes a text that fits as a whole, so callers pass
    // only text that is too wide. The first word is split off even though it may not fit; without
    // a space both parts are empty.
    std::size_t space = s.find(' ');
    if (space == std::string_view::npos) return {{}, {}, WrapMarker::NextLine};
    return {std::string(s.substr(0, space)), std::string(trim_left(s.substr(space + 1))), WrapMarker::NextLine};
}

std::vector<CaptionRun> build_runs(std::string_view caption, const RunStyle& style) {
    std::vector<CaptionRun> runs;
    CaptionRun first;
    first.Text = std::string(caption);
    first.Bold = style.Bold;
    first.Italic = style.Italic;
    first.Underline = style.Underline;
    first.Strikethrough = style.Strikethrough;
    first.NewLine = true;
    first.Color = style.default_color;
    runs.push_back(std::move(first));
    // `cur` is the run the search last looked at (the last run).
    std::size_t cur = 0;
    MarkupTag tag = find_tag(runs[cur].Text, style.fore_color);
    while (tag.Kind != TagKind::None) {
        const std::string& s = runs[cur].Text;
        // Both parts are copied before anything is assigned, since `s` refers to the very text
        // that is overwritten below.
        std::string before = s.substr(0, static_cast<std::size_t>(tag.Start - 1));
        std::string after = s.substr(static_cast<std::size_t>(tag.End));
        // With nothing visible before it, a style tag restyles the current run instead of leaving
        // an empty one behind. A line break is excluded because its empty run stands for an empty
        // line: "um<br><br>três" needs three runs.
        if (is_blank(before) && tag.Kind != TagKind::LineBreak) {
            // Blanks between two tags go to the run before; before the first tag they go.
            if (cur > 0) runs[cur - 1].Text += before;
            runs[cur].Text = std::move(after);
            apply_tag(tag, runs[cur], style.default_color);
        } else {
            runs[cur].Text = std::move(before);
            // Blanks after the last tag are dropped together with the tag, so "fim<br>" does not
            // gain an empty line.
            if (is_blank(after)) break;
            CaptionRun next = runs[cur];
            next.Text = std::move(after);
            // The copy may come from a run that starts a line; only a line break tag may set this
            // again.
            next.NewLine = false;
            apply_tag(tag, next, style.default_color);
            runs.push_back(std::move(next));
            ++cur;
        }
        tag = find_tag(runs[cur].Text, style.fore_color);
    }
    return runs;
}

// `i` moves on only once a run is settled. A run that is tried again has just had NewLine set from
// false to true, so it is retried at most once and the loop ends.
void wrap_runs(std::vector<CaptionRun>& runs, float W, MarkupMeasure& measure) {
    float x = 0;
    std::size_t i = 0;
    while (i < runs.size()) {
        CaptionRun& run = runs[i];
        if (run.NewLine) x = 0;
        float tw = measure.text_width(run.Text, run.Bold, run.Italic);
        x += tw;
        if (x <= W) {
            ++i;
            continue;
        }
        // x already includes this run, so x - tw is what the earlier runs used and w is the room
        // left on the line.
        auto w = static_cast<float>(vb::round_half_even(static_cast<double>(W) - (static_cast<double>(x) - tw)));
        TextSplit split = split_text(run.Text, w, run.Bold, run.Italic, measure);
        if (!is_blank(split.first)) {
            if (split.marker == WrapMarker::NextLine && !run.NewLine) {
                // The whole run moves to the next line and is tried again there.
                run.NewLine = true;
                continue;
            }
            CaptionRun copy = run;
            copy.Text = std::move(split.rest);
            copy.NewLine = true;
            // `run` refers into the vector, so its last use comes before the insert, which may
            // move the elements. The inserted rest starts a line and is measured next.
            run.Text = std::move(split.first);
            runs.insert(runs.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::move(copy));
            ++i;
            continue;
        }
        if (run.NewLine) {
            // A word wider than the line stays whole on a line of its own.
            if (i + 1 == runs.size()) return;
            // The next run must not continue beside the overlong one. This also resets x, which is
            // already past W.
            runs[i + 1].NewLine = true;
            ++i;
        } else {
            run.NewLine = true;
        }
    }
}

}  // namespace pelisk::markup
