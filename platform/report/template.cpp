/*
 * Turns template text into a Template, line by line. parse_template cuts each line off, split_line
 * makes it a word with attributes, and the branch for that word takes out the keys it knows;
 * whatever is left over is an error. Order matters: "report" comes first, and an object goes into
 * the band opened last before it. Bad input leaves through fail as a vb::Error, so a caller never
 * gets a half-read template. The lookups on the finished Template are plain scans over its bands.
 */
#include "platform/report/template.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>
#include <unordered_set>

#include "platform/base/error.h"
#include "platform/base/file_io.h"

namespace report {

namespace {

constexpr int kBadTemplate = 31037;

[[noreturn]] void fail(const std::string& file, int line, const std::string& what) {
    std::string where = file.empty() ? "modelo" : "\"" + file + "\"";
    if (line > 0) where += ", linha " + std::to_string(line);
    throw vb::Error(kBadTemplate, "Modelo de relatório inválido (" + where + "): " + what, "report");
}

}  // namespace

void template_error(const std::string& file, int line, const std::string& what) { fail(file, line, what); }

namespace {

std::string upper(std::string_view s) {
    std::string r(s);
    // The cast matters: toupper is undefined for negative values, which the bytes of accented
    // UTF-8 letters are where char is signed.
    for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

std::string lower(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

// One line: a word, then key=value pairs and at most one bare quoted text.
struct Line {
    std::string word;
    std::map<std::string, std::string> attrs;
    // Optional rather than an empty string, so that "" still counts as a text and a second one on
    // the line is refused.
    std::optional<std::string> text;
};

// Starts with `i` on the opening quote and leaves it just past the closing one, so the caller goes
// on from there. A backslash keeps the next character as it is, except that \n becomes a line
// break: "a\"b" gives a"b.
std::string read_quoted(std::string_view s, std::size_t& i, const std::string& file, int line) {
    ++i;  // the opening quote
    std::string out;
    while (i < s.size() && s[i] != '"') {
        if (s[i] == '\\' && i + 1 < s.size()) {
            char n = s[i + 1];
            out.push_back(n == 'n' ? '\n' : n);
            i += 2;
        } else {
            out.push_back(s[i++]);
        }
    }
    if (i >= s.size()) fail(file, line, "aspas sem fechamento");
    ++i;
    return out;
}

// Word and keys are lowered, values keep their case. Blanks separate tokens, so "x = 1" fails at
// the key "x", while "x=" followed by a blank gives an empty value.
Line split_line(std::string_view s, const std::string& file, int line) {
    Line out;
    std::size_t i = 0;
    auto skip = [&] {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    };
    skip();
    std::size_t start = i;
    while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
    out.word = lower(s.substr(start, i - start));
    for (;;) {
        skip();
        // A # opens a comment only where a new token would start. In color=#FF0000 it is inside a
        // value, which is read up to the next blank and never gets here.
        if (i >= s.size() || s[i] == '#') break;
        if (s[i] == '"') {
            if (out.text) fail(file, line, "mais de um texto na linha");
            out.text = read_quoted(s, i, file, line);
            continue;
        }
        start = i;
        while (i < s.size() && s[i] != '=' && s[i] != ' ' && s[i] != '\t') ++i;
        std::string key = lower(s.substr(start, i - start));
        if (i >= s.size() || s[i] != '=') fail(file, line, "esperado chave=valor em \"" + key + "\"");
        ++i;
        std::string value;
        if (i < s.size() && s[i] == '"') {
            value = read_quoted(s, i, file, line);
        } else {
            start = i;
            while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
            value = std::string(s.substr(start, i - start));
        }
        // emplace leaves an existing key alone and reports false, which is how a repeat shows. As
        // keys are lowered already, "X=1 x=2" is a repeat too.
        if (!out.attrs.emplace(key, value).second) fail(file, line, "chave repetida \"" + key + "\"");
    }
    return out;
}

double number(const std::string& v, const std::string& key, const std::string& file, int line) {
    double d = 0;
    auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), d);
    // The whole value must be consumed, so "12mm" and an empty value fail. The range test is
    // negated because from_chars accepts "nan", for which both comparisons are false. from_chars
    // ignores the locale: the decimal mark is always a point.
    if (ec != std::errc() || p != v.data() + v.size() || !(d >= -10000 && d <= 10000))
        fail(file, line, "número inválido em " + key + "=" + v);
    return d;
}

// Six hex digits give at most 0xFFFFFF, so no colour can collide with the -1 of "none". "#FF8000"
// gives 16744448; "#12345G" stops at the G, before the end pointer, and fails.
Rgb colour(const std::string& v, const std::string& key, const std::string& file, int line) {
    if (v == "none") return -1;
    if (v.size() == 7 && v[0] == '#') {
        unsigned value = 0;
        auto [p, ec] = std::from_chars(v.data() + 1, v.data() + 7, value, 16);
        if (ec == std::errc() && p == v.data() + 7) return static_cast<Rgb>(value);
    }
    fail(file, line, "cor inválida em " + key + "=" + v + " (use #RRGGBB)");
}

bool flag(const std::string& v, const std::string& key, const std::string& file, int line) {
    if (v == "1" || v == "yes" || v == "true") return true;
    if (v == "0" || v == "no" || v == "false") return false;
    fail(file, line, "valor inválido em " + key + "=" + v);
}

// Column names are SQL identifiers; anything else in a field is a typing mistake.
bool identifier(std::string_view s) {
    // all_of is true for an empty range, so without this line an empty name would pass. The parser
    // counts on the refusal to catch group bands and charts whose key= is missing.
    if (s.empty()) return false;
    return std::all_of(s.begin(), s.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    });
}

}  // namespace

