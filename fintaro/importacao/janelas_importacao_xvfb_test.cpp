// The import on a real X server at 1024x600 (without a window manager and under openbox),
// driven with the X server's own input: opened from the ribbon's menu by the keyboard, the file
// answered through the dialog's test hook, a line's action and category changed by the keyboard,
// saved, the reconciliation read, and undone. Without an X server they skip. PELISK_SCREENSHOTS
// names a folder for screenshots of each step.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fintaro/entries/entries_testing.h"
#include "fintaro/formularios/rotulos_testing.h"
#include "fintaro/importacao/FCasarImportacao.h"
#include "fintaro/importacao/FImportarExtrato.h"
#include "fintaro/registers/cadastro.h"
#include "fintaro/importacao/FRegrasImportacao.h"
#include "fintaro/importacao/importacao.h"
#include "fintaro/importacao/importacao_testing.h"
#include "fintaro/principal/principal_xvfb_testing.h"
#include "fintaro/startup/gravacao.h"
#include "fintaro/startup/pedido_extrato.h"
#include "pelisk2012/dialogs/frmMsg.h"
#include "pelisk2012/frame/USLabel.h"
#include "pelisk2012/buttons/USButton.h"
#include "pelisk2012/buttons/USCheckBox.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "pelisk2012/lists/USComboBox.h"
#include "pelisk2012/lists/USListBox.h"
#include "platform/data/private_server_testing.h"
#include "platform/system/common_dialogs.h"
#include "platform/user/user_testing.h"
#include "platform/vb/intrinsics.h"
#include "platform/vb/runtime.h"

namespace fintaro::testing {
namespace {

namespace t = win::testing;
using importacao::Acao;

// The account of the books (agency 0001, account 12345-6) in March 2013: the rent of the open
// instalment of 900 on the 10th paid on the 8th, a PIX received and a bakery.
constexpr const char* Ofx =
    "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\nSECURITY:NONE\nENCODING:USASCII\nCHARSET:1252\nCOMPRESSION:NONE\n"
    "OLDFILEUID:NONE\nNEWFILEUID:NONE\n\n<OFX><SIGNONMSGSRSV1><SONRS><STATUS><CODE>0<SEVERITY>INFO</STATUS>"
    "<DTSERVER>20130305<LANGUAGE>POR</SONRS></SIGNONMSGSRSV1><BANKMSGSRSV1><STMTTRNRS><TRNUID>1<STATUS><CODE>0"
    "<SEVERITY>INFO</STATUS><STMTRS><CURDEF>BRL<BANKACCTFROM><BANKID>1<BRANCHID>0001<ACCTID>12345-6"
    "<ACCTTYPE>CHECKING</BANKACCTFROM><BANKTRANLIST><DTSTART>20130301<DTEND>20130309\n"
    "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20130308<TRNAMT>-900.00<FITID>X1<MEMO>Aluguel marco</STMTTRN>\n"
    "<STMTTRN><TRNTYPE>CREDIT<DTPOSTED>20130304<TRNAMT>50.00<FITID>X2<MEMO>Pix recebido - Joao Lima</STMTTRN>\n"
    "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20130305<TRNAMT>-12.30<FITID>X3<MEMO>Padaria Pao Quente</STMTTRN>\n"
    "</BANKTRANLIST><LEDGERBAL><BALAMT>-862.30<DTASOF>20130309</LEDGERBAL></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\n";

class ImportacaoXvfb : public JanelaXvfbTeste {
protected:
    void SetUp() override {
        abrir_principal("fintaro_importacao_xvfb");
        if (IsSkipped() || HasFatalFailure()) return;
        // Today 9 March: the statement's lines are all past.
        hoje_ = vb::DateSerial(2013, 3, 9);
        hoje_.serial += 0.5;
        vb::set_clock_for_testing(&hoje_);
        ConexaoDb->Execute("UPDATE tbl_contas SET C_CODBAN=1, C_AGENCIA='0001', C_CONTA_CARTAO='12345-6' WHERE C_CODCTA=1");
        ConexaoDb->Execute("INSERT INTO tbl_contas (C_CODCTA, C_NOME, C_CODBAN, C_AGENCIA, C_CONTA_CARTAO) VALUES "
                           "(2, 'Caixa Corrente', 104, '0001', '22334-5'), (3, 'Nubank Conta', 260, '0001', '8765432-1')");
        arquivo_ = (pasta_ / "marco.ofx").string();
        std::ofstream(arquivo_, std::ios::binary) << Ofx;
        win::set_dialog_hook([this](const win::DialogRequest&) {
            ++dialogos_;
            win::DialogAnswer a;
            a.accepted = true;
            a.paths = {arquivo_};
            return a;
        });
    }
    void TearDown() override {
        win::set_dialog_hook({});
        FImportarExtrato::EscolherLoteHook = nullptr;
        FImportarExtrato::DuranteLeituraHook = nullptr;
        JanelaXvfbTeste::TearDown();
    }
    std::string escrever(const std::string& nome, const std::string& texto) {
        const std::string p = (pasta_ / nome).string();
        std::ofstream(p, std::ios::binary) << texto;
        return p;
    }
    // The account box's list opened by a click and the item of `conta` clicked.
    static void escolher_com_o_mouse(pelisk::USComboBox& c, std::int32_t conta) {
        clicar_no_campo(c);
        ASSERT_TRUE(until([&] { return c.list() && c.list()->Visible(); })) << "the list never opened";
        std::int32_t item = -1;
        for (std::int32_t i = 0; i < c.ListCount(); ++i)
            if (c.ItemData(i) == conta) item = i;
        ASSERT_GE(item, 0);
        // The rows from the top one shown (none scrolled yet: the first).
        const int y = (item - std::max(0, c.list()->TopIndex())) * c.list()->row_height() + c.list()->row_height() / 2;
        t::x_click_window(c.list()->hWnd(), 30, y);
        t::sync_input();
        t::pump();
    }
    void foto(const std::string& nome) {
        t::screenshot_if_asked(std::string(managed_ ? "openbox_" : "") + nome);
    }
    // Tab until the control has the keyboard (a combo box's edit belongs to its box).
public:
    static bool teclado_em(vb::Control& c) {
        for (int i = 0; i < 40; ++i) {
            win::HWND f = win::GetFocus();
            if (f == c.hWnd() || win::IsChild(c.hWnd(), f)) return true;
            t::x_keys("Tab");
            t::sync_input();
            t::pump();
        }
        return false;
    }
    // Every control of the form inside its client area: nothing cut at the screen's edge.
public:
    static void tudo_cabe(vb::Form& f) {
        win::RECT cli{};
        win::GetClientRect(f.hWnd(), &cli);
        win::RECT janela{};
        win::GetWindowRect(f.hWnd(), &janela);
        EXPECT_LE(janela.bottom, 600) << "the form goes below a 1024x600 screen";
        EXPECT_LE(janela.right, 1024);
        EXPECT_GE(janela.top, 0);
        for (int i = 0; i < f.controls().Count(); ++i) {
            vb::Control& c = f.controls().Item(i);
            if (!c.hWnd() || !c.Visible()) continue;
            win::RECT r{};
            win::GetWindowRect(c.hWnd(), &r);
            EXPECT_LE(r.bottom, janela.bottom) << c.Name() << " is cut at the bottom";
            EXPECT_LE(r.right, janela.right) << c.Name() << " is cut at the right";
        }
    }

    // Every label's text read whole (no line past its height or width) and no control over
    // another: what a state of the form shows, as it stands on the screen.
    static void tudo_legivel(vb::Form& f, const std::string& estado) {
        std::vector<vb::Control*> vistos;
        for (int i = 0; i < f.controls().Count(); ++i) {
            vb::Control& c = f.controls().Item(i);
            // The frame holds the whole form, its borders (QJPic*) meet at its corners; what
            // it holds is laid out on it.
            if (!c.Visible() || c.Name() == "Formulario" || c.Name().rfind("QJPic", 0) == 0 || c.Container()) continue;
            if (auto* l = dynamic_cast<vb::Label*>(&c)) {
                const LinhasDoRotulo m = linhas_no_rotulo(*l, l->Caption());
                EXPECT_LE(m.precisa, m.cabem) << estado << ": " << c.Name() << " cuts \"" << l->Caption() << "\"";
                EXPECT_LE(m.largura, m.limite) << estado << ": " << c.Name() << " cuts \"" << l->Caption() << "\"";
            }
            vistos.push_back(&c);
        }
        for (std::size_t a = 0; a < vistos.size(); ++a)
            for (std::size_t b = a + 1; b < vistos.size(); ++b) {
                const win::RECT x = vistos[a]->bounds(), y = vistos[b]->bounds();
                const bool juntos = x.left < y.right && y.left < x.right && x.top < y.bottom && y.top < x.bottom;
                EXPECT_FALSE(juntos) << estado << ": " << vistos[a]->Name() << " lies over " << vistos[b]->Name();
            }
    }

    // The program's real boxes answered by the X server's keys, one key a box in order: a tick
    // once a box is up with the keyboard shows it whole (and `ao_ver` photographs it, given its
    // number), the next answers it. Their texts are kept.
    struct Caixas {
        std::vector<std::string> textos;
        std::size_t respondidas = 0, vistas = 0;
        win::UINT_PTR id = 0;
        Caixas(std::vector<std::string> teclas, std::function<void(std::size_t)> ao_ver) {
            vb::set_msgbox_hook({});
            pelisk::frmMsg::set_shown_hook([this](pelisk::frmMsg& caixa) {
                textos.push_back(caixa.markup_box() ? caixa.markup_label().Caption() : caixa.plain_label().Caption());
            });
            id = win::SetTimer(win::HWND{}, 0, 400,
                               [this, teclas = std::move(teclas), ao_ver = std::move(ao_ver)](win::HWND, win::UINT,
                                                                                             win::UINT_PTR, win::DWORD) {
                                   if (respondidas >= textos.size() || respondidas >= teclas.size()) return;
                                   vb::Form* caixa = aberto("frmMsg") ? aberto("frmMsg") : aberto("frmMsgHTML");
                                   if (!caixa || win::GetActiveWindow() != caixa->hWnd()) return;  // not up yet
                                   if (vistas == respondidas) {
                                       if (ao_ver) ao_ver(vistas);
                                       ++vistas;
                                       return;
                                   }
                                   t::xdo("key " + teclas[respondidas++]);
                               });
        }
        Caixas(const Caixas&) = delete;
        Caixas& operator=(const Caixas&) = delete;
        ~Caixas() {
            win::KillTimer(win::HWND{}, id);
            pelisk::frmMsg::set_shown_hook({});
        }
    };

