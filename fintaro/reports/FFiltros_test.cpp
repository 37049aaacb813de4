/*
 * Drives the filter forms through their controls and buttons against a small database and compares
 * the SQL that reaches the report with what the query builders give. The fixture records report
 * and export calls in gravador_ and message boxes in mensagens_, which tells a printed report from
 * a "nothing found" answer. Whatever would wait for a user is answered by code: modal lists by the
 * AoMostrarModal hook, the file dialog by a dialog hook, the modal filter by a timer. The forms
 * are shared default instances, so each test unloads those it opened.
 */
#include "fintaro/reports/FFiltros.h"

#include <gtest/gtest.h>

#include "fintaro/registers/listas.h"
#include "fintaro/reports/reports_testing.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/modCombo.h"
#include "pelisk2012/buttons/USCheckBox.h"
#include "pelisk2012/buttons/USOptionButton.h"
#include "pelisk2012/frame/USForm.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "pelisk2012/lists/USComboBox.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/data/connection.h"
#include "platform/system/common_dialogs.h"
#include "platform/user/user.h"
#include "platform/gdi/gdi.h"
#include "platform/vb/intrinsics.h"
#include "platform/vb/runtime.h"

using Filtros = fintaro::testing::RelatoriosTest;
using fintaro::ConexaoDb;
using fintaro::Demonstrativo;

namespace {

// Needs an open base. It gives one entry of each kind: 1 is an expense with supplier 2 and
// category 2, 2 an income with client 1, 3 a transfer from account 1 to account 2.
void dados() {
    ConexaoDb->Execute("INSERT INTO tbl_tipos_contas (C_CODTCT, C_DESCRICAO) VALUES (1,'Conta corrente')");
    ConexaoDb->Execute("INSERT INTO tbl_contas (C_CODCTA, C_CODTCT, C_NOME) VALUES (1,1,'Banco'),(2,1,'Caixa')");
    ConexaoDb->Execute("INSERT INTO tbl_contatos (C_CODCON, C_GRUPO, C_NOME, C_CEP, C_TELEFONE2) VALUES (1,1,'Ana','30100-000','3199'),(2,2,'Fornecedor','','')");
    ConexaoDb->Execute("INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO) VALUES (1,'Aluguel'),(2,'Mercado')");
    ConexaoDb->Execute("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCTA_DEST, C_CODCON, C_CODCAT) VALUES "
                       "(1,1,1,NULL,2,2),(2,0,2,NULL,1,1),(3,2,1,2,NULL,NULL)");
    // The doubled apostrophe is SQL quoting; the stored history is Feira d'água, which the expense
    // test searches for.
    ConexaoDb->Execute("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_HISTORICO, C_VALOR, C_CONCLUIDO) VALUES "
                       "(1,'2026-01-10','Feira d''água',12.5,1),(2,'2026-01-11','Venda',40,0),(3,'2026-01-12','Troco',5,1)");
}

// Returns the first recorded query, so a test that runs two reports must clear chamadas in
// between. The prefix is 21 characters long, hence substr(21). Without such a call it returns a
// marker that equals no query.
std::string sql_recebida(const fintaro::testing::Gravador& g) {
    for (const auto& c : g.chamadas)
        if (c.starts_with("ConsultaSql Consulta=")) return c.substr(21);
    return "<none>";
}

}  // namespace

