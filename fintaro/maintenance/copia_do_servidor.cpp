/*
 * Reads the SQL text that mariadb-dump or mysqldump writes, plain or gzip, into a list of tables
 * with their columns, and hands their rows over one INSERT at a time. Bytes come from a source
 * function, are unpacked in pieces, cut into lines, gathered into statements and then parsed value
 * by value. Errors travel back as message texts, an empty one meaning success, and the first one
 * ends the parsing. A table's structure must come before its rows, and only the check at the end
 * of the text can tell a complete copy from a cut one.
 */
#include "fintaro/maintenance/copia_do_servidor.h"

#include <zlib.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "pelisk2012/foundation/dump_parser.h"

namespace fintaro {

namespace {

bool branco(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Returns a view into the same text, with nothing copied, so it lives no longer than the text it
// was cut from.
std::string_view aparado(std::string_view s) {
    while (!s.empty() && branco(s.front())) s.remove_prefix(1);
    while (!s.empty() && branco(s.back())) s.remove_suffix(1);
    return s;
}

// Tests a prefix without regard to case. The casts are needed because toupper is undefined for
// negative values, which bytes above 127 can be in a char.
bool comeca(std::string_view s, std::string_view inicio) {
    if (s.size() < inicio.size()) return false;
    for (std::size_t i = 0; i < inicio.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(s[i])) != std::toupper(static_cast<unsigned char>(inicio[i])))
            return false;
    return true;
}

// The tool's lines before its statements: the sandbox mark of recent versions, then its name.
constexpr std::string_view MarcaSandbox = "/*M!999999\\- enable the sandbox mode */";
constexpr std::string_view CabecalhoMariaDb = "-- MariaDB dump ";
constexpr std::string_view CabecalhoMySql = "-- MySQL dump ";
constexpr std::string_view Completo = "-- Dump completed";

// Reads a statement's text left to right: names, words, values.
class Leitor {
public:
    // Keeps a view and not a copy: the text must outlive the reader.
    explicit Leitor(std::string_view s) : s_(s) {}
    bool fim() {
        pular();
        return i_ >= s_.size();
    }
    // Skips blanks and looks at the next character without taking it, so a caller can choose a
    // path before consuming anything.
    bool ver(char c) {
        pular();
        return i_ < s_.size() && s_[i_] == c;
    }
    bool tomar(char c) {
        if (!ver(c)) return false;
        ++i_;
        return true;
    }
    // A word of letters (INSERT, INTO, VALUES, NULL), in any case.
    bool palavra(std::string_view w) {
        pular();
        // A word that does not match leaves the reader at its start, so callers can try several in
        // a row. The character after it is checked too: SET matches "SET x" but not "SETTING".
        if (!comeca(s_.substr(i_), w)) return false;
        const std::size_t depois = i_ + w.size();
        if (depois < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[depois])) || s_[depois] == '_'))
            return false;
        i_ = depois;
        return true;
    }
    // A name between backquotes (`` is one backquote), or a bare one.
    std::optional<std::string> nome() {
        // For example `a``b` gives a`b. A quoted name that never closes and an empty bare name
        // both give no value.
        pular();
        std::string n;
        if (i_ < s_.size() && s_[i_] == '`') {
            for (++i_; i_ < s_.size(); ++i_) {
                if (s_[i_] != '`') {
                    n += s_[i_];
                } else if (i_ + 1 < s_.size() && s_[i_ + 1] == '`') {
                    n += '`';
                    ++i_;
                } else {
                    ++i_;
                    return n;
                }
            }
            return std::nullopt;
        }
        while (i_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[i_])) || s_[i_] == '_' || s_[i_] == '$'))
            n += s_[i_++];
        if (n.empty()) return std::nullopt;
        return n;
    }
    // One value as the tool writes it: NULL, a quoted text with backslash escapes, a number,
    // or 0x… bytes. False for anything else.
    bool valor(std::optional<std::string>& v) {
        pular();
        if (palavra("NULL")) {
            // NULL is an optional without a value, which keeps it apart from the empty text ''.
            v.reset();
            return true;
        }
        if (i_ >= s_.size()) return false;
        const char c = s_[i_];
        if (c == '\'') return texto(v);
        // Must be tried before the number: numero would take the 0 of 0xFF and stop at the x.
        if (c == '0' && i_ + 1 < s_.size() && (s_[i_ + 1] == 'x' || s_[i_ + 1] == 'X')) return hexadecimal(v);
        if (c == '-' || c == '+' || std::isdigit(static_cast<unsigned char>(c))) return numero(v);
        return false;
    }
    // The offset into the text given to the constructor, for callers that go on with the rest by
    // other means.
    std::size_t posicao() const { return i_; }

