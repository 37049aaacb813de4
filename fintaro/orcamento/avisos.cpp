/*
 * Turns a month's figures into the words the user reads about its budget. Avisos picks and orders
 * the expense lines near or past their limit, and both the plain text and the marked-up line are
 * built from that list. AvisoDaDespesa looks instead at one category's line. Apart from the
 * overload that takes a month, which first gets the figures from FigurasDoMes, these functions
 * work only on the Figuras they are given.
 */
#include "fintaro/orcamento/avisos.h"

#include <algorithm>
#include <cmath>

#include "fintaro/orcamento/previsao.h"
#include "platform/base/format.h"
#include "platform/base/variant.h"

namespace fintaro::orcamento {

namespace {

std::string valor(vb::Currency c) { return vb::Format(vb::Variant(c), "#,##0.00"); }

}  // namespace

// `uso` is already in percent, not a fraction: 85.3 is written with one decimal and nothing is
// multiplied by a hundred.
std::string TextoDoUso(double uso) { return vb::Format(vb::Variant(uso), "0.0") + " %"; }

// The pointers returned point into f.despesas, so `f` must outlive them and its lines must not
// move meanwhile.
std::vector<const Linha*> Avisos(const Figuras& f) {
    std::vector<const Linha*> r;
    for (const Linha& l : f.despesas)
        if (l.nivel == Nivel::Atencao || l.nivel == Nivel::Estourado) r.push_back(&l);
    // Stable, so lines of equal level and share keep the order they have in f.despesas.
    std::stable_sort(r.begin(), r.end(), [](const Linha* a, const Linha* b) {
        if (a->nivel != b->nivel) return a->nivel == Nivel::Estourado;
        // Past the budget with nothing available reads as the fullest of all.
        const double ua = a->uso.value_or(INFINITY), ub = b->uso.value_or(INFINITY);
        return ua > ub;
    });
    return r;
}

std::string TextoDosAvisos(const Figuras& f) {
    const std::vector<const Linha*> avisos = Avisos(f);
    if (avisos.empty()) return {};
    std::string s = "Orçamento de " + NomeDoMes(f.mes.mes) + ": ";
    for (std::size_t i = 0; i < avisos.size(); ++i) {
        const Linha& l = *avisos[i];
        if (i) s += ", ";
        s += l.nome + " " + (l.uso ? TextoDoUso(*l.uso) : std::string("sem saldo"));
        if (l.nivel == Nivel::Estourado) s += " (estourado)";
    }
    return s;
}

// An income budget alone is enough for true, though the warnings look at expenses only.
bool TemOrcamento(const Figuras& f) {
    for (Tipo t : {Tipo::Receita, Tipo::Despesa})
        for (const Linha& l : f.linhas(t))
            if (l.orcado()) return true;
    return false;
}

std::string TextoDoOrcamento(const Figuras& f, const Previsao& p, std::size_t nomeados) {
    if (!TemOrcamento(f)) return {};
    std::string s = "<b>Orçamento de " + NomeDoMes(f.mes.mes) + ":</b> livre para gastar ";
    s += p.livre.scaled < 0 ? "<c=128,0,0>" + valor(p.livre) + "</c>" : valor(p.livre);
    const std::vector<const Linha*> avisos = Avisos(f);
    // With five warnings and `nomeados` 2, two are named and " e mais 3" follows; with `nomeados`
    // 0 the line ends in " | 5 categorias no limite".
    const std::size_t n = std::min(nomeados, avisos.size());
    for (std::size_t i = 0; i < n; ++i) {
        const Linha& l = *avisos[i];
        s += i ? ", " : " | ";
        const bool estourado = l.nivel == Nivel::Estourado;
        s += estourado ? "<c=128,0,0>" : "<c=176,96,0>";
        s += l.nome + " " + (l.uso ? TextoDoUso(*l.uso) : std::string("sem saldo")) + (estourado ? " (estourado)" : "");
        s += "</c>";
    }
    if (const std::size_t resto = avisos.size() - n; resto > 0)
        s += n ? " e mais " + std::to_string(resto)
               : " | " + std::to_string(resto) + (resto == 1 ? " categoria" : " categorias") + " no limite";
    return s;
}

// Empty too when the month has no line for the category. The excess is `restante` with its sign
// turned: -35.00 reads as 35,00 "acima".
std::string AvisoDaDespesa(const Figuras& f, std::int32_t categoria) {
    const Linha* l = f.linha(Tipo::Despesa, categoria);
    if (!l || l->nivel != Nivel::Estourado) return {};
    return "Com esta despesa, " + l->nome + " passou do orçamento de " + TextoDoMes(f.mes) + ": gasto " +
           valor(l->realizado) + " de " + valor(l->disponivel) + " disponível (" +
           valor(vb::Currency::from_scaled(-l->restante.scaled)) + " acima).";
}

std::string AvisoDaDespesa(std::int32_t categoria, Mes m) { return AvisoDaDespesa(FigurasDoMes(m), categoria); }

}  // namespace fintaro::orcamento
