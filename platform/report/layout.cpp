#include "platform/report/layout.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <unordered_map>

#include "platform/base/convert.h"
#include "platform/base/datetime.h"
#include "platform/base/decimal_digits.h"
#include "platform/base/error.h"
#include "platform/base/format.h"
#include "platform/base/text.h"
#include "platform/data/recordset.h"

namespace report {

namespace {

// The decimal digits of a number text in the server's form ("-1234.50") or the regional one.
std::optional<vb::DecimalDigits> digits_of_text(const std::string& s) {
    static const vb::Locale server = [] {
        vb::Locale l;
        l.decimal_symbol = ".";
        l.group_symbol = "\x01";  // the server writes no grouping
        l.currency_symbol = "\x01";
        return l;
    }();
    if (auto d = vb::parse_decimal_digits(s, server)) return d;
    return vb::parse_decimal_digits(s);
}

// A number as the exact ten-thousandths it shows: amounts (Currency, DECIMAL texts, whole
// numbers) always; a double as the shortest decimal that reads back as it.
std::optional<vb::DecimalUnits> exact_units(const vb::Variant& v) {
    if (v.is_null() || v.is_empty()) return vb::DecimalUnits{0};
    switch (v.type()) {
        case vb::VarType::Currency: return v.to_currency().scaled;
        case vb::VarType::String: {
            auto d = digits_of_text(v.to_string());
            return d ? vb::units_of_digits(*d) : std::nullopt;
        }
        case vb::VarType::Single:
        case vb::VarType::Double: {
            const double d = v.to_double();
            if (!std::isfinite(d)) return std::nullopt;
            char buf[400];
            auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
            if (ec != std::errc()) return std::nullopt;
            auto digits = digits_of_text(std::string(buf, end));
            return digits ? vb::units_of_digits(*digits) : std::nullopt;
        }
        default:
            if (!v.is_number() && !v.is_boolean()) return std::nullopt;
            try {
                return static_cast<vb::DecimalUnits>(v.to_int32()) * vb::units_per_one;
            } catch (const vb::Error&) {
                return std::nullopt;
            }
    }
}

// A value as a number for signs where it is not exact: anything that does not read counts 0.
double as_number(const vb::Variant& v) {
    if (v.is_null() || v.is_empty()) return 0;
    if (v.is_string()) {
        const std::string s = v.to_string();
        double d = 0;
        auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
        if (ec == std::errc() && p == s.data() + s.size()) return d;
    }
    try {
        return v.to_double();
    } catch (const vb::Error&) {
        return 0;
    }
}

// A sum of a column: exact in ten-thousandths however many and however large the amounts
// are; a number that is not exact is added beside them as a double.
struct Sum {
    vb::DecimalUnits units = 0;
    double rest = 0;
    bool exact = true;

