/*
 * Checks the caption mark-up from the bottom up: finding single tags, reading colour texts,
 * building runs, splitting one text and wrapping whole captions. Most tests walk a table of cases
 * and print the case's text on failure. Run lists are compared as one string that shows texts and
 * line starts, while styles and colours are checked on single runs. A fixed-width measure replaces
 * a real font, so the expected breaks can be worked out by hand.
 */
#include "pelisk2012/frame/label_markup.h"

#include <gtest/gtest.h>

namespace {

using namespace pelisk::markup;

// Every character 10 units wide; bold ones 12.
class FixedMeasure : public MarkupMeasure {
public:
    // The size is in bytes, so an accented letter in UTF-8 would count twice; the captions that
    // are measured here are plain ASCII.
    float text_width(std::string_view text, bool bold, bool) override {
        ++calls;
        return static_cast<float>(text.size()) * (bold ? 12.0f : 10.0f);
    }
    int calls = 0;
};

// 1193046 in decimal, the value the "</c>" case below expects.
constexpr std::int32_t fore = 0x123456;

RunStyle style() {
    RunStyle s;
    s.fore_color = fore;
    s.default_color = fore;
    return s;
}

// Joins the runs as "[a] | [b] / [c]", where " / " means that the following run starts a line. The
// first run's own NewLine does not show, so it has to be checked separately.
std::string texts(const std::vector<CaptionRun>& runs) {
    std::string r;
    for (const auto& run : runs) {
        if (!r.empty()) r += run.NewLine ? " / " : " | ";
        r += "[" + run.Text + "]";
    }
    return r;
}

TEST(LabelMarkup, TagsAreFoundCaseInsensitivelyAndOnlyWhenExact) {
    struct Case {
        const char* text;
        TagKind kind;
        const char* value;
        int start, end;
    } cases[] = {
        {"<B>Aten", TagKind::Bold, "True", 1, 3},
        {"ab</STRONG>", TagKind::Bold, "False", 3, 11},
        {"x<y<b>z", TagKind::Bold, "True", 4, 6},  // a "<" that opens nothing
        {"<i>", TagKind::Italic, "True", 1, 3},
        {"</U>", TagKind::Underline, "False", 1, 4},
        {"<s>", TagKind::Strikethrough, "True", 1, 3},
        {"a</ br>", TagKind::LineBreak, "", 2, 7},
        {"<BR>", TagKind::LineBreak, "", 1, 4},
        {"<c=255,0,0>", TagKind::Color, "255,0,0", 1, 11},
        {"<C=&&HFF>", TagKind::Color, "&hff", 1, 9},
        {"<c=>", TagKind::Color, "", 1, 4},
        {"</c>", TagKind::Color, "1193046", 1, 4},
        {"< b>", TagKind::None, "", 0, 0},
        {"<br/>", TagKind::None, "", 0, 0},
        {"&amp; <p>", TagKind::None, "", 0, 0},
        {"a < b", TagKind::None, "", 0, 0},
    };
    for (const auto& c : cases) {
        MarkupTag t = find_tag(c.text, fore);
        EXPECT_EQ(t.Kind, c.kind) << c.text;
        // Without a tag only the kind counts; the value and positions in those rows are fillers.
        if (c.kind == TagKind::None) continue;
        EXPECT_EQ(t.Value, c.value) << c.text;
        EXPECT_EQ(t.Start, c.start) << c.text;
        EXPECT_EQ(t.End, c.end) << c.text;
    }
    // A system colour goes back as its signed decimal text, which reads back unchanged.
    EXPECT_EQ(find_tag("</c>", 0x80000008u).Value, "-2147483640");
    // The full way back: the negative decimal text is read as a number, stays within 32 bits and
    // gives the same bit pattern.
    EXPECT_EQ(static_cast<std::uint32_t>(color_from_text(find_tag("</c>", 0x80000008u).Value)), 0x80000008u);
}

// Part k is worth 256^k, so "0,128,0" is 128 * 256 = 32768 and "x,1" is 0 + 256. Halves round to
// the even neighbour, which is why 1.5 and 2.5 both give 2.
TEST(LabelMarkup, ColourTextsFollowTheLeadingNumberRule) {
    struct Case {
        const char* text;
        std::int32_t colour;
    } cases[] = {
        {"255,0,0", 255},           {"0,128,0", 32768},     {"0,0,255", 0xFF0000},
        {"&hff", 255},              {"", 0},                {"12abc", 12},
        {" 2 5 5 , 1", 255 + 256},  {"1e3", 1000},          {"x,1", 256},
        {"-1", -1},                 {"1.5", 2},             {"2.5", 2},
        // The fourth part would leave 32 bits: it is skipped, the others stay.
        {"1,0,0,200", 1},           {"16777215", 0xFFFFFF},
    };
    for (const auto& c : cases) EXPECT_EQ(color_from_text(c.text), c.colour) << c.text;
}

TEST(LabelMarkup, RunsTakeTheirStylesFromTheTags) {
    auto runs = build_runs("<B>Atenção</B>: confira", style());
    // The opening tag has no text before it, so it styles the first run in place; only the closing
    // tag adds a run.
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].Text, "Atenção");
    EXPECT_TRUE(runs[0].Bold);
    EXPECT_TRUE(runs[0].NewLine);
    EXPECT_EQ(runs[1].Text, ": confira");
    EXPECT_FALSE(runs[1].Bold);
    EXPECT_FALSE(runs[1].NewLine);

    // Bold opened twice ends at the first closing tag; every run inherits what came before.
    runs = build_runs("a<b>b<b>c</b>d<i><u><s>e", style());
    // The three tags before "e" add a single run: the first one cuts the text after "d", the other
    // two find nothing before them and only set their flags.
    EXPECT_EQ(texts(runs), "[a] | [b] | [c] | [d] | [e]");
    EXPECT_TRUE(runs[2].Bold);
    EXPECT_FALSE(runs[3].Bold);
    EXPECT_TRUE(runs[4].Italic && runs[4].Underline && runs[4].Strikethrough);

    // Texts that are no tags stay as typed.
    runs = build_runs("x < y, <p>&amp; <b", style());
    EXPECT_EQ(texts(runs), "[x < y, <p>&amp; <b]");
}

