/*
 * Builds the SQL of the entry search lists and of the financial statement from a set of criteria.
 * A base statement is copied into a Consulta, small helpers append the clause of a criterion in
 * use and push its values, and an ORDER BY closes the text. Markers and values are matched by
 * position alone, so a clause and its values must be added together and in the same order. The
 * result can be run with its values bound, or be turned by texto_com_valores into one text with
 * the values written in.
 */
#include "fintaro/entries/consultas.h"

#include "fintaro/entries/sql_lancamentos.h"
#include "fintaro/etiquetas/etiquetas.h"
#include "fintaro/startup/categorias.h"
#include "fintaro/startup/linhas_por_categoria.h"
#include <charconv>

#include "platform/base/convert.h"

namespace fintaro {

namespace {

// The category column is its path (categorias::CaminhosSql).
const std::string BaseLista =
    std::string("SELECT tbl_financeiro.C_CODFIN, tbl_financeiro_comp.C_DATA, tbl_financeiro_comp.C_NUMERO_DOCUMENTO, "
                "tbl_contas.C_NOME AS C_CONTA, tbl_contatos.C_NOME AS C_CONTATO, ") +
    CategoriaDaLista("tbl_categorias.C_DESCRICAO") +
    " AS C_CATEGORIA, tbl_financeiro_comp.C_VALOR, tbl_financeiro_comp.C_CONCLUIDO FROM tbl_financeiro LEFT OUTER "
                "JOIN tbl_financeiro_comp ON (tbl_financeiro.C_CODFIN = tbl_financeiro_comp.C_CODFIN) INNER JOIN "
                "tbl_contas ON (tbl_financeiro.C_CODCTA = tbl_contas.C_CODCTA) INNER JOIN tbl_contatos ON "
                "(tbl_financeiro.C_CODCON = tbl_contatos.C_CODCON) INNER JOIN " +
    categorias::CaminhosSql +
    " tbl_categorias ON (tbl_financeiro.C_CODCAT = tbl_categorias.C_CODCAT) Where tbl_financeiro.C_TIPO=";

// The type is already fixed here, while BaseLista ends in "C_TIPO=" and needs its digit. Contacts
// and categories are not joined: an inner join would drop a transfer that has neither.
const char* const BaseTransferencias =
    "SELECT tbl_financeiro.C_CODFIN, tbl_financeiro_comp.C_DATA, tbl_financeiro_comp.C_NUMERO_DOCUMENTO, "
    "tbl_contas.C_NOME AS C_CONTA_ORI, tbl_contas_d.C_NOME AS C_CONTA_DES, tbl_financeiro_comp.C_VALOR, "
    "tbl_financeiro_comp.C_CONCLUIDO FROM tbl_financeiro INNER JOIN tbl_financeiro_comp ON (tbl_financeiro.C_CODFIN = "
    "tbl_financeiro_comp.C_CODFIN) INNER JOIN tbl_contas ON (tbl_financeiro.C_CODCTA = tbl_contas.C_CODCTA) INNER "
    "JOIN tbl_contas tbl_contas_d ON (tbl_financeiro.C_CODCTA_DEST = tbl_contas_d.C_CODCTA) WHERE "
    "tbl_financeiro.C_TIPO=2";

// The amount's CASE expression is searched for, character by character, in ConsultaDemonstrativo:
// change both texts together.
const std::string BaseDemonstrativo =
    std::string("SELECT tbl_financeiro.*, tbl_financeiro_comp.*, tbl_contas.C_NOME AS C_CONTA, tbl_contatos.C_NOME AS "
                "C_CONTATO, ") +
    CategoriaDaLista("tbl_categorias.C_DESCRICAO") +
    " AS C_CATEGORIA, CASE WHEN tbl_financeiro.C_TIPO=0 THEN "
                "tbl_financeiro_comp.C_VALOR ELSE -tbl_financeiro_comp.C_VALOR END AS C_VALOR_DOCUMENTO FROM "
                "tbl_financeiro INNER JOIN tbl_financeiro_comp ON (tbl_financeiro.C_CODFIN = "
                "tbl_financeiro_comp.C_CODFIN) INNER JOIN tbl_contas ON (tbl_financeiro.C_CODCTA = tbl_contas.C_CODCTA) "
                "INNER JOIN tbl_contatos ON (tbl_financeiro.C_CODCON = tbl_contatos.C_CODCON) INNER JOIN " +
    categorias::CaminhosSql + " tbl_categorias ON (tbl_financeiro.C_CODCAT = tbl_categorias.C_CODCAT) WHERE tbl_financeiro.C_TIPO < 2";

// One missing or invalid end drops the whole period, not just that end. Both ends are included,
// and a start after the end finds no rows.
void periodo(Consulta& q, const CriteriosLancamentos& c) {
    auto ini = DataDeTexto(c.data_ini);
    auto fim = DataDeTexto(c.data_fim);
    if (!ini || !fim) return;
    // The column itself, not its text: the period is then read from the date index.
    q.sql += " AND tbl_financeiro_comp.C_DATA BETWEEN ? AND ?";
    q.valores.push_back(vb::Variant(DataIso(*ini)));
    q.valores.push_back(vb::Variant(DataIso(*fim)));
}

// Codes of zero or less mean "not used", so neither a clause nor a value is added.
void chave(Consulta& q, const char* clausula, std::int32_t valor) {
    if (valor <= 0) return;
    q.sql += clausula;
    q.valores.push_back(vb::Variant(valor));
}

// A category takes the categories under it.
void categoria(Consulta& q, std::int32_t codigo) {
    if (codigo <= 0) return;
    // A split row is found by its parts' categories; the list shows the row whole.
    q.sql += " And " + ParcelaDeCategoriaEm(categorias::Subarvore("?"));
    // Bound twice because the condition holds the subtree query twice: once for rows without
    // parts, once for the parts of a split row.
    q.valores.push_back(vb::Variant(codigo));
    q.valores.push_back(vb::Variant(codigo));
}

// An empty text must stop here: its pattern "%%" would still drop rows whose column is NULL.
void contem(Consulta& q, const char* clausula, const std::string& texto) {
    if (texto.empty()) return;
    q.sql += clausula;
    q.valores.push_back(vb::Variant(PadraoContem(texto)));
}

// No value is pushed, so the condition has to carry the code in its own text and bring no marker.
void etiqueta(Consulta& q, std::int32_t codigo) {
    if (codigo > 0) q.sql += " And " + etiquetas::CondicaoDaLinha(codigo, false);
}

// Both clauses also drop an entry header without rows, whose C_CONCLUIDO is NULL after the outer
// join of BaseLista.
void situacao(Consulta& q, int s) {
    if (s == 1) q.sql += " And tbl_financeiro_comp.C_CONCLUIDO=1";
    else if (s == 2) q.sql += " And tbl_financeiro_comp.C_CONCLUIDO=0";
}

// Every character that could end or bend a MySQL literal written as an escape, so the text
// stands in the literal exactly as it is (line breaks included).
std::string literal(const std::string& t) {
    // The result is meant for single quotes, so a double quote passes unchanged. O'Brien C:\dir
    // becomes O\'Brien C:\\dir.
    std::string out;
    for (char ch : t) {
        switch (ch) {
        case '\\': out += "\\\\"; break;
        case '\'': out += "\\'"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\0': out += "\\0"; break;
        case '\x1a': out += "\\Z"; break;
        default: out += ch;
        }
    }
    return out;
}

}  // namespace

// LIKE reads the backslash as its escape character, hence the doubling: x\y gives %x\\y%. This is
// apart from the escaping of a literal, which doubles each of them again.
std::string PadraoContem(const std::string& texto) {
    std::string p = "%";
    for (char ch : texto) {
        if (ch == '\\') p += '\\';
        p += ch;
    }
    return p + "%";
}

Consulta ConsultaListaLancamentos(std::int32_t tipo, const CriteriosLancamentos& c) {
    Consulta q;
    bool transferencia = tipo == 2;
    // Types other than 0 and 2 are listed as expenses.
    q.sql = transferencia ? BaseTransferencias : BaseLista + std::to_string(tipo == 0 ? 0 : 1);
    periodo(q, c);
    contem(q, " And tbl_financeiro_comp.C_NUMERO_DOCUMENTO Like ?", c.documento);
    chave(q, " And tbl_financeiro.C_CODCTA = ?", c.conta);
    // Transfers have no contact or category clause because BaseTransferencias does not join those
    // tables; the two criteria are ignored for them.
    if (transferencia) {
        chave(q, " And tbl_financeiro.C_CODCTA_DEST = ?", c.conta_destino);
    } else {
        chave(q, " And tbl_financeiro.C_CODCON = ?", c.contato);
        categoria(q, c.categoria);
    }
    contem(q, " And tbl_financeiro_comp.C_HISTORICO Like ?", c.historico);
    situacao(q, c.situacao);
    etiqueta(q, c.etiqueta);
    q.sql += transferencia ? " ORDER BY tbl_financeiro_comp.C_DATA DESC, tbl_contas.C_NOME, tbl_contas_d.C_NOME, "
                             "tbl_financeiro_comp.C_VALOR DESC;"
                           : " ORDER BY tbl_financeiro_comp.C_DATA DESC, tbl_contas.C_NOME, tbl_financeiro.C_TIPO, "
                             "tbl_financeiro_comp.C_VALOR DESC;";
    return q;
}

Consulta ConsultaDemonstrativo(const CriteriosLancamentos& c, bool crescente) {
    Consulta q;
    q.sql = BaseDemonstrativo;
    if (c.etiqueta > 0) {
        static const std::string linha = "CASE WHEN tbl_financeiro.C_TIPO=0 THEN tbl_financeiro_comp.C_VALOR ELSE "
                                         "-tbl_financeiro_comp.C_VALOR END AS C_VALOR_DOCUMENTO";
        // An SQL expression, not a number. It is put right after a minus sign below, so it must
        // hold together as one operand.
        const std::string valor = etiquetas::ValorDaLinha(c.etiqueta);
        // If the text were not found, find would give npos and replace would throw
        // std::out_of_range.
        q.sql.replace(q.sql.find(linha), linha.size(),
                      "CASE WHEN tbl_financeiro.C_TIPO=0 THEN " + valor + " ELSE -" + valor + " END AS C_VALOR_DOCUMENTO");
    }
    periodo(q, c);
    chave(q, " And tbl_financeiro.C_CODCTA = ?", c.conta);
    categoria(q, c.categoria);
    contem(q, " And tbl_financeiro_comp.C_HISTORICO Like ?", c.historico);
    situacao(q, c.situacao);
    etiqueta(q, c.etiqueta);
    // Income (type 0) comes before expenses within a date. The last key is the row's full amount,
    // even when a tag makes the shown amount smaller.
    q.sql += std::string(" ORDER BY tbl_financeiro_comp.C_DATA ") + (crescente ? "" : "DESC") +
             ", tbl_financeiro.C_TIPO, tbl_financeiro_comp.C_VALOR DESC;";
    return q;
}

std::string Consulta::texto_com_valores() const {
    std::string out;
    std::size_t n = 0;
    // The quote character the scan is inside of, or 0 outside quotes. A "?" within quotes is plain
    // text and takes no value.
    char aspa = 0;
    for (char ch : sql) {
        if (aspa) {
            if (ch == aspa) aspa = 0;
            out += ch;
            continue;
        }
        if (ch == '\'' || ch == '"') {
            aspa = ch;
            out += ch;
            continue;
        }
        // Markers beyond the last value stay as "?". The scan reads sql and not out, so a "?"
        // inside a typed text is not taken for a marker.
        if (ch != '?' || n >= valores.size()) {
            out += ch;
            continue;
        }
        const vb::Variant& v = valores[n++];
        if (v.is_null() || v.is_empty()) out += "NULL";
        else if (v.is_string()) out += "'" + literal(v.to_string()) + "'";
        else if (v.is_date()) out += "'" + DataIso(v.to_date()) + "'";
        else {
            // Integers come this way too: an int32 fits a double exactly, so 3 is written "3" and
            // 120.5 is written "120.5".
            double d = v.to_double();
            // Never through the C locale: the point is the decimal mark of SQL.
            char buf[64];
            // Writes the shortest text that reads back as the same double, which fits well within
            // the buffer; no terminating zero is written, so the length comes from r.ptr.
            auto r = std::to_chars(buf, buf + sizeof buf, d);
            out.append(buf, r.ptr);
        }
    }
    return out;
}

}  // namespace fintaro
