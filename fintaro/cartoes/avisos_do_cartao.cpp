#include "fintaro/cartoes/avisos_do_cartao.h"

#include <algorithm>

#include "fintaro/entries/sql_lancamentos.h"
#include "platform/base/datetime.h"
#include "platform/base/format.h"

namespace fintaro::cartoes {

vb::Currency PagamentoMinimo(vb::Currency percentual, vb::Currency total) {
    const std::int64_t t = centavos(total);
    if (t <= 0) return {};
    // Cents times the rate's ten-thousandths of a percent: past 64 bits for the largest totals
    // the books hold (14 digits) at rates near 100 %.
    constexpr __int128 Divisor = 100 * vb::Currency::scale;
    const auto parte = static_cast<std::int64_t>((static_cast<__int128>(t) * percentual.scaled + Divisor / 2) / Divisor);
    return moeda(std::min(t, parte));
}

Atraso AtrasoDaFatura(const Fatura& f, Dia hoje, const vencimentos::Calendario& cal) {
    if (f.situacao == Situacao::Aberta || f.situacao == Situacao::Futura || f.total.scaled <= 0) return Atraso::EmDia;
    const Dia limite = pagavel_ate(f.datas.vencimento, cal);
    if (hoje <= limite) return Atraso::EmDia;
    // What was paid for it by that day, whatever was paid after.
    vb::Currency pago;
    if (f.codigo != 0) {
        auto rs = Executar("Select Coalesce(Sum(d.C_VALOR), 0) As C_PAGO From tbl_cartoes_pagamentos p Join "
                           "tbl_financeiro_comp d On d.C_CODFIN_COMP = p.C_CODFIN_COMP Where p.C_CODFAT=? And d.C_DATA<=?",
                           {vb::Variant(f.codigo), vb::Variant(vb::Date{static_cast<double>(limite)})});
        if (!rs->EOF_()) pago = CampoMoeda(*rs, "C_PAGO");
    }
    if (pago.scaled >= f.total.scaled) return Atraso::EmDia;
    return f.restante.scaled <= 0 ? Atraso::PagaComAtraso : Atraso::EmAtraso;
}

std::string TextoDoMinimo(const Cartao& c, const Fatura& f) {
    // An open invoice's minimum is as far as it has grown; one still to come, or in credit, asks nothing.
    if (!c.minimo || f.situacao == Situacao::Futura || f.total.scaled <= 0) return {};
    return "; pagamento mínimo " + vb::Format(vb::Variant(PagamentoMinimo(*c.minimo, f.total)), "#,##0.00");
}

std::string TextoDoAtraso(const Fatura& f, Dia hoje, const vencimentos::Calendario& cal) {
    switch (AtrasoDaFatura(f, hoje, cal)) {
    case Atraso::PagaComAtraso: return "; PAGA COM ATRASO";
    case Atraso::EmAtraso: return "; EM ATRASO";
    case Atraso::EmDia: break;
    }
    return {};
}

std::string AvisoDeLimite(std::int32_t conta) {
    const Limite l = LerLimite(conta);
    if (l.limite.scaled <= 0 || l.disponivel.scaled >= 0) return {};
    auto r = [](vb::Currency c) { return vb::Format(vb::Variant(c), "#,##0.00"); };
    return "Esta compra passou do limite do cartão: limite " + r(l.limite) + "; usado " + r(l.usado) +
           "; disponível " + r(l.disponivel) + ". A compra foi gravada.";
}

}  // namespace fintaro::cartoes
