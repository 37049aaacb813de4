/*
 * Keeps a query's result in memory as server text and lets callers walk, read, sort, filter,
 * search and edit it, with edits written back as SQL. Rows stay in block_ as they arrived, a
 * changed or added row is held whole in owned_ and hides the one in block_, and view_ lists the
 * row indexes that show, in display order, with pos_ an index into view_. A write to a field goes
 * to the buffer edit_values_ first, and Update turns that buffer into an INSERT or UPDATE; moving,
 * sorting, filtering and searching go through leave_row, which sends a pending edit. Field
 * converts between stored text and runtime values, and parameter_value does the same for command
 * parameters.
 */
#include "platform/data/recordset.h"

#include <mysql.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/base/convert.h"
#include "platform/base/currency_text.h"
#include "platform/base/datetime.h"
#include "platform/base/text.h"
#include "platform/base/vbstring.h"
#include "platform/data/ado_error.h"
#include "platform/data/command.h"
#include "platform/data/connection.h"
#include "platform/data/session.h"

namespace ado {

namespace {

constexpr int row_not_located = -2147217864;  // 0x80040E38

bool is_integer_type(int t) {
    switch (t) {
    case adSmallInt: case adInteger: case adTinyInt: case adUnsignedTinyInt:
    case adUnsignedSmallInt: case adUnsignedInt: case adBigInt: case adUnsignedBigInt:
        return true;
    default: return false;
    }
}
// Decimal and currency types count as real here, so code that must keep a Currency value exact has
// to test for it before it goes the way of a double.
bool is_real_type(int t) {
    return t == adSingle || t == adDouble || t == adNumeric || t == adCurrency;
}
bool is_date_type(int t) { return t == adDBDate || t == adDBTime || t == adDBTimeStamp; }
bool is_binary_type(int t) {
    return t == adBinary || t == adVarBinary || t == adLongVarBinary;
}
bool is_numeric_type(int t) { return is_integer_type(t) || is_real_type(t); }

std::string trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return std::string(s.substr(b, e - b));
}

// Lower case for comparisons: ASCII and the Latin-1 letters that Portuguese uses.
std::string fold(std::string_view s) {
    // Pure ASCII text is lowered byte by byte; other text goes through UTF-32, because a letter
    // such as É takes two bytes in UTF-8 and cannot be shifted bytewise.
    bool ascii = std::all_of(s.begin(), s.end(), [](char c) { return (c & 0x80) == 0; });
    if (ascii) {
        std::string out(s);
        for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return out;
    }
    std::u32string u = vb::utf8_to_u32(s);
    for (char32_t& c : u) {
        // Upper and lower case lie 32 apart in both ranges: É is U+00C9 and becomes U+00E9. U+00D7
        // is the multiplication sign in the middle of the capitals and has no lower case, so it is
        // left out.
        if (c >= U'A' && c <= U'Z') c += 32;
        else if (c >= 0xC0 && c <= 0xDE && c != 0xD7) c += 32;
    }
    return vb::u32_to_utf8(u);
}

bool equal_fold(std::string_view a, std::string_view b) { return fold(a) == fold(b); }

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool parse_int(std::string_view s, int& out) {
    // The whole text must be a number that fits an int: "12" passes, while "12a", an empty text or
    // a value out of range fails.
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

// "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS[.ffffff]" or "HH:MM:SS" (a time may pass 24 hours or be
// negative, as the server allows). Returns false for anything else.
struct IsoParts {
    // The flags tell which parts were present. The sign is kept apart from the hour, so that
    // "-00:30:00" does not lose it.
    bool has_date = false, has_time = false, negative = false;
    int year = 0, month = 0, day = 0;
    long hour = 0;
    int minute = 0, second = 0;
};

bool parse_iso(std::string_view s, IsoParts& p) {
    s = std::string_view(s.data(), s.size());
    // Reads a time with or without seconds into p and sets has_time only when the whole text is
    // good. The hour has no upper limit: "-838:59:59" gives negative, 838, 59 and 59.
    auto take_time = [&](std::string_view t) {
        if (!t.empty() && t.front() == '-') {
            p.negative = true;
            t.remove_prefix(1);
        }
        auto c1 = t.find(':');
        if (c1 == std::string_view::npos) return false;
        auto c2 = t.find(':', c1 + 1);
        int h = 0;
        if (!parse_int(t.substr(0, c1), h)) return false;
        int m = 0, sec = 0;
        if (c2 == std::string_view::npos) {
            if (!parse_int(t.substr(c1 + 1), m)) return false;
        } else {
            if (!parse_int(t.substr(c1 + 1, c2 - c1 - 1), m)) return false;
            std::string_view rest = t.substr(c2 + 1);
            // A fraction of a second is cut off, not rounded: "12:30:05.75" gives second 5.
            if (auto dot = rest.find('.'); dot != std::string_view::npos) rest = rest.substr(0, dot);
            if (!parse_int(rest, sec)) return false;
        }
        if (m < 0 || m > 59 || sec < 0 || sec > 59 || h < 0) return false;
        p.hour = h;
        p.minute = m;
        p.second = sec;
        p.has_time = true;
        return true;
    };
    // The dashes at positions 4 and 7 mark a date. Text without them is tried as a bare time. The
    // calendar is not checked here, so callers use valid_calendar before they trust the date.
    if (s.size() >= 10 && s[4] == '-' && s[7] == '-') {
        if (!parse_int(s.substr(0, 4), p.year) || !parse_int(s.substr(5, 2), p.month) ||
            !parse_int(s.substr(8, 2), p.day))
            return false;
        p.has_date = true;
        if (s.size() == 10) return true;
        if (s[10] != ' ' && s[10] != 'T') return false;
        return take_time(s.substr(11));
    }
    return take_time(s);
}

bool valid_calendar(const IsoParts& p) {
    // Rejects what parse_iso lets through as digits, such as the zero date 0000-00-00 or
    // 2023-02-30. The year range is that of the runtime's date type.
    return p.year >= 100 && p.year <= 9999 && p.month >= 1 && p.month <= 12 && p.day >= 1 &&
           p.day <= vb::days_in_month(p.year, p.month);
}

std::string two(int v) {
    char b[16];
    std::snprintf(b, sizeof b, "%02d", v);
    return b;
}

std::string format_date(const vb::DateParts& d) {
    char b[32];
    std::snprintf(b, sizeof b, "%04d-%02d-%02d", d.year, d.month, d.day);
    return b;
}
std::string format_time(const vb::DateParts& d) {
    return two(d.hour) + ":" + two(d.minute) + ":" + two(d.second);
}

std::string shortest(double v) {
    // Gives the shortest text that reads back as the same double, so 0.1 is "0.1" and no digit is
    // lost on the way to the server.
    char b[64];
    auto [p, ec] = std::to_chars(b, b + sizeof b, v);
    return std::string(b, p);
}

// Reports a value that the column cannot take. stored_form knows this error by its number and lets
// it pass unchanged.
[[noreturn]] void cannot_store() { raise(ErrorValue::ErrorsOccurred, "ADODB.Field"); }

// The server's text of a date column as a runtime date; nothing for the zero date.
std::optional<vb::Date> date_from_text(std::string_view text) {
    IsoParts p;
    if (!parse_iso(text, p)) return std::nullopt;
    if (p.has_date) {
        if (!valid_calendar(p)) return std::nullopt;
        double serial = static_cast<double>(vb::days_from_civil(p.year, p.month, p.day));
        // The time becomes a fraction of a day: 06:00:00 is 21600 / 86400 = 0.25. Noon on
        // 1899-12-29 has the whole part -1 and gives -1.5, not -0.5.
        double frac = (p.hour * 3600.0 + p.minute * 60.0 + p.second) / 86400.0;
        // Before 1899-12-30 the whole part counts back while the time still counts forward.
        serial = serial < 0 ? serial - frac : serial + frac;
        return vb::Date{serial};
    }
    // A time without a date is a fraction of day zero, and a negative or long one is kept:
    // "-06:00:00" gives -0.25 and "36:00:00" gives 1.5.
    double frac = (p.hour * 3600.0 + p.minute * 60.0 + p.second) / 86400.0;
    return vb::Date{p.negative ? -frac : frac};
}

std::optional<double> number_from_text(std::string_view text) {
    // Succeeds only when the whole text is a number; callers take an empty result as a sign to
    // fall back to text.
    double d = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), d);
    if (ec != std::errc() || p != text.data() + text.size()) return std::nullopt;
    return d;
}

