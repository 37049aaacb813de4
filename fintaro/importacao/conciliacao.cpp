#include "fintaro/importacao/conciliacao.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "fintaro/importacao/apoio.h"

namespace fintaro::importacao {

using namespace detalhe;

namespace {

// The key of an adjustment: no reader makes a key that begins with this byte.
constexpr char PrefixoAjuste[] = "\x01" "ajuste de saldo|";

// The account's paid rows dated up to the end of day `ate`, as the bank counts them, and how
// many there are.
std::pair<std::int64_t, std::int64_t> somar_conta(Sql& sql, std::int32_t conta, std::int64_t ate) {
    auto rs = sql("SELECT CAST(IFNULL(SUM(CASE WHEN f.C_TIPO = 2 AND f.C_CODCTA = ? AND f.C_CODCTA_DEST = ? THEN 0 "
                  "WHEN f.C_TIPO = 2 AND f.C_CODCTA <> ? THEN d.C_VALOR WHEN f.C_TIPO = 0 THEN d.C_VALOR ELSE "
                  "-d.C_VALOR END), 0) * 100 AS SIGNED), COUNT(*) FROM tbl_financeiro f JOIN tbl_financeiro_comp d ON "
                  "d.C_CODFIN = f.C_CODFIN WHERE d.C_CONCLUIDO = 1 AND d.C_DATA <= ? AND f.C_TIPO IN (0, 1, 2) AND "
                  "(f.C_CODCTA = ? OR (f.C_TIPO = 2 AND f.C_CODCTA_DEST = ?))",
                  {conta, conta, conta, data_sql(ate), conta, conta});
    return {i64(rs->Fields(0).Value()), i64(rs->Fields(1).Value())};
}

// The account at the end of day `ate` (its sum) and at the end of day `antes` (its sum and
// rows), `antes` before `ate`: the rows read once for both (a year's account in large books
// is the reconciliation's whole cost).
struct DuasSomas {
    std::int64_t ate = 0, antes = 0, linhas_antes = 0;
};
DuasSomas somar_conta(Sql& sql, std::int32_t conta, std::int64_t antes, std::int64_t ate) {
    constexpr const char* Valor =
        "CASE WHEN f.C_TIPO = 2 AND f.C_CODCTA = ? AND f.C_CODCTA_DEST = ? THEN 0 WHEN f.C_TIPO = 2 AND f.C_CODCTA <> ? "
        "THEN d.C_VALOR WHEN f.C_TIPO = 0 THEN d.C_VALOR ELSE -d.C_VALOR END";
    const std::string d_antes = data_sql(antes);
    auto rs = sql(std::string("SELECT CAST(IFNULL(SUM(") + Valor + "), 0) * 100 AS SIGNED), CAST(IFNULL(SUM(CASE WHEN "
                      "d.C_DATA <= ? THEN " + Valor + " END), 0) * 100 AS SIGNED), COUNT(CASE WHEN d.C_DATA <= ? THEN 1 "
                      "END) FROM tbl_financeiro f JOIN tbl_financeiro_comp d ON d.C_CODFIN = f.C_CODFIN WHERE "
                      "d.C_CONCLUIDO = 1 AND d.C_DATA <= ? AND f.C_TIPO IN (0, 1, 2) AND (f.C_CODCTA = ? OR (f.C_TIPO = "
                      "2 AND f.C_CODCTA_DEST = ?))",
                  {conta, conta, conta, d_antes, conta, conta, conta, d_antes, data_sql(ate), conta, conta});
    return {i64(rs->Fields(0).Value()), i64(rs->Fields(1).Value()), i64(rs->Fields(2).Value())};
}

std::string a_mais_ou_menos(std::int64_t c) { return valor_br(std::llabs(c)) + (c > 0 ? " a mais" : " a menos"); }

}  // namespace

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
    out.saldo_conta = de_centavos(somar_conta(sql, conta, dia(e.saldo->data)).first);
    out.saldo_extrato = e.saldo->valor;
    out.data_saldo = e.saldo->data;
    out.tem_saldo_extrato = true;
    out.diferenca = vb::Currency::from_scaled(out.saldo_conta.scaled - out.saldo_extrato.scaled);
    return out;
}