// A style tag with only blanks before it leaves no run behind, while a line break does, even at
// the very start of the caption.
TEST(LabelMarkup, LineBreaksAndBlanks) {
    struct Case {
        const char* caption;
        const char* runs;
    } cases[] = {
        {"um<br><br>três", "[um] / [] / [três]"},
        {"fim<br>", "[fim]"},
        {"<br>começo", "[] / [começo]"},
        {"   <b>x</b>", "[x]"},                  // blanks before the first tag are dropped
        {"palavra <b>x</b> y", "[palavra ] | [x] | [ y]"},
        {"a<b> </b>c", "[a ] | [c]"},            // a blank between two tags joins the run before
        {"texto<b>   ", "[texto]"},              // a tag followed by blanks only is ignored
        {"", "[]"},
    };
    for (const auto& c : cases) EXPECT_EQ(texts(build_runs(c.caption, style())), c.runs) << c.caption;
}

TEST(LabelMarkup, ColourTags) {
    RunStyle s = style();
    // Differs from `fore` so that the checks can tell "</c>", which gives fore_color, from -1,
    // which gives default_color.
    s.default_color = 0x000080;
    auto runs = build_runs("<c=255,0,0>vermelho</c> volta <c=0,255,0>verde<c=>preto<c=-1>padrão", s);
    ASSERT_EQ(runs.size(), 5u);
    EXPECT_EQ(runs[0].Color, 255);
    EXPECT_EQ(runs[1].Color, static_cast<std::int32_t>(fore));  // "</c>": ForeColor as set
    EXPECT_EQ(runs[2].Color, 0xFF00);
    // An empty colour text reads as 0, which is black and not the label's colour.
    EXPECT_EQ(runs[3].Color, 0);
    EXPECT_EQ(runs[4].Color, 0x000080);  // -1: the label's own colour, resolved
    // Red also when text comes before the tag.
    EXPECT_EQ(build_runs("<c=&&HFF>x", s)[0].Color, 255);
    runs = build_runs("antes <c=255,0,0>depois", s);
    ASSERT_EQ(runs.size(), 2u);
    // Text before the first colour tag keeps the default colour, as the tag applies only to the
    // run it opens.
    EXPECT_EQ(runs[0].Color, 0x000080);
    EXPECT_EQ(runs[1].Color, 255);
}

// With 10 units a character, "um   dois tres" at width 35 breaks at the second space: "um " is 30
// and fits, one more space makes 40. Trimming then removes the spaces on both sides of the break.
// In the last two rows even the first word (90) is wider than 50, so the marker is NextLine.
TEST(LabelMarkup, SplittingAtSpaces) {
    FixedMeasure m;
    struct Case {
        const char* text;
        float width;
        const char* first;
        const char* rest;
        WrapMarker marker;
    } cases[] = {
        {"um dois tres", 75, "um dois", "tres", WrapMarker::None},
        {"um   dois tres", 35, "um", "dois tres", WrapMarker::None},
        {"um dois tres", 25, "um", "dois tres", WrapMarker::None},
        {"palavrona dois", 50, "palavrona", "dois", WrapMarker::NextLine},
        {"palavrona", 50, "", "", WrapMarker::NextLine},
    };
    for (const auto& c : cases) {
        TextSplit s = split_text(c.text, c.width, false, false, m);
        EXPECT_EQ(s.first, c.first) << c.text;
        EXPECT_EQ(s.rest, c.rest) << c.text;
        EXPECT_EQ(s.marker, c.marker) << c.text;
    }
}

// In "abc<b>de fghij</b>" the plain part takes 30 and the bold part 8 * 12 = 96, together 126.
// That leaves 70 on the line: "de" (24) stays beside "abc" and "fghij" starts the next line. In
// "abcdefgh<b>ijk</b>" only 20 are left and "ijk" has no space to break at, so the whole run moves
// down.
TEST(LabelMarkup, WrappingKeepsLongWordsWholeAndDropsSpacesAtBreaks) {
    FixedMeasure m;
    struct Case {
        const char* caption;
        float width;
        const char* runs;
    } cases[] = {
        {"um dois tres quatro", 100, "[um dois] / [tres] / [quatro]"},
        {"curto", 100, "[curto]"},
        // A word wider than the control stays whole on its own line.
        {"a extraordinariamente b", 100, "[a] / [extraordinariamente] / [b]"},
        {"extraordinariamente b", 100, "[extraordinariamente] / [b]"},
        {"ab extraordinariamente", 100, "[ab] / [extraordinariamente]"},
        // A run that does not fit where the line stands moves to the next line.
        {"abcdefgh<b>ijk</b>", 100, "[abcdefgh] / [ijk]"},
        {"abc<b>de fghij</b>", 100, "[abc] | [de] / [fghij]"},
        {"um<br>dois tres", 50, "[um] / [dois] / [tres]"},
    };
    for (const auto& c : cases) {
        auto runs = build_runs(c.caption, style());
        // Wrapping changes the runs in place, so each case builds its own list.
        wrap_runs(runs, c.width, m);
        EXPECT_EQ(texts(runs), c.runs) << c.caption;
    }
}

}  // namespace
