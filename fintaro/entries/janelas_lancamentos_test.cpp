// The entry forms as a user drives them (headless): fields typed, buttons pressed, message
// boxes answered, and what reached the database read back.

#include <gmock/gmock.h>

#include <deque>
#include <functional>
#include <map>

#include "fintaro/entries/FFiltroLancamentos.h"
#include "fintaro/entries/FLanDemonstrativoFinanceiro.h"
#include "fintaro/entries/FLanParcelado.h"
#include "fintaro/entries/FLanSimples.h"
#include "fintaro/entries/FLanTransferencias.h"
#include "fintaro/entries/entries_testing.h"
#include "fintaro/entries/servicos.h"
#include "fintaro/startup/conexao.h"
#include "pelisk2012/buttons/USCheckBox.h"
#include "pelisk2012/buttons/USOptionButton.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "pelisk2012/lists/USComboBox.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/base/datetime.h"
#include "platform/data/connection.h"
#include "platform/vb/msgbox.h"

namespace fintaro::testing {
namespace {

using Linhas = std::vector<std::vector<std::string>>;

template <class T>
T& ctl(vb::Form& f, const char* nome, int indice = -1) {
    return dynamic_cast<T&>(f.controls().Item(nome, indice));
}
pelisk::USTextBoxEx& caixa(vb::Form& f, const char* nome) { return ctl<pelisk::USTextBoxEx>(f, nome); }
pelisk::USComboBox& combo(vb::Form& f, const char* nome) { return ctl<pelisk::USComboBox>(f, nome); }
pelisk::USCheckBox& marca(vb::Form& f, const char* nome) { return ctl<pelisk::USCheckBox>(f, nome); }

class Janelas : public LancamentosTest {
protected:
    void SetUp() override {
        LancamentosTest::SetUp();
        RestaurarServicosPadrao();
        servicos().InicializarFuncoes = [this] { ++inicializar_; };
        servicos().ListarContas = [this] { ++listar_; };
        vb::Date hoje = vb::DateSerial(2024, 5, 20);
        vb::set_clock_for_testing(&hoje);
        vb::set_msgbox_hook([this](const vb::MsgBoxRequest& r) {
            mensagens_.push_back(r);
            for (auto& [trecho, resposta] : respostas_)
                if (r.prompt.find(trecho) != std::string::npos) return resposta;
            return (r.buttons & 7) == vb::vbYesNo ? vb::vbYes : vb::vbOK;
        });
    }
    void TearDown() override {
        SelecionarLancamentoHook = nullptr;
        FFiltroLancamentos::DuranteAPesquisa = nullptr;
        FLanDemonstrativoFinanceiro::DuranteAPesquisa = nullptr;
        vb::set_clock_for_testing(nullptr);
        LancamentosTest::TearDown();
        RestaurarServicosPadrao();
    }
    // The prompts shown since the last call.
    std::vector<std::string> avisos() {
        std::vector<std::string> out;
        for (auto& m : mensagens_) out.push_back(m.prompt);
        mensagens_.clear();
        return out;
    }
    std::map<std::string, int> respostas_;  // prompt fragment -> answer
    int inicializar_ = 0, listar_ = 0;
};

// ---- the five forms, one table --------------------------------------------------------------

struct Formulario {
    const char* nome;
    std::int32_t tipo;
    bool parcelado, transferencia;
    std::function<FLancamento&()> obter;
    std::function<FLancamento*()> instancia;
};

const Formulario Formularios[] = {
    {"FLanDespesasS", 1, false, false, [] () -> FLancamento& { return FLanDespesasS::Obter(); }, [] () -> FLancamento* { return FLanDespesasS::Instancia(); }},
    {"FLanReceitasS", 0, false, false, [] () -> FLancamento& { return FLanReceitasS::Obter(); }, [] () -> FLancamento* { return FLanReceitasS::Instancia(); }},
    {"FLanDespesas", 1, true, false, [] () -> FLancamento& { return FLanDespesas::Obter(); }, [] () -> FLancamento* { return FLanDespesas::Instancia(); }},
    {"FLanReceitas", 0, true, false, [] () -> FLancamento& { return FLanReceitas::Obter(); }, [] () -> FLancamento* { return FLanReceitas::Instancia(); }},
    {"FLanTransferencias", 2, false, true, [] () -> FLancamento& { return FLanTransferencias::Obter(); }, [] () -> FLancamento* { return FLanTransferencias::Instancia(); }},
};

// Types an entry into the fields (and, on the instalment forms, adds it as a row).
void preencher(const Formulario& def, FLancamento& f, const std::string& data, double valor, const std::string& doc) {
    caixa(f, "txtData").Text(data);
    caixa(f, "txtDocumento").Text(doc);
    caixa(f, "txtHistorico").Text("hist " + doc);
    caixa(f, "txtValor").Text(TextoDeValor(valor));
    if (def.parcelado) f.USBtn_Click(13);
}

class CincoFormularios : public Janelas, public ::testing::WithParamInterface<Formulario> {};

TEST_P(CincoFormularios, NovoSalvarNavegarProcurarExcluirAteOFim) {
    const Formulario& def = GetParam();
    FLancamento& f = def.obter();
    f.Show();
    ASSERT_TRUE(f.Carregado());
    EXPECT_EQ(caixa(f, "txtData").Text(), "20/05/2024");
    respostas_["cadastrar um nova"] = vb::vbNo;

    preencher(def, f, "10/05/2024", 150.25, "A");
    f.USBtn_Click(1);
    std::int32_t primeiro = f.CodigoAtual();
    ASSERT_GT(primeiro, 0) << ::testing::PrintToString(avisos());
    EXPECT_EQ(avisos(), (std::vector<std::string>{
                            "Confirma as alterações?",
                            std::string("Alterações efetuadas com sucesso. Você deseja cadastrar um nova ") +
                                f.perfil().palavra + "?"}));
    EXPECT_EQ(linhas("SELECT C_TIPO, C_MODO_FORMULARIO FROM tbl_financeiro"), (Linhas{{std::to_string(def.tipo), "0"}}));
    EXPECT_EQ(linhas("SELECT C_DATA, C_NUMERO_DOCUMENTO, C_VALOR FROM tbl_financeiro_comp"),
              (Linhas{{"2024-05-10", "A", "150.25"}}));

    // A second save of the same entry changes it in place.
    f.USBtn_Click(1);
    EXPECT_EQ(avisos().back(), "Alterações efetuadas com sucesso.");
    EXPECT_EQ(contar("tbl_financeiro"), 1);
    EXPECT_EQ(contar("tbl_financeiro_comp"), 1);

    // A new one.
    f.USBtn_Click(0);
    EXPECT_EQ(f.CodigoAtual(), 0);
    EXPECT_EQ(caixa(f, "txtData").Text().find_first_of("0123456789"), std::string::npos);
    preencher(def, f, "11/05/2024", 10, "B");
    f.USBtn_Click(1);
    std::int32_t segundo = f.CodigoAtual();
    ASSERT_GT(segundo, primeiro);

    // Previous and next, at both ends.
    f.USBtn_Click(5);
    EXPECT_EQ(f.CodigoAtual(), primeiro);
    f.USBtn_Click(5);
    EXPECT_EQ(f.CodigoAtual(), primeiro);
    f.USBtn_Click(6);
    EXPECT_EQ(f.CodigoAtual(), segundo);
    f.USBtn_Click(6);
    EXPECT_EQ(f.CodigoAtual(), segundo);
    EXPECT_EQ(caixa(f, "txtDocumento").Text(), def.parcelado ? "" : "B");

    // Search.
    SelecionarLancamentoHook = [&](std::int32_t tipo) {
        EXPECT_EQ(tipo, def.tipo);
        return primeiro;
    };
    f.USBtn_Click(2);
    EXPECT_EQ(f.CodigoAtual(), primeiro);

    // Delete moves to the neighbour; the last of the type clears the form.
    avisos();
    f.USBtn_Click(3);
    EXPECT_EQ(f.CodigoAtual(), segundo);
    f.USBtn_Click(3);
    EXPECT_EQ(f.CodigoAtual(), 0);
    EXPECT_EQ(contar("tbl_financeiro") + contar("tbl_financeiro_comp"), 0);
    EXPECT_EQ(caixa(f, "txtValor").TextCdbl(), 0);
    f.USBtn_Click(3);
    EXPECT_EQ(avisos().back(), "Atenção: O registro ainda não foi salvo. Exclusão não permitida.");

    f.USBtn_Click(4);
    EXPECT_FALSE(def.instancia());
    EXPECT_EQ(inicializar_, def.transferencia ? 0 : 1);
    EXPECT_EQ(listar_, def.transferencia ? 1 : 0);
}

TEST_P(CincoFormularios, AbertoParaUmLancamentoFechaAoSalvarEFicaAposNavegar) {
    const Formulario& def = GetParam();
    sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCTA_DEST, C_CODCON, C_CODCAT) VALUES (5, " +
        std::to_string(def.tipo) + ", 1, " + (def.transferencia ? "2, NULL, NULL" : def.tipo == 1 ? "NULL, 2, 1" : "NULL, 1, 2") + ")");
    sql("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_VALOR) VALUES (5, '2024-01-02', 7)");
    def.obter().CarregarTbl(5, true, nullptr);
    FLancamento* f = def.instancia();
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->Visible());
    EXPECT_EQ(f->CodigoAtual(), 5);
    f->USBtn_Click(1);
    EXPECT_FALSE(def.instancia());  // closed after the save, without the success message
    EXPECT_EQ(avisos(), (std::vector<std::string>{"Confirma as alterações?"}));

    def.obter().CarregarTbl(5, true, nullptr);
    f = def.instancia();
    f->USBtn_Click(6);  // its own navigation: from now on it stays
    EXPECT_FALSE(f->ExibirFormulario());
    f->USBtn_Click(1);
    EXPECT_TRUE(def.instancia());
    EXPECT_EQ(avisos().back(), "Alterações efetuadas com sucesso.");
    f->Unload();
    EXPECT_EQ(inicializar_ + listar_, 2);
}

TEST_P(CincoFormularios, SoOlharNaoAtualizaNada) {
    const Formulario& def = GetParam();
    FLancamento& f = def.obter();
    f.Show();
    f.USBtn_Click(6);
    f.USBtn_Click(5);
    f.USBtn_Click(4);
    EXPECT_EQ(inicializar_ + listar_, 0);
}

INSTANTIATE_TEST_SUITE_P(Lancamentos, CincoFormularios, ::testing::ValuesIn(Formularios),
                         [](const auto& info) { return std::string(info.param.nome); });

}  // namespace
}  // namespace fintaro::testing