// Literal text gathers until a field closes it. "Total: [SUM(valor)] de [[x]" gives the literal
// "Total: ", a Sum of valor and the literal " de [x]"; a "]" outside a field is ordinary text.
std::vector<Piece> parse_pieces(std::string_view text, const std::string& file, int line) {
    std::vector<Piece> out;
    std::string literal;
    auto flush = [&] {
        if (!literal.empty()) out.push_back({Piece::Kind::Literal, literal});
        literal.clear();
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '[') {
            literal.push_back(text[i]);
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '[') {
            literal.push_back('[');
            ++i;
            continue;
        }
        std::size_t end = text.find(']', i);
        if (end == std::string_view::npos) fail(file, line, "campo sem \"]\" em \"" + std::string(text) + "\"");
        std::string field(text.substr(i + 1, end - i - 1));
        // Upper case serves only to match the field words; pieces keep column names and nouns as
        // written. The reserved words are tested before plain identifiers, so [date] is the Date
        // field even if a column has that name.
        std::string u = upper(field);
        flush();
        if (u == "PAGE") out.push_back({Piece::Kind::Page, {}});
        else if (u == "PAGES") out.push_back({Piece::Kind::Pages, {}});
        else if (u == "DATE") out.push_back({Piece::Kind::Date, {}});
        else if (u == "TIME") out.push_back({Piece::Kind::Time, {}});
        else if (u == "COUNT" || u == "COUNT()") out.push_back({Piece::Kind::Count, {}});
        else if (u.starts_with("COUNT ") && field.find('|') != std::string::npos) {
            // The count with its noun, which agrees with it: "1 lançamento", "3 lançamentos".
            const std::string nomes = field.substr(6);
            // The branch condition guarantees a bar. Both nouns must be there and the bar must be
            // single: "|x", "x|" and "a|b|c" are all refused.
            const std::size_t bar = nomes.find('|');
            if (bar == 0 || bar + 1 >= nomes.size() || nomes.find('|', bar + 1) != std::string::npos)
                fail(file, line, "campo inválido [" + field + "]");
            out.push_back({Piece::Kind::Count, nomes});
        }
        else if (u.starts_with("SUM(") && u.ends_with(")") && identifier(field.substr(4, field.size() - 5)))
            out.push_back({Piece::Kind::Sum, field.substr(4, field.size() - 5)});
        else if (identifier(field)) out.push_back({Piece::Kind::Column, field});
        else fail(file, line, "campo inválido [" + field + "]");
        // Leaves `i` on the "]"; the loop's own increment then steps past it.
        i = end;
    }
    flush();
    return out;
}

// Ignores case and skips unnamed objects, so an empty name finds nothing. The pointer goes into
// the band's vector and dangles once bands or objects are added or removed.
Object* Template::find(std::string_view n) {
    for (auto& b : bands)
        for (auto& o : b.objects)
            if (!o.name.empty() && lower(o.name) == lower(n)) return &o;
    return nullptr;
}

