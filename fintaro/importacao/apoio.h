#pragma once
// What the import's pieces share below their own rules: days and cents as the database and the
// messages write them, the text helpers, one statement with bound values, a transaction, and
// the refusal of a save or an undo. Not for the screens.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/currency.h"
#include "platform/base/datetime.h"
#include "platform/base/error.h"
#include "platform/base/variant.h"
#include "platform/data/connection.h"
#include "platform/data/recordset.h"

namespace fintaro::importacao::detalhe {

// --- values ---

std::int64_t dia(vb::Date d);
// A day as the database takes it ("aaaa-mm-dd") or as the messages show it ("dd/mm/aaaa").
std::string data_sql(std::int64_t serial);
std::string data_br(std::int64_t serial);
// data_sql's text at the end of `t` (a batch writes one for each of its lines).
void acrescentar_data_sql(std::string& t, std::int64_t serial);

inline std::int64_t centavos(vb::Currency c) { return c.scaled / 100; }
inline vb::Currency de_centavos(std::int64_t c) { return vb::Currency::from_scaled(c * 100); }
// "1.234,56", "-0,05".
std::string valor_br(std::int64_t centavos);
// "1234.56", "-0.05": as the database prints a DECIMAL of two places.
std::string valor_sql(std::int64_t centavos);
// valor_sql's text at the end of `t`.
void acrescentar_valor_sql(std::string& t, std::int64_t centavos);

std::int64_t i64(const vb::Variant& v);
inline vb::ByteArray bytes(const std::string& s) { return vb::ByteArray(s.begin(), s.end()); }
std::string de_hex(const std::string& h);
inline vb::Variant chave_ou_nulo(std::int32_t v) { return v ? vb::Variant(v) : vb::Variant::null(); }
inline vb::Variant opcional(const std::optional<std::int32_t>& v) { return v ? vb::Variant(*v) : vb::Variant::null(); }

// The program's own numbers, days and keys written into a statement's text, for the reads of
// a long list of them (a statement's amounts, its keys): with thousands of markers a statement
// is prepared and run in two trips and the server plans its list again at the run, while as
// text it is read once and, from a thousand values on, looked up as a table of its own. These
// write digits, a sign, a point, a quoted day and hex digits alone: never a text from outside.
inline std::string literal(std::int64_t n) { return std::to_string(n); }
inline std::string literal_valor(std::int64_t centavos) { return valor_sql(centavos); }
inline std::string literal_data(std::int64_t serial) { return "'" + data_sql(serial) + "'"; }
std::string literal_bytes(std::string_view b);  // X'4142'

// Trims blanks and keeps at most `n` characters of UTF-8 text (a column's width).
std::string ajustar(const std::string& s, std::size_t n);
// Letter case folded for the rules and the contacts' names: ASCII and the accented capitals
// of Portuguese (Latin-1 block of UTF-8).
std::string dobrar(std::string_view s);
// For comparing words: ASCII lower case, the accented letters of Portuguese (Latin-1 block of
// UTF-8) as their plain letter.
std::string sem_acentos(std::string_view s);
// The digits of a text, its leading zeros dropped.
std::string digitos(std::string_view s);

// "\"Padaria\" de 05/03/2026 (-12,30)": a row or a line as the messages name it.
std::string citar(const std::string& historico, std::int64_t data, std::int64_t valor);

// --- statements ---

// One statement with bound values; the key the server gave an insert kept.
struct Sql {
    ado::Connection& c;
    std::uint64_t ultimo_id = 0;
    vb::Ref<ado::Recordset> operator()(const std::string& texto, const std::vector<vb::Variant>& valores = {},
                                       std::int64_t* afetadas = nullptr);
    // The same with the values written into the text in place of its markers: numbers, exact
    // amounts, hex bytes, NULL, and texts escaped by the connection for a quoted literal. A
    // batch's inserts of thousands of values go so: read once by the server, where a prepared
    // statement of thousands of markers takes two trips and binds each value apart. So do the
    // few statements every save sends whatever its size (the locks, the batch, the sums): on a
    // month's statement those trips are much of what the save adds to its rows. `texto` holds
    // no "?" but its markers.
    vb::Ref<ado::Recordset> em_texto(const std::string& texto, const std::vector<vb::Variant>& valores,
                                     std::int64_t* afetadas = nullptr);
};

// When set (a benchmark breaking the save's time down), told of each statement run through Sql
// with its wall time in seconds, round trip included.
inline std::function<void(const std::string& texto, double segundos)> AoExecutarSql;

// "?, ?, ?" for `linhas` rows of `linha`.
std::string marcas(std::size_t linhas, const char* linha);

inline constexpr std::size_t Bloco = 500;  // rows per statement of the bulk writes and reads
// Rows per statement of a batch's inserts and reads whose values are written into the text (no
// markers to bind): as many as a program that knew its rows would send at once, each statement
// kept to about 1 MiB of text whatever its rows carry, well within the packet any server takes.
// Fewer, larger statements: the server plans, and the trip is made, once for thousands of rows.
inline constexpr std::size_t LinhasPorTexto = 5000;
// A long statement asked of an account that holds little (often its first import, years of
// history at once): from this many values asked (keys, amounts), what the account holds is read
// whole when it holds fewer than a quarter as many, each of its rows read costing about what a
// value looked up does. Whether it holds so few is asked of an index, read no further than that.
inline constexpr std::size_t LerAContaAPartirDe = 2000, ValoresPorLinhaDaConta = 4;
inline constexpr std::size_t TamanhoDoTexto = std::size_t(1) << 20;
// Rows `ini` to `fim` (not included) cut into such statements, first row and count each: at most
// LinhasPorTexto rows, and TamanhoDoTexto bytes by `tamanho(i)` (about row i's text; a row
// that alone passes it goes alone).
template <class F>
std::vector<std::pair<std::size_t, std::size_t>> blocos_de_texto(std::size_t ini, std::size_t fim, F&& tamanho) {
    std::vector<std::pair<std::size_t, std::size_t>> out;
    while (ini < fim) {
        std::size_t n = 0, soma = 0;
        for (; ini + n < fim && n < LinhasPorTexto; ++n) {
            const std::size_t t = tamanho(ini + n);
            if (n && soma + t > TamanhoDoTexto) break;
            soma += t;
        }
        out.emplace_back(ini, n);
        ini += n;
    }
    return out;
}
inline constexpr int ErroChaveDuplicada = 1062, ErroImpasse = 1213;

// A digest of an entry row and its header as they are, for telling whether a row the batch
// made, paid, paired or matched was changed since (the row count of its entry too: a row added
// to it). The row as c, its header as f.
inline constexpr const char* Estado =
    "MD5(CONCAT_WS('|', f.C_CODFIN, f.C_TIPO, f.C_CODCTA, IFNULL(f.C_CODCTA_DEST, '-'), IFNULL(f.C_CODCON, '-'), "
    "IFNULL(f.C_CODCAT, '-'), IFNULL(f.C_OBSERVACOES, '-'), f.C_MODO_FORMULARIO, IFNULL(c.C_DATA, '-'), "
    "c.C_NUMERO_DOCUMENTO, c.C_HISTORICO, c.C_VALOR, c.C_CONCLUIDO, "
    "(SELECT COUNT(*) FROM tbl_financeiro_comp n WHERE n.C_CODFIN = f.C_CODFIN)))";

// Runs `f` in one transaction: committed when it returns, rolled back when it raises.
template <class F>
auto em_transacao(ado::Connection& c, F&& f) {
    c.BeginTrans();
    try {
        auto r = f();
        c.CommitTrans();
        return r;
    } catch (...) {
        try {
            c.RollbackTrans();
        } catch (const vb::Error&) {
        }
        throw;
    }
}

// A save, an undo or a rule refused, in the person's words.
[[noreturn]] void recusar(const std::string& texto);

}  // namespace fintaro::importacao::detalhe