std::int64_t bits_value(std::string_view raw) {
    // A BIT value arrives as raw bytes, the highest first, not as digits: the bytes 01 02 give 1 *
    // 256 + 2 = 258.
    std::uint64_t v = 0;
    for (unsigned char c : raw) v = (v << 8) | c;
    return static_cast<std::int64_t>(v);
}

// --- criteria of Find and Filter ---

struct Criterion {
    // An index into the recordset's columns. literal_null marks the bare word NULL, which tests
    // for a missing value instead of comparing text.
    std::size_t column = 0;
    std::string op;  // "=", "<>", "<", ">", "<=", ">=", "LIKE"
    std::string literal;
    bool literal_null = false;
};

}  // namespace

int ado_type_of(int t, unsigned flags, unsigned charset, unsigned long length) {
    // The type follows from the server type together with its flags. For string and blob types,
    // character set 63 separates bytes from text; the choice decides whether Field::Value returns
    // a byte array or a string.
    bool uns = (flags & UNSIGNED_FLAG) != 0;
    bool bin = charset == 63;
    switch (t) {
    case MYSQL_TYPE_TINY: return uns ? adUnsignedTinyInt : adTinyInt;
    case MYSQL_TYPE_SHORT: return uns ? adUnsignedSmallInt : adSmallInt;
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_LONG: return uns ? adUnsignedInt : adInteger;
    case MYSQL_TYPE_LONGLONG: return uns ? adUnsignedBigInt : adBigInt;
    case MYSQL_TYPE_FLOAT: return adSingle;
    case MYSQL_TYPE_DOUBLE: return adDouble;
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL: return adNumeric;
    case MYSQL_TYPE_YEAR: return adSmallInt;
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE: return adDBDate;
    case MYSQL_TYPE_TIME: return adDBTime;
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_TIMESTAMP: return adDBTimeStamp;
    // For BIT the length counts bits: BIT(1) is a boolean, while BIT(8) is binary and comes back
    // as bytes.
    case MYSQL_TYPE_BIT: return length <= 1 ? adBoolean : adBinary;
    case MYSQL_TYPE_STRING:
    case MYSQL_TYPE_ENUM:
    case MYSQL_TYPE_SET: return bin ? adBinary : adChar;
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_VARCHAR: return bin ? adVarBinary : adVarChar;
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB: return bin ? adLongVarBinary : adLongVarChar;
    case MYSQL_TYPE_GEOMETRY: return adLongVarBinary;
    case MYSQL_TYPE_NULL: return adChar;
    default: return bin ? adVarBinary : adVarChar;
    }
}

std::vector<ColumnInfo> detail::columns_of(MYSQL_RES* res) {
    // The names are copied with their lengths because the MYSQL_FIELD array belongs to the result
    // and goes when that is freed. org_name and org_table hold the real names behind aliases,
    // which the write-back SQL needs.
    unsigned n = mysql_num_fields(res);
    MYSQL_FIELD* f = mysql_fetch_fields(res);
    std::vector<ColumnInfo> out;
    out.reserve(n);
    for (unsigned i = 0; i < n; ++i) {
        ColumnInfo c;
        c.name.assign(f[i].name, f[i].name_length);
        c.org_name.assign(f[i].org_name, f[i].org_name_length);
        c.table.assign(f[i].table, f[i].table_length);
        c.org_table.assign(f[i].org_table, f[i].org_table_length);
        c.db.assign(f[i].db, f[i].db_length);
        c.server_type = f[i].type;
        c.flags = f[i].flags;
        c.charset = f[i].charsetnr;
        c.length = f[i].length;
        c.decimals = f[i].decimals;
        c.type = ado_type_of(f[i].type, f[i].flags, f[i].charsetnr, f[i].length);
        out.push_back(std::move(c));
    }
    return out;
}

// ---------------------------------------------------------------- Field

const ColumnInfo& Field::info() const { return rs_->columns_[index_]; }
std::string Field::Name() const { return info().name; }
int Field::Type() const { return info().type; }
std::int64_t Field::DefinedSize() const { return static_cast<std::int64_t>(info().length); }

// The view points into the recordset's edit buffer or row storage. It must not be kept across a
// write, an Update or a reload; raw() makes a copy for that.
std::optional<std::string_view> Field::raw_view() const { return rs_->current_value(index_); }

std::optional<std::string> Field::raw() const {
    const auto v = raw_view();
    if (!v) return std::nullopt;
    return std::string(*v);
}

std::int64_t Field::ActualSize() const {
    const auto v = raw_view();
    return v ? static_cast<std::int64_t>(v->size()) : 0;
}

static vb::Variant variant_of(const ColumnInfo& c, const std::optional<std::string_view>& v) {
    // Converts server text to the runtime type that fits. NULL becomes a Null variant, and number
    // text that cannot be read comes back as a string rather than as an error.
    if (!v) return vb::Variant::null();
    const std::string_view s = *v;
    switch (c.type) {
    case adTinyInt: case adUnsignedTinyInt: case adSmallInt: {
        int i = 0;
        // A value outside 16 bits falls through to the wider integers below.
        if (parse_int(s, i) && i >= INT16_MIN && i <= INT16_MAX)
            return vb::Variant(static_cast<std::int16_t>(i));
        [[fallthrough]];
    }
    case adInteger: case adUnsignedSmallInt: case adUnsignedInt: case adBigInt:
    case adUnsignedBigInt: {
        long long i = 0;
        auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), i);
        // Integers beyond 32 bits become doubles: 3000000000 from an unsigned column fits the long
        // long but not INT32_MAX, so the next step returns it as a double.
        if (ec == std::errc() && p == s.data() + s.size() && i >= INT32_MIN && i <= INT32_MAX)
            return vb::Variant(static_cast<int>(i));
        if (auto d = number_from_text(s)) return vb::Variant(*d);
        return vb::Variant(std::string(s));
    }
    case adSingle:
        if (auto d = number_from_text(s)) return vb::Variant(static_cast<float>(*d));
        return vb::Variant(std::string(s));
    // A column with more than four decimals, or text that the currency reader refuses, falls
    // through and is read as a double.
    case adNumeric:
        // A decimal column of up to four places is money: it stays exact.
        if (c.decimals <= 4)
            if (auto cur = vb::currency_from_decimal_text(s)) return vb::Variant(*cur);
        [[fallthrough]];
    case adDouble: case adCurrency:
        if (auto d = number_from_text(s)) return vb::Variant(*d);
        return vb::Variant(std::string(s));
    case adDBDate: case adDBTime: case adDBTimeStamp:
        // The zero date and other impossible dates read as Null.
        if (auto d = date_from_text(s)) return vb::Variant(*d);
        return vb::Variant::null();
    case adBoolean: return vb::Variant(bits_value(s) != 0);
    case adBinary: case adVarBinary: case adLongVarBinary:
        return vb::Variant(vb::ByteArray(s.begin(), s.end()));
    default: return vb::Variant(std::string(s));
    }
}

// Shows a pending edit at once, since raw_view reads the edit buffer before the stored row.
// OriginalValue goes around that buffer.
vb::Variant Field::Value() const { return variant_of(info(), raw_view()); }

vb::Variant Field::OriginalValue() const {
    // A row still being added has no stored value to show, and pos_ does not point to it, so this
    // comes before any use of view_[pos_].
    if (rs_->edit_mode_ == adEditAdd) return vb::Variant::null();
    rs_->require_current();
    return variant_of(info(), rs_->cell(rs_->view_[rs_->pos_], index_));
}