// The cast only shares the search: the other overload changes nothing, and the result goes back
// out as const.
const Object* Template::find(std::string_view n) const { return const_cast<Template*>(this)->find(n); }

// Keys come in file order, so the header written first is the outermost group.
std::vector<std::string> Template::group_keys() const {
    std::vector<std::string> keys;
    for (const auto& b : bands)
        if (b.kind == BandKind::GroupHeader) keys.push_back(b.key);
    return keys;
}

// An empty key matches any band of the kind, and the first in file order wins. parse_template uses
// this to spot a repeated band.
const Band* Template::band(BandKind kind, std::string_view key) const {
    for (const auto& b : bands)
        if (b.kind == kind && (key.empty() || lower(b.key) == lower(key))) return &b;
    return nullptr;
}

// Group keys and the chart's key and value columns are included as well. Names come in order of
// first use and are compared exactly, so "Valor" and "valor" are both listed.
std::vector<std::string> Template::columns_used() const {
    std::vector<std::string> cols;
    auto add = [&](const std::string& c) {
        if (!c.empty() && std::find(cols.begin(), cols.end(), c) == cols.end()) cols.push_back(c);
    };
    for (const auto& b : bands) {
        add(b.key);
        for (const auto& o : b.objects) {
            add(o.sign_column);
            add(o.key_column);
            add(o.value_column);
            for (const auto& p : o.pieces)
                if (p.kind == Piece::Kind::Column || p.kind == Piece::Kind::Sum) add(p.text);
        }
    }
    return cols;
}

