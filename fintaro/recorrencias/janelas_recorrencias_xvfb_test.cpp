// The recurring entry form and the holidays register on a real X server through the sdl
// display, by the keyboard alone (Tab, typing, Enter), at 1024x600 without a window manager and
// under openbox. Without an X server they skip. PELISK_SCREENSHOTS names a folder for
// screenshots of each step.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "fintaro/entries/entries_testing.h"
#include "fintaro/entries/servicos.h"
#include "fintaro/pix/pix_testing.h"
#include "fintaro/entries/FLanSimples.h"
#include "fintaro/recorrencias/FCadFeriados.h"
#include "fintaro/recorrencias/FContasRecorrentes.h"
#include "fintaro/recorrencias/FLanRecorrente.h"
#include "fintaro/recorrencias/FPagarVencimento.h"
#include "fintaro/recorrencias/acoes_nas_telas.h"
#include "fintaro/recorrencias/ocorrencias_nas_telas.h"
#include "fintaro/startup/mensagens.h"
#include "fintaro/registers/cadastro.h"
#include "fintaro/startup/modCombo.h"
#include "fintaro/vencimentos/boleto.h"
#include "pelisk2012/buttons/USButton.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "pelisk2012/dialogs/qj_tooltip.h"
#include "pelisk2012/lists/USComboBox.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/base/datetime.h"
#include "platform/user/tooltip.h"
#include "platform/user/user.h"
#include "platform/user/user_testing.h"
#include "platform/user/xvfb_testing.h"
#include "platform/vb/msgbox.h"

