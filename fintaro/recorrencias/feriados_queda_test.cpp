// The holidays register as a person drives it when the books are shared: a holiday another PC
// deleted is told as such (and the list shows what is there now), and a save or a delete whose
// link to the server is lost (the server stopped and started again, the link cut before its
// COMMIT, the COMMIT done and its answer lost) is asked about once, done once with the bills it
// moves, and never told as "excluído por outro usuário".
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "fintaro/entries/entries_testing.h"
#include "fintaro/recorrencias/FCadFeriados.h"
#include "fintaro/recorrencias/recorrencias.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/gravacao.h"
#include "fintaro/startup/mensagens.h"
#include "fintaro/startup/modGlobal.h"
#include "fintaro/startup/queda_testing.h"
#include "pelisk2012/buttons/USCheckBox.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/base/currency_text.h"
#include "platform/data/private_server_testing.h"
#include "platform/vb/msgbox.h"

namespace fintaro::testing {
namespace {

using ado::testing::PrivateServer;
using Linhas = std::vector<std::vector<std::string>>;

class FeriadosCompartilhados : public LigacaoPerdidaTest<TelasTest> {
protected:
    void SetUp() override {
        LigacaoPerdidaTest::SetUp();
        EsquecerBalao();
    }
    // Yes to every question.
    int outra_caixa(const vb::MsgBoxRequest& r) override {
        return (r.buttons & 7) == vb::vbYesNo ? vb::vbYes : vb::vbOK;
    }
    void TearDown() override {
        religar();
        if (FCadFeriados* f = FCadFeriados::Instancia(); f && f->loaded()) f->Unload();
        EsquecerBalao();
        LigacaoPerdidaTest::TearDown();
    }
    void ligar() { LigacaoPerdidaTest::ligar("fintaro_entries"); }
    void armar(Queda q) {
        mensagens_.clear();
        LigacaoPerdidaTest::armar(q);
    }
    // Rent on the 10th of each month of 2026, moved to the next business day.
    std::int32_t aluguel() {
        recorrencias::Recorrencia r;
        r.conta = ContaBanco;
        r.historico = "Aluguel";
        r.valor = *vb::currency_from_decimal_text("1234.56");
        r.serie.inicio = vencimentos::dia_de(2026, 1, 10);
        return recorrencias::CriarRecorrencia(r, vencimentos::dia_de(2026, 1, 1));
    }
    std::string data(int mes) {
        return linhas("SELECT d.C_DATA FROM tbl_financeiro_comp d WHERE MONTH(d.C_DATA) = " + std::to_string(mes) +
                      " AND YEAR(d.C_DATA) = 2026")[0][0];
    }
    static FCadFeriados& registro() {
        FCadFeriados::Mostrar();
        return *FCadFeriados::Instancia();
    }
    static pelisk::USTextBoxEx& caixa(vb::Form& f, const char* nome) { return ctl<pelisk::USTextBoxEx>(f, nome); }
    static pelisk::USFlexGrid& grid(vb::Form& f) { return ctl<pelisk::USFlexGrid>(f, "GridFeriados"); }
    // The holiday of that key opened from the list, as a double-click does.
    static void abrir(FCadFeriados& f, std::int32_t codfer) {
        auto& g = grid(f);
        for (std::int32_t i = 0; i < g.ListCount(); ++i)
            if (g.RowData(i) == codfer) g.Row(i);
        f.Grid_DblClick();
        ASSERT_EQ(f.Codigo(), codfer);
    }
    int avisos_de(const char* trecho) const {
        int n = 0;
        for (const auto& m : mensagens_)
            if (m.prompt.find(trecho) != std::string::npos) ++n;
        return n;
    }

};

// Changed or deleted on the form after another PC deleted it: the form says so, shows the list
// as it is now, and writes nothing; what was typed for the change stays, and Salvar adds it.
TEST_F(FeriadosCompartilhados, AHolidayAnotherPcDeletedIsToldAndTheListRefreshed) {
    aluguel();
    const std::int32_t a = recorrencias::GravarFeriado(0, {2026, 7, 10, "Municipal"});
    const std::int32_t b = recorrencias::GravarFeriado(0, {2026, 9, 10, "Estadual"});
    ASSERT_EQ(data(7), "2026-07-13");
    auto& f = registro();
    ASSERT_EQ(grid(f).ListCount(), 2);

    abrir(f, a);
    caixa(f, "txtData").Text("10/08");
    sql("DELETE FROM tbl_feriados WHERE C_CODFER = " + std::to_string(a));  // the other PC
    mensagens_.clear();
    f.USBtn_Click(1);
    EXPECT_EQ(avisos_de("Este feriado foi excluído por outro usuário."), 1);
    EXPECT_EQ(mensagens_.back().prompt, "Atenção: Este feriado foi excluído por outro usuário.") << "the last word";
    EXPECT_EQ(contar("tbl_feriados"), 1) << "nothing written";
    EXPECT_EQ(data(8), "2026-08-10") << "no bill moved for it";
    EXPECT_EQ(grid(f).ListCount(), 1);
    EXPECT_EQ(f.Codigo(), 0);
    EXPECT_EQ(caixa(f, "txtNome").Text(), "Municipal");
    EXPECT_EQ(caixa(f, "txtData").Text(), "10/08");
    f.USBtn_Click(1);
    EXPECT_EQ(linhas("SELECT C_ANO, C_MES, C_DIA, C_NOME FROM tbl_feriados ORDER BY C_MES"),
              (Linhas{{"2026", "8", "10", "Municipal"}, {"2026", "9", "10", "Estadual"}}));
    EXPECT_EQ(data(8), "2026-08-11");
    EXPECT_EQ(grid(f).ListCount(), 2);

    abrir(f, b);
    sql("DELETE FROM tbl_feriados WHERE C_CODFER = " + std::to_string(b));
    mensagens_.clear();
    f.USBtn_Click(2);
    EXPECT_EQ(avisos_de("Este feriado foi excluído por outro usuário."), 1);
    EXPECT_EQ(grid(f).ListCount(), 1);
    EXPECT_EQ(f.Codigo(), 0);
    EXPECT_EQ(contar("tbl_feriados"), 1);
}

// Added, changed to another day, deleted, each with its link lost one way after another: one
// question, one holiday, the bills moved once, no "excluído por outro usuário", the program
// going on.
TEST_F(FeriadosCompartilhados, ASaveOrDeleteWhoseLinkIsLostIsDoneOnce) {
    ligar();
    aluguel();
    for (Queda q : {Queda::ServidorParado, Queda::AntesDoCommit, Queda::DepoisDoCommit}) {
        SCOPED_TRACE(nome(q));
        auto& f = registro();
        caixa(f, "txtNome").Text("Municipal");
        caixa(f, "txtData").Text("10/07");
        armar(q);
        f.USBtn_Click(1);
        EXPECT_EQ(perguntas_, 1);
        EXPECT_EQ(avisos_de("outro usuário"), 0);
        EXPECT_EQ(linhas("SELECT C_ANO, C_MES, C_DIA, C_NOME FROM tbl_feriados"), (Linhas{{"0", "7", "10", "Municipal"}}));
        EXPECT_EQ(data(7), "2026-07-13");
        EXPECT_EQ(grid(f).ListCount(), 1);
        EXPECT_EQ(caixa(f, "txtNome").Text(), "") << "saved: the form is clear for the next one";

        abrir(f, grid(f).RowData(0));
        caixa(f, "txtData").Text("10/08");
        armar(q);
        f.USBtn_Click(1);
        EXPECT_EQ(perguntas_, 1);
        EXPECT_EQ(avisos_de("outro usuário"), 0);
        EXPECT_EQ(linhas("SELECT C_MES, C_DIA FROM tbl_feriados"), (Linhas{{"8", "10"}}));
        EXPECT_EQ(data(7), "2026-07-10");
        EXPECT_EQ(data(8), "2026-08-11");

        abrir(f, grid(f).RowData(0));
        armar(q);
        f.USBtn_Click(2);
        EXPECT_EQ(perguntas_, 1);
        EXPECT_EQ(avisos_de("outro usuário"), 0);
        EXPECT_EQ(contar("tbl_feriados"), 0);
        EXPECT_EQ(data(8), "2026-08-10");
        EXPECT_EQ(grid(f).ListCount(), 0);
        EXPECT_EQ(finais_, 0);
        EXPECT_EQ(contar("tbl_financeiro_comp"), 12);
        f.Unload();
    }
}

}  // namespace
}  // namespace fintaro::testing