private:
    void pular() {
        while (i_ < s_.size() && branco(s_[i_])) ++i_;
    }
    // Starts on the opening quote and ends just after the closing one. The value is set only when
    // the closing quote is found; a text that runs out returns false.
    bool texto(std::optional<std::string>& v) {
        std::string t;
        for (++i_; i_ < s_.size(); ++i_) {
            const char c = s_[i_];
            if (c == '\\') {
                // A backslash as the last character escapes nothing, so the text is refused as
                // unfinished.
                if (++i_ >= s_.size()) return false;
                switch (s_[i_]) {
                case '0': t += '\0'; break;
                case 'b': t += '\b'; break;
                case 'n': t += '\n'; break;
                case 'r': t += '\r'; break;
                case 't': t += '\t'; break;
                case 'Z': t += '\x1a'; break;
                // The server keeps these two escapes as written (they matter to LIKE only).
                case '%': t += "\\%"; break;
                case '_': t += "\\_"; break;
                // Any other escaped character stands for itself, which covers the quotes and the
                // backslash.
                default: t += s_[i_]; break;
                }
            } else if (c == '\'') {
                // Two quotes together are one quote of the text; a single one closes it.
                if (i_ + 1 < s_.size() && s_[i_ + 1] == '\'') {
                    t += '\'';
                    ++i_;
                } else {
                    ++i_;
                    v = std::move(t);
                    return true;
                }
            } else {
                t += c;
            }
        }
        return false;
    }
    bool hexadecimal(std::optional<std::string>& v) {
        i_ += 2;
        std::string b;
        auto digito = [](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            return -1;
        };
        const std::size_t inicio = i_;
        while (i_ < s_.size() && digito(s_[i_]) >= 0) ++i_;
        const std::size_t n = i_ - inicio;
        // Two digits make a byte, so an odd count or a bare 0x is refused. 0xFF80 gives two bytes,
        // the first being 15 * 16 + 15 = 255.
        if (n == 0 || n % 2 != 0) return false;
        for (std::size_t k = inicio; k < i_; k += 2)
            b += static_cast<char>(digito(s_[k]) * 16 + digito(s_[k + 1]));
        v = std::move(b);
        return true;
    }
    // Digits with a sign, a point and an exponent as the server writes them; kept as written.
    bool numero(std::optional<std::string>& v) {
        // The number stays text, so a decimal such as 7260.00 loses neither digits nor its
        // trailing zeros to a conversion.
        const std::size_t inicio = i_;
        if (s_[i_] == '-' || s_[i_] == '+') ++i_;
        auto digitos = [&] {
            const std::size_t k = i_;
            while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) ++i_;
            return i_ > k;
        };
        if (!digitos()) return false;
        if (i_ < s_.size() && s_[i_] == '.') {
            ++i_;
            // The result is ignored on purpose of the grammar: "5." passes, while digits are
            // required before the point and after an exponent's e.
            digitos();
        }
        if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
            ++i_;
            if (i_ < s_.size() && (s_[i_] == '-' || s_[i_] == '+')) ++i_;
            if (!digitos()) return false;
        }
        v = std::string(s_.substr(inicio, i_ - inicio));
        return true;
    }

    std::string_view s_;
    std::size_t i_ = 0;
};

