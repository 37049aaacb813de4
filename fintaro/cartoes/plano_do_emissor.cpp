/*
 * Records two deals a card issuer offers, instalments paid early and an invoice split with
 * interest, as changes to a purchase's plan in tbl_cartoes_compras. Both writers do their reading,
 * checks and inserts inside the callback given to GravarNoCartao, and neither touches the invoices
 * or their lines. Early payment takes its amounts from ParcelasFuturas, which reads the lines
 * already placed. Within each callback, every refusal comes before the first write.
 */
#include "fintaro/cartoes/plano_do_emissor.h"

#include <numeric>

#include "fintaro/entries/sql_lancamentos.h"
#include "platform/base/error.h"
#include "platform/base/format.h"

namespace fintaro::cartoes {

namespace {

vb::Variant inteiro(std::int32_t v) { return vb::Variant(v); }
vb::Variant data(Dia d) { return vb::Variant(vb::Date{static_cast<double>(d)}); }
// Cents as the messages show them: 120008 gives "1.200,08".
std::string reais(std::int64_t c) { return vb::Format(vb::Variant(moeda(c)), "#,##0.00"); }

[[noreturn]] void recusar(const std::string& motivo) {
    throw vb::Error(vb::ErrorNumber::InvalidProcedureCall, motivo, "Cartoes");
}

// A row of card `conta` written by the program beside the person's (the write's transaction
// holds the card): its key in tbl_financeiro_comp.
std::int32_t inserir_linha(std::int32_t conta, const vb::Variant& contato, const vb::Variant& categoria, Dia dia,
                           const std::string& historico, std::int64_t valor) {
    // Filled by the two inserts with the new keys: codfin links the detail row to its header, and
    // comp is the key tbl_cartoes_compras refers to.
    std::int64_t codfin = 0, comp = 0;
    Executar("Insert Into tbl_financeiro (C_CODCTA, C_CODCON, C_CODCAT, C_OBSERVACOES, C_TIPO) Values (?, ?, ?, '', 1)",
             {inteiro(conta), contato, categoria}, nullptr, &codfin);
    // valor keeps its sign: positive is an expense, negative a credit, so a 10,00 discount is
    // stored as -10.
    Executar("Insert Into tbl_financeiro_comp (C_CODFIN, C_DATA, C_NUMERO_DOCUMENTO, C_HISTORICO, C_VALOR, C_CONCLUIDO) "
             "Values (?, ?, '', ?, ?, 1)",
             {inteiro(static_cast<std::int32_t>(codfin)), data(dia), vb::Variant(historico), vb::Variant(moeda(valor))},
             nullptr, &comp);
    return static_cast<std::int32_t>(comp);
}

}  // namespace

std::vector<std::int64_t> ParcelasFuturas(std::int32_t conta, std::int32_t codfin_comp, Dia hoje) {
    // Future means after the invoice open on hoje. The query's C_ANO * 12 + C_MES - 1 must number
    // months as indice() does: with April 2027 open (24327), May (24328) is the first to count.
    const Mes aberta = CicloDoCartao(conta).fatura_de(hoje);
    std::vector<std::int64_t> r;
    // C_NUMERO >= 1 leaves out the lines numbered 0 or -1, which are credits and adjustments, not
    // instalments. C_TIPO = 0 keeps out refunds and invoice splits.
    auto rs = Executar("Select l.C_VALOR From tbl_cartoes_linhas l Join tbl_cartoes_faturas f On f.C_CODFAT = l.C_CODFAT "
                       "Join tbl_cartoes_compras p On p.C_CODFIN_COMP = l.C_CODFIN_COMP Where l.C_CODFIN_COMP=? And "
                       "f.C_CODCTA=? And p.C_TIPO = 0 And p.C_PARCELAS > 1 And l.C_NUMERO >= 1 And "
                       "f.C_ANO * 12 + f.C_MES - 1 > ? Order By l.C_NUMERO",
                       {inteiro(codfin_comp), inteiro(conta), inteiro(aberta.indice())});
    for (; !rs->EOF_(); rs->MoveNext()) r.push_back(centavos(CampoMoeda(*rs, "C_VALOR")));
    return r;
}

std::int32_t AnteciparParcelas(std::int32_t conta, std::int32_t codfin_comp, int quantas, vb::Currency desconto,
                               Dia hoje) {
    if (desconto.scaled < 0) recusar("O desconto não pode ser negativo.");
    // Set inside the callback through the reference capture; stays 0 when there is no discount.
    std::int32_t linha_desconto = 0;
    GravarNoCartao(conta, "AnteciparParcelas", hoje, [&](const Cartao&) {
        // Tied to the card and to C_TIPO=1, so a row of another card comes back empty and gets the
        // same refusal as a purchase with nothing to come.
        auto compra = Executar("Select f.C_CODCON, f.C_CODCAT, d.C_HISTORICO From tbl_financeiro_comp d Join tbl_financeiro "
                               "f On f.C_CODFIN = d.C_CODFIN Where d.C_CODFIN_COMP=? And f.C_CODCTA=? And f.C_TIPO=1",
                               {inteiro(codfin_comp), inteiro(conta)});
        const std::vector<std::int64_t> futuras = compra->EOF_() ? std::vector<std::int64_t>{}
                                                                 : ParcelasFuturas(conta, codfin_comp, hoje);
        if (futuras.empty()) recusar("A compra escolhida não tem parcelas a vencer neste cartão.");
        // Also keeps futuras.end() - quantas below inside the vector.
        if (quantas < 1 || quantas > static_cast<int>(futuras.size()))
            recusar("Informe de 1 a " + std::to_string(futuras.size()) + " parcelas a antecipar.");
        // The last ones, as issuers take them.
        const std::int64_t soma = std::accumulate(futuras.end() - quantas, futuras.end(), std::int64_t{0});
        const std::int64_t d = centavos(desconto);
        // Equality is refused too: two instalments of 199,99 allow at most 399,97 off.
        if (d >= soma) recusar("O desconto deve ser menor que o valor das parcelas antecipadas (" + reais(soma) + ").");
        // The count accumulates over successive early payments, with C_PARCELAS as its ceiling,
        // while the date is overwritten by the latest one.
        Executar("Update tbl_cartoes_compras Set C_ANTECIPADAS = Least(C_PARCELAS, C_ANTECIPADAS + ?), "
                 "C_ANTECIPADA_EM = ? Where C_CODFIN_COMP = ?",
                 {inteiro(quantas), data(hoje), inteiro(codfin_comp)});
        // Leaves only the callback; the plan updated above stands.
        if (d == 0) return;
        // A refund of the purchase: spending and the card's balance see the discount as the
        // invoice does.
        linha_desconto = inserir_linha(conta, compra->Fields("C_CODCON").Value(), compra->Fields("C_CODCAT").Value(), hoje,
                                       "Desconto da antecipação - " + CampoTexto(*compra, "C_HISTORICO"), -d);
        // C_ORIGEM ties the discount to the purchase it belongs to.
        Executar("Insert Into tbl_cartoes_compras (C_CODFIN_COMP, C_TIPO, C_ORIGEM, C_DESCONTO) Values (?, 1, ?, 1)",
                 {inteiro(linha_desconto), inteiro(codfin_comp)});
    });
    return linha_desconto;
}

std::string HistoricoDoParcelamento(Mes m) { return "Parcelamento da fatura de " + nome_da_fatura(m); }

std::int32_t ParcelarFatura(const ParcelamentoDaFatura& p, Dia hoje) {
    if (p.parcelas < 2 || p.parcelas > MaximoDeParcelas)
        recusar("O parcelamento vai de 2 a " + std::to_string(MaximoDeParcelas) + " parcelas.");
    std::int32_t linha = 0;
    GravarNoCartao(p.conta, "ParcelarFatura", hoje, [&](const Cartao& cartao) {
        std::optional<Fatura> f = FaturaDoMes(p.conta, p.mes, hoje);
        // An invoice closing on hoje itself already counts as closed.
        if (!f || f->datas.fechamento > hoje) recusar("Só uma fatura fechada pode ser parcelada.");
        // Must come before the balance check: a split leaves the invoice with nothing to pay, so a
        // second attempt would otherwise be told there is no balance.
        const auto ja = Executar("Select 1 From tbl_cartoes_compras p Join tbl_financeiro_comp d On d.C_CODFIN_COMP = "
                                 "p.C_CODFIN_COMP Join tbl_financeiro f On f.C_CODFIN = d.C_CODFIN Where f.C_CODCTA=? And "
                                 "p.C_FINANCIADO Is Not Null And p.C_PARCELADA_ANO=? And p.C_PARCELADA_MES=?",
                                 {inteiro(p.conta), inteiro(p.mes.ano), inteiro(p.mes.mes)});
        if (!ja->EOF_()) recusar("A fatura de " + nome_da_fatura(p.mes) + " já foi parcelada.");
        const std::int64_t restante = centavos(f->restante);
        if (restante <= 0) recusar("A fatura de " + nome_da_fatura(p.mes) + " não tem saldo a pagar.");
        const std::int64_t total = centavos(p.total);
        if (total < restante)
            recusar("O total do parcelamento não pode ser menor que o restante da fatura (" + reais(restante) + ").");
        const std::int64_t juros = total - restante;
        // The category given wins over the card's. Both may be missing, which is accepted only
        // when there is no interest.
        const std::optional<std::int32_t> categoria = p.categoria ? p.categoria : cartao.categoria_iof;
        if (juros > 0 && !categoria) recusar("Escolha a categoria dos juros.");
        // Only the interest enters the books, since the purchases of the invoice are there
        // already: 1.083,01 over a remaining 1.000,00 writes 83,01. Without interest the row is
        // still written, with zero, because the plan needs its key.
        linha = inserir_linha(p.conta, vb::Variant::null(), categoria ? inteiro(*categoria) : vb::Variant::null(), hoje,
                              HistoricoDoParcelamento(p.mes), juros);
        // C_FINANCIADO keeps what the invoice left to pay at this moment; added to the row's
        // interest it gives the total the instalments share.
        Executar("Insert Into tbl_cartoes_compras (C_CODFIN_COMP, C_TIPO, C_PARCELAS, C_PARCELA_RESTO, C_FINANCIADO, "
                 "C_PARCELADA_ANO, C_PARCELADA_MES) Values (?, 4, ?, 1, ?, ?, ?)",
                 {inteiro(linha), inteiro(p.parcelas), vb::Variant(moeda(restante)), inteiro(p.mes.ano),
                  inteiro(p.mes.mes)});
    });
    return linha;
}

}  // namespace fintaro::cartoes