Template parse_template(std::string_view text, std::string file_name) {
    Template t;
    t.file = std::move(file_name);
    // Refers to the copy inside the template, because file_name has just been moved from.
    const std::string& file = t.file;
    bool seen_report = false;
    int line_no = 0;
    std::size_t pos = 0;
    std::unordered_set<std::string> header_keys;  // a set: templates with many levels read in linear time
    std::unordered_set<std::string> object_names;  // lower case; a set, as for the levels: many objects
    std::vector<std::string> footer_keys;
    // The <= lets the last line through without a line break; setting pos to size + 1 then ends
    // the loop. "report\n" takes a second pass over an empty line, which is skipped.
    while (pos <= text.size()) {
        std::size_t nl = text.find('\n', pos);
        std::string_view raw = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
        ++line_no;
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        // A UTF-8 byte order mark would otherwise stick to the first word, and "report" would not
        // be recognised.
        if (line_no == 1 && raw.starts_with("\xEF\xBB\xBF")) raw.remove_prefix(3);
        std::size_t first = raw.find_first_not_of(" \t");
        if (first == std::string_view::npos || raw[first] == '#') continue;
        Line l = split_line(raw, file, line_no);
        // Removes the key it returns. What remains in the map is therefore what no branch asked
        // for, and no_more must run after the last take of a branch.
        auto take = [&](const char* key) -> std::optional<std::string> {
            auto it = l.attrs.find(key);
            if (it == l.attrs.end()) return std::nullopt;
            std::string v = it->second;
            l.attrs.erase(it);
            return v;
        };
        // An absent key leaves the target alone, so the defaults in the structs stand.
        auto num = [&](const char* key, double& target) {
            if (auto v = take(key)) target = number(*v, key, file, line_no);
        };
        auto no_more = [&] {
            if (!l.attrs.empty()) fail(file, line_no, "chave desconhecida \"" + l.attrs.begin()->first + "\"");
            if (l.text && l.word != "text" && l.word != "chart") fail(file, line_no, "texto inesperado");
        };
        // Only the first line that is neither blank nor a comment is handled here. A later
        // "report" falls through to the object table and fails as an unknown word.
        if (!seen_report) {
            if (l.word != "report") fail(file, line_no, "o modelo deve começar por \"report\"");
            seen_report = true;
            no_more();
            continue;
        }
        if (l.word == "page") {
            t.page_line = line_no;
            if (auto s = take("size")) {
                std::string v = lower(*s);
                if (v == "a4") t.page_width = 210, t.page_height = 297;
                else if (v == "letter") t.page_width = 215.9, t.page_height = 279.4;
                else fail(file, line_no, "tamanho de página desconhecido " + *s);
            }
            // Applied after size=, so an explicit width or height overrides the named format.
            num("width", t.page_width);
            num("height", t.page_height);
            if (auto o = take("orientation")) {
                std::string v = lower(*o);
                if (v == "landscape") {
                    // Swaps only a page that is taller than wide: a4 becomes 297 x 210, while a
                    // page already wide stays as it is. "portrait" never swaps anything.
                    if (t.page_width < t.page_height) std::swap(t.page_width, t.page_height);
                } else if (v != "portrait") {
                    fail(file, line_no, "orientação desconhecida " + *o);
                }
            }
            if (auto m = take("margin")) {
                double d = number(*m, "margin", file, line_no);
                // Sets all four sides before the single ones are read: "margin=15 margin-left=25"
                // gives 25 on the left and 15 elsewhere, in whatever order they are written.
                t.margin_left = t.margin_top = t.margin_right = t.margin_bottom = d;
            }
            num("margin-left", t.margin_left);
            num("margin-top", t.margin_top);
            num("margin-right", t.margin_right);
            num("margin-bottom", t.margin_bottom);
            no_more();
            // Checked once all keys are in, since the usable area depends on size, orientation and
            // margins together.
            if (t.page_width < 20 || t.page_height < 20 || t.usable_width() <= 0 ||
                t.page_height - t.margin_top - t.margin_bottom <= 0)
                fail(file, line_no, "página menor que as margens");
            continue;
        }
        if (l.word == "font") {
            if (auto f = take("face")) t.face = *f;
            num("size", t.size);
            no_more();
            // Zero is refused here because an object's size of 0 means the template's, which must
            // be a real size.
            if (t.size <= 0) fail(file, line_no, "tamanho de fonte inválido");
            continue;
        }
        if (l.word == "data") {
            if (auto c = take("connection")) t.connection_name = *c;
            if (auto q = take("query")) t.query_name = *q;
            no_more();
            continue;
        }
        if (l.word == "band") {
            Band b;
            b.line = line_no;
            auto kind = take("kind");
            // A missing kind= becomes an empty string, which is not in the table and so fails like
            // any unknown kind.
            std::string k = kind ? lower(*kind) : "";
            static const std::map<std::string, BandKind> kinds = {
                {"pageheader", BandKind::PageHeader},   {"columnheader", BandKind::ColumnHeader},
                {"groupheader", BandKind::GroupHeader}, {"detail", BandKind::Detail},
                {"groupfooter", BandKind::GroupFooter}, {"summary", BandKind::Summary},
                {"pagefooter", BandKind::PageFooter}};
            auto it = kinds.find(k);
            if (it == kinds.end()) fail(file, line_no, "tipo de faixa desconhecido \"" + k + "\"");
            b.kind = it->second;
            if (auto key = take("key")) b.key = *key;
            if (auto path = take("path")) b.path = *path;
            num("height", b.height);
            no_more();
            bool group = b.kind == BandKind::GroupHeader || b.kind == BandKind::GroupFooter;
            if (group && !identifier(b.key)) fail(file, line_no, "faixa de grupo sem key=COLUNA");
            if (!group && !b.key.empty()) fail(file, line_no, "key= só cabe em faixas de grupo");
            if (b.kind != BandKind::GroupFooter && !b.path.empty()) fail(file, line_no, "path= só cabe em rodapés de grupo");
            if (b.height < 0) fail(file, line_no, "altura negativa");
            if (b.kind == BandKind::GroupHeader) {
                if (!header_keys.insert(lower(b.key)).second) fail(file, line_no, "grupo repetido " + b.key);
            } else if (b.kind == BandKind::GroupFooter) {
                // Only noted here, since a footer may be written before its header; the match is
                // checked after the last line.
                footer_keys.push_back(lower(b.key));
            } else if (t.band(b.kind)) {
                fail(file, line_no, "faixa repetida \"" + k + "\"");
            }
            // Must come after the repeat check above, which searches the bands already stored and
            // would otherwise find this one. From here on, objects go into this band.
            t.bands.push_back(std::move(b));
            continue;
        }
        static const std::map<std::string, ObjectKind> objects = {
            {"text", ObjectKind::Text}, {"line", ObjectKind::Line}, {"box", ObjectKind::Box},
            {"picture", ObjectKind::Picture}, {"chart", ObjectKind::Chart}};
        auto ok = objects.find(l.word);
        if (ok == objects.end()) fail(file, line_no, "palavra desconhecida \"" + l.word + "\"");
        if (t.bands.empty()) fail(file, line_no, "objeto fora de uma faixa");
        Object o;
        o.kind = ok->second;
        o.line = line_no;
        if (auto n = take("name")) {
            if (!identifier(*n)) fail(file, line_no, "nome de objeto inválido \"" + *n + "\"");
            // Lower case, because Template::find ignores case and could reach only the first of
            // two names differing in case alone.
            if (!object_names.insert(lower(*n)).second) fail(file, line_no, "objeto repetido \"" + *n + "\"");
            o.name = *n;
        }
        num("x", o.x);
        num("y", o.y);
        num("w", o.w);
        num("h", o.h);
        if (auto c = take("color")) o.color = colour(*c, "color", file, line_no);
        // Each kind takes only its own keys, so bold= on a box stays in the map and is refused by
        // no_more.
        if (o.kind == ObjectKind::Text) {
            o.text = l.text.value_or("");
            if (auto f = take("face")) o.face = *f;
            num("size", o.size);
            if (auto v = take("bold")) o.bold = flag(*v, "bold", file, line_no);
            if (auto v = take("italic")) o.italic = flag(*v, "italic", file, line_no);
            if (auto a = take("align")) {
                std::string v = lower(*a);
                if (v == "left") o.align = Align::Left;
                else if (v == "center") o.align = Align::Center;
                else if (v == "right") o.align = Align::Right;
                else fail(file, line_no, "alinhamento desconhecido " + *a);
            }
            if (auto f = take("format")) o.format = *f;
            if (auto s = take("sign")) {
                if (!identifier(*s)) fail(file, line_no, "coluna inválida em sign=" + *s);
                o.sign_column = *s;
            }
            if (auto c = take("negative")) o.negative = colour(*c, "negative", file, line_no);
            if (auto c = take("positive")) o.positive = colour(*c, "positive", file, line_no);
            // Parsed at once, so a bad field is reported with the line it stands on.
            o.pieces = parse_pieces(o.text, file, line_no);
        } else if (o.kind == ObjectKind::Line || o.kind == ObjectKind::Box) {
            num("width", o.width);
            // A line does not take fill=, which therefore ends as an unknown key.
            if (o.kind == ObjectKind::Box)
                if (auto c = take("fill")) o.fill = colour(*c, "fill", file, line_no);
        } else if (o.kind == ObjectKind::Chart) {
            if (t.bands.back().kind != BandKind::Summary) fail(file, line_no, "gráfico fora da faixa summary");
            o.text = l.text.value_or("");
            if (auto k = take("key")) o.key_column = *k;
            if (auto v = take("value")) o.value_column = *v;
            if (auto p = take("path")) o.path = *p;
            if (auto c = take("fill")) o.fill = colour(*c, "fill", file, line_no);
            // Also catches missing keys, as an empty name is not an identifier.
            if (!identifier(o.key_column) || !identifier(o.value_column))
                fail(file, line_no, "gráfico sem key=COLUNA e value=COLUNA");
        } else {
            if (auto f = take("file")) o.file = *f;
        }
        no_more();
        // Only the extent is limited; x and y may be negative, within the range that number
        // allows.
        if (o.w < 0 || o.h < 0) fail(file, line_no, "largura ou altura negativa");
        t.bands.back().objects.push_back(std::move(o));
    }
    // Reached when the text holds nothing but blank lines and comments; there is no line to name,
    // hence 0.
    if (!seen_report) fail(file, 0, "arquivo vazio");
    // Both sides were lowered when stored, so key=Conta in the header matches key=CONTA in the
    // footer.
    for (const auto& k : footer_keys)
        if (!header_keys.count(k))
            fail(file, 0, "rodapé do grupo " + k + " sem cabeçalho do mesmo grupo");
    return t;
}

Template load_template(const std::string& path) {
    auto bytes = vb::read_file_bytes(path);
    // A file that yields no bytes object raises 53 rather than the 31037 of a malformed template,
    // so a caller can tell the two apart.
    if (!bytes) throw vb::Error(53, "Modelo de relatório não encontrado: \"" + path + "\"", "report");
    return parse_template(*bytes, path);
}

}  // namespace report
