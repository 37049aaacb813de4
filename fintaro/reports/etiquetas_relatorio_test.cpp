// The statements filtered by a tag: their lines are those the tag counts (an entry tagged whole,
// a part tagged of an entry that is not), and their amounts add up, to the cent, to the sums the
// tag totals and to plain SQL sums of those rows and parts; the period and the paid state still
// narrow them, and a transfer tagged is in the transfers' statement.
#include <gtest/gtest.h>

#include <string>

#include "fintaro/etiquetas/etiquetas.h"
#include "fintaro/reports/consultas.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/startup_testing.h"
#include "platform/data/connection.h"
#include "platform/data/recordset.h"

namespace fintaro {
namespace {

class RelatorioPorEtiqueta : public testing::ProgramaTest {
protected:
    void SetUp() override {
        ProgramaTest::SetUp();
        abrir_base("fintaro_rel_etiquetas");
        auto& db = *ConexaoDb;
        db.Execute("INSERT INTO tbl_contas (C_CODCTA, C_NOME) VALUES (1, 'Banco'), (2, 'Poupança')");
        db.Execute("INSERT INTO tbl_contatos (C_CODCON, C_NOME) VALUES (1, 'Hotel Serra'), (2, 'Loja')");
        db.Execute("INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO) VALUES (1, 'Hotel'), (2, 'Mercado'), (3, 'Outros')");
        db.Execute("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCTA_DEST, C_CODCON, C_CODCAT) VALUES "
                   "(10, 1, 1, NULL, 1, 1), (11, 1, 1, NULL, 2, 3), (12, 1, 1, NULL, 2, 3), (13, 0, 1, NULL, 1, 3), "
                   "(14, 1, 1, NULL, 2, 3), (15, 2, 1, 2, NULL, NULL)");
        db.Execute("INSERT INTO tbl_financeiro_comp (C_CODFIN_COMP, C_CODFIN, C_DATA, C_VALOR, C_CONCLUIDO) VALUES "
                   "(100, 10, '2026-03-05', 50.01, 1), (101, 10, '2026-04-05', 25.10, 0), (102, 10, '2026-03-31', 0.09, 0), "
                   "(110, 11, '2026-03-10', 100.00, 1), (120, 12, '2026-03-11', 40.00, 1), (130, 13, '2026-03-01', 1000.00, 1), "
                   "(140, 14, '2026-03-12', 999.00, 1), (150, 15, '2026-03-13', 500.00, 1)");
        db.Execute("INSERT INTO tbl_financeiro_partes (C_CODPAR, C_CODFIN_COMP, C_ORDEM, C_CODCAT, C_VALOR) VALUES "
                   "(1, 110, 1, 1, 70.30), (2, 110, 2, 2, 29.70), (3, 120, 1, 1, 20.00), (4, 120, 2, 2, 20.00)");
        for (int f : {10, 12, 13, 15}) etiquetas::GravarDoLancamento(db, f, {"viagem"});
        etiquetas::GravarDoLancamento(db, 14, {"reforma"});
        etiquetas::GravarDaParte(db, 1, {"viagem"});
        etiquetas::GravarDaParte(db, 3, {"reforma"});
        viagem_ = etiquetas::Procurar(db, "viagem");
        reforma_ = etiquetas::Procurar(db, "reforma");
    }
    // The statement's lines: how many, and the sum of `coluna` in cents.
    static std::pair<int, std::int64_t> linhas(const std::string& sql, const char* coluna) {
        int n = 0;
        std::int64_t soma = 0;
        for (auto rs = ConexaoDb->Execute(sql); !rs->EOF_(); rs->MoveNext(), ++n)
            soma += rs->Fields(coluna).Value().to_currency().scaled / 100;
        return {n, soma};
    }
    static std::int64_t centavos(vb::Currency c) { return c.scaled / 100; }
    std::int32_t viagem_ = 0, reforma_ = 0;
};

TEST_F(RelatorioPorEtiqueta, TheStatementsAddUpToTheTagsSums) {
    struct Caso {
        Demonstrativo d;
        std::int32_t etiqueta;
        int opcao;
        int linhas;
        std::int64_t centavos;
    };
    const std::int32_t v = viagem_, r = reforma_;
    const Caso casos[] = {
        // 100, 102, part 1, both parts of 120 (the entry tagged whole)
        {Demonstrativo::Despesas, v, 0, 5, 16040},
        {Demonstrativo::Despesas, v, 1, 4, 16031},
        {Demonstrativo::Despesas, v, 2, 1, 9},
        {Demonstrativo::Despesas, r, 0, 2, 101900},
        {Demonstrativo::Receitas, v, 0, 1, 100000},
        {Demonstrativo::Receitas, r, 0, 0, 0},
        // Income less expenses.
        {Demonstrativo::ReceitasDespesas, v, 0, 6, 100000 - 16040},
        {Demonstrativo::Transferencias, v, 0, 1, 50000},
        {Demonstrativo::Transferencias, r, 0, 0, 0},
    };
    for (const Caso& c : casos) {
        CriteriosDemonstrativo k;
        k.data_ini = "2026-03-01";
        k.data_fim = "2026-03-31";
        k.etiqueta = c.etiqueta;
        k.opcao = c.opcao;
        const std::string sql = ConsultaBaseDemonstrativo(c.d) + CriteriosSql(c.d, k) + OrdemDemonstrativo(c.d, 3, false);
        SCOPED_TRACE(sql);
        const auto [n, soma] =
            linhas(sql, c.d == Demonstrativo::ReceitasDespesas ? "C_VALOR_DOCUMENTO" : "C_VALOR");
        EXPECT_EQ(n, c.linhas);
        EXPECT_EQ(soma, c.centavos);
        if (c.d == Demonstrativo::Transferencias) continue;
        const etiquetas::Soma s = etiquetas::Somar(*ConexaoDb, c.etiqueta, k.data_ini, k.data_fim, c.opcao);
        const std::int64_t esperado = c.d == Demonstrativo::Receitas   ? centavos(s.receitas)
                                      : c.d == Demonstrativo::Despesas ? centavos(s.despesas)
                                                                       : centavos(s.receitas) - centavos(s.despesas);
        EXPECT_EQ(soma, esperado);
    }
    // Without a tag the statement holds every line, tagged or not.
    CriteriosDemonstrativo todos;
    todos.data_ini = "2026-03-01";
    todos.data_fim = "2026-03-31";
    EXPECT_EQ(linhas(ConsultaBaseDemonstrativo(Demonstrativo::Despesas) + CriteriosSql(Demonstrativo::Despesas, todos),
                     "C_VALOR"),
              (std::pair<int, std::int64_t>{7, 5001 + 9 + 10000 + 4000 + 99900}));
}

}  // namespace
}  // namespace fintaro
