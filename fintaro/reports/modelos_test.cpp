// The shipped templates on the real engine and the private MariaDB: every report on the
// queries its callers send, read back from the PDF file.

#include <gtest/gtest.h>
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "fintaro/reports/consultas.h"
#include "fintaro/reports/relatorios.h"
#include "fintaro/reports/reports_testing.h"
#include "fintaro/startup/categorias.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/manutencao.h"
#include "fintaro/startup/modGlobal.h"
#include "platform/base/format.h"
#include "platform/data/connection.h"
#include "platform/data/recordset.h"
#include "platform/report/language.h"
#include "platform/report/preview.h"
#include "platform/report/render.h"
#include "platform/report/report_testing.h"
#include "platform/report/template.h"

namespace fs = std::filesystem;
using fintaro::ConexaoDb;
using fintaro::Demonstrativo;
using Modelos = fintaro::testing::RelatoriosTest;

namespace {

using report::testing::command_output;
// Poppler's command-line tools read the exported files back. Tests that need one ask here first
// and skip themselves when it is missing, so a machine without them shows skips instead of
// failures.
bool have(const char* tool) { return report::testing::have_tool(tool); }

std::string dinheiro(double v) { return vb::Format(vb::Variant(v), "#,##0.00"); }
// A count of entries as the reports write it, the noun agreeing with it.
std::string lancamentos(int n) { return std::to_string(n) + (n == 1 ? " lançamento" : " lançamentos"); }

// The statement `texto` by category shows the subtotal of `caminho` once, of `n` lines and
// `valor`, or none when `n` is 0.
void confere_subtotal(const std::string& texto, const std::string& caminho, int n, double valor) {
    // The " (" after the path belongs to the search text: without it "Subtotal de Casa" would also
    // match the line of "Casa Nova". With it, a subtotal is found only together with its number of
    // lines, so a wrong count shows up as a missing line.
    const std::string sub = "Subtotal de " + caminho + " (" + lancamentos(n) + ")";
    const auto p = texto.find(sub);
    if (n == 0) {
        EXPECT_EQ(p, std::string::npos) << sub << "\n" << texto;
        return;
    }
    // ASSERT leaves this helper but not the test that called it, so the caller's loop goes on to
    // the next category. It has to come before the substr below, which throws when p is npos.
    ASSERT_NE(p, std::string::npos) << sub << "\n" << texto;
    EXPECT_EQ(texto.find(sub, p + 1), std::string::npos) << "twice: " << sub << "\n" << texto;
    // Only the rest of the subtotal's own line is searched for the amount, because the same figure
    // may stand elsewhere in the statement. On a last line without a newline, find returns npos
    // and substr simply takes what is left.
    const std::string linha = texto.substr(p, texto.find('\n', p) - p);
    EXPECT_NE(linha.find(dinheiro(valor)), std::string::npos) << linha << "\n" << texto;
}

// The statements run in order, so the rows an entry refers to are there before it. C_TIPO is 0 for
// income, 1 for expenses and 2 for transfers, which have a second account but no contact or
// category. The amounts add up to 8642.48 of income in five lines (one without an amount),
// 1234930.63 of expenses and 225.25 of transfers. Other tests count on these rows, so a new one
// changes their totals.
const char* kFixture[] = {
    "INSERT INTO tbl_tipos_contas (C_CODTCT, C_DESCRICAO) VALUES (1,'Conta corrente'),(2,'Cartão de crédito')",
    "INSERT INTO tbl_contas (C_CODCTA, C_CODTCT, C_NOME, C_CODBAN, C_AGENCIA, C_CONTA_CARTAO, C_LIMITE, C_VENCIMENTO_LIMITE, "
    "C_INATIVO) VALUES (1,1,'Banco Ômega',1,'0001','12345-6',500,'2027-01-31',0),(2,1,'Caixa da loja',NULL,'','',0,NULL,0),"
    "(3,2,'Cartão Visa',NULL,'','4111',2500.5,NULL,1)",
    "INSERT INTO tbl_contatos (C_CODCON, C_TIPO_PESSOA, C_GRUPO, C_NOME, C_CPF_CNPJ, C_RG_IE, C_SEXO, C_POTENCIAL) VALUES "
    "(1,'PF',1,'Ana Júlia','12345678901','MG-1',2,3),(2,'PJ',1,'Bruno Comércio','11222333000144','',1,1),"
    "(3,'PJ',2,'Fornecedor Alfa','99888777000166','IE-9',1,2),(4,'PF',2,'Zélia Souza','98765432100','',2,4)",
    "INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO) VALUES (1,'Salário'),(2,'Aluguel'),(3,'Mercado')",
    "INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCTA_DEST, C_CODCON, C_CODCAT) VALUES "
    "(1,0,1,NULL,1,1),(2,0,2,NULL,2,1),(3,0,1,NULL,1,3),(4,1,1,NULL,3,2),(5,1,2,NULL,4,3),(6,1,2,NULL,3,3),"
    "(7,2,1,2,NULL,NULL),(8,2,2,1,NULL,NULL),(9,2,1,2,NULL,NULL)",
    "INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_NUMERO_DOCUMENTO, C_HISTORICO, C_VALOR, C_CONCLUIDO) VALUES "
    "(1,'2026-01-05','NF-1','Salário de janeiro',4321.09,1),(1,'2026-02-05','NF-2','Salário de fevereiro',4321.09,0),"
    "(2,'2026-01-10','R-7','Venda à vista',0.1,1),(2,'2026-01-11','R-8','Venda a prazo',0.2,1),"
    "(4,'2026-01-15','B-1','Aluguel da sala',1234567.89,1),(5,'2026-02-01','M-1','Compras do mês',350.4,0),"
    "(6,'2026-02-02','M-2','Feira',12.34,1),(7,'2026-01-20','T-1','Troco para o caixa',100,1),"
    "(8,'2026-01-21','T-2','Depósito',75.25,1),(9,'2026-02-20','T-3','Troco',50,0)",
    // Entry 3 has no detail row: it comes out once, with empty columns.
};

struct Caso {
    std::string titulo, sql, soma_sql, grupo_sql, rotulo;
};

}  // namespace

// Fixture for ordinary data: a handful of entries, the three heading lines of the company and a
// user name. Tests that need more categories or entries insert them on top of kFixture, with codes
// it does not use.
class ModelosReais : public Modelos {
protected:
    // The order matters: abrir_base comes before the first use of ConexaoDb, and the rows go in
    // before a report is asked for. The tests then find the templates in the "Relatórios" folder
    // under pasta_.
    void SetUp() override {
        Modelos::SetUp();
        abrir_base("rel_modelos");
        for (const char* s : kFixture) ConexaoDb->Execute(s);
        // These three lines are looked for at the head of the statements. C_FOTO is left out, so
        // no logo is stored: one test relies on that to see the shipped logo, another adds a
        // picture to this same row.
        ConexaoDb->Execute("INSERT INTO tbl_configuracoes_relatorios (C_LINHA1, C_LINHA2, C_LINHA3) VALUES "
                           "('EMPRESA TESTE LTDA', 'Rua das Flores, nº 10 - Centro', 'Tel: (31)3333-4444')");
        // The statements are expected to print this name as "POR ZÉ NINGUÉM", so the accented
        // letters must be turned into capitals too.
        fintaro::NomeUsuario = "Zé Ninguém";
        modelos_reais();
    }

    // Gives the first column of the first row as the text a report would show. SUM over no rows,
    // or over nothing but NULLs, is NULL in SQL; it becomes "0,00", which is how an empty total is
    // printed.
    std::string soma(const std::string& sql) {
        auto rs = ConexaoDb->Execute(sql);
        return dinheiro(rs->Fields(0).Value().is_null() ? 0.0 : rs->Fields(0).Value().to_double());
    }

