#include "fintaro/orcamento/orcamento.h"

#include <algorithm>
#include <limits>

#include "fintaro/entries/sql_lancamentos.h"
#include "fintaro/orcamento/avisos.h"
#include "fintaro/startup/categorias.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/esquema.h"
#include "fintaro/startup/linhas_por_categoria.h"
#include "platform/base/error.h"
#include "platform/data/recordset.h"

namespace fintaro::orcamento {

namespace {

constexpr const char* Meses[] = {"janeiro", "fevereiro", "março",    "abril",   "maio",     "junho",
                                 "julho",   "agosto",    "setembro", "outubro", "novembro", "dezembro"};
constexpr const char* MesesCurtos[] = {"jan", "fev", "mar", "abr", "mai", "jun",
                                       "jul", "ago", "set", "out", "nov", "dez"};

vb::Date primeiro_dia(Mes m) { return vb::Date{static_cast<double>(vb::days_from_civil(m.ano, m.mes, 1))}; }

vb::Currency moeda(const ado::Field& f) {
    const vb::Variant v = f.Value();
    return v.is_null() || v.is_empty() ? vb::Currency{} : v.to_currency();
}

bool zero(vb::Currency c) { return c.scaled == 0; }

// The month's rest carried into `m` along the chain of months that carry (Acumula).
vb::Currency acumulado_em(const Dados& d, const Chave& k, int m) {
    auto p = d.previstos.find(k);
    if (p == d.previstos.end()) return {};
    int inicio = m;
    for (int i = m - 1; Acumula(p->second, i); --i) inicio = i;
    if (inicio == m) return {};
    if (inicio < d.desde)
        throw vb::Error(vb::ErrorNumber::InvalidProcedureCall, "Orçamento: meses acumulados não lidos", "Orcamento");
    auto r = d.realizados.find(k);
    vb::Currency resto;
    for (int i = inicio; i < m; ++i) {
        auto c = p->second.find(i);
        const vb::Currency previsto = c == p->second.end() ? vb::Currency{} : c->second.valor;
        const vb::Currency gasto =
            r == d.realizados.end() || !r->second.count(i) ? vb::Currency{} : r->second.at(i);
        resto = Subtrair(Somar(previsto, resto), gasto);
    }
    return resto;
}

void somar(Totais& t, const Linha& l) {
    if (!l.coberta) {
        t.previsto = Somar(t.previsto, l.previsto);
        t.acumulado = Somar(t.acumulado, l.acumulado);
        t.disponivel = Somar(t.disponivel, l.disponivel);
    }
    t.realizado = Somar(t.realizado, l.proprio);
    t.restante = Subtrair(t.disponivel, t.realizado);
}

// Each category's parent, as LerDados placed it.
std::map<std::int32_t, std::int32_t> pais(const Dados& d) {
    std::map<std::int32_t, std::int32_t> r;
    for (const Categoria& c : d.categorias) r[c.codigo] = c.pai;
    return r;
}

// Calls `f` with each category above `c`, the nearest first; a chain longer than the tree (rows
// set by hand into a cycle) stops there.
template <class F>
void acima_de(const std::map<std::int32_t, std::int32_t>& pai, std::int32_t c, F&& f) {
    std::size_t passos = 0;
    for (auto p = pai.find(c); p != pai.end() && p->second != 0 && passos++ < pai.size(); p = pai.find(p->second))
        if (!f(p->second)) return;
}

// realizado is at least `pct` percent of disponivel (exact: no double).
bool ao_menos(vb::Currency realizado, vb::Currency disponivel, int pct) {
    return static_cast<__int128>(realizado.scaled) * 100 >= static_cast<__int128>(disponivel.scaled) * pct;
}

Linha linha(const Dados& d, const Chave& k, const std::string& nome, int m) {
    Linha l;
    l.chave = k;
    l.nome = nome;
    if (auto p = d.previstos.find(k); p != d.previstos.end()) {
        if (auto c = p->second.find(m); c != p->second.end()) l.previsto = c->second.valor;
        l.acumular = Acumula(p->second, m);
    }
    l.acumulado = acumulado_em(d, k, m);
    if (auto r = d.realizados.find(k); r != d.realizados.end())
        if (auto c = r->second.find(m); c != r->second.end()) l.realizado = c->second;
    l.disponivel = Somar(l.previsto, l.acumulado);
    l.restante = Subtrair(l.disponivel, l.realizado);
    // A month whose refunds outweigh what it spent used none of it: no share below nothing.
    if (l.disponivel.scaled > 0)
        l.uso = l.realizado.scaled <= 0 ? 0.0 : l.realizado.to_double() * 100.0 / l.disponivel.to_double();
    // Nothing planned is no budget: a category the person did not plan for warns of nothing.
    if (l.previsto.scaled <= 0 && zero(l.acumulado)) {
        l.nivel = Nivel::SemOrcamento;
    } else if (k.tipo == Tipo::Receita) {
        l.nivel = Nivel::Livre;
    } else if (l.realizado > l.disponivel) {
        l.nivel = Nivel::Estourado;
    } else if (ao_menos(l.realizado, l.disponivel, 80)) {
        l.nivel = Nivel::Atencao;
    } else {
        l.nivel = Nivel::Livre;
    }
    return l;
}

}  // namespace

vb::Currency Somar(vb::Currency a, vb::Currency b) {
    std::int64_t r = 0;
    if (__builtin_add_overflow(a.scaled, b.scaled, &r)) vb::raise(vb::ErrorNumber::Overflow, "Orcamento");
    return vb::Currency::from_scaled(r);
}

vb::Currency Subtrair(vb::Currency a, vb::Currency b) {
    std::int64_t r = 0;
    if (__builtin_sub_overflow(a.scaled, b.scaled, &r)) vb::raise(vb::ErrorNumber::Overflow, "Orcamento");
    return vb::Currency::from_scaled(r);
}

bool Acumula(const std::map<int, Previsto>& meses, int mes) {
    auto c = meses.upper_bound(mes);
    return c != meses.begin() && std::prev(c)->second.acumular;
}

bool Acumula(const Dados& d, const Chave& k, int mes) {
    auto p = d.previstos.find(k);
    return p != d.previstos.end() && Acumula(p->second, mes);
}

Mes MesDoDia(vb::Date dia) { return Mes{vb::Year(dia), vb::Month(dia)}; }

std::string NomeDoMes(int mes) { return mes >= 1 && mes <= 12 ? Meses[mes - 1] : std::string(); }
std::string NomeCurtoDoMes(int mes) { return mes >= 1 && mes <= 12 ? MesesCurtos[mes - 1] : std::string(); }
std::string TextoDoMes(Mes m) { return NomeDoMes(m.mes) + "/" + std::to_string(m.ano); }

std::string ConsultaRealizado() {
    return "SELECT m.C_TIPO, m.C_CODCAT, YEAR(m.C_DATA) * 12 + MONTH(m.C_DATA) - 1 AS C_MES, SUM(m.C_VALOR) AS C_VALOR "
           "FROM " +
           LinhasPorCategoria("d.C_DATA >= ? AND d.C_DATA < ? AND f.C_TIPO IN (0, 1) AND " +
                              std::string(ContaNoOrcamento)) +
           " m GROUP BY m.C_TIPO, m.C_CODCAT, YEAR(m.C_DATA), MONTH(m.C_DATA) HAVING SUM(m.C_VALOR) <> 0";
}

std::string ConsultaRealizadoMantido() {
    return "SELECT C_TIPO, C_CODCAT, C_ANO * 12 + C_MES - 1 AS C_MES, C_VALOR FROM tbl_orcamento_realizado WHERE "
           "C_ANO * 12 + C_MES - 1 BETWEEN ? AND ? AND C_MES BETWEEN 1 AND 12 AND C_VALOR <> 0";
}

namespace {

// The categories' codes in order, to tell whether a row's category is still there.
std::vector<std::int32_t> codigos(const Dados& d) {
    std::vector<std::int32_t> r;
    for (const Categoria& c : d.categorias) r.push_back(c.codigo);
    std::sort(r.begin(), r.end());
    return r;
}

using Previstos = std::map<Chave, std::map<int, Previsto>>;

// The budget's rows, of every category the rows name.
Previstos ler_orcamento() {
    Previstos r;
    auto rs = Executar("SELECT C_TIPO, C_CODCAT, C_ANO, C_MES, C_VALOR, C_ACUMULAR FROM tbl_orcamento");
    const ado::Field &tipo = rs->Fields("C_TIPO"), &cat = rs->Fields("C_CODCAT"), &ano = rs->Fields("C_ANO"),
                     &mes = rs->Fields("C_MES"), &valor = rs->Fields("C_VALOR"), &acumular = rs->Fields("C_ACUMULAR");
    for (; !rs->EOF_(); rs->MoveNext()) {
        const int t = CampoInteiro(tipo), m = CampoInteiro(mes), a = CampoInteiro(ano);
        if ((t != 0 && t != 1) || m < 1 || m > 12 || a < 1) continue;
        r[Chave{static_cast<Tipo>(t), CampoInteiro(cat)}][Mes{a, m}.indice()] = {moeda(valor), CampoInteiro(acumular) != 0};
    }
    return r;
}

// Whether some line of month `m` may be a budget: planned above nothing in it, or carried into
// it from the month before. When none is, no sum of the books can make one.
bool pode_ter_orcamento(const Previstos& previstos, int m) {
    for (const auto& par : previstos) {
        const auto& meses = par.second;
        if (auto c = meses.find(m); c != meses.end() && c->second.valor.scaled > 0) return true;
        if (Acumula(meses, m - 1)) return true;
    }
    return false;
}

// The budget's rows with the categories, without the sums of the books.
Dados com_categorias(Previstos previstos, Mes de, Mes ate) {
    Dados d;
    // In the tree's order, each by its path.
    // The parent as the tree's order places it (the one before at a level above), not as the row
    // says: a row that names a missing parent or a cycle stands at the first level there.
    std::vector<std::int32_t> acima;
    for (const ::fintaro::categorias::NoArvore& n : ::fintaro::categorias::LerArvore()) {
        const auto nivel = static_cast<std::size_t>(std::max(0, n.nivel));
        acima.resize(std::min(acima.size(), nivel));
        const std::int32_t pai = acima.size() == nivel && nivel > 0 ? acima.back() : 0;
        d.categorias.push_back({n.categoria.codigo, n.caminho, pai, pai ? static_cast<std::int32_t>(nivel) : 0});
        if (acima.size() == nivel) acima.push_back(n.categoria.codigo);
    }
    const std::vector<std::int32_t> existentes = codigos(d);
    // A row of a category deleted since is no line of the budget any more.
    std::erase_if(previstos, [&](const auto& par) {
        return !std::binary_search(existentes.begin(), existentes.end(), par.first.categoria);
    });
    d.previstos = std::move(previstos);
    // Back to where the chains that carry into `de` start.
    int desde = de.indice();
    for (const auto& [k, meses] : d.previstos) {
        int i = de.indice() - 1;
        for (; Acumula(meses, i); --i) desde = std::min(desde, i);
    }
    d.desde = desde;
    d.ate = ate.indice();
    return d;
}

// The sums of the books of the months `d` covers.
void ler_realizados(Dados& d) {
    const int desde = d.desde;
    const Mes ate = Mes::de_indice(d.ate);
    const std::vector<std::int32_t> existentes = codigos(d);
    auto existe = [&](std::int32_t c) { return std::binary_search(existentes.begin(), existentes.end(), c); };
    // The kept sums while they can be trusted; every row of the months added here otherwise (a
    // restore under way, triggers another program dropped), which the next start sets right.
    ExigirConexao("Orcamento");
    auto rs = SomasMantidas(*ConexaoDb)
                  ? Executar(ConsultaRealizadoMantido(), {vb::Variant(desde), vb::Variant(ate.indice())})
                  : Executar(ConsultaRealizado(), {vb::Variant(primeiro_dia(Mes::de_indice(desde))),
                                                   vb::Variant(primeiro_dia(ate.seguinte())),
                                                   vb::Variant(primeiro_dia(Mes::de_indice(desde))),
                                                   vb::Variant(primeiro_dia(ate.seguinte()))});
    const ado::Field &tipo = rs->Fields("C_TIPO"), &cat = rs->Fields("C_CODCAT"), &mes = rs->Fields("C_MES"),
                     &valor = rs->Fields("C_VALOR");
    for (; !rs->EOF_(); rs->MoveNext()) {
        std::int32_t c = CampoInteiro(cat);
        if (c != 0 && !existe(c)) c = 0;
        vb::Currency& soma = d.realizados[Chave{static_cast<Tipo>(CampoInteiro(tipo)), c}][CampoInteiro(mes)];
        soma = Somar(soma, moeda(valor));
    }
}

}  // namespace

Dados LerDados(Mes de, Mes ate) {
    Dados d = com_categorias(ler_orcamento(), de, ate);
    ler_realizados(d);
    return d;
}

Dados NaArvore(const Dados& d) {
    Dados r = d;
    const auto pai = pais(d);
    // Plain names for the pair: a lambda may not capture a structured binding under every
    // compiler the project builds with (the fuzz tree's clang).
    for (const auto& par : d.realizados) {
        const Chave& k = par.first;
        const auto& meses = par.second;
        if (k.categoria == 0) continue;
        acima_de(pai, k.categoria, [&](std::int32_t a) {
            auto& destino = r.realizados[Chave{k.tipo, a}];
            for (const auto& [m, v] : meses) destino[m] = Somar(destino[m], v);
            return true;
        });
    }
    return r;
}

const Linha* Figuras::linha(Tipo t, std::int32_t categoria) const {
    for (const Linha& l : linhas(t))
        if (l.chave.categoria == categoria) return &l;
    return nullptr;
}

Figuras Calcular(const Dados& d, Mes m) {
    Figuras f;
    f.mes = m;
    const int i = m.indice();
    if (i < d.desde || i > d.ate)
        throw vb::Error(vb::ErrorNumber::InvalidProcedureCall, "Orçamento: mês não lido", "Orcamento");
    // A parent's budget is of what it and every category under it spent, carry-over too.
    const Dados arvore = NaArvore(d);
    const auto pai = pais(d);
    auto proprio = [&](const Chave& k) {
        auto r = d.realizados.find(k);
        if (r == d.realizados.end()) return vb::Currency{};
        auto c = r->second.find(i);
        return c == r->second.end() ? vb::Currency{} : c->second;
    };
    for (Tipo t : {Tipo::Receita, Tipo::Despesa}) {
        std::vector<Linha>& linhas = t == Tipo::Receita ? f.receitas : f.despesas;
        Totais& total = t == Tipo::Receita ? f.total_receitas : f.total_despesas;
        std::map<std::int32_t, bool> orcada;
        for (const Categoria& c : d.categorias) {
            Linha l = linha(arvore, Chave{t, c.codigo}, c.nome, i);
            l.proprio = proprio(l.chave);
            l.pai = c.pai;
            l.profundidade = c.nivel;
            orcada[c.codigo] = l.orcado();
            linhas.push_back(std::move(l));
        }
        for (Linha& l : linhas)
            acima_de(pai, l.chave.categoria, [&](std::int32_t a) {
                l.coberta = orcada[a];
                return !l.coberta;
            });
        if (auto r = d.realizados.find(Chave{t, 0}); r != d.realizados.end() && r->second.count(i)) {
            linhas.push_back(linha(d, Chave{t, 0}, NomeSemCategoria, i));
            linhas.back().proprio = linhas.back().realizado;
        }
        for (const Linha& l : linhas) somar(total, l);
    }
    return f;
}

Figuras FigurasDoMes(Mes m) { return Calcular(LerDados(m, m), m); }

std::optional<Figuras> FigurasDoMesOrcado(Mes m) {
    // The budget's rows first: a month none of them plans or carries into needs neither the
    // categories nor the sums.
    Previstos previstos = ler_orcamento();
    if (!pode_ter_orcamento(previstos, m.indice())) return std::nullopt;
    Dados d = com_categorias(std::move(previstos), m, m);
    if (!pode_ter_orcamento(d.previstos, m.indice())) return std::nullopt;
    ler_realizados(d);
    Figuras f = Calcular(d, m);
    if (!TemOrcamento(f)) return std::nullopt;
    return f;
}

std::vector<Figuras> FigurasDoAno(int ano) {
    const Dados d = LerDados(Mes{ano, 1}, Mes{ano, 12});
    std::vector<Figuras> r;
    for (int m = 1; m <= 12; ++m) r.push_back(Calcular(d, Mes{ano, m}));
    return r;
}

}  // namespace fintaro::orcamento