// The column names of a table's structure: each definition line begins with its name between
// backquotes; the keys' lines begin with a word.
std::optional<std::vector<std::string>> colunas_da_estrutura(std::string_view corpo) {
    // Works line by line from the first parenthesis on, so it needs the line breaks of the
    // statement kept. A line such as "`C_NOME` varchar(50)," gives C_NOME; "PRIMARY KEY
    // (`C_CODCTA`)" and the closing parenthesis are passed over.
    std::vector<std::string> colunas;
    const std::size_t abre = corpo.find('(');
    if (abre == std::string_view::npos) return std::nullopt;
    std::string_view resto = corpo.substr(abre + 1);
    while (!resto.empty()) {
        const std::size_t fim = resto.find('\n');
        std::string_view linha = aparado(resto.substr(0, fim));
        resto = fim == std::string_view::npos ? std::string_view() : resto.substr(fim + 1);
        if (linha.empty() || linha.front() != '`') continue;
        Leitor l(linha);
        auto n = l.nome();
        if (!n) return std::nullopt;
        colunas.push_back(std::move(*n));
    }
    // A table without a single column name counts as unreadable, since its rows could not be
    // checked against anything.
    if (colunas.empty()) return std::nullopt;
    return colunas;
}

std::string recusada(const std::string& porque) {
    return "O arquivo não é uma cópia completa feita pelo mariadb-dump: " + porque;
}

constexpr std::string_view Incompleto =
    "O arquivo compactado está incompleto (a cópia foi interrompida ou o arquivo foi cortado).";

// The text of the file's bytes handed to `receber` a piece at a time: a gzip stream unpacked
// (refused when cut, when its check fails or when more follows it), any other bytes as they
// are. What the file's packing says goes before what `receber` said of the text: a damaged
// stream can unpack to nonsense first, so the stream is read to its end either way.
std::string desempacotar(const FonteDaCopia& fonte, const std::function<std::string(std::string_view)>& receber,
                        bool so_texto = false) {
    std::vector<char> entrada(std::size_t(1) << 16);
    // Returns 0 both at the end of the file and on a failure, so a caller must look at `erro` to
    // tell them apart. `desde` leaves the bytes already in the buffer in place.
    auto ler = [&](std::string& erro, std::size_t desde = 0) -> std::size_t {
        const long long n = fonte(entrada.data() + desde, entrada.size() - desde);
        if (n < 0) {
            erro = std::string("O arquivo não pôde ser lido (") + std::strerror(errno) + ").";
            return 0;
        }
        return static_cast<std::size_t>(n);
    };
    std::string erro, do_texto;
    auto entregar = [&](std::string_view pedaco) {
        // After the first complaint about the text nothing more is handed over, though a gzip
        // stream goes on being unpacked.
        if (do_texto.empty() && !pedaco.empty()) do_texto = receber(pedaco);
    };
    // Two bytes tell a gzip stream, whatever pieces the file comes in.
    std::size_t n = 0;
    // A source may return fewer bytes than asked, even one at a time, so reading goes on until two
    // are there or the file ends. `lidos` starts at 1 only to enter the loop.
    for (std::size_t lidos = 1; n < 2 && lidos > 0; n += lidos) {
        lidos = ler(erro, n);
        if (!erro.empty()) return erro;
    }
    if (so_texto || n < 2 || static_cast<unsigned char>(entrada[0]) != 0x1f || static_cast<unsigned char>(entrada[1]) != 0x8b) {
        // Plain bytes have no check of their own to finish, so reading stops at the first
        // complaint.
        while (n > 0 && do_texto.empty()) {
            entregar(std::string_view(entrada.data(), n));
            n = ler(erro);
            if (!erro.empty()) return erro;
        }
        return do_texto;
    }
    z_stream z{};
    // 16 + the window: a gzip stream, its header and its check of the data read by zlib.
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return "O arquivo compactado não pôde ser lido.";
    // The bytes read for the test above are the stream's beginning and go to zlib first.
    z.next_in = reinterpret_cast<Bytef*>(entrada.data());
    z.avail_in = static_cast<uInt>(n);
    bool acabou = false;
    std::vector<char> saida(std::size_t(1) << 16);
    for (;;) {
        // The buffer is refilled only once zlib has used all of it, as refilling earlier would
        // overwrite input still waiting. A read of 0 marks the end, and the source is not asked
        // again.
        if (z.avail_in == 0 && !acabou) {
            n = ler(erro);
            if (!erro.empty()) break;
            acabou = n == 0;
            z.next_in = reinterpret_cast<Bytef*>(entrada.data());
            z.avail_in = static_cast<uInt>(n);
        }
        z.next_out = reinterpret_cast<Bytef*>(saida.data());
        z.avail_out = static_cast<uInt>(saida.size());
        const int r = inflate(&z, Z_NO_FLUSH);
        // What was unpacked in this round is handed over before the output buffer is used again;
        // the view is good only during that call.
        const std::size_t feito = saida.size() - z.avail_out;
        entregar(std::string_view(saida.data(), feito));
        if (r == Z_STREAM_END) {
            // What follows the stream (a second one, as "cat a.gz b.gz" leaves) is no copy of
            // the tool's.
            if (z.avail_in == 0 && !acabou) {
                n = ler(erro);
                if (!erro.empty()) break;
                z.avail_in = static_cast<uInt>(n);
            }
            if (z.avail_in != 0) erro = "O arquivo compactado tem dados depois do fim da cópia.";
            break;
        }
        if (r != Z_OK && r != Z_BUF_ERROR) {
            erro = "O arquivo compactado está danificado (" + std::string(z.msg ? z.msg : "erro do zlib") + ").";
            break;
        }
        // Nothing more to read and nothing more unpacked: the stream stops short of its end.
        if (acabou && z.avail_in == 0 && (r == Z_BUF_ERROR || z.avail_out != 0)) {
            // A full output buffer alone does not prove a cut, since zlib may still hold bytes to
            // give; the loop then runs once more with an empty buffer.
            erro = std::string(Incompleto);
            break;
        }
    }
    // Errors inside the loop leave it by break and not by return, so that zlib's memory is
    // released here.
    inflateEnd(&z);
    return erro.empty() ? do_texto : erro;
}