    // Runs the report straight to a file and returns its text, with the layout kept so that the
    // columns of one row stay on one line. The checks are EXPECT because ASSERT cannot be used in
    // a function that returns a value; after a failure the text is whatever could still be read.
    std::string exportar(const std::string& titulo, const std::string& sql) {
        std::string pdf = (pasta_ / "saida.pdf").string();
        // The same file name serves all calls, so the old file goes first. Otherwise an export
        // that failed to write would leave the previous report to be read and checked in its
        // place.
        fs::remove(pdf);
        EXPECT_TRUE(fintaro::ReportConfig(titulo, sql, true, pdf)) << titulo;
        EXPECT_TRUE(mensagens_.empty()) << titulo;
        return command_output("pdftotext -layout '" + pdf + "' -");
    }
};

TEST_F(ModelosReais, EveryTemplateParsesAndNamesTheDriversObjects) {
    int n = 0;
    for (auto& e : fs::directory_iterator(pasta_ / "Relatórios")) {
        // The folder also holds files that are not templates, such as the language file
        // brazil.frc, which load_template must not be given.
        if (e.path().extension() != ".fr3") continue;
        ++n;
        report::Template t = report::load_template(e.path().string());
        for (const char* nome : {"Linha1", "Linha2", "Linha3", "LabelImpresso", "picLogo"})
            EXPECT_TRUE(t.find(nome)) << e.path() << " " << nome;
        // Templates whose name starts with "Gráfico" carry a chart picture and no connection or
        // query names. The others must name "ADODB" and "Consulta" and have no chart. A new chart
        // template therefore has to keep the prefix.
        bool figura = e.path().filename().string().starts_with("Gráfico");
        EXPECT_EQ(t.find("picChart") != nullptr, figura) << e.path();
        EXPECT_EQ(t.connection_name, figura ? "" : "ADODB");
        EXPECT_EQ(t.query_name, figura ? "" : "Consulta");
    }
    // the twenty of the first release, the card's invoices and instalments, the budget's month and year
    EXPECT_EQ(n, 24);
}

TEST_F(ModelosReais, StatementsShowGroupsSubtotalsAndTotalsOfTheirQueries) {
    if (!have("pdftotext")) GTEST_SKIP() << "pdftotext missing";
    // The grouping g runs from 0 to grupos - 1: 0 is the plain statement, 1 groups by account, 2
    // by contact, 3 by category. Transfers stop after the account because their entries have
    // neither contact nor category.
    struct Tipo {
        Demonstrativo d;
        std::string valor;  // the amount column
        int grupos;
    } tipos[] = {{Demonstrativo::Receitas, "C_VALOR", 4},
                 {Demonstrativo::Despesas, "C_VALOR", 4},
                 {Demonstrativo::ReceitasDespesas, "C_VALOR_DOCUMENTO", 4},
                 {Demonstrativo::Transferencias, "C_VALOR", 2}};
    for (const auto& t : tipos) {
        std::string base = fintaro::ConsultaBaseDemonstrativo(t.d);
        for (int g = 0; g < t.grupos; ++g) {
            std::string titulo = fintaro::TituloDemonstrativo(t.d, g);
            std::string texto = exportar(titulo, base + fintaro::OrdemDemonstrativo(t.d, g, false));
            SCOPED_TRACE(titulo);
            for (const char* s : {"EMPRESA TESTE LTDA", "Rua das Flores, nº 10 - Centro", "Tel: (31)3333-4444",
                                  "RELATÓRIO IMPRESSO EM", "POR ZÉ NINGUÉM", "Página 1 de 1"})
                EXPECT_NE(texto.find(s), std::string::npos) << s << "\n" << texto;
            // Every amount, then the total, in the regional form.
            auto rs = ConexaoDb->Execute(base);
            // Rows are counted even when they have no amount, as the report does. Income shows
            // "Total geral (5 lançamentos)" although only four of its rows carry a value: entry 3
            // counts as a line and adds nothing.
            int linhas = 0;
            for (; !rs->EOF_(); rs->MoveNext(), ++linhas) {
                auto v = rs->Fields(t.valor).Value();
                if (!v.is_null()) {
                    EXPECT_NE(texto.find(dinheiro(v.to_double())), std::string::npos) << dinheiro(v.to_double());
                }
            }
            // The test's own sums, on the same tables and conditions.
            const std::string de = base.substr(base.find(" FROM "));
            // The alias C_VALOR_DOCUMENTO went away with the select list, so its expression is
            // spelled out again. Expenses count as negative there: 8642.48 of income less
            // 1234930.63 of expenses gives the total -1.226.288,15.
            const std::string valor = t.valor == "C_VALOR" ? "tbl_financeiro_comp.C_VALOR"
                                                           : "CASE WHEN tbl_financeiro.C_TIPO=0 THEN tbl_financeiro_comp.C_VALOR ELSE -tbl_financeiro_comp.C_VALOR END";
            std::string total = soma("SELECT SUM(" + valor + ")" + de);
            EXPECT_NE(texto.find("Total geral (" + lancamentos(linhas) + ")"), std::string::npos) << texto;
            EXPECT_NE(texto.find(total), std::string::npos) << total << "\n" << texto;
            // Each group's heading and subtotal.
            std::string chave;
            if (g == 1) chave = t.d == Demonstrativo::Transferencias ? "C_CONTA_ORI" : "C_CONTA";
            if (g == 2) chave = "C_CONTATO";
            if (g == 3) chave = "C_CATEGORIA";
            // For g = 0 no key was chosen: the plain statement has no group headings or subtotals
            // to look for.
            if (chave.empty()) continue;
            // Turns the report's column aliases into the real columns behind them, because the
            // query below is built without the aliases. For transfers C_CONTA_ORI, the account the
            // money leaves, is the name from tbl_contas.
            const std::map<std::string, std::string> expr = {{"C_CONTA", "tbl_contas.C_NOME"}, {"C_CONTA_ORI", "tbl_contas.C_NOME"},
                                                             {"C_CONTATO", "tbl_contatos.C_NOME"}, {"C_CATEGORIA", "tbl_categorias.C_DESCRICAO"}};
            // Grouping is by name and not by code, so two accounts or contacts of the same name
            // would fall into one group. The fixture keeps names distinct within each table.
            auto grupos = ConexaoDb->Execute("SELECT " + expr.at(chave) + ", SUM(" + valor + "), COUNT(*)" + de + " GROUP BY " + expr.at(chave));
            for (; !grupos->EOF_(); grupos->MoveNext()) {
                std::string nome = grupos->Fields(0).Value().to_string();
                EXPECT_NE(texto.find(": " + nome), std::string::npos) << nome << "\n" << texto;
                std::string sub = "Subtotal de " + nome + " (" + lancamentos(grupos->Fields(2).Value().to_int32()) + ")";
                auto p = texto.find(sub);
                ASSERT_NE(p, std::string::npos) << sub << "\n" << texto;
                std::string linha = texto.substr(p, texto.find('\n', p) - p);
                // A group can consist of lines without amounts. Income by category has "Mercado"
                // with entry 3 alone: SUM is NULL, COUNT is 1, and the report must show "Subtotal
                // de Mercado (1 lançamento)" with 0,00.
                auto sv = grupos->Fields(1).Value();
                EXPECT_NE(linha.find(dinheiro(sv.is_null() ? 0.0 : sv.to_double())), std::string::npos) << linha;
            }
        }
        // No rows: still a report, with a zero total.
        std::string vazio = exportar(fintaro::TituloDemonstrativo(t.d, 1), base + " AND 1=0" + fintaro::OrdemDemonstrativo(t.d, 1, true));
        // The added condition 1=0 leaves the query valid but without rows. The report must still
        // be exported without a message, and zero takes the plural, as in lancamentos.
        EXPECT_NE(vazio.find("Total geral (0 lançamentos)"), std::string::npos) << vazio;
    }
}

