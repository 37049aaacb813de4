// Every form of the program that takes typing or choices asks "Deseja salvar as alterações?"
// by every road out: its Sair, the close box, Esc, Alt+F4, the program's end and another record
// shown over the typing. Cancelar keeps the form and the typing; Não lets it go. The forms are
// the screens the main window opens (telas()), walked as they are: a screen added there is
// walked too. Every form file of the program with fields is either one of them or named below
// as holding nothing to save, so a form cannot be added without the question. Headless.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "fintaro/entries/FLancamento.h"
#include "fintaro/formularios/alteracoes.h"
#include "fintaro/importacao/FImportarExtrato.h"
#include "fintaro/orcamento/FOrcamento.h"
#include "fintaro/principal/TPrincipal.h"
#include "fintaro/principal/telas.h"
#include "fintaro/recorrencias/FCadFeriados.h"
#include "fintaro/registers/cadastro.h"
#include "fintaro/registers/registros.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/controles.h"
#include "fintaro/startup/formularios.h"
#include "fintaro/startup/mensagens.h"
#include "fintaro/startup/modGlobal.h"
#include "fintaro/startup/startup_testing.h"
#include "pelisk2012/buttons/USButton.h"
#include "pelisk2012/buttons/USCheckBox.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "pelisk2012/lists/USComboBox.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/base/datetime.h"
#include "platform/data/connection.h"
#include "pelisk2012/dialogs/qj_tooltip.h"
#include "platform/system/common_dialogs.h"
#include "platform/user/tooltip.h"
#include "platform/user/user_testing.h"
#include "platform/vb/msgbox.h"