// The statements of the tool's text, fed a line at a time.
class Leitura {
public:
    // Both arguments are kept as references and must outlive this object.
    Leitura(CopiaDoServidor& copia, const LinhasDaCopia& entregar) : copia_(copia), entregar_(entregar) {}

    std::string linha(std::string_view linha) {
        // Counted before anything else, blank lines and comments included, so the numbers in
        // messages match the file's lines from 1.
        ++numero_linha_;
        if (numero_linha_ == 1 && linha.starts_with("\xEF\xBB\xBF")) linha.remove_prefix(3);
        if (!linha.empty() && linha.back() == '\r') linha.remove_suffix(1);
        // Comments, blank lines and DELIMITER have a meaning of their own only between statements;
        // inside one, the line belongs to its text.
        if (!no_comando_) {
            const std::string_view a = aparado(linha);
            if (a.empty()) return {};
            if (numero_linha_ == 1 && a.starts_with(MarcaSandbox)) return {};
            if (a.starts_with("--")) {
                // The line was trimmed, so the marks are trimmed as well: they end in a space that
                // a bare header line would have lost.
                if (!cabecalho_ && (a.starts_with(aparado(CabecalhoMariaDb)) || a.starts_with(aparado(CabecalhoMySql))))
                    cabecalho_ = true;
                // From "-- Host: localhost    Database: fintaro" the base is what follows
                // "Database: ", whose length is the 10 added.
                if (const std::size_t d = a.find("Database: "); a.starts_with("-- Host: ") && d != std::string_view::npos)
                    copia_.base = std::string(aparado(a.substr(d + 10)));
                if (a.starts_with(Completo)) completo_ = true;
                return {};
            }
            // Comments may come before the header, but no statement may.
            if (!cabecalho_) return recusada("falta o cabeçalho do mariadb-dump no início.");
            if (comeca(a, "DELIMITER ")) {
                // Holds from the next line on. With ";;" set, a trigger's inner lines ending in a
                // single ";" do not end the statement.
                delimitador_ = std::string(aparado(a.substr(10)));
                if (delimitador_.empty()) return recusada("um DELIMITER vazio (linha " + std::to_string(numero_linha_) + ").");
                return {};
            }
            // A statement after the line that ends the copy: something was added to it.
            completo_ = false;
            no_comando_ = true;
            linha_do_comando_ = numero_linha_;
            comando_.clear();
        } else {
            // Puts back the line break that the cutting into lines took away; the structure's
            // columns are later read by line.
            comando_ += '\n';
        }
        // The quotes as the statement goes: a delimiter inside a quoted text ends nothing.
        for (std::size_t i = 0; i < linha.size(); ++i) {
            // A comment to the end of the line (a trigger's body keeps its own).
            if (!aspas_ && linha.substr(i).starts_with("--") && (i + 2 == linha.size() || branco(linha[i + 2]))) break;
            // The open quote and a pending escape are kept in fields, so a text that spans lines
            // is followed from one call to the next.
            pelisk::dump::follow_quotes(linha[i], aspas_, escape_);
        }
        comando_ += linha;
        // With a quote still open the statement goes on, even when the line ends with the
        // delimiter.
        if (aspas_) return {};
        const std::string_view a = aparado(comando_);
        if (a.size() < delimitador_.size() || a.substr(a.size() - delimitador_.size()) != delimitador_) return {};
        no_comando_ = false;
        // `a` is a view into comando_, so the statement must be handled before that text is
        // released.
        std::string erro = tratar(a.substr(0, a.size() - delimitador_.size()));
        // A statement's text is let go once read: the next is of any size again.
        std::string().swap(comando_);
        return erro;
    }