namespace fintaro::testing {
namespace {

namespace t = win::testing;

class RecorrenciasXvfb : public LancamentosXvfbTest {
protected:
    RecorrenciasXvfb() : LancamentosXvfbTest(vb::DateSerial(2026, 12, 16)) {}
    // A monthly rent of R$ 1.500,00 from 05/01/2027, the landlord's, not stored.
    static recorrencias::Recorrencia aluguel(const char* historico) {
        recorrencias::Recorrencia r;
        r.conta = 1;
        r.contato = 2;
        r.categoria = 1;
        r.historico = historico;
        r.valor = vb::Currency::from_scaled(15000000);
        r.serie.inicio = vencimentos::dia_de(2027, 1, 5);
        return r;
    }
    // The small windows that take a date or an amount run their own loops, so what the person
    // does in them comes from a timer: each new one's offered text goes to `ofertas`, then
    // `acao` (given how many came so far) types in it, and Enter confirms. The timer's id.
    win::UINT_PTR responder_campos(std::vector<std::string>& ofertas, std::function<void(std::size_t)> acao) {
        return win::SetTimer(win::HWND(), 0, 400, [this, &ofertas, acao](win::HWND, win::UINT, win::UINT_PTR, win::DWORD) {
            vb::Form* janela = nullptr;
            for (vb::Form* f : vb::Forms())
                if (f->Name() == "FPerguntaCampo" && f->loaded() && f->Visible()) janela = f;
            if (!janela || win::GetActiveWindow() != janela->hWnd()) return;
            if (std::find(vistas_.begin(), vistas_.end(), janela->hWnd()) != vistas_.end()) return;
            vistas_.push_back(janela->hWnd());
            auto* valor = dynamic_cast<pelisk::USTextBoxEx*>(janela->controls().find("txtValor"));
            auto* data = dynamic_cast<pelisk::USTextBoxEx*>(janela->controls().find("txtData"));
            ofertas.push_back(valor && valor->Visible() ? valor->Text() : data ? data->Text() : std::string());
            if (acao) acao(ofertas.size());
            t::xdo("key Return");
        });
    }
    std::vector<win::HWND> vistas_;
};

TEST_F(RecorrenciasXvfb, ARecurringExpenseFilledByTabAndTypingIsSaved) {
    sql("INSERT INTO tbl_etiquetas (C_NOME) VALUES ('escritório')");
    FLanDespesasR& f = FLanDespesasR::Obter();
    f.Show();
    t::settle(400);
    na_tela(f);
    foto("recorrente_0_aberto.png");
    EXPECT_EQ(com_teclado(f), "txtConta");
    tecla("Tab");
    EXPECT_EQ(com_teclado(f), "txtContato");
    tecla("Down");
    tecla("Tab");
    EXPECT_EQ(com_teclado(f), "txtCategoria");
    tecla("Down");
    tecla("Tab");
    EXPECT_EQ(com_teclado(f), "txtHistorico");
    digitar("Aluguel da sala");
    tecla("Tab");
    digitar("NF 7");
    tecla("Tab");
    EXPECT_EQ(com_teclado(f), "txtValor");
    tecla("ctrl+a");
    // A minus where the amount takes none: refused with the box's balloon while the digits go in.
    tecla("minus");
    digitar("1.500,00");
    {
        auto& v = ctl<pelisk::USTextBoxEx>(f, "txtValor");
        EXPECT_EQ(v.Text(), "1.500,00");
        ASSERT_NE(v.refusal_tip(), nullptr);
        EXPECT_TRUE(win::tooltip_showing(v.refusal_tip()->tip_window()));
        EXPECT_EQ(win::tooltip_text(v.refusal_tip()->tip_window()), "Este campo não aceita valores negativos.");
        foto("recorrente_0_sinal_recusado.png");
    }
    tecla("Tab");
    EXPECT_EQ(com_teclado(f), "txtLinhaDigitavel");
    // A wrong check digit in field 1: the balloon names it.
    digitar("00190.00008 02222.333342 44455.556603 1 16670000123456");
    EXPECT_TRUE(UltimoBalao().visivel);
    EXPECT_EQ(UltimoBalao().controle, "txtLinhaDigitavel");
    EXPECT_NE(UltimoBalao().mensagem.find("campo 1"), std::string::npos) << UltimoBalao().mensagem;
    foto("recorrente_1_digito_errado.png");
    tecla("ctrl+a");
    tecla("BackSpace");
    digitar(BoletoBancario);
    EXPECT_FALSE(UltimoBalao().visivel);
    // The amount typed first is the person's: replaced only after asking (answered Sim).
    ASSERT_EQ(mensagens_.size(), 1u);
    EXPECT_NE(mensagens_[0].prompt.find("substituir o valor R$ 1.500,00"), std::string::npos) << mensagens_[0].prompt;
    auto& valor = ctl<pelisk::USTextBoxEx>(f, "txtValor");
    EXPECT_EQ(valor.Amount().value, vb::Currency::from_scaled(12345600));
    EXPECT_EQ(ctl<pelisk::USTextBoxEx>(f, "txtInicio").Text(), "21/12/2026");
    foto("recorrente_2_boleto_lido.png");
    // The Pix code comes after the boleto's line, left empty here.
    for (const char* proximo :
         {"txtPix", "btnImagemCodigo", "chkVariavel", "txtInicio", "txtPeriodo", "txtIntervalo", "txtDia", "txtAjuste", "txtFim"}) {
        tecla("Tab");
        EXPECT_EQ(com_teclado(f), proximo);
    }
    tecla("Down");
    tecla("Down");
    EXPECT_EQ(ctl<pelisk::USComboBox>(f, "txtFim").ListIndex(), 2);
    tecla("Tab");
    EXPECT_EQ(com_teclado(f), "txtQuantidade") << "the date of the end is passed over";
    digitar("3");
    tecla("Tab");
    // The tags, beside the end: a stored one completed as it is typed, a new one after it.
    EXPECT_EQ(com_teclado(f), "txtEtiquetas");
    {
        auto& caixa = ctl<pelisk::USTextBoxEx>(f, "txtEtiquetas");
        digitar("escr");
        EXPECT_EQ(caixa.Text(), "escritório");
        EXPECT_EQ(caixa.SelText(), "itório");
        tecla("comma");
        digitar("sala 3");
        EXPECT_EQ(caixa.Text(), "escritório, sala 3");
    }
    foto("recorrente_3_preenchido.png");
    tecla("Tab");
    EXPECT_EQ(com_teclado(f), "txtLembrete");
    for (const char* proximo : {"txtHorizonte", "chkDebito", "USBtn(0)"}) {
        tecla("Tab");
        EXPECT_EQ(com_teclado(f), proximo);
    }
    tecla("Return");
    t::settle(400);
    EXPECT_EQ(mensagens_.size(), 3u);
    EXPECT_FALSE(f.loaded());
    EXPECT_EQ(linhas("SELECT d.C_DATA, d.C_NUMERO_DOCUMENTO, d.C_HISTORICO, d.C_VALOR FROM tbl_financeiro_comp d "
                     "ORDER BY d.C_DATA"),
              (std::vector<std::vector<std::string>>{{"2026-12-21", "NF 7", "Aluguel da sala", "1234.56"},
                                                     {"2027-01-21", "NF 7", "Aluguel da sala", "1234.56"},
                                                     {"2027-02-22", "NF 7", "Aluguel da sala", "1234.56"}}));
    // Down on the contact chose the supplier, on the category the one after the first.
    EXPECT_EQ(linhas("SELECT C_CODCON, C_CODCAT FROM tbl_recorrencias"), (std::vector<std::vector<std::string>>{{"2", "2"}}));
    // Each bill carries the tags typed.
    EXPECT_EQ(linhas("SELECT d.C_DATA, GROUP_CONCAT(e.C_NOME ORDER BY e.C_NOME) FROM tbl_financeiro_comp d JOIN "
                     "tbl_financeiro_etiquetas l ON l.C_CODFIN = d.C_CODFIN JOIN tbl_etiquetas e ON e.C_CODETQ = l.C_CODETQ "
                     "GROUP BY d.C_DATA ORDER BY d.C_DATA"),
              (std::vector<std::vector<std::string>>{{"2026-12-21", "escritório,sala 3"},
                                                     {"2027-01-21", "escritório,sala 3"},
                                                     {"2027-02-22", "escritório,sala 3"}}));
}

// How many months ahead and the automatic debit, set by the keyboard: the series keeps both, and
// makes that many months of bills.
TEST_F(RecorrenciasXvfb, TheHorizonAndTheAutomaticDebitAreSetByTheKeyboard) {
    FLanDespesasR& f = FLanDespesasR::Obter();
    f.Show();
    t::settle(400);
    na_tela(f);
    tecla("Tab");
    tecla("Tab");
    tecla("Tab");
    EXPECT_EQ(com_teclado(f), "txtHistorico");
    digitar("Conta de luz");
    tecla("Tab");
    tecla("Tab");
    EXPECT_EQ(com_teclado(f), "txtValor");
    tecla("ctrl+a");
    digitar("210,00");
    // Past the boleto's line, the Pix code, "Imagem..." and the variable amount.
    for (int i = 0; i < 5; ++i) tecla("Tab");
    EXPECT_EQ(com_teclado(f), "txtInicio");
    tecla("ctrl+a");
    digitar("20/12/2026");
    for (int i = 0; i < 7 && com_teclado(f) != "txtLembrete"; ++i) tecla("Tab");
    ASSERT_EQ(com_teclado(f), "txtLembrete");
    EXPECT_EQ(ctl<pelisk::USTextBoxEx>(f, "txtHorizonte").Text(), "12") << "a year ahead unless told";
    tecla("Tab");
    EXPECT_EQ(com_teclado(f), "txtHorizonte");
    // Past the bound: refused with the box's balloon, nothing saved.
    tecla("ctrl+a");
    digitar("61");
    tecla("Tab");
    EXPECT_EQ(com_teclado(f), "chkDebito");
    tecla("space");
    foto("recorrente_horizonte_debito.png");
    tecla("Tab");
    EXPECT_EQ(com_teclado(f), "USBtn(0)");
    tecla("Return");
    t::settle(300);
    EXPECT_TRUE(UltimoBalao().visivel);
    EXPECT_EQ(UltimoBalao().controle, "txtHorizonte");
    EXPECT_EQ(contar("tbl_recorrencias"), 0);
    tecla("ctrl+a");
    digitar("3");
    for (int i = 0; i < 3 && com_teclado(f) != "USBtn(0)"; ++i) tecla("Tab");
    ASSERT_EQ(com_teclado(f), "USBtn(0)");
    tecla("Return");
    t::settle(400);
    EXPECT_FALSE(f.loaded());
    EXPECT_EQ(linhas("SELECT C_HORIZONTE, C_DEBITO_AUTOMATICO FROM tbl_recorrencias"),
              (std::vector<std::vector<std::string>>{{"3", "1"}}));
    // Today is 16/12/2026: three months ahead reach 16/03/2027.
    EXPECT_EQ(linhas("SELECT C_DATA, C_CONCLUIDO FROM tbl_financeiro_comp ORDER BY C_DATA"),
              (std::vector<std::vector<std::string>>{{"2026-12-21", "0"}, {"2027-01-20", "0"}, {"2027-02-22", "0"}}));
}

// A bill's QR code read from a picture by the keyboard: "Imagem..." comes by Tab after the Pix
// box, on the screen beside it, and the space bar opens the file dialog (answered by the test);
// Alt+M does the same from anywhere in the form. The paste keys in the Pix box read the
// clipboard's picture: a damaged one, one without a code and an empty clipboard leave the box
// as it was and say why, and a QR code fills the form as the one chosen did.
TEST_F(RecorrenciasXvfb, ABillsCodeIsReadFromAPictureByTheKeyboard) {
    sql("INSERT INTO tbl_contatos (C_CODCON, C_NOME, C_GRUPO, C_EMAIL1) VALUES (70, 'Escola Exemplo', 2, "
        "'escola@example.com')");
    const std::string codigo = PixEstatico("escola@example.com", "ESCOLA EXEMPLO", "480.00", "MENSALIDADE");
    const std::string png = PngDoQr(codigo);
    ImagensEscolhidas imagens;
    imagens.escolhido = imagens.gravar("qr.png", std::vector<std::uint8_t>(png.begin(), png.end()));
    FLanDespesasR& f = FLanDespesasR::Obter();
    f.Show();
    t::settle(400);
    na_tela(f);
    auto& pix = ctl<pelisk::USTextBoxEx>(f, "txtPix");
    auto& valor = ctl<pelisk::USTextBoxEx>(f, "txtValor");
    auto& contato = ctl<pelisk::USComboBox>(f, "txtContato");
    auto& botao = ctl<pelisk::USButton>(f, "btnImagemCodigo");
    {
        win::RECT janela{}, caixa{}, r{};
        win::GetWindowRect(f.hWnd(), &janela);
        win::GetWindowRect(pix.hWnd(), &caixa);
        win::GetWindowRect(botao.hWnd(), &r);
        EXPECT_TRUE(botao.Visible());
        EXPECT_GT(r.left, caixa.right) << "beside the Pix box, not over it";
        EXPECT_TRUE(r.top < caixa.bottom && r.bottom > caixa.top) << "on the Pix box's row";
        EXPECT_LE(r.right, janela.right);
        EXPECT_LE(r.bottom, janela.bottom);
    }
    ASSERT_NO_FATAL_FAILURE(imagem_pelo_teclado(f, "recorrente_pix_imagem_0_botao.png"));
    EXPECT_EQ(imagens.pedidos, 1);
    EXPECT_EQ(pix.Text(), codigo);
    EXPECT_EQ(valor.Amount().value, vb::Currency::from_scaled(4800000));
    EXPECT_EQ(contato.CurrentItemData(), 70);
    EXPECT_FALSE(UltimoBalao().visivel) << UltimoBalao().mensagem;
    foto("recorrente_pix_imagem_1_lida.png");

    // Alt+M from another box: the same dialog.
    ctl<pelisk::USTextBoxEx>(f, "txtHistorico").SetFocus();
    ASSERT_TRUE(t::pump_until([&] { return com_teclado(f) == "txtHistorico"; }, 5000)) << com_teclado(f);
    pix.Text("");
    tecla("alt+m");
    t::settle(300);
    EXPECT_EQ(imagens.pedidos, 2);
    EXPECT_EQ(pix.Text(), codigo);

    pix.Text("");
    valor.Text("0,00");
    pix.SetFocus();
    ASSERT_TRUE(t::pump_until([&] { return com_teclado(f) == "txtPix"; }, 5000)) << com_teclado(f);
    ASSERT_NO_FATAL_FAILURE(colar_imagens(pix, png, codigo, [&] { EXPECT_EQ(valor.Text(), "0,00"); }));
    EXPECT_EQ(valor.Amount().value, vb::Currency::from_scaled(4800000));
    EXPECT_EQ(contato.CurrentItemData(), 70);
    foto("recorrente_pix_imagem_2_colada.png");
    f.LimparCampos();
    f.Unload();
}

TEST_F(RecorrenciasXvfb, AHolidayTypedAndSavedByTheKeyboardAndEscapeCloses) {
    FCadFeriados::Mostrar();
    FCadFeriados& f = *FCadFeriados::Instancia();
    t::settle(400);
    na_tela(f);
    EXPECT_EQ(com_teclado(f), "txtNome");
    digitar("Feriado municipal");
    tecla("Tab");
    EXPECT_EQ(com_teclado(f), "txtData");
    digitar("2501");
    foto("feriados_0_digitado.png");
    tecla("Return");  // Enter walks as Tab does
    tecla("Tab");
    tecla("Tab");
    tecla("Tab");
    tecla("Tab");
    EXPECT_EQ(com_teclado(f), "USBtn(1)");
    tecla("Return");
    t::settle(300);
    EXPECT_EQ(linhas("SELECT C_ANO, C_MES, C_DIA, C_NOME FROM tbl_feriados"),
              (std::vector<std::vector<std::string>>{{"0", "1", "25", "Feriado municipal"}}));
    foto("feriados_1_salvo.png");
    f.Unload();
}

// "Contas recorrentes" by the keyboard alone: the list has the keyboard, the buttons' letters
// skip, postpone (the date typed in its own small window), pause and resume the chosen series,
// Enter opens its next bill, Esc leaves.
TEST_F(RecorrenciasXvfb, TheSeriesListByTheKeyboard) {
    // The bills' own buttons, as the program sets them at start.
    InstalarRecorrencias();
    InstalarAcoesDeRecorrencia();
    recorrencias::Recorrencia r = aluguel("Aluguel");
    recorrencias::CriarRecorrencia(r, vencimentos::dia_de(2026, 12, 16));
    r.historico = "Internet";
    r.contato.reset();
    r.serie.periodo = vencimentos::Periodo::Semanal;
    r.serie.intervalo = 2;
    r.serie.inicio = vencimentos::dia_de(2026, 12, 18);
    recorrencias::CriarRecorrencia(r, vencimentos::dia_de(2026, 12, 16));
    FContasRecorrentes::Mostrar();
    FContasRecorrentes& l = *FContasRecorrentes::Instancia();
    t::settle(400);
    na_tela(l);
    auto& g = l.Grid();
    ASSERT_EQ(g.ListCount(), 2);
    EXPECT_EQ(com_teclado(l), "GridRecorrencias");
    foto("contas_recorrentes_0_lista.png");
    // The arrows choose the series: the rent below, the internet (of no contact) above.
    tecla("Down");
    EXPECT_EQ(g.CellText(g.Row(), 1), "Fornecedor Dois");
    tecla("Up");
    const std::int32_t linha = g.Row();
    ASSERT_EQ(g.CellText(linha, 1), "Internet");
    EXPECT_EQ(g.CellText(linha, 5), "18/12/2026");
    // Pular and Adiar ask in a small window of their own which bill (the next one offered: Enter
    // takes it), then Adiar the day; each window runs its own loop, so what the person does in it
    // comes from a timer: Enter, or the keys `teclas` before it.
    std::vector<std::string> janelas;  // the date each window offered
    const win::UINT_PTR relogio = responder_campos(janelas, [this](std::size_t n) {
        if (n != 3) return;
        foto("contas_recorrentes_1_adiar.png");
        t::xdo("key ctrl+a");
        t::xdo("type --delay 40 '08012027'");
    });
    tecla("alt+l");  // Pular: the next one, its question answered Sim
    ASSERT_TRUE(t::pump_until([&] { return g.CellText(g.Row(), 5) == "04/01/2027"; }, 20000)) << g.CellText(g.Row(), 5);
    ASSERT_EQ(janelas.size(), 1u);
    EXPECT_EQ(janelas[0].substr(0, 10), "18/12/2026") << "the next one is offered";
    tecla("alt+d");
    ASSERT_TRUE(t::pump_until([&] { return janelas.size() == 3 && g.CellText(g.Row(), 5) == "08/01/2027"; }, 20000))
        << g.CellText(g.Row(), 5);
    EXPECT_EQ(janelas[1].substr(0, 10), "04/01/2027");
    EXPECT_EQ(janelas[2].substr(0, 10), "05/01/2027") << "the day after it offered";
    win::KillTimer(win::HWND(), relogio);
    tecla("alt+p");
    t::settle(300);
    EXPECT_EQ(g.CellText(g.Row(), 5), "Pausada");
    foto("contas_recorrentes_2_pausada.png");
    tecla("alt+r");
    t::settle(300);
    EXPECT_EQ(g.CellText(g.Row(), 5), "08/01/2027");
    // Enter on the list: the next bill in its form.
    l.Grid().SetFocus();
    ASSERT_TRUE(t::pump_until([&] { return com_teclado(l) == "GridRecorrencias"; }, 5000));
    tecla("Return");
    ASSERT_TRUE(t::pump_until([] { return FLanDespesasS::Instancia() && FLanDespesasS::Instancia()->loaded(); }, 10000));
    FLanDespesasS& conta = *FLanDespesasS::Instancia();
    t::settle(400);
    EXPECT_EQ(ctl<pelisk::USTextBoxEx>(conta, "txtData").Text(), "08/01/2027");
    EXPECT_TRUE(ctl<pelisk::USButton>(conta, "btnAdiar").Visible());
    foto("contas_recorrentes_3_conta.png");
    conta.Unload();
    t::settle(300);
    auto na_lista = [&] {
        win::SetActiveWindow(l.hWnd());
        l.Grid().SetFocus();
        return t::pump_until([&] { return com_teclado(l) == "GridRecorrencias"; }, 5000);
    };
    ASSERT_TRUE(na_lista());
    // Editar: the rent in the recurring form, from its next due date; left by Esc untouched,
    // it asks nothing.
    tecla("Down");
    ASSERT_EQ(g.CellText(g.Row(), 1), "Fornecedor Dois");
    tecla("alt+e");
    ASSERT_TRUE(t::pump_until([] { return FLanDespesasR::Instancia() && FLanDespesasR::Instancia()->Visible(); }, 10000));
    FLanDespesasR& serie = *FLanDespesasR::Instancia();
    t::settle(400);
    na_tela(serie);
    EXPECT_EQ(ctl<pelisk::USTextBoxEx>(serie, "txtValor").Text(), "1.500,00");
    EXPECT_EQ(ctl<pelisk::USTextBoxEx>(serie, "txtInicio").Text(), "05/01/2027");
    foto("contas_recorrentes_4_editar.png");
    ASSERT_TRUE(t::pump_until([&] { return com_teclado(serie) == "txtConta"; }, 5000)) << com_teclado(serie);
    tecla("Escape");
    ASSERT_TRUE(t::pump_until([] { return !FLanDespesasR::Instancia() || !FLanDespesasR::Instancia()->loaded(); }, 10000))
        << (mensagens_.empty() ? std::string() : mensagens_.back().prompt);
    EXPECT_EQ(mensagens_.size(), 3u) << "nothing typed, nothing asked";
    ASSERT_TRUE(na_lista());
    // Encerrar, its question answered Sim: the rent had no bill due by today, so nothing of it
    // is left and it leaves the list.
    ASSERT_EQ(g.CellText(g.Row(), 1), "Fornecedor Dois");
    tecla("alt+n");
    ASSERT_TRUE(t::pump_until([&] { return g.ListCount() == 1; }, 10000));
    EXPECT_EQ(g.CellText(0, 1), "Internet");
    foto("contas_recorrentes_5_encerrada.png");
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM tbl_financeiro_comp d JOIN tbl_recorrencias_ocorrencias o ON o.C_CODFIN = "
                     "d.C_CODFIN JOIN tbl_recorrencias r ON r.C_CODREC = o.C_CODREC WHERE r.C_HISTORICO = 'Aluguel'")[0][0],
              "0")
        << "its open bills after today went";
    ASSERT_TRUE(na_lista());
    tecla("Escape");
    t::settle(300);
    EXPECT_FALSE(FContasRecorrentes::Carregado());
    EXPECT_EQ(mensagens_.size(), 4u) << "Pular, Pausar, Retomar and Encerrar asked";
}