// Compares the subtotals printed by the report with sums the database makes over each category's
// subtree. Under expenses "Casa" must show five lines and 55.320,15: its own 1000.01, 20.02 from
// "Contas", 300.03 and 4000.04 from "Luz" and 50000.05 from "Aluguel".
TEST_F(ModelosReais, ByCategoryEachParentsSubtotalIsTheSumOfItsWholeSubtree) {
    if (!have("pdftotext")) GTEST_SKIP() << "pdftotext missing";
    // Three levels with entries at each, a parent with none of its own ("Lazer") and a
    // category of the first level whose name only begins like another's ("Casa Nova").
    for (const char* s : {
             "INSERT INTO tbl_categorias (C_CODCAT, C_CODCAT_PAI, C_DESCRICAO) VALUES (10,NULL,'Casa'),(11,10,'Contas'),"
             "(12,11,'Luz'),(13,10,'Aluguel'),(14,NULL,'Casa Nova'),(15,NULL,'Lazer'),(16,15,'Cinema')",
             "INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCTA_DEST, C_CODCON, C_CODCAT) VALUES "
             "(20,1,1,NULL,3,10),(21,1,2,NULL,4,11),(22,1,1,NULL,3,12),(23,1,1,NULL,4,13),(24,1,2,NULL,3,14),"
             "(25,1,1,NULL,3,16),(26,0,1,NULL,1,12)",
             "INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_NUMERO_DOCUMENTO, C_HISTORICO, C_VALOR, C_CONCLUIDO) VALUES "
             "(20,'2026-03-01','C-1','Reforma',1000.01,1),(21,'2026-03-02','C-2','Contas do mês',20.02,0),"
             "(22,'2026-03-03','C-3','Luz de março',300.03,1),(22,'2026-04-03','C-4','Luz de abril',4000.04,0),"
             "(23,'2026-03-05','C-5','Aluguel de março',50000.05,1),(24,'2026-03-06','C-6','Mudança',600000.06,1),"
             "(25,'2026-03-07','C-7','Filme',7.07,1),(26,'2026-03-08','C-8','Luz devolvida',0.08,1)"})
        ConexaoDb->Execute(s);
    // Transfers are left out because they have no category. In the combined statement a subtree
    // can mix signs: "Luz" holds expenses of 300.03 and 4000.04 and an income of 0.08, so its
    // subtotal is -4.299,99 over three lines.
    struct Tipo {
        Demonstrativo d;
        std::string valor;
    } tipos[] = {{Demonstrativo::Receitas, "tbl_financeiro_comp.C_VALOR"},
                 {Demonstrativo::Despesas, "tbl_financeiro_comp.C_VALOR"},
                 {Demonstrativo::ReceitasDespesas,
                  "CASE WHEN tbl_financeiro.C_TIPO=0 THEN tbl_financeiro_comp.C_VALOR ELSE -tbl_financeiro_comp.C_VALOR END"}};
    for (const auto& t : tipos) {
        const std::string base = fintaro::ConsultaBaseDemonstrativo(t.d);
        const std::string titulo = fintaro::TituloDemonstrativo(t.d, 3);
        SCOPED_TRACE(titulo);
        const std::string texto = exportar(titulo, base + fintaro::OrdemDemonstrativo(t.d, 3, false));
        const std::string de = base.substr(base.find(" FROM "));
        // Walks the whole tree, including categories without lines in this statement, for which no
        // subtotal may appear. The search uses caminho rather than the plain description, as two
        // categories here are both called "Aluguel", one at the first level and one under "Casa".
        for (const auto& no : fintaro::categorias::LerArvore()) {
            // Subarvore supplies the list of codes for IN: the category itself and those below it.
            // That gives "Lazer" a subtotal of one line and 7,07, although its only entry is filed
            // under "Cinema".
            auto rs = ConexaoDb->Execute("SELECT SUM(" + t.valor + "), COUNT(*)" + de + " AND tbl_financeiro.C_CODCAT IN " +
                                         fintaro::categorias::Subarvore(std::to_string(no.categoria.codigo)));
            const auto v = rs->Fields(0).Value();
            confere_subtotal(texto, no.caminho, rs->Fields(1).Value().to_int32(), v.is_null() ? 0.0 : v.to_double());
        }
        // The grand total is still every row once.
        auto todos = ConexaoDb->Execute("SELECT SUM(" + t.valor + "), COUNT(*)" + de);
        const auto p = texto.find("Total geral (" + lancamentos(todos->Fields(1).Value().to_int32()) + ")");
        ASSERT_NE(p, std::string::npos) << texto;
        EXPECT_NE(texto.substr(p, texto.find('\n', p) - p).find(dinheiro(todos->Fields(0).Value().to_double())),
                  std::string::npos)
            << texto;
    }
}

