#include "fintaro/cartoes/texto_da_fatura.h"

#include "platform/base/format.h"

namespace fintaro::cartoes {

namespace {
std::string reais(vb::Currency c) { return vb::Format(vb::Variant(c), "#,##0.00"); }
vb::Currency menos(vb::Currency c) { return vb::Currency::from_scaled(-c.scaled); }
}  // namespace

std::string TextoDoValor(vb::Currency valor) {
    return valor.scaled < 0 ? "crédito de " + reais(menos(valor)) : reais(valor);
}

std::string TextoDosTotais(const Fatura& f) {
    // A sum as the invoice reads, from a balance to be paid; a credit carried over is named and
    // set beside the month, not added as a negative.
    const bool soma = f.saldo_anterior.scaled >= 0;
    std::string t = soma ? "Saldo anterior " + reais(f.saldo_anterior) : "Crédito anterior " + reais(menos(f.saldo_anterior));
    if (f.lancamentos.scaled < 0) t += (soma ? " - " : "; ") + std::string("créditos do mês ") + reais(menos(f.lancamentos));
    else t += (soma ? " + " : "; ") + std::string("lançamentos ") + reais(f.lancamentos);
    t += soma ? " = " : "; ";
    t += f.total.scaled < 0 ? "total: " + TextoDoValor(f.total) : "total " + reais(f.total);
    t += "; pago " + reais(f.pago);
    t += f.restante.scaled < 0 ? "; " + TextoDoValor(f.restante) + " para a próxima fatura" : "; restante " + reais(f.restante);
    return t;
}

std::string TextoDoLimite(const Limite& l) {
    return "Limite " + reais(l.limite) + (l.usado.scaled < 0 ? "; usado: " : "; usado ") + TextoDoValor(l.usado) +
           "; disponível " + reais(l.disponivel);
}

}  // namespace fintaro::cartoes
