/*
 * Keeps named tags and their links to entries, parts and recurrences, and builds the SQL that
 * filters and totals by tag. Typed text is cut into names by Ler, which also vets each name before
 * Procurar or Obter looks it up. The three kinds of owner share ler_ligacoes and gravar_ligacoes,
 * a Ligacao choosing the table and column. No transaction is opened here: a save runs several
 * statements, so a caller that needs them to stand or fall together must hold one on the
 * connection it passes.
 */
#include "fintaro/etiquetas/etiquetas.h"

#include <algorithm>
#include <set>

#include "platform/base/text.h"
#include "platform/base/variant.h"
#include "platform/base/vbstring.h"
#include "platform/data/command.h"
#include "platform/data/connection.h"
#include "platform/data/recordset.h"

namespace fintaro::etiquetas {

namespace {

// Uses the caller's connection, so each statement joins whatever transaction is open on it.
vb::Ref<ado::Recordset> executar(ado::Connection& db, const std::string& sql, const std::vector<vb::Variant>& valores = {}) {
    vb::Ref<ado::Command> cmd(new ado::Command);
    cmd->ActiveConnection(db);
    cmd->CommandText = sql;
    return cmd->Execute(nullptr, &valores);
}

// Line breaks separate names as commas do, so a pasted column of names reads as a list.
bool separador(char32_t c) { return c == U',' || c == U';' || c == U'\n' || c == U'\r'; }
bool branco(char32_t c) { return c == U' ' || c == U'\t' || c == 0xA0 || c == 0x3000; }
// A tab falls in this range as well as among the blanks, which is why limpo tests for it first.
bool controle(char32_t c) { return c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || c == 0x2028 || c == 0x2029; }

// A name as kept: blanks at its ends and control characters dropped.
std::u32string limpo(std::u32string_view bruto) {
    // A tab becomes a space instead of vanishing, so the words on either side of it do not run
    // together.
    std::u32string s;
    for (char32_t c : bruto)
        if (c == U'\t' || !controle(c)) s.push_back(c == U'\t' ? U' ' : c);
    const auto b = std::find_if_not(s.begin(), s.end(), branco);
    // base() of the reverse search is one past the last character that is not blank. When all are
    // blank, b is the end and e the beginning, so the test below gives an empty name.
    const auto e = std::find_if_not(s.rbegin(), s.rend(), branco).base();
    return b < e ? std::u32string(b, e) : std::u32string();
}

// The key for telling names apart: case is ignored but accents count, so "Café" equals "café" and
// differs from "cafe".
std::string chave(const std::string& nome) { return vb::LCase(nome); }

// Where the name being typed starts: after the last separator.
std::size_t inicio_do_ultimo(std::u32string_view s) {
    // Counts one above the index so that the unsigned value stops at 0. In "casa, vi" the comma is
    // at 4 and the result is 5.
    for (std::size_t i = s.size(); i > 0; --i)
        if (separador(s[i - 1])) return i;
    return 0;
}

// Where the tags of an entry or of a part are linked.
struct Ligacao {
    // Both names are pasted into the SQL, since a marker cannot stand for a table or column; they
    // must come from constants like those below.
    const char* tabela;
    const char* coluna;
};
constexpr Ligacao DoLancamentoL{"tbl_financeiro_etiquetas", "C_CODFIN"};
constexpr Ligacao DaParteL{"tbl_financeiro_partes_etiquetas", "C_CODPAR"};
constexpr Ligacao DaRecorrenciaL{"tbl_recorrencias_etiquetas", "C_CODREC"};

// With `travar` the row locks last only as long as the caller's transaction, so call it inside
// one.
std::vector<std::string> ler_ligacoes(ado::Connection& db, Ligacao l, std::int32_t codigo, bool travar = false) {
    std::vector<std::string> out;
    // The links locked alone (and the gap where one would go), so that no other program adds
    // or takes one meanwhile; the names then read as they now stand, without keeping other
    // entries' saves of the same tag waiting.
    if (travar)
        executar(db, std::string("SELECT C_CODETQ FROM ") + l.tabela + " WHERE " + l.coluna + " = ? FOR UPDATE",
                 {vb::Variant(codigo)});
    for (auto rs = executar(db,
                            std::string("SELECT t.C_NOME FROM ") + l.tabela + " l JOIN tbl_etiquetas t ON t.C_CODETQ = "
                                "l.C_CODETQ WHERE l." + l.coluna + " = ? ORDER BY t.C_NOME" + (travar ? " LOCK IN SHARE MODE" : ""),
                            {vb::Variant(codigo)});
         !rs->EOF_(); rs->MoveNext())
        out.push_back(rs->Fields(std::size_t{0}).Value().to_string());
    return out;
}

// Sets the links of `codigo` to the tags named.
void gravar_ligacoes(ado::Connection& db, Ligacao l, std::int32_t codigo, const std::vector<std::string>& lista) {
    // All codes are found, and missing tags created, before any link is touched. A name Obter
    // refuses gives 0 and is left out.
    std::vector<std::int32_t> codigos;
    for (const std::string& n : lista)
        if (const std::int32_t c = Obter(db, n); c > 0) codigos.push_back(c);
    // Codes 3 and 7 give "3, 7". With no code the NOT IN clause is dropped, as an empty list is
    // not valid SQL, and the DELETE then clears all links of `codigo`. The tags themselves stay in
    // tbl_etiquetas.
    std::string manter;
    for (std::int32_t c : codigos) manter += (manter.empty() ? "" : ", ") + std::to_string(c);
    executar(db, std::string("DELETE FROM ") + l.tabela + " WHERE " + l.coluna + " = ?" +
                     (manter.empty() ? "" : " AND C_CODETQ NOT IN (" + manter + ")"),
             {vb::Variant(codigo)});
    // Links that the DELETE kept are inserted again here; IGNORE passes over them by the table's
    // unique key on the pair.
    for (std::int32_t c : codigos)
        executar(db, std::string("INSERT IGNORE INTO ") + l.tabela + " (" + l.coluna + ", C_CODETQ) VALUES (?, ?)",
                 {vb::Variant(codigo), vb::Variant(c)});
}

}  // namespace

// "casa; Casa, viagem" gives "casa" and "viagem": a repeated name is dropped and the first
// spelling stays.
Lista Ler(std::string_view texto) {
    Lista out;
    std::set<std::string> vistas;
    const std::u32string s = vb::utf8_to_u32(vb::decode_mixed_text(texto));
    std::size_t i = 0;
    // The bound includes s.size(), so empty text or a final separator yields one last empty piece,
    // which is skipped. The loop ends because i always moves past j.
    while (i <= s.size()) {
        std::size_t j = i;
        while (j < s.size() && !separador(s[j])) ++j;
        const std::u32string nome = limpo(std::u32string_view(s).substr(i, j - i));
        i = j + 1;
        if (nome.empty()) continue;
        const std::string utf8 = vb::u32_to_utf8(nome);
        // The length is counted in code points, not UTF-8 bytes, so accented letters count once.
        // Only the first long name is reported; it is left out and the others are still read.
        if (nome.size() > MaximoNome) {
            if (out.erro.empty())
                out.erro = "A etiqueta \"" + vb::u32_to_utf8(nome.substr(0, 20)) + "...\" passa de " +
                           std::to_string(MaximoNome) + " caracteres.";
            continue;
        }
        if (vistas.insert(chave(utf8)).second) out.nomes.push_back(utf8);
    }
    return out;
}

// A name from Ler holds no separator, so Ler can split the result again.
std::string Juntar(const std::vector<std::string>& lista) {
    std::string out;
    for (const std::string& n : lista) out += (out.empty() ? "" : ", ") + n;
    return out;
}

// For "casa, vi" the prefix is "vi" and "casa" goes to no_campo, so a tag already in the field is
// not offered again.
std::vector<std::string> Sugestoes(ado::Connection& db, std::string_view texto, std::size_t maximo) {
    const std::u32string s = vb::utf8_to_u32(vb::decode_mixed_text(texto));
    const std::size_t p = inicio_do_ultimo(s);
    const std::string prefixo = vb::u32_to_utf8(limpo(std::u32string_view(s).substr(p)));
    std::set<std::string> no_campo;
    for (const std::string& n : Ler(vb::u32_to_utf8(s.substr(0, p))).nomes) no_campo.insert(chave(n));
    // The prefix is matched as text: "%", "_" and "\" stand for themselves.
    std::string padrao;
    // Going byte by byte is enough: these three are ASCII and do not occur inside a UTF-8
    // sequence. "50%" becomes "50\%" before the closing wildcard is added.
    for (char c : prefixo) {
        if (c == '%' || c == '_' || c == '\\') padrao += '\\';
        padrao += c;
    }
    std::vector<std::string> out;
    // `maximo` is counted here and not by a LIMIT, because rows are still dropped below and a
    // LIMIT would count those too.
    for (auto rs = executar(db, "SELECT C_NOME FROM tbl_etiquetas WHERE C_NOME LIKE ? ORDER BY C_NOME, C_CODETQ",
                            {vb::Variant(padrao + "%")});
         !rs->EOF_() && out.size() < maximo; rs->MoveNext()) {
        std::string n = rs->Fields(std::size_t{0}).Value().to_string();
        // The collation also takes accented letters for plain ones; completion keeps to the case.
        if (chave(n).rfind(chave(prefixo), 0) != 0 || no_campo.count(chave(n))) continue;
        out.push_back(std::move(n));
    }
    return out;
}

// "casa, vi" completed with "Viagem" gives "casa, Viagem, ", ready for the next name; Ler skips
// the empty piece after the last comma.
std::string Completar(std::string_view texto, std::string_view escolhida) {
    const std::u32string s = vb::utf8_to_u32(vb::decode_mixed_text(texto));
    const std::size_t p = inicio_do_ultimo(s);
    std::string antes = vb::u32_to_utf8(s.substr(0, p));
    // The cut falls right after the separator, so the blank that followed it went with the
    // unfinished name and is put back.
    if (p > 0) antes += ' ';
    return antes + std::string(escolhida) + ", ";
}

std::vector<Etiqueta> Todas(ado::Connection& db) {
    std::vector<Etiqueta> out;
    for (auto rs = executar(db, "SELECT C_CODETQ, C_NOME FROM tbl_etiquetas ORDER BY C_NOME, C_CODETQ"); !rs->EOF_();
         rs->MoveNext())
        out.push_back({rs->Fields(std::size_t{0}).Value().to_int32(), rs->Fields(std::size_t{1}).Value().to_string()});
    return out;
}

// 0 means no such tag, and also a text that is not exactly one acceptable name, such as "a, b".
// Equality is the database collation's, which is looser than chave.
std::int32_t Procurar(ado::Connection& db, std::string_view nome) {
    const Lista l = Ler(nome);
    if (l.nomes.size() != 1 || !l.erro.empty()) return 0;
    auto rs = executar(db, "SELECT C_CODETQ FROM tbl_etiquetas WHERE C_NOME = ?", {vb::Variant(l.nomes[0])});
    return rs->EOF_() ? 0 : rs->Fields(std::size_t{0}).Value().to_int32();
}

std::int32_t Obter(ado::Connection& db, std::string_view nome) {
    const Lista l = Ler(nome);
    if (l.nomes.size() != 1 || !l.erro.empty()) return 0;
    // Another PC may make the same name meanwhile: the unique key keeps one, and both read it.
    executar(db, "INSERT IGNORE INTO tbl_etiquetas (C_NOME) VALUES (?)", {vb::Variant(l.nomes[0])});
    // The code is read back by name because an ignored insert generates no key.
    return Procurar(db, l.nomes[0]);
}

std::vector<std::string> DoLancamento(ado::Connection& db, std::int32_t codfin, bool travar) {
    return ler_ligacoes(db, DoLancamentoL, codfin, travar);
}

void GravarDoLancamento(ado::Connection& db, std::int32_t codfin, const std::vector<std::string>& lista) {
    gravar_ligacoes(db, DoLancamentoL, codfin, lista);
}

std::vector<std::string> DaParte(ado::Connection& db, std::int32_t codpar, bool travar) {
    return ler_ligacoes(db, DaParteL, codpar, travar);
}

void GravarDaParte(ado::Connection& db, std::int32_t codpar, const std::vector<std::string>& lista) {
    gravar_ligacoes(db, DaParteL, codpar, lista);
}

std::vector<std::string> DaRecorrencia(ado::Connection& db, std::int32_t codrec) {
    return ler_ligacoes(db, DaRecorrenciaL, codrec);
}

void GravarDaRecorrencia(ado::Connection& db, std::int32_t codrec, const std::vector<std::string>& lista) {
    gravar_ligacoes(db, DaRecorrenciaL, codrec, lista);
}

// The text works only inside a query that names tbl_financeiro and, with `por_parte`, joins the
// parts as tbl_parte; otherwise it needs tbl_financeiro_comp. The tbl_etq_ aliases keep its own
// tables apart from the outer ones.
std::string CondicaoDaLinha(std::int32_t codigo, bool por_parte) {
    const std::string c = std::to_string(codigo);
    const std::string do_lancamento = "EXISTS (SELECT 1 FROM tbl_financeiro_etiquetas tbl_etq_l WHERE tbl_etq_l.C_CODFIN = "
                                      "tbl_financeiro.C_CODFIN AND tbl_etq_l.C_CODETQ = " + c + ")";
    // Here each part is judged by itself. In a row without parts tbl_parte.C_CODPAR is Null, so
    // only the entry's own tag can match.
    if (por_parte)
        return "(" + do_lancamento + " OR EXISTS (SELECT 1 FROM tbl_financeiro_partes_etiquetas tbl_etq_p WHERE "
               "tbl_etq_p.C_CODPAR = tbl_parte.C_CODPAR AND tbl_etq_p.C_CODETQ = " + c + "))";
    // Here the row is a whole instalment, taken as soon as one of its parts carries the tag.
    return "(" + do_lancamento + " OR EXISTS (SELECT 1 FROM tbl_financeiro_partes tbl_etq_pp JOIN "
           "tbl_financeiro_partes_etiquetas tbl_etq_p ON tbl_etq_p.C_CODPAR = tbl_etq_pp.C_CODPAR WHERE "
           "tbl_etq_pp.C_CODFIN_COMP = tbl_financeiro_comp.C_CODFIN_COMP AND tbl_etq_p.C_CODETQ = " + c + "))";
}

// A tag on the entry counts the full amount, otherwise only the tagged parts count. For 100 split
// into 60 and 40 with the tag on the 40, the result is 40; with the tag on the entry too it is
// 100, not 140.
std::string ValorDaLinha(std::int32_t codigo) {
    const std::string c = std::to_string(codigo);
    return "(CASE WHEN EXISTS (SELECT 1 FROM tbl_financeiro_etiquetas tbl_etq_l WHERE tbl_etq_l.C_CODFIN = "
           "tbl_financeiro.C_CODFIN AND tbl_etq_l.C_CODETQ = " + c + ") THEN tbl_financeiro_comp.C_VALOR ELSE (SELECT "
           "COALESCE(SUM(tbl_etq_pp.C_VALOR), 0) FROM tbl_financeiro_partes tbl_etq_pp JOIN tbl_financeiro_partes_etiquetas "
           "tbl_etq_p ON tbl_etq_p.C_CODPAR = tbl_etq_pp.C_CODPAR AND tbl_etq_p.C_CODETQ = " + c + " WHERE "
           "tbl_etq_pp.C_CODFIN_COMP = tbl_financeiro_comp.C_CODFIN_COMP) END)";
}

// Both ends of the period are included. The join gives one row per part, so COALESCE adds the
// part's amount, or the instalment's when it has no parts: 100 split into 60 and 40 with only the
// 40 tagged adds 40.
Soma Somar(ado::Connection& db, std::int32_t codigo, const std::string& inicio, const std::string& fim, int situacao) {
    std::string sql =
        "SELECT tbl_financeiro.C_TIPO, SUM(COALESCE(tbl_parte.C_VALOR, tbl_financeiro_comp.C_VALOR)) FROM tbl_financeiro "
        "JOIN tbl_financeiro_comp ON tbl_financeiro_comp.C_CODFIN = tbl_financeiro.C_CODFIN LEFT JOIN "
        "tbl_financeiro_partes tbl_parte ON tbl_parte.C_CODFIN_COMP = tbl_financeiro_comp.C_CODFIN_COMP WHERE "
        "tbl_financeiro.C_TIPO IN (0, 1) AND tbl_financeiro_comp.C_DATA BETWEEN ? AND ? AND " +
        CondicaoDaLinha(codigo, true);
    // Any `situacao` other than 1 or 2 adds no condition and counts both states.
    if (situacao == 1) sql += " AND tbl_financeiro_comp.C_CONCLUIDO = 1";
    if (situacao == 2) sql += " AND tbl_financeiro_comp.C_CONCLUIDO = 0";
    sql += " GROUP BY tbl_financeiro.C_TIPO";
    Soma s;
    // At most two rows come back, for types 0 and 1. A type with no match brings no row, and its
    // side of the Soma keeps its initial value.
    for (auto rs = executar(db, sql, {vb::Variant(inicio), vb::Variant(fim)}); !rs->EOF_(); rs->MoveNext())
        (rs->Fields(std::size_t{0}).Value().to_int32() == 0 ? s.receitas : s.despesas) =
            rs->Fields(std::size_t{1}).Value().to_currency();
    return s;
}

}  // namespace fintaro::etiquetas
