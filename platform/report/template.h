#pragma once
// Report templates: our own text format (docs/reports.md). A template is a page, a default
// font and bands (page header, column header, nested groups keyed by a column, detail,
// summary, page footer) holding texts, lines, boxes, pictures and charts placed in millimetres.
// Texts hold fields in brackets: columns, SUM(column), COUNT, PAGE, PAGES, DATE, TIME.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace report {

enum class BandKind { PageHeader, ColumnHeader, GroupHeader, Detail, GroupFooter, Summary, PageFooter };
enum class ObjectKind { Text, Line, Box, Picture, Chart };
enum class Align { Left, Center, Right };

// 0xRRGGBB; -1 for none.
using Rgb = std::int32_t;

// A piece of a text: literal text, or a field in brackets.
struct Piece {
    enum class Kind { Literal, Column, Sum, Count, Page, Pages, Date, Time } kind = Kind::Literal;
    std::string text;  // the literal, the column name, or a count's "singular|plural" nouns
};

struct Object {
    ObjectKind kind = ObjectKind::Text;
    std::string name;  // empty for unnamed objects; the driver fills named ones
    int line = 0;      // where it is in the file, for messages
    double x = 0, y = 0, w = 0, h = 0;  // millimetres from the band's top-left corner
    // Text
    std::string text;            // as written, with its fields
    std::vector<Piece> pieces;   // parsed from `text`
    std::string face;            // empty: the template's font
    double size = 0;             // points; 0: the template's
    bool bold = false, italic = false;
    Align align = Align::Left;
    std::string format;          // vb::Format picture for numbers and dates
    std::string sign_column;     // colour by the sign of this column's value
    Rgb color = 0x000000;        // text or line colour
    Rgb negative = -1, positive = -1;
    // Line and box
    double width = 0.2;          // pen width in millimetres
    Rgb fill = -1;
    // Picture
    std::string file;            // loaded from this file (the driver may replace it)
    // Chart (summary band): a bar for each path of column `key` ("Casa: Contas: Luz", its names
    // separated by `path`) and for each path above it, of the sum of column `value` over every
    // row under that path; the first level in `color`, those under it in `fill`; `text` names
    // the two series, "*"-joined.
    std::string key_column, value_column, path;
};

struct Band {
    BandKind kind = BandKind::Detail;
    std::string key;  // group bands: the column whose change starts a new group
    // Group footers: the key is a path whose names this separates ("Casa: Aluguel"); the
    // footer also closes every path above it, over all the rows under that path.
    std::string path;
    double height = 0;
    int line = 0;
    std::vector<Object> objects;
};

struct Template {
    std::string file;  // where it was read from, for messages
    double page_width = 210, page_height = 297;
    int page_line = 0;  // the line that sets the page, for messages (0: none does)
    double margin_left = 10, margin_top = 10, margin_right = 10, margin_bottom = 10;
    std::string face = "Arial";
    double size = 9;
    std::string connection_name;  // the data components the driver binds (may be empty)
    std::string query_name;
    std::vector<Band> bands;

    double usable_width() const { return page_width - margin_left - margin_right; }
    // Named object anywhere in the bands (nullptr when none).
    Object* find(std::string_view name);
    const Object* find(std::string_view name) const;
    // Group keys from the outermost group in.
    std::vector<std::string> group_keys() const;
    const Band* band(BandKind kind, std::string_view key = {}) const;
    // Every column that texts, sums and sign colours read.
    std::vector<std::string> columns_used() const;
};

// Reads a template; raises vb::Error (number 31037, as for a file the engine cannot read)
// naming the file and line for text that is not a template.
Template parse_template(std::string_view text, std::string file_name = {});
Template load_template(const std::string& path);

// The engine's error (31037) for a template that cannot be used, naming its file and line
// (no line when `line` is 0).
[[noreturn]] void template_error(const std::string& file, int line, const std::string& what);

// The pieces of a text object's text ("[[" is a literal "[").
std::vector<Piece> parse_pieces(std::string_view text, const std::string& file, int line);

}  // namespace report
