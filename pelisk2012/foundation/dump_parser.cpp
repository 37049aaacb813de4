#include "pelisk2012/foundation/dump_parser.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "pelisk2012/foundation/dump_format.h"

namespace pelisk::dump {

namespace {

bool name_char(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return std::isalnum(u) || c == '_' || c == '$' || u >= 0x80;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A name is at most 64 characters; a few times that in bytes is more than any name.
constexpr std::size_t longest_name = 256;

class Reader {
public:
    explicit Reader(std::string_view s) : s_(s) {}

    void blanks() {
        while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\t' || s_[p_] == '\n' || s_[p_] == '\r')) ++p_;
    }
    bool word(std::string_view w) {
        blanks();
        if (s_.size() - p_ < w.size()) return false;
        for (std::size_t i = 0; i < w.size(); ++i)
            if (std::toupper(static_cast<unsigned char>(s_[p_ + i])) != w[i]) return false;
        if (p_ + w.size() < s_.size() && name_char(s_[p_ + w.size()])) return false;
        p_ += w.size();
        return true;
    }
    bool words(std::initializer_list<std::string_view> ws) {
        const std::size_t at = p_;
        for (auto w : ws)
            if (!word(w)) {
                p_ = at;
                return false;
            }
        return true;
    }
    bool symbol(char c) {
        blanks();
        if (p_ < s_.size() && s_[p_] == c) {
            ++p_;
            return true;
        }
        return false;
    }
    // A name, bare or in back quotes; `quoted` tells which.
    bool name(std::string& out, bool* quoted = nullptr) {
        blanks();
        out.clear();
        if (quoted) *quoted = false;
        if (p_ < s_.size() && s_[p_] == '`') {
            for (std::size_t i = p_ + 1; i < s_.size(); ++i) {
                if (s_[i] == '`') {
                    if (i + 1 < s_.size() && s_[i + 1] == '`') {
                        out += '`';
                        ++i;
                        continue;
                    }
                    p_ = i + 1;
                    if (quoted) *quoted = true;
                    return !out.empty() && out.size() <= longest_name;
                }
                out += s_[i];
                if (out.size() > longest_name) return false;
            }
            return false;
        }
        std::size_t e = p_;
        while (e < s_.size() && name_char(s_[e])) ++e;
        if (e == p_ || e - p_ > longest_name) return false;
        out.assign(s_.substr(p_, e - p_));
        p_ = e;
        return true;
    }
    // The statement ends here: only its ";" is left.
    bool end() {
        blanks();
        if (p_ + 1 != s_.size() || s_[p_] != ';') return false;
        p_ = s_.size();
        return true;
    }
    // One value in a form the dump writes.
    bool value(Value& v) {
        blanks();
        if (p_ >= s_.size()) return false;
        const char c = s_[p_];
        if (c == '\'') return text(v);
        // The server reads "0x" only in lower case ("0X41" is no value).
        if (c == '0' && p_ + 1 < s_.size() && s_[p_ + 1] == 'x') return binary(v);
        if (c == '-' || (c >= '0' && c <= '9')) return number(v);
        if (word("NULL")) {
            v.kind = Value::Kind::Null;
            v.written = {};
            return true;
        }
        // Boolean fields, as the first versions wrote them.
        const bool is_true = word("TRUE");
        if (is_true || word("FALSE")) {
            v.kind = Value::Kind::Number;
            v.written = is_true ? "1" : "0";
            return true;
        }
        return false;
    }
    // Skips what stands between here and the ")" that closes a group opened before, over
    // quoted texts and names and inner groups. Stops at a "," of the group itself when
    // `at_comma` (left unread), or at the ")" (read). False at the end of the statement or
    // at a comment, which no dump writes inside a statement.
    bool skip_in_group(bool at_comma) {
        int depth = 0;
        closed_ = false;
        for (; plain(); ++p_) {
            const char c = s_[p_];
            if (c == ',' && depth == 0 && at_comma) return true;
            if (c == '(') ++depth;
            if (c == ')' && depth-- == 0) {
                ++p_;
                closed_ = true;
                return true;
            }
        }
        return false;
    }
    // Skips to the final ";" over quoted texts and names.
    bool rest() {
        for (; plain(); ++p_)
            if (s_[p_] == ';') return end();
        return false;
    }
    // Whether the last skip_in_group ended at the group's ")".
    bool closed() const { return closed_; }
    // A table's options up to the final ";": the table type and the default character set
    // they name (empty when they name none); the rest is passed over.
    bool table_options(std::string& engine, std::string& charset) {
        engine.clear();
        charset.clear();
        for (;;) {
            blanks();
            if (p_ >= s_.size()) return false;
            if (s_[p_] == ';') return end();
            if (word("ENGINE") || word("TYPE")) {
                symbol('=');
                if (!name(engine)) return false;
            } else if (word("CHARSET") || words({"CHARACTER", "SET"})) {
                symbol('=');
                if (!name(charset)) return false;
            } else if (!token()) {
                return false;
            }
        }
    }

private:
    // Passes over one word, quoted text or sign; false at a comment or a quote left open.
    bool token() {
        const char c = s_[p_];
        if (c == '\'' || c == '"' || c == '`') return skip_quoted(c);
        if (comment_at(p_)) return false;
        if (!name_char(c)) {
            ++p_;
            return true;
        }
        while (p_ < s_.size() && name_char(s_[p_])) ++p_;
        return true;
    }
    // Moves over quoted texts and names to the next character outside them; false at the end
    // of the statement, at a quote left open or at a comment.
    bool plain() {
        while (p_ < s_.size()) {
            const char c = s_[p_];
            if (c != '\'' && c != '"' && c != '`') return !comment_at(p_);
            if (!skip_quoted(c)) return false;
        }
        return false;
    }
    bool comment_at(std::size_t i) const {
        const char c = s_[i];
        return c == '#' || (c == '/' && i + 1 < s_.size() && s_[i + 1] == '*') ||
               (c == '-' && i + 1 < s_.size() && s_[i + 1] == '-');
    }
    bool skip_quoted(char q) {
        for (std::size_t i = p_ + 1; i < s_.size(); ++i) {
            if (s_[i] == '\\' && q != '`') {
                ++i;
            } else if (s_[i] == q) {
                if (i + 1 < s_.size() && s_[i + 1] == q) {
                    ++i;
                    continue;
                }
                p_ = i + 1;
                return true;
            }
        }
        return false;
    }
    // A quoted text, checked whole; decode() reads its escapes.
    bool text(Value& v) {
        for (std::size_t i = p_ + 1; i < s_.size(); ++i) {
            const char c = s_[i];
            if (c == '\\') {
                if (++i >= s_.size()) return false;
            } else if (c == '\'') {
                if (i + 1 < s_.size() && s_[i + 1] == '\'') {
                    ++i;
                    continue;
                }
                v.kind = Value::Kind::Text;
                v.written = s_.substr(p_ + 1, i - (p_ + 1));
                p_ = i + 1;
                return true;
            }
        }
        return false;
    }
    bool binary(Value& v) {
        std::size_t e = p_ + 2;
        while (e < s_.size() && hex_digit(s_[e]) >= 0) ++e;
        const std::size_t digits = e - (p_ + 2);
        if (digits == 0 || (e < s_.size() && name_char(s_[e]))) return false;
        v.kind = Value::Kind::Binary;
        v.written = s_.substr(p_ + 2, digits);
        p_ = e;
        return true;
    }
    // A number without quotes: the server reads it as a number of its own type (an integer,
    // a decimal, a double) and only then as the column's, which a text of the same digits
    // does not always give ("+.5", "-0", "1e3", "007" differ in a text column). No dump
    // writes one but True and False; only a whole number in the form the server itself
    // would give back is taken, and it is bound as that integer.
    bool number(Value& v) {
        std::size_t e = p_;
        const bool negative = s_[e] == '-';
        if (negative) ++e;
        const std::size_t first = e;
        while (e < s_.size() && s_[e] >= '0' && s_[e] <= '9') ++e;
        const std::size_t digits = e - first;
        if (digits == 0 || (digits > 1 && s_[first] == '0') || (negative && s_[first] == '0')) return false;
        if (e < s_.size() && (s_[e] == '.' || name_char(s_[e]))) return false;
        // Beyond 64 bits the server reads a decimal: not a whole number of any column.
        const std::string_view n = s_.substr(first, digits);
        const std::string_view most = negative ? "9223372036854775808" : "18446744073709551615";
        if (n.size() > most.size() || (n.size() == most.size() && n > most)) return false;
        v.kind = Value::Kind::Number;
        v.written = s_.substr(p_, e - p_);
        p_ = e;
        return true;
    }

    std::string_view s_;
    std::size_t p_ = 0;
    bool closed_ = false;
};

bool fail(std::string& why, const char* text) {
    why = text;
    return false;
}

// A name that the list has twice. Sorted, not compared pair by pair: a file may name tens of
// thousands, and a restore costs about the time its file takes to read.
bool repeated(const std::vector<std::string>& names) {
    std::vector<std::string_view> sorted(names.begin(), names.end());
    std::sort(sorted.begin(), sorted.end());
    return std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end();
}

// No dump holds more: a page of rows is read back as one statement whose every value is bound
// (Backup writes no more), and a table of more columns could not have one row written.
constexpr const char* too_many_values = "mais valores num comando do que uma cópia de segurança contém";
constexpr const char* too_many_columns = "mais colunas do que uma tabela de uma cópia de segurança tem";

bool insert(Reader& r, Statement& out, std::string& why) {
    out.kind = Kind::Insert;
    if (!r.name(out.name)) return fail(why, "nome de tabela inválido");
    if (r.symbol('(')) {
        std::string c;
        do {
            if (!r.name(c)) return fail(why, "nome de coluna inválido");
            if (out.columns.size() == dump_values_per_statement) return fail(why, too_many_columns);
            out.columns.push_back(c);
        } while (r.symbol(','));
        if (!r.symbol(')')) return fail(why, "lista de colunas incompleta");
        if (repeated(out.columns)) return fail(why, "coluna repetida");
    }
    if (!r.word("VALUES")) return fail(why, "INSERT sem VALUES");
    std::size_t used = 0;
    out.width = out.columns.size();
    do {
        if (!r.symbol('(')) return fail(why, "linha de valores inválida");
        std::size_t in_row = 0;
        do {
            if (used == dump_values_per_statement) return fail(why, too_many_values);
            if (used == out.values.size()) out.values.emplace_back();
            if (!r.value(out.values[used])) return fail(why, "valor que uma cópia de segurança não contém");
            ++used;
            ++in_row;
        } while (r.symbol(','));
        if (!r.symbol(')')) return fail(why, "linha de valores inválida");
        if (out.width == 0) out.width = in_row;
        if (in_row != out.width) {
            why = "a linha " + std::to_string(out.rows + 1) + " da tabela `" + out.name + "` tem " +
                  std::to_string(in_row) + (in_row == 1 ? " valor" : " valores") +
                  (out.columns.empty() ? ", e a primeira tem " : " para ") + std::to_string(out.width) +
                  (out.columns.empty() ? "" : (out.width == 1 ? " coluna" : " colunas"));
            return false;
        }
        ++out.rows;
    } while (r.symbol(','));
    out.values.resize(used);
    if (!r.end()) return fail(why, "texto depois dos valores");
    return true;
}

// The words that open a table's element that is no column.
bool key_word(std::string_view w) {
    static constexpr std::string_view words[] = {"PRIMARY", "KEY",   "UNIQUE", "INDEX",  "CONSTRAINT",
                                                 "FOREIGN", "FULLTEXT", "SPATIAL", "CHECK", "PERIOD"};
    std::string u(w);
    for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return std::find(std::begin(words), std::end(words), u) != std::end(words);
}

bool create_table(Reader& r, Statement& out, std::string& why) {
    out.kind = Kind::CreateTable;
    r.words({"IF", "NOT", "EXISTS"});
    if (!r.name(out.name)) return fail(why, "nome de tabela inválido");
    if (!r.symbol('(')) return fail(why, "estrutura de tabela inválida");
    std::string n;
    for (;;) {
        bool quoted = false;
        if (!r.name(n, &quoted)) return fail(why, "estrutura de tabela inválida");
        if (quoted || !key_word(n)) {
            if (out.columns.size() == dump_values_per_statement) return fail(why, too_many_columns);
            out.columns.push_back(n);
        }
        if (!r.skip_in_group(true)) return fail(why, "estrutura de tabela inválida");
        if (r.closed()) break;
        r.symbol(',');
    }
    if (out.columns.empty()) return fail(why, "tabela sem colunas");
    if (repeated(out.columns)) return fail(why, "coluna repetida");
    // The table's options are not used (the structure is the program's own), only looked at
    // for what tells a dump of the first versions.
    if (!r.table_options(out.engine, out.charset)) return fail(why, "estrutura de tabela inválida");
    return true;
}

bool create_view(Reader& r, Statement& out, std::string& why) {
    std::string n;
    r.words({"OR", "REPLACE"});
    if (r.word("ALGORITHM") && !(r.symbol('=') && r.name(n))) return fail(why, "visão inválida");
    if (r.word("DEFINER")) {
        if (!r.symbol('=') || !r.name(n)) return fail(why, "visão inválida");
        if (r.symbol('@') && !r.name(n)) return fail(why, "visão inválida");
    }
    if (r.words({"SQL", "SECURITY"}) && !r.name(n)) return fail(why, "visão inválida");
    if (!r.word("VIEW")) return fail(why, "comando que uma cópia de segurança não contém");
    out.kind = Kind::CreateView;
    r.words({"IF", "NOT", "EXISTS"});
    if (!r.name(out.name)) return fail(why, "nome de visão inválido");
    // Its text is not read: the view is the program's own.
    if (!r.rest()) return fail(why, "visão inválida");
    return true;
}

}  // namespace

bool Outside::take(std::string_view bytes) {
    if (why_) return false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        // A byte-order mark before the first line is no part of it (the restore's reader
        // drops it); the first bytes of a file that only look like one are its text.
        if (mark_ < 3) {
            static constexpr char mark[] = "\xEF\xBB\xBF";
            if (c == mark[mark_]) {
                ++mark_;
                continue;
            }
            const std::uint8_t held = mark_;
            mark_ = 3;
            for (std::uint8_t k = 0; k < held; ++k)
                if (!take_one(mark[k])) return false;
        }
        if (!take_one(c)) return false;
    }
    return true;
}

bool Outside::take_one(char c) {
    if (c == '\0') {
        why_ = "há um byte nulo, que uma cópia de segurança não contém";
        return false;
    }
    if (c == '\n' && after_cr_) {
        // The LF of a CR LF: its line ended at the CR.
        after_cr_ = false;
        if (ended_outside_) ++bytes_;
        else if (joint_grows_) ++joint_;
        joint_grows_ = false;
    } else if (c == '\r' || c == '\n') {
        line_ended();
        after_cr_ = c == '\r';
    } else {
        after_cr_ = false;
        joint_grows_ = false;
        if (line_ == Line::Start) {
            if (in_statement_) {
                // The next line of the statement: the break before it is the statement's.
                statement_ += joint_;
                joint_ = 0;
                quote_at_line_ = quote_;
                line_ = Line::Statement;
            } else if ((c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z')) {
                in_statement_ = true;
                first_line_ = true;
                statement_ = joint_ = 0;
                quote_ = quote_at_line_ = 0;
                escaped_ = in_block_ = false;
                line_ = Line::Statement;
            } else {
                line_ = Line::Outside;
            }
        }
        if (line_ == Line::Outside) {
            ++bytes_;
        } else {
            ++statement_;
            ++line_size_;
            if (head_size_ < sizeof head_) head_[head_size_++] = c;
            if (c != ' ' && c != '\t') last_ = c;
            follow_quotes(c, quote_, escaped_);
        }
    }
    if (statement_ > limit_) {
        why_ = too_long_statement;
        return false;
    }
    if (lines_ > dump_outside_lines || bytes_ > dump_outside_bytes) {
        why_ = too_much_outside;
        return false;
    }
    return true;
}

void Outside::line_ended() {
    joint_grows_ = false;
    ended_outside_ = line_ == Line::Outside || (line_ == Line::Start && !in_statement_);
    if (ended_outside_) {
        ++lines_;
        ++bytes_;
    } else {
        if (line_ == Line::Start) {
            // An empty line of the statement.
            statement_ += joint_;
            joint_ = 0;
            quote_at_line_ = quote_;
        }
        // A line after the first that opens or closes a routine's block, outside quotes.
        const auto head_is = [&](const char* word, std::size_t n) {
            if (head_size_ < n) return false;
            for (std::size_t k = 0; k < n; ++k)
                if ((head_[k] >= 'a' && head_[k] <= 'z' ? head_[k] - 32 : head_[k]) != word[k]) return false;
            return true;
        };
        if (!first_line_ && quote_at_line_ == 0) {
            if (head_is("BEGIN", 5)) in_block_ = true;
            else if (line_size_ == 4 && head_is("END;", 4)) in_block_ = false;
        }
        if (!in_block_ && last_ == ';') {
            in_statement_ = false;
            statement_ = joint_ = 0;
        } else {
            // Joined to the next line by one character, or by the file's own break inside a
            // quoted text (a CR LF is two).
            joint_ = 1;
            joint_grows_ = quote_ != 0;
        }
        first_line_ = false;
    }
    line_ = Line::Start;
    last_ = 0;
    head_size_ = line_size_ = 0;
}

std::size_t Value::decode(char* out) const {
    const std::string_view s = written;
    std::size_t n = 0;
    switch (kind) {
    case Kind::Null: return 0;
    case Kind::Number:
        // Already in place when `out` is the value's own.
        if (out != s.data()) std::copy(s.begin(), s.end(), out);
        return s.size();
    case Kind::Binary: {
        std::size_t i = 0;
        // An odd count has an implied 0 in front, as the server reads it.
        if (s.size() % 2) out[n++] = static_cast<char>(hex_digit(s[i++]));
        for (; i < s.size(); i += 2) out[n++] = static_cast<char>(hex_digit(s[i]) * 16 + hex_digit(s[i + 1]));
        return n;
    }
    case Kind::Text: break;
    }
    // Only escapes and doubled quotes are shorter than what they stand for; the runs between
    // them are moved along as a whole.
    std::size_t run = 0;
    const auto flush = [&](std::size_t to) {
        if (to > run && out + n != s.data() + run) std::memmove(out + n, s.data() + run, to - run);
        n += to - run;
    };
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c != '\\' && c != '\'') continue;
        flush(i);
        ++i;  // the quote doubled, or the escaped character
        if (c == '\'') {
            out[n++] = '\'';
        } else {
            switch (s[i]) {
            case '0': out[n++] = '\0'; break;
            case 'b': out[n++] = '\b'; break;
            case 'n': out[n++] = '\n'; break;
            case 'r': out[n++] = '\r'; break;
            case 't': out[n++] = '\t'; break;
            case 'Z': out[n++] = '\x1a'; break;
            // The server keeps the backslash of these two (they are wildcards in LIKE).
            case '%': out[n++] = '\\', out[n++] = '%'; break;
            case '_': out[n++] = '\\', out[n++] = '_'; break;
            default: out[n++] = s[i]; break;
            }
        }
        run = i + 1;
    }
    flush(s.size());
    return n;
}

