#include "fintaro/recorrencias/avisos.h"

#include "platform/base/format.h"
#include "platform/base/variant.h"

namespace fintaro::recorrencias {

namespace {

std::string valor(vb::Currency v) { return "R$ " + vb::Format(vb::Variant(v), "#,##0.00"); }

std::string quantos(std::size_t n, const char* um, const char* varios) {
    return std::to_string(n) + " " + (n == 1 ? um : varios);
}

// "a pagar R$ 1.234,56 e a receber R$ 500,00", leaving out a side with nothing.
std::string totais(const AVencer& a) {
    std::string t;
    if (a.total_despesas.scaled != 0) t = "a pagar " + valor(a.total_despesas);
    if (a.total_receitas.scaled != 0) t += (t.empty() ? "" : " e ") + std::string("a receber ") + valor(a.total_receitas);
    return t;
}

}  // namespace

std::string TextoAVencer(const AVencer& a) {
    if (a.vazio()) return {};
    std::string partes;
    auto juntar = [&](const std::string& p) { partes += (partes.empty() ? "" : ", ") + p; };
    if (!a.atrasados.empty()) juntar(quantos(a.atrasados.size(), "atrasado", "atrasados"));
    if (!a.hoje.empty()) juntar(quantos(a.hoje.size(), "vence hoje", "vencem hoje"));
    if (!a.proximos.empty()) juntar(quantos(a.proximos.size(), "nos próximos 7 dias", "nos próximos 7 dias"));
    // The totals on a line of their own: beside the list's buttons the line has room for
    // the counts or the amounts, not both.
    return "<b>Vencimentos:</b> " + partes + "<br>" + totais(a);
}

std::string BalaoAVencer(const AVencer& a) {
    if (a.atrasados.empty() && a.hoje.empty()) return {};
    std::string t;
    if (!a.atrasados.empty())
        t = quantos(a.atrasados.size(), "lançamento em aberto está atrasado", "lançamentos em aberto estão atrasados");
    if (!a.hoje.empty()) {
        if (!t.empty()) t += " e ";
        t += quantos(a.hoje.size(), "vence hoje", "vencem hoje");
    }
    return t + ". Até os próximos 7 dias: " + totais(a) + ".";
}

}  // namespace fintaro::recorrencias
