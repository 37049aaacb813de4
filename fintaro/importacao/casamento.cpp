#include "fintaro/importacao/casamento.h"

#include <algorithm>
#include <cstdlib>

#include "fintaro/importacao/contatos_pix.h"
#include "fintaro/importacao/lojas.h"
#include "fintaro/pix/brcode.h"

namespace fintaro::importacao {

using namespace detalhe;

namespace {

// The rows of the account (income and transfers in counting positive, the rest negative) that
// no key of the account holds. A transfer from the account to itself is none of its movements.
constexpr const char* Colunas =
    "SELECT c.C_CODFIN_COMP, DATEDIFF(c.C_DATA, '1899-12-30'), CAST(c.C_VALOR * 100 AS SIGNED), c.C_HISTORICO, "
    "f.C_TIPO, f.C_CODCTA, c.C_CONCLUIDO, c.C_PIX, (SELECT n.C_NOME FROM tbl_contatos n WHERE n.C_CODCON = "
    "f.C_CODCON) ";
// Reached from the rows (`RowsDe` then how the entries are joined, then `rows_da_conta`), or
// from the account's entries (`DasEntradas`, the rows joined, `da_conta`).
const std::string RowsDe = std::string(Colunas) + "FROM tbl_financeiro_comp c ";
const std::string DasEntradas = std::string(Colunas) + "FROM tbl_financeiro f ";
// What makes a row one of the account's, past how it is reached, with its days and account as
// markers ("?") or as the program's own literals.
std::string da_conta(const std::string& de, const std::string& ate, const std::string& conta) {
    return "c.C_DATA BETWEEN " + de + " AND " + ate + " AND f.C_TIPO IN (0, 1, 2) AND (f.C_CODCTA = " + conta +
           " OR (f.C_TIPO = 2 AND f.C_CODCTA_DEST = " + conta + ")) AND NOT (f.C_TIPO = 2 AND f.C_CODCTA_DEST = "
           "f.C_CODCTA) AND NOT EXISTS (SELECT 1 FROM tbl_importacao_chaves k WHERE k.C_CODFIN_COMP = "
           "c.C_CODFIN_COMP AND k.C_CODCTA = " + conta + ")";
}
std::string rows_da_conta(const std::string& de, const std::string& ate, const std::string& conta) {
    return " tbl_financeiro f ON f.C_CODFIN = c.C_CODFIN WHERE " + da_conta(de, ate, conta);
}

Candidato candidato_da_linha(ado::Recordset& rs, std::int32_t conta) {
    Candidato k;
    k.parcela = static_cast<std::int32_t>(i64(rs.Fields(0).Value()));
    k.data = i64(rs.Fields(1).Value());
    const std::int64_t v = i64(rs.Fields(2).Value());
    const std::int64_t tipo = i64(rs.Fields(4).Value()), dono = i64(rs.Fields(5).Value());
    const bool entra = tipo == 0 || (tipo == 2 && dono != conta);
    k.valor = entra ? v : -v;
    k.historico = rs.Fields(3).Value().to_string();
    k.pago = i64(rs.Fields(6).Value()) != 0;
    if (!rs.Fields(7).Value().is_null()) {
        k.pix = true;
        if (const auto l = pix::ler_pix(rs.Fields(7).Value().to_string()); l.pix) k.recebedor = l.pix->recebedor;
        if (!rs.Fields(8).Value().is_null()) k.contato = rs.Fields(8).Value().to_string();
    }
    return k;
}

}  // namespace

void tomar_candidata(LinhaRevisao& lr, const Candidata& k) {
    lr.acao = k.paga || lr.a_compensar ? Acao::Conciliar : Acao::Pagamento;
    lr.parcela = k.parcela;
    lr.conta_par = 0;
    lr.casado = k.historico;
    lr.data_casada = k.data;
    lr.valor_casado = k.valor;
    lr.lembrar = false;
}

Casamento::Casamento(Sql& sql, std::int32_t conta, std::int64_t de, std::int64_t ate, int tolerancia_dias,
                     const std::vector<std::int64_t>& valores)
    : tolerancia_(tolerancia_dias) {
    // By amount first: the rows of the lines' amounts in the period, found through their index,
    // not every row of the period of every account.
    std::vector<std::int64_t> absolutos;
    absolutos.reserve(valores.size());
    for (std::int64_t v : valores)
        if (v != 0) absolutos.push_back(v < 0 ? -v : v);
    std::sort(absolutos.begin(), absolutos.end());
    absolutos.erase(std::unique(absolutos.begin(), absolutos.end()), absolutos.end());
    const std::string de_txt = literal_data(de - tolerancia_dias), ate_txt = literal_data(ate + tolerancia_dias),
                      conta_txt = literal(conta);
    // Many amounts into an account of few entries: the account's rows are read once, from its
    // entries (their rows of every year), instead of each amount's rows of every account looked
    // up; only the rows of the lines' amounts are kept.
    if (absolutos.size() >= LerAContaAPartirDe) {
        const std::string limite = literal(static_cast<std::int64_t>(absolutos.size() / ValoresPorLinhaDaConta));
        const std::int64_t entradas =
            i64(sql("SELECT (SELECT COUNT(*) FROM (SELECT 1 FROM tbl_financeiro WHERE C_CODCTA = " + conta_txt +
                    " LIMIT " + limite + ") a) + (SELECT COUNT(*) FROM (SELECT 1 FROM tbl_financeiro WHERE "
                    "C_CODCTA_DEST = " + conta_txt + " LIMIT " + limite + ") b)")
                    ->Fields(0)
                    .Value());
        if (entradas < static_cast<std::int64_t>(absolutos.size() / ValoresPorLinhaDaConta)) {
            auto rs = sql(DasEntradas + "FORCE INDEX (ix_financeiro_conta) STRAIGHT_JOIN tbl_financeiro_comp c ON "
                          "c.C_CODFIN = f.C_CODFIN WHERE f.C_CODCTA = " + conta_txt + " AND " + da_conta(de_txt, ate_txt, conta_txt) +
                          " UNION ALL " + DasEntradas + "FORCE INDEX (ix_financeiro_destino) STRAIGHT_JOIN "
                          "tbl_financeiro_comp c ON c.C_CODFIN = f.C_CODFIN WHERE "
                          "f.C_CODCTA_DEST = " + conta_txt + " AND f.C_CODCTA <> " + conta_txt + " AND " +
                          da_conta(de_txt, ate_txt, conta_txt));
            for (; !rs->EOF_(); rs->MoveNext()) {
                Candidato k = candidato_da_linha(*rs, conta);
                if (std::binary_search(absolutos.begin(), absolutos.end(), k.valor < 0 ? -k.valor : k.valor))
                    linhas_.incluir(std::move(k));
            }
            linhas_.ordenar();
            return;
        }
    }
    // The amount-and-date index named, and the rows reached from it: with more than a couple of
    // hundred amounts the server estimates each amount's rows instead of looking, and could
    // otherwise read the whole period of every account; named, it takes each amount's days
    // straight from the index without looking first. A few thousand amounts a statement.
    // The amounts, days and account are the program's own numbers, written into the text.
    constexpr std::size_t Valores = 5000;
    const std::string texto = RowsDe + "FORCE INDEX (ix_financeiro_comp_valor_data) STRAIGHT_JOIN" +
                              rows_da_conta(de_txt, ate_txt, conta_txt) + " AND c.C_VALOR IN (";
    for (std::size_t ini = 0; ini < absolutos.size(); ini += Valores) {
        const std::size_t n = std::min(Valores, absolutos.size() - ini);
        std::string lista;
        lista.reserve(n * 10);
        for (std::size_t j = 0; j < n; ++j) (lista += j ? ", " : "") += literal_valor(absolutos[ini + j]);
        auto rs = sql(texto + lista + ")");
        for (; !rs->EOF_(); rs->MoveNext()) linhas_.incluir(candidato_da_linha(*rs, conta));
    }
    linhas_.ordenar();
}

bool Casamento::casar(LinhaRevisao& lr) {
    const std::int64_t valor = centavos(lr.lancamento.valor), data = dia(lr.lancamento.data);
    Candidato* k = nullptr;
    // A Pix typed from its code names its receiver as the bank's line does: of the rows of the
    // amount within the tolerance, the Pix to the line's payee is the line, however near another
    // row is dated (two Pix of one amount in a day are told apart by whom they paid).
    if (linhas_.tem_pix(valor)) {
        const std::string nome = loja(lr.lancamento.descricao).nome;
        if (!nome.empty())
            k = linhas_.mais_proximo(valor, data, tolerancia_, lr.lancamento.descricao, [&](const Candidato& c) {
                return c.pix && (mesmo_nome(nome, c.recebedor) || mesmo_nome(nome, c.contato));
            });
    }
    if (!k) k = linhas_.mais_proximo(valor, data, tolerancia_, lr.lancamento.descricao);
    if (!k) return false;
    k->usado = true;
    tomar_candidata(lr, Candidata{k->parcela, vb::Date{static_cast<double>(k->data)}, de_centavos(k->valor),
                                  k->historico, k->pago});
    return true;
}

std::vector<Candidata> candidatas(ado::Connection& c, std::int32_t conta, const extrato::Lancamento& l, int quantas) {
    Sql sql{c};
    const std::int64_t v = centavos(l.valor), d = dia(l.data);
    std::vector<Candidata> out;
    if (v == 0 || quantas <= 0) return out;
    // Income and transfers in for a line of money in; expenses and transfers out for one of money out.
    const std::string lado = v < 0 ? " AND ((f.C_TIPO = 1 AND f.C_CODCTA = ?) OR (f.C_TIPO = 2 AND f.C_CODCTA = ?))"
                                   : " AND ((f.C_TIPO = 0 AND f.C_CODCTA = ?) OR (f.C_TIPO = 2 AND f.C_CODCTA_DEST = ?))";
    auto rs = sql(RowsDe + "JOIN" + rows_da_conta("?", "?", "?") + " AND c.C_VALOR = ?" + lado +
                      " ORDER BY ABS(DATEDIFF(c.C_DATA, ?)), c.C_CONCLUIDO, c.C_CODFIN_COMP LIMIT ?",
                  {data_sql(d - 60), data_sql(d + 60), conta, conta, conta, de_centavos(std::llabs(v)), conta, conta,
                   data_sql(d), quantas});
    for (; !rs->EOF_(); rs->MoveNext()) {
        const Candidato k = candidato_da_linha(*rs, conta);
        out.push_back({k.parcela, vb::Date{static_cast<double>(k.data)}, de_centavos(k.valor), k.historico, k.pago});
    }
    // Of rows as near, the one whose description shares most words with the line's first, as the
    // review's own matching takes them.
    std::vector<std::pair<int, Candidata>> por_nome;
    por_nome.reserve(out.size());
    for (Candidata& k : out) por_nome.emplace_back(palavras_em_comum(k.historico, l.descricao), std::move(k));
    std::stable_sort(por_nome.begin(), por_nome.end(), [d](const auto& a, const auto& b) {
        const std::int64_t da = std::llabs(dia(a.second.data) - d), db = std::llabs(dia(b.second.data) - d);
        return da != db ? da < db : a.first > b.first;
    });
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = std::move(por_nome[i].second);
    return out;
}

}  // namespace fintaro::importacao