namespace fintaro {
void InstalarPrincipal();

namespace {

namespace t = win::testing;

// The form files with fields that hold nothing to save, and why: the question would ask about
// nothing that is lost.
const std::map<std::string, const char*> NadaASalvar = {
    {"TPrincipal", "the main window: its lists' period and filters are views"},
    {"FDesdobrar", "an entry form's modal window: its parts go back to that form, which asks about them"},
    {"FFiltroClientesImp", "a report's choices, run or not"},
    {"FGastosCategoria", "a chart's period, shown or not"},
    {"FFiltroContasImp", "a report's choices, run or not"},
    {"FFiltroDespesasImp", "a report's choices, run or not"},
    {"FFiltroFornecedoresImp", "a report's choices, run or not"},
    {"FFiltroReceitasImp", "a report's choices, run or not"},
    {"FFiltroReceitasDespesasImp", "a report's choices, run or not"},
    {"FFiltroTransferenciasImp", "a report's choices, run or not"},
    {"FFiltroContas", "a search list"},
    {"FFiltroContatos", "a search list"},
    {"FFiltroDespesas", "a search list"},
    {"FFiltroReceitas", "a search list"},
    {"FFiltroTransferencias", "a search list"},
    {"FFiltroUsuarios", "a search list"},
    {"FListaBancos", "a pick list"},
    {"FListaCategorias", "a pick list"},
    {"FLanDemonstrativoFinanceiro", "a statement's period and account, a view"},
    {"FLogin", "the login, answered by Login or Encerrar"},
    {"FContaExtrato", "a question of the import (which account), answered by its buttons or Cancelar"},
    {"FMapeamentoExtrato", "a choice of the import, answered by OK or Cancelar"},
    {"FPerguntaCampo", "a question of one date or amount (postpone to, the amount paid), answered by OK or Cancelar"},
    {"FEscolherCategoria", "a choice of a category (move under, merge with), answered by OK or Cancelar"},
    {"FPagarVencimento", "a question of a late bill's payment (day, amount, account), answered by OK or Cancelar"},
    {"FExportar", "an export's period, accounts and format, run or not"},
    {"FRelatorioErros", "the error report, sent or not as the person says"},
    {"FRestaurarCopiaSeguranca", "a restore, run or not"},
    {"XTelaCopiaSeguranca", "its one option is stored as it is ticked"},
};

// The forms with a single record: no other one can be shown over the typing.
const std::set<std::string> SemOutroRegistro = {"FConfiguracoes", "FConfiguracoesRelatorios", "FLanDespesasR",
                                                "FLanReceitasR", "FLanTransferenciasR", "FImportarExtrato"};

constexpr const char* Extrato =
    "OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\nSECURITY:NONE\r\nENCODING:USASCII\r\nCHARSET:1252\r\n"
    "COMPRESSION:NONE\r\nOLDFILEUID:NONE\r\nNEWFILEUID:NONE\r\n\r\n"
    "<OFX>\r\n<BANKMSGSRSV1><STMTTRNRS><TRNUID>1<STATUS><CODE>0<SEVERITY>INFO</STATUS>\r\n"
    "<STMTRS><CURDEF>BRL<BANKACCTFROM><BANKID>341<BRANCHID>0001<ACCTID>12345-6<ACCTTYPE>CHECKING</BANKACCTFROM>\r\n"
    "<BANKTRANLIST><DTSTART>20240501<DTEND>20240520\r\n"
    "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240515<TRNAMT>-49.90<FITID>A3<MEMO>Padaria</STMTTRN>\r\n"
    "</BANKTRANLIST>\r\n</STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\r\n";

bool e_campo(vb::Control* c) {
    return dynamic_cast<pelisk::USTextBoxBase*>(c) || dynamic_cast<pelisk::USComboBox*>(c) ||
           dynamic_cast<pelisk::USCheckBox*>(c);
}

// The first field of the form the keyboard reaches.
vb::Control* primeiro_campo(vb::Form& f) {
    for (vb::Control* c : f.tab_order())
        if (c->alive() && e_campo(c) && c->Visible() && c->Enabled()) return c;
    return nullptr;
}

// Types into the form as a person would: a text into the first plain text box in tab order
// (no mask, not a number), else a check box ticked. False when the form has no such field.
bool digitar(vb::Form& f) {
    for (vb::Control* c : f.tab_order()) {
        auto* caixa = dynamic_cast<pelisk::USTextBoxEx*>(c);
        if (!caixa || !caixa->Visible() || !caixa->Enabled() || caixa->Locked() || !caixa->Mask().empty() ||
            caixa->NumberOnly())
            continue;
        caixa->Text(caixa->Text() + "Teste");
        return true;
    }
    for (vb::Control* c : f.tab_order())
        if (auto* marca = dynamic_cast<pelisk::USCheckBox*>(c); marca && marca->Visible() && marca->Enabled()) {
            marca->Value(marca->Value() == 0 ? 1 : 0);
            return true;
        }
    return false;
}

class FormulariosECaminhos : public testing::ProgramaTest {
protected:
    void SetUp() override {
        ProgramaTest::SetUp();
        t::reset_window_manager();
        RegistrarControles();
        InstalarPrincipal();
        cs_ = abrir_base("fintaro_formularios_caminhos");
        hoje_ = vb::DateSerial(2024, 5, 20);
        vb::set_clock_for_testing(&hoje_);
        // Two records of every kind a form moves between.
        for (const char* s : {
                 "INSERT INTO tbl_tipos_contas (C_CODTCT, C_DESCRICAO) VALUES (1, 'Corrente'), (2, 'Poupança')",
                 "INSERT INTO tbl_contas (C_CODCTA, C_NOME, C_INATIVO, C_CONTA_PADRAO, C_AGENCIA, C_CONTA_CARTAO) VALUES "
                 "(1, 'Banco', 0, 1, '0001', '12345-6'), (2, 'Caixa', 0, 0, '', '')",
                 "INSERT INTO tbl_contatos (C_CODCON, C_NOME, C_GRUPO, C_INATIVO) VALUES (1, 'Ana', 1, 0), (2, 'Beto', 2, 0)",
                 "INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO) VALUES (1, 'Aluguel'), (2, 'Salário')",
                 "INSERT INTO tbl_usuarios (C_NOME, C_LOGIN, C_SENHA) VALUES ('Ana', 'ANA', 'x'), ('Beto', 'BETO', 'y')",
                 "INSERT INTO tbl_feriados (C_ANO, C_MES, C_DIA, C_NOME) VALUES (0, 1, 25, 'Aniversário'), (0, 7, 9, "
                 "'Revolução')",
                 "INSERT INTO tbl_importacao_regras (C_TEXTO, C_COMECA_COM, C_CODCON, C_CODCAT) VALUES ('Padaria', 0, 2, "
                 "1), ('Mercado', 0, 2, 1)",
                 "INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCON, C_CODCAT, C_MODO_FORMULARIO) VALUES "
                 "(1, 0, 1, 1, 2, 0), (2, 0, 1, 1, 2, 1), (3, 1, 1, 2, 1, 0), (4, 1, 1, 2, 1, 1), (5, 2, 1, NULL, "
                 "NULL, 0)",
                 "INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_VALOR) VALUES (1, '2024-05-01', 10), (2, "
                 "'2024-05-02', 20), (3, '2024-05-03', 30), (4, '2024-05-04', 40), (5, '2024-05-05', 50)",
             })
            ConexaoDb->Execute(s);
        extrato_ = (pasta_ / "maio.ofx").string();
        std::ofstream(extrato_, std::ios::binary) << Extrato;
        telas().Login = [](vb::Form*) {};
        telas().CopiaSeguranca = [] {};
        vb::set_msgbox_hook([this](const vb::MsgBoxRequest& r) {
            if (r.prompt == PerguntaSalvarAlteracoes) {
                ++perguntas_;
                return resposta_;
            }
            return (r.buttons & 7) == vb::vbYesNo ? vb::vbNo : vb::vbOK;
        });
        principal_ = &TPrincipal::Obter();
        principal_->Show();
        t::pump();
    }
    void TearDown() override {
        AoMostrarModal = nullptr;
        resposta_ = vb::vbNo;
        testing::FecharTodos();
        vb::set_clock_for_testing(nullptr);
        telas() = TelasPrincipal{};
        ProgramaTest::TearDown();
        t::reset_window_manager();
    }