// Two rents of one landlord told apart by their descriptions, a transfer's kind whole; Adiar to
// a Saturday by the keyboard is told and takes the Monday (Sim); the amount paid of a bill of
// variable amount is offered with its cents.
TEST_F(RecorrenciasXvfb, TheListTellsTwoRentsApartAndAPostponementToASaturdayIsTold) {
    InstalarRecorrencias();
    InstalarAcoesDeRecorrencia();
    recorrencias::Recorrencia r = aluguel("Aluguel apartamento 101");
    const std::int32_t apartamento = recorrencias::CriarRecorrencia(r, vencimentos::dia_de(2026, 12, 16));
    r.historico = "Aluguel da garagem";
    r.valor = vb::Currency::from_scaled(2500000);
    recorrencias::CriarRecorrencia(r, vencimentos::dia_de(2026, 12, 16));
    recorrencias::Recorrencia t2;
    t2.tipo = 2;
    t2.conta = 1;
    t2.conta_destino = 4;
    t2.historico = "Poupança do mês";
    t2.valor = vb::Currency::from_scaled(2500000);
    t2.valor_variavel = true;
    t2.serie.inicio = vencimentos::dia_de(2026, 12, 21);
    recorrencias::CriarRecorrencia(t2, vencimentos::dia_de(2026, 12, 16));
    FContasRecorrentes::Mostrar();
    FContasRecorrentes& l = *FContasRecorrentes::Instancia();
    t::settle(400);
    na_tela(l);
    auto& g = l.Grid();
    ASSERT_EQ(g.ListCount(), 3);
    std::vector<std::string> descricoes;
    for (int i = 0; i < 3; ++i) descricoes.push_back(g.CellText(i, 0) + "|" + g.CellText(i, 7));
    std::sort(descricoes.begin(), descricoes.end());
    EXPECT_EQ(descricoes, (std::vector<std::string>{"Despesa|Aluguel apartamento 101", "Despesa|Aluguel da garagem",
                                                    "Transferência|Poupança do mês"}));
    foto("contas_recorrentes_6_dois_alugueis.png");

    std::vector<std::string> ofertas;
    const win::UINT_PTR relogio = responder_campos(ofertas, [this](std::size_t n) {
        if (n == 2) {
            foto("contas_recorrentes_7_adiar_sabado.png");
            t::xdo("key ctrl+a");
            t::xdo("type --delay 40 '09012027'");
        }
        if (n == 3) foto("contas_recorrentes_8_valor_pago.png");
    });
    l.Selecionar(apartamento);
    l.Grid().SetFocus();
    ASSERT_TRUE(t::pump_until([&] { return com_teclado(l) == "GridRecorrencias"; }, 5000));
    mensagens_.clear();
    // Sim to the question of the day without banking.
    vb::set_msgbox_hook([this](const vb::MsgBoxRequest& r) {
        mensagens_.push_back(r);
        return vb::vbYes;
    });
    tecla("alt+d");
    ASSERT_TRUE(t::pump_until([&] { return ofertas.size() == 2 && g.CellText(g.Row(), 5) == "11/01/2027"; }, 20000))
        << g.CellText(g.Row(), 5);
    EXPECT_EQ(ofertas, (std::vector<std::string>{"05/01/2027", "06/01/2027"}));
    ASSERT_EQ(mensagens_.size(), 1u);
    EXPECT_NE(mensagens_[0].prompt.find("09/01/2027 não tem expediente bancário (sábado), e esta recorrência adia para o "
                                        "próximo dia útil. Você deseja adiar o vencimento para 11/01/2027?"),
              std::string::npos)
        << mensagens_[0].prompt;

    // The transfer's bill of 21/12 paid: its amount asked, offered as an amount box shows one.
    const std::int32_t comp = std::stoi(linhas("SELECT C_CODFIN_COMP FROM tbl_financeiro_comp WHERE C_DATA = '2026-12-21'")[0][0]);
    const auto pagos = PerguntarValoresPagos({comp}, &l);
    ASSERT_TRUE(pagos);
    ASSERT_EQ(ofertas.size(), 3u);
    EXPECT_EQ(ofertas[2], "250,00");
    EXPECT_EQ(pagos->at(comp), vb::Currency::from_scaled(2500000));
    win::KillTimer(win::HWND(), relogio);
    l.Unload();
}

