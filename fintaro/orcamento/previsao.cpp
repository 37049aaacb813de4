/*
 * Works out what is left to spend in a month by joining three sources: the budget figures, a
 * grouped sum of the month's expense rows, and the card invoices supplied through hooks. The
 * arithmetic is kept apart from the reading, so it can run on figures and sums already in hand.
 * The hooks are process-wide state and have to be set before a forecast is asked for, or cards
 * count as ordinary accounts.
 */
#include "fintaro/orcamento/previsao.h"

#include <algorithm>

#include "fintaro/entries/sql_lancamentos.h"
#include "platform/base/format.h"
#include "platform/base/variant.h"
#include "platform/data/recordset.h"

namespace fintaro::orcamento {

namespace {

std::string valor(vb::Currency c) { return vb::Format(vb::Variant(c), "#,##0.00"); }

vb::Date primeiro_dia(Mes m) { return vb::Date{static_cast<double>(vb::days_from_civil(m.ano, m.mes, 1))}; }

}  // namespace

CartoesDaPrevisao& CartoesNaPrevisao() {
    static CartoesDaPrevisao c;
    return c;
}

Previsao CalcularPrevisao(const Figuras& f, const DespesasDoMes& despesas, vb::Currency faturas) {
    Previsao p;
    p.mes = f.mes;
    // A line a budget above covers is inside that one's figures; a line with no budget of its
    // own brings only what its own category holds (those under it are lines of their own).
    for (const Linha& l : f.receitas)
        if (!l.coberta)
            p.receitas = Somar(p.receitas, l.orcado() ? std::max(l.disponivel, l.realizado)
                                                      : std::max(l.disponivel, l.proprio));
    for (const Linha& l : f.despesas) {
        if (l.coberta) continue;
        // Without a budget of its own, a line with 300 available and 120 in its own category still
        // adds 180; a negative rest is dropped so it cannot offset another category.
        const vb::Currency resta = l.orcado() ? l.restante : Subtrair(l.disponivel, l.proprio);
        if (resta.scaled > 0) p.a_gastar = Somar(p.a_gastar, resta);
    }
    p.despesas_pagas = despesas.pagas;
    p.contas_em_aberto = despesas.em_aberto;
    p.faturas = faturas;
    // May go below zero: 5000 - 1800 - 900 - 600 - 700 leaves 1000, but receipts of 3500 would
    // give -500.
    p.livre = Subtrair(Subtrair(Subtrair(Subtrair(p.receitas, p.despesas_pagas), p.a_gastar), p.contas_em_aberto),
                       p.faturas);
    return p;
}

DespesasDoMes LerDespesasDoMes(Mes m, const std::vector<std::int32_t>& cartoes) {
    std::string sql =
        "SELECT d.C_CONCLUIDO, SUM(d.C_VALOR) AS C_VALOR FROM tbl_financeiro_comp d JOIN tbl_financeiro f ON "
        "f.C_CODFIN = d.C_CODFIN WHERE d.C_CONCLUIDO IN (0, 1) AND d.C_DATA >= ? AND d.C_DATA < ? AND f.C_TIPO = 1 "
        "AND " + std::string(ContaNoOrcamento);
    std::vector<vb::Variant> valores{vb::Variant(primeiro_dia(m)), vb::Variant(primeiro_dia(m.seguinte()))};
    // An empty list skips the clause, since MySQL rejects "NOT IN ()". The codes are bound after
    // the two dates, matching the order of the placeholders.
    if (!cartoes.empty()) {
        sql += " AND f.C_CODCTA NOT IN (";
        for (std::size_t i = 0; i < cartoes.size(); ++i) {
            sql += i ? ", ?" : "?";
            valores.emplace_back(cartoes[i]);
        }
        sql += ")";
    }
    sql += " GROUP BY d.C_CONCLUIDO";
    // At most two groups come back; one without rows leaves its sum at zero.
    DespesasDoMes r;
    auto rs = Executar(sql, valores);
    for (; !rs->EOF_(); rs->MoveNext())
        (CampoInteiro(*rs, "C_CONCLUIDO") == 1 ? r.pagas : r.em_aberto) = CampoMoeda(*rs, "C_VALOR");
    return r;
}

Previsao PrevisaoDoMes(const Figuras& f) {
    const CartoesDaPrevisao& c = CartoesNaPrevisao();
    // Calling an unset std::function would throw, hence the test before each hook.
    const std::vector<std::int32_t> cartoes = c.contas ? c.contas() : std::vector<std::int32_t>{};
    const vb::Currency faturas = c.faturas_do_mes ? c.faturas_do_mes(f.mes) : vb::Currency{};
    return CalcularPrevisao(f, LerDespesasDoMes(f.mes, cartoes), faturas);
}

Previsao PrevisaoDoMes(Mes m) { return PrevisaoDoMes(FigurasDoMes(m)); }

std::string TextoDaPrevisao(const Previsao& p) {
    return "Previsão de " + NomeDoMes(p.mes.mes) + ": livre para gastar " + valor(p.livre);
}

// The terms follow the subtraction in CalcularPrevisao; one added there must be added here, or the
// printed sum no longer gives livre.
std::string DetalheDaPrevisao(const Previsao& p) {
    return "Receitas esperadas " + valor(p.receitas) + " - despesas pagas " + valor(p.despesas_pagas) +
           " - ainda a gastar do orçamento " + valor(p.a_gastar) + " - contas em aberto " + valor(p.contas_em_aberto) +
           " - faturas de cartão do mês " + valor(p.faturas) + " = " + valor(p.livre);
}

}  // namespace fintaro::orcamento