// The text the server takes for `v` in a column of this kind.
static std::optional<std::string> stored_form(const ColumnInfo& c, const vb::Variant& v) {
    // An empty result stands for SQL NULL. Failures of the conversions below leave as the single
    // error of cannot_store.
    if (v.is_empty() || v.is_null()) return std::nullopt;
    try {
        if (is_integer_type(c.type)) {
            double d = v.to_double();
            if (!std::isfinite(d)) cannot_store();
            d = std::nearbyint(d);  // to nearest, halves to even
            if (std::fabs(d) >= 9.3e18) cannot_store();
            return std::to_string(static_cast<long long>(d));
        }
        if (is_real_type(c.type)) {
            // A Currency value goes out as exact decimal text without passing through a double.
            if (v.type() == vb::VarType::Currency) return vb::currency_decimal_text(v.to_currency());
            double d = v.to_double();
            if (!std::isfinite(d)) cannot_store();
            // For a single column the value is rounded to float first, so the text shows what a
            // float can hold: 0.1 becomes 0.10000000149011612.
            return shortest(c.type == adSingle ? static_cast<double>(static_cast<float>(d)) : d);
        }
        // One raw byte, the same form in which BIT(1) arrives, so bits_value reads an edited value
        // and a fetched one alike.
        if (c.type == adBoolean) return std::string(1, v.to_bool() ? '\x01' : '\x00');
        if (is_date_type(c.type)) {
            vb::Date date;
            if (v.is_string()) {
                std::string text = trim(*v.get_if<std::string>());
                if (text.empty()) return std::nullopt;
                IsoParts p;
                // ISO text is taken apart directly and written back without passing through a
                // runtime date. Other spellings go to vb::parse_date.
                if (parse_iso(text, p)) {
                    // A well-formed but impossible date such as 2023-02-30 stores NULL, like text
                    // that is no date at all.
                    if (p.has_date && !valid_calendar(p)) return std::nullopt;
                    if (c.type == adDBTime) {
                        if (p.has_time) {
                            std::string t = (p.negative ? "-" : "") + std::to_string(p.hour) + ":" +
                                            two(p.minute) + ":" + two(p.second);
                            // Pads the hour to two digits behind the sign: "-5:07:09" loses its
                            // sign through substr(1) and gets "-0" in front, which gives
                            // "-05:07:09". Hours from 10 up, also those past 99, stay as they are.
                            if (p.hour < 10) t = (p.negative ? "-0" : "0") + t.substr(p.negative ? 1 : 0);
                            return t;
                        }
                        // A date without a time is midnight in a time column.
                        return std::string("00:00:00");
                    }
                    // A time alone says nothing about the day, so a date column gets NULL.
                    if (!p.has_date) return std::nullopt;
                    char b[32];
                    if (c.type == adDBDate)
                        std::snprintf(b, sizeof b, "%04d-%02d-%02d", p.year, p.month, p.day);
                    else
                        std::snprintf(b, sizeof b, "%04d-%02d-%02d %02ld:%02d:%02d", p.year,
                                      p.month, p.day, p.hour, p.minute, p.second);
                    return std::string(b);
                }
                auto parsed = vb::parse_date(text);
                // A text that is no date stores NULL, as the program's date fields expect.
                if (!parsed) return std::nullopt;
                date = *parsed;
            } else {
                date = v.to_date();
            }
            vb::DateParts d = vb::date_parts(date);
            if (c.type == adDBDate) return format_date(d);
            if (c.type == adDBTime) return format_time(d);
            return format_date(d) + " " + format_time(d);
        }
        if (is_binary_type(c.type)) {
            vb::ByteArray bytes = v.to_bytes();
            return std::string(bytes.begin(), bytes.end());
        }
        // In a text column a byte array is stored byte for byte, without a conversion to text.
        if (const auto* bytes = v.get_if<vb::ByteArray>())
            return std::string(bytes->begin(), bytes->end());
        return v.to_string();
    } catch (const vb::Error& e) {
        // cannot_store inside the try block lands here too. Its error goes on as it is, and any
        // other vb::Error is changed into it.
        if (e.number() == static_cast<int>(ErrorValue::ErrorsOccurred)) throw;
        cannot_store();
    }
}

void Field::Value(const vb::Variant& v) {
    rs_->require_open();
    if (rs_->LockType == adLockReadOnly) raise(ErrorValue::FeatureNotAvailable);
    auto stored = stored_form(info(), v);
    // Text that is no date would turn into NULL without notice. In a NOT NULL date column that is
    // refused here, while a Null or Empty that the caller assigns on purpose passes and is left to
    // the server.
    if (!stored && (info().flags & NOT_NULL_FLAG) && !(info().flags & AUTO_INCREMENT_FLAG) &&
        !(v.is_null() || v.is_empty()) && is_date_type(info().type))
        cannot_store();
    // Changes the edit buffer only; the server sees the value when Update runs.
    rs_->set_current_value(index_, std::move(stored));
}

vb::Variant Field::GetChunk(std::int64_t length) const {
    rs_->require_open();
    // This read also checks that there is a current row, so it must come before view_[pos_] is
    // used below.
    const auto v = raw_view();
    // A row being added has no index yet. SIZE_MAX - 1 stands in for it.
    std::size_t row = rs_->edit_mode_ == adEditAdd ? SIZE_MAX - 1 : rs_->view_[rs_->pos_];
    // Reading goes on where the last call stopped as long as column and row are the same. With ten
    // bytes and a length of 4 the calls return 4, 4 and 2 bytes and then Null; another column or
    // row starts again at 0.
    if (rs_->chunk_column_ != index_ || rs_->chunk_row_ != row) {
        rs_->chunk_column_ = index_;
        rs_->chunk_row_ = row;
        rs_->chunk_offset_ = 0;
    }
    if (!v) return vb::Variant::null();
    if (length < 0) raise(ErrorValue::InvalidArgument, "ADODB.Field");
    std::int64_t size = static_cast<std::int64_t>(v->size());
    // The end of the value is reported as Null, which is what a reading loop waits for. An empty
    // value gives Null on the first call.
    if (rs_->chunk_offset_ >= size) return vb::Variant::null();
    std::int64_t n = std::min(length, size - rs_->chunk_offset_);
    std::string piece(v->substr(static_cast<std::size_t>(rs_->chunk_offset_), static_cast<std::size_t>(n)));
    rs_->chunk_offset_ += n;
    if (is_binary_type(Type())) return vb::Variant(vb::ByteArray(piece.begin(), piece.end()));
    return vb::Variant(std::move(piece));
}

void Field::AppendChunk(const vb::Variant& data) {
    rs_->require_open();
    if (rs_->LockType == adLockReadOnly) raise(ErrorValue::FeatureNotAvailable);
    std::string piece;
    if (const auto* bytes = data.get_if<vb::ByteArray>())
        piece.assign(bytes->begin(), bytes->end());
    else if (data.is_null() || data.is_empty())
        piece.clear();
    else
        piece = data.to_string();
    // The first call for a column replaces its value, and calls that follow add to it: "ab" and
    // then "cd" leave "abcd". An append to another column, or leaving the row, starts afresh. A
    // Null piece counts as empty text, so it does not store NULL.
    std::optional<std::string> value;
    if (rs_->append_column_ == index_ && rs_->edit_mode_ != adEditNone) {
        value = raw();
        if (!value) value.emplace();
        value->append(piece);
    } else {
        value = piece;
    }
    rs_->set_current_value(index_, std::move(value));
    rs_->append_column_ = index_;
}

// ---------------------------------------------------------------- Recordset

Recordset::Recordset() = default;
Recordset::~Recordset() = default;

void Recordset::require_open() const {
    if (!open_) raise(ErrorValue::ObjectClosed);
}

void Recordset::require_current() const {
    require_open();
    // A row being added counts as current although pos_ does not point to it. Callers that index
    // view_ with pos_ must rule out that mode themselves.
    if (edit_mode_ == adEditAdd) return;
    if (view_.empty() || pos_ < 0 || pos_ >= static_cast<std::int64_t>(view_.size()))
        raise(ErrorValue::NoCurrentRecord);
}

void Recordset::Open(std::string_view source, Connection& connection, int cursor_type,
                     int lock_type, int options) {
    if (open_) raise(ErrorValue::ObjectOpen);
    session_ = connection.session();
    if (cursor_type != adOpenUnspecified) CursorType = cursor_type;
    if (lock_type != adLockUnspecified) LockType = lock_type;
    source_ = std::string(source);
    source_params_.reset();
    // The low byte of options names the kind of command, so flags in the higher bits do not
    // disturb the test.
    if (options != adCmdUnspecified && (options & 0xFF) == adCmdTable)
        source_ = "SELECT * FROM `" + std::string(source) + "`";
    std::int64_t affected = 0;
    // A statement without rows leaves the recordset closed; so does a failure while the rows
    // arrive (no half-read recordset is left open).
    try {
        // load is what sets open_. It runs from inside query_rows, while the session still holds
        // the result.
        session_->query_rows(source_, &affected, [this](MYSQL_RES* res) { load(res); });
    } catch (...) {
        open_ = false;
        drop_rows();
        view_.clear();
        throw;
    }
}