// Semanal and Quinzenal chosen by the keyboard after the first due date typed (a Tuesday): the
// weekday is the date's, the date is the first bill, and so it is saved.
TEST_F(RecorrenciasXvfb, AWeeklySeriesTypedByTheKeyboardBeginsOnItsFirstDueDate) {
    FLanDespesasR& f = FLanDespesasR::Obter();
    f.Show();
    t::settle(400);
    na_tela(f);
    ctl<pelisk::USComboBox>(f, "txtContato").ListIndex(1);
    ctl<pelisk::USComboBox>(f, "txtCategoria").ListIndex(0);
    ctl<pelisk::USTextBoxEx>(f, "txtHistorico").Text("Diarista");
    ctl<pelisk::USTextBoxEx>(f, "txtValor").Text("150,00");
    auto& inicio = ctl<pelisk::USTextBoxEx>(f, "txtInicio");
    win::SetFocus(inicio.vb::Control::hWnd());
    ASSERT_TRUE(t::pump_until([&] { return com_teclado(f) == "txtInicio"; }, 5000)) << com_teclado(f);
    tecla("ctrl+a");
    digitar("05012027");
    tecla("Tab");
    EXPECT_EQ(com_teclado(f), "txtPeriodo");
    tecla("Down");
    tecla("Down");
    t::settle(400);
    auto& semana = ctl<pelisk::USComboBox>(f, "txtDiaSemana");
    EXPECT_EQ(ctl<pelisk::USComboBox>(f, "txtPeriodo").Text(), "Semanal");
    EXPECT_EQ(semana.Text(), "Terça-feira");
    auto previa = f.Campos().previa();
    ASSERT_GE(previa.size(), 2u);
    EXPECT_EQ(previa[0].substr(0, 10), "05/01/2027");
    EXPECT_EQ(previa[1].substr(0, 10), "12/01/2027");
    foto("recorrente_4_semanal.png");
    tecla("Down");
    t::settle(400);
    EXPECT_EQ(ctl<pelisk::USComboBox>(f, "txtPeriodo").Text(), "Quinzenal");
    EXPECT_EQ(semana.Text(), "Terça-feira");
    previa = f.Campos().previa();
    ASSERT_GE(previa.size(), 2u);
    EXPECT_EQ(previa[0].substr(0, 10), "05/01/2027");
    EXPECT_EQ(previa[1].substr(0, 10), "19/01/2027");
    foto("recorrente_5_quinzenal.png");
    win::SetFocus(ctl<pelisk::USButton>(f, "USBtn", 0).vb::Control::hWnd());
    ASSERT_TRUE(t::pump_until([&] { return com_teclado(f) == "USBtn(0)"; }, 5000)) << com_teclado(f);
    tecla("Return");
    ASSERT_TRUE(t::pump_until([&] { return !f.loaded(); }, 10000))
        << (mensagens_.empty() ? std::string() : mensagens_.back().prompt);
    EXPECT_EQ(linhas("SELECT C_DIA_DA_SEMANA, C_INTERVALO FROM tbl_recorrencias"),
              (std::vector<std::vector<std::string>>{{"2", "2"}}));
    EXPECT_EQ(linhas("SELECT MIN(C_DATA) FROM tbl_financeiro_comp"), (std::vector<std::vector<std::string>>{{"2027-01-05"}}));
}