TEST_F(Filtros, StatementFormBuildsItsQueryAndReports) {
    abrir_base("rel_filtros");
    dados();
    modelo_vazio("Demonstrativo de despesas agrupado por categorias");
    auto& f = fintaro::FFiltroDespesasImp::Obter();
    // Asked before Preparar, which alone would already make it true.
    EXPECT_FALSE(f.Carregado());
    // Grouping 3 is by categories, as the caption checked below says; it has to be set before Load
    // builds that caption.
    f.Preparar(3);
    f.Load();
    EXPECT_TRUE(f.Carregado());
    EXPECT_EQ(dynamic_cast<pelisk::USForm*>(f.controls().find("Formulario"))->Caption(), "Imprimir - Demonstrativo de despesas agrupado por categorias");
    auto* ini = dynamic_cast<pelisk::USTextBoxEx*>(f.controls().find("txtDataIni"));
    auto* fim = dynamic_cast<pelisk::USTextBoxEx*>(f.controls().find("txtDataFim"));
    ASSERT_TRUE(ini && fim);
    ini->Text("01/01/2026");
    fim->Text("31/01/2026");
    // The outer blanks must be trimmed and the apostrophe kept: the criterion expected below is
    // d'água.
    dynamic_cast<pelisk::USTextBoxEx*>(f.controls().find("txtHistorico"))->Text(" d'água ");
    fintaro::setItemIndexByData(*dynamic_cast<pelisk::USComboBox*>(f.controls().find("txtCategoria")), 2);
    dynamic_cast<pelisk::USOptionButton*>(f.controls().find("Opcao", 1))->Value(true);
    // The criteria together must still match entry 1 (10 January, category 2, Feira d'água), since
    // a report is made only when the probe finds a row.
    f.USBtn_Click(0);
    fintaro::CriteriosDemonstrativo c;
    c.data_ini = "2026-01-01";
    c.data_fim = "2026-01-31";
    c.historico = "d'água";
    c.categoria = 2;
    c.opcao = 1;
    // Built with the same functions the form calls, so this checks how fields are read and pieces
    // joined, not the wording of the SQL.
    const std::string esperado = fintaro::ConsultaBaseDemonstrativo(Demonstrativo::Despesas) +
                                 fintaro::CriteriosSql(Demonstrativo::Despesas, c) +
                                 fintaro::OrdemDemonstrativo(Demonstrativo::Despesas, 3, false);
    EXPECT_EQ(sql_recebida(gravador_), esperado);
    EXPECT_TRUE(mensagens_.empty());
    // Criteria that find nothing: the form's message, no report.
    gravador_.chamadas.clear();
    // The other fields keep their values; the history alone makes the search come up empty.
    dynamic_cast<pelisk::USTextBoxEx*>(f.controls().find("txtHistorico"))->Text("nada disso");
    // Called directly because USBtn_Click discards the result.
    EXPECT_FALSE(f.Pesquisar(false, "").linhas);
    ASSERT_EQ(mensagens_.size(), 1u);
    // 48 is vbExclamation.
    EXPECT_EQ(mensagens_[0].buttons, 48);
    EXPECT_NE(mensagens_[0].prompt.find("nenhuma despesa"), std::string::npos);
    EXPECT_TRUE(gravador_.chamadas.empty());
    // Closing releases the default instance, so f must not be used after this line.
    f.USBtn_Click(2);
    EXPECT_FALSE(fintaro::FFiltroDespesasImp::Instancia());
}

TEST_F(Filtros, CombinedOrderTransfersAndThePdfRoad) {
    abrir_base("rel_filtros2");
    dados();
    modelo_vazio("Demonstrativo de receitas e despesas");
    modelo_vazio("Demonstrativo de transferências agrupado por contas");
    auto& m = fintaro::FFiltroReceitasDespesasImp::Obter();
    m.Preparar(0);
    m.Load();
    // Ticking the box is the only change on the form. The query expected below has no criteria at
    // all, which also shows that untouched fields add none.
    dynamic_cast<pelisk::USCheckBox*>(m.controls().find("txtOrdem"))->Value(1);
    m.USBtn_Click(0);
    EXPECT_EQ(sql_recebida(gravador_), fintaro::ConsultaBaseDemonstrativo(Demonstrativo::ReceitasDespesas) +
                                           fintaro::OrdemDemonstrativo(Demonstrativo::ReceitasDespesas, 0, true));
    m.Unload();
    // Transfers by accounts, exported: the dialog, the export, the question.
    gravador_.chamadas.clear();
    auto& t = fintaro::FFiltroTransferenciasImp::Obter();
    t.Preparar(1);
    t.Load();
    // Account 2 is the destination of entry 3, so the probe finds a row.
    fintaro::setItemIndexByData(*dynamic_cast<pelisk::USComboBox*>(t.controls().find("txtContaDes")), 2);
    // Given without an extension; the export is expected to receive the path with .pdf added.
    std::string destino = (pasta_ / "transf").string();
    // Answers the file dialog as if the user had accepted this path.
    win::set_dialog_hook([&](const win::DialogRequest&) {
        win::DialogAnswer a;
        a.accepted = true;
        a.paths = {destino};
        return a;
    });
    // 7 is vbNo, the answer to the question that follows the export. Its buttons value 36, checked
    // below, is vbYesNo (4) plus vbQuestion (32).
    respostas_padrao_ = 7;
    t.USBtn_Click(1);
    // Removed here because the hook captures the local destino.
    win::set_dialog_hook({});
    // The criterion runs straight into ORDER BY, so this also checks the space between Consulta
    // and Ordem. Grouping 1 sorts by source account, then by destination.
    EXPECT_TRUE(sql_recebida(gravador_).find("tbl_financeiro.C_CODCTA_DEST = 2 ORDER BY tbl_contas.C_NOME, tbl_contas_d.C_NOME") !=
                std::string::npos)
        << sql_recebida(gravador_);
    bool exportou = false;
    for (const auto& c : gravador_.chamadas) exportou = exportou || c.starts_with("ExportarPdf " + destino + ".pdf");
    EXPECT_TRUE(exportou);
    ASSERT_EQ(mensagens_.size(), 1u);
    EXPECT_EQ(mensagens_[0].buttons, 36);
    t.Unload();
}

