/*
 * Turns budget figures already calculated into chart data. Both builders start from one base
 * style, walk their lines or months once and push one value to each series per label, so an index
 * means the same group throughout. Bar heights stop at zero and the tallest sets the axis, while
 * the footers print the signed amounts.
 */
#include "fintaro/orcamento/grafico_orcamento.h"

#include <algorithm>

#include "platform/base/format.h"
#include "platform/base/variant.h"
#include "platform/base/vbstring.h"

namespace fintaro::orcamento {

namespace {

// A bar's height: nothing below zero (an overspent rest, a refund larger than the month).
double altura(vb::Currency c) { return c.scaled > 0 ? c.to_double() : 0.0; }

std::string valor(vb::Currency c) { return vb::Format(vb::Variant(c), "#,##0.00"); }

// A label that leaves room for its neighbours: the first twelve characters of a long name.
std::string rotulo(const std::string& nome) {
    // Twelve characters fit whole; a name of thirteen becomes its first eleven and a dot.
    return vb::Len(nome) > 12 ? vb::Left(nome, 11) + "." : nome;
}

chart::Chart base() {
    chart::Chart c;
    c.background = win::RGB(247, 251, 254);
    c.text_color = win::RGB(0, 0, 0);
    c.face = "Verdana";
    c.size = 7;
    return c;
}

}  // namespace

chart::Chart GraficoDoMes(const Figuras& f, Tipo t) {
    chart::Chart c = base();
    chart::Series previsto{"DISPONÍVEL", {}, CorPrevisto}, realizado{"REALIZADO", {}, CorRealizado};
    double maior = 0;
    for (const Linha& l : f.linhas(t)) {
        // A refund alone (negative, no budget) still gets its group, drawn at height zero.
        if (!l.orcado() && l.realizado.scaled == 0) continue;
        c.labels.push_back(rotulo(l.nome));
        previsto.values.push_back(altura(l.disponivel));
        realizado.values.push_back(altura(l.realizado));
        maior = std::max({maior, previsto.values.back(), realizado.values.back()});
    }
    c.series = {previsto, realizado};
    c.axis_max = maior;
    const Totais& tot = f.totais(t);
    c.footer = std::string(t == Tipo::Despesa ? "Despesas" : "Receitas") + " de " + TextoDoMes(f.mes) +
               ": disponível " + valor(tot.disponivel) + " - realizado " + valor(tot.realizado);
    return c;
}

chart::Chart GraficoDoAno(const std::vector<Figuras>& ano, Tipo t, std::int32_t categoria) {
    chart::Chart c = base();
    chart::Series previsto{"DISPONÍVEL", {}, CorPrevisto}, realizado{"REALIZADO", {}, CorRealizado, chart::Kind::Line};
    double maior = 0;
    std::string nome;
    vb::Currency total_previsto, total_realizado;
    for (const Figuras& f : ano) {
        c.labels.push_back(NomeCurtoDoMes(f.mes.mes));
        const Linha* l = f.linha(t, categoria);
        // A month without the category still pushes zeros, or later values would slide under the
        // wrong month's label.
        previsto.values.push_back(l ? altura(l->disponivel) : 0.0);
        realizado.values.push_back(l ? altura(l->realizado) : 0.0);
        maior = std::max({maior, previsto.values.back(), realizado.values.back()});
        if (l) {
            nome = l->nome;
            // Sums the plan, not what was available: that includes the carry-over, so 1.000,00
            // planned with 116,95 carried is 1.116,95, and adding months would count the carry
            // again.
            total_previsto = Somar(total_previsto, l->previsto);
            total_realizado = Somar(total_realizado, l->realizado);
        }
    }
    c.series = {previsto, realizado};
    c.axis_max = maior;
    // front() needs at least one month; without one the footer stays unset.
    if (!ano.empty())
        c.footer = nome + " em " + std::to_string(ano.front().mes.ano) + ": previsto " + valor(total_previsto) +
                   " - realizado " + valor(total_realizado);
    return c;
}

}  // namespace fintaro::orcamento