// Split entries in the statements by category: a market receipt in three categories and a
// salary with two negative parts, next to entries without parts. Every category's subtotal
// (a parent's taking its whole subtree) and the grand total are those of SQL sums over the
// parts and the rows without parts, also with the filter by a parent.
TEST_F(ModelosReais, ByCategoryEachPartCountsInItsCategory) {
    if (!have("pdftotext")) GTEST_SKIP() << "pdftotext missing";
    // Row 400 is worth 4200.00 and splits into 5000.00, -550.00 and -250.00; row 410 is worth
    // 250.00 and splits into 180.00, 40.00 and 30.00. Rows 420 and 430 stay whole. C_CODFIN_COMP
    // is given explicitly so that the parts can point at their rows.
    for (const char* s : {
             "INSERT INTO tbl_categorias (C_CODCAT, C_CODCAT_PAI, C_DESCRICAO) VALUES (10,NULL,'Casa'),(11,10,'Feira'),"
             "(12,10,'Limpeza'),(14,11,'Hortifrúti'),(13,NULL,'Farmácia'),(20,NULL,'Impostos'),(21,20,'INSS'),"
             "(22,20,'IRRF')",
             "INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCTA_DEST, C_CODCON, C_CODCAT) VALUES "
             "(40,0,1,NULL,1,1),(41,1,1,NULL,3,11),(42,1,2,NULL,3,12),(43,1,1,NULL,4,11)",
             "INSERT INTO tbl_financeiro_comp (C_CODFIN_COMP, C_CODFIN, C_DATA, C_NUMERO_DOCUMENTO, C_HISTORICO, C_VALOR, "
             "C_CONCLUIDO) VALUES (400,40,'2026-03-05','S-3','Salário de março',4200.00,1),(410,41,'2026-03-06','M-3',"
             "'Supermercado',250.00,1),(420,42,'2026-03-07','L-1','Sabão',10.00,0),(430,43,'2026-03-08','F-1','Feira',"
             "70.00,1)",
             "INSERT INTO tbl_financeiro_partes (C_CODFIN_COMP, C_ORDEM, C_CODCAT, C_VALOR, C_OBSERVACAO) VALUES "
             "(400,1,1,5000.00,'Bruto'),(400,2,21,-550.00,''),(400,3,22,-250.00,''),(410,1,14,180.00,'Frutas'),"
             "(410,2,12,40.00,''),(410,3,13,30.00,'Remédios')"})
        ConexaoDb->Execute(s);
    // Each line of income and expenses as the parts make it: a row without parts in its
    // entry's category (an entry without rows once, without an amount), a split row's parts.
    const std::string linhas =
        "(SELECT f.C_TIPO, f.C_CODCAT, d.C_VALOR FROM tbl_financeiro f LEFT JOIN tbl_financeiro_comp d ON d.C_CODFIN = "
        "f.C_CODFIN WHERE f.C_TIPO < 2 AND NOT EXISTS (SELECT 1 FROM tbl_financeiro_partes p WHERE p.C_CODFIN_COMP = "
        "d.C_CODFIN_COMP) UNION ALL SELECT f.C_TIPO, p.C_CODCAT, p.C_VALOR FROM tbl_financeiro f JOIN tbl_financeiro_comp d "
        "ON d.C_CODFIN = f.C_CODFIN JOIN tbl_financeiro_partes p ON p.C_CODFIN_COMP = d.C_CODFIN_COMP) x";
    // Each statement is described in terms of the derived table x above: which amount it adds and
    // which entries belong to it. The sign is turned here for expenses, so negative parts of an
    // income stay negative: "Impostos" comes to -800,00 over two lines.
    struct Tipo {
        Demonstrativo d;
        std::string valor, onde;
    } tipos[] = {{Demonstrativo::Receitas, "x.C_VALOR", "x.C_TIPO = 0"},
                 {Demonstrativo::Despesas, "x.C_VALOR", "x.C_TIPO = 1"},
                 {Demonstrativo::ReceitasDespesas, "IF(x.C_TIPO = 0, x.C_VALOR, -x.C_VALOR)", "x.C_TIPO < 2"}};
    // Returns the sum and the number of lines for a statement under an extra condition. It depends
    // on two details of x: UNION ALL keeps lines that happen to be equal, and for an entry without
    // rows the comparison in NOT EXISTS meets NULL and finds nothing, so that entry stays in as
    // one line.
    auto soma = [&](const Tipo& t, const std::string& onde) {
        auto rs = ConexaoDb->Execute("SELECT SUM(" + t.valor + "), COUNT(*) FROM " + linhas + " WHERE " + t.onde + onde);
        const auto v = rs->Fields(0).Value();
        return std::make_pair(v.is_null() ? 0.0 : v.to_double(), rs->Fields(1).Value().to_int32());
    };
    for (const auto& t : tipos)
        for (std::int32_t filtro : {0, 10}) {
            fintaro::CriteriosDemonstrativo c;
            // Zero means no filter by category, as in no_filtro below, and 10 is "Casa" with
            // everything under it. Both the report's own criteria and the SQL used for checking
            // must get the same filter, or the comparison has no meaning.
            c.categoria = filtro;
            const std::string titulo = fintaro::TituloDemonstrativo(t.d, 3);
            SCOPED_TRACE(titulo + " " + std::to_string(filtro));
            const std::string no_filtro =
                filtro ? " AND x.C_CODCAT IN " + fintaro::categorias::Subarvore(std::to_string(filtro)) : "";
            const auto [total, linhas_total] = soma(t, no_filtro);
            // Income filtered by "Casa" is such a case: the salary's parts and the fixture's
            // income all lie in other categories.
            if (linhas_total == 0) continue;  // no report to print
            const std::string texto = exportar(titulo, fintaro::ConsultaBaseDemonstrativo(t.d) +
                                                           fintaro::CriteriosSql(t.d, c) +
                                                           fintaro::OrdemDemonstrativo(t.d, 3, false));
            for (const auto& no : fintaro::categorias::LerArvore()) {
                // The filter and the category are combined, so a category outside the filter
                // yields n = 0 and must not appear. With filter 10, expenses keep 180.00 and 40.00
                // of receipt 410 but not its 30.00 for "Farmácia"; with 10.00 and 70.00 from the
                // whole rows, "Casa" shows four lines and 300,00.
                const auto [valor, n] =
                    soma(t, no_filtro + " AND x.C_CODCAT IN " +
                                fintaro::categorias::Subarvore(std::to_string(no.categoria.codigo)));
                confere_subtotal(texto, no.caminho, n, valor);
            }
            const auto p = texto.find("Total geral (" + lancamentos(linhas_total) + ")");
            ASSERT_NE(p, std::string::npos) << texto;
            EXPECT_NE(texto.substr(p, texto.find('\n', p) - p).find(dinheiro(total)), std::string::npos) << texto;
        }
}

// Books without parts: the statements' lines are, column by column and in their order, those
// of the join of the entries and their rows the statements made before there were parts.
TEST_F(ModelosReais, WithoutPartsTheStatementsLinesAreAsBefore) {
    using fintaro::Demonstrativo;
    // The join without any table of parts, the yardstick for this test. The query in CaminhosSql
    // takes the alias tbl_categorias, so C_DESCRICAO is read from it and conditions and ordering
    // written for the table still apply.
    const std::string antes =
        std::string(" FROM tbl_financeiro LEFT OUTER JOIN tbl_financeiro_comp ON (tbl_financeiro.C_CODFIN = "
                    "tbl_financeiro_comp.C_CODFIN) INNER JOIN tbl_contas ON (tbl_financeiro.C_CODCTA = tbl_contas.C_CODCTA) "
                    "INNER JOIN tbl_contatos ON (tbl_financeiro.C_CODCON = tbl_contatos.C_CODCON) INNER JOIN ") +
        fintaro::categorias::CaminhosSql + " tbl_categorias ON (tbl_financeiro.C_CODCAT = tbl_categorias.C_CODCAT)";
    // Turns each row into one string of the listed columns, since the two queries need not return
    // the same set of columns. NULL is written out so that it differs from an empty text, and the
    // bar keeps neighbouring values from running together.
    auto linhas = [](const std::string& sql) {
        std::vector<std::string> out;
        for (auto rs = ConexaoDb->Execute(sql); !rs->EOF_(); rs->MoveNext()) {
            std::string l;
            for (const char* c : {"C_CODFIN", "C_CODFIN_COMP", "C_DATA", "C_NUMERO_DOCUMENTO", "C_HISTORICO", "C_VALOR",
                                  "C_CONCLUIDO", "C_CATEGORIA", "C_CONTA", "C_CONTATO"}) {
                const vb::Variant v = rs->Fields(c).Value();
                l += (v.is_null() ? std::string("NULL") : v.to_string()) + "|";
            }
            out.push_back(l);
        }
        return out;
    };
    for (Demonstrativo d : {Demonstrativo::Receitas, Demonstrativo::Despesas, Demonstrativo::ReceitasDespesas})
        for (std::int32_t categoria : {0, 1, 3}) {
            fintaro::CriteriosDemonstrativo c{"2026-01-01", "2026-12-31"};
            c.categoria = categoria;
            const std::string agora =
                fintaro::ConsultaBaseDemonstrativo(d) + fintaro::CriteriosSql(d, c) + fintaro::OrdemDemonstrativo(d, 3, false);
            // The conditions and the order are taken over from the current query, so the two
            // differ only in the columns and joins before " Where ". The search depends on that
            // exact spelling.
            const std::size_t onde = agora.find(" Where ");
            ASSERT_NE(onde, std::string::npos);
            std::string velha = "SELECT tbl_financeiro.*, tbl_financeiro_comp.*, tbl_contas.C_NOME AS C_CONTA, "
                                "tbl_contatos.C_NOME AS C_CONTATO, tbl_categorias.C_DESCRICAO AS C_CATEGORIA" +
                                antes + agora.substr(onde);
            // The current filter takes the part's category when there is one and the entry's
            // otherwise. The old join has no tbl_parte, so the condition is reduced to the entry's
            // category, which is the same thing while there are no parts. Without a filter the
            // text is absent and nothing is replaced.
            const std::string filtro = "COALESCE(tbl_parte.C_CODCAT, tbl_financeiro.C_CODCAT) IN";
            if (const auto p = velha.find(filtro); p != std::string::npos)
                velha.replace(p, filtro.size(), "tbl_financeiro.C_CODCAT IN");
            const auto esperado = linhas(velha);
            // Two empty lists would be equal and prove nothing, so the unfiltered statement must
            // have lines. With a filter, emptiness is legitimate: no expense is filed under
            // category 1.
            EXPECT_FALSE(esperado.empty() && categoria == 0);
            // The vectors are compared element by element, so a different order of the same lines
            // fails as well.
            EXPECT_EQ(linhas(agora), esperado) << static_cast<int>(d) << " " << categoria;
        }
}

