#include "fintaro/importacao/casar_depois.h"

#include "fintaro/importacao/apoio.h"
#include "fintaro/startup/gravacao.h"

namespace fintaro::importacao {

using namespace detalhe;

namespace {

// A batch's key whose line it stored as a new income or expense of its account: the row, its
// entry, the line's day, the row's amount as the line (negative = out), its description, paid.
// The key row as k, the batch as l.
constexpr const char* DaLinhaNova =
    "SELECT c.C_CODFIN_COMP, DATEDIFF(k.C_DATA, '1899-12-30'), CAST(IF(f.C_TIPO = 0, c.C_VALOR, -c.C_VALOR) * 100 AS "
    "SIGNED), c.C_HISTORICO, c.C_CONCLUIDO, f.C_CODFIN, k.C_CODCHAVE, l.C_CODCTA FROM tbl_importacao_lotes l JOIN "
    "tbl_importacao_chaves k ON k.C_CODLOTE = l.C_CODLOTE JOIN tbl_financeiro_comp c ON c.C_CODFIN_COMP = "
    "k.C_CODFIN_COMP JOIN tbl_financeiro f ON f.C_CODFIN = c.C_CODFIN WHERE l.C_CODLOTE = ? AND k.C_ACAO = 0 AND "
    "k.C_CRIADO = 1 AND f.C_TIPO IN (0, 1) AND f.C_CODCTA = l.C_CODCTA";

LinhaNova linha_nova(ado::Recordset& rs) {
    LinhaNova l;
    l.parcela = static_cast<std::int32_t>(i64(rs.Fields(0).Value()));
    l.data = vb::Date{static_cast<double>(i64(rs.Fields(1).Value()))};
    l.valor = de_centavos(i64(rs.Fields(2).Value()));
    l.historico = rs.Fields(3).Value().to_string();
    l.paga = i64(rs.Fields(4).Value()) != 0;
    return l;
}

}  // namespace

std::vector<LinhaNova> linhas_novas(ado::Connection& c, std::int64_t lote) {
    Sql sql{c};
    std::vector<LinhaNova> out;
    for (auto rs = sql(std::string(DaLinhaNova) + " ORDER BY k.C_DATA, k.C_CODCHAVE", {lote}); !rs->EOF_(); rs->MoveNext())
        out.push_back(linha_nova(*rs));
    return out;
}

std::vector<Candidata> candidatas_da_linha_nova(ado::Connection& c, std::int64_t lote, const LinhaNova& l, int quantas) {
    Sql sql{c};
    auto rs = sql("SELECT C_CODCTA FROM tbl_importacao_lotes WHERE C_CODLOTE = ?", {lote});
    if (rs->EOF_()) return {};
    extrato::Lancamento como_linha;
    como_linha.data = l.data;
    como_linha.valor = l.valor;
    como_linha.descricao = l.historico;
    return candidatas(c, static_cast<std::int32_t>(i64(rs->Fields(0).Value())), como_linha, quantas);
}

void casar_depois(ado::Connection& c, std::int64_t lote, std::int32_t importada, std::int32_t digitada) {
    Sql sql{c};
    em_transacao(c, [&] {
        if (sql("SELECT 1 FROM tbl_importacao_lotes WHERE C_CODLOTE = ? FOR UPDATE", {lote})->EOF_())
            recusar("Esta importação foi desfeita.");
        // The line's entry, locked in the order of the rows' keys with the typed one below (a save
        // locks the rows it pays so too).
        const bool antes = importada < digitada;
        auto travar_digitada = [&] {
            return sql("SELECT c.C_CODFIN, c.C_CONCLUIDO, DATEDIFF(c.C_DATA, '1899-12-30'), CAST(c.C_VALOR * 100 AS "
                       "SIGNED), f.C_TIPO, f.C_CODCTA, IFNULL(f.C_CODCTA_DEST, 0), c.C_HISTORICO FROM "
                       "tbl_financeiro_comp c JOIN tbl_financeiro f ON f.C_CODFIN = c.C_CODFIN WHERE c.C_CODFIN_COMP = ? "
                       "FOR UPDATE",
                       {digitada});
        };
        vb::Ref<ado::Recordset> t;
        if (!antes) t = travar_digitada();
        auto n = sql(std::string(DaLinhaNova) + " AND k.C_CODFIN_COMP = ? FOR UPDATE", {lote, importada});
        if (antes) t = travar_digitada();
        if (n->EOF_()) recusar("O lançamento desta linha não é mais o que a importação gravou (foi excluído ou casado).");
        const LinhaNova linha = linha_nova(*n);
        const std::int64_t valor = centavos(linha.valor), dia_do_banco = dia(linha.data);
        const std::int64_t codfin_novo = i64(n->Fields(5).Value()), chave = i64(n->Fields(6).Value()),
                           conta = i64(n->Fields(7).Value());
        const std::string nome_linha = citar(linha.historico, dia_do_banco, valor);
        // The entry made is the line alone: no row added to it since, none an import of another
        // account holds (a transfer's other side).
        if (i64(sql("SELECT COUNT(*) FROM tbl_financeiro_comp WHERE C_CODFIN = ?", {codfin_novo})->Fields(0).Value()) != 1 ||
            !sql("SELECT 1 FROM tbl_importacao_chaves WHERE C_CODFIN_COMP = ? AND C_CODCHAVE <> ?", {importada, chave})
                 ->EOF_())
            recusar("O lançamento " + nome_linha +
                    " foi alterado depois da importação (tem outras parcelas ou outra importação o usa); não pode ser "
                    "casado.");
        if (t->EOF_()) recusar("O lançamento escolhido foi excluído por outro usuário.");
        const std::int64_t codfin = i64(t->Fields(0).Value()), tipo = i64(t->Fields(4).Value()),
                           ori = i64(t->Fields(5).Value()), des = i64(t->Fields(6).Value());
        const bool paga = i64(t->Fields(1).Value()) != 0;
        const std::int64_t data_antes = i64(t->Fields(2).Value()), valor_t = i64(t->Fields(3).Value());
        const std::string nome_t = citar(t->Fields(7).Value().to_string(), data_antes, valor_t);
        // As the review matches: the account's row (a transfer into it counts in, out of it out;
        // one from the account to itself is no movement of it), of the line's amount and direction.
        const bool entra = tipo == 0 || (tipo == 2 && des == conta && ori != conta);
        const bool da_conta = tipo >= 0 && tipo <= 2 && (tipo != 2 || ori != des) && (ori == conta || (tipo == 2 && des == conta));
        if (codfin == codfin_novo || !da_conta || (entra ? valor_t : -valor_t) != valor)
            recusar("O lançamento " + nome_t + " não é da conta, do valor e do sentido da linha " + nome_linha + ".");
        if (!sql("SELECT 1 FROM tbl_importacao_chaves WHERE C_CODFIN_COMP = ? AND C_CODCTA = ?", {digitada, conta})->EOF_())
            recusar("O lançamento " + nome_t + " já é de outra linha importada.");

        // The entry made goes: its header first, so its row takes nothing more out of the sums.
        sql("DELETE FROM tbl_financeiro WHERE C_CODFIN = ?", {codfin_novo});
        sql("DELETE FROM tbl_financeiro_comp WHERE C_CODFIN = ?", {codfin_novo});
        // An open row the line paid is paid on the bank's day, which the undo gives back; a paid
        // one stays as the person typed it; a line not yet due (stored open) pays nothing.
        const bool pagar = !paga && linha.paga;
        if (pagar)
            sql("UPDATE tbl_financeiro_comp SET C_CONCLUIDO = 1, C_DATA = ? WHERE C_CODFIN_COMP = ?",
                {data_sql(dia_do_banco), digitada});
        sql(std::string("UPDATE tbl_importacao_chaves k JOIN tbl_financeiro_comp c ON c.C_CODFIN_COMP = ? JOIN "
                        "tbl_financeiro f ON f.C_CODFIN = c.C_CODFIN SET k.C_ACAO = ?, k.C_CODFIN = ?, "
                        "k.C_CODFIN_COMP = c.C_CODFIN_COMP, k.C_CRIADO = 0, k.C_DATA_ANTES = ?, k.C_ESTADO = ") +
                Estado + " WHERE k.C_CODCHAVE = ?",
            {digitada, static_cast<int>(pagar ? Acao::Pagamento : Acao::Conciliar), static_cast<std::int32_t>(codfin),
             pagar ? vb::Variant(data_sql(data_antes)) : vb::Variant::null(), chave});
        MarcarResultado(Nada{});
        return true;
    });
}

}  // namespace fintaro::importacao