Conciliacao conciliar(ado::Connection& c, const Revisao& r, bool com_as_linhas) {
    if (ConciliarAlemDoExtrato)
        if (auto propria = ConciliarAlemDoExtrato(c, r.conta, r.extrato, com_as_linhas ? &r : nullptr)) return *propria;
    const std::int64_t ate = r.extrato.saldo ? dia(r.extrato.saldo->data) : 0;
    std::int64_t primeira = 0;
    for (const extrato::Lancamento& l : r.extrato.lancamentos)
        if (primeira == 0 || dia(l.data) < primeira) primeira = dia(l.data);
    Sql sql{c};
    // The difference is parted at the file's first day when it falls within the balance's:
    // the account then and at the balance's day summed together.
    const bool partir = r.extrato.saldo && primeira != 0 && primeira <= ate;
    // (A module above the import that reconciles statements of its own kind sums its way.)
    const bool juntas = partir && !ConciliarAlemDoExtrato;
    DuasSomas somas;
    Conciliacao out;
    if (juntas) {
        somas = somar_conta(sql, r.conta, primeira - 1, ate);
        // As conciliar(c, conta, extrato) makes it.
        out.saldo_conta = de_centavos(somas.ate);
        out.saldo_extrato = r.extrato.saldo->valor;
        out.data_saldo = r.extrato.saldo->data;
        out.tem_saldo_extrato = true;
        out.diferenca = vb::Currency::from_scaled(out.saldo_conta.scaled - out.saldo_extrato.scaled);
    } else {
        out = conciliar(c, r.conta, r.extrato);
    }
    std::int64_t soma = 0, soma_antes = 0, ignoradas = 0, ajuste = 0;
    for (const LinhaRevisao& l : r.linhas) {
        if (l.a_compensar || (r.extrato.saldo && dia(l.lancamento.data) > ate)) continue;
        if (l.acao == Acao::Ignorar) {
            ++out.ignoradas;
            ignoradas += centavos(l.lancamento.valor);
        }
        if (!com_as_linhas) continue;
        if (l.acao != Acao::Novo && l.acao != Acao::Pagamento && l.acao != Acao::Transferencia) continue;
        // The other side of a transfer between the two accounts already: in the balance.
        if (l.acao == Acao::Transferencia && l.parcela) {
            auto rs = sql("SELECT f.C_TIPO FROM tbl_financeiro_comp d JOIN tbl_financeiro f ON f.C_CODFIN = d.C_CODFIN "
                          "WHERE d.C_CODFIN_COMP = ?",
                          {l.parcela});
            if (!rs->EOF_() && i64(rs->Fields(0).Value()) == 2) continue;
        }
        const std::int64_t v = centavos(l.lancamento.valor);
        soma += v;
        if (dia(l.lancamento.data) < primeira) soma_antes += v;
        if (e_ajuste(l)) ajuste += v;
    }
    out.saldo_conta = de_centavos(centavos(out.saldo_conta) + soma);
    out.soma_ignoradas = de_centavos(ignoradas);
    out.ajuste = de_centavos(ajuste);
    if (!out.tem_saldo_extrato) return out;
    out.diferenca = vb::Currency::from_scaled(out.saldo_conta.scaled - out.saldo_extrato.scaled);
    if (!partir) return out;
    // The difference parted at the file's first day: the bank's balance then is its closing
    // balance less the file's lines up to the balance's day.
    if (!juntas) {
        const auto [soma, linhas] = somar_conta(sql, r.conta, primeira - 1);
        somas.antes = soma;
        somas.linhas_antes = linhas;
    }
    const std::int64_t antes = somas.antes, linhas_antes = somas.linhas_antes;
    std::int64_t do_arquivo = 0;
    for (const extrato::Lancamento& l : r.extrato.lancamentos)
        if (dia(l.data) <= ate) do_arquivo += centavos(l.valor);
    out.partida = true;
    out.primeira = vb::Date{static_cast<double>(primeira)};
    out.conta_antes = de_centavos(antes + soma_antes);
    out.sem_lancamentos_antes = linhas_antes == 0 && soma_antes == 0;
    out.extrato_antes = de_centavos(centavos(out.saldo_extrato) - do_arquivo);
    out.no_periodo = de_centavos(centavos(out.diferenca) - (centavos(out.conta_antes) - centavos(out.extrato_antes)));
    return out;
}