    // Opens the screen `nome` as the main window does and runs `caso` on its form once it is
    // shown (a modal one inside its modal showing); false when no form of the program came.
    bool em_cada(const std::string& nome, const std::function<void(vb::Form&)>& caso) {
        const std::vector<vb::Form*> abertos = vb::Forms();
        const std::set<vb::Form*> antes(abertos.begin(), abertos.end());
        bool achou = false;
        AoMostrarModal = [&](vb::Form& f) {
            f.Show();
            t::pump();
            achou = true;
            caso(f);
        };
        telas().telas.at(nome).Mostrar(principal_);
        t::pump();
        AoMostrarModal = nullptr;
        if (achou) return true;
        for (vb::Form* f : vb::Forms())
            if (f->loaded() && !antes.count(f)) {
                com::Ref<vb::Form> manter(f);
                caso(*f);
                return true;
            }
        return false;
    }

    // The form holding something not saved: in the import, a statement read and the category of
    // its line chosen in the review; typing elsewhere.
    bool preparar(vb::Form& f) {
        if (auto* imp = dynamic_cast<FImportarExtrato*>(&f)) {
            if (!imp->AbrirArquivo(extrato_)) return false;
            dynamic_cast<pelisk::USFlexGrid&>(f.controls().Item("GridExtrato")).Row(0);
            auto& categoria = dynamic_cast<pelisk::USComboBox&>(f.controls().Item("txtCategoria"));
            for (std::int32_t i = 0; i < categoria.ListCount(); ++i)
                if (i != categoria.ListIndex() && categoria.ItemData(i) > 0) {
                    categoria.ListIndex(i);
                    return true;
                }
            return false;
        }
        if (auto* orcamento = dynamic_cast<FOrcamento*>(&f)) {
            // The budget's typing is its plan's cells.
            pelisk::USFlexGrid* plano = orcamento->GridPlano();
            if (!plano || plano->ListCount() == 0 || plano->Cols() < 3) return false;
            plano->CellText(0, 2, plano->CellText(0, 2) + "1");
            return true;
        }
        return digitar(f);
    }

    // Back to the main window alone (made again, and the books opened again, after the
    // program's end).
    void recomecar() {
        AoMostrarModal = nullptr;
        resposta_ = vb::vbNo;
        if (principal_ && principal_->loaded()) {
            FecharFormularios(principal_, false);
            return;
        }
        testing::FecharTodos();
        if (!ConexaoDb) {
            vb::Ref<ado::Connection> c(new ado::Connection());
            c->CursorLocation = ado::adUseClient;
            c->Open(cs_);
            ConexaoDb = c;
        }
        principal_ = &TPrincipal::Obter();
        principal_->Show();
        t::pump();
    }