TEST_F(ModelosReais, ListsBalancesAndTheOtherCallersQueries) {
    if (!have("pdftotext")) GTEST_SKIP() << "pdftotext missing";
    fintaro::CriteriosLista nada;
    // The fixture has two contacts with C_GRUPO 1 and two with 2. Each list must count its own
    // two, and a supplier showing up among the clients means the condition on the group was lost.
    std::string t = exportar("Relação nominal de clientes", fintaro::ConsultaLista(fintaro::Lista::Clientes, nada));
    for (const char* s : {"Ana Júlia", "Bruno Comércio", "Feminino", "Ótimo", "Total de clientes: 2"})
        EXPECT_NE(t.find(s), std::string::npos) << s << "\n" << t;
    EXPECT_EQ(t.find("Fornecedor Alfa"), std::string::npos);
    t = exportar("Relação nominal de fornecedores", fintaro::ConsultaLista(fintaro::Lista::Fornecedores, nada));
    for (const char* s : {"Fornecedor Alfa", "Zélia Souza", "Regular", "Ruim", "Total de fornecedores: 2"})
        EXPECT_NE(t.find(s), std::string::npos) << s << "\n" << t;
    t = exportar("Relação nominal de contas", fintaro::ConsultaLista(fintaro::Lista::Contas, nada));
    // The three accounts include one marked inactive, which is listed when no criteria are given.
    // The limits and the date check the regional form: 2500.5 as "2.500,50" and 2027-01-31 as
    // "31/01/2027".
    for (const char* s : {"Banco Ômega", "Cartão Visa", "2.500,50", "500,00", "31/01/2027", "Total de contas: 3"})
        EXPECT_NE(t.find(s), std::string::npos) << s << "\n" << t;
    t = exportar("Relação nominal de categorias", "Select * From tbl_categorias Order By C_DESCRICAO;");
    for (const char* s : {"Aluguel", "Mercado", "Salário", "Total de categorias: 3"}) EXPECT_NE(t.find(s), std::string::npos) << s;
    t = exportar("Saldo atual das contas", "SELECT * FROM SALDOCONTAS;");
    std::string saldo = soma("SELECT SUM(C_SALDO) FROM SALDOCONTAS");
    EXPECT_NE(t.find(saldo), std::string::npos) << saldo << "\n" << t;
    EXPECT_NE(t.find("Total (3 contas)"), std::string::npos) << t;
    // The main window's category report and the financial statement's print.
    std::string q19 =
        "SELECT tbl_financeiro.*, CASE WHEN tbl_financeiro.C_TIPO=0 THEN tbl_financeiro_comp.C_VALOR ELSE -tbl_financeiro_comp.C_VALOR END AS "
        "C_VALOR_DOCUMENTO, tbl_financeiro_comp.*, tbl_contas.C_NOME AS C_CONTA, tbl_contatos.C_NOME AS C_CONTATO, tbl_categorias.C_DESCRICAO "
        "AS C_CATEGORIA FROM tbl_financeiro LEFT OUTER JOIN tbl_financeiro_comp ON (tbl_financeiro.C_CODFIN = tbl_financeiro_comp.C_CODFIN) "
        "INNER JOIN tbl_contas ON (tbl_financeiro.C_CODCTA = tbl_contas.C_CODCTA) INNER JOIN tbl_contatos ON (tbl_financeiro.C_CODCON = "
        "tbl_contatos.C_CODCON) INNER JOIN tbl_categorias ON (tbl_financeiro.C_CODCAT = tbl_categorias.C_CODCAT) Where tbl_financeiro.C_TIPO<2 "
        "And tbl_financeiro_comp.C_CONCLUIDO=1";
    // Only concluded rows pass here: 4321.39 of income less 1234580.23 of expenses gives
    // -1.230.258,84. The ORDER BY is added just for the export, so q19 itself can be cut at " FROM
    // " and summed below.
    t = exportar("Demonstrativo de receitas e despesas agrupado por categorias",
                 q19 + " ORDER BY tbl_categorias.C_DESCRICAO, tbl_financeiro_comp.C_DATA, tbl_financeiro.C_TIPO, tbl_financeiro_comp.C_VALOR DESC;");
    const std::string sinal = "SELECT SUM(CASE WHEN tbl_financeiro.C_TIPO=0 THEN tbl_financeiro_comp.C_VALOR ELSE -tbl_financeiro_comp.C_VALOR END)";
    EXPECT_NE(t.find(soma(sinal + q19.substr(q19.find(" FROM ")))), std::string::npos) << t;
    // The inner join to the detail rows drops entry 3, which has none, and the rows not yet
    // concluded are included, so the total is -1.226.288,15.
    std::string q12 =
        "SELECT tbl_financeiro.*, tbl_financeiro_comp.*, tbl_contas.C_NOME AS C_CONTA, tbl_contatos.C_NOME AS C_CONTATO, "
        "tbl_categorias.C_DESCRICAO AS C_CATEGORIA, CASE WHEN tbl_financeiro.C_TIPO=0 THEN tbl_financeiro_comp.C_VALOR ELSE "
        "-tbl_financeiro_comp.C_VALOR END AS C_VALOR_DOCUMENTO FROM tbl_financeiro INNER JOIN tbl_financeiro_comp ON "
        "(tbl_financeiro.C_CODFIN = tbl_financeiro_comp.C_CODFIN) INNER JOIN tbl_contas ON (tbl_financeiro.C_CODCTA = "
        "tbl_contas.C_CODCTA) INNER JOIN tbl_contatos ON (tbl_financeiro.C_CODCON = tbl_contatos.C_CODCON) INNER JOIN tbl_categorias "
        "ON (tbl_financeiro.C_CODCAT = tbl_categorias.C_CODCAT) WHERE tbl_financeiro.C_TIPO < 2";
    t = exportar("Demonstrativo de receitas e despesas", q12);
    EXPECT_NE(t.find(soma(sinal + q12.substr(q12.find(" FROM ")))), std::string::npos) << t;
}

// The query is valid SQL but returns only C_CODCAT, while the template prints C_DESCRICAO, so the
// fault appears during the layout and not in the database. ReportConfig must return false, hand
// over exactly one error report and leave no file behind.
TEST_F(ModelosReais, BadQueryColumnEndsInTheHandlerNamingTemplateObjectAndColumn) {
    std::vector<std::string> relatos;
    // The error report is collected in relatos so that its text can be examined: it has to name
    // the template file and the column that was not found.
    fintaro::manutencao().MostrarRelatorioErros = [&](const std::string& r) { relatos.push_back(r); };
    EXPECT_FALSE(fintaro::ReportConfig("Relação nominal de categorias", "SELECT C_CODCAT FROM tbl_categorias", true,
                                       (pasta_ / "c.pdf").string()));
    ASSERT_EQ(relatos.size(), 1u);
    EXPECT_NE(relatos[0].find("Relação nominal de categorias.fr3"), std::string::npos) << relatos[0];
    EXPECT_NE(relatos[0].find("C_DESCRICAO"), std::string::npos) << relatos[0];
    EXPECT_NE(relatos[0].find("linha"), std::string::npos) << relatos[0];
    EXPECT_FALSE(fs::exists(pasta_ / "c.pdf"));
}