std::string explicar(const Conciliacao& c) {
    if (!c.tem_saldo_extrato) return {};
    const std::int64_t d = centavos(c.diferenca);
    if (d == 0)
        return c.ajuste.scaled != 0 ? "Com o ajuste de saldo de " + valor_br(centavos(c.ajuste)) +
                                          ", a conta fica igual ao extrato."
                                    : std::string();
    if (!c.rotulo_conta.empty()) return "A fatura no programa tem " + a_mais_ou_menos(d) + " que a do extrato.";
    if (!c.partida) return "A conta tem " + a_mais_ou_menos(d) + " que o extrato.";
    std::string s;
    const std::int64_t antes = centavos(c.conta_antes) - centavos(c.extrato_antes);
    const std::string primeira = data_br(dia(c.primeira));
    if (antes != 0) {
        if (c.sem_lancamentos_antes)
            s = "A conta não tem saldo inicial: não há lançamentos nela antes de " + primeira +
                ", a primeira data do arquivo, e o banco começa o arquivo com " + valor_br(centavos(c.extrato_antes)) + ".";
        else
            s = "Faltam lançamentos de antes do arquivo: antes de " + primeira + ", a sua primeira data, a conta tem " +
                valor_br(centavos(c.conta_antes)) + " e o banco, " + valor_br(centavos(c.extrato_antes)) + ".";
    }
    if (const std::int64_t p = centavos(c.no_periodo); p != 0) {
        if (!s.empty()) s += " ";
        s += "De " + primeira + " a " + data_br(dia(c.data_saldo)) + ", os lançamentos da conta somam " +
             a_mais_ou_menos(p) + " que as linhas do extrato";
        if (c.ignoradas > 0)
            s += c.ignoradas == 1 ? " (a linha ignorada soma " + valor_br(centavos(c.soma_ignoradas)) + ")"
                                  : " (as " + std::to_string(c.ignoradas) + " linhas ignoradas somam " +
                                        valor_br(centavos(c.soma_ignoradas)) + ")";
        s += ".";
    }
    return s;
}

std::optional<LinhaRevisao> ajuste_de_saldo(const Conciliacao& c) {
    // A module's own figures (a card's invoice) are not the account's balance: no entry mends them.
    if (!c.tem_saldo_extrato || c.diferenca.scaled == 0 || !c.rotulo_conta.empty()) return std::nullopt;
    LinhaRevisao l;
    l.acao = Acao::Novo;
    const std::int64_t v = -centavos(c.diferenca);
    l.lancamento.valor = de_centavos(v);
    l.lancamento.descricao = TextoAjuste;
    // The opening balance the account lacks goes before the file; any other difference on the
    // balance's day.
    const bool inicial = c.partida && c.no_periodo.scaled == 0;
    l.lancamento.data = inicial ? vb::Date{static_cast<double>(dia(c.primeira) - 1)} : vb::Date{static_cast<double>(dia(c.data_saldo))};
    l.lancamento.definir_chave(std::string(PrefixoAjuste) + data_sql(dia(c.data_saldo)) + "|" +
                         std::to_string(centavos(c.saldo_extrato)) + "|" + std::to_string(v));
    return l;
}

bool e_ajuste(const LinhaRevisao& l) { return l.lancamento.chave().rfind(PrefixoAjuste, 0) == 0; }

}  // namespace fintaro::importacao
