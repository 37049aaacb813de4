#include "fintaro/orcamento/planejamento.h"

#include <algorithm>
#include <string>
#include <tuple>

#include "fintaro/entries/sql_lancamentos.h"
#include "fintaro/startup/gravacao.h"
#include "fintaro/startup/linha_lida.h"
#include "platform/base/error.h"
#include "platform/data/ado_error.h"
#include "platform/data/recordset.h"

namespace fintaro::orcamento {

namespace {

vb::Variant inteiro(std::int32_t v) { return vb::Variant(v); }

std::optional<Previsto> guardado(const Dados& d, const Chave& k, Mes m) {
    auto p = d.previstos.find(k);
    if (p == d.previstos.end()) return std::nullopt;
    auto c = p->second.find(m.indice());
    if (c == p->second.end()) return std::nullopt;
    return c->second;
}

vb::Currency realizado(const Dados& d, const Chave& k, Mes m) {
    auto r = d.realizados.find(k);
    if (r == d.realizados.end()) return {};
    auto c = r->second.find(m.indice());
    return c == r->second.end() ? vb::Currency{} : c->second;
}

bool escolhida(const LinhaDoPlano& l, const Categorias* categorias) {
    return !categorias || categorias->count(l.categoria.codigo) > 0;
}

// The stored cell, locked until the save ends.
std::optional<Previsto> ler_celula(const Celula& c) {
    auto rs = Executar("SELECT C_VALOR, C_ACUMULAR FROM tbl_orcamento WHERE C_TIPO=? AND C_CODCAT=? AND C_ANO=? AND "
                       "C_MES=? FOR UPDATE",
                       {inteiro(static_cast<std::int32_t>(c.chave.tipo)), inteiro(c.chave.categoria), inteiro(c.mes.ano),
                        inteiro(c.mes.mes)});
    if (rs->EOF_()) return std::nullopt;
    return Previsto{CampoMoeda(*rs, "C_VALOR"), CampoInteiro(*rs, "C_ACUMULAR") != 0};
}

// The cells not written, as a save's mark keeps them ("tipo,categoria,ano,mes;..."), and back.
std::string marca(const std::vector<Celula>& recusadas) {
    std::string s;
    for (const Celula& c : recusadas)
        s += std::to_string(static_cast<int>(c.chave.tipo)) + "," + std::to_string(c.chave.categoria) + "," +
             std::to_string(c.mes.ano) + "," + std::to_string(c.mes.mes) + ";";
    return s;
}

std::vector<Celula> da_marca(const std::string& s, const std::vector<Celula>& celulas) {
    std::vector<Celula> r;
    for (const Celula& c : celulas)
        if ((";" + s).find(";" + marca({c})) != std::string::npos) r.push_back(c);
    return r;
}

// One try of the save: a transaction that writes each cell still as it was read.
void gravar_uma_vez(const std::vector<Celula>& ordem, std::vector<Celula>& recusadas) {
    recusadas.clear();
    TransacaoDb t;
    for (const Celula& c : ordem) {
        const std::vector<vb::Variant> chave{inteiro(static_cast<std::int32_t>(c.chave.tipo)), inteiro(c.chave.categoria),
                                             inteiro(c.mes.ano), inteiro(c.mes.mes)};
        // A category deleted since the budget was read takes no budget.
        if (Executar("SELECT C_CODCAT FROM tbl_categorias WHERE C_CODCAT=? LOCK IN SHARE MODE",
                     {inteiro(c.chave.categoria)})
                ->EOF_()) {
            recusadas.push_back(c);
            continue;
        }
        std::vector<vb::Variant> v{vb::Variant(c.novo.valor), inteiro(c.novo.acumular ? 1 : 0)};
        v.insert(v.end(), chave.begin(), chave.end());
        std::int64_t escritas = 0;
        if (c.lido) {
            v.push_back(vb::Variant(c.lido->valor));
            v.push_back(inteiro(c.lido->acumular ? 1 : 0));
            Executar("UPDATE tbl_orcamento SET C_VALOR=?, C_ACUMULAR=? WHERE C_TIPO=? AND C_CODCAT=? AND C_ANO=? AND "
                     "C_MES=? AND C_VALOR=? AND C_ACUMULAR=?",
                     v, &escritas);
        } else {
            // The key keeps a second computer's row of the same cell out: the first one
            // stays.
            Executar("INSERT IGNORE INTO tbl_orcamento (C_VALOR, C_ACUMULAR, C_TIPO, C_CODCAT, C_ANO, C_MES) VALUES "
                     "(?, ?, ?, ?, ?, ?)",
                     v, &escritas);
        }
        // Nothing written: the cell is no longer as it was read, unless it already holds
        // what was typed.
        if (escritas == 0 && ler_celula(c) != c.novo) recusadas.push_back(c);
    }
    MarcarGravacao(marca(recusadas));
    t.confirmar();
}

}  // namespace

LinhaDoPlano* Plano::linha(std::int32_t categoria) {
    for (LinhaDoPlano& l : linhas)
        if (l.categoria.codigo == categoria) return &l;
    return nullptr;
}

Plano PlanoDoAno(const Dados& d, Tipo t, int ano) {
    Plano p;
    p.tipo = t;
    p.ano = ano;
    for (const Categoria& c : d.categorias) {
        LinhaDoPlano l;
        l.categoria = c;
        bool tem_linha = false;
        for (int m = 1; m <= 12; ++m)
            if (auto g = guardado(d, Chave{t, c.codigo}, Mes{ano, m})) {
                l.meses[static_cast<std::size_t>(m - 1)] = g->valor;
                l.acumular = l.acumular || g->acumular;
                tem_linha = true;
            }
        // A year with nothing stored yet goes on as the months before it.
        if (!tem_linha) l.acumular = Acumula(d, Chave{t, c.codigo}, Mes{ano, 1}.indice());
        p.linhas.push_back(std::move(l));
    }
    return p;
}

int CopiarDoMesAnterior(Plano& p, int mes, const Dados& d, const Categorias* categorias) {
    if (mes < 1 || mes > 12) return 0;
    int n = 0;
    for (LinhaDoPlano& l : p.linhas) {
        if (!escolhida(l, categorias)) continue;
        vb::Currency antes;
        if (mes > 1) {
            antes = l.meses[static_cast<std::size_t>(mes - 2)];
        } else if (auto g = guardado(d, Chave{p.tipo, l.categoria.codigo}, Mes{p.ano - 1, 12})) {
            antes = g->valor;
        }
        vb::Currency& destino = l.meses[static_cast<std::size_t>(mes - 1)];
        if (destino != antes) {
            destino = antes;
            ++n;
        }
    }
    return n;
}

int MesmoValorNoAno(Plano& p, int mes, const Categorias* categorias) {
    if (mes < 1 || mes > 12) return 0;
    int n = 0;
    for (LinhaDoPlano& l : p.linhas) {
        if (!escolhida(l, categorias)) continue;
        const vb::Currency v = l.meses[static_cast<std::size_t>(mes - 1)];
        if (v.scaled <= 0) continue;
        for (vb::Currency& c : l.meses)
            if (c != v) {
                c = v;
                ++n;
            }
    }
    return n;
}

int MediaDosUltimosMeses(Plano& p, int mes, int meses, const Dados& d, const Categorias* categorias) {
    if (mes < 1 || mes > 12 || meses < 1) return 0;
    const Mes alvo{p.ano, mes};
    // A parent's average is of what its budget counts: its own and what is under it.
    const Dados arvore = NaArvore(d);
    int n = 0;
    for (LinhaDoPlano& l : p.linhas) {
        if (!escolhida(l, categorias)) continue;
        const Chave k{p.tipo, l.categoria.codigo};
        __int128 soma = 0;
        for (Mes m = alvo.anterior(); m.indice() >= alvo.indice() - meses; m = m.anterior())
            soma += realizado(arvore, k, m).scaled;
        if (soma <= 0) continue;
        // In cents; a rest of exactly half a cent goes to the even cent.
        const __int128 centavos = soma / 100;
        __int128 media = centavos / meses;
        const __int128 resto = centavos % meses;
        if (2 * resto > meses || (2 * resto == meses && media % 2 != 0)) ++media;
        const vb::Currency v = vb::Currency::from_scaled(static_cast<std::int64_t>(media * 100));
        vb::Currency& destino = l.meses[static_cast<std::size_t>(mes - 1)];
        if (destino != v) {
            destino = v;
            ++n;
        }
    }
    return n;
}

std::vector<Celula> Alteracoes(const Plano& p, const Dados& d) {
    std::vector<Celula> r;
    for (const LinhaDoPlano& l : p.linhas) {
        const Chave k{p.tipo, l.categoria.codigo};
        for (int m = 1; m <= 12; ++m) {
            const Mes mes{p.ano, m};
            const std::optional<Previsto> lido = guardado(d, k, mes);
            const Previsto novo{l.meses[static_cast<std::size_t>(m - 1)], l.acumular};
            // A month without a row is nothing planned, carrying as the months before it do.
            if (novo != lido.value_or(Previsto{vb::Currency{}, Acumula(d, k, mes.indice())}))
                r.push_back(Celula{k, mes, lido, novo});
        }
    }
    return r;
}

std::vector<Celula> Gravar(const std::vector<Celula>& celulas, std::string_view objeto) {
    std::vector<Celula> recusadas;
    if (celulas.empty()) return recusadas;
    // In the order of the key: two saves at once lock the same rows in the same order and wait
    // for each other instead of locking each other out.
    std::vector<Celula> ordem = celulas;
    std::sort(ordem.begin(), ordem.end(), [](const Celula& a, const Celula& b) {
        return std::tie(a.chave, a.mes) < std::tie(b.chave, b.mes);
    });
    auto feita = GravarComReconexao(objeto, "SalvarTbl", [&] {
        for (int tentativa = 1;; ++tentativa) {
            try {
                gravar_uma_vez(ordem, recusadas);
                return;
            } catch (const vb::Error& e) {
                // A deadlock with another computer's save took the whole transaction back: it
                // is run again.
                if (tentativa >= 5 || ado::native_error_of(e) != 1213) throw;
            }
        }
    });
    if (feita) recusadas = da_marca(*feita, celulas);
    return recusadas;
}

}  // namespace fintaro::orcamento
