// A household's year on the private MariaDB server: a three-level tree of categories, split
// entries every month (the market's receipt holds food, cleaning and pharmacy; the salary is the
// gross pay less INSS and IRRF; the condomínio's boleto holds water and gas), entries without
// parts, transfers, and budgets on parents and on children. Every figure a person reads by
// category - the budget's month, the spending by category and its chart, the PDF report grouped
// by category with its subtotals and its chart, the entry filters by a parent - equals the
// server's own sums over the parts (what a row holds beyond its parts in its entry's category).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "fintaro/entries/consultas.h"
#include "fintaro/entries/sql_lancamentos.h"
#include "fintaro/orcamento/gastos_por_categoria.h"
#include "fintaro/orcamento/orcamento_testing.h"
#include "fintaro/reports/consultas.h"
#include "fintaro/reports/motor_relatorio.h"
#include "fintaro/reports/relatorios.h"
#include "fintaro/startup/categorias.h"
#include "platform/base/currency_text.h"
#include "platform/base/format.h"
#include "platform/base/variant.h"
#include "platform/report/preview.h"

namespace fintaro::orcamento {
namespace {

namespace fs = std::filesystem;
using testing::Lancar;
using testing::reais;

// The tree: Casa > Contas > Água, Gás, Luz; Casa > Condomínio, Limpeza; Alimentação > Mercado,
// Restaurante; Saúde > Farmácia; Renda > Salário bruto; Impostos > INSS, IRRF.
enum : std::int32_t {
    Casa = 40, Contas = 41, Agua = 42, Gas = 43, Luz = 44, Condominio = 45, Limpeza = 46,
    Alimentacao = 50, Mercado = 51, Restaurante = 52, Saude = 55, Farmacia = 56,
    Renda = 60, Bruto = 61, Impostos = 62, Inss = 63, Irrf = 64
};
constexpr std::int32_t Banco = 1, Caixa = 2;

std::string dia(int mes, int d) {
    return vb::Format(vb::Variant(vb::DateSerial(2027, mes, d)), "yyyy-mm-dd");
}
std::string dinheiro(long centavos) {
    return std::to_string(centavos / 100) + "." + (centavos % 100 < 10 ? "0" : "") + std::to_string(centavos % 100);
}

class AnoDaCasa : public testing::OrcamentoTest {
protected:
    void SetUp() override {
        OrcamentoTest::SetUp();
        sql("INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO, C_CODCAT_PAI) VALUES (40, 'Casa', NULL), "
            "(41, 'Contas', 40), (42, 'Água', 41), (43, 'Gás', 41), (44, 'Luz', 41), (45, 'Condomínio', 40), "
            "(46, 'Limpeza', 40), (50, 'Alimentação', NULL), (51, 'Mercado', 50), (52, 'Restaurante', 50), "
            "(55, 'Saúde', NULL), (56, 'Farmácia', 55), (60, 'Renda', NULL), (61, 'Salário bruto', 60), "
            "(62, 'Impostos', NULL), (63, 'INSS', 62), (64, 'IRRF', 62)");
        for (int m = 1; m <= 12; ++m) {
            // The salary: gross less INSS and IRRF, the net in the bank.
            const long bruto = 620000, inss = 68200, irrf = 50000 + m * 100 + 37;
            parcelas(0, Bruto, m, 5, bruto - inss - irrf, {{Bruto, bruto}, {Inss, -inss}, {Irrf, -irrf}});
            // The market: food, cleaning under Casa, pharmacy under Saúde.
            const long comida = 30045 + m * 100, limpeza = 8010, farmacia = 4005 + m * 100;
            parcelas(1, Mercado, m, 8, comida + limpeza + farmacia, {{Mercado, comida}, {Limpeza, limpeza}, {Farmacia, farmacia}});
            // The condomínio's boleto: its own, water and gas.
            parcelas(1, Condominio, m, 10, 90000, {{Condominio, 70000}, {Agua, 12000 + m}, {Gas, 8000 - m}});
            parcelas(1, Luz, m, 15, 15033 + m * 300, {});
            if (m % 3 == 2) parcelas(1, Restaurante, m, 20, 9590, {});
            // A transfer to the cash: never counted.
            Lancar(2, Banco, 0, {{dia(m, 25).c_str(), "300.00"}}, Caixa);
        }
        parcelas(1, Farmacia, 7, 12, 6320, {});
        // A split bill with a part in the parent itself (Casa's own) beside its children's.
        parcelas(1, Casa, 9, 3, 50000, {{Luz, 20000}, {Casa, 20000}, {Limpeza, 10000}});
        for (int m = 1; m <= 12; ++m) {
            const Mes mes{2027, m};
            orcar(Tipo::Despesa, Casa, mes, "1500.00");
            orcar(Tipo::Despesa, Contas, mes, "400.00");
            orcar(Tipo::Despesa, Luz, mes, "180.00");
            orcar(Tipo::Despesa, Alimentacao, mes, "600.00");
            orcar(Tipo::Despesa, Mercado, mes, "350.00");
            orcar(Tipo::Receita, Renda, mes, "6200.00");
        }
    }