TEST_F(Filtros, ListFormsEscapeAndReport) {
    abrir_base("rel_filtros3");
    dados();
    modelo_vazio("Relação nominal de clientes");
    // Not modal, so it returns with the form still up and the test can work on it.
    fintaro::FFiltroClientesImp::Mostrar();
    auto* f = fintaro::FFiltroClientesImp::Instancia();
    ASSERT_TRUE(f && f->Carregado());
    auto* fone = dynamic_cast<pelisk::USTextBoxEx*>(f->controls().find("txtTelefone"));
    fone->Text("3199");
    ASSERT_EQ(fone->Text(), "3199") << "[" << fone->TextNoMask() << "]";
    f->USBtn_Click(0);
    fintaro::CriteriosLista c;
    c.telefone = "3199";
    // Only the telephone is set in c, so the untouched masked boxes must have been read as empty
    // and not as their mask's punctuation.
    EXPECT_EQ(sql_recebida(gravador_), fintaro::ConsultaLista(fintaro::Lista::Clientes, c));
    // An apostrophe is escaped and finds nothing here: the list's own message.
    dynamic_cast<pelisk::USTextBoxEx*>(f->controls().find("txtTelefone"))->Text("");
    dynamic_cast<pelisk::USTextBoxEx*>(f->controls().find("txtNome"))->Text("O'Brien");
    EXPECT_FALSE(f->Pesquisar(false, "").linhas);
    // Counts the whole test: the successful search above must not have raised a message either.
    ASSERT_EQ(mensagens_.size(), 1u);
    EXPECT_NE(mensagens_[0].prompt.find("nenhum cliente"), std::string::npos);
    f->Unload();
    EXPECT_FALSE(fintaro::FFiltroClientesImp::Instancia());
}

// ---- the pick buttons and the modal showing --------------------------------------------------

namespace {

// The list shown modally acts as the user: a search, then a double-click on the row of `chave`
// (0: the close box, choosing nothing).
struct Escolha {
    std::vector<std::string> listas;  // the lists that showed, by name
    // Stays -1 when the list shown is not the contact list, matching the -1 in the cases below.
    std::int16_t grupo = -1;           // the contact list's group
    std::int32_t chave = 0;
};

// Called from the AoMostrarModal hook with the list that is being shown. The reference cast throws
// if that form is not a ListaConsulta.
void escolher_na_lista(Escolha& e, vb::Form& f) {
    e.listas.push_back(f.Name());
    auto& lista = dynamic_cast<fintaro::ListaConsulta&>(f);
    if (auto* contatos = dynamic_cast<fintaro::FFiltroContatos*>(&f)) e.grupo = contatos->Grupo();
    if (e.chave == 0) return;
    // The grid is searched after this call, and by key instead of position, so the list's sort
    // order does not matter.
    lista.Pesquisar();
    auto& g = lista.GridConsulta();
    for (std::int32_t i = 0; i < g.ListCount(); ++i)
        if (g.RowData(i) == e.chave) {
            // The event carries no row, so the current row must be set before the double-click.
            g.Row(i);
            g.DblClick.raise();
            return;
        }
    // Does not stop the test: no row gets chosen, and the combo check that follows then fails as
    // well.
    ADD_FAILURE() << f.Name() << " does not list " << e.chave;
}

// Only for names the form is sure to have as combo boxes, as the result is dereferenced at once.
pelisk::USComboBox& combo_de(vb::Form& f, const char* nome) {
    return *dynamic_cast<pelisk::USComboBox*>(f.controls().find(nome));
}

}  // namespace

