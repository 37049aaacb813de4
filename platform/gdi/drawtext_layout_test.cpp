#include "platform/gdi/drawtext_layout.h"

#include <gtest/gtest.h>

#include <string>

namespace win::text_detail {
namespace {

// Made-up widths: letters 10, spaces 5, dots 3, so every expected position is easy to see.
int advance(char32_t c) {
    if (c == U' ') return 5;
    if (c == U'.') return 3;
    return 10;
}

LayoutOptions opts(unsigned format, int width, bool measuring = false) {
    LayoutOptions o;
    o.format = format;
    o.width = width;
    o.height = 1000;
    o.line_height = 10;
    o.tab_width = 40;
    o.measuring = measuring;
    o.advance = advance;
    return o;
}

std::string text_of(const LayoutLine& line) {
    std::string s;
    for (const auto& c : line.chars) s.push_back(static_cast<char>(c.ch));
    return s;
}

std::vector<std::string> texts(const std::vector<LayoutLine>& lines) {
    std::vector<std::string> out;
    for (const auto& l : lines) out.push_back(text_of(l));
    return out;
}

using Lines = std::vector<std::string>;

TEST(DrawTextLayout, PrefixMarks) {
    struct Case {
        std::u32string in;
        std::string shown;
        std::vector<std::size_t> marked;
    };
    const Case cases[] = {
        {U"&File", "File", {0}},
        {U"Save &As", "Save As", {5}},
        {U"A&&B", "A&B", {}},
        {U"&&&x", "&x", {1}},
        {U"end&", "end", {}},
        {U"&", "", {}},
        {U"no marks", "no marks", {}},
    };
    for (const auto& c : cases) {
        auto chars = strip_prefixes(c.in);
        std::string shown;
        std::vector<std::size_t> marked;
        for (std::size_t i = 0; i < chars.size(); ++i) {
            shown.push_back(static_cast<char>(chars[i].ch));
            if (chars[i].prefixed) marked.push_back(i);
        }
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(marked, c.marked) << c.shown;
    }
    // With DT_NOPREFIX the ampersands are plain characters.
    auto lines = layout_text(U"A&&B &c", opts(DT_NOPREFIX | DT_SINGLELINE, 1000));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(text_of(lines[0]), "A&&B &c");
}

TEST(DrawTextLayout, LineBreaksAndParagraphs) {
    struct Case {
        std::u32string in;
        unsigned format;
        Lines lines;
    };
    const Case cases[] = {
        {U"a\r\nb\nc\rd", 0, {"a", "b", "c", "d"}},
        {U"a\n\nb", 0, {"a", "", "b"}},
        {U"a\r\n", 0, {"a"}},  // a break at the end opens no line
        {U"\r\n", 0, {""}},
        {U"", 0, {}},
        {U"a\r\nb", DT_SINGLELINE, {"ab"}},
        {U"", DT_SINGLELINE, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(texts(layout_text(c.in, opts(c.format, 1000))), c.lines);
}

TEST(DrawTextLayout, WordBreakAtSpaces) {
    struct Case {
        std::u32string in;
        int width;
        Lines lines;
    };
    // "aaa bbb" is 10*3 + 5 + 10*3 = 65 wide.
    const Case cases[] = {
        {U"aaa bbb ccc", 65, {"aaa bbb", "ccc"}},
        {U"aaa bbb ccc", 64, {"aaa", "bbb", "ccc"}},
        {U"aaa   bbb", 40, {"aaa", "bbb"}},          // the spaces at the break vanish
        {U"aaa bbb", 1000, {"aaa bbb"}},
        {U"aaa\r\nbbb ccc", 70, {"aaa", "bbb ccc"}},
        {U"  aaa", 1000, {"  aaa"}},                  // leading spaces of a paragraph stay
    };
    for (const auto& c : cases)
        EXPECT_EQ(texts(layout_text(c.in, opts(DT_WORDBREAK, c.width))), c.lines) << c.width;

    auto lines = layout_text(U"aaa bbb ccc", opts(DT_WORDBREAK, 64));
    EXPECT_EQ(lines[0].width(), 30);
    // Spaces that end a paragraph hang as well when wrapping; without wrapping they count.
    lines = layout_text(U"ab  ", opts(DT_WORDBREAK, 1000));
    EXPECT_EQ(lines[0].width(), 20);
    lines = layout_text(U"ab  ", opts(0, 1000));
    EXPECT_EQ(lines[0].width(), 30);
}

TEST(DrawTextLayout, OverLongWords) {
    // A word wider than the rectangle stays whole on a line of its own ...
    EXPECT_EQ(texts(layout_text(U"ab abcdefghij ab cd", opts(DT_WORDBREAK, 35))),
              (Lines{"ab", "abcdefghij", "ab", "cd"}));
    EXPECT_EQ(texts(layout_text(U"abc", opts(DT_WORDBREAK, 0))), (Lines{"abc"}));
    // ... measuring widens the rectangle to it and lays the text out again at that width,
    // so that drawing into the measured rectangle gives the same lines ...
    auto measured = layout_text(U"ab abcdefghij ab cd", opts(DT_WORDBREAK | DT_CALCRECT, 35, true));
    EXPECT_EQ(texts(measured), (Lines{"ab", "abcdefghij", "ab cd"}));
    EXPECT_EQ(measured[1].width(), 100);
    EXPECT_EQ(texts(layout_text(U"ab abcdefghij ab cd", opts(DT_WORDBREAK, 100))), texts(measured));
    // ... and the edit-control style breaks it between letters, measuring or drawing.
    for (bool measuring : {false, true})
        EXPECT_EQ(texts(layout_text(U"abcdefghij xy", opts(DT_WORDBREAK | DT_EDITCONTROL, 35, measuring))),
                  (Lines{"abc", "def", "ghi", "j xy"}));
    EXPECT_EQ(texts(layout_text(U"abc", opts(DT_WORDBREAK | DT_EDITCONTROL, 0))), (Lines{"a", "b", "c"}));
}

TEST(DrawTextLayout, Ellipses) {
    struct Case {
        std::u32string in;
        unsigned format;
        int width;
        Lines lines;
    };
    const Case cases[] = {
        // 10 per letter, "..." is 9: three letters and the dots fit in 39.
        {U"abcdefgh", DT_SINGLELINE | DT_END_ELLIPSIS, 39, {"abc..."}},
        {U"abcdefgh", DT_SINGLELINE | DT_END_ELLIPSIS, 38, {"ab..."}},
        {U"abcdefgh", DT_SINGLELINE | DT_END_ELLIPSIS, 80, {"abcdefgh"}},  // fits: untouched
        {U"abcdefgh", DT_SINGLELINE | DT_WORD_ELLIPSIS, 39, {"abc..."}},
        {U"abcdefgh", DT_SINGLELINE | DT_END_ELLIPSIS, 0, {"..."}},
        // The end ellipsis goes where the text stops: on its last line only; a word
        // ellipsis shortens every line that does not fit.
        {U"xy\r\nabcdef", DT_END_ELLIPSIS, 39, {"xy", "abc..."}},
        {U"abcdef\r\nxy", DT_WORD_ELLIPSIS, 39, {"abc...", "xy"}},
        // A path keeps its last part (backslash "f.txt", 53 wide, with the dots 62): what is left of
        // 100 holds "C", backslash, "d" (30).
        {U"C\\dir\\sub\\f.txt", DT_SINGLELINE | DT_PATH_ELLIPSIS, 100, {"C\\d...\\f.txt"}},
        {U"abcdefgh", DT_SINGLELINE | DT_PATH_ELLIPSIS, 39, {"abc..."}},
        // The ellipsis also ends a word too long for its line when wrapping.
        {U"ab abcdefghij", DT_WORDBREAK | DT_WORD_ELLIPSIS, 49, {"ab", "abcd..."}},
    };
    for (const auto& c : cases) {
        auto lines = layout_text(c.in, opts(c.format, c.width));
        EXPECT_EQ(texts(lines), c.lines) << text_of(lines.empty() ? LayoutLine{} : lines[0]);
        for (const auto& l : lines) {
            if (c.width >= 9) {
                EXPECT_LE(l.width(), c.width);
            }
        }
    }
    // Lines before the last keep their length under an end ellipsis (the rectangle cuts them).
    EXPECT_EQ(texts(layout_text(U"abcdef\r\nxy", opts(DT_END_ELLIPSIS, 39))), (Lines{"abcdef", "xy"}));
}

TEST(DrawTextLayout, PrefixMarksSurviveWrappingAndEllipsis) {
    auto lines = layout_text(U"aa &bb cc", opts(DT_WORDBREAK, 45));
    ASSERT_EQ(texts(lines), (Lines{"aa bb", "cc"}));
    EXPECT_TRUE(lines[0].chars[3].prefixed);
    lines = layout_text(U"abcd&efgh", opts(DT_SINGLELINE | DT_END_ELLIPSIS, 39));
    ASSERT_EQ(texts(lines), (Lines{"abc..."}));
    for (const auto& c : lines[0].chars) EXPECT_FALSE(c.prefixed);
}

TEST(DrawTextLayout, ExpandedTabsJumpToStops) {
    auto lines = layout_text(U"a\tb\tc", opts(DT_EXPANDTABS | DT_SINGLELINE, 1000));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].pen, (std::vector<int>{0, 10, 40, 50, 80, 90}));
    // Unexpanded, a tab is one more character.
    lines = layout_text(U"a\tb", opts(DT_SINGLELINE, 1000));
    EXPECT_EQ(lines[0].width(), 30);
}

TEST(DrawTextLayout, ExtentHoldsInkPastTheLastAdvance) {
    auto o = opts(DT_SINGLELINE, 1000);
    o.ink_right = [](char32_t c) { return c == U'f' ? 12 : 9; };  // "f" reaches 2 past its advance
    auto lines = layout_text(U"aaf", o);
    EXPECT_EQ(lines[0].width(), 30);
    EXPECT_EQ(lines[0].extent, 32);
    lines = layout_text(U"afa", o);
    EXPECT_EQ(lines[0].extent, 30);
}

TEST(DrawTextLayout, EditControlHidesPartialLastLine) {
    auto o = opts(DT_EDITCONTROL, 1000);
    o.height = 25;  // two whole lines of 10 and half of a third
    EXPECT_EQ(texts(layout_text(U"a\nb\nc", o)), (Lines{"a", "b"}));
    o.height = 5;  // the first line shows even in part
    EXPECT_EQ(texts(layout_text(U"a\nb\nc", o)), (Lines{"a"}));
    // An end ellipsis goes on the last line shown.
    o = opts(DT_EDITCONTROL | DT_END_ELLIPSIS, 39);
    o.height = 25;
    EXPECT_EQ(texts(layout_text(U"a\nabcdefgh\nc", o)), (Lines{"a", "abc..."}));
}

}  // namespace
}  // namespace win::text_detail