void Recordset::Open(Command& command, int cursor_type, int lock_type, int options) {
    if (open_) raise(ErrorValue::ObjectOpen);
    Connection* connection = command.ActiveConnection();
    if (!connection) raise(ErrorValue::InvalidConnection);
    if (cursor_type != adOpenUnspecified) CursorType = cursor_type;
    if (lock_type != adLockUnspecified) LockType = lock_type;
    // Kept for a requery, after the command's values may have changed: copied.
    auto params = std::make_shared<std::vector<detail::Param>>(command.bound_values(nullptr, false));
    auto session = connection->session();
    std::string sql = command.CommandText;
    detail::Statement st(session, sql);
    detail::Statement::Result result = st.run(*params);
    // Returns before load_rows, so open_ stays false.
    if (!result.has_rows) return;  // a statement without rows leaves the recordset closed
    load_rows(std::move(session), std::move(sql), std::move(result.columns), std::move(result.rows));
    // This must follow load_rows, which clears source_params_. With the parameters kept, Requery
    // runs the prepared statement again instead of plain text.
    source_params_ = std::move(params);
}

void Recordset::load_rows(std::shared_ptr<detail::Session> session, std::string source,
                          std::vector<ColumnInfo> columns, detail::RowBlock rows) {
    session_ = std::move(session);
    source_ = std::move(source);
    source_params_.reset();
    columns_ = std::move(columns);
    fields_.clear();
    // Fields hold a pointer to this recordset and a column number, not data, so they are made anew
    // whenever the columns change.
    for (std::size_t i = 0; i < columns_.size(); ++i) fields_.push_back(Field(this, i));
    drop_rows();
    block_ = std::move(rows);
    loaded();
}

void Recordset::drop_rows() noexcept {
    // Empties the row storage but leaves view_ alone. Callers must clear or rebuild view_ as well,
    // or its indexes would point to rows that are gone.
    block_.clear();
    owned_.clear();
    added_ = 0;
    // The swap gives the memory back, which clear() need not do.
    std::vector<bool>().swap(deleted_);
}

std::optional<std::string_view> Recordset::cell(std::size_t row, std::size_t column) const {
    // Most recordsets are read without being changed, and the empty test spares them a lookup for
    // each cell.
    if (!owned_.empty())
        if (auto it = owned_.find(row); it != owned_.end()) {
            const Value& v = it->second[column];
            if (!v) return std::nullopt;
            return std::string_view(*v);
        }
    return block_.value(row, column);
}

std::vector<Recordset::Value> Recordset::row_values(std::size_t row) const {
    // Copies the whole row, for an edit buffer or for finding the row on the server. cell() gives
    // a view of one value without a copy.
    if (auto it = owned_.find(row); it != owned_.end()) return it->second;
    std::vector<Value> out(columns_.size());
    for (std::size_t i = 0; i < columns_.size(); ++i)
        if (auto v = block_.value(row, i)) out[i].emplace(*v);
    return out;
}

void Recordset::loaded() {
    // Common end of both ways to load rows; columns_ and the row storage must be filled before.
    // Sort and filter are cleared first, so rebuild_view shows the rows in the order they arrived.
    folded_names_.clear();
    folded_names_.reserve(columns_.size());
    for (const ColumnInfo& c : columns_) folded_names_.push_back(fold(c.name));
    open_ = true;
    edit_mode_ = adEditNone;
    sort_.clear();
    filter_.clear();
    rebuild_view();
    // With no rows, position 0 is both BOF and EOF.
    pos_ = 0;
}

void Recordset::load(MYSQL_RES* res) {
    unsigned n = mysql_num_fields(res);
    columns_ = detail::columns_of(res);
    fields_.clear();
    drop_rows();
    // The block needs the column count before the first row. Rows are then appended with the
    // lengths of the row just fetched, since binary values may contain zero bytes.
    block_ = detail::RowBlock(n);
    for (unsigned i = 0; i < n; ++i) fields_.push_back(Field(this, i));
    while (MYSQL_ROW r = session_->fetch_row(res)) block_.append(r, mysql_fetch_lengths(res));
    loaded();
}

void Recordset::Close() {
    require_open();
    // A pending edit is dropped, not sent, because leave_row is not called. Releasing the session
    // last lets this object be opened again on another connection.
    open_ = false;
    drop_rows();
    std::vector<std::size_t>().swap(view_);
    columns_.clear();
    folded_names_.clear();
    fields_.clear();
    edit_mode_ = adEditNone;
    session_.reset();
}

int Recordset::State() const { return open_ ? adStateOpen : adStateClosed; }

void Recordset::Requery(int options) {
    require_open();
    if (!session_ || !session_->is_open()) raise(ErrorValue::InvalidConnection);
    // Edits not yet saved are thrown away, since the rows they belong to are about to be replaced.
    edit_mode_ = adEditNone;
    std::int64_t affected = 0;
    // loaded() clears both texts, so they are set aside here and applied again below.
    std::string keep_sort = sort_, keep_filter = filter_;
    // Closed for the time of the query: a statement that yields no rows, or one that fails, then
    // leaves the recordset closed.
    open_ = false;
    try {
        if (source_params_) {
            // load_rows resets source_params_. This second owner keeps the parameters alive until
            // they are put back.
            auto params = source_params_;
            detail::Statement st(session_, source_);
            auto result = st.run(*params);
            if (result.has_rows)
                load_rows(session_, source_, std::move(result.columns), std::move(result.rows));
            source_params_ = std::move(params);
        } else {
            session_->query_rows(source_, &affected, [this](MYSQL_RES* res) { load(res); });
        }
    } catch (...) {
        open_ = false;
        drop_rows();
        view_.clear();
        throw;
    }
    if (!open_) return;
    if (!keep_filter.empty()) Filter(keep_filter);
    if (!keep_sort.empty()) Sort(keep_sort);
    pos_ = 0;
}

bool Recordset::BOF() const {
    require_open();
    // While a row is being added neither BOF nor EOF holds, even when the view is empty.
    if (edit_mode_ == adEditAdd) return false;
    return view_.empty() || pos_ < 0;
}

bool Recordset::EOF_() const {
    require_open();
    if (edit_mode_ == adEditAdd) return false;
    return view_.empty() || pos_ >= static_cast<std::int64_t>(view_.size());
}

void Recordset::leave_row() {
    // Methods that move call this before they set pos_. When Update fails, its error leaves the
    // move undone and the edit still pending.
    if (edit_mode_ != adEditNone) Update();
    // SIZE_MAX matches no column, so the next GetChunk or AppendChunk starts from the beginning.
    chunk_column_ = SIZE_MAX;
    append_column_ = SIZE_MAX;
}

void Recordset::MoveFirst() {
    require_open();
    leave_row();
    pos_ = 0;
}

void Recordset::MoveLast() {
    require_open();
    leave_row();
    pos_ = view_.empty() ? 0 : static_cast<std::int64_t>(view_.size()) - 1;
}

void Recordset::MoveNext() {
    require_open();
    // Stepping from the last row is allowed and leads to EOF; a step from EOF itself is an error.
    if (EOF_()) raise(ErrorValue::NoCurrentRecord);
    // Saving an added row sets pos_ to that row, at the end of the view. The increment after it
    // then leads to EOF.
    leave_row();
    ++pos_;
}

void Recordset::MovePrevious() {
    require_open();
    if (BOF()) raise(ErrorValue::NoCurrentRecord);
    leave_row();
    --pos_;
}

void Recordset::Move(std::int64_t records) {
    require_open();
    leave_row();
    // Taken after leave_row, because saving an added row makes the view longer.
    std::int64_t n = static_cast<std::int64_t>(view_.size());
    std::int64_t target = pos_ + records;
    // Stops one step outside the rows at either end. With five rows and pos_ 3, a move of 10 gives
    // 13 and ends at 5, which is EOF; a move of -10 ends at -1, which is BOF.
    if (target < 0) target = -1;
    if (target > n) target = n;
    pos_ = target;
}