TEST_F(Filtros, PickButtonsChooseFromTheirListsIntoTheirCombos) {
    abrir_base("rel_filtros4");
    dados();
    // Each group now has two contacts. The cases choose 3 and 4, the ones added here, so a picker
    // that just took the first contact inserted would be noticed.
    ConexaoDb->Execute("INSERT INTO tbl_contatos (C_CODCON, C_GRUPO, C_NOME) VALUES (3,1,'Bia'),(4,2,'Loja')");
    // Inactive, so the search list shows it but the combo does not hold it; used after the loop.
    ConexaoDb->Execute("INSERT INTO tbl_contas (C_CODCTA, C_CODTCT, C_NOME, C_INATIVO) VALUES (9,1,'Velha',1)");
    struct Caso {
        const char* nome;
        // A function and not a form, so that each case gets its form only when its turn comes,
        // after the case before has unloaded its own.
        std::function<vb::Form&()> abrir;
        int botao;
        const char* lista;
        const char* combo;
        std::int32_t chave;
        std::int16_t grupo;  // -1: not the contact list
    };
    auto demonstrativo = [](auto& f) -> vb::Form& {
        f.Preparar(0);
        f.Load();
        return f;
    };
    const Caso casos[] = {
        {"despesas: conta", [&]() -> vb::Form& { return demonstrativo(fintaro::FFiltroDespesasImp::Obter()); }, 3,
         "FFiltroContas", "txtConta", 2, -1},
        {"despesas: fornecedor", [&]() -> vb::Form& { return demonstrativo(fintaro::FFiltroDespesasImp::Obter()); }, 4,
         "FFiltroContatos", "txtContato", 4, 2},
        {"despesas: categoria", [&]() -> vb::Form& { return demonstrativo(fintaro::FFiltroDespesasImp::Obter()); }, 5,
         "FListaCategorias", "txtCategoria", 2, -1},
        {"receitas: cliente", [&]() -> vb::Form& { return demonstrativo(fintaro::FFiltroReceitasImp::Obter()); }, 4,
         "FFiltroContatos", "txtContato", 3, 1},
        {"receitas e despesas: conta",
         [&]() -> vb::Form& { return demonstrativo(fintaro::FFiltroReceitasDespesasImp::Obter()); }, 3, "FFiltroContas",
         "txtConta", 1, -1},
        {"receitas e despesas: categoria",
         [&]() -> vb::Form& { return demonstrativo(fintaro::FFiltroReceitasDespesasImp::Obter()); }, 4,
         "FListaCategorias", "txtCategoria", 1, -1},
        {"transferências: origem",
         [&]() -> vb::Form& { return demonstrativo(fintaro::FFiltroTransferenciasImp::Obter()); }, 3, "FFiltroContas",
         "txtContaOri", 2, -1},
        {"transferências: destino",
         [&]() -> vb::Form& { return demonstrativo(fintaro::FFiltroTransferenciasImp::Obter()); }, 4, "FFiltroContas",
         "txtContaDes", 1, -1},
        {"contas: banco",
         [&]() -> vb::Form& {
             // Mostrar returns nothing, so the form is fetched from the default instance.
             fintaro::FFiltroContasImp::Mostrar();
             return *fintaro::FFiltroContasImp::Instancia();
         },
         3, "FListaBancos", "txtBanco", 341, -1},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        vb::Form& f = c.abrir();
        auto& alvo = combo_de(f, c.combo);
        auto clicar = [&](int botao) {
            // The cases hand out plain vb::Form references, which have no USBtn_Click; the cast
            // gets back to the filter base.
            if (auto* d = dynamic_cast<fintaro::FFiltroRelatorio*>(&f)) d->USBtn_Click(botao);
        };
        ASSERT_EQ(alvo.CurrentItemData(), 0) << "starts on \"-\"";
        // A row chosen: the combo selects its key, and the list's instance is gone.
        Escolha e{{}, -1, c.chave};
        // Captures e by reference, so the same hook serves the second round below, where e holds
        // key 0.
        fintaro::AoMostrarModal = [&](vb::Form& lista) { escolher_na_lista(e, lista); };
        clicar(c.botao);
        // Compares the whole vector: the right list, shown exactly once.
        EXPECT_EQ(e.listas, std::vector<std::string>{c.lista});
        EXPECT_EQ(e.grupo, c.grupo);
        EXPECT_EQ(alvo.CurrentItemData(), c.chave);
        // Closed without a choice: the selection stays.
        e = {{}, -1, 0};
        clicar(c.botao);
        // Showing a second time proves that the first round released the list; had it stayed
        // loaded, the click would have done nothing.
        EXPECT_EQ(e.listas.size(), 1u);
        EXPECT_EQ(alvo.CurrentItemData(), c.chave);
        // Cleared before e, which the hook refers to, goes out of scope.
        fintaro::AoMostrarModal = nullptr;
        f.Unload();
    }
    // An inactive account is found by the search list but not held by the combo: the
    // selection stays as it was.
    auto& f = fintaro::FFiltroDespesasImp::Obter();
    demonstrativo(f);
    Escolha e{{}, -1, 9};
    fintaro::AoMostrarModal = [&](vb::Form& lista) { escolher_na_lista(e, lista); };
    f.USBtn_Click(3);
    // The list did return 9, but the combo has no item with that key and stays on 0.
    EXPECT_EQ(combo_de(f, "txtConta").CurrentItemData(), 0);
    // A list open already (from the main window, say) is not shown again.
    fintaro::Slot<fintaro::FFiltroContas>::obter().Show(0);
    e = {{}, -1, 2};
    f.USBtn_Click(3);
    EXPECT_TRUE(e.listas.empty());
    EXPECT_EQ(combo_de(f, "txtConta").CurrentItemData(), 0);
    fintaro::AoMostrarModal = nullptr;
    // Unloaded and released by hand, because the pick button returned before reaching its own
    // Soltar.
    fintaro::Slot<fintaro::FFiltroContas>::obter().Unload();
    fintaro::FFiltroContas::Soltar();
    f.Unload();
}