    vb::Date hoje_;
    std::string cs_;
    TPrincipal* principal_ = nullptr;
    std::string extrato_;
    int perguntas_ = 0;
    int resposta_ = vb::vbNo;
};

struct Caminho {
    const char* nome;
    std::function<void(vb::Form&, TPrincipal&)> sair;
};

void clicar_sair(vb::Form& f) {
    for (vb::Control* c : f.tab_order())
        if (auto* b = dynamic_cast<pelisk::USButton*>(c); b && b->Caption() == "Sa&ir") {
            b->Click.raise();
            return;
        }
    ADD_FAILURE() << f.Name() << " has no Sair button";
}

void teclas(std::initializer_list<int> vks) {
    for (int vk : vks) t::key_down(vk);
    for (auto it = std::rbegin(vks); it != std::rend(vks); ++it) t::key_up(*it);
    t::pump();
    t::headless_display().advance(20);
    t::pump();
}

const Caminho Caminhos[] = {
    {"Sair", [](vb::Form& f, TPrincipal&) { clicar_sair(f); }},
    {"close box",
     [](vb::Form& f, TPrincipal&) {
         win::SendMessage(f.hWnd(), win::WM_SYSCOMMAND, win::SC_CLOSE, 0);
         t::headless_display().advance(20);
         t::pump();
     }},
    {"Esc",
     [](vb::Form& f, TPrincipal&) {
         win::SetActiveWindow(f.hWnd());
         if (vb::Control* c = primeiro_campo(f)) win::SetFocus(c->hWnd());
         teclas({win::VK_ESCAPE});
     }},
    {"Alt+F4",
     [](vb::Form& f, TPrincipal&) {
         win::SetActiveWindow(f.hWnd());
         if (vb::Control* c = primeiro_campo(f)) win::SetFocus(c->hWnd());
         teclas({win::VK_MENU, win::VK_F4});
     }},
    {"the program's end", [](vb::Form&, TPrincipal& p) { p.Unload(); }},
};

// Another record shown over the typing, by the form's own road to it.
void mostrar_outro(vb::Form& f) {
    if (auto* l = dynamic_cast<FLancamento*>(&f)) {
        l->USBtn_Click(6);  // the next entry of the type
    } else if (auto* r = dynamic_cast<CadastroRegistro*>(&f)) {
        r->USBtn_Click(6);  // the next record
    } else if (auto* g = dynamic_cast<pelisk::USFlexGrid*>(f.controls().find("GridCategorias"))) {
        g->Row(1);
        static_cast<CadastroLista&>(f).Grid_DblClick();
    } else if (auto* g = dynamic_cast<pelisk::USFlexGrid*>(f.controls().find("GridTiposContas"))) {
        g->Row(1);
        static_cast<CadastroLista&>(f).Grid_DblClick();
    } else if (auto* h = dynamic_cast<FCadFeriados*>(&f)) {
        h->Grid().Row(1);
        h->Grid_DblClick();
    } else if (auto* c = dynamic_cast<pelisk::USComboBox*>(f.controls().find("txtCartao"))) {
        // The invoice window shows another card (here an account not yet one) chosen in its list.
        c->ListIndex(c->ListIndex() == 0 ? 1 : 0);
    } else if (auto* g = dynamic_cast<pelisk::USFlexGrid*>(f.controls().find("GridRegras"))) {
        // The rules' list shows the rule of the row the keyboard moves to.
        win::SetFocus(g->hWnd());
        t::pump();
        const int vk = g->Row() > 0 ? win::VK_UP : win::VK_DOWN;
        t::key_down(vk);
        t::key_up(vk);
    } else if (auto* o = dynamic_cast<FOrcamento*>(&f)) {
        o->MudarPlano(o->AnoAtual() + 1, o->TipoAtual());  // the next year's plan
    } else {
        ADD_FAILURE() << f.Name() << ": no road to another record";
    }
    t::pump();
}

// A list register asks about a record it holds (a name typed for a new one searches the
// list): the first row is opened before the typing.
void abrir_um_registro(vb::Form& f) {
    for (const char* grade : {"GridCategorias", "GridTiposContas"})
        if (auto* g = dynamic_cast<pelisk::USFlexGrid*>(f.controls().find(grade))) {
            g->Row(0);
            static_cast<CadastroLista&>(f).Grid_DblClick();
        }
    if (auto* g = dynamic_cast<pelisk::USFlexGrid*>(f.controls().find("GridRegras"))) {
        win::SetFocus(g->hWnd());
        t::pump();
        t::key_down(win::VK_DOWN);
        t::key_up(win::VK_DOWN);
        t::pump();
        EXPECT_FALSE(dynamic_cast<pelisk::USTextBoxEx&>(f.controls().Item("txtTexto")).Text().empty())
            << "no rule was opened";
    }
}

TEST_F(FormulariosECaminhos, EveryFormThatTakesTypingAsksByEveryRoadOut) {
    std::set<std::string> arquivos_percorridos;
    std::vector<std::string> editaveis;
    for (const auto& [nome, tela] : std::map<std::string, Tela>(telas().telas.begin(), telas().telas.end())) {
        if (!tela.Mostrar) continue;
        SCOPED_TRACE(nome);
        bool editavel = false;
        ASSERT_TRUE(em_cada(nome, [&](vb::Form& f) {
            arquivos_percorridos.insert(std::filesystem::path(f.form_file()).stem().string());
            const bool tem_campos = primeiro_campo(f) != nullptr;
            const std::string arquivo = std::filesystem::path(f.form_file()).stem().string();
            if (!tem_campos || NadaASalvar.count(arquivo)) return;
            ASSERT_TRUE(dynamic_cast<FormularioEditavel*>(&f))
                << f.Name() << " takes typing but does not say whether it holds any not saved";
            editavel = true;
        })) << "the screen showed no form";
        recomecar();
        if (!editavel) continue;
        editaveis.push_back(nome);

        for (const Caminho& c : Caminhos)
            for (int resposta : {vb::vbCancel, vb::vbNo}) {
                SCOPED_TRACE(std::string(c.nome) + (resposta == vb::vbNo ? " / Não" : " / Cancelar"));
                ASSERT_TRUE(em_cada(nome, [&](vb::Form& f) {
                    auto& e = dynamic_cast<FormularioEditavel&>(f);
                    EXPECT_FALSE(e.TemAlteracoes()) << "just opened";
                    ASSERT_TRUE(preparar(f));
                    ASSERT_TRUE(e.TemAlteracoes());
                    perguntas_ = 0;
                    resposta_ = resposta;
                    c.sair(f, *principal_);
                    EXPECT_EQ(perguntas_, 1);
                    if (resposta == vb::vbCancel) {
                        EXPECT_TRUE(f.loaded()) << "Cancelar let the form go";
                        EXPECT_TRUE(e.TemAlteracoes()) << "Cancelar dropped the typing";
                        EXPECT_TRUE(principal_->loaded());
                        resposta_ = vb::vbNo;
                        f.Unload();
                    } else if (std::string(c.nome) == "the program's end") {
                        // Não: the form goes, and the program with it.
                        EXPECT_FALSE(f.loaded());
                        EXPECT_FALSE(principal_->loaded());
                    } else {
                        EXPECT_FALSE(f.loaded());
                    }
                }));
                recomecar();
            }

        if (SemOutroRegistro.count(nome)) continue;
        for (int resposta : {vb::vbCancel, vb::vbNo}) {
            SCOPED_TRACE(std::string("another record") + (resposta == vb::vbNo ? " / Não" : " / Cancelar"));
            ASSERT_TRUE(em_cada(nome, [&](vb::Form& f) {
                auto& e = dynamic_cast<FormularioEditavel&>(f);
                abrir_um_registro(f);
                t::pump();
                ASSERT_FALSE(e.TemAlteracoes());
                ASSERT_TRUE(preparar(f));
                const std::vector<std::string> digitado = ValoresDosCampos(f);
                perguntas_ = 0;
                resposta_ = resposta;
                mostrar_outro(f);
                EXPECT_EQ(perguntas_, 1);
                EXPECT_TRUE(f.loaded());
                if (resposta == vb::vbCancel) {
                    EXPECT_EQ(ValoresDosCampos(f), digitado) << "Cancelar dropped the typing";
                } else {
                    EXPECT_FALSE(e.TemAlteracoes()) << "Não did not show the other record";
                    EXPECT_NE(ValoresDosCampos(f), digitado);
                }
                resposta_ = vb::vbNo;
                f.Unload();
            }));
            recomecar();
        }
    }
    // The walk reached the forms the program has for typing.
    for (const char* nome : {"FCadCategorias", "FCadContas", "FCadContatos", "FCadFeriados", "FCadTiposConta",
                             "FCadUsuarios", "FConfiguracoes", "FConfiguracoesRelatorios", "FFaturaCartao", "FImportarExtrato",
                             "FLanDespesas", "FLanDespesasR", "FLanDespesasS", "FLanReceitas", "FLanReceitasR",
                             "FLanReceitasS", "FLanTransferencias", "FLanTransferenciasR", "FRegrasImportacao"})
        EXPECT_NE(std::find(editaveis.begin(), editaveis.end(), nome), editaveis.end()) << nome;

    // Every form file with fields is one of those, or holds nothing to save.
    const std::filesystem::path pasta = std::filesystem::path(ArquivoFormulario("TPrincipal")).parent_path();
    const std::regex campo("\\n\\s*Begin (USTextBoxEx|USComboBox|USCheckBox|USOptionButton|TextBox|ComboBox|CheckBox) ");
    for (const auto& a : std::filesystem::directory_iterator(pasta)) {
        if (a.path().extension() != ".form") continue;
        std::ifstream in(a.path(), std::ios::binary);
        const std::string texto((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!std::regex_search(texto, campo)) continue;
        const std::string nome = a.path().stem().string();
        EXPECT_TRUE(arquivos_percorridos.count(nome) || NadaASalvar.count(nome))
            << nome << " takes typing: open it from the main window (telas()) with the question, or say here why it "
                       "holds nothing to save";
    }
}

// Every amount box that takes no sign, in every form the main window opens, refuses a typed
// minus with the balloon that says why, while the digits after it go in: "-50" never reads as
// 50 without a word. A box added to a form is walked too.
TEST_F(FormulariosECaminhos, EveryAmountBoxRefusesATypedMinusWithItsBalloon) {
    auto recusa = [](const pelisk::USTextBoxBase& b) -> std::string {
        const pelisk::QJ_TOOLTIP* tip = b.refusal_tip();
        if (!tip || !tip->tip_window() || !win::tooltip_showing(tip->tip_window())) return {};
        return win::tooltip_text(tip->tip_window());
    };
    auto tecla = [](int vk, const char* texto) {
        t::key_down(vk);
        if (texto) t::type_text(texto);
        t::key_up(vk);
        t::pump();
    };
    std::vector<std::string> caixas;
    for (const auto& [nome, tela] : std::map<std::string, Tela>(telas().telas.begin(), telas().telas.end())) {
        if (!tela.Mostrar) continue;
        SCOPED_TRACE(nome);
        em_cada(nome, [&](vb::Form& f) {
            for (vb::Control* c : f.tab_order()) {
                auto* valor = dynamic_cast<pelisk::USTextBoxEx*>(c);
                if (!valor || !valor->Visible() || !valor->Enabled() || valor->AllowNegativeNumber() ||
                    valor->FormatType() != pelisk::ENUM_FORMAT_TYPE::To_Currency)
                    continue;
                SCOPED_TRACE(valor->Name());
                caixas.push_back(f.Name() + "." + valor->Name());
                win::SetActiveWindow(f.hWnd());
                win::SetFocus(valor->vb::Control::hWnd());
                t::pump();
                valor->SelStart(0);
                valor->SelLength(static_cast<std::int32_t>(valor->Text().size()));
                tecla(0xBD, "-");
                EXPECT_EQ(recusa(*valor), "Este campo não aceita valores negativos.");
                tecla('5', "5");
                tecla('0', "0");
                EXPECT_EQ(recusa(*valor), "Este campo não aceita valores negativos.") << "gone before it could be read";
                EXPECT_EQ(valor->Text().find('-'), std::string::npos) << valor->Text();
            }
            resposta_ = vb::vbNo;
        });
        recomecar();
    }
    // The walk met the amounts of the entries, the recurring bills and the account's limit.
    for (const char* c : {"FLanDespesasS.txtValor", "FLanReceitasS.txtValor", "FLanDespesas.txtValor",
                          "FLanReceitas.txtValor", "FLanTransferencias.txtValor", "FLanDespesasR.txtValor",
                          "FLanReceitasR.txtValor", "FLanTransferenciasR.txtValor", "FCadContas.txtLimite"})
        EXPECT_NE(std::find(caixas.begin(), caixas.end(), c), caixas.end()) << c;
}

}  // namespace
}  // namespace fintaro