std::int64_t Recordset::RecordCount() const {
    require_open();
    // Counts the rows that pass the filter and are not deleted. A row being added counts once
    // Update has stored it.
    return static_cast<std::int64_t>(view_.size());
}

std::int64_t Recordset::AbsolutePosition() const {
    require_open();
    // Comes before the BOF test, which is also true for an empty view.
    if (view_.empty()) return adPosUnknown;
    if (BOF()) return adPosBOF;
    if (EOF_()) return adPosEOF;
    return pos_ + 1;
}

void Recordset::AbsolutePosition(std::int64_t position) {
    require_open();
    if (position < 1 || position > static_cast<std::int64_t>(view_.size()))
        raise(ErrorValue::InvalidArgument);
    leave_row();
    pos_ = position - 1;
}

void Recordset::PageSize(std::int64_t size) {
    if (size < 1) raise(ErrorValue::InvalidArgument);
    page_size_ = size;
}

std::int64_t Recordset::PageCount() const {
    require_open();
    std::int64_t n = static_cast<std::int64_t>(view_.size());
    // Rounds up: 21 rows with a page size of 10 give 30 / 10 = 3 pages, and no rows give 0.
    return (n + page_size_ - 1) / page_size_;
}

std::int64_t Recordset::AbsolutePage() const {
    require_open();
    if (view_.empty()) return adPosUnknown;
    if (BOF()) return adPosBOF;
    if (EOF_()) return adPosEOF;
    // Pages count from 1: with a page size of 10, position 9 is on page 1 and position 10 on page
    // 2.
    return pos_ / page_size_ + 1;
}

void Recordset::AbsolutePage(std::int64_t page) {
    require_open();
    if (page < 1 || page > PageCount()) raise(ErrorValue::InvalidArgument);
    leave_row();
    pos_ = (page - 1) * page_size_;
}

std::int64_t Recordset::Bookmark() const {
    require_current();
    if (edit_mode_ == adEditAdd) raise(ErrorValue::NoCurrentRecord);
    // A bookmark is the row's index in storage plus one, not its place in the view. It therefore
    // still names the same row after Sort or Filter, until the rows are loaded again.
    return static_cast<std::int64_t>(view_[pos_]) + 1;
}

void Recordset::Bookmark(std::int64_t bookmark) {
    require_open();
    auto it = std::find(view_.begin(), view_.end(), static_cast<std::size_t>(bookmark - 1));
    if (bookmark < 1 || it == view_.end()) raise(ErrorValue::InvalidArgument);
    leave_row();
    pos_ = it - view_.begin();
}

Field& Recordset::Fields(std::size_t index) {
    require_open();
    if (index >= fields_.size()) raise(ErrorValue::ItemNotFound);
    // The reference stays good until the recordset is closed or loaded again, when fields_ is
    // cleared.
    return fields_[index];
}

Field& Recordset::Fields(std::string_view name) {
    require_open();
    // Screens read fields by name on every row: the names are folded once when the rows
    // arrive, and a plain ASCII name (the usual case) is compared without folding a copy.
    const bool ascii = std::all_of(name.begin(), name.end(), [](char c) { return (c & 0x80) == 0; });
    // folded_names_ and fields_ run in parallel, so the same index serves both. When two columns
    // share a name, as in a join, the first one is returned.
    if (ascii) {
        for (std::size_t i = 0; i < folded_names_.size(); ++i) {
            const std::string& f = folded_names_[i];
            if (f.size() != name.size()) continue;
            std::size_t k = 0;
            while (k < f.size() && f[k] == ascii_lower(name[k])) ++k;
            if (k == f.size()) return fields_[i];
        }
    } else {
        const std::string folded = fold(name);
        for (std::size_t i = 0; i < folded_names_.size(); ++i)
            if (folded_names_[i] == folded) return fields_[i];
    }
    raise(ErrorValue::ItemNotFound);
}

std::optional<std::string_view> Recordset::current_value(std::size_t column) const {
    require_open();
    auto edited = [&]() -> std::optional<std::string_view> {
        const Value& v = edit_values_[column];
        if (!v) return std::nullopt;
        return std::string_view(*v);
    };
    if (edit_mode_ == adEditAdd) return edited();
    require_current();
    std::size_t row = view_[pos_];
    // The buffer belongs to one row only, so the row index is compared before the buffer is used.
    if (edit_mode_ == adEditInProgress && row == edit_row_) return edited();
    return cell(row, column);
}

void Recordset::set_current_value(std::size_t column, Value v) {
    // The first write copies the whole row into the buffer, so columns that are not touched still
    // read correctly. edited_ marks the columns that Update sends.
    if (edit_mode_ == adEditNone) {
        require_current();
        edit_mode_ = adEditInProgress;
        edit_row_ = view_[pos_];
        edit_values_ = row_values(edit_row_);
        edited_.assign(columns_.size(), false);
    }
    edit_values_[column] = std::move(v);
    edited_[column] = true;
}

// ---- sort, filter, find