// Exibir shows the filter modally without an owner and returns when it closes; while it is
// up the pointer is the default again and the user prints from it.
TEST_F(Filtros, ExibirShowsModallyAndReturnsWhenTheFormCloses) {
    abrir_base("rel_filtros5");
    dados();
    modelo_vazio("Demonstrativo de receitas agrupado por contas");
    auto& f = fintaro::FFiltroReceitasImp::Obter();
    // Unloading drops the default instance's reference; this one keeps f valid for the checks
    // after Exibir.
    com::Ref<vb::Form> manter(&f);
    bool visto = false;
    vb::Form* modal = nullptr;
    win::HWND dono{};
    int ponteiro = -1;
    std::string legenda;
    // Exibir blocks, so the user's part has to run from its message loop. The timer ticks every 30
    // ms until the form is loaded, and visto is set before the clicks so that a later tick cannot
    // repeat them.
    win::UINT_PTR t = win::SetTimer(win::HWND{}, 0, 30, [&](win::HWND, win::UINT, win::UINT_PTR, win::DWORD) {
        if (visto || !f.loaded()) return;
        visto = true;
        modal = vb::modal_form();
        dono = win::GetWindow(f.hWnd(), win::GW_OWNER);
        ponteiro = static_cast<int>(vb::Screen().MousePointer);
        legenda = dynamic_cast<pelisk::USForm*>(f.controls().find("Formulario"))->Caption();
        EXPECT_TRUE(f.Carregado());
        f.USBtn_Click(0);  // print
        // Unloads the form, which ends the modal state and lets Exibir return.
        f.USBtn_Click(2);  // "&Sair"
    });
    // 13 is the arrow with hourglass. Form_Activate must bring it back to 0, the value read in the
    // timer.
    vb::Screen().MousePointer = 13;  // as the statement menu leaves it
    f.Exibir(1);
    win::KillTimer(win::HWND{}, t);
    ASSERT_TRUE(visto) << "the form never showed";
    EXPECT_EQ(modal, &f);
    EXPECT_FALSE(dono);
    EXPECT_EQ(ponteiro, 0);
    EXPECT_EQ(legenda, "Imprimir - Demonstrativo de receitas agrupado por contas");
    EXPECT_EQ(f.Agrupamento(), 1);
    EXPECT_FALSE(f.loaded());
    // Null although manter still holds the form: unloading gives up the default instance and does
    // not wait for the object to go.
    EXPECT_FALSE(fintaro::FFiltroReceitasImp::Instancia()) << "released on unload";
    // No field was filled, so the query is the base plus the order for grouping 1, without
    // criteria.
    EXPECT_EQ(sql_recebida(gravador_), fintaro::ConsultaBaseDemonstrativo(Demonstrativo::Receitas) +
                                           fintaro::OrdemDemonstrativo(Demonstrativo::Receitas, 1, false));
}