    std::string fim() const {
        // To be called after the last line. A statement still open and a missing final mark give
        // the same answer, since both mean that the text stops early.
        if (!cabecalho_) return recusada("falta o cabeçalho do mariadb-dump no início.");
        if (no_comando_ || !completo_)
            return "O arquivo está incompleto: ele não termina com a linha \"-- Dump completed\" que o mariadb-dump "
                   "escreve ao fim de uma cópia completa (a cópia foi interrompida ou o arquivo foi cortado).";
        if (copia_.base.empty()) return recusada("o cabeçalho não diz de que base de dados ela é.");
        return {};
    }

    // Names the line where the statement began, which for a long INSERT may be well before the
    // faulty value.
    std::string onde() const { return " (linha " + std::to_string(linha_do_comando_) + ")."; }
    std::size_t numero_linha() const { return numero_linha_; }
    bool no_comando() const { return no_comando_; }
    // Where the statement being read began (the next line's, between statements).
    std::size_t inicio_do_comando() const { return no_comando_ ? linha_do_comando_ : numero_linha_ + 1; }

private:
    // One whole statement, without its delimiter.
    std::string tratar(std::string_view s) {
        // An empty answer means either read or passed over: statements that carry neither a
        // table's structure nor its rows are skipped.
        s = aparado(s);
        if (s.empty() || s.starts_with("/*")) return {};  // the tool's versioned settings, triggers, views
        Leitor l(s);
        if (l.palavra("SET") || l.palavra("LOCK") || l.palavra("UNLOCK") || l.palavra("DROP") || l.palavra("ALTER") ||
            l.palavra("COMMIT") || l.palavra("START") || l.palavra("BEGIN"))
            return {};
        if (l.palavra("USE")) {
            auto n = l.nome();
            if (!n) return recusada("um comando USE sem nome" + onde());
            // The header names one base, and tables are kept by name alone, so a second base could
            // not be told apart from the first.
            if (*n != copia_.base)
                return "O arquivo é uma cópia de mais de uma base de dados (" + copia_.base + ", " + *n + ").";
            return {};
        }
        if (l.palavra("CREATE")) {
            if (l.palavra("DATABASE")) {
                std::string_view resto = s.substr(l.posicao());
                // "/*!32312 IF NOT EXISTS*/" before the name.
                if (const std::size_t c = resto.find("*/"); resto.find("/*") != std::string_view::npos && c != std::string_view::npos)
                    resto = resto.substr(c + 2);
                Leitor n(resto);
                auto nome = n.nome();
                if (nome && *nome != copia_.base)
                    return "O arquivo é uma cópia de mais de uma base de dados (" + copia_.base + ", " + *nome + ").";
                return {};
            }
            // Other things created, such as views, are skipped: only tables have rows to read.
            if (!l.palavra("TABLE")) return {};
            if (l.palavra("IF")) {
                if (!l.palavra("NOT") || !l.palavra("EXISTS")) return recusada("uma estrutura de tabela ilegível" + onde());
            }
            auto nome = l.nome();
            if (!nome) return recusada("uma estrutura de tabela ilegível" + onde());
            // Rows find their table by name, so two structures with one name would leave it
            // unclear which one they belong to.
            if (copia_.tabela(*nome)) return recusada("a tabela " + *nome + " aparece duas vezes" + onde());
            auto colunas = colunas_da_estrutura(s.substr(l.posicao()));
            if (!colunas) return recusada("a estrutura da tabela " + *nome + " não tem colunas legíveis" + onde());
            copia_.tabelas.push_back({*nome, std::move(*colunas), {}, 0});
            return {};
        }
        // An unexpected statement is refused and not skipped, so nothing in the file is dropped in
        // silence.
        if (!(l.palavra("INSERT") || l.palavra("REPLACE")))
            return recusada("um comando que o mariadb-dump não escreve" + onde());
        // Both words are optional and their results are not looked at; they must be tried in this
        // order.
        l.palavra("IGNORE");
        l.palavra("INTO");
        auto nome = l.nome();
        if (!nome) return recusada("um INSERT sem tabela" + onde());
        // Points into the vector of tables, which can move when a table is added, so it is used
        // for this one statement only.
        TabelaDaCopiaDoServidor* t = nullptr;
        for (auto& outra : copia_.tabelas)
            if (!t && outra.nome == *nome) t = &outra;
        if (!t) return recusada("linhas da tabela " + *nome + " antes da sua estrutura" + onde());
        if (l.ver('(')) {
            // The columns named (--complete-insert): the structure's, in its order.
            l.tomar('(');
            // Values are matched to columns by position, so the names must be the same and in the
            // same order as in the structure.
            std::vector<std::string> nomeadas;
            do {
                auto c = l.nome();
                if (!c) return recusada("a lista de colunas de um INSERT da tabela " + t->nome + " é ilegível" + onde());
                nomeadas.push_back(std::move(*c));
            } while (l.tomar(','));
            if (!l.tomar(')') || nomeadas != t->colunas)
                return recusada("um INSERT da tabela " + t->nome + " não nomeia as colunas da sua estrutura" + onde());
        }
        if (!l.palavra("VALUES")) return recusada("um INSERT da tabela " + t->nome + " sem VALUES" + onde());
        // One list serves every INSERT; it is emptied first, whether or not the receiver moved the
        // earlier rows out.
        linhas_.clear();
        do {
            if (!l.tomar('(')) return recusada("uma linha da tabela " + t->nome + " é ilegível" + onde());
            LinhaDaCopia linha;
            do {
                std::optional<std::string> v;
                if (!l.valor(v))
                    return recusada("a linha " + std::to_string(t->lidas + 1) + " da tabela " + t->nome +
                                    " tem um valor que o mariadb-dump não escreve" + onde());
                linha.push_back(std::move(v));
            } while (l.tomar(','));
            if (!l.tomar(')')) return recusada("uma linha da tabela " + t->nome + " é ilegível" + onde());
            // A row of three values for four columns is refused here, before it is counted or
            // handed over. The row number in messages runs through all of the table's INSERTs.
            if (linha.size() != t->colunas.size())
                return recusada("a linha " + std::to_string(t->lidas + 1) + " da tabela " + t->nome + " tem " +
                                std::to_string(linha.size()) + " valores para " + std::to_string(t->colunas.size()) +
                                " colunas" + onde());
            ++t->lidas;
            linhas_.push_back(std::move(linha));
        } while (l.tomar(','));
        // Anything after the last row, such as an ON DUPLICATE KEY clause, makes the statement
        // refused.
        if (!l.fim()) return recusada("um INSERT da tabela " + t->nome + " continua depois das suas linhas" + onde());
        // The rows go out only after the whole INSERT was read. Without a receiver they are
        // checked, counted and dropped; a text returned by the receiver stops the reading as an
        // error would.
        return entregar_ ? entregar_(*t, linhas_) : std::string();
    }