namespace {

int compare_values(const ColumnInfo& c, const std::optional<std::string_view>& a,
                   const std::optional<std::string_view>& b) {
    // NULL sorts before values: NULL against a value gives 0 - 1 = -1, and two NULLs give 0.
    if (!a || !b) return a.has_value() - b.has_value();
    if (is_numeric_type(c.type)) {
        // Numbers are compared by value: "9" is less than "10", though as text it would be
        // greater. When one side is no number, the comparison falls back to folded text.
        auto x = number_from_text(*a), y = number_from_text(*b);
        if (x && y) return *x < *y ? -1 : (*x > *y ? 1 : 0);
    }
    if (is_date_type(c.type)) {
        auto x = date_from_text(*a), y = date_from_text(*b);
        if (x && y) return x->serial < y->serial ? -1 : (x->serial > y->serial ? 1 : 0);
    }
    if (is_binary_type(c.type)) return a->compare(*b) < 0 ? -1 : (*a == *b ? 0 : 1);
    std::string x = fold(*a), y = fold(*b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

std::size_t find_column(const std::vector<ColumnInfo>& cols, std::string_view name) {
    // Accepts a name bare, in [brackets] or in backticks, without regard to case. An unknown name
    // raises an error rather than being ignored.
    std::string n = trim(name);
    if (n.size() >= 2 && ((n.front() == '[' && n.back() == ']') || (n.front() == '`' && n.back() == '`')))
        n = n.substr(1, n.size() - 2);
    for (std::size_t i = 0; i < cols.size(); ++i)
        if (equal_fold(cols[i].name, n)) return i;
    raise(ErrorValue::InvalidArgument);
}

// One "Column op value" clause.
Criterion parse_criterion(const std::vector<ColumnInfo>& cols, std::string_view text) {
    std::string t = trim(text);
    while (t.size() >= 2 && t.front() == '(' && t.back() == ')') t = trim(t.substr(1, t.size() - 2));
    std::size_t i = 0;
    std::string name;
    if (!t.empty() && (t[0] == '[' || t[0] == '`')) {
        char close = t[0] == '[' ? ']' : '`';
        std::size_t e = t.find(close, 1);
        if (e == std::string::npos) raise(ErrorValue::InvalidArgument);
        name = t.substr(1, e - 1);
        i = e + 1;
    } else {
        // The name ends at a space or at the operator itself, so "Price>=10" splits without spaces
        // into Price, >= and 10.
        while (i < t.size() && !std::isspace(static_cast<unsigned char>(t[i])) &&
               std::strchr("=<>", t[i]) == nullptr)
            ++i;
        name = t.substr(0, i);
    }
    Criterion c;
    c.column = find_column(cols, name);
    while (i < t.size() && std::isspace(static_cast<unsigned char>(t[i]))) ++i;
    std::string rest = t.substr(i);
    std::string up = rest;
    for (char& ch : up) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // The two-character operators must come first: with "<" ahead of "<=", the text "<=10" would
    // match "<" and leave "=10" as the value. The blank in "LIKE " keeps longer words from
    // matching.
    for (const char* op : {"<=", ">=", "<>", "=", "<", ">", "LIKE "}) {
        if (up.rfind(op, 0) == 0) {
            c.op = trim(op);
            rest = trim(rest.substr(std::strlen(op)));
            break;
        }
    }
    if (c.op.empty()) raise(ErrorValue::InvalidArgument);
    if (rest.size() >= 2 && (rest.front() == '\'' || rest.front() == '#') && rest.back() == rest.front()) {
        char q = rest.front();
        std::string inner = rest.substr(1, rest.size() - 2), lit;
        for (std::size_t k = 0; k < inner.size(); ++k) {
            lit += inner[k];
            // A doubled quote inside a quoted text stands for one: 'O''Brien' becomes O'Brien.
            // Between # signs nothing is doubled.
            if (q == '\'' && inner[k] == '\'' && k + 1 < inner.size() && inner[k + 1] == '\'') ++k;
        }
        c.literal = lit;
    } else {
        std::string u = rest;
        for (char& ch : u) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        // Only the bare word tests for NULL; 'NULL' in quotes is ordinary text.
        if (u == "NULL") c.literal_null = true;
        c.literal = rest;
    }
    return c;
}

bool like(std::string_view value, std::string pattern) {
    std::string v = fold(value);
    pattern = fold(pattern);
    // A wildcard, * or %, has a meaning only at the ends: "ana*" is a prefix, "*ana" a suffix and
    // "*ana*" a search anywhere. Inside the pattern it is compared as a plain character. A lone
    // "*" leaves an empty suffix and matches every value.
    bool lead = !pattern.empty() && (pattern.front() == '*' || pattern.front() == '%');
    if (lead) pattern.erase(0, 1);
    bool trail = !pattern.empty() && (pattern.back() == '*' || pattern.back() == '%');
    if (trail) pattern.pop_back();
    if (lead && trail) return v.find(pattern) != std::string::npos;
    if (lead) return v.size() >= pattern.size() && v.compare(v.size() - pattern.size(), pattern.size(), pattern) == 0;
    if (trail) return v.rfind(pattern, 0) == 0;
    return v == pattern;
}

bool matches(const std::vector<ColumnInfo>& cols, const Criterion& c,
             const std::optional<std::string_view>& value) {
    // With NULL, "=" finds missing values and "<>" finds present ones; other operators match
    // nothing.
    if (c.literal_null) return c.op == "=" ? !value : (c.op == "<>" ? value.has_value() : false);
    // As in SQL, a missing value fails ordinary comparisons, "<>" among them.
    if (!value) return false;
    const ColumnInfo& col = cols[c.column];
    if (c.op == "LIKE") return like(*value, c.literal);
    std::optional<std::string> lit = c.literal;
    if (is_date_type(col.type)) {
        IsoParts p;
        // compare_values reads ISO text only, so a date in another spelling is rewritten to that
        // form first.
        if (!parse_iso(c.literal, p)) {
            if (auto d = vb::parse_date(c.literal)) {
                vb::DateParts dp = vb::date_parts(*d);
                lit = format_date(dp) + " " + format_time(dp);
            }
        }
    } else if (is_numeric_type(col.type)) {
        std::string n = c.literal;
        // A decimal comma is accepted: "1,5" is compared as 1.5.
        std::replace(n.begin(), n.end(), ',', '.');
        lit = n;
    }
    int r = compare_values(col, value, lit ? std::optional<std::string_view>(*lit) : std::nullopt);
    if (c.op == "=") return r == 0;
    if (c.op == "<>") return r != 0;
    if (c.op == "<") return r < 0;
    if (c.op == ">") return r > 0;
    if (c.op == "<=") return r <= 0;
    return r >= 0;
}

// Splits at top-level " AND " / " OR " outside quotes: groups of AND-clauses joined by OR.
std::vector<std::vector<std::string>> split_criteria(std::string_view text) {
    // "A = 1 AND B = 2 OR C = 3" gives two groups, {A = 1, B = 2} and {C = 3}; a row passes when
    // one group matches in full.
    std::vector<std::vector<std::string>> groups(1);
    std::string cur;
    char quote = 0;
    std::size_t i = 0;
    // The word w must be given in capitals, since the text is raised to upper case before the
    // comparison.
    auto word_at = [&](std::size_t k, std::string_view w) {
        if (k + w.size() > text.size()) return false;
        for (std::size_t j = 0; j < w.size(); ++j)
            if (std::toupper(static_cast<unsigned char>(text[k + j])) != w[j]) return false;
        return true;
    };
    while (i < text.size()) {
        char ch = text[i];
        if (quote) {
            // A doubled quote closes the quoted part and opens it again with the next character,
            // so the AND in 'O''Brien AND Co' is not taken as a separator.
            if (ch == quote) quote = 0;
            cur += ch;
            ++i;
            continue;
        }
        if (ch == '\'' || ch == '#') {
            quote = ch;
            cur += ch;
            ++i;
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(ch))) {
            // Blanks are required on both sides, so a name such as ANDAR is not split. The step of
            // 5 passes the blank, the three letters and the blank after them.
            if (word_at(i + 1, "AND") && i + 4 < text.size() && std::isspace(static_cast<unsigned char>(text[i + 4]))) {
                groups.back().push_back(cur);
                cur.clear();
                i += 5;
                continue;
            }
            if (word_at(i + 1, "OR") && i + 3 < text.size() && std::isspace(static_cast<unsigned char>(text[i + 3]))) {
                groups.back().push_back(cur);
                groups.emplace_back();
                cur.clear();
                i += 4;
                continue;
            }
        }
        cur += ch;
        ++i;
    }
    groups.back().push_back(cur);
    return groups;
}

}  // namespace

void Recordset::rebuild_view() {
    // Builds the view from sort_ and filter_ alone and leaves pos_ to the caller. A bad criterion
    // or column name raises an error with the view unfinished, which is why Sort and Filter
    // rebuild it with the old text.
    view_.clear();
    std::vector<std::vector<Criterion>> groups;
    if (!trim(filter_).empty()) {
        for (const auto& g : split_criteria(filter_)) {
            groups.emplace_back();
            for (const auto& clause : g) groups.back().push_back(parse_criterion(columns_, clause));
        }
    }
    const std::size_t count = row_count();
    view_.reserve(count);
    for (std::size_t r = 0; r < count; ++r) {
        // deleted_ may be shorter than the row count, as it grows only when a row is deleted; a
        // row past its end is not deleted.
        if (r < deleted_.size() && deleted_[r]) continue;
        // Without a filter each row stays. Otherwise one group whose clauses all match is enough.
        bool keep = groups.empty();
        for (const auto& g : groups) {
            bool all = true;
            for (const auto& c : g)
                if (!matches(columns_, c, cell(r, c.column))) {
                    all = false;
                    break;
                }
            if (all) {
                keep = true;
                break;
            }
        }
        if (keep) view_.push_back(r);
    }
    if (!trim(sort_).empty()) {
        struct Key {
            std::size_t column;
            bool desc;
        };
        std::vector<Key> keys;
        std::string s = sort_;
        std::size_t start = 0;
        // "Name DESC, Id" gives the keys Name descending and Id ascending. Empty parts between
        // commas are skipped.
        while (start <= s.size()) {
            std::size_t comma = s.find(',', start);
            std::string part = trim(s.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
            if (!part.empty()) {
                bool desc = false;
                std::string up = part;
                for (char& ch : up) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
                if (up.size() > 5 && up.compare(up.size() - 5, 5, " DESC") == 0) {
                    desc = true;
                    part = trim(part.substr(0, part.size() - 5));
                } else if (up.size() > 4 && up.compare(up.size() - 4, 4, " ASC") == 0) {
                    part = trim(part.substr(0, part.size() - 4));
                }
                keys.push_back({find_column(columns_, part), desc});
            }
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        // The sort is stable, so rows with equal keys stay in storage order. Later keys count only
        // when the earlier ones are equal.
        std::stable_sort(view_.begin(), view_.end(), [&](std::size_t a, std::size_t b) {
            for (const Key& k : keys) {
                int r = compare_values(columns_[k.column], cell(a, k.column), cell(b, k.column));
                if (r != 0) return k.desc ? r > 0 : r < 0;
            }
            return false;
        });
    }
}

void Recordset::Sort(std::string_view order) {
    require_open();
    // A pending edit is saved first, so the rebuilt order already reflects it.
    leave_row();
    std::string keep = sort_;
    sort_ = std::string(order);
    try {
        rebuild_view();
    } catch (...) {
        // The text that failed is replaced by the previous one, which restores the old view before
        // the error goes on; pos_ is not touched.
        sort_ = keep;
        rebuild_view();
        throw;
    }
    pos_ = 0;
}

void Recordset::Filter(std::string_view criteria) {
    require_open();
    leave_row();
    std::string keep = filter_;
    filter_ = std::string(criteria);
    // The number 0 given as text clears the filter, as an empty text does.
    if (trim(filter_) == "0") filter_.clear();
    try {
        rebuild_view();
    } catch (...) {
        filter_ = keep;
        rebuild_view();
        throw;
    }
    pos_ = 0;
}

void Recordset::Find(std::string_view criteria, std::int64_t skip_records, int direction) {
    require_open();
    // Parsed before leave_row, so a bad criterion raises its error without saving the pending
    // edit.
    Criterion c = parse_criterion(columns_, criteria);
    leave_row();
    std::int64_t n = static_cast<std::int64_t>(view_.size());
    std::int64_t step = direction == adSearchBackward ? -1 : 1;
    // With skip_records 0 the current row is tested too. From position 3, a skip of 1 backward
    // starts at 2.
    std::int64_t i = pos_ + skip_records * step;
    for (; i >= 0 && i < n; i += step)
        if (matches(columns_, c, cell(view_[i], c.column))) {
            pos_ = i;
            return;
        }
    // When nothing matches, the position moves off the rows: to EOF after a forward search and to
    // BOF after a backward one.
    pos_ = step > 0 ? n : -1;
}

// ---- changes

bool Recordset::updatable_column(std::size_t column) const {
    // Writes go to one table, that of the first column that has one, the same that base_table_sql
    // names. Computed columns and columns of other joined tables are not writable.
    const ColumnInfo& c = columns_[column];
    if (c.org_table.empty() || c.org_name.empty()) return false;
    for (const ColumnInfo& first : columns_)
        if (!first.org_table.empty()) return first.org_table == c.org_table && first.db == c.db;
    return false;
}

static std::string quote_name(std::string_view name) {
    std::string out = "`";
    for (char ch : name) {
        // A backtick inside a name is doubled, so a`b becomes `a``b` and the name cannot end
        // early.
        if (ch == '`') out += '`';
        out += ch;
    }
    return out + "`";
}

std::string Recordset::base_table_sql() const {
    // When no column comes from a table, as in SELECT 1 + 1, there is nothing to write to and an
    // error is raised.
    for (const ColumnInfo& c : columns_)
        if (!c.org_table.empty())
            return (c.db.empty() ? std::string() : quote_name(c.db) + ".") + quote_name(c.org_table);
    raise(ErrorValue::FeatureNotAvailable);
}

static detail::Param param_for(const ColumnInfo& c, const std::optional<std::string>& v) {
    detail::Param p;
    // A Param left as it was made stands for NULL.
    if (!v) return p;
    if (c.type == adBoolean || (c.server_type == MYSQL_TYPE_BIT)) {
        p.kind = detail::Param::Kind::Integer;
        // BIT text is raw bytes, so it is sent as the number those bytes form.
        p.integer = bits_value(*v);
        return p;
    }
    if (is_integer_type(c.type)) {
        long long i = 0;
        auto [ptr, ec] = std::from_chars(v->data(), v->data() + v->size(), i);
        // An integer too large for a signed 64-bit number, such as 18446744073709551615, is sent
        // as text instead.
        if (ec == std::errc() && ptr == v->data() + v->size()) {
            p.kind = detail::Param::Kind::Integer;
            p.integer = i;
            return p;
        }
    }
    p.kind = is_binary_type(c.type) ? detail::Param::Kind::Bytes : detail::Param::Kind::Text;
    p.text = *v;
    return p;
}

// The WHERE clause that finds `row` again: its primary key, or every comparable column.
static std::string locate_clause(const std::vector<ColumnInfo>& cols,
                                 const std::vector<std::optional<std::string>>& values,
                                 std::vector<detail::Param>& params) {
    std::vector<std::size_t> keys;
    for (std::size_t i = 0; i < cols.size(); ++i)
        if ((cols[i].flags & PRI_KEY_FLAG) && !cols[i].org_name.empty()) keys.push_back(i);
    // Without a primary key the row is known by its values. Floating-point columns are left out
    // because their text need not compare equal to the stored value, and long columns are left out
    // as well.
    if (keys.empty())
        for (std::size_t i = 0; i < cols.size(); ++i)
            if (!cols[i].org_name.empty() && cols[i].type != adSingle && cols[i].type != adDouble &&
                cols[i].type != adLongVarBinary && cols[i].type != adLongVarChar)
                keys.push_back(i);
    if (keys.empty()) raise(ErrorValue::FeatureNotAvailable);
    std::string where;
    // <=> also holds between two NULLs, where = would not, so a row with empty columns is still
    // found. The values are added behind those already in params, in the order of the question
    // marks.
    for (std::size_t k : keys) {
        if (!where.empty()) where += " AND ";
        where += quote_name(cols[k].org_name) + " <=> ?";
        params.push_back(param_for(cols[k], values[k]));
    }
    return where;
}

void Recordset::read_back_row(std::vector<Value>& row) {
    std::string where;
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        if (!(columns_[i].flags & PRI_KEY_FLAG) || columns_[i].org_name.empty()) continue;
        // Without a complete primary key the row cannot be named, so it is left as it was sent.
        if (!row[i]) return;
        if (!where.empty()) where += " AND ";
        where += quote_name(columns_[i].org_name) + " = '" + session_->escape(*row[i]) + "'";
    }
    if (where.empty()) return;
    std::string select;
    std::vector<std::size_t> cols;
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        // Only columns of the base table are asked for. cols remembers where each one belongs,
        // because the result has fewer columns than the row.
        if (!updatable_column(i)) continue;
        if (!select.empty()) select += ", ";
        select += quote_name(columns_[i].org_name);
        cols.push_back(i);
    }
    if (select.empty()) return;
    MYSQL_RES* res =
        session_->query("SELECT " + select + " FROM " + base_table_sql() + " WHERE " + where, nullptr);
    if (!res) return;
    if (MYSQL_ROW r = mysql_fetch_row(res)) {
        unsigned long* len = mysql_fetch_lengths(res);
        for (std::size_t k = 0; k < cols.size(); ++k) {
            if (r[k])
                row[cols[k]].emplace(r[k], len[k]);
            else
                row[cols[k]].reset();
        }
    }
    mysql_free_result(res);
}

void Recordset::AddNew() {
    require_open();
    if (LockType == adLockReadOnly) raise(ErrorValue::FeatureNotAvailable);
    // A previous edit or added row is saved before its buffer is overwritten.
    leave_row();
    edit_mode_ = adEditAdd;
    edit_values_.assign(columns_.size(), std::nullopt);
    edited_.assign(columns_.size(), false);
}

void Recordset::CancelUpdate() {
    require_open();
    // Nothing has reached the server and pos_ was not moved, so the row that was current before
    // AddNew is current again.
    edit_mode_ = adEditNone;
    edit_values_.clear();
    edited_.clear();
    append_column_ = SIZE_MAX;
}

void Recordset::Update() {
    require_open();
    if (edit_mode_ == adEditNone) return;
    if (!session_ || !session_->is_open()) raise(ErrorValue::InvalidConnection);
    std::string table = base_table_sql();
    std::vector<detail::Param> params;
    if (edit_mode_ == adEditAdd) {
        std::string names, marks;
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            // Columns that were not set are left out, so the server fills in their defaults. With
            // none set, the lists are empty and the row consists of defaults.
            if (!edited_[i] || !updatable_column(i)) continue;
            if (!names.empty()) {
                names += ", ";
                marks += ", ";
            }
            names += quote_name(columns_[i].org_name);
            marks += "?";
            params.push_back(param_for(columns_[i], edit_values_[i]));
        }
        auto outcome =
            session_->execute("INSERT INTO " + table + " (" + names + ") VALUES (" + marks + ")", params);
        std::vector<Value> row = edit_values_;
        // The generated key is filled in before read_back_row, which needs the primary key to find
        // the new row.
        for (std::size_t i = 0; i < columns_.size(); ++i)
            if ((columns_[i].flags & AUTO_INCREMENT_FLAG) && (!edited_[i] || !row[i]) &&
                outcome.insert_id != 0)
                row[i] = std::to_string(outcome.insert_id);
        // The row as the server stored it: defaults and conversions included. The insert has
        // been done; a failure to read it back leaves the values as they were sent.
        try {
            read_back_row(row);
        } catch (const vb::Error&) {
        }
        // The first free index, taken before added_ grows. The row goes to the end of the view and
        // becomes current, without applying sort or filter again.
        const std::size_t index = row_count();
        owned_[index] = std::move(row);
        ++added_;
        view_.push_back(index);
        pos_ = static_cast<std::int64_t>(view_.size()) - 1;
    } else {
        std::string sets;
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            if (!edited_[i] || !updatable_column(i)) continue;
            if (!sets.empty()) sets += ", ";
            sets += quote_name(columns_[i].org_name) + " = ?";
            params.push_back(param_for(columns_[i], edit_values_[i]));
        }
        if (!sets.empty()) {
            // The row is searched by its values before the edit, since the server still holds
            // those; this matters when the key itself was changed. The SET values are already in
            // params, so both parts follow the order of the statement.
            std::string where = locate_clause(columns_, row_values(edit_row_), params);
            auto outcome =
                session_->execute("UPDATE " + table + " SET " + sets + " WHERE " + where + " LIMIT 1", params);
            // By default MySQL counts changed rows, so setting the values a row already has also
            // gives 0. The error is therefore raised only when the session says that it counts the
            // rows found.
            if (outcome.affected == 0 && session_->found_rows())
                throw DatabaseError(row_not_located,
                                    "Row cannot be located for updating. Some values may have "
                                    "been changed since it was last read.",
                                    0, "HY000");
            owned_[edit_row_] = edit_values_;
        }
    }
    // Reached only on success. After an error the buffer and the mode stay, so the caller can
    // correct a value and call Update again, or cancel.
    edit_mode_ = adEditNone;
    edit_values_.clear();
    edited_.clear();
    append_column_ = SIZE_MAX;
}