    void add(const vb::Variant& v) {
        if (auto u = exact_units(v)) {
            units += *u;
            return;
        }
        rest += as_number(v);
        exact = false;
    }
    int sign() const {
        if (exact) return units < 0 ? -1 : units > 0 ? 1 : 0;
        const double d = value();
        return d < 0 ? -1 : d > 0 ? 1 : 0;
    }
    double value() const { return static_cast<double>(units) / static_cast<double>(vb::units_per_one) + rest; }
    // What Format takes: every digit as a regional decimal text when the sum is exact.
    vb::Variant formattable() const { return exact ? vb::Variant(vb::units_text(units)) : vb::Variant(value()); }
};

std::string lower_key(std::string_view key) {
    std::string r(key);
    for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

std::string key_of(const vb::Variant& v) {
    if (v.is_null() || v.is_empty()) return std::string("\0null", 5);
    try {
        return v.to_string();
    } catch (const vb::Error&) {
        return {};
    }
}

std::string show(const vb::Variant& v, const std::string& format) {
    if (v.is_null() || v.is_empty() || v.is_byte_array()) return {};
    if (!format.empty()) {
        // Numbers that came as text (DECIMAL columns) are formatted as numbers, every digit kept.
        if (v.is_string())
            if (auto d = digits_of_text(v.to_string()))
                if (auto u = vb::units_of_digits(*d)) return vb::Format(vb::Variant(vb::units_text(*u)), format);
        return vb::Format(v, format);
    }
    if (v.is_date()) {
        vb::Date d = v.to_date();
        return vb::Format(v, d.serial == std::floor(d.serial) ? "dd/mm/yyyy" : "dd/mm/yyyy hh:nn:ss");
    }
    return v.to_string();
}

// Sums and counts over a run of rows.
struct Totals {
    std::size_t first = 0, last = 0;  // rows [first, last)
};

class Layouter {
public:
    Layouter(const Template& t, const Rows& r, const LayoutOptions& o) : t_(t), rows_(r) {
        now_ = o.now != 0 ? o.now : vb::Now().serial;
        doc_.page_width = t.page_width;
        doc_.page_height = t.page_height;
        doc_.template_file = t.file;
        doc_.page_line = t.page_line;
        check_columns();
        keys_ = t.group_keys();
        for (const auto& k : keys_) key_columns_.push_back(rows_.column(k));
        page_footer_ = t.band(BandKind::PageFooter);
        page_header_ = t.band(BandKind::PageHeader);
        column_header_ = t.band(BandKind::ColumnHeader);
        detail_ = t.band(BandKind::Detail);
        summary_ = t.band(BandKind::Summary);
        bottom_ = t.page_height - t.margin_bottom - (page_footer_ ? page_footer_->height : 0);
        top_of_body_ = t.margin_top + (page_header_ ? page_header_->height : 0) +
                       (column_header_ ? column_header_->height : 0);
        // Each group level's bands, found once: a report with many levels must not look
        // them up among all its bands for every row.
        std::unordered_map<std::string, const Band*> headers, footers;
        for (const auto& b : t.bands) {
            if (b.kind == BandKind::GroupHeader) headers.emplace(lower_key(b.key), &b);
            if (b.kind == BandKind::GroupFooter) footers.emplace(lower_key(b.key), &b);
        }
        for (const auto& k : keys_) {
            auto h = headers.find(lower_key(k)), f = footers.find(lower_key(k));
            group_headers_.push_back(h == headers.end() ? nullptr : h->second);
            group_footers_.push_back(f == footers.end() ? nullptr : f->second);
        }
    }

    Document run() {
        const std::size_t n = rows_.values.size();
        open_page();
        // changes_[i]: the outermost level whose key differs between rows i - 1 and i (the
        // number of levels when none does); row 0 opens every level.
        changes_.assign(n, keys_.size());
        for (std::size_t i = 0; i < n; ++i) changes_[i] = i == 0 ? 0 : first_change(i);
        std::vector<std::size_t> group_start(keys_.size(), 0), group_ends;
        for (std::size_t i = 0; i < n; ++i) {
            // The outermost level whose key changed opens new groups from there in.
            const std::size_t changed = changes_[i];
            if (i > 0)
                for (std::size_t g = keys_.size(); g-- > changed;) close_group(g, group_start, i);
            group_ends_from(i, changed, group_ends);
            for (std::size_t g = changed; g < keys_.size(); ++g) {
                group_start[g] = i;
                if (const Band* h = group_headers_[g]) place(*h, Scope{i, group_ends[g - changed], i});
            }
            std::size_t inner_start = keys_.empty() ? 0 : group_start.back();
            if (const Band* d = detail_) {
                Scope s{i, i + 1, i};
                s.running_count = i - inner_start + 1;
                place(*d, s);
            }
            page_rows_.second = i + 1;
        }
        if (n > 0)
            for (std::size_t g = keys_.size(); g-- > 0;) close_group(g, group_start, n);
        if (const Band* s = summary_) place(*s, Scope{0, n, n ? n - 1 : 0});
        close_page();
        return std::move(doc_);
    }

private:
    struct Scope {
        std::size_t first = 0, last = 0;  // rows that sums and counts take
        std::size_t row = 0;              // the row whose columns show
        std::size_t running_count = 0;    // detail: the row's number inside its group
        int key_column = -1;              // a footer of a path above its rows' own: that
        const std::string* key_text = nullptr;  // column shows the path
    };

    const vb::Variant& value(std::size_t row, int column) const {
        static const vb::Variant null_value{vb::NullValue{}};
        if (column < 0 || row >= rows_.values.size()) return null_value;
        const auto& r = rows_.values[row];
        return static_cast<std::size_t>(column) < r.size() ? r[column] : null_value;
    }

    std::size_t first_change(std::size_t row) const {
        for (std::size_t g = 0; g < keys_.size(); ++g)
            if (key_of(value(row, key_columns_[g])) != key_of(value(row - 1, key_columns_[g]))) return g;
        return keys_.size();
    }

    // The rows where the groups that open at `from` end, levels `changed` and inward: the
    // group of level g ends at the first later row whose change is at g or further out.
    // One walk over the outermost group serves every level.
    void group_ends_from(std::size_t from, std::size_t changed, std::vector<std::size_t>& ends) const {
        const std::size_t levels = keys_.size();
        ends.assign(levels - std::min(changed, levels), rows_.values.size());
        std::size_t unassigned_from = levels;  // levels [changed, unassigned_from) still open
        for (std::size_t j = from + 1; j < changes_.size() && unassigned_from > changed; ++j) {
            const std::size_t c = std::max(changes_[j], changed);
            for (; unassigned_from > c; --unassigned_from) ends[unassigned_from - 1 - changed] = j;
        }
    }

    void close_group(std::size_t level, const std::vector<std::size_t>& starts, std::size_t last) {
        const Band* f = group_footers_[level];
        if (!f) return;
        if (f->path.empty()) {
            place(*f, Scope{starts[level], last, last - 1});
            return;
        }
        close_paths(*f, level, starts, last);
    }

    // A footer of paths closes the path of the group that ends at `last` and each path above
    // it, deepest first, until one whose rows go on in the next row (its footer comes after
    // them). Each takes every row under its path, back to where they begin inside the outer
    // groups: a parent's subtotal holds its own rows and all of those beneath it.
    void close_paths(const Band& f, std::size_t level, const std::vector<std::size_t>& starts, std::size_t last) {
        const int col = key_columns_[level];
        const std::string& sep = f.path;
        auto under = [&](const std::string& k, const std::string& path) {
            return k.size() >= path.size() && k.compare(0, path.size(), path) == 0 &&
                   (k.size() == path.size() || k.compare(path.size(), sep.size(), sep) == 0);
        };
        const std::size_t floor = level == 0 ? 0 : starts[level - 1];
        // The next row's path counts only while the outer groups go on.
        const bool next = last < rows_.values.size() && changes_[last] == level;
        const std::string following = next ? key_of(value(last, col)) : std::string();
        std::string path = key_of(value(last - 1, col));
        std::size_t from = starts[level];
        while (!(next && under(following, path))) {
            while (from > floor && under(key_of(value(from - 1, col)), path)) --from;
            Scope s{from, last, last - 1};
            s.key_column = col;
            s.key_text = &path;
            place(f, s);
            const std::size_t cut = path.rfind(sep);
            if (cut == std::string::npos || cut == 0) break;
            path.resize(cut);
        }
    }

    void check_columns() const {
        for (const auto& b : t_.bands) {
            if (!b.key.empty() && rows_.column(b.key) < 0)
                throw vb::Error(31038,
                                "O modelo \"" + t_.file + "\" (linha " + std::to_string(b.line) + ", faixa de grupo) usa a coluna \"" +
                                    b.key + "\", que a consulta não traz.",
                                "report");
            for (const auto& o : b.objects) {
                auto bad = [&](const std::string& c) {
                    std::string obj = o.name.empty() ? "sem nome" : "\"" + o.name + "\"";
                    throw vb::Error(31038,
                                    "O modelo \"" + t_.file + "\" (linha " + std::to_string(o.line) + ", objeto " + obj +
                                        ") usa a coluna \"" + c + "\", que a consulta não traz.",
                                    "report");
                };
                if (!o.sign_column.empty() && rows_.column(o.sign_column) < 0) bad(o.sign_column);
                for (const std::string* c : {&o.key_column, &o.value_column})
                    if (!c->empty() && rows_.column(*c) < 0) bad(*c);
                for (const auto& p : o.pieces)
                    if ((p.kind == Piece::Kind::Column || p.kind == Piece::Kind::Sum) && rows_.column(p.text) < 0)
                        bad(p.text);
            }
        }
    }

    Sum sum(int column, std::size_t first, std::size_t last) const {
        Sum s;
        for (std::size_t i = first; i < last; ++i) s.add(value(i, column));
        return s;
    }

    void open_page() {
        // A page holds about as many items as the one before: room for them at once, not the
        // moves of a list that grows item by item.
        const std::size_t before = doc_.pages.empty() ? 0 : doc_.pages.back().items.size();
        doc_.pages.emplace_back();
        doc_.pages.back().items.reserve(before);
        y_ = t_.margin_top;
        page_rows_ = {page_rows_.second, page_rows_.second};
        if (const Band* h = page_header_) put(*h, Scope{0, rows_.values.size(), 0});
        if (const Band* c = column_header_) put(*c, Scope{0, rows_.values.size(), 0});
    }

    void close_page() {
        if (page_footer_) {
            y_ = bottom_;
            Scope s{page_rows_.first, page_rows_.second, page_rows_.first};
            put(*page_footer_, s);
        }
    }

    // Places a band, first starting a new page when it does not fit on this one (a band
    // taller than a whole page is placed anyway rather than looping).
    void place(const Band& b, const Scope& s) {
        if (y_ + b.height > bottom_ + 1e-9 && y_ > top_of_body_ + 1e-9) {
            close_page();
            open_page();
        }
        put(b, s);
    }

    void put(const Band& b, const Scope& s) {
        Page& page = doc_.pages.back();
        for (const auto& o : b.objects) {
            Item it;
            it.kind = o.kind;
            it.name = o.name;
            it.x = t_.margin_left + o.x;
            it.y = y_ + o.y;
            it.w = o.w;
            it.h = o.h;
            it.color = o.color;
            it.width = o.width;
            it.fill = o.fill;
            it.file = o.file;
            if (o.kind == ObjectKind::Text) {
                it.face = o.face.empty() ? t_.face : o.face;
                it.size = o.size > 0 ? o.size : t_.size;
                it.bold = o.bold;
                it.italic = o.italic;
                it.align = o.align;
                it.text = text_of(b, o, s);
                if (!o.sign_column.empty()) {
                    int c = column(o.sign_column);
                    bool aggregate = b.kind == BandKind::GroupFooter || b.kind == BandKind::Summary ||
                                     b.kind == BandKind::PageFooter;
                    Sum v;
                    if (aggregate) v = sum(c, s.first, s.last);
                    else v.add(value(s.row, c));
                    if (v.sign() < 0 && o.negative >= 0) it.color = o.negative;
                    if (v.sign() > 0 && o.positive >= 0) it.color = o.positive;
                }
            }
            if (o.kind == ObjectKind::Chart) {
                it.face = t_.face;
                it.chart = std::make_shared<const chart::Chart>(chart_of(o, s));
            }
            page.items.push_back(std::move(it));
        }
        y_ += b.height;
    }

    // The bars of a chart over the rows in scope: each path and each path above it in the order
    // they first come, a parent before what is under it, each with the sum over its rows.
    chart::Chart chart_of(const Object& o, const Scope& s) const {
        const int key = column(o.key_column), val = column(o.value_column);
        struct Node {
            std::string name;
            int level = 0;
            Sum sum;
        };
        std::vector<Node> nodes;
        std::unordered_map<std::string, std::size_t> index;
        for (std::size_t i = s.first; i < s.last; ++i) {
            const vb::Variant& k = value(i, key);
            const std::string path = k.is_null() || k.is_empty() ? std::string() : key_of(k);
            // Every path above this one, from the first level down, then itself.
            std::size_t from = 0;
            for (int level = 0;; ++level) {
                const std::size_t cut = o.path.empty() ? std::string::npos : path.find(o.path, from);
                const std::string head = path.substr(0, cut);
                auto [at, made] = index.try_emplace(head, nodes.size());
                if (made) nodes.push_back({path.substr(from, cut == std::string::npos ? cut : cut - from), level, {}});
                nodes[at->second].sum.add(value(i, val));
                if (cut == std::string::npos) break;
                from = cut + o.path.size();
            }
        }
        std::vector<chart::TreeBar> bars;
        bars.reserve(nodes.size());
        for (const Node& n : nodes) bars.push_back({n.name, n.level, n.sum.value()});
        const std::vector<std::string> names = chart::split_items(o.text);
        chart::Chart c = chart::tree_chart(bars, {names.size() > 0 ? names[0] : std::string(), {}, bgr(o.color)},
                                           {names.size() > 1 ? names[1] : std::string(), {}, bgr(o.fill < 0 ? o.color : o.fill)});
        c.face = t_.face;
        c.size = 7;
        return c;
    }

    // The template's 0xRRGGBB as GDI's colour.
    static win::COLORREF bgr(Rgb c) {
        return win::RGB(static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c));
    }

    std::string text_of(const Band& b, const Object& o, const Scope& s) const {
        std::string out;
        const bool has_rows = !rows_.values.empty();
        for (const auto& p : o.pieces) {
            switch (p.kind) {
                case Piece::Kind::Literal: out += p.text; break;
                case Piece::Kind::Column:
                    if (s.key_text && column(p.text) == s.key_column) out += *s.key_text;
                    else if (has_rows) out += show(value(s.row, column(p.text)), o.format);
                    break;
                case Piece::Kind::Sum:
                    out += vb::Format(sum(column(p.text), s.first, s.last).formattable(),
                                      o.format.empty() ? "#,##0.00" : o.format);
                    break;
                case Piece::Kind::Count: {
                    const auto n = b.kind == BandKind::Detail ? s.running_count : s.last - s.first;
                    out += std::to_string(n);
                    if (const std::size_t bar = p.text.find('|'); bar != std::string::npos)
                        out += " " + (n == 1 ? p.text.substr(0, bar) : p.text.substr(bar + 1));
                    break;
                }
                case Piece::Kind::Page: out += '\x01'; break;
                case Piece::Kind::Pages: out += '\x02'; break;
                case Piece::Kind::Date: out += vb::Format(vb::Variant(vb::Date{now_}), "dd/mm/yyyy"); break;
                case Piece::Kind::Time: out += vb::Format(vb::Variant(vb::Date{now_}), "hh:nn:ss"); break;
            }
        }
        return out;
    }

    // The column a name of the template reads, found among the rows' columns once for each
    // name rather than once in every row.
    int column(const std::string& name) const {
        auto it = columns_.find(&name);
        if (it == columns_.end()) it = columns_.emplace(&name, rows_.column(name)).first;
        return it->second;
    }

    const Template& t_;
    const Rows& rows_;
    mutable std::unordered_map<const std::string*, int> columns_;
    Document doc_;
    double now_ = 0;
    std::vector<std::string> keys_;
    std::vector<int> key_columns_;
    const Band* page_footer_ = nullptr;
    const Band* page_header_ = nullptr;
    const Band* column_header_ = nullptr;
    const Band* detail_ = nullptr;
    const Band* summary_ = nullptr;
    std::vector<const Band*> group_headers_, group_footers_;  // by level, outermost first
    std::vector<std::size_t> changes_;
    double bottom_ = 0, y_ = 0, top_of_body_ = 0;
    std::pair<std::size_t, std::size_t> page_rows_{0, 0};  // detail rows on the current page
};

}  // namespace

int Rows::column(std::string_view name) const {
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (vb::ascii_iequal(columns[i], name)) return static_cast<int>(i);
    return -1;
}

Rows rows_from_recordset(ado::Recordset& rs) {
    Rows r;
    for (std::size_t i = 0; i < rs.FieldCount(); ++i) r.columns.push_back(rs.Fields(i).Name());
    if (rs.EOF_() && rs.BOF()) return r;
    rs.MoveFirst();
    for (; !rs.EOF_(); rs.MoveNext()) {
        std::vector<vb::Variant> row;
        row.reserve(r.columns.size());
        for (std::size_t i = 0; i < r.columns.size(); ++i) row.push_back(rs.Fields(i).Value());
        r.values.push_back(std::move(row));
    }
    return r;
}

std::string Document::text(const Item& item, std::size_t page_index) const {
    if (item.text.find_first_of("\x01\x02") == std::string::npos) return item.text;
    std::string out;
    for (char c : item.text) {
        if (c == '\x01') out += std::to_string(page_index + 1);
        else if (c == '\x02') out += std::to_string(pages.size());
        else out.push_back(c);
    }
    return out;
}

Document lay_out(const Template& tpl, const Rows& rows, const LayoutOptions& options) {
    return Layouter(tpl, rows, options).run();
}

}  // namespace report
