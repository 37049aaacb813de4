#include "fintaro/importacao/conciliacao.h"

#include "fintaro/importacao/apoio.h"

namespace fintaro::importacao {

using namespace detalhe;

Conciliacao conciliar(ado::Connection& c, std::int32_t conta, const extrato::Extrato& e) {
    if (ConciliarAlemDoExtrato)
        if (auto propria = ConciliarAlemDoExtrato(c, conta, e, nullptr)) return *propria;
    Sql sql{c};
    Conciliacao out;
    if (!e.saldo) {
        auto rs = sql("SELECT CAST(C_SALDO * 100 AS SIGNED) FROM SALDOCONTAS WHERE C_CODCTA = ?", {conta});
        if (!rs->EOF_()) out.saldo_conta = de_centavos(i64(rs->Fields(0).Value()));
        return out;
    }
    // The account as it stood at the end of the statement's balance day, as the bank counts it.
    auto rs = sql("SELECT CAST(IFNULL(SUM(CASE WHEN f.C_TIPO = 2 AND f.C_CODCTA = ? AND f.C_CODCTA_DEST = ? THEN 0 "
                  "WHEN f.C_TIPO = 2 AND f.C_CODCTA <> ? THEN d.C_VALOR WHEN f.C_TIPO = 0 THEN d.C_VALOR ELSE "
                  "-d.C_VALOR END), 0) * 100 AS SIGNED) FROM tbl_financeiro f JOIN tbl_financeiro_comp d ON "
                  "d.C_CODFIN = f.C_CODFIN WHERE d.C_CONCLUIDO = 1 AND d.C_DATA <= ? AND f.C_TIPO IN (0, 1, 2) AND "
                  "(f.C_CODCTA = ? OR (f.C_TIPO = 2 AND f.C_CODCTA_DEST = ?))",
                  {conta, conta, conta, data_sql(dia(e.saldo->data)), conta, conta});
    out.saldo_conta = de_centavos(i64(rs->Fields(0).Value()));
    out.saldo_extrato = e.saldo->valor;
    out.tem_saldo_extrato = true;
    out.diferenca = vb::Currency::from_scaled(out.saldo_conta.scaled - out.saldo_extrato.scaled);
    return out;
}

Conciliacao conciliar(ado::Connection& c, const Revisao& r) {
    if (ConciliarAlemDoExtrato)
        if (auto propria = ConciliarAlemDoExtrato(c, r.conta, r.extrato, &r)) return *propria;
    Conciliacao out = conciliar(c, r.conta, r.extrato);
    const std::int64_t ate = r.extrato.saldo ? dia(r.extrato.saldo->data) : 0;
    Sql sql{c};
    std::int64_t soma = 0;
    for (const LinhaRevisao& l : r.linhas) {
        if (l.a_compensar || (r.extrato.saldo && dia(l.lancamento.data) > ate)) continue;
        if (l.acao != Acao::Novo && l.acao != Acao::Pagamento && l.acao != Acao::Transferencia) continue;
        // The other side of a transfer between the two accounts already: in the balance.
        if (l.acao == Acao::Transferencia && l.parcela) {
            auto rs = sql("SELECT f.C_TIPO FROM tbl_financeiro_comp d JOIN tbl_financeiro f ON f.C_CODFIN = d.C_CODFIN "
                          "WHERE d.C_CODFIN_COMP = ?",
                          {l.parcela});
            if (!rs->EOF_() && i64(rs->Fields(0).Value()) == 2) continue;
        }
        soma += centavos(l.lancamento.valor);
    }
    out.saldo_conta = de_centavos(centavos(out.saldo_conta) + soma);
    if (out.tem_saldo_extrato)
        out.diferenca = vb::Currency::from_scaled(out.saldo_conta.scaled - out.saldo_extrato.scaled);
    return out;
}

}  // namespace fintaro::importacao
