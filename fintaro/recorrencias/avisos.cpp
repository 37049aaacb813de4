#include "fintaro/recorrencias/avisos.h"

#include "platform/base/format.h"
#include "platform/base/variant.h"

namespace fintaro::recorrencias {

namespace {

std::string valor(vb::Currency v) { return "R$ " + vb::Format(vb::Variant(v), "#,##0.00"); }

std::string quantos(int n, const char* um, const char* varios) {
    return std::to_string(n) + " " + (n == 1 ? um : varios);
}

// "a pagar R$ 1.234,56 e a receber R$ 500,00", leaving out a side with nothing.
std::string totais(const AVencer& a) {
    std::string t;
    if (a.total_despesas.scaled != 0) t = "a pagar " + valor(a.total_despesas);
    if (a.total_receitas.scaled != 0) t += (t.empty() ? "" : " e ") + std::string("a receber ") + valor(a.total_receitas);
    return t;
}

// What falls due later: within the week, unless a series counts its bills from further ahead
// (its own days of notice), and then the week is no longer the measure.
std::string proximos(const AVencer& a) { return a.dias == DiasDeLembrete ? "nos próximos 7 dias" : "a vencer"; }

}  // namespace

std::string TextoAVencer(const AVencer& a) {
    if (a.vazio()) return {};
    std::string partes;
    auto juntar = [&](const std::string& p) { partes += (partes.empty() ? "" : ", ") + p; };
    if (a.atrasados) juntar(quantos(a.atrasados, "atrasado", "atrasados"));
    if (a.hoje) juntar(quantos(a.hoje, "vence hoje", "vencem hoje"));
    if (a.proximos) juntar(quantos(a.proximos, proximos(a).c_str(), proximos(a).c_str()));
    // The totals on a line of their own: beside the list's buttons the line has room for
    // the counts or the amounts, not both.
    return "<b>Vencimentos:</b> " + partes + "<br>" + totais(a);
}

std::string BalaoAVencer(const AVencer& a) {
    if (!a.atrasados && !a.hoje) return {};
    std::string t;
    if (a.atrasados)
        t = quantos(a.atrasados, "lançamento em aberto está atrasado", "lançamentos em aberto estão atrasados");
    if (a.hoje) {
        if (!t.empty()) t += " e ";
        t += quantos(a.hoje, "vence hoje", "vencem hoje");
    }
    return t + (a.dias == DiasDeLembrete ? ". Até os próximos 7 dias: " : ". Com os próximos: ") + totais(a) + ".";
}

}  // namespace fintaro::recorrencias