std::string Value::bytes() const {
    std::string out(written.size(), '\0');
    out.resize(decode(out.data()));
    return out;
}

bool parse(std::string_view sql, Statement& out, std::string& why) {
    out.name.clear();
    out.flag = false;
    out.columns.clear();
    out.rows = 0;
    out.width = 0;
    out.engine.clear();
    out.charset.clear();
    Reader r(sql);
    if (r.words({"INSERT", "INTO"})) return insert(r, out, why);
    if (r.word("SET")) {
        if (r.word("FOREIGN_KEY_CHECKS")) {
            out.kind = Kind::SetForeignKeyChecks;
            if (!r.symbol('=')) return fail(why, "SET inválido");
            if (r.word("1")) out.flag = true;
            else if (!r.word("0")) return fail(why, "SET inválido");
            return r.end() || fail(why, "SET inválido");
        }
        if (r.word("SQL_MODE")) {
            out.kind = Kind::SetSqlMode;
            // Only the modes a dump sets for its rows; a mode that would change how the file's
            // texts end (NO_BACKSLASH_ESCAPES, ANSI_QUOTES…) is no dump's.
            Value v;
            if (!r.symbol('=') || !r.value(v) || v.kind != Value::Kind::Text) return fail(why, "SET inválido");
            const std::string mode = v.bytes();
            if (!mode.empty() && mode != "NO_AUTO_VALUE_ON_ZERO")
                return fail(why, "modo SQL que uma cópia de segurança não usa");
            out.flag = !mode.empty();
            return r.end() || fail(why, "SET inválido");
        }
        return fail(why, "SET que uma cópia de segurança não contém");
    }
    if (r.word("COMMIT")) {
        out.kind = Kind::Commit;
        return r.end() || fail(why, "COMMIT inválido");
    }
    if (r.words({"UNLOCK", "TABLES"})) {
        out.kind = Kind::Unlock;
        return r.end() || fail(why, "UNLOCK inválido");
    }
    if (r.words({"LOCK", "TABLES"})) {
        out.kind = Kind::Lock;
        return (r.name(out.name) && r.word("WRITE") && r.end()) || fail(why, "LOCK inválido");
    }
    if (r.word("DROP")) {
        if (r.word("TABLE")) out.kind = Kind::DropTable;
        else if (r.word("VIEW")) out.kind = Kind::DropView;
        else return fail(why, "DROP que uma cópia de segurança não contém");
        return (r.words({"IF", "EXISTS"}) && r.name(out.name) && r.end()) || fail(why, "DROP inválido");
    }
    if (r.words({"ALTER", "TABLE"})) {
        out.kind = Kind::AlterKeys;
        if (!r.name(out.name)) return fail(why, "ALTER inválido");
        if (r.word("ENABLE")) out.flag = true;
        else if (!r.word("DISABLE")) return fail(why, "ALTER que uma cópia de segurança não contém");
        return (r.word("KEYS") && r.end()) || fail(why, "ALTER inválido");
    }
    if (r.word("CREATE")) {
        if (r.word("TABLE")) return create_table(r, out, why);
        return create_view(r, out, why);
    }
    return fail(why, "comando que uma cópia de segurança não contém");
}

}  // namespace pelisk::dump
