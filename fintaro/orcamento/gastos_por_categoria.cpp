#include "fintaro/orcamento/gastos_por_categoria.h"

#include <algorithm>
#include <map>

#include "fintaro/startup/categorias.h"
#include "fintaro/entries/sql_lancamentos.h"
#include "fintaro/startup/linhas_por_categoria.h"
#include "platform/base/format.h"
#include "platform/base/variant.h"
#include "platform/data/recordset.h"

namespace fintaro {

// The period's sums by category, read through the date index in two passes: every row's lines
// (a split row's parts in their categories, another row in its entry's), then what a split row
// holds beyond its parts, in its entry's category. One pass of lines, not a derived table of
// every row and of every part's move, which the server reads whole before grouping it.
const std::string& SomasPorCategoriaSql() {
    static const std::string sql = std::string(
    "SELECT m.C_CODCAT, SUM(m.C_VALOR) AS C_VALOR FROM (SELECT COALESCE(") + CategoriaDaLinha + ", 0) AS C_CODCAT, " +
    ValorDaLinha + " AS C_VALOR FROM tbl_financeiro_comp STRAIGHT_JOIN tbl_financeiro ON (tbl_financeiro.C_CODFIN = "
    "tbl_financeiro_comp.C_CODFIN)" + PartesDaLinha +
    " WHERE tbl_financeiro_comp.C_DATA >= ? AND tbl_financeiro_comp.C_DATA < ? AND tbl_financeiro.C_TIPO = ? UNION ALL "
    "SELECT COALESCE(tbl_financeiro.C_CODCAT, 0), tbl_financeiro_comp.C_VALOR - SUM(tbl_parte.C_VALOR) FROM "
    "tbl_financeiro_comp STRAIGHT_JOIN tbl_financeiro ON (tbl_financeiro.C_CODFIN = tbl_financeiro_comp.C_CODFIN) "
    "STRAIGHT_JOIN tbl_financeiro_partes tbl_parte ON (tbl_parte.C_CODFIN_COMP = tbl_financeiro_comp.C_CODFIN_COMP) "
    "WHERE tbl_financeiro_comp.C_DATA >= ? AND tbl_financeiro_comp.C_DATA < ? AND tbl_financeiro.C_TIPO = ? GROUP BY "
    "tbl_financeiro_comp.C_CODFIN_COMP, tbl_financeiro.C_CODCAT, tbl_financeiro_comp.C_VALOR HAVING "
    "tbl_financeiro_comp.C_VALOR <> SUM(tbl_parte.C_VALOR)) m GROUP BY m.C_CODCAT";
    return sql;
}

namespace {

std::string valor(vb::Currency c) { return vb::Format(vb::Variant(c), "#,##0.00"); }

// The category's own name, the last of its path.
std::string nome(const std::string& caminho) {
    const std::string separador = categorias::Separador;
    const auto p = caminho.rfind(separador);
    return p == std::string::npos ? caminho : caminho.substr(p + separador.size());
}

}  // namespace

std::vector<GastoPorCategoria> GastosPorCategoria(vb::Date de, vb::Date ate, int tipo) {
    const vb::Variant inicio(de), fim(vb::Date{ate.serial + 1}), t(tipo);
    auto rs = Executar(SomasPorCategoriaSql(), {inicio, fim, t, inicio, fim, t});
    std::map<std::int32_t, vb::Currency> somas;
    for (; !rs->EOF_(); rs->MoveNext()) somas[CampoInteiro(*rs, "C_CODCAT")] = CampoMoeda(*rs, "C_VALOR");

    std::vector<GastoPorCategoria> todas;
    for (const categorias::NoArvore& n : categorias::LerArvore()) {
        GastoPorCategoria g{n.categoria.codigo, n.caminho, std::max(0, n.nivel), {}, {}};
        if (auto s = somas.find(g.codigo); s != somas.end()) {
            g.proprio = s->second;
            somas.erase(s);
        }
        todas.push_back(g);
    }
    // In the tree's order a category's own come right after it, each deeper than it: a walk back
    // from the end adds each one's total to the nearest one above at a lower level.
    for (GastoPorCategoria& g : todas) g.total = g.proprio;
    for (std::size_t i = todas.size(); i-- > 0;) {
        // Children of `i` are the entries right after it at a deeper level, up to the next one
        // at its level or above.
        for (std::size_t j = i + 1; j < todas.size() && todas[j].nivel > todas[i].nivel; ++j)
            if (todas[j].nivel == todas[i].nivel + 1) todas[i].total.scaled += todas[j].total.scaled;
    }
    std::vector<GastoPorCategoria> r;
    for (const GastoPorCategoria& g : todas)
        if (g.total.scaled != 0 || g.proprio.scaled != 0) r.push_back(g);
    // Rows of no category, or of one deleted since, in a line of their own.
    vb::Currency sem;
    for (const auto& [c, v] : somas) sem.scaled += v.scaled;
    if (sem.scaled != 0) r.push_back({0, "(sem categoria)", 0, sem, sem});
    return r;
}

chart::Chart GraficoPorCategoria(const std::vector<GastoPorCategoria>& gastos, const std::string& periodo) {
    std::vector<chart::TreeBar> barras;
    vb::Currency total;
    for (const GastoPorCategoria& g : gastos) {
        barras.push_back({nome(g.caminho), g.nivel, g.total.to_double()});
        // Each entry once: the first level's totals hold everything under them, and a list with
        // its parents folded still has them all.
        if (g.nivel == 0) total.scaled += g.total.scaled;
    }
    chart::Chart c = chart::tree_chart(barras, {"CATEGORIAS", {}, CorCategoria}, {"SUBCATEGORIAS", {}, CorSubcategoria});
    c.background = win::RGB(247, 251, 254);
    c.face = "Verdana";
    c.size = 7;
    c.footer = periodo + ": total " + valor(total);
    return c;
}

}  // namespace fintaro