void Recordset::Delete() {
    require_open();
    if (LockType == adLockReadOnly) raise(ErrorValue::FeatureNotAvailable);
    // A row not yet sent exists only in the buffer, so deleting it amounts to a cancel.
    if (edit_mode_ == adEditAdd) {
        CancelUpdate();
        return;
    }
    require_current();
    edit_mode_ = adEditNone;
    if (!session_ || !session_->is_open()) raise(ErrorValue::InvalidConnection);
    const std::size_t row = view_[pos_];
    std::vector<detail::Param> params;
    std::string where = locate_clause(columns_, row_values(row), params);
    auto outcome = session_->execute("DELETE FROM " + base_table_sql() + " WHERE " + where + " LIMIT 1", params);
    // A DELETE counts the rows it removed, so 0 means that the row was not found, whatever the
    // session counts for updates.
    if (outcome.affected == 0)
        throw DatabaseError(row_not_located,
                            "Row cannot be located for updating. Some values may have been "
                            "changed since it was last read.",
                            0, "HY000");
    // The row is marked, not removed, so the indexes of the other rows, and with them the
    // bookmarks, stay valid.
    if (deleted_.size() < row_count()) deleted_.resize(row_count(), false);
    deleted_[row] = true;
    // pos_ keeps its value and so points to the row that followed, or to EOF when the last row was
    // deleted.
    view_.erase(view_.begin() + pos_);
}

}  // namespace ado