// August's rent opened from the main list, its boleto's line typed and Salvar pressed by the
// keyboard, "Somente este": the bar code is stored with August's bill and the line is there when
// the bill is opened again.
TEST_F(RecorrenciasXvfb, ABoletoTypedIntoAugustsRentByTheKeyboardIsKept) {
    InstalarRecorrencias();
    InstalarAcoesDeRecorrencia();
    recorrencias::Recorrencia r = aluguel("Aluguel");
    r.valor = vb::Currency::from_scaled(20000000);
    recorrencias::CriarRecorrencia(r, vencimentos::dia_de(2026, 12, 16));
    const std::string barras = BarrasDeBoleto(200000, vencimentos::dia_de(2027, 8, 5), 805);
    const auto agosto = [&] {
        return std::stoi(linhas("SELECT C_CODFIN FROM tbl_financeiro_comp WHERE MONTH(C_DATA) = 8")[0][0]);
    };
    vb::set_msgbox_hook([this](const vb::MsgBoxRequest& r) {
        mensagens_.push_back(r);
        return vb::vbYes;  // "Somente este", and Sim to any other question
    });
    FLanDespesasS& f = FLanDespesasS::Obter();
    f.CarregarTbl(agosto(), true, nullptr);
    t::settle(400);
    na_tela(f);
    auto& linha = ctl<pelisk::USTextBoxEx>(f, "txtLinhaDigitavel");
    win::SetFocus(linha.vb::Control::hWnd());
    ASSERT_TRUE(t::pump_until([&] { return com_teclado(f) == "txtLinhaDigitavel"; }, 5000)) << com_teclado(f);
    digitar(vencimentos::linha_do_codigo_de_barras(barras));
    EXPECT_EQ(ctl<pelisk::USTextBoxEx>(f, "txtValor").Text(), "2.000,00");
    foto("boleto_agosto_0_digitado.png");
    tecla("alt+s");
    ASSERT_TRUE(t::pump_until([&] { return !f.loaded(); }, 10000))
        << (mensagens_.empty() ? std::string() : mensagens_.back().prompt);
    bool escopo = false;
    for (const auto& m : mensagens_) escopo = escopo || m.prompt.find("vencimentos de um lançamento recorrente") != std::string::npos;
    EXPECT_TRUE(escopo);
    EXPECT_EQ(linhas("SELECT C_DATA, C_CODIGO_BARRAS FROM tbl_financeiro_comp WHERE C_CODIGO_BARRAS IS NOT NULL"),
              (std::vector<std::vector<std::string>>{{"2027-08-05", barras}}));
    FLanDespesasS& g = FLanDespesasS::Obter();
    g.Show();
    g.CarregarTbl(agosto(), false, nullptr);
    t::settle(400);
    EXPECT_EQ(vencimentos::digitos_do_boleto(ctl<pelisk::USTextBoxEx>(g, "txtLinhaDigitavel").Text()),
              vencimentos::digitos_do_boleto(vencimentos::linha_do_codigo_de_barras(barras)));
    foto("boleto_agosto_1_reaberto.png");
    g.Unload();
}