TEST_F(ModelosReais, PdfPageEqualsThePreviewWithTheLogoInPlace) {
    if (!have("pdftoppm")) GTEST_SKIP() << "pdftoppm missing";
    // A blue logo of 200 x 80 pixels stored in the settings.
    std::string png = fintaro::testing::png_liso(200, 80, 0x0000FF);
    // The picture is binary, so it is stored through a recordset on the settings row SetUp
    // inserted, and Update writes it back. This must happen before the first report, as both the
    // preview and the export are expected to show it.
    auto rs = vb::make_ref<ado::Recordset>();
    rs->Open("SELECT * FROM tbl_configuracoes_relatorios", *ConexaoDb, 3, 3);
    rs->Fields("C_FOTO").AppendChunk(vb::Variant(vb::ByteArray(png.begin(), png.end())));
    rs->Update();
    // The preview's page, as the window gets it.
    // The preview's page, drawn while the window would be up (the logo file is the run's).
    const double ppm = 100 / 25.4;  // 100 dpi
    report::Document previa;
    report::PageImage tela;
    // The hook receives the finished document, so the test gets the page without a window. It
    // copies the document for the page count and renders the first page at 100 dpi, the same
    // resolution pdftoppm is given below.
    report::set_preview_hook([&](const report::Document& d, const report::PreviewOptions&) {
        previa = d;
        tela = report::render_page(d, 0, ppm);
    });
    std::string titulo = "Demonstrativo de despesas agrupado por categorias";
    std::string sql = fintaro::ConsultaBaseDemonstrativo(Demonstrativo::Despesas) + fintaro::OrdemDemonstrativo(Demonstrativo::Despesas, 3, false);
    ASSERT_TRUE(fintaro::ReportConfig(titulo, sql));
    // The hook holds references to local variables of this test, so it must not outlive them.
    report::set_preview_hook(nullptr);
    ASSERT_EQ(previa.pages.size(), 1u);
    std::string pdf = (pasta_ / "p.pdf").string();
    ASSERT_TRUE(fintaro::ReportConfig(titulo, sql, true, pdf));
    std::string ppm_bytes = command_output("pdftoppm -r 100 -f 1 -l 1 '" + pdf + "'");
    int w = 0, h = 0, maxv = 0, off = 0;
    // %n stores how many characters the header took and is not counted in the result, hence 3. No
    // blank follows the last %d in the format: it would go on to swallow pixel bytes that happen
    // to look like white space. Exactly one separator byte stands before the pixels, which is the
    // + 1 further down.
    ASSERT_EQ(std::sscanf(ppm_bytes.c_str(), "P6 %d %d %d%n", &w, &h, &maxv, &off), 3);
    // Poppler rounds the page's pixel size up, we round it to the nearest.
    ASSERT_LE(std::abs(w - tela.width), 1);
    ASSERT_LE(std::abs(h - tela.height), 1);
    // The real row length of the PDF's picture is kept before w is reduced to the width both pages
    // share. Pixel addresses need the former; with the reduced width the rows would slide
    // sideways.
    const int pw = w;
    w = std::min(w, tela.width);
    h = std::min(h, tela.height);
    const unsigned char* px = reinterpret_cast<const unsigned char*>(ppm_bytes.data()) + off + 1;
    // Anti-aliased edges of glyphs and lines fall differently in the two rasterisers, so the
    // pages are compared in blocks of 4 x 4 pixels (1 mm): the mean difference per channel
    // stays under 2 of 255 and fewer than 0.5% of the blocks differ by more than 48.
    double total = 0;
    long muito = 0, blocos = 0;
    // Strips of fewer than four pixels at the right and bottom edges are left out, so each block
    // has its full 16 pixels and the division by 16 below holds.
    for (int by = 0; by + 4 <= h; by += 4)
        for (int bx = 0; bx + 4 <= w; bx += 4) {
            int a[3] = {0, 0, 0}, b[3] = {0, 0, 0};
            for (int y = by; y < by + 4; ++y)
                for (int x = bx; x < bx + 4; ++x) {
                    // The rendered page packs a pixel into one number with red in the high byte,
                    // while the PPM file has three separate bytes in the order red, green, blue.
                    // Both are summed per channel.
                    std::uint32_t t = tela.at(x, y);
                    const unsigned char* q = px + (static_cast<std::size_t>(y) * pw + x) * 3;
                    a[0] += (t >> 16) & 255, a[1] += (t >> 8) & 255, a[2] += t & 255;
                    b[0] += q[0], b[1] += q[1], b[2] += q[2];
                }
            // The difference of a block is that of its worst channel. A white block against one of
            // grey 204 sums to 4080 and 3264; 816 / 16 is 51, over the limit of 48, so it counts
            // in muito. total instead collects all three channels, which is why it is divided by 3
            // * blocos.
            int d = 0;
            for (int c = 0; c < 3; ++c) {
                int dc = std::abs(a[c] - b[c]) / 16;
                total += dc;
                d = std::max(d, dc);
            }
            if (d > 48) ++muito;
            ++blocos;
        }
    // Setting REPORT_TEST_DUMP writes both pages as PPM files, so that a failed comparison can be
    // looked at. The value is used here as the beginning of the file names.
    if (const char* dump = std::getenv("REPORT_TEST_DUMP")) {
        std::ofstream(std::string(dump) + "_pdf.ppm", std::ios::binary) << ppm_bytes;
        std::ofstream o(std::string(dump) + "_tela.ppm", std::ios::binary);
        o << "P6 " << tela.width << " " << tela.height << " 255\n";
        for (auto v : tela.pixels) o << static_cast<char>((v >> 16) & 255) << static_cast<char>((v >> 8) & 255) << static_cast<char>(v & 255);
    }
    EXPECT_LT(total / (3.0 * blocos), 2.0);
    // One block in 200 is the 0.5%: on a page of 60000 blocks fewer than 300 may differ strongly.
    EXPECT_LT(muito, blocos / 200);
    // The logo: its box is 45 x 18 mm at the top-left margin, the picture 2.5:1 fills it.
    auto azul = [&](double xmm, double ymm) {
        // A point counts as blue only when both pages show it. The rendered page must have the
        // exact colour, while the one rasterised from the PDF is allowed ten steps per channel.
        int x = static_cast<int>(xmm * ppm), y = static_cast<int>(ymm * ppm);
        const unsigned char* b = px + (static_cast<std::size_t>(y) * pw + x) * 3;
        return (tela.at(x, y) & 0xFFFFFF) == 0x0000FF && b[0] < 10 && b[1] < 10 && b[2] > 245;
    };
    // The box runs from 10 to 55 mm across and from 10 to 28 mm down. The first point lies just
    // inside its top left corner, the second close to its right edge, the third 3 mm beyond it, so
    // a logo that is shifted, shrunk or too wide fails.
    EXPECT_TRUE(azul(12, 12));
    EXPECT_TRUE(azul(53, 18));
    EXPECT_FALSE(azul(58, 18));
}

// The program ships a default logo and its engine's language file beside the templates:
// without a stored logo the page header shows Logo.jpg, and the language file names only
// texts the engine knows, each as the engine's own.
TEST_F(ModelosReais, TheShippedLogoAndLanguageFileAreTheOnesUsed) {
    std::ifstream in(pasta_ / "Relatórios" / "brazil.frc", std::ios::binary);
    ASSERT_TRUE(in);
    // Back to the engine's own texts before comparing. With a language file still loaded from an
    // earlier report, the file would be compared with itself.
    report::reset_language();
    int textos = 0;
    for (std::string linha; std::getline(in, linha);) {
        if (linha.empty() || linha[0] == '#') continue;
        // The first equals sign separates key and text; further ones belong to the text.
        auto igual = linha.find('=');
        ASSERT_NE(igual, std::string::npos) << linha;
        std::string chave = linha.substr(0, igual), valor = linha.substr(igual + 1);
        // For a key it does not know, the engine gives the key back, so an equal result means that
        // the file names a text nobody uses.
        EXPECT_NE(report::text(chave), chave) << "unknown key " << chave;
        // The placeholders are filled with their own names, which leaves "%1" and "%2" standing in
        // the engine's text as they do in the file.
        EXPECT_EQ(report::text(chave, {"%1", "%2"}), valor) << chave;
        ++textos;
    }
    EXPECT_EQ(textos, 25);
    // The settings row holds no logo: the shipped one, a blue tile at the header's left.
    const double ppm = 100 / 25.4;
    report::PageImage pagina;
    report::set_preview_hook([&](const report::Document& d, const report::PreviewOptions&) { pagina = report::render_page(d, 0, ppm); });
    ASSERT_TRUE(fintaro::ReportConfig("Relação nominal de categorias", "SELECT * FROM tbl_categorias ORDER BY C_DESCRICAO;"));
    report::set_preview_hook(nullptr);
    ASSERT_GT(pagina.width, 0);
    // The 250 x 100 logo fills the 45 x 18 mm box at the margin (10 mm): its tile spans
    // 1.8 to 16.2 mm of the box both ways.
    std::uint32_t p = pagina.at(static_cast<int>(13.5 * ppm), static_cast<int>(19 * ppm));
    // The sampled point is 3.5 mm right of and 9 mm below the box's corner, within the tile. The
    // picture is a JPEG and is scaled, so no exact colour is expected, only that blue clearly
    // outweighs red and green.
    int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    EXPECT_GT(b, r + 80) << std::hex << p;
    EXPECT_GT(b, g + 30) << std::hex << p;
}

