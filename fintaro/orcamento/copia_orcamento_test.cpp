// The budget's table in the backup and the restore: a round trip keeps every cell; a backup of
// an earlier version (without the table) restores with it empty; a row the program never writes
// is refused, naming the table and the row.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "fintaro/maintenance/FRestaurarCopiaSeguranca.h"
#include "fintaro/maintenance/maintenance_testing.h"
#include "fintaro/orcamento/orcamento.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/esquema.h"
#include "platform/data/connection.h"
#include "platform/data/recordset.h"

namespace fintaro::orcamento {
namespace {

namespace fs = std::filesystem;

class CopiaOrcamento : public fintaro::testing::ManutencaoTest {
protected:
    void SetUp() override {
        ManutencaoTest::SetUp();
        abrir_base("fintaro_orcamento_copia");
        sql("INSERT INTO tbl_contas (C_CODCTA, C_NOME) VALUES (1, 'Banco')");
        sql("INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO) VALUES (1, 'Mercado'), (2, 'Salário')");
        sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCAT) VALUES (1, 1, 1, 1)");
        sql("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_VALOR, C_CONCLUIDO) VALUES (1, '2027-03-05', 950.10, 1)");
    }
    void sql(const std::string& s) { ConexaoDb->Execute(s); }
    std::string linhas(const std::string& consulta) {
        std::string out;
        auto rs = ConexaoDb->Execute(consulta);
        for (; !rs->EOF_(); rs->MoveNext()) {
            for (std::size_t i = 0; i < rs->FieldCount(); ++i) out += rs->Fields(i).Value().to_string() + "|";
            out += "\n";
        }
        return out;
    }
    std::string orcamento() {
        return linhas("SELECT C_TIPO, C_CODCAT, C_ANO, C_MES, CAST(C_VALOR AS CHAR), C_ACUMULAR FROM tbl_orcamento ORDER "
                      "BY C_TIPO, C_CODCAT, C_ANO, C_MES");
    }
    void restaurar(const fs::path& arquivo, bool deve) {
        bool restaurou = false;
        ManutencaoTest::restaurar(arquivo, restaurou);
        EXPECT_EQ(restaurou, deve) << (caixas_.empty() ? "" : caixas_.back().texto);
        // The window stays after a refusal: the next restore opens it on its own file.
        if (auto* aberta = FRestaurarCopiaSeguranca::Instancia(); aberta && !deve) {
            aberta->BloquearBotoes(false);
            aberta->Unload();
        }
    }
};

TEST_F(CopiaOrcamento, TheBudgetRoundTripsThroughTheBackupAndItsFiguresWithIt) {
    sql("INSERT INTO tbl_orcamento (C_TIPO, C_CODCAT, C_ANO, C_MES, C_VALOR, C_ACUMULAR) VALUES (1, 1, 2026, 12, 600, 1), "
        "(1, 1, 2027, 1, 800, 1), (1, 1, 2027, 2, 800, 1), (1, 1, 2027, 3, 999999999999.99, 0), (0, 2, 2027, 3, 5000, 0)");
    const std::string antes = orcamento();
    const Figuras figuras = FigurasDoMes(Mes{2027, 3});
    const fs::path ict = arquivo_de_backup("com_orcamento");
    sql("DELETE FROM tbl_orcamento WHERE C_MES = 1");
    sql("UPDATE tbl_orcamento SET C_VALOR = 1");
    restaurar(ict, true);
    EXPECT_EQ(orcamento(), antes);
    const Figuras depois = FigurasDoMes(Mes{2027, 3});
    EXPECT_EQ(depois.linha(Tipo::Despesa, 1)->acumulado, figuras.linha(Tipo::Despesa, 1)->acumulado);
    EXPECT_EQ(depois.linha(Tipo::Despesa, 1)->disponivel, figuras.linha(Tipo::Despesa, 1)->disponivel);
    EXPECT_EQ(depois.linha(Tipo::Receita, 2)->previsto, figuras.linha(Tipo::Receita, 2)->previsto);
    // The key came back with the table: one row per cell still.
    EXPECT_THROW(sql("INSERT INTO tbl_orcamento (C_TIPO, C_CODCAT, C_ANO, C_MES) VALUES (1, 1, 2027, 2)"), vb::Error);
}

TEST_F(CopiaOrcamento, ABackupOfAnEarlierVersionWithoutTheTableRestoresWithItEmpty) {
    // An earlier version had neither the budget nor its kept sums, nor their triggers.
    RemoverGatilhos(*ConexaoDb);
    sql("DROP TABLE tbl_orcamento");
    sql("DROP TABLE tbl_orcamento_realizado");
    const fs::path ict = arquivo_de_backup("sem_orcamento");
    // Books of an earlier version get the tables at their next start, the sums made from the
    // rows already there.
    CriarTabelasQueFaltam(*ConexaoDb);
    ManterSaldos(*ConexaoDb);
    const std::string somas = "SELECT C_TIPO, C_CODCAT, C_ANO, C_MES, CAST(C_VALOR AS CHAR) FROM tbl_orcamento_realizado";
    EXPECT_EQ(linhas(somas), "1|1|2027|3|950.10|\n");
    EXPECT_TRUE(SomasMantidas(*ConexaoDb));
    sql("INSERT INTO tbl_orcamento (C_TIPO, C_CODCAT, C_ANO, C_MES, C_VALOR) VALUES (1, 1, 2027, 3, 10)");
    sql("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_VALOR) VALUES (1, '2027-03-06', 1)");
    restaurar(ict, true);
    EXPECT_EQ(orcamento(), "");
    // The sums are the restored rows', not those of the books before.
    EXPECT_EQ(linhas(somas), "1|1|2027|3|950.10|\n");
    EXPECT_TRUE(SomasMantidas(*ConexaoDb));
    EXPECT_EQ(FigurasDoMes(Mes{2027, 3}).linha(Tipo::Despesa, 1)->realizado.scaled, 9501000);
}

// A backup whose budget holds what the program never writes (a thirteenth month, a negative
// amount, a kind of its own) is refused whole, the row named; the books stay as they were.
TEST_F(CopiaOrcamento, ARowTheProgramNeverWritesIsRefusedNamingIt) {
    struct Caso {
        const char *linha, *motivo;
    };
    const Caso casos[] = {
        {"(1, 1, 2027, 13, 10, 0)", "tem o mês C_MES 13"},
        {"(1, 1, 2027, 3, -10, 0)", "tem o valor C_VALOR -10.00"},
        {"(2, 1, 2027, 3, 10, 0)", "tem o tipo C_TIPO 2"},
        {"(1, 1, 2027, 3, 10, 7)", "tem o acúmulo C_ACUMULAR 7"},
    };
    sql("INSERT INTO tbl_orcamento (C_TIPO, C_CODCAT, C_ANO, C_MES, C_VALOR) VALUES (1, 1, 2027, 4, 1)");
    int n = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.linha);
        sql("DELETE FROM tbl_orcamento WHERE C_MES <> 4");
        sql(std::string("INSERT INTO tbl_orcamento (C_TIPO, C_CODCAT, C_ANO, C_MES, C_VALOR, C_ACUMULAR) VALUES ") + c.linha);
        const fs::path ict = arquivo_de_backup("orcamento_errado_" + std::to_string(++n));
        sql("DELETE FROM tbl_orcamento WHERE C_MES <> 4");
        const std::string livros = orcamento();
        caixas_.clear();
        restaurar(ict, false);
        ASSERT_FALSE(caixas_.empty());
        EXPECT_NE(caixas_.back().texto.find("na tabela tbl_orcamento"), std::string::npos) << caixas_.back().texto;
        EXPECT_NE(caixas_.back().texto.find(c.motivo), std::string::npos) << caixas_.back().texto;
        EXPECT_EQ(orcamento(), livros);
    }
}

}  // namespace
}  // namespace fintaro::orcamento