// A late rent paid from its small window by the keyboard alone: today offered, the amount typed
// over the bill's, the account chosen with Down, Enter; the row paid so in the books. Esc on a
// second one leaves it open.
TEST_F(RecorrenciasXvfb, ALateBillIsPaidFromItsWindowByTheKeyboard) {
    recorrencias::Recorrencia r = aluguel("Aluguel atrasado");
    r.serie.inicio = vencimentos::dia_de(2026, 11, 5);
    const recorrencias::Dia hoje = vencimentos::dia_de(2026, 12, 16);
    const std::int32_t cod = recorrencias::CriarRecorrencia(r, hoje);
    const auto comp = [&](int numero) {
        return linhas("SELECT d.C_CODFIN_COMP FROM tbl_recorrencias_ocorrencias o JOIN tbl_financeiro_comp d ON "
                      "d.C_CODFIN = o.C_CODFIN WHERE o.C_CODREC = " + std::to_string(cod) + " AND o.C_NUMERO = " +
                      std::to_string(numero))[0][0];
    };
    const auto v = LerVencimentoAtrasado(std::stoi(comp(1)), hoje);
    ASSERT_TRUE(v);
    EXPECT_FALSE(LerVencimentoAtrasado(std::stoi(comp(3)), hoje)) << "due in January: not late";
    std::string oferta, conta_oferecida;
    bool na_tela = false;
    const win::UINT_PTR timer = win::SetTimer(win::HWND(), 0, 400, [&](win::HWND, win::UINT, win::UINT_PTR id, win::DWORD) {
        vb::Form* janela = nullptr;
        for (vb::Form* f : vb::Forms())
            if (f->Name() == "FPagarVencimento" && f->loaded() && f->Visible()) janela = f;
        if (!janela || win::GetActiveWindow() != janela->hWnd()) return;
        win::KillTimer(win::HWND(), id);
        na_tela = true;
        win::RECT rc{};
        win::GetWindowRect(janela->hWnd(), &rc);
        na_tela = rc.left >= 0 && rc.top >= 0 && rc.right <= 1024 && rc.bottom <= 600;
        oferta = dynamic_cast<pelisk::USTextBoxEx&>(janela->controls().Item("txtData")).Text();
        conta_oferecida = dynamic_cast<pelisk::USComboBox&>(janela->controls().Item("cmbConta")).Text();
        foto("pagar_vencimento_0_aberto.png");
        EXPECT_EQ(com_teclado(*janela), "txtData");
        tecla("Tab");
        tecla("ctrl+a");
        digitar("1.499,90");
        tecla("Tab");
        EXPECT_EQ(com_teclado(*janela), "cmbConta");
        tecla("Down");
        foto("pagar_vencimento_1_digitado.png");
        tecla("Return");
    });
    EXPECT_TRUE(PagarVencimentoAtrasado(*v, hoje, nullptr));
    win::KillTimer(win::HWND(), timer);
    EXPECT_TRUE(na_tela);
    EXPECT_EQ(oferta, "16/12/2026");
    EXPECT_FALSE(conta_oferecida.empty());
    EXPECT_EQ(linhas("SELECT CONCAT_WS('|', d.C_CONCLUIDO, d.C_DATA, d.C_VALOR, f.C_CODCTA <> 1) FROM tbl_financeiro_comp d "
                     "JOIN tbl_financeiro f ON f.C_CODFIN = d.C_CODFIN WHERE d.C_CODFIN_COMP = " + comp(1))[0][0],
              "1|2026-12-16|1499.90|1");

    // December's: Esc leaves it open.
    const auto dez = LerVencimentoAtrasado(std::stoi(comp(2)), hoje);
    ASSERT_TRUE(dez);
    const win::UINT_PTR esc = win::SetTimer(win::HWND(), 0, 400, [&](win::HWND, win::UINT, win::UINT_PTR id, win::DWORD) {
        for (vb::Form* f : vb::Forms())
            if (f->Name() == "FPagarVencimento" && f->loaded() && f->Visible() && win::GetActiveWindow() == f->hWnd()) {
                win::KillTimer(win::HWND(), id);
                tecla("Escape");
            }
    });
    EXPECT_FALSE(PagarVencimentoAtrasado(*dez, hoje, nullptr));
    win::KillTimer(win::HWND(), esc);
    EXPECT_EQ(linhas("SELECT C_CONCLUIDO FROM tbl_financeiro_comp WHERE C_CODFIN_COMP = " + comp(2))[0][0], "0");
}