    CopiaDoServidor& copia_;
    const LinhasDaCopia& entregar_;
    std::vector<LinhaDaCopia> linhas_;
    std::string delimitador_ = ";";
    std::string comando_;
    bool no_comando_ = false, cabecalho_ = false, completo_ = false;
    // The quote character now open, or 0 outside quotes.
    char aspas_ = 0;
    bool escape_ = false;
    std::size_t numero_linha_ = 0, linha_do_comando_ = 0;
};

}  // namespace

const TabelaDaCopiaDoServidor* CopiaDoServidor::tabela(std::string_view nome) const {
    // The comparison is exact, case included. The pointer returned is good until the list of
    // tables changes, and is null for an unknown name.
    for (const auto& t : tabelas)
        if (t.nome == nome) return &t;
    return nullptr;
}

bool PareceCopiaDoServidor(std::string_view inicio) {
    // Any gzip stream passes, as its content is unknown until it is unpacked; the full reading
    // decides later.
    if (inicio.size() >= 2 && static_cast<unsigned char>(inicio[0]) == 0x1f &&
        static_cast<unsigned char>(inicio[1]) == 0x8b)
        return true;
    if (inicio.starts_with("\xEF\xBB\xBF")) inicio.remove_prefix(3);
    if (inicio.starts_with(MarcaSandbox)) {
        // The header is looked for on the line after the sandbox mark. A beginning too short to
        // reach that line answers false.
        const std::size_t fim = inicio.find('\n');
        inicio = fim == std::string_view::npos ? std::string_view() : inicio.substr(fim + 1);
    }
    return inicio.starts_with(CabecalhoMariaDb) || inicio.starts_with(CabecalhoMySql);
}