    void parcelas(int tipo, std::int32_t categoria, int mes, int d, long centavos,
                  const std::vector<std::pair<std::int32_t, long>>& partes) {
        const std::string data = dia(mes, d), valor = dinheiro(centavos);
        const std::int32_t e = Lancar(tipo, Banco, categoria, {{data.c_str(), valor.c_str()}});
        std::vector<std::string> textos;
        for (const auto& p : partes) textos.push_back(p.second < 0 ? "-" + dinheiro(-p.second) : dinheiro(p.second));
        std::vector<std::pair<std::int32_t, const char*>> ps;
        for (std::size_t i = 0; i < partes.size(); ++i) ps.push_back({partes[i].first, textos[i].c_str()});
        if (!ps.empty()) testing::Desdobrar(e, ps);
    }

    // The server's sum, of kind `tipo` dated from `de` to `ate`, over each category and everything
    // under it: the parts in their categories, what a row holds beyond its parts in its entry's.
    std::map<std::int32_t, vb::Currency> somas(int tipo, const std::string& de, const std::string& ate) {
        const std::string t = std::to_string(tipo), periodo = " AND d.C_DATA BETWEEN '" + de + "' AND '" + ate + "'";
        std::map<std::int32_t, vb::Currency> r;
        for (const auto& l : linhas(
                 "WITH RECURSIVE sob (raiz, cat) AS (SELECT C_CODCAT, C_CODCAT FROM tbl_categorias UNION ALL "
                 "SELECT s.raiz, c.C_CODCAT FROM sob s JOIN tbl_categorias c ON c.C_CODCAT_PAI = s.cat), "
                 "l (cat, v) AS (SELECT p.C_CODCAT, p.C_VALOR FROM tbl_financeiro_partes p JOIN tbl_financeiro_comp d ON "
                 "d.C_CODFIN_COMP = p.C_CODFIN_COMP JOIN tbl_financeiro f ON f.C_CODFIN = d.C_CODFIN WHERE f.C_TIPO = " + t +
                 periodo +
                 " UNION ALL SELECT f.C_CODCAT, d.C_VALOR - IFNULL((SELECT SUM(p.C_VALOR) FROM tbl_financeiro_partes p "
                 "WHERE p.C_CODFIN_COMP = d.C_CODFIN_COMP), 0) FROM tbl_financeiro_comp d JOIN tbl_financeiro f ON "
                 "f.C_CODFIN = d.C_CODFIN WHERE f.C_TIPO = " + t + periodo +
                 ") SELECT s.raiz, CAST(SUM(l.v) AS CHAR) FROM sob s JOIN l ON l.cat = s.cat GROUP BY s.raiz"))
            r[std::stoi(l[0])] = reais(l[1].c_str());
        return r;
    }
    vb::Currency total(int tipo, const std::string& de, const std::string& ate) {
        return reais(linhas("SELECT CAST(IFNULL(SUM(d.C_VALOR), 0) AS CHAR) FROM tbl_financeiro_comp d JOIN tbl_financeiro f "
                            "ON f.C_CODFIN = d.C_CODFIN WHERE f.C_TIPO = " + std::to_string(tipo) +
                            " AND d.C_DATA BETWEEN '" + de + "' AND '" + ate + "'")[0][0].c_str());
    }
    static std::string texto(vb::Currency c) { return vb::currency_decimal_text(c); }
};

TEST_F(AnoDaCasa, TheBudgetOfEveryMonthOnParentsAndChildrenIsTheServersSumOverTheParts) {
    for (int m = 1; m <= 12; ++m) {
        SCOPED_TRACE(m);
        const Figuras f = FigurasDoMes(Mes{2027, m});
        const std::string de = dia(m, 1), ate = dia(m + 1, 0);
        for (Tipo t : {Tipo::Receita, Tipo::Despesa}) {
            const auto s = somas(static_cast<int>(t), de, ate);
            for (const Linha& l : f.linhas(t)) {
                auto it = s.find(l.chave.categoria);
                EXPECT_EQ(texto(l.realizado), texto(it == s.end() ? vb::Currency{} : it->second)) << l.nome;
            }
            EXPECT_EQ(texto(f.totais(t).realizado), texto(total(static_cast<int>(t), de, ate)));
        }
        // The parents' budgets are there with their children's spending inside them.
        ASSERT_NE(f.linha(Tipo::Despesa, Casa), nullptr);
        ASSERT_NE(f.linha(Tipo::Despesa, Luz), nullptr);
        EXPECT_TRUE(f.linha(Tipo::Despesa, Luz)->coberta);
        EXPECT_TRUE(f.linha(Tipo::Despesa, Mercado)->coberta);
        EXPECT_FALSE(f.linha(Tipo::Despesa, Casa)->coberta);
    }
}

TEST_F(AnoDaCasa, SpendingByCategoryAndItsChartAreTheServersSumsOverThePartsForAnyPeriod) {
    const struct {
        int de_mes, ate_mes;
    } periodos[] = {{1, 1}, {9, 9}, {2, 5}, {1, 12}};
    for (const auto& p : periodos)
        for (int tipo : {0, 1}) {
            const std::string de = dia(p.de_mes, 1), ate = dia(p.ate_mes + 1, 0);
            SCOPED_TRACE(de + " - " + ate + " tipo " + std::to_string(tipo));
            const auto s = somas(tipo, de, ate);
            const auto gastos =
                GastosPorCategoria(vb::DateSerial(2027, p.de_mes, 1), vb::DateSerial(2027, p.ate_mes + 1, 0), tipo);
            std::set<std::int32_t> vistas;
            for (const GastoPorCategoria& g : gastos) {
                auto it = s.find(g.codigo);
                ASSERT_NE(it, s.end()) << g.caminho;
                EXPECT_EQ(texto(g.total), texto(it->second)) << g.caminho;
                vistas.insert(g.codigo);
            }
            for (const auto& [c, v] : s)
                if (v.scaled != 0) EXPECT_TRUE(vistas.count(c)) << "categoria " << c << " fora da lista";
            const chart::Chart c = GraficoPorCategoria(gastos, "período");
            for (std::size_t i = 0; i < gastos.size(); ++i)
                EXPECT_DOUBLE_EQ(c.series[0].values[i] + c.series[1].values[i], std::max(0.0, gastos[i].total.to_double()));
            EXPECT_EQ(c.footer, "período: total " + vb::Format(vb::Variant(total(tipo, de, ate)), "#,##0.00"));
        }
}

// The expenses' report grouped by category, as the person prints it for the year: each path's
// subtotal and each bar of its chart is the server's sum over the parts.
TEST_F(AnoDaCasa, TheReportByCategoryItsSubtotalsAndItsChartAreTheServersSumsOverTheParts) {
    const std::string titulo = "Demonstrativo de despesas agrupado por categorias";
    const char* src = std::getenv("PELISK_SOURCE_DIR");
    fs::create_directories(pasta_ / "Relatórios");
    fs::copy_file(fs::path(src ? src : ".") / "fintaro" / "Relatórios" / (titulo + ".fr3"),
                  pasta_ / "Relatórios" / (titulo + ".fr3"), fs::copy_options::overwrite_existing);
    CriarMotorRelatorio = nullptr;
    report::Document doc;
    report::set_preview_hook([&](const report::Document& d, const report::PreviewOptions&) { doc = d; });
    CriteriosDemonstrativo c;
    c.data_ini = "2027-01-01";
    c.data_fim = "2027-12-31";
    ASSERT_TRUE(ReportConfig(titulo, ConsultaBaseDemonstrativo(Demonstrativo::Despesas) +
                                          CriteriosSql(Demonstrativo::Despesas, c) +
                                          OrdemDemonstrativo(Demonstrativo::Despesas, 3, false)));
    report::set_preview_hook(nullptr);
    ASSERT_FALSE(doc.pages.empty());

    const auto s = somas(1, "2027-01-01", "2027-12-31");
    std::map<std::string, vb::Currency> por_nome, por_caminho;
    for (const categorias::NoArvore& n : categorias::LerArvore())
        if (auto it = s.find(n.categoria.codigo); it != s.end()) {
            por_nome[n.categoria.nome] = it->second;
            por_caminho[n.caminho] = it->second;
        }
    std::set<std::string> subtotais;
    const report::Item* grafico = nullptr;
    for (const report::Page& pg : doc.pages)
        for (std::size_t i = 0; i < pg.items.size(); ++i) {
            const report::Item& it = pg.items[i];
            if (it.kind == report::ObjectKind::Chart) grafico = &it;
            if (it.kind != report::ObjectKind::Text || !it.text.starts_with("Subtotal de ")) continue;
            const std::string caminho = it.text.substr(12, it.text.rfind(" (") - 12);
            ASSERT_LT(i + 1, pg.items.size());
            ASSERT_TRUE(por_caminho.count(caminho)) << caminho;
            EXPECT_EQ(pg.items[i + 1].text, vb::Format(vb::Variant(por_caminho[caminho]), "#,##0.00")) << caminho;
            subtotais.insert(caminho);
        }
    // Every category spent in, parents and the middle level too, has its subtotal.
    for (const char* c : {"Casa", "Casa: Contas", "Casa: Contas: Luz", "Casa: Limpeza", "Alimentação: Mercado", "Saúde"})
        EXPECT_TRUE(subtotais.count(c)) << c;

    ASSERT_NE(grafico, nullptr);
    ASSERT_TRUE(grafico->chart);
    const chart::Chart& g = *grafico->chart;
    ASSERT_EQ(g.labels.size(), por_nome.size());
    for (std::size_t i = 0; i < g.labels.size(); ++i) {
        ASSERT_TRUE(por_nome.count(g.labels[i])) << g.labels[i];
        EXPECT_NEAR(g.series[0].values[i] + g.series[1].values[i], por_nome[g.labels[i]].to_double(), 0.001) << g.labels[i];
    }
}

// The entry lists' filter by a parent takes the entries of its children at any depth: a split
// entry by its parts, one without parts by its category.
TEST_F(AnoDaCasa, TheEntryFilterByAParentTakesItsChildrenAndTheSplitEntriesByTheirParts) {
    for (std::int32_t pai : {Casa, Contas, Saude, Impostos, Gas})
        for (std::int32_t tipo : {0, 1}) {
            SCOPED_TRACE(std::to_string(pai) + " tipo " + std::to_string(tipo));
            const std::string sob = "(WITH RECURSIVE sob (cat) AS (SELECT " + std::to_string(pai) +
                                    " UNION ALL SELECT c.C_CODCAT FROM tbl_categorias c JOIN sob ON c.C_CODCAT_PAI = sob.cat) "
                                    "SELECT cat FROM sob)";
            std::set<std::string> esperado, achado;
            for (const auto& l : linhas("SELECT DISTINCT f.C_CODFIN FROM tbl_financeiro f JOIN tbl_financeiro_comp d ON "
                                        "d.C_CODFIN = f.C_CODFIN WHERE f.C_TIPO = " + std::to_string(tipo) +
                                        " AND (EXISTS (SELECT 1 FROM tbl_financeiro_partes p WHERE p.C_CODFIN_COMP = "
                                        "d.C_CODFIN_COMP AND p.C_CODCAT IN " + sob +
                                        ") OR (f.C_CODCAT IN " + sob +
                                        " AND NOT EXISTS (SELECT 1 FROM tbl_financeiro_partes p WHERE p.C_CODFIN_COMP = "
                                        "d.C_CODFIN_COMP)))"))
                esperado.insert(l[0]);
            CriteriosLancamentos c;
            c.categoria = pai;
            const Consulta q = ConsultaListaLancamentos(tipo, c);
            for (auto rs = Executar(q.sql, q.valores); !rs->EOF_(); rs->MoveNext())
                achado.insert(std::to_string(rs->Fields("C_CODFIN").Value().to_int32()));
            EXPECT_EQ(achado, esperado);
        }
}

}  // namespace
}  // namespace fintaro::orcamento