    std::string arquivo_;
    int dialogos_ = 0;
};

TEST_F(ImportacaoXvfb, TheReviewByKeyboardAndMouseFromTheMenuToTheUndo) {
    // The ribbon's income button and its menu, by the keyboard: "Importar extrato".
    auto& ribbon = static_cast<pelisk::USRibbon&>(principal_->controls().Item("Ribbon"));
    ASSERT_TRUE(tab_ate(ribbon)) << "Tab never reached the ribbon";
    // The menu runs its own loop: what the user does in it comes from a timer.
    bool no_menu = false;
    win::SetTimer(win::HWND(), 0, 400, [&](win::HWND, win::UINT, win::UINT_PTR id, win::DWORD) {
        win::KillTimer(win::HWND(), id);
        no_menu = true;
        foto("importacao_0_menu.png");
        t::x_keys("Down Down Down Down Return");
    });
    t::x_keys("Right Right Right Right Return");
    ASSERT_TRUE(until([] { return aberto("FImportarExtrato"); })) << "the menu opened no import";
    EXPECT_TRUE(no_menu);
    auto& f = static_cast<FImportarExtrato&>(*aberto("FImportarExtrato"));
    ASSERT_TRUE(until([&] { return win::GetActiveWindow() == f.hWnd(); }));
    t::settle(300);
    tudo_cabe(f);

    // The file, by a click on "Arquivo...": the dialog answers through its hook.
    clicar_no_campo(f.controls().Item("USBtn", 0));
    ASSERT_TRUE(until([&] { return dialogos_ == 1 && f.Revisao().linhas.size() == 3; }));
    auto& g = static_cast<pelisk::USFlexGrid&>(f.controls().Item("GridExtrato"));
    ASSERT_EQ(g.ListCount(), 3);
    EXPECT_EQ(static_cast<pelisk::USComboBox&>(f.controls().Item("txtConta")).CurrentItemData(), 1);
    EXPECT_EQ(f.Revisao().linhas[0].acao, Acao::Pagamento) << "the rent pays the open instalment";
    t::settle(300);
    foto("importacao_1_revisao.png");

    // The bakery's row by the mouse, then its fields by the keyboard: the category's list goes
    // one down (the first category), the action stays a new entry.
    win::RECT gr{}, fr{};
    win::GetWindowRect(g.hWnd(), &gr);
    win::GetWindowRect(f.hWnd(), &fr);
    std::int32_t padaria = -1;
    for (std::int32_t r = 0; r < g.ListCount(); ++r)
        if (g.CellText(r, 1).find("Padaria") != std::string::npos) padaria = r;
    ASSERT_GE(padaria, 0);
    // Each row's top, read from the grid's own metrics: click the middle of the row.
    for (int y = 30; y < gr.bottom - gr.top && g.Row() != padaria; y += 4) {
        t::x_click_window(f.hWnd(), gr.left - fr.left + 200, gr.top - fr.top + y);
        t::sync_input();
        t::pump();
    }
    ASSERT_EQ(g.Row(), padaria);
    auto& categoria = static_cast<pelisk::USComboBox&>(f.controls().Item("txtCategoria"));
    ASSERT_TRUE(teclado_em(categoria));
    t::x_keys("Down");
    ASSERT_TRUE(until([&] { return f.Revisao().linhas[static_cast<std::size_t>(g.RowData(padaria))].categoria == 1; }))
        << "Down in the category's list changed nothing";
    EXPECT_EQ(g.CellText(padaria, 5), "Aluguel");

    // The PIX line: its action to "Ignorar" by the keyboard (Down twice from a new entry).
    std::int32_t pix = -1;
    for (std::int32_t r = 0; r < g.ListCount(); ++r)
        if (g.CellText(r, 1).find("Pix") != std::string::npos) pix = r;
    ASSERT_GE(pix, 0);
    auto& grade = static_cast<vb::Control&>(g);
    ASSERT_TRUE(teclado_em(grade));
    t::x_keys(pix < padaria ? "Up" : "Down");
    ASSERT_TRUE(until([&] { return g.Row() == pix; }));
    auto& acao = static_cast<pelisk::USComboBox&>(f.controls().Item("txtAcao"));
    ASSERT_TRUE(teclado_em(acao));
    t::x_keys("Down");
    ASSERT_TRUE(until([&] { return f.Revisao().linhas[static_cast<std::size_t>(g.RowData(pix))].acao == Acao::Ignorar; }))
        << "Down in the action's list changed nothing";
    EXPECT_EQ(g.CellText(pix, 3), "Ignorar");
    t::settle(300);
    foto("importacao_2_alterada.png");

    // Saved by its access key; the boxes answer Yes.
    mensagens_.clear();
    t::x_keys("alt+s");
    ASSERT_TRUE(until([&] { return f.Conciliacao().has_value(); })) << "the save showed no reconciliation";
    EXPECT_EQ(static_cast<vb::Label&>(f.controls().Item("lblSaldoExtrato")).Caption(), "Saldo do extrato: -862,30");
    EXPECT_EQ(f.Conciliacao()->saldo_conta.scaled, -9123000) << "the rent paid and the bakery";
    EXPECT_EQ(static_cast<vb::Label&>(f.controls().Item("lblDiferenca")).Caption(), "Diferença: -50,00");
    t::settle(300);
    foto("importacao_3_conciliacao.png");

    // Undone: the batch chosen, the instalment open again.
    FImportarExtrato::EscolherLoteHook = [](const std::vector<importacao::Lote>& l) { return l.front().codigo; };
    t::x_keys("alt+d");
    ASSERT_TRUE(until([&] { return !f.Conciliacao().has_value() || f.Revisao().linhas[0].acao == Acao::Pagamento; }));
    ASSERT_TRUE(until([&] {
        auto rs = ConexaoDb->Execute("SELECT COUNT(*) FROM tbl_financeiro_comp WHERE C_CONCLUIDO<>0");
        return rs->Fields(std::size_t{0}).Value().to_int32() == 0;
    })) << "the undo left the instalment paid";
    t::settle(300);
    foto("importacao_4_desfeita.png");

    // A line's action changed again by the keyboard, then Alt+F4 (the window manager's, or the
    // program's own without one): the question on the real box; the letter of Cancelar keeps
    // the review as changed, the letter of Não lets it go with nothing stored.
    ASSERT_TRUE(teclado_em(acao));
    t::x_keys("Down");
    ASSERT_TRUE(until([&] { return f.TemAlteracoes(); })) << "Down in the action's list changed nothing";
    const std::string gravado = importacao::testing::saldos(*ConexaoDb);
    Caixas caixas({"c", "n"}, [this](std::size_t n) {
        if (n == 0) foto("importacao_4b_pergunta.png");
    });
    t::x_keys("alt+F4");
    ASSERT_TRUE(t::pump_until([&] { return caixas.respondidas == 1; }, 20000)) << "no question came";
    t::settle(500);
    EXPECT_TRUE(aberto("FImportarExtrato")) << "Cancelar let the review go";
    EXPECT_TRUE(f.TemAlteracoes()) << "Cancelar dropped the change";
    t::x_keys("alt+F4");
    EXPECT_TRUE(t::pump_until([] { return !aberto("FImportarExtrato"); }, 20000));
    EXPECT_EQ(caixas.textos, (std::vector<std::string>{PerguntaSalvarAlteracoes, PerguntaSalvarAlteracoes}));
    EXPECT_EQ(importacao::testing::saldos(*ConexaoDb), gravado);
}

// A modal form of the import: `passos` runs while it is up (from a timer, since the form runs
// its own loop), given the form, once it has the keyboard.
void durante_o_modal(const char* nome, const std::function<void(vb::Form&)>& passos, bool& rodou) {
    win::SetTimer(win::HWND(), 0, 100, [nome, passos, &rodou](win::HWND, win::UINT, win::UINT_PTR id, win::DWORD) {
        vb::Form* f = aberto(nome);
        if (!f || win::GetActiveWindow() != f->hWnd()) return;  // not up yet: the next tick
        win::KillTimer(win::HWND(), id);
        rodou = true;
        passos(*f);
    });
}

// Another program's books by the keyboard: a QIF file of two accounts whose dates do not tell
// their order, opened by "Arquivo..."'s access key; the order asked once on the real box with
// two dates read both ways; the review lists each transaction with what the import will do and
// what it would make, fits the small screen, is moved through by the keyboard and left by Esc
// with nothing written; opened again and imported by its access key, the transfer written on
// both accounts' sides stored once, and the whole batch undone from the box's account.
TEST_F(ImportacaoXvfb, BooksOfAnotherProgramByTheKeyboardTheOrderOfTheDatesTheReviewAndTheUndo) {
    arquivo_ = escrever("livros.qif",
                        "!Account\nNCaixa Corrente\nTBank\n^\n!Type:Bank\n"
                        "D02/03/2013\nT-900,00\nPImobiliária Sol\nLCasa:Aluguel\nN77\n^\n"
                        "D04/03/2013\nT-200,00\nL[Poupança Nova]\n^\n"
                        "!Account\nNPoupança Nova\nTBank\n^\n!Type:Bank\n"
                        "D04/03/2013\nT200,00\nL[Caixa Corrente]\n^\n");
    // The books as they stand: what the undo must give back.
    const auto livros = [] {
        return importacao::testing::valor(*ConexaoDb, "SELECT CONCAT((SELECT COUNT(*) FROM tbl_financeiro), '/', (SELECT "
                                                      "COUNT(*) FROM tbl_contas), '/', (SELECT COUNT(*) FROM "
                                                      "tbl_categorias), '/', (SELECT COUNT(*) FROM tbl_contatos))");
    };
    const std::string antes = livros();
    FImportarExtrato::Mostrar(principal_);
    auto& f = *FImportarExtrato::Instancia();
    ASSERT_TRUE(until([&] { return win::GetActiveWindow() == f.hWnd(); }));
    // Dia/mês twice (the file opened twice); the closing message; Sim to the undo; its message.
    Caixas respostas({"d", "d", "Return", "s", "Return"},
                     [this](std::size_t n) { foto("importacao_livros_" + std::to_string(n) + ".png"); });
    const std::vector<std::string>& caixas = respostas.textos;

    // The review: its rows and what it makes read, the keyboard moving through the lines, Esc.
    bool revisou = false;
    std::vector<std::string> acoes, criar;
    std::int32_t linha_com_setas = -1;
    durante_o_modal("FRevisarLivros", [&](vb::Form& m) {
        tudo_cabe(m);
        auto& grade = static_cast<pelisk::USFlexGrid&>(m.controls().Item("GridLivros"));
        auto& novos = static_cast<pelisk::USFlexGrid&>(m.controls().Item("GridCriar"));
        for (std::int32_t r = 0; r < grade.ListCount(); ++r)
            acoes.push_back(grade.CellText(r, 0) + "|" + grade.CellText(r, 1) + "|" + grade.CellText(r, 3) + "|" +
                            grade.CellText(r, 4) + "|" + grade.CellText(r, 5));
        for (std::int32_t r = 0; r < novos.ListCount(); ++r) criar.push_back(novos.CellText(r, 0) + " " + novos.CellText(r, 1));
        ASSERT_TRUE(teclado_em(grade));
        t::x_keys("Down Down");
        until([&] { return grade.Row() == 2; });
        linha_com_setas = grade.Row();
        t::settle(200);
        foto("importacao_livros_revisao.png");
        t::x_keys("Escape");
    }, revisou);
    t::x_keys("alt+a");
    ASSERT_TRUE(t::pump_until([&] { return revisou && !aberto("FRevisarLivros") && respostas.respondidas == 1; }, 30000))
        << "the review never came or never closed";
    t::settle(300);
    EXPECT_EQ(acoes, (std::vector<std::string>{
                         "Caixa Corrente|02/03/2013|Casa:Aluguel|-900,00|Novo lançamento",
                         "Caixa Corrente|04/03/2013|[Poupança Nova]|-200,00|Transferência para Poupança Nova",
                         "Poupança Nova|04/03/2013|[Caixa Corrente]|200,00|Outro lado da transferência (gravada uma vez)"}));
    EXPECT_EQ(criar, (std::vector<std::string>{"Conta \"Poupança Nova\" (Bank)", "Categoria \"Casa\"",
                                               "Categoria \"Casa:Aluguel\"", "Contato \"Imobiliária Sol\""}));
    EXPECT_EQ(linha_com_setas, 2) << "Down did not move through the review's lines";
    EXPECT_EQ(livros(), antes) << "Esc on the review wrote something";
    EXPECT_EQ(importacao::testing::valor(*ConexaoDb, "SELECT COUNT(*) FROM tbl_importacao_lotes"), "0");

    // Again, imported by the review's access key.
    revisou = false;
    durante_o_modal("FRevisarLivros", [&](vb::Form&) { t::x_keys("alt+i"); }, revisou);
    t::x_keys("alt+a");
    ASSERT_TRUE(t::pump_until([&] { return respostas.respondidas == 3 && caixas.size() == 3; }, 30000))
        << "answered " << respostas.respondidas;
    t::settle(300);
    EXPECT_TRUE(revisou);
    EXPECT_EQ(dialogos_, 2);
    ASSERT_EQ(caixas.size(), 3u);
    EXPECT_NE(caixas[0].find("Linha 6, 02/03/2013: dia/mês 02/03/2013; mês/dia 03/02/2013"), std::string::npos)
        << caixas[0];
    EXPECT_NE(caixas[0].find("04/03/2013: dia/mês 04/03/2013; mês/dia 03/04/2013"), std::string::npos) << caixas[0];
    EXPECT_EQ(importacao::testing::valor(*ConexaoDb, "SELECT COUNT(*) FROM tbl_importacao_lotes"), "1");
    EXPECT_EQ(importacao::testing::valor(*ConexaoDb, "SELECT GROUP_CONCAT(CONCAT(f.C_TIPO, ':', CAST(c.C_DATA AS CHAR), ':', "
                                                     "CAST(c.C_VALOR AS CHAR)) ORDER BY c.C_DATA) FROM tbl_financeiro f "
                                                     "JOIN tbl_financeiro_comp c ON c.C_CODFIN = f.C_CODFIN JOIN "
                                                     "tbl_importacao_chaves k ON k.C_CODFIN_COMP = c.C_CODFIN_COMP"),
              "1:2013-03-02:900.00,2:2013-03-04:200.00");
    EXPECT_EQ(static_cast<pelisk::USComboBox&>(f.controls().Item("txtConta")).CurrentItemData(), 2);
    EXPECT_EQ(importacao::testing::saldos(*ConexaoDb), importacao::testing::completos(*ConexaoDb));
    tudo_cabe(f);

    FImportarExtrato::EscolherLoteHook = [](const std::vector<importacao::Lote>& l) { return l.front().codigo; };
    t::x_keys("alt+d");
    ASSERT_TRUE(until([&] {
        return importacao::testing::valor(*ConexaoDb, "SELECT COUNT(*) FROM tbl_importacao_lotes") == "0";
    })) << "the undo took nothing";
    EXPECT_EQ(livros(), antes);
    EXPECT_EQ(importacao::testing::valor(*ConexaoDb, "SELECT COUNT(*) FROM tbl_contas WHERE C_NOME = 'Poupança Nova'"), "0");
    t::settle(300);
    f.Unload();
}

// A statement dropped from the desktop on the main window's list opens the import with it.
TEST_F(ImportacaoXvfb, AStatementDroppedOnTheMainWindowOpensTheImportWithIt) {
    win::RECT g{};
    win::GetWindowRect(principal_->GridLancamentos()->hWnd(), &g);
    t::drop_files((g.left + g.right) / 2, (g.top + g.bottom) / 2, arquivo_);
    ASSERT_TRUE(until([] { return aberto("FImportarExtrato"); })) << "the drop opened no import";
    auto& f = static_cast<FImportarExtrato&>(*aberto("FImportarExtrato"));
    ASSERT_TRUE(until([&] { return f.Revisao().linhas.size() == 3; }));
    EXPECT_EQ(f.Revisao().arquivo, "marco.ofx");
    EXPECT_EQ(dialogos_, 0) << "a dropped file needs no dialog";
    f.Unload();
}

// The CSV of no known bank (three title lines, a blank one, then the header with separate
// credit and debit columns) asks its columns, told by the keyboard alone: the header found
// proposes them, "Linhas a pular" typed refills the lists at once. The rules register takes a
// rule typed by the keyboard. Both fit the small screen and close by the keyboard; the mapping,
// saved with the batch, reads the next month's file of that layout without asking.
TEST_F(ImportacaoXvfb, TheColumnsOfACsvAndARuleByTheKeyboardAlone) {
    FImportarExtrato::Mostrar(principal_);
    auto& f = *FImportarExtrato::Instancia();
    ASSERT_TRUE(until([&] { return win::GetActiveWindow() == f.hWnd(); }));
    // The account first: the file names none.
    auto& conta = static_cast<pelisk::USComboBox&>(f.controls().Item("txtConta"));
    if (conta.CurrentItemData() != 1) {
        ASSERT_TRUE(teclado_em(conta));
        t::x_keys("Home");
        ASSERT_TRUE(until([&] { return conta.CurrentItemData() == 1; }));
    }
    const auto extrato = [](const char* linhas) {
        return std::string("Extrato de conta corrente\r\nAg\xEAncia 0001 Conta 12345-6\r\nPer\xEDodo: mar\xE7o de 2013\r\n"
                           "\r\nData;Lan\xE7" "amento;Dcto.;Cr\xE9" "dito (R$);D\xE9" "bito (R$);Saldo (R$)\r\n") + linhas;
    };
    arquivo_ = (pasta_ / "outro.csv").string();
    std::ofstream(arquivo_, std::ios::binary) << extrato("04/03/2013;Padaria;77;;12,30;987,70\r\n");

    bool rodou = false;
    int mapeamentos = 0;
    durante_o_modal("FMapeamentoExtrato", [&](vb::Form& m) {
        ++mapeamentos;
        tudo_cabe(m);
        foto("importacao_5_colunas.png");
        auto& data = static_cast<pelisk::USComboBox&>(m.controls().Item("txtData"));
        auto& debito = static_cast<pelisk::USComboBox&>(m.controls().Item("txtDebito"));
        auto& credito = static_cast<pelisk::USComboBox&>(m.controls().Item("txtCredito"));
        auto& descricao = static_cast<pelisk::USComboBox&>(m.controls().Item("txtDescricao"));
        EXPECT_EQ(data.ListCount(), 7) << "the header's six columns and \"-\"";
        EXPECT_EQ(debito.CurrentItemData(), 5) << "proposed by the header's names";
        // "Linhas a pular" typed: 1 offers the title line's one field, 5 the header's again.
        auto& pular = static_cast<vb::Control&>(m.controls().Item("txtPular"));
        ASSERT_TRUE(teclado_em(pular));
        t::x_keys("End BackSpace BackSpace");
        t::xdo("type --delay 30 '1'");
        ASSERT_TRUE(until([&] { return data.ListCount() == 2; })) << "the lists were not refilled";
        t::settle(200);
        foto("importacao_5b_colunas_uma_linha.png");
        t::x_keys("BackSpace");
        t::xdo("type --delay 30 '5'");
        ASSERT_TRUE(until([&] { return data.ListCount() == 7; })) << "the lists were not refilled";
        // The debit (column 5), the credit (column 4) and the description (column 2), each a
        // Tab further; the date kept its column 1 through the changes.
        ASSERT_TRUE(teclado_em(debito));
        t::x_keys("Down Down Down Down Down Tab Down Down Down Down Tab Down Down");
        ASSERT_TRUE(until([&] { return descricao.CurrentItemData() == 2; })) << descricao.CurrentItemData();
        EXPECT_EQ(data.CurrentItemData(), 1);
        EXPECT_EQ(debito.CurrentItemData(), 5);
        EXPECT_EQ(credito.CurrentItemData(), 4);
        t::settle(200);
        foto("importacao_6_colunas_ditas.png");
        t::x_keys("alt+o");
    }, rodou);
    // Then which account, asked once for a file of no account: nothing chosen beforehand; the
    // first of the list chosen by the keyboard, then the button's access key.
    bool perguntou = false;
    durante_o_modal("FContaExtrato", [&](vb::Form& q) {
        tudo_cabe(q);
        auto& contas = static_cast<pelisk::USComboBox&>(q.controls().Item("txtConta"));
        EXPECT_EQ(contas.ListIndex(), -1);
        ASSERT_TRUE(teclado_em(contas));
        t::x_keys("Down");
        ASSERT_TRUE(until([&] { return contas.CurrentItemData() == 1; })) << contas.CurrentItemData();
        t::settle(200);
        foto("importacao_6b_conta.png");
        t::x_keys("alt+i");
    }, perguntou);
    clicar_no_campo(f.controls().Item("USBtn", 0));
    ASSERT_TRUE(until([&] { return rodou && perguntou && f.Revisao().linhas.size() == 1; })) << "the mapping read no line";
    EXPECT_EQ(f.Conta(), 1);
    EXPECT_EQ(f.Revisao().linhas[0].lancamento.valor.scaled, -123000);
    EXPECT_EQ(f.Revisao().linhas[0].lancamento.descricao, "Padaria");

    rodou = false;
    durante_o_modal("FRegrasImportacao", [&](vb::Form& r) {
        tudo_cabe(r);
        auto& texto = static_cast<vb::Control&>(r.controls().Item("txtTexto"));
        ASSERT_TRUE(teclado_em(texto));
        t::xdo("type --delay 30 'Padaria'");
        // The condition, the contact (the first one), the category (the first one).
        t::x_keys("Tab Down Tab Down Tab Down");
        // Past the transfer's account and the days apart, the tags of the entries it makes.
        t::x_keys("Tab Tab Tab");
        t::settle(200);
        ASSERT_TRUE(teclado_em(static_cast<vb::Control&>(r.controls().Item("txtEtiquetas"))));
        t::xdo("type --delay 30 'feira, Casa'");
        t::settle(200);
        foto("importacao_7_regra.png");
        t::x_keys("alt+s");
        ASSERT_TRUE(until([&] { return static_cast<FRegrasImportacao&>(r).Regras().size() == 1; }));
        t::settle(200);
        foto("importacao_8_regra_salva.png");
        t::x_keys("alt+F4");
    }, rodou);
    t::x_keys("alt+g");
    ASSERT_TRUE(until([&] { return rodou && !aberto("FRegrasImportacao"); }));
    EXPECT_EQ(ConexaoDb->Execute("SELECT C_ETIQUETAS FROM tbl_importacao_regras")->Fields(std::size_t{0}).Value().to_string(),
              "feira, Casa");
    auto rs = ConexaoDb->Execute("SELECT C_TEXTO, C_COMECA_COM, IFNULL(C_CODCON,0), IFNULL(C_CODCAT,0) FROM tbl_importacao_regras");
    ASSERT_FALSE(rs->EOF_());
    EXPECT_EQ(rs->Fields(std::size_t{0}).Value().to_string(), "Padaria");
    EXPECT_EQ(rs->Fields(std::size_t{1}).Value().to_int32(), 1);
    EXPECT_EQ(rs->Fields(std::size_t{2}).Value().to_int32(), 1);
    EXPECT_EQ(rs->Fields(std::size_t{3}).Value().to_int32(), 1);
    // The rule now proposes the line's contact and category.
    ASSERT_TRUE(until([&] { return f.Revisao().linhas.size() == 1 && f.Revisao().linhas[0].categoria == 1; }));
    EXPECT_EQ(f.Revisao().linhas[0].contato, 1);

    // Saved by its access key (the boxes answer Yes), the mapping with it: April's file of that
    // layout reads without asking.
    t::x_keys("alt+s");
    ASSERT_TRUE(until([&] { return f.Conciliacao().has_value(); })) << "the save ended in no reconciliation";
    arquivo_ = (pasta_ / "abril.csv").string();
    std::ofstream(arquivo_, std::ios::binary) << extrato("02/04/2013;Tarifa;78;;9,90;977,80\r\n");
    clicar_no_campo(f.controls().Item("USBtn", 0));
    ASSERT_TRUE(until([&] { return f.Revisao().linhas.size() == 1 && f.Revisao().linhas[0].lancamento.valor.scaled == -99000; }))
        << "April's file was not read";
    EXPECT_EQ(mapeamentos, 1) << "the mapping was asked again";
    t::settle(300);
    foto("importacao_8b_abril.png");
    f.Unload();
}

// The account by every road: the file's own when dropped; then changed by the mouse three times
// in a row and by the keyboard: the box, the account reviewed and the batch saved are the same,
// after the question that names both accounts.
TEST_F(ImportacaoXvfb, TheAccountByMouseAndKeyboardTheBoxTheQuestionAndTheBatchAgree) {
    win::RECT g{};
    win::GetWindowRect(principal_->GridLancamentos()->hWnd(), &g);
    t::drop_files((g.left + g.right) / 2, (g.top + g.bottom) / 2, arquivo_);
    ASSERT_TRUE(until([] { return aberto("FImportarExtrato"); })) << "the drop opened no import";
    auto& f = static_cast<FImportarExtrato&>(*aberto("FImportarExtrato"));
    ASSERT_TRUE(until([&] { return f.Revisao().linhas.size() == 3; }));
    auto& conta = static_cast<pelisk::USComboBox&>(f.controls().Item("txtConta"));
    auto& grade = static_cast<pelisk::USFlexGrid&>(f.controls().Item("GridExtrato"));
    EXPECT_EQ(conta.CurrentItemData(), 1) << "the file's account";
    ASSERT_TRUE(until([&] { return win::GetActiveWindow() == f.hWnd(); }));
    t::settle(300);
    for (std::int32_t c : {2, 3, 2}) ASSERT_NO_FATAL_FAILURE(escolher_com_o_mouse(conta, c));
    ASSERT_TRUE(until([&] { return conta.CurrentItemData() == 2 && f.Conta() == 2 && f.Revisao().conta == 2; }))
        << conta.CurrentItemData() << " " << f.Conta() << " " << f.Revisao().conta;
    EXPECT_EQ(grade.ListCount(), 3) << "the file's lines once";
    // The keyboard: one item down and back.
    ASSERT_TRUE(teclado_em(conta));
    t::x_keys("Down");
    ASSERT_TRUE(until([&] { return conta.CurrentItemData() != 2 && f.Revisao().conta == conta.CurrentItemData(); }));
    t::x_keys("Up");
    ASSERT_TRUE(until([&] { return conta.CurrentItemData() == 2 && f.Conta() == 2 && f.Revisao().conta == 2; }));
    EXPECT_EQ(grade.ListCount(), 3);
    t::settle(300);
    foto("importacao_11_outra_conta.png");
    mensagens_.clear();
    t::x_keys("alt+s");
    ASSERT_TRUE(until([&] { return f.Conciliacao().has_value(); })) << "nothing saved";
    ASSERT_GE(mensagens_.size(), 3u);
    EXPECT_NE(mensagens_[0].prompt.find("O extrato é da conta Banco do Brasil"), std::string::npos) << mensagens_[0].prompt;
    EXPECT_NE(mensagens_[0].prompt.find("mas está escolhida a conta Caixa Corrente"), std::string::npos);
    EXPECT_EQ(mensagens_[1].prompt, "Uma linha nova propõe um contato que não está cadastrado: Joao Lima.\r\n\r\nDeseja "
                                    "cadastrá-lo? Respondendo Não, essas linhas ficam sem contato.");
    EXPECT_EQ(mensagens_[2].prompt, "Confirma a importação de 3 linhas do extrato para a conta Caixa Corrente?");
    EXPECT_EQ(importacao::testing::valor(*ConexaoDb, "SELECT GROUP_CONCAT(DISTINCT C_CODCTA) FROM tbl_importacao_lotes"), "2");
    EXPECT_EQ(importacao::testing::valor(*ConexaoDb, "SELECT COUNT(*) FROM tbl_financeiro WHERE C_CODCTA = 2"), "3");
    f.Unload();
}

// A statement of 10,000 lines: the grid holds them once and answers the keyboard; quick changes
// of the account by mouse while the review runs end on the account last clicked, and the box,
// the question and the batch name that one.
TEST_F(ImportacaoXvfb, TenThousandLinesAndQuickAccountChangesByMouseKeepOneAccountAndTheLinesOnce) {
    std::string grande = Ofx;
    std::string linhas;
    for (int i = 0; i < 10000; ++i)
        linhas += "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>2013030" + std::to_string(1 + i % 8) +
                  "<TRNAMT>-" + std::to_string(1 + i % 500) + ".25<FITID>G" + std::to_string(i) + "<MEMO>Compra numero " +
                  std::to_string(i) + "</STMTTRN>\n";
    grande.insert(grande.find("</BANKTRANLIST>"), linhas);
    FImportarExtrato::Mostrar(principal_, escrever("grande.ofx", grande));
    auto& f = *FImportarExtrato::Instancia();
    ASSERT_TRUE(until([&] { return f.Revisao().linhas.size() == 10003 && win::GetActiveWindow() == f.hWnd(); }));
    auto& conta = static_cast<pelisk::USComboBox&>(f.controls().Item("txtConta"));
    auto& grade = static_cast<pelisk::USFlexGrid&>(f.controls().Item("GridExtrato"));
    EXPECT_EQ(grade.ListCount(), 10003);
    EXPECT_EQ(static_cast<vb::Label&>(f.controls().Item("lblSituacao")).Caption(), "10.003 linhas para importar.");
    // The row numbers' column widened by five digits cuts neither the dates nor the amounts.
    for (std::int32_t c : {0, 2}) {
        const float largura = grade.ColWidth(c);
        grade.SetColumnWidthAutoSize(c);
        EXPECT_GE(largura, grade.ColWidth(c)) << grade.ColHeading(c) << " is cut";
        grade.ColWidth(c, largura);
    }
    ASSERT_TRUE(teclado_em(static_cast<vb::Control&>(grade)));
    t::x_keys("ctrl+End");
    ASSERT_TRUE(until([&] { return grade.Row() == 10002; }));
    t::settle(300);
    foto("importacao_15_dez_mil.png");
    for (std::int32_t c : {2, 3, 2, 3}) ASSERT_NO_FATAL_FAILURE(escolher_com_o_mouse(conta, c));
    ASSERT_TRUE(until([&] { return conta.CurrentItemData() == 3 && f.Conta() == 3 && f.Revisao().conta == 3; }))
        << conta.CurrentItemData() << " " << f.Conta() << " " << f.Revisao().conta;
    EXPECT_EQ(grade.ListCount(), 10003) << "the file's lines once";
    t::settle(300);
    mensagens_.clear();
    t::x_keys("alt+s");
    ASSERT_TRUE(until([&] { return f.Conciliacao().has_value(); })) << "nothing saved";
    ASSERT_GE(mensagens_.size(), 3u);
    EXPECT_NE(mensagens_[0].prompt.find("mas está escolhida a conta Nubank Conta"), std::string::npos) << mensagens_[0].prompt;
    EXPECT_EQ(mensagens_[1].prompt, "Uma linha nova propõe um contato que não está cadastrado: Joao Lima.\r\n\r\nDeseja "
                                    "cadastrá-lo? Respondendo Não, essas linhas ficam sem contato.");
    EXPECT_EQ(mensagens_[2].prompt, "Confirma a importação de 10.003 linhas do extrato para a conta Nubank Conta?");
    EXPECT_EQ(importacao::testing::valor(*ConexaoDb, "SELECT GROUP_CONCAT(DISTINCT C_CODCTA) FROM tbl_importacao_lotes"), "3");
    EXPECT_EQ(importacao::testing::valor(*ConexaoDb, "SELECT COUNT(*) FROM tbl_financeiro WHERE C_CODCTA = 3"), "10003");
    f.Unload();
}

// A category chosen by the keyboard on the first line of a statement of 10,000 lines of one
// shop, carried to the others; Sair clicked while the lines are shown and the question answered
// "Não" by the keyboard: the form goes, nothing is saved, the program goes on. The click is
// taken where the program runs its messages during the carry (the grid's paint).
TEST_F(ImportacaoXvfb, SairClickedWhileACategoryIsCarriedAndNoByTheKeyboardCloseTheFormOnly) {
    constexpr int N = 10000;
    std::string ofx = Ofx;
    std::string linhas;
    for (int i = 0; i < N; ++i)
        linhas += "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>2013030" + std::to_string(1 + i % 8) + "<TRNAMT>-" +
                  std::to_string(1 + i % 500) + ".25<FITID>G" + std::to_string(i) + "<MEMO>COMPRA - RSHOP-POSTO SHELL-" +
                  std::to_string(i) + "</STMTTRN>\n";
    ofx.insert(ofx.find("<STMTTRN>"), linhas);
    FImportarExtrato::Mostrar(principal_, escrever("loja.ofx", ofx));
    auto& f = *FImportarExtrato::Instancia();
    ASSERT_TRUE(until([&] { return f.Revisao().linhas.size() == N + 3u && win::GetActiveWindow() == f.hWnd(); }));
    auto& g = static_cast<pelisk::USFlexGrid&>(f.controls().Item("GridExtrato"));
    ASSERT_TRUE(teclado_em(static_cast<vb::Control&>(g)));
    ASSERT_EQ(g.Row(), 0);
    auto& categoria = static_cast<pelisk::USComboBox&>(f.controls().Item("txtCategoria"));
    ASSERT_TRUE(teclado_em(categoria));
    // The boxes are the program's own, on the screen.
    vb::set_msgbox_hook({});
    std::vector<std::string> caixas;
    pelisk::frmMsg::set_shown_hook([&](pelisk::frmMsg& caixa) {
        caixas.push_back(caixa.markup_box() ? caixa.markup_label().Caption() : caixa.plain_label().Caption());
    });
    struct Fim {
        ~Fim() { pelisk::frmMsg::set_shown_hook({}); }
    } fim;
    bool clicado = false, respondido = false;
    // Once the choice reached the last line, the first time the program runs its messages the
    // click is made and taken.
    win::SetTimer(win::HWND(), 0, 20, [&](win::HWND, win::UINT, win::UINT_PTR id, win::DWORD) {
        if (f.Revisao().linhas.size() != N + 3u || f.Revisao().linhas[N - 1].categoria != 1) return;
        win::KillTimer(win::HWND(), id);
        clicado = true;
        clicar_no_campo(f.controls().Item("USBtn", 4));
        t::sync_input();
        t::pump();
    });
    // The question, once up, answered "Não" by its key.
    win::SetTimer(win::HWND(), 0, 100, [&](win::HWND, win::UINT, win::UINT_PTR id, win::DWORD) {
        const win::HWND caixa = win::GetActiveWindow();
        if (!clicado || !caixa || caixa == f.hWnd() || caixas.empty()) return;
        win::KillTimer(win::HWND(), id);
        respondido = true;
        foto("importacao_16_sair_durante.png");
        t::x_keys("alt+n");
    });
    t::x_keys("Down");
    ASSERT_TRUE(t::pump_until([] { return !aberto("FImportarExtrato"); }, 120000)) << "the form stayed";
    EXPECT_TRUE(clicado);
    EXPECT_TRUE(respondido);
    EXPECT_EQ(caixas, std::vector<std::string>{"Deseja salvar as alterações?"});
    EXPECT_EQ(f.Revisao().linhas[N - 1].categoria, 1) << "the choice carried before the form went";
    t::settle(300);
    EXPECT_TRUE(win::IsWindow(principal_->hWnd()) && win::IsWindowVisible(principal_->hWnd())) << "the program ended";
    EXPECT_EQ(finais_, 0);
    EXPECT_EQ(importacao::testing::valor(*ConexaoDb, "SELECT COUNT(*) FROM tbl_importacao_lotes"), "0");
}

// A rent typed as paid is the statement's line, not a second rent; a withdrawal in one account and
// a third person's PIX of the same amount in another stay apart; a line dated after today stays
// open. What the grid cuts is read whole under it.
TEST_F(ImportacaoXvfb, TheTypedRentIsMatchedTheWithdrawalAndTheThirdPersonsPixStayApartTheFutureLineOpen) {
    ConexaoDb->Execute("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA) VALUES (50, 1, 1)");
    ConexaoDb->Execute("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_HISTORICO, C_VALOR, C_CONCLUIDO) VALUES "
                       "(50, '2013-03-07', 'Aluguel março', 2200, 1)");
    const std::string cabeca =
        "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\nSECURITY:NONE\nENCODING:USASCII\nCHARSET:1252\nCOMPRESSION:NONE\n"
        "OLDFILEUID:NONE\nNEWFILEUID:NONE\n\n<OFX><BANKMSGSRSV1><STMTTRNRS><TRNUID>1<STATUS><CODE>0<SEVERITY>INFO</STATUS>"
        "<STMTRS><CURDEF>BRL<BANKACCTFROM>";
    const std::string pe = "</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\n";
    const std::string caixa = escrever("caixa.ofx", cabeca + "<BANKID>104<BRANCHID>0001<ACCTID>22334-5</BANKACCTFROM><BANKTRANLIST>"
                                                             "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20130304<TRNAMT>-100.00<FITID>C1<MEMO>SAQUE ATM 24H</STMTTRN>" + pe);
    const std::string bb = escrever(
        "bb.ofx", cabeca + "<BANKID>1<BRANCHID>0001<ACCTID>12345-6</BANKACCTFROM><BANKTRANLIST>"
                           "<STMTTRN><TRNTYPE>CREDIT<DTPOSTED>20130305<TRNAMT>100.00<FITID>B1<MEMO>Pix recebido - MARIA OLIVEIRA</STMTTRN>"
                           "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20130308<TRNAMT>-2200.00<FITID>B2<MEMO>PAGTO ALUGUEL IMOBILIARIA CENTRO SUL LTDA</STMTTRN>"
                           "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20130312<TRNAMT>-50.00<FITID>B3<MEMO>BOLETO AGENDADO</STMTTRN>" + pe);
    FImportarExtrato::Mostrar(principal_, caixa);
    auto& f = *FImportarExtrato::Instancia();
    ASSERT_TRUE(until([&] { return f.Revisao().linhas.size() == 1 && win::GetActiveWindow() == f.hWnd(); }));
    t::x_keys("alt+s");
    ASSERT_TRUE(until([&] { return f.Conciliacao().has_value(); })) << "the withdrawal was not saved";
    f.AbrirArquivo(bb);
    ASSERT_TRUE(until([&] { return f.Revisao().linhas.size() == 3; }));
    auto& g = static_cast<pelisk::USFlexGrid&>(f.controls().Item("GridExtrato"));
    EXPECT_EQ(f.Conta(), 1);
    EXPECT_EQ(g.CellText(0, 3), "Novo lançamento") << "no transfer from the withdrawal";
    EXPECT_EQ(g.CellText(1, 3), "Conciliar com: 07/03/2013, Aluguel março, -2.200,00");
    EXPECT_EQ(g.CellText(2, 3), "Novo lançamento (a compensar)");
    ASSERT_TRUE(until([&] { return win::GetActiveWindow() == f.hWnd(); }));
    ASSERT_TRUE(teclado_em(static_cast<vb::Control&>(g)));
    t::x_keys("Down");
    ASSERT_TRUE(until([&] { return g.Row() == 1; }));
    EXPECT_EQ(static_cast<vb::Label&>(f.controls().Item("lblDetalhe")).Caption(),
              "08/03/2013  PAGTO ALUGUEL IMOBILIARIA CENTRO SUL LTDA  -2.200,00\r\nConciliar com: 07/03/2013, Aluguel "
              "março, -2.200,00");
    t::settle(300);
    foto("importacao_12_conciliar.png");
    t::x_keys("alt+s");
    ASSERT_TRUE(until([&] { return f.Revisao().linhas[0].acao == Acao::JaImportado; })) << "nothing saved";
    EXPECT_EQ(importacao::testing::valor(*ConexaoDb, "SELECT COUNT(*) FROM tbl_financeiro WHERE C_TIPO = 2"), "0");
    EXPECT_EQ(importacao::testing::valor(*ConexaoDb, "SELECT COUNT(*) FROM tbl_financeiro_comp WHERE C_VALOR = 2200"), "1");
    EXPECT_EQ(importacao::testing::valor(*ConexaoDb, "SELECT CONCAT(C_CONCLUIDO, ' ', C_DATA) FROM tbl_financeiro_comp WHERE "
                                                     "C_HISTORICO = 'BOLETO AGENDADO'"),
              "0 2013-03-12");
    f.Unload();
}

// The shops of a statement by the keyboard: a category chosen on one line of a shop goes to its
// other line at once; the "contém" of another line written in the grid (F2) is the rule saved.
TEST_F(ImportacaoXvfb, AShopsCategoryCarriesAndItsContemIsWrittenInTheGridByTheKeyboard) {
    std::string ofx = Ofx;
    ofx.replace(ofx.find("-900.00"), 7, "-120.00");
    ofx.replace(ofx.find("Aluguel marco"), 13, "COMPRA - RSHOP-POSTO SHELL-08/03");
    ofx.replace(ofx.find("Padaria Pao Quente"), 18, "COMPRA - RSHOP-POSTO SHELL-05/03");
    ofx.replace(ofx.find("Pix recebido - Joao Lima"), 24, "COMPRA - RSHOP-PADARIA PAO QUENTE-04/03");
    ofx.replace(ofx.find("<TRNTYPE>CREDIT<DTPOSTED>20130304<TRNAMT>50.00"), 46, "<TRNTYPE>DEBIT<DTPOSTED>20130304<TRNAMT>-50.00");
    FImportarExtrato::Mostrar(principal_, escrever("lojas.ofx", ofx));
    auto& f = *FImportarExtrato::Instancia();
    ASSERT_TRUE(until([&] { return f.Revisao().linhas.size() == 3 && win::GetActiveWindow() == f.hWnd(); }));
    auto& g = static_cast<pelisk::USFlexGrid&>(f.controls().Item("GridExtrato"));
    ASSERT_EQ(f.Revisao().linhas[0].acao, Acao::Novo) << "the open rent is another amount";
    // The first line's category by the keyboard: its list one down (the first category).
    ASSERT_TRUE(teclado_em(static_cast<vb::Control&>(g)));
    ASSERT_EQ(g.Row(), 0);
    auto& categoria = static_cast<pelisk::USComboBox&>(f.controls().Item("txtCategoria"));
    ASSERT_TRUE(teclado_em(categoria));
    t::x_keys("Down");
    ASSERT_TRUE(until([&] { return f.Revisao().linhas[2].categoria == 1; })) << "the choice did not carry to the shop's other line";
    EXPECT_EQ(f.Revisao().linhas[0].categoria, 1);
    EXPECT_EQ(g.CellText(2, 5), "Aluguel");
    EXPECT_EQ(f.Revisao().linhas[1].categoria, 0) << "another shop";
    // The bakery's "contém" (the last column) written in the grid: F2, the text, Enter.
    ASSERT_TRUE(teclado_em(static_cast<vb::Control&>(g)));
    t::x_keys("Down End F2");
    ASSERT_TRUE(until([&] { return g.EditPending(); })) << "F2 opened no editor on the contém";
    t::x_keys("ctrl+a p a d a r i a Return");
    ASSERT_TRUE(until([&] { return !g.EditPending() && f.Propostas()[1].loja.texto == "padaria"; }))
        << f.Propostas()[1].loja.texto;
    EXPECT_EQ(g.CellText(1, 7), "padaria");
    t::settle(300);
    foto("importacao_13_contem.png");
    ASSERT_TRUE(teclado_em(categoria));
    t::x_keys("Down");
    ASSERT_TRUE(until([&] { return f.Revisao().linhas[1].categoria == 1; }));
    t::x_keys("alt+s");
    ASSERT_TRUE(until([&] { return f.Revisao().linhas[1].acao == Acao::JaImportado; })) << "nothing saved";
    EXPECT_EQ(importacao::testing::valor(*ConexaoDb, "SELECT GROUP_CONCAT(CONCAT(C_TEXTO, '=', C_CODCAT) ORDER BY C_TEXTO) "
                                                     "FROM tbl_importacao_regras"),
              "padaria=1,POSTO SHELL=1");
    f.Unload();
}

// The fields of the selected line reached from the grid by their labels' access keys, as the
// mouse reaches them: Alt+T the category, Alt+N the contact.
TEST_F(ImportacaoXvfb, TheLinesFieldsAreReachedFromTheGridByTheirAccessKeys) {
    FImportarExtrato::Mostrar(principal_, arquivo_);
    auto& f = *FImportarExtrato::Instancia();
    ASSERT_TRUE(until([&] { return f.Revisao().linhas.size() == 3 && win::GetActiveWindow() == f.hWnd(); }));
    auto& g = static_cast<pelisk::USFlexGrid&>(f.controls().Item("GridExtrato"));
    const auto no = [](vb::Control& c) {
        const win::HWND k = win::GetFocus();
        return k == c.hWnd() || win::IsChild(c.hWnd(), k);
    };
    for (const auto& [tecla, campo] : {std::pair{"alt+n", "txtContato"}, std::pair{"alt+t", "txtCategoria"}}) {
        SCOPED_TRACE(tecla);
        ASSERT_TRUE(teclado_em(static_cast<vb::Control&>(g)));
        t::x_keys("Down");
        t::x_keys(tecla);
        auto& alvo = f.controls().Item(campo);
        EXPECT_TRUE(until([&] { return no(alvo); })) << "the keyboard is elsewhere: " << [&] {
            for (int i = 0; i < f.controls().Count(); ++i)
                if (no(f.controls().Item(i))) return f.controls().Item(i).Name();
            return std::string("?");
        }();
    }
    // The category so reached takes the Down key for the line selected.
    const auto linha = static_cast<std::size_t>(g.RowData(g.Row()));
    ASSERT_EQ(f.Revisao().linhas.at(linha).acao, Acao::Novo);
    t::x_keys("Down");
    EXPECT_TRUE(until([&] { return f.Revisao().linhas[linha].categoria == 1; }));
    foto("importacao_alt_t.png");
    f.Unload();
}

// A CSV names no account: the question comes up with nothing chosen, even with another file's
// account in the box, so Enter alone puts the file nowhere; an account chosen by the keyboard is
// the file's and, once saved, the layout's.
TEST_F(ImportacaoXvfb, TheAccountQuestionByKeyboardChoosesNothingBeforehand) {
    FImportarExtrato::Mostrar(principal_, arquivo_);
    auto& f = *FImportarExtrato::Instancia();
    ASSERT_TRUE(until([&] { return f.Revisao().linhas.size() == 3 && win::GetActiveWindow() == f.hWnd(); }));
    ASSERT_EQ(f.Conta(), 1);
    const std::string csv = escrever("Nubank_2013-03.csv", "Data,Valor,Identificador,Descrição\r\n07/03/2013,-20.00,"
                                                           "0b0c7a55-4444-4c54-81fe-f7202ba2b9ae,Padaria\r\n");
    int passo = 0, teclas = 0;
    std::int32_t escolhida_no_inicio = 99;
    bool ficou = false;
    const win::UINT_PTR relogio = win::SetTimer(win::HWND{}, 0, 300, [&](win::HWND, win::UINT, win::UINT_PTR, win::DWORD) {
        vb::Form* q = aberto("FContaExtrato");
        if (!q || win::GetActiveWindow() != q->hWnd()) return;
        auto& contas = static_cast<pelisk::USComboBox&>(q->controls().Item("txtConta"));
        if (passo == 0) {
            escolhida_no_inicio = contas.ListIndex() >= 0 ? contas.CurrentItemData() : 0;
            foto("importacao_conta_pergunta.png");
            t::xdo("key Return");
            passo = 1;
        } else if (passo == 1) {
            ficou = true;
            passo = 2;
        } else if (contas.ListIndex() < 0 || contas.CurrentItemData() != 3) {
            // The keyboard is in the list of accounts, the question's first field.
            if (++teclas > 10) return;
            t::xdo("key Down");
        } else {
            t::xdo("key Return");
        }
    });
    f.AbrirArquivo(csv);
    win::KillTimer(win::HWND{}, relogio);
    EXPECT_EQ(escolhida_no_inicio, 0) << "the question chose an account beforehand";
    EXPECT_TRUE(ficou) << "Enter with nothing chosen closed the question";
    EXPECT_EQ(f.Conta(), 3);
    mensagens_.clear();
    t::x_keys("alt+s");
    ASSERT_TRUE(until([&] { return f.Conciliacao().has_value(); })) << "nothing saved";
    EXPECT_EQ(importacao::conta_lembrada(*ConexaoDb, "Nubank conta|A|||"), 3);
    f.Unload();
}

// A line marked as a transfer with another account by the keyboard in its action list, and saved
// as one transfer.
TEST_F(ImportacaoXvfb, ALineIsMarkedAsATransferByTheKeyboard) {
    FImportarExtrato::Mostrar(principal_, arquivo_);
    auto& f = *FImportarExtrato::Instancia();
    ASSERT_TRUE(until([&] { return f.Revisao().linhas.size() == 3 && win::GetActiveWindow() == f.hWnd(); }));
    auto& g = static_cast<pelisk::USFlexGrid&>(f.controls().Item("GridExtrato"));
    ASSERT_TRUE(teclado_em(static_cast<vb::Control&>(g)));
    t::x_keys("Down Down");
    ASSERT_TRUE(until([&] { return g.Row() == 2; }));
    const auto linha = static_cast<std::size_t>(g.RowData(g.Row()));
    auto& acao = static_cast<pelisk::USComboBox&>(f.controls().Item("txtAcao"));
    ASSERT_TRUE(teclado_em(acao));
    // Down through the list: a new entry, ignored, then the transfers with the other accounts.
    for (int i = 0; i < 6 && f.Revisao().linhas[linha].acao != Acao::Transferencia; ++i) {
        t::x_keys("Down");
        t::settle(100);
    }
    ASSERT_EQ(f.Revisao().linhas[linha].acao, Acao::Transferencia);
    const std::int32_t outra = f.Revisao().linhas[linha].conta_par;
    EXPECT_NE(outra, 1);
    EXPECT_THAT(g.CellText(static_cast<std::int32_t>(g.Row()), 3),
                ::testing::StartsWith("Transferência de Banco do Brasil para "));
    t::settle(300);
    foto("importacao_transferencia_a_mao.png");
    mensagens_.clear();
    t::x_keys("alt+s");
    ASSERT_TRUE(until([&] { return f.Conciliacao().has_value(); })) << "nothing saved";
    EXPECT_EQ(importacao::testing::valor(*ConexaoDb, "SELECT CONCAT(C_CODCTA, '>', C_CODCTA_DEST) FROM tbl_financeiro WHERE "
                                                     "C_TIPO = 2"),
              "1>" + std::to_string(outra));
    f.Unload();
}

// Two lines of two shops selected by Shift+Down take one category together.
TEST_F(ImportacaoXvfb, TwoLinesSelectedByShiftDownTakeACategoryTogether) {
    std::string ofx = Ofx;
    ofx.replace(ofx.find("-900.00"), 7, "-120.00");
    FImportarExtrato::Mostrar(principal_, escrever("duas.ofx", ofx));
    auto& f = *FImportarExtrato::Instancia();
    ASSERT_TRUE(until([&] { return f.Revisao().linhas.size() == 3 && win::GetActiveWindow() == f.hWnd(); }));
    auto& g = static_cast<pelisk::USFlexGrid&>(f.controls().Item("GridExtrato"));
    ASSERT_TRUE(teclado_em(static_cast<vb::Control&>(g)));
    ASSERT_EQ(g.Row(), 0);
    t::x_keys("shift+Down");
    ASSERT_TRUE(until([&] { return g.Row() == 1 && g.SelectedCount() == 2; })) << g.SelectedCount();
    auto& linha = static_cast<vb::Label&>(f.controls().Item("lblLinha"));
    EXPECT_EQ(linha.Caption().substr(0, 21), "2 linhas selecionadas");
    auto& categoria = static_cast<pelisk::USComboBox&>(f.controls().Item("txtCategoria"));
    ASSERT_TRUE(teclado_em(categoria));
    t::x_keys("Down");
    ASSERT_TRUE(until([&] { return f.Revisao().linhas[0].categoria == 1 && f.Revisao().linhas[1].categoria == 1; }));
    EXPECT_EQ(f.Revisao().linhas[2].categoria, 0);
    EXPECT_EQ(g.CellText(0, 5), "Aluguel");
    EXPECT_EQ(g.CellText(1, 5), "Aluguel");
    t::settle(300);
    foto("importacao_14_selecionadas.png");
    f.Unload();
}

// The reconciliation before the save: the balance the review will leave beside the statement's,
// following a line ignored by the keyboard.
TEST_F(ImportacaoXvfb, TheReconciliationBeforeTheSaveFollowsALineIgnoredByTheKeyboard) {
    FImportarExtrato::Mostrar(principal_, arquivo_);
    auto& f = *FImportarExtrato::Instancia();
    ASSERT_TRUE(until([&] { return f.Revisao().linhas.size() == 3 && win::GetActiveWindow() == f.hWnd(); }));
    ASSERT_TRUE(f.Previa());
    EXPECT_FALSE(f.Conciliacao());
    auto& saldo = static_cast<vb::Label&>(f.controls().Item("lblSaldoConta"));
    // The rent paid, the PIX and the bakery: the statement's -862,30 once saved.
    EXPECT_EQ(f.Previa()->saldo_conta.scaled, -8623000);
    EXPECT_EQ(saldo.Caption(), "Saldo após importar: -862,30");
    EXPECT_EQ(static_cast<vb::Label&>(f.controls().Item("lblDiferenca")).Caption(), "Diferença: 0,00");
    t::settle(300);
    foto("importacao_15_previa.png");
    auto& g = static_cast<pelisk::USFlexGrid&>(f.controls().Item("GridExtrato"));
    ASSERT_TRUE(teclado_em(static_cast<vb::Control&>(g)));
    t::x_keys("Down");
    ASSERT_TRUE(until([&] { return g.Row() == 1; }));
    ASSERT_TRUE(teclado_em(static_cast<pelisk::USComboBox&>(f.controls().Item("txtAcao"))));
    t::x_keys("Down");
    ASSERT_TRUE(until([&] { return f.Revisao().linhas[1].acao == Acao::Ignorar; }));
    EXPECT_EQ(saldo.Caption(), "Saldo após importar: -912,30");
    EXPECT_EQ(static_cast<vb::Label&>(f.controls().Item("lblDiferenca")).Caption(), "Diferença: -50,00");
    t::settle(300);
    foto("importacao_16_previa_ignorada.png");
    f.Unload();
}

// A statement whose bank started it with 2.500,00 the account lacks: the difference said in
// words under the figures, the adjustment taken by its access key, saved with the lines.
TEST_F(ImportacaoXvfb, AMissingOpeningBalanceIsExplainedAndAdjustedByTheKeyboard) {
    std::string ofx = Ofx;
    ofx.replace(ofx.find("-862.30"), 7, "1637.70");
    FImportarExtrato::Mostrar(principal_, escrever("saldo.ofx", ofx));
    auto& f = *FImportarExtrato::Instancia();
    ASSERT_TRUE(until([&] { return f.Revisao().linhas.size() == 3 && win::GetActiveWindow() == f.hWnd(); }));
    auto& explicacao = static_cast<vb::Label&>(f.controls().Item("lblExplicacao"));
    auto& diferenca = static_cast<vb::Label&>(f.controls().Item("lblDiferenca"));
    EXPECT_EQ(diferenca.Caption(), "Diferença: -2.500,00");
    EXPECT_EQ(explicacao.Caption().rfind("A conta não tem saldo inicial: não há lançamentos nela antes de 04/03/2013", 0), 0u)
        << explicacao.Caption();
    auto& botao = static_cast<pelisk::USButton&>(f.controls().Item("USBtn", 6));
    EXPECT_TRUE(botao.Enabled());
    tudo_cabe(f);
    t::settle(300);
    foto("importacao_17_diferenca_explicada.png");
    mensagens_.clear();
    t::x_keys("alt+u");
    ASSERT_TRUE(until([&] { return f.Ajuste().has_value(); })) << "alt+u made no adjustment";
    ASSERT_FALSE(mensagens_.empty());
    EXPECT_NE(mensagens_.front().prompt.find("Lançar um ajuste de saldo de 2.500,00 em 03/03/2013"), std::string::npos)
        << mensagens_.front().prompt;
    EXPECT_EQ(diferenca.Caption(), "Diferença: 0,00");
    EXPECT_FALSE(botao.Enabled());
    t::settle(300);
    foto("importacao_18_ajuste.png");
    t::x_keys("alt+s");
    ASSERT_TRUE(until([&] { return f.Conciliacao().has_value(); })) << "nothing saved";
    auto rs = ConexaoDb->Execute("SELECT CAST(p.C_VALOR AS CHAR), DATE_FORMAT(p.C_DATA, '%d/%m/%Y') FROM tbl_financeiro_comp p "
                                 "WHERE p.C_HISTORICO = 'Ajuste de saldo'");
    ASSERT_FALSE(rs->EOF_());
    EXPECT_EQ(rs->Fields(std::size_t{0}).Value().to_string(), "2500.00");
    EXPECT_EQ(rs->Fields(std::size_t{1}).Value().to_string(), "03/03/2013");
    EXPECT_EQ(f.Conciliacao()->diferenca.scaled, 0);
    f.Unload();
}

// Each state of the window on the screen, every text read whole and nothing over anything:
// no file; a file read; a file that gives no balance; the difference explained at its longest
// (rows missing before the file, a line ignored by the keyboard within it, the adjustment's
// offer: three lines); the same statement opened again once saved.
TEST_F(ImportacaoXvfb, EveryStateOfTheWindowIsReadWholeAt1024x600) {
    FImportarExtrato::Mostrar(principal_);
    auto& f = *FImportarExtrato::Instancia();
    ASSERT_TRUE(until([&] { return win::GetActiveWindow() == f.hWnd(); }));
    t::settle(300);
    tudo_cabe(f);
    tudo_legivel(f, "no file");
    foto("importacao_20_sem_arquivo.png");

    ASSERT_TRUE(f.AbrirArquivo(arquivo_));
    ASSERT_EQ(f.Revisao().linhas.size(), 3u);
    t::settle(300);
    tudo_cabe(f);
    tudo_legivel(f, "a file read");
    foto("importacao_21_lido.png");

    std::string sem_saldo = Ofx;
    sem_saldo.erase(sem_saldo.find("<LEDGERBAL>"), sem_saldo.find("</STMTRS>") - sem_saldo.find("<LEDGERBAL>"));
    ASSERT_TRUE(f.AbrirArquivo(escrever("sem_saldo.ofx", sem_saldo)));
    ASSERT_EQ(f.Revisao().linhas.size(), 3u);
    EXPECT_EQ(static_cast<vb::Label&>(f.controls().Item("lblSaldoExtrato")).Caption(), "Saldo do extrato: o arquivo não informa");
    t::settle(300);
    tudo_cabe(f);
    tudo_legivel(f, "a file with no balance");
    foto("importacao_22_sem_saldo.png");

    // A deposit typed in February: the books have rows before the file, not the bank's figure.
    ConexaoDb->Execute("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA) VALUES (90, 0, 1)");
    ConexaoDb->Execute("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_HISTORICO, C_VALOR, C_CONCLUIDO) VALUES "
                       "(90, '2013-02-01', 'Depósito', 100, 1)");
    std::string ofx = Ofx;
    ofx.replace(ofx.find("-862.30"), 7, "1637.70");
    ASSERT_TRUE(f.AbrirArquivo(escrever("saldo.ofx", ofx)));
    auto& g = static_cast<pelisk::USFlexGrid&>(f.controls().Item("GridExtrato"));
    ASSERT_TRUE(teclado_em(static_cast<vb::Control&>(g)));
    ASSERT_EQ(g.Row(), 0);
    t::x_keys("Down");
    ASSERT_TRUE(until([&] { return g.Row() == 1; }));
    ASSERT_TRUE(teclado_em(static_cast<pelisk::USComboBox&>(f.controls().Item("txtAcao"))));
    t::x_keys("Down");
    const std::size_t ignorada = static_cast<std::size_t>(g.RowData(1));
    ASSERT_TRUE(until([&] { return f.Revisao().linhas[ignorada].acao == Acao::Ignorar; }));
    auto& explicacao = static_cast<vb::Label&>(f.controls().Item("lblExplicacao"));
    EXPECT_EQ(explicacao.Caption().rfind("Faltam lançamentos de antes do arquivo", 0), 0u) << explicacao.Caption();
    EXPECT_NE(explicacao.Caption().find("ignorada soma"), std::string::npos) << explicacao.Caption();
    EXPECT_NE(explicacao.Caption().find("Use \"Ajuste de saldo\""), std::string::npos) << explicacao.Caption();
    EXPECT_EQ(linhas_no_rotulo(explicacao, explicacao.Caption()).precisa, 3) << "the longest explanation: three lines";
    t::settle(300);
    tudo_cabe(f);
    tudo_legivel(f, "the difference explained");
    foto("importacao_23_diferenca_longa.png");

    // Saved by its access key, then the same statement again: nothing new, the reconciliation made.
    t::x_keys("alt+s");
    ASSERT_TRUE(until([&] { return f.Conciliacao().has_value(); })) << "nothing saved";
    ASSERT_TRUE(f.AbrirArquivo(escrever("saldo.ofx", ofx)));
    ASSERT_TRUE(f.Conciliacao());
    EXPECT_EQ(static_cast<vb::Label&>(f.controls().Item("lblSituacao")).Caption(), "Já importado: 3 linhas; nada novo.");
    EXPECT_FALSE(explicacao.Caption().empty());
    t::settle(300);
    tudo_cabe(f);
    tudo_legivel(f, "the statement opened again");
    foto("importacao_24_de_novo.png");
    f.Unload();
}

// The consent to make a payee's contact, given by the keyboard (Space on its box) on one line,
// holds for the other line of that payee.
TEST_F(ImportacaoXvfb, AContactsConsentGivenBySpaceHoldsForThePayeesOtherLine) {
    std::string ofx = Ofx;
    ofx.replace(ofx.find("Padaria Pao Quente"), 18, "Pix recebido - Joao Lima");
    FImportarExtrato::Mostrar(principal_, escrever("pix.ofx", ofx));
    auto& f = *FImportarExtrato::Instancia();
    ASSERT_TRUE(until([&] { return f.Revisao().linhas.size() == 3 && win::GetActiveWindow() == f.hWnd(); }));
    auto& g = static_cast<pelisk::USFlexGrid&>(f.controls().Item("GridExtrato"));
    std::vector<std::int32_t> pix;
    for (std::int32_t r = 0; r < g.ListCount(); ++r)
        if (g.CellText(r, 1).find("Joao Lima") != std::string::npos) pix.push_back(r);
    ASSERT_EQ(pix.size(), 2u);
    ASSERT_TRUE(teclado_em(static_cast<vb::Control&>(g)));
    for (std::int32_t r = g.Row(); r < pix[0]; ++r) t::x_keys("Down");
    ASSERT_TRUE(until([&] { return g.Row() == pix[0]; }));
    auto& criar = static_cast<pelisk::USCheckBox&>(f.controls().Item("chkCriarContato"));
    ASSERT_TRUE(teclado_em(criar));
    t::x_keys("space");
    ASSERT_TRUE(until([&] { return g.CellText(pix[1], 4) == "Joao Lima (novo)"; })) << g.CellText(pix[1], 4);
    EXPECT_EQ(g.CellText(pix[0], 4), "Joao Lima (novo)");
    t::settle(300);
    foto("importacao_19_contato_aceito.png");
    f.Unload();
}

// Three statements opened together from the desktop (a start each, while the program runs): the
// running one takes the three; the first is reviewed, the others wait their turn, said on the
// form, and each comes as the one before is saved.
TEST_F(ImportacaoXvfb, ThreeStatementsHandedOverTogetherAllReachTheImport) {
    std::string texto = Ofx;
    std::vector<std::string> arquivos;
    for (const char* mes : {"marco.ofx", "marco_de_novo.ofx", "abril.ofx"}) {
        // The other files: the same lines under other FITIDs and other amounts.
        std::string t = texto;
        if (arquivos.size() > 0)
            for (const char* id : {"X1<", "X2<", "X3<"}) t.replace(t.find(id), 2, std::string(id).substr(0, 2) + std::to_string(arquivos.size()));
        if (arquivos.size() == 2) t.replace(t.find("-12.30"), 6, "-13.30");
        arquivos.push_back(escrever(mes, t));
    }
    for (const std::string& a : arquivos) ASSERT_TRUE(PedirExtrato(vb::App().Path(), a));
    ASSERT_TRUE(until([] { return aberto("FImportarExtrato"); })) << "the hand-over opened no import";
    auto& f = static_cast<FImportarExtrato&>(*aberto("FImportarExtrato"));
    ASSERT_TRUE(until([&] { return f.Revisao().linhas.size() == 3 && f.Fila().size() == 2; }));
    EXPECT_EQ(f.Revisao().arquivo, "marco.ofx");
    EXPECT_NE(static_cast<vb::Label&>(f.controls().Item("lblSituacao")).Caption().find("Na fila: marco_de_novo.ofx, abril.ofx."),
              std::string::npos);
    ASSERT_TRUE(until([&] { return win::GetActiveWindow() == f.hWnd(); }));
    t::settle(300);
    foto("importacao_13_fila.png");
    for (int i = 1; i <= 3; ++i) {
        t::x_keys("alt+s");
        ASSERT_TRUE(until([&] {
            return importacao::testing::valor(*ConexaoDb, "SELECT COUNT(*) FROM tbl_importacao_lotes") == std::to_string(i);
        })) << "save " << i;
        t::settle(200);
    }
    EXPECT_TRUE(f.Fila().empty());
    EXPECT_EQ(f.Revisao().arquivo, "abril.ofx");
    f.Unload();
}

// Alt+F4 while a large file is read: the window goes on answering, asks, and closing it stops
// the reading; the program goes on.
TEST_F(ImportacaoXvfb, AltF4WhileALargeFileIsReadAsksAndTheProgramGoesOn) {
    std::string grande = Ofx;
    std::string linhas;
    for (int i = 0; i < 60000; ++i)
        linhas += "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20130301<TRNAMT>-1.00<FITID>G" + std::to_string(i) +
                  "<MEMO>Compra numero " + std::to_string(i) + "</STMTTRN>\n";
    grande.insert(grande.find("</BANKTRANLIST>"), linhas);
    const std::string arquivo = escrever("grande.ofx", grande);
    FImportarExtrato::Mostrar(principal_);
    auto& f = *FImportarExtrato::Instancia();
    ASSERT_TRUE(until([&] { return win::GetActiveWindow() == f.hWnd(); }));
    bool apertou = false;
    mensagens_.clear();
    // The reading waits until the window asked: on a fast machine the file is read before the
    // key reaches the window.
    auto solta = std::make_shared<std::atomic<bool>>(false);
    FImportarExtrato::AntesDeLerHook = [solta] {
        for (int i = 0; i < 30000 && !*solta; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    struct Fim {
        ~Fim() { FImportarExtrato::AntesDeLerHook = nullptr; }
    } fim;
    FImportarExtrato::DuranteLeituraHook = [&](FImportarExtrato&) {
        if (apertou) {
            if (!mensagens_.empty()) *solta = true;
            return;
        }
        apertou = true;
        foto("importacao_14_lendo.png");
        t::x_keys("alt+F4");
    };
    EXPECT_FALSE(f.AbrirArquivo(arquivo));
    *solta = true;
    EXPECT_TRUE(apertou);
    ASSERT_FALSE(mensagens_.empty()) << "closed without a word";
    EXPECT_EQ(mensagens_[0].prompt,
              "O arquivo grande.ofx ainda está sendo lido. Deseja interromper a leitura e fechar a importação?");
    EXPECT_TRUE(until([] { return !aberto("FImportarExtrato"); }));
    EXPECT_TRUE(win::IsWindow(principal_->hWnd()) && win::IsWindowVisible(principal_->hWnd())) << "the program ended";
    EXPECT_EQ(finais_, 0);
    EXPECT_EQ(importacao::testing::valor(*ConexaoDb, "SELECT COUNT(*) FROM tbl_importacao_lotes"), "0");
}

// The save with the server stopped: the program's own boxes come up on the screen and are
// answered by Enter (the new contact's and the import's questions, then the lost link's, read
// while the server starts again, then the success); the reviewed lines stay on the form
// meanwhile and the batch is stored once, the rent paid once and the balances exact.
TEST_F(ImportacaoXvfb, ASaveWithTheServerStoppedAsksAndEnterSavesTheBatchOnce) {
    auto& servidor = ado::testing::PrivateServer::shared();
    struct Fim {
        ~Fim() {
            pelisk::frmMsg::set_shown_hook({});
            ReconectarDb = nullptr;
            auto& s = ado::testing::PrivateServer::shared().server();
            if (!s.running()) {
                s.Start();
                s.WaitUntilReady(std::chrono::seconds(60));
            }
        }
    } fim;
    FImportarExtrato::Mostrar(principal_);
    auto& f = *FImportarExtrato::Instancia();
    ASSERT_TRUE(until([&] { return win::GetActiveWindow() == f.hWnd(); }));
    clicar_no_campo(f.controls().Item("USBtn", 0));
    ASSERT_TRUE(until([&] { return f.Revisao().linhas.size() == 3; }));
    t::settle(300);
    const std::string antes = importacao::testing::saldos(*ConexaoDb);

    // The boxes left to the screen; each answered by Enter once it is up.
    vb::set_msgbox_hook({});
    std::vector<std::string> caixas;
    std::size_t revisadas = 0;
    pelisk::frmMsg::set_shown_hook([&](pelisk::frmMsg& caixa) {
        caixas.push_back(caixa.markup_box() ? caixa.markup_label().Caption() : caixa.plain_label().Caption());
    });
    std::size_t respondidas = 0;
    const auto respondendo =
        ResponderComEnter(caixas, respondidas, std::string(managed_ ? "openbox_" : "") + "importacao_9_queda_pergunta.png",
                          [&] {
                              revisadas = f.Revisao().linhas.size();
                              // The server back while the person reads the question.
                              servidor.server().Start();
                              return servidor.server().WaitUntilReady(std::chrono::seconds(60));
                          });

    servidor.server().Stop();
    t::x_keys("alt+s");
    const bool respondido = t::pump_until([&] { return caixas.size() >= 4 && respondidas >= 4; }, 90000);
    ASSERT_TRUE(respondido) << caixas.size() << " boxes, " << respondidas << " answered";
    t::settle(500);
    ASSERT_EQ(caixas.size(), 4u);
    EXPECT_NE(caixas[0].find("propõe um contato que não está cadastrado: Joao Lima"), std::string::npos) << caixas[0];
    EXPECT_NE(caixas[1].find("Confirma a importação de 3 linhas"), std::string::npos) << caixas[1];
    EXPECT_NE(caixas[2].find("perdeu a conexão com o servidor de dados e as informações digitadas"), std::string::npos)
        << caixas[2];
    EXPECT_EQ(caixas[3], "Extrato importado com sucesso.");
    EXPECT_EQ(revisadas, 3u) << "the reviewed lines left the form during the question";
    EXPECT_EQ(finais_, 0);
    EXPECT_EQ(importacao::testing::valor(*ConexaoDb, "SELECT CONCAT((SELECT COUNT(*) FROM tbl_importacao_lotes), ' ', "
                                                     "(SELECT COUNT(*) FROM tbl_importacao_chaves), ' ', (SELECT "
                                                     "COUNT(*) FROM tbl_financeiro_comp), ' ', (SELECT SUM(C_CONCLUIDO) "
                                                     "FROM tbl_financeiro_comp))"),
              "1 3 3 3")
        << "one batch of three lines: the rent paid, the PIX and the bakery added";
    EXPECT_EQ(importacao::testing::saldos(*ConexaoDb), importacao::testing::completos(*ConexaoDb));
    EXPECT_NE(importacao::testing::saldos(*ConexaoDb), antes);
    EXPECT_EQ(static_cast<vb::Label&>(f.controls().Item("lblSaldoExtrato")).Caption(), "Saldo do extrato: -862,30");
    foto("importacao_10_queda_gravada.png");
    f.Unload();
}

// The bakery typed paid days before the bank took it was stored again by the import; from the
// batches' list, by the keyboard alone: "Casar linha", the bakery's line, Enter to the typed
// entry it may be, Enter to match. One bakery is left, the typed one with its category and
// contact and the line's key; the statement read again is all imported, and the batch's undo
// leaves the typed bakery.
TEST_F(ImportacaoXvfb, ALineStoredAgainIsMatchedWithTheTypedEntryFromTheBatchesByTheKeyboard) {
    ConexaoDb->Execute("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCON, C_CODCAT, C_OBSERVACOES) VALUES "
                       "(60, 1, 1, 1, 1, 'pão e leite')");
    ConexaoDb->Execute("INSERT INTO tbl_financeiro_comp (C_CODFIN_COMP, C_CODFIN, C_DATA, C_HISTORICO, C_VALOR, C_CONCLUIDO) "
                       "VALUES (60, 60, '2013-03-01', 'Padaria', 12.30, 1)");
    // The typed bakery as the person left it: contact, category, notes, day, paid.
    const auto padaria = [] {
        return importacao::testing::valor(*ConexaoDb, "SELECT CONCAT_WS('|', f.C_CODCON, f.C_CODCAT, f.C_OBSERVACOES, "
                                                      "c.C_DATA, c.C_CONCLUIDO) FROM tbl_financeiro f JOIN "
                                                      "tbl_financeiro_comp c ON c.C_CODFIN = f.C_CODFIN WHERE "
                                                      "c.C_CODFIN_COMP = 60");
    };
    const std::string digitada = padaria();
    FImportarExtrato::Mostrar(principal_, arquivo_);
    auto& f = *FImportarExtrato::Instancia();
    ASSERT_TRUE(until([&] { return f.Revisao().linhas.size() == 3 && win::GetActiveWindow() == f.hWnd(); }));
    ASSERT_EQ(f.Revisao().linhas[2].acao, Acao::Novo) << "four days apart: not matched at the review";
    t::x_keys("alt+s");
    ASSERT_TRUE(until([&] { return f.Conciliacao().has_value(); })) << "nothing saved";
    ASSERT_EQ(importacao::testing::valor(*ConexaoDb, "SELECT COUNT(*) FROM tbl_financeiro_comp WHERE C_VALOR = 12.30"), "2");

    // The windows over the import run their own loops: what the person does in them comes from
    // a timer, step by step as each one shows.
    int passo = 0;
    std::size_t linhas_antes = 0, linhas_depois = 0;
    std::string candidata;
    FCasarImportacao* casar = nullptr;
    const win::UINT_PTR vigia = win::SetTimer(win::HWND(), 0, 150, [&](win::HWND, win::UINT, win::UINT_PTR, win::DWORD) {
        const win::HWND ativa = win::GetActiveWindow();
        if (passo == 0) {
            vb::Form* d = aberto("FDesfazerImportacao");
            if (!d || ativa != d->hWnd()) return;
            passo = 1;
            t::settle(200);
            tudo_cabe(*d);
            foto("importacao_casar_0_lotes.png");
            t::x_keys("alt+c");
        } else if (passo == 1) {
            casar = static_cast<FCasarImportacao*>(aberto("FCasarImportacao"));
            if (!casar || ativa != casar->hWnd()) return;
            passo = 2;
            t::settle(200);
            tudo_cabe(*casar);
            tudo_legivel(*casar, "the batch's new lines");
            linhas_antes = casar->Linhas().size();
            foto("importacao_casar_1_linhas.png");
            // The PIX, then the bakery: Down to it, Enter to its candidates.
            t::x_keys("Down Return");
        } else if (passo == 2) {
            auto& g = static_cast<pelisk::USFlexGrid&>(casar->controls().Item("GridCandidatas"));
            const win::HWND foco = win::GetFocus();
            if ((foco != g.hWnd() && !win::IsChild(g.hWnd(), foco)) || g.ListCount() == 0) return;
            passo = 3;
            candidata = g.CellText(0, 1) + " " + g.CellText(0, 2) + " " + g.CellText(0, 3);
            t::settle(200);
            foto("importacao_casar_2_candidata.png");
            t::x_keys("Return");
        } else if (passo == 3) {
            const win::HWND foco = win::GetFocus();
            auto& g = static_cast<pelisk::USFlexGrid&>(casar->controls().Item("GridLinhas"));
            if (!casar->Casou() || (foco != g.hWnd() && !win::IsChild(g.hWnd(), foco))) return;
            passo = 4;
            linhas_depois = casar->Linhas().size();
            t::settle(200);
            foto("importacao_casar_3_casada.png");
            t::x_keys("Escape");
        } else if (passo == 4) {
            vb::Form* d = aberto("FDesfazerImportacao");
            if (!d || ativa != d->hWnd()) return;
            passo = 5;
            t::x_keys("alt+i");
        }
    });
    struct Parar {
        win::UINT_PTR id;
        ~Parar() { win::KillTimer(win::HWND{}, id); }
    } parar{vigia};
    t::x_keys("alt+d");
    ASSERT_TRUE(until([&] { return passo == 5 && !aberto("FDesfazerImportacao"); })) << "stopped at step " << passo;
    EXPECT_EQ(linhas_antes, 2u) << "the PIX and the bakery were stored as new";
    EXPECT_EQ(linhas_depois, 1u);
    EXPECT_EQ(candidata, "Padaria -12,30 Pago");
    EXPECT_EQ(importacao::testing::valor(*ConexaoDb, "SELECT COUNT(*) FROM tbl_financeiro_comp WHERE C_VALOR = 12.30"), "1");
    EXPECT_EQ(padaria(), digitada);
    EXPECT_EQ(importacao::testing::valor(*ConexaoDb, "SELECT C_ACAO FROM tbl_importacao_chaves WHERE C_CODFIN_COMP = 60"), "5");
    EXPECT_EQ(importacao::testing::saldos(*ConexaoDb), importacao::testing::completos(*ConexaoDb));
    EXPECT_EQ(importacao::testing::orcamento(*ConexaoDb), importacao::testing::orcamento_completo(*ConexaoDb));
    // The review read again: every line of the statement is in the books.
    ASSERT_TRUE(until([&] { return f.Revisao().linhas[2].acao == Acao::JaImportado; }));
    ASSERT_TRUE(f.AbrirArquivo(arquivo_));
    for (const auto& l : f.Revisao().linhas) EXPECT_EQ(l.acao, Acao::JaImportado);

    // The batch undone: the rent open again, the PIX gone, the typed bakery as it was.
    FImportarExtrato::EscolherLoteHook = [](const std::vector<importacao::Lote>& l) { return l.front().codigo; };
    t::x_keys("alt+d");
    ASSERT_TRUE(until([&] {
        return importacao::testing::valor(*ConexaoDb, "SELECT COUNT(*) FROM tbl_importacao_lotes") == "0";
    })) << "nothing undone";
    EXPECT_EQ(padaria(), digitada);
    EXPECT_EQ(importacao::testing::valor(*ConexaoDb, "SELECT COUNT(*) FROM tbl_financeiro_comp"), "2");
    EXPECT_EQ(importacao::testing::saldos(*ConexaoDb), importacao::testing::completos(*ConexaoDb));
    f.Unload();
}


// A line split by the keyboard in the review: Alt+E opens the window "Desdobrar" over the line's
// amount, the parts typed there (each category found by part of its name), "O restante" and OK,
// then Alt+S saves the batch with the entry's parts.
TEST_F(ImportacaoXvfb, ALineIsSplitByTheKeyboardAndSavedWithItsParts) {
    ConexaoDb->Execute("INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO) VALUES (5, 'Limpeza')");
    std::string ofx = Ofx;
    ofx.replace(ofx.find("-900.00"), 7, "-250.00");
    ofx.replace(ofx.find("Aluguel marco"), 13, "COMPRA - RSHOP-MERCADO BOM-08/03");
    FImportarExtrato::Mostrar(principal_, escrever("mercado.ofx", ofx));
    auto& f = *FImportarExtrato::Instancia();
    ASSERT_TRUE(until([&] { return f.Revisao().linhas.size() == 3 && win::GetActiveWindow() == f.hWnd(); }));
    auto& g = static_cast<pelisk::USFlexGrid&>(f.controls().Item("GridExtrato"));
    ASSERT_EQ(f.Revisao().linhas[0].acao, Acao::Novo);
    ASSERT_TRUE(teclado_em(static_cast<vb::Control&>(g)));
    ASSERT_EQ(g.Row(), 0);
    bool aberta = false;
    std::string restante;
    AoMostrarModal = [&](vb::Form& janela) {
        aberta = true;
        t::settle(300);
        // The first line's category found by part of its name too.
        DigitarDuasPartes(janela,
                          {.categoria = "alug",
                           .valor = "210,00",
                           .observacao = "comida",
                           .segunda = "limp",
                           .foto_restante = [&] { foto("importacao_desdobrar_0.png"); }},
                          restante);
    };
    t::x_keys("alt+e");
    ASSERT_TRUE(until([&] { return aberta && !f.Revisao().linhas[0].partes.empty(); }));
    AoMostrarModal = nullptr;
    EXPECT_EQ(restante, "Restante: 0,00");
    EXPECT_EQ(static_cast<pelisk::USButton&>(f.controls().Item("btnDesdobrar")).Caption(), "D&esdobrado (2)");
    t::settle(300);
    foto("importacao_desdobrar_1.png");
    tudo_cabe(f);
    t::x_keys("alt+s");
    ASSERT_TRUE(until([&] { return f.Revisao().linhas[0].acao == Acao::JaImportado; })) << "nothing saved";
    EXPECT_EQ(importacao::testing::valor(*ConexaoDb, "SELECT GROUP_CONCAT(CONCAT(p.C_CODCAT, ':', p.C_VALOR, ':', "
                                                     "p.C_OBSERVACAO) ORDER BY p.C_ORDEM) FROM tbl_financeiro_partes p"),
              "1:210.00:comida,5:40.00:");
    f.Unload();
}

}  // namespace
}  // namespace fintaro::testing