std::string TextoDaCopiaDoServidor(std::string_view arquivo, std::string& texto, std::size_t limite) {
    // The text is emptied first and again on an error, so a caller never gets a part of it.
    texto.clear();
    const bool gzip = arquivo.size() >= 2 && static_cast<unsigned char>(arquivo[0]) == 0x1f &&
                      static_cast<unsigned char>(arquivo[1]) == 0x8b;
    if (!gzip) {
        if (arquivo.size() > limite) return "O arquivo é grande demais.";
        texto.assign(arquivo);
        return {};
    }
    std::string_view resto = arquivo;
    const FonteDaCopia fonte = [&](char* destino, std::size_t n) -> long long {
        // Gives at most what is left, so the calls end with a 0, which the unpacking takes as the
        // end of the file.
        n = std::min(n, resto.size());
        std::memcpy(destino, resto.data(), n);
        resto.remove_prefix(n);
        return static_cast<long long>(n);
    };
    std::string erro = desempacotar(fonte, [&](std::string_view pedaco) -> std::string {
        // Tested before the piece is added, so a small file that unpacks to a huge one stops
        // growing at the limit.
        if (texto.size() + pedaco.size() > limite) return "O arquivo descompactado é grande demais.";
        texto.append(pedaco);
        return {};
    });
    if (!erro.empty()) texto.clear();
    return erro;
}