namespace ado {

detail::Param parameter_value(int type, const vb::Variant& value, std::int64_t size, bool borrow) {
    // With borrow set, the result may point into value instead of copying it, so value must
    // outlive the parameter and stay unchanged.
    if (value.is_null() || value.is_empty() || value.is_missing()) return detail::Param{};
    if (type == adEmpty) {
        // The value's own type decides.
        if (value.is_boolean()) type = adBoolean;
        else if (value.is_date()) type = adDBTimeStamp;
        else if (value.is_byte_array()) type = adLongVarBinary;
        else if (value.is_string()) type = adVarWChar;
        else if (value.type() == vb::VarType::Currency) type = adNumeric;
        else if (value.type() == vb::VarType::Single || value.type() == vb::VarType::Double)
            type = adDouble;
        else if (value.is_number()) type = adBigInt;
        else raise(ErrorValue::DataConversion, "ADODB.Parameter");
    }
    detail::Param p;
    try {
        if (type == adBoolean) {
            p.kind = detail::Param::Kind::Integer;
            p.integer = value.to_bool() ? 1 : 0;
            return p;
        }
        if (is_integer_type(type)) {
            double d = value.to_double();
            if (!std::isfinite(d) || std::fabs(std::nearbyint(d)) >= 9.3e18) raise(ErrorValue::DataConversion, "ADODB.Parameter");
            p.kind = detail::Param::Kind::Integer;
            p.integer = static_cast<std::int64_t>(std::nearbyint(d));
            p.is_unsigned = type == adUnsignedTinyInt || type == adUnsignedSmallInt || type == adUnsignedInt ||
                            type == adUnsignedBigInt;
            // A negative number for an unsigned type is refused here instead of being
            // reinterpreted as a large one.
            if (p.is_unsigned && p.integer < 0) raise(ErrorValue::DataConversion, "ADODB.Parameter");
            return p;
        }
        if ((type == adNumeric || type == adCurrency) && value.type() == vb::VarType::Currency) {
            // As exact text: the server reads it into a decimal column without a double between.
            p.kind = detail::Param::Kind::Text;
            p.text = vb::currency_decimal_text(value.to_currency());
            return p;
        }
        if (is_real_type(type)) {
            p.kind = detail::Param::Kind::Double;
            p.real = value.to_double();
            if (type == adSingle) p.real = static_cast<double>(static_cast<float>(p.real));
            return p;
        }
        if (is_date_type(type) || type == adDate) {
            // stored_form needs a column to convert for; its type is the one thing that the date
            // path looks at. adDate is sent with both date and time.
            ColumnInfo c;
            c.type = type == adDate ? adDBTimeStamp : type;
            auto stored = stored_form(c, value);
            // A parameter says what it holds: a text that is no date is refused, not NULL.
            if (!stored) raise(ErrorValue::DataConversion, "ADODB.Parameter");
            p.kind = detail::Param::Kind::Text;
            p.text = std::move(*stored);
            return p;
        }
        if (is_binary_type(type)) {
            // Borrowing works only when the value already holds a byte array. Otherwise the
            // converted bytes are new and are kept in p.text.
            if (const vb::ByteArray* held = borrow ? value.get_if<vb::ByteArray>() : nullptr) {
                if (size > 0 && static_cast<std::int64_t>(held->size()) > size)
                    raise(ErrorValue::DataConversion, "ADODB.Parameter");
                p.kind = detail::Param::Kind::Bytes;
                if (!held->empty()) p.view = std::string_view(reinterpret_cast<const char*>(held->data()), held->size());
                return p;
            }
            vb::ByteArray bytes = value.to_bytes();
            if (size > 0 && static_cast<std::int64_t>(bytes.size()) > size)
                raise(ErrorValue::DataConversion, "ADODB.Parameter");
            p.kind = detail::Param::Kind::Bytes;
            p.text.assign(bytes.begin(), bytes.end());
            return p;
        }
        p.kind = detail::Param::Kind::Text;
        // A string can be borrowed as it is; other values are turned into text that the parameter
        // owns. A size above 0 limits both, and a longer value is refused, not cut.
        if (const std::string* held = borrow ? value.get_if<std::string>() : nullptr) p.view = *held;
        else p.text = value.to_string();
        if (size > 0 && static_cast<std::int64_t>(vb::Len(p.bytes())) > size)
            raise(ErrorValue::DataConversion, "ADODB.Parameter");
        return p;
    } catch (const vb::Error& e) {
        // Conversion errors of other kinds are changed into DataConversion, so callers have one
        // number to handle.
        if (e.number() == static_cast<int>(ErrorValue::DataConversion)) throw;
        raise(ErrorValue::DataConversion, "ADODB.Parameter");
    }
}

}  // namespace ado