// Every label of the seven filters shows its whole caption: wrapped at the label's width in
// the label's font, the lines fit its height (the search heading lost its last words).
TEST_F(Filtros, EveryLabelShowsItsWholeCaption) {
    // Needs no rows from dados, since only captions and sizes are measured.
    abrir_base("rel_rotulos");
    std::vector<vb::Form*> formularios;
    auto demonstrativo = [&](auto& f) {
        f.Preparar(0);
        f.Load();
        formularios.push_back(&f);
    };
    demonstrativo(fintaro::FFiltroReceitasImp::Obter());
    demonstrativo(fintaro::FFiltroDespesasImp::Obter());
    demonstrativo(fintaro::FFiltroReceitasDespesasImp::Obter());
    demonstrativo(fintaro::FFiltroTransferenciasImp::Obter());
    fintaro::FFiltroClientesImp::Mostrar();
    formularios.push_back(fintaro::FFiltroClientesImp::Instancia());
    fintaro::FFiltroFornecedoresImp::Mostrar();
    formularios.push_back(fintaro::FFiltroFornecedoresImp::Instancia());
    fintaro::FFiltroContasImp::Mostrar();
    formularios.push_back(fintaro::FFiltroContasImp::Instancia());
    // A memory context is enough, as text is measured and not drawn.
    win::HDC dc = win::CreateCompatibleDC(win::HDC{});
    int rotulos = 0;
    for (vb::Form* f : formularios) {
        ASSERT_TRUE(f);
        for (int i = 0; i < f->controls().Count(); ++i) {
            auto* l = dynamic_cast<vb::Label*>(&f->controls().Item(i));
            if (!l || l->Caption().empty()) continue;
            ++rotulos;
            // The previous font is kept and selected again after each label, so that no label's
            // font is still in the context when it is deleted.
            auto velha = win::SelectObject(dc, l->Font()->handle());
            // Control sizes are in twips, 15 to a pixel at 96 dpi: a label 1500 wide has 100
            // pixels for its text.
            const int largura = static_cast<int>(l->Width() / 15), altura = static_cast<int>(l->Height() / 15);
            win::RECT r{0, 0, largura, 0};
            // DT_CALCRECT only measures. With DT_WORDBREAK it lengthens r.bottom to hold the
            // wrapped lines, and it widens r.right only when a single word is wider than the
            // label, which is why both edges are checked.
            win::DrawText(dc, l->Caption(), -1, &r, win::DT_CALCRECT | win::DT_WORDBREAK);
            win::SelectObject(dc, velha);
            EXPECT_LE(r.bottom, altura) << f->Name() << "." << l->Name() << ": " << l->Caption();
            EXPECT_LE(r.right, largura) << f->Name() << "." << l->Name() << ": " << l->Caption();
        }
    }
    win::DeleteDC(dc);
    // Without a lower bound the test would also pass if the loop found no labels.
    EXPECT_GT(rotulos, 40);
    // The vector holds plain pointers, so the forms are unloaded only after the last use of them.
    for (vb::Form* f : formularios) f->Unload();
}