namespace {

std::string ler_copia(const FonteDaCopia& fonte, CopiaDoServidor& copia, const LinhasDaCopia& linhas,
                      std::size_t maior_comando, bool so_texto) {
    // Clears what an earlier reading left. After an error the copy may hold the tables read so
    // far.
    copia = {};
    Leitura leitura(copia, linhas);
    // The end of the last line, still open at the end of the piece that brought it.
    std::string aberta;
    // Bytes of the statement in progress, line breaks included, counted over its finished lines.
    std::size_t comando = 0;
    auto longo = [&] {
        return recusada("um comando maior do que os que ele escreve (linha " +
                        std::to_string(leitura.inicio_do_comando()) + ").");
    };
    // Each whole line to the reader as soon as the pieces have brought it.
    auto por_linhas = [&](std::string_view pedaco) -> std::string {
        while (!pedaco.empty()) {
            const std::size_t fim = pedaco.find('\n');
            if (fim == std::string_view::npos) {
                aberta.append(pedaco);
                // An unfinished line counts as well; otherwise a file without line breaks would
                // gather in memory with no limit.
                if (comando + aberta.size() > maior_comando) return longo();
                return {};
            }
            std::string_view linha = pedaco.substr(0, fim);
            // A line that came in one piece is read where it lies. One split between pieces is
            // joined in `aberta`, and `linha` then points into it, so it is cleared only after the
            // line was read.
            if (!aberta.empty()) linha = aberta.append(linha);
            pedaco.remove_prefix(fim + 1);
            comando += linha.size() + 1;
            if (comando > maior_comando) return longo();
            if (std::string e = leitura.linha(linha); !e.empty()) return e;
            // Back to zero between statements, so the limit is for each one and not for the whole
            // file.
            if (!leitura.no_comando()) comando = 0;
            aberta.clear();
        }
        return {};
    };
    std::string erro = desempacotar(fonte, por_linhas, so_texto);
    // The last line may have no line break after it, and the mark of a complete copy can be on
    // that line.
    if (erro.empty() && !aberta.empty()) erro = leitura.linha(aberta);
    if (!erro.empty()) return erro;
    return leitura.fim();
}

}  // namespace

std::string LerCopiaDoServidor(const FonteDaCopia& fonte, CopiaDoServidor& copia, const LinhasDaCopia& linhas,
                               std::size_t maior_comando) {
    // The file's first bytes decide here whether it is unpacked.
    return ler_copia(fonte, copia, linhas, maior_comando, false);
}

std::string LerCopiaDoServidor(std::string_view texto, CopiaDoServidor& copia) {
    const FonteDaCopia fonte = [&](char* destino, std::size_t n) -> long long {
        n = std::min(n, texto.size());
        std::memcpy(destino, texto.data(), n);
        // Moves only this function's own view forward; the caller's text is untouched.
        texto.remove_prefix(n);
        return static_cast<long long>(n);
    };
    // The whole text was given already (unpacked): it is held whatever the length of a
    // statement.
    return ler_copia(
        fonte, copia,
        [](TabelaDaCopiaDoServidor& t, std::vector<LinhaDaCopia>& linhas) {
            // The rows are moved into their table, so this form returns the copy with its data,
            // while the other one leaves them to its receiver.
            for (LinhaDaCopia& l : linhas) t.linhas.push_back(std::move(l));
            return std::string();
        },
        SIZE_MAX, true);
}

FonteDaCopia FonteDoArquivo(int fd) {
    // Reads from the descriptor's current position and does not close it. A read interrupted by a
    // signal is tried again; another failure returns a negative count with errno set, which the
    // message is made from.
    return [fd](char* destino, std::size_t n) -> long long {
        for (;;) {
            const ssize_t lidos = ::read(fd, destino, n);
            if (lidos >= 0 || errno != EINTR) return lidos;
        }
    };
}

}  // namespace fintaro
