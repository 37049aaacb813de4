// A report whose read loses the link to the server (the network down, the server stopped) asks
// the lost link's question like any other read: tried again, the report is read on a new link and
// written whole; "Não" ends the program because the person said so. Never the error report.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fintaro/reports/relatorios.h"
#include "fintaro/reports/reports_testing.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/modGlobal.h"
#include "fintaro/startup/queda_testing.h"

namespace fintaro::testing {
namespace {

namespace fs = std::filesystem;

class RelatorioQueda : public LigacaoPerdidaTest<RelatoriosTest> {
protected:
    void SetUp() override {
        LigacaoPerdidaTest::SetUp();
        abrir_base("rel_queda");
        ConexaoDb->Execute("INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO) VALUES (1,'Salário'),(2,'Aluguel')");
        modelos_reais();
        ligar("rel_queda");
    }
    bool exportar(const fs::path& pdf) {
        return ReportConfig("Relação nominal de categorias", "SELECT * FROM tbl_categorias ORDER BY C_DESCRICAO;",
                            true, pdf.string());
    }
    static std::string ler(const fs::path& p) {
        std::ifstream f(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(f), {}};
    }
    // Boxes other than the lost link's question (the error report among them).
    std::size_t outras_caixas() const {
        std::size_t n = 0;
        for (const auto& m : mensagens_)
            if (m.prompt.find("perdeu a conexão") == std::string::npos) ++n;
        return n;
    }
};

TEST_F(RelatorioQueda, AReportWhoseLinkIsLostAsksAndIsWrittenWhenTriedAgain) {
    for (Queda q : {Queda::RedeFora, Queda::ServidorParado}) {
        SCOPED_TRACE(nome(q));
        const fs::path pdf = pasta_ / (std::string("categorias-") + (q == Queda::RedeFora ? "rede" : "servidor") + ".pdf");
        mensagens_.clear();
        armar(q);
        EXPECT_TRUE(exportar(pdf));
        EXPECT_EQ(perguntas_, 1);
        EXPECT_EQ(outras_caixas(), 0u);
        EXPECT_EQ(finais_, 0);
        EXPECT_TRUE(FinalizarSemPerguntar.empty());
        const std::string bytes = ler(pdf);
        EXPECT_TRUE(bytes.starts_with("%PDF-")) << bytes.substr(0, 16);
        EXPECT_NE(bytes.find("%%EOF"), std::string::npos);
    }
}

TEST_F(RelatorioQueda, NaoEndsTheProgramWithoutTheErrorReport) {
    const fs::path pdf = pasta_ / "categorias.pdf";
    resposta_ = vb::vbNo;
    armar(Queda::RedeFora);
    EXPECT_FALSE(exportar(pdf));
    EXPECT_EQ(perguntas_, 1);
    EXPECT_EQ(outras_caixas(), 0u);
    EXPECT_EQ(finais_, 1);
    EXPECT_FALSE(fs::exists(pdf));
    FinalizarSemPerguntar.clear();
}

}  // namespace
}  // namespace fintaro::testing