// The fixed texts of every template (titles, headings) fit their boxes on one line in their
// own face: a longer one was cut at both ends of its centred box.
TEST_F(ModelosReais, EveryFixedTextFitsItsBox) {
    // Nothing is drawn: the tiny surface exists only because Cairo needs a context to measure
    // text.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4);
    cairo_t* cr = cairo_create(s);
    int textos = 0;
    for (auto& e : fs::directory_iterator(pasta_ / "Relatórios")) {
        if (e.path().extension() != ".fr3") continue;
        report::Template t = report::load_template(e.path().string());
        for (const auto& banda : t.bands)
            for (const auto& o : banda.objects) {
                // A text with "[" contains an expression whose length depends on the data, so only
                // literal texts can be measured here.
                if (o.kind != report::ObjectKind::Text || o.text.empty() || o.text.find('[') != std::string::npos) continue;
                ++textos;
                // An object without a face or size of its own takes the template's, here and for
                // the size below. Measuring with another face would give widths that say nothing
                // about the printed page.
                cairo_select_font_face(cr, (o.face.empty() ? t.face : o.face).c_str(),
                                       o.italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                                       o.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
                // Points become millimetres, so 10 pt is 3.53 mm, and the measured advance can be
                // compared directly with the box width o.w.
                cairo_set_font_size(cr, (o.size > 0 ? o.size : t.size) * 25.4 / 72);  // millimetres
                cairo_text_extents_t te;
                cairo_text_extents(cr, o.text.c_str(), &te);
                EXPECT_LE(te.x_advance, o.w) << e.path().filename() << ": \"" << o.text << "\"";
            }
    }
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    // Guards against a loop that passes because it found no templates or no fixed texts.
    EXPECT_GT(textos, 100);
}

namespace {

// The widest amount the columns hold (DECIMAL(14,2)).
constexpr const char* kA = "999999999999.99";

// Every amount and date column at its widest: incomes +A, +A, +A, -A; expenses +A, -A, -A;
// transfers +A, -A, -A; limits -A and +A; dates from 2888 to 9999. Totals run past the
// widest amount (2A and 3A).
std::vector<std::string> fixture_largo() {
    // With a for the widest amount A and m for its negative, income sums to 2A and expenses to -A,
    // so income less expenses gives 3A. Each statement thus has both signs in its lines, and the
    // minus makes the widest text. The category code 2147483647 is the largest 32-bit integer, the
    // widest number for the list of categories.
    const std::string a = kA, m = std::string("-") + kA;
    return {
        "INSERT INTO tbl_tipos_contas (C_CODTCT, C_DESCRICAO) VALUES (1,'Conta corrente')",
        "INSERT INTO tbl_contas (C_CODCTA, C_CODTCT, C_NOME, C_CODBAN, C_AGENCIA, C_CONTA_CARTAO, C_LIMITE, C_VENCIMENTO_LIMITE, "
        "C_INATIVO) VALUES (1,1,'Banco',1,'0001','12345-6'," + m + ",'9999-12-31',0),(2,1,'Caixa',NULL,'',''," + a +
            ",'2888-08-28',0)",
        "INSERT INTO tbl_contatos (C_CODCON, C_TIPO_PESSOA, C_GRUPO, C_NOME, C_CPF_CNPJ, C_RG_IE, C_SEXO, C_POTENCIAL) VALUES "
        "(1,'PF',1,'Cliente','12345678901','MG-1',2,3),(2,'PJ',2,'Fornecedor','99888777000166','IE-9',1,2)",
        "INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO) VALUES (1,'Vendas'),(2147483647,'Compras')",
        "INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCTA_DEST, C_CODCON, C_CODCAT) VALUES "
        "(1,0,1,NULL,1,1),(2,0,2,NULL,1,1),(3,1,1,NULL,2,2147483647),(4,1,2,NULL,2,2147483647),(5,2,1,2,NULL,NULL),"
        "(6,2,2,1,NULL,NULL)",
        "INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_NUMERO_DOCUMENTO, C_HISTORICO, C_VALOR, C_CONCLUIDO) VALUES "
        "(1,'9999-12-31','R1','Receita'," + a + ",1),(1,'2888-08-28','R2','Receita'," + a + ",0),(2,'9999-12-31','R3','Receita'," +
            a + ",1),(2,'2888-08-28','R4','Estorno'," + m + ",1),"
            "(3,'9999-12-31','D1','Despesa'," + a + ",1),(3,'2888-08-28','D2','Estorno'," + m + ",0),(4,'9999-12-31','D3','Estorno'," +
            m + ",1),"
            "(5,'9999-12-31','T1','Troco'," + a + ",1),(5,'2888-08-28','T2','Estorno'," + m + ",1),(6,'9999-12-31','T3','Estorno'," +
            m + ",0)",
    };
}

// A word of the page as pdftotext reads it, with its box in points.
struct Palavra {
    std::string texto;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// Walks through the XML that pdftotext -bbox prints, one word element at a time. The text is taken
// as it stands, with XML entities unresolved, which does not matter for figures and dates. The
// page a word came from is not kept, so the caller must make sure there is only one.
std::vector<Palavra> palavras(const std::string& pdf) {
    const std::string xml = command_output("pdftotext -bbox '" + pdf + "' -");
    std::vector<Palavra> out;
    for (std::size_t p = 0; (p = xml.find("<word ", p)) != std::string::npos;) {
        Palavra w;
        const std::size_t fim = xml.find("</word>", p);
        // All four coordinates and the closing tag are required. If one is missing the loop stops
        // and returns the words read so far.
        if (std::sscanf(xml.c_str() + p, "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\">", &w.x0, &w.y0, &w.x1, &w.y1) != 4 ||
            fim == std::string::npos)
            break;
        const std::size_t ini = xml.find('>', p) + 1;
        w.texto = xml.substr(ini, fim - ini);
        out.push_back(w);
        // Continuing from the closing tag moves the search forward, so the same word is not found
        // again.
        p = fim;
    }
    return out;
}

// Tells figures, dates and times from other words: digits with the signs . , / : and a minus at
// the front only. "-999.999,99", "31/12/9999" and "10:30" pass; "12345-6", "R1", a lone "-" and an
// empty string do not.
bool numero(const std::string& s) {
    if (s.empty()) return false;
    bool digito = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9') digito = true;
        else if (!(c == '.' || c == ',' || c == '/' || c == ':' || (c == '-' && i == 0))) return false;
    }
    return digito;
}

}  // namespace

// Fixture for the extreme values, with a database of its own so that ordinary amounts do not mix
// with them. conferir does the actual checking; the test below supplies titles, queries and
// expected words.
class ModelosLargos : public Modelos {
protected:
    void SetUp() override {
        Modelos::SetUp();
        abrir_base("rel_largos");
        for (const auto& s : fixture_largo()) ConexaoDb->Execute(s);
        modelos_reais();
    }

    // Collects the given columns of all rows as the words expected on the page. NULLs print
    // nothing and are skipped. Repeated values are kept, because the length of the list later
    // serves as the least number of figures the page must show.
    std::vector<std::string> valores(const std::string& sql, const std::vector<std::string>& colunas) {
        std::vector<std::string> out;
        auto rs = ConexaoDb->Execute(sql);
        for (; !rs->EOF_(); rs->MoveNext())
            for (const auto& c : colunas) {
                const vb::Variant v = rs->Fields(c).Value();
                if (v.is_null()) continue;
                out.push_back(v.is_date() ? vb::Format(v, "dd/mm/yyyy") : dinheiro(v.to_double()));
            }
        return out;
    }
    std::string soma(const std::string& sql) {
        auto rs = ConexaoDb->Execute(sql);
        return dinheiro(rs->Fields(0).Value().is_null() ? 0.0 : rs->Fields(0).Value().to_double());
    }

    // Exports the report and checks its page: each value expected is a word of it, and every
    // number on it lies whole inside the box of the text it belongs to (the preview's page,
    // laid out from the same template and rows, gives the boxes).
    void conferir(const std::string& titulo, const std::string& sql, const std::vector<std::string>& esperados) {
        SCOPED_TRACE(titulo);
        report::Document previa;
        report::set_preview_hook([&](const report::Document& d, const report::PreviewOptions&) { previa = d; });
        // The result is put aside instead of being asserted at once: a failing ASSERT would leave
        // the function with the hook still set, pointing at a local document that is gone.
        const bool mostrou = fintaro::ReportConfig(titulo, sql);
        report::set_preview_hook(nullptr);
        ASSERT_TRUE(mostrou);
        // Words from the file carry no page number and are compared with the boxes of pages[0], so
        // a report of two pages could not be judged.
        ASSERT_EQ(previa.pages.size(), 1u);
        const std::string pdf = (pasta_ / (titulo + ".pdf")).string();
        ASSERT_TRUE(fintaro::ReportConfig(titulo, sql, true, pdf));
        ASSERT_TRUE(mensagens_.empty());
        const auto ws = palavras(pdf);
        ASSERT_FALSE(ws.empty());
        for (const auto& e : esperados)
            EXPECT_TRUE(std::any_of(ws.begin(), ws.end(), [&](const Palavra& w) { return w.texto == e; })) << e;
        int vistos = 0;
        // The preview's boxes are in millimetres and the words in points, so the boxes are scaled:
        // a column of 22 mm is about 62.4 pt wide.
        const double pt = report::kPointsPerMm;
        for (const auto& w : ws) {
            if (!numero(w.texto)) continue;
            ++vistos;
            // Boxes of a row may meet: the word lies whole in one of those its middle is in.
            const double mx = (w.x0 + w.x1) / 2, my = (w.y0 + w.y1) / 2;
            // Stays false when no text box contains the middle of the word, so a figure printed
            // outside the boxes fails too. The word's left and right ends are checked against the
            // box with 0.2 pt to spare; vertically only its middle counts.
            bool inteiro = false;
            for (const auto& it : previa.pages[0].items)
                if (it.kind == report::ObjectKind::Text && mx >= it.x * pt && mx <= (it.x + it.w) * pt && my >= it.y * pt &&
                    my <= (it.y + it.h) * pt)
                    inteiro = inteiro || (w.x0 >= it.x * pt - 0.2 && w.x1 <= (it.x + it.w) * pt + 0.2);
            EXPECT_TRUE(inteiro) << w.texto << " at " << w.x0 << " to " << w.x1 << " pt";
        }
        // Keeps the loop above from passing with too few figures seen. The income statement
        // expects nine: four amounts, four dates and the total.
        EXPECT_GE(vistos, static_cast<int>(esperados.size()));
        // In this test REPORT_TEST_DUMP names a directory that must already exist; each report is
        // copied into it under its title.
        if (const char* dump = std::getenv("REPORT_TEST_DUMP"))
            fs::copy_file(pdf, fs::path(dump) / (titulo + ".pdf"), fs::copy_options::overwrite_existing);
    }
};

// -999.999.999.999,99 in a column 22 mm wide printed as "9.999.999.999,99", cut at its left.
// Every report the program prints or exports, on the queries its callers send, with the
// widest amounts, dates and totals: each reads back whole from the file and inside its column.
TEST_F(ModelosLargos, EveryReportShowsTheWidestAmountsDatesAndTotalsWhole) {
    if (!have("pdftotext")) GTEST_SKIP() << "pdftotext missing";
    struct Tipo {
        Demonstrativo d;
        std::string valor, expressao;
        int grupos;
    } tipos[] = {
        {Demonstrativo::Receitas, "C_VALOR", "tbl_financeiro_comp.C_VALOR", 4},
        {Demonstrativo::Despesas, "C_VALOR", "tbl_financeiro_comp.C_VALOR", 4},
        {Demonstrativo::ReceitasDespesas, "C_VALOR_DOCUMENTO",
         "CASE WHEN tbl_financeiro.C_TIPO=0 THEN tbl_financeiro_comp.C_VALOR ELSE -tbl_financeiro_comp.C_VALOR END", 4},
        {Demonstrativo::Transferencias, "C_VALOR", "tbl_financeiro_comp.C_VALOR", 2},
    };
    int relatorios = 0;
    for (const auto& t : tipos) {
        const std::string base = fintaro::ConsultaBaseDemonstrativo(t.d);
        // One list serves all groupings of a statement, since grouping changes the order and adds
        // subtotals but leaves the lines and the grand total the same.
        auto esperados = valores(base, {t.valor, "C_DATA"});
        esperados.push_back(soma("SELECT SUM(" + t.expressao + ")" + base.substr(base.find(" FROM "))));
        // Checks the data before the reports: if a change to the fixture removed one of the widest
        // values, the column widths would no longer be put to the test although the rest still
        // passed.
        for (const char* s : {"-999.999.999.999,99", "999.999.999.999,99", "31/12/9999", "28/08/2888"})
            EXPECT_NE(std::find(esperados.begin(), esperados.end(), s), esperados.end()) << s;
        for (int g = 0; g < t.grupos; ++g, ++relatorios)
            conferir(fintaro::TituloDemonstrativo(t.d, g), base + fintaro::OrdemDemonstrativo(t.d, g, false), esperados);
    }
    // The financial statement's print (and the main window's category report) of all rows.
    const std::string q12 = fintaro::ConsultaBaseDemonstrativo(Demonstrativo::ReceitasDespesas) + " ORDER BY tbl_financeiro_comp.C_DATA DESC;";
    auto esperados = valores(q12, {"C_VALOR_DOCUMENTO", "C_DATA"});
    // The total 3A, written out: income of 2A less expenses of -A. It needs one more digit than
    // the widest amount a row can hold.
    esperados.push_back("2.999.999.999.999,97");
    conferir("Demonstrativo de receitas e despesas", q12, esperados);
    // The lists, the balances.
    fintaro::CriteriosLista nada;
    const std::string contas = fintaro::ConsultaLista(fintaro::Lista::Contas, nada);
    conferir("Relação nominal de contas", contas, valores(contas, {"C_LIMITE", "C_VENCIMENTO_LIMITE"}));
    // Lists without amounts are checked by their widest number instead: the category code here,
    // and the contacts' registration numbers below, expected as stored, without punctuation.
    conferir("Relação nominal de categorias", "Select * From tbl_categorias Order By C_DESCRICAO;", {"2147483647"});
    conferir("Relação nominal de clientes", fintaro::ConsultaLista(fintaro::Lista::Clientes, nada), {"12345678901"});
    conferir("Relação nominal de fornecedores", fintaro::ConsultaLista(fintaro::Lista::Fornecedores, nada), {"99888777000166"});
    auto saldos = valores("SELECT * FROM SALDOCONTAS", {"C_LIMITE", "C_SALDO", "C_TOTAL"});
    // The sums of the three amount columns are expected on the page as well, besides the values of
    // the accounts.
    for (const char* c : {"C_LIMITE", "C_SALDO", "C_TOTAL"}) saldos.push_back(soma(std::string("SELECT SUM(") + c + ") FROM SALDOCONTAS"));
    conferir("Saldo atual das contas", "SELECT * FROM SALDOCONTAS;", saldos);
    // Four groupings for each of the first three statements and two for transfers: 4 + 4 + 4 + 2.
    // The reports checked after that loop are not counted.
    EXPECT_EQ(relatorios, 14);
}