// A condomínio split by the keyboard from the recurring form: Alt+E opens the split window over
// the amount typed, the parts typed there (the category found by part of its name), "O
// restante", OK, then Alt+S saves the series, whose every bill is told in those parts.
TEST_F(RecorrenciasXvfb, ASplitSeriesTypedByTheKeyboardSplitsEachBill) {
    sql("INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO) VALUES (10, 'Portaria')");
    FLanDespesasR& f = FLanDespesasR::Obter();
    f.Show();
    t::settle(400);
    setItemIndexByData(ctl<pelisk::USComboBox>(f, "txtCategoria"), 1);
    na_tela(f);
    ctl<pelisk::USTextBoxEx>(f, "txtHistorico").SetFocus();
    ASSERT_TRUE(t::pump_until([&] { return com_teclado(f) == "txtHistorico"; }, 5000)) << com_teclado(f);
    digitar("Condominio");
    tecla("Tab");
    tecla("Tab");
    ASSERT_EQ(com_teclado(f), "txtValor");
    tecla("ctrl+a");
    digitar("800,00");
    bool aberta = false;
    std::string restante;
    AoMostrarModal = [&](vb::Form& janela) {
        aberta = true;
        t::settle(300);
        na_tela(janela);
        DigitarDuasPartes(janela,
                          {.valor = "650,00",
                           .observacao = "taxa",
                           .segunda = "Port",
                           .foto_restante = [&] { foto("recorrente_desdobrar_0.png"); }},
                          restante);
    };
    tecla("alt+e");
    ASSERT_TRUE(t::pump_until([&] { return aberta; }, 10000));
    AoMostrarModal = nullptr;
    t::settle(300);
    EXPECT_EQ(restante, "Restante: 0,00");
    EXPECT_EQ(ctl<pelisk::USButton>(f, "btnDesdobrar").Caption(), "D&esdobrado (2)");
    foto("recorrente_desdobrar_1.png");
    tecla("alt+s");
    t::settle(600);
    EXPECT_EQ(linhas("SELECT C_CODCAT, C_VALOR, C_OBSERVACAO FROM tbl_recorrencias_partes ORDER BY C_ORDEM"),
              (std::vector<std::vector<std::string>>{{"1", "650", "taxa"}, {"10", "150", ""}}));
    EXPECT_EQ(linhas("SELECT DISTINCT (SELECT GROUP_CONCAT(CONCAT(p.C_CODCAT, ':', p.C_VALOR) ORDER BY p.C_ORDEM) FROM "
                     "tbl_financeiro_partes p WHERE p.C_CODFIN_COMP = d.C_CODFIN_COMP) FROM tbl_financeiro_comp d"),
              (std::vector<std::vector<std::string>>{{"1:650.00,10:150.00"}}));
    if (f.loaded()) f.Unload();
}

}  // namespace
}  // namespace fintaro::testing
