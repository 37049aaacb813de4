// The Pix "copia e cola" box of the single expense form on a real X server through the sdl
// display at 1024x600, without a window manager and under openbox, by the keyboard: reached by
// Tab after the boleto's line, a damaged code pasted and its balloon, a good one pasted filling
// the contact and the amount, a dynamic one asking the amount, and the entry saved with its
// code; in the instalment form, the code goes with the row added. Without an X server they skip. PELISK_SCREENSHOTS names a folder for screenshots.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fintaro/entries/FLanParcelado.h"
#include "fintaro/entries/FLanSimples.h"
#include "fintaro/entries/entries_testing.h"
#include "fintaro/leitura_imagem/desenho_testing.h"
#include "fintaro/pix/pix_testing.h"
#include "fintaro/startup/mensagens.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "pelisk2012/lists/USComboBox.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/display/x11_clipboard_owner_testing.h"
#include "platform/user/user.h"
#include "platform/user/user_testing.h"
#include "platform/system/common_dialogs.h"
#include "platform/user/xvfb_testing.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

namespace fintaro::testing {
namespace {

namespace t = win::testing;

class PixCopiaEColaXvfb : public LancamentosXvfbTest {
protected:
    PixCopiaEColaXvfb() : LancamentosXvfbTest(vb::DateSerial(2026, 12, 16)) {}
    void SetUp() override {
        LancamentosXvfbTest::SetUp();
        // Without an X server the base skips before the books are open.
        if (IsSkipped()) return;
        EsquecerBalao();
        sql("INSERT INTO tbl_contatos (C_CODCON, C_NOME, C_GRUPO, C_EMAIL1) VALUES (70, 'Padaria Exemplo', 2, "
            "'padaria@example.com')");
    }
    void TearDown() override {
        if (auto* f = FLanDespesasS::Instancia(); f && f->loaded()) f->Unload();
        if (auto* f = FLanDespesas::Instancia(); f && f->loaded()) f->Unload();
        EsquecerBalao();
        LancamentosXvfbTest::TearDown();
    }
    void colar(const std::string& texto) {
        tecla("ctrl+a");
        tecla("BackSpace");
        win::OpenClipboard(win::HWND{});
        win::EmptyClipboard();
        win::SetClipboardText(texto);
        win::CloseClipboard();
        tecla("ctrl+v");
        t::settle(200);
    }
};

TEST_F(PixCopiaEColaXvfb, ByTheKeyboardACodePastedIsCheckedFillsContactAndAmountAndIsSaved) {
    FLanDespesasS& f = FLanDespesasS::Obter();
    f.Show();
    t::settle(400);
    auto& pix = ctl<pelisk::USTextBoxEx>(f, "txtPix");
    auto& valor = ctl<pelisk::USTextBoxEx>(f, "txtValor");
    auto& contato = ctl<pelisk::USComboBox>(f, "txtContato");
    na_tela(f);
    win::RECT r{}, janela{};
    win::GetWindowRect(f.hWnd(), &janela);
    win::GetWindowRect(pix.hWnd(), &r);
    EXPECT_LE(r.bottom, janela.bottom);
    ctl<pelisk::USTextBoxEx>(f, "txtHistorico").SetFocus();
    ASSERT_TRUE(t::pump_until([&] { return com_teclado(f) == "txtHistorico"; }, 5000)) << com_teclado(f);
    digitar("Pao e leite");
    tecla("Tab");
    tecla("Tab");
    ASSERT_EQ(com_teclado(f), "txtLinhaDigitavel");
    tecla("Tab");
    ASSERT_EQ(com_teclado(f), "txtPix") << "the Pix code comes right after the boleto's line";
    foto("pix_0_aberto.png");

    const std::string codigo = PixEstatico("padaria@example.com", "PADARIA EXEMPLO", "23.90", "CAIXA3VENDA881");
    std::string danificado = codigo;
    danificado[40] = danificado[40] == 'A' ? 'B' : 'A';
    colar(danificado);
    EXPECT_TRUE(UltimoBalao().visivel);
    EXPECT_EQ(UltimoBalao().controle, "txtPix");
    EXPECT_NE(UltimoBalao().mensagem.find("CRC"), std::string::npos) << UltimoBalao().mensagem;
    EXPECT_EQ(valor.Text(), "0,00");
    foto("pix_1_crc_errado.png");

    colar(codigo + "\n");
    EXPECT_FALSE(UltimoBalao().visivel) << UltimoBalao().mensagem;
    EXPECT_EQ(valor.Amount().value, vb::Currency::from_scaled(239000));
    EXPECT_EQ(contato.CurrentItemData(), 70);
    foto("pix_2_lido.png");
    tecla("alt+s");  // "&Salvar"
    t::settle(400);
    EXPECT_EQ(linhas("SELECT d.C_VALOR, d.C_PIX, d.C_PIX_TXID, f.C_CODCON FROM tbl_financeiro_comp d JOIN tbl_financeiro f "
                     "ON f.C_CODFIN = d.C_CODFIN"),
              (std::vector<std::vector<std::string>>{{"23.9", codigo, "CAIXA3VENDA881", "70"}}));
}

TEST_F(PixCopiaEColaXvfb, ADynamicCodeSaysSoAndTheAmountIsTyped) {
    FLanDespesasS& f = FLanDespesasS::Obter();
    f.Show();
    t::settle(400);
    ctl<pelisk::USTextBoxEx>(f, "txtPix").SetFocus();
    ASSERT_TRUE(t::pump_until([&] { return com_teclado(f) == "txtPix"; }, 5000)) << com_teclado(f);
    mensagens_.clear();
    colar(CodigoPix(CampoPix("25", "pix.example.com/qr/v2/cobv/0a1b2c"), "PADARIA EXEMPLO", "", "***"));
    ASSERT_EQ(mensagens_.size(), 1u);
    EXPECT_NE(mensagens_[0].prompt.find("Pix dinâmico"), std::string::npos) << mensagens_[0].prompt;
    t::settle(200);
    EXPECT_EQ(com_teclado(f), "txtValor") << "the amount is asked";
    tecla("ctrl+a");
    digitar("41,50");
    EXPECT_EQ(ctl<pelisk::USTextBoxEx>(f, "txtValor").Amount().value, vb::Currency::from_scaled(415000));
    foto("pix_3_dinamico.png");
}

// "Imagem..." comes by Tab after the Pix box; the space bar opens the file dialog (answered by the
// test), and the QR code of the picture chosen fills the form as a code pasted does.
TEST_F(PixCopiaEColaXvfb, ThePictureButtonIsReachedByTabAndReadsTheChosenPicture) {
    namespace d = leitura_imagem::testing;
    const std::string codigo = PixEstatico("padaria@example.com", "PADARIA EXEMPLO", "12.34", "FOTO2");
    auto qr = d::branca(360, 360);
    d::desenhar_qr(qr, codigo, 4, 40, 40);
    const auto bytes = d::como_png(qr);
    const std::filesystem::path arquivo = std::filesystem::temp_directory_path() / "fintaro_pix_xvfb_qr.png";
    std::ofstream(arquivo, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    int pedidos = 0;
    win::set_dialog_hook([&](const win::DialogRequest&) {
        ++pedidos;
        win::DialogAnswer a;
        a.accepted = true;
        a.paths = {arquivo.string()};
        return a;
    });
    FLanDespesasS& f = FLanDespesasS::Obter();
    f.Show();
    t::settle(400);
    ASSERT_NO_FATAL_FAILURE(imagem_pelo_teclado(f, "pix_4_botao_imagem.png"));
    EXPECT_EQ(pedidos, 1);
    EXPECT_EQ(ctl<pelisk::USTextBoxEx>(f, "txtPix").Text(), codigo);
    EXPECT_EQ(ctl<pelisk::USTextBoxEx>(f, "txtValor").Amount().value, vb::Currency::from_scaled(123400));
    EXPECT_EQ(ctl<pelisk::USComboBox>(f, "txtContato").CurrentItemData(), 70);
    foto("pix_5_imagem_lida.png");
    win::set_dialog_hook({});
    std::filesystem::remove(arquivo);
}

// A QR code on the clipboard's picture (a screenshot of a bank's app copied in another program)
// is read by the paste keys in the Pix box as one chosen by "Imagem..."; a damaged picture, one
// without a code and an empty clipboard leave the box as it was and say why.
TEST_F(PixCopiaEColaXvfb, APictureOnTheClipboardIsReadByThePasteKeys) {
    const std::string codigo = PixEstatico("padaria@example.com", "PADARIA EXEMPLO", "45.60", "TELA7");
    FLanDespesasS& f = FLanDespesasS::Obter();
    f.Show();
    t::settle(400);
    auto& pix = ctl<pelisk::USTextBoxEx>(f, "txtPix");
    pix.SetFocus();
    ASSERT_TRUE(t::pump_until([&] { return com_teclado(f) == "txtPix"; }, 5000)) << com_teclado(f);
    ASSERT_NO_FATAL_FAILURE(colar_imagens(pix, PngDoQr(codigo), codigo));
    EXPECT_EQ(ctl<pelisk::USTextBoxEx>(f, "txtValor").Amount().value, vb::Currency::from_scaled(456000));
    EXPECT_EQ(ctl<pelisk::USComboBox>(f, "txtContato").CurrentItemData(), 70);
    foto("pix_6_imagem_colada.png");
}

// The instalment expense form: the row's Pix box comes by Tab after the amount, a code pasted
// fills the amount and the contact, the row added by the keyboard takes the code and empties
// the box, and the save stores it with that row.
TEST_F(PixCopiaEColaXvfb, InTheInstalmentFormTheRowAddedTakesTheCode) {
    FLanDespesas& f = FLanDespesas::Obter();
    f.Show();
    t::settle(400);
    auto& pix = ctl<pelisk::USTextBoxEx>(f, "txtPix");
    auto& grade = ctl<pelisk::USFlexGrid>(f, "GridContas");
    na_tela(f);
    win::RECT r{}, janela{};
    win::GetWindowRect(f.hWnd(), &janela);
    win::GetWindowRect(pix.hWnd(), &r);
    EXPECT_LE(r.right, janela.right);
    EXPECT_LE(r.bottom, janela.bottom);
    ctl<pelisk::USComboBox>(f, "txtCategoria").ListIndex(0);
    ctl<pelisk::USTextBoxEx>(f, "txtHistorico").SetFocus();
    ASSERT_TRUE(t::pump_until([&] { return com_teclado(f) == "txtHistorico"; }, 5000)) << com_teclado(f);
    digitar("Curso 1/2");
    tecla("Tab");
    ASSERT_EQ(com_teclado(f), "txtValor");
    tecla("Tab");
    ASSERT_EQ(com_teclado(f), "txtPix") << "the row's Pix code comes after its amount, as in the single form";
    const std::string codigo = PixEstatico("padaria@example.com", "PADARIA EXEMPLO", "150.00", "CURSO1");
    colar(codigo);
    EXPECT_FALSE(UltimoBalao().visivel) << UltimoBalao().mensagem;
    EXPECT_EQ(ctl<pelisk::USTextBoxEx>(f, "txtValor").Amount().value, vb::Currency::from_scaled(1500000));
    EXPECT_EQ(ctl<pelisk::USComboBox>(f, "txtContato").CurrentItemData(), 70);
    foto("pix_parcelas_1_lido.png");
    tecla("Tab");
    ASSERT_EQ(com_teclado(f), "btnImagemCodigo");
    // The paid box, then the button that adds the row.
    for (const char* proximo : {"txtConcluido", "USBtn"}) {
        tecla("Tab");
        ASSERT_EQ(com_teclado(f).substr(0, std::string(proximo).size()), proximo);
    }
    tecla("space");
    ASSERT_TRUE(t::pump_until([&] { return grade.ListCount() == 1; }, 5000));
    EXPECT_EQ(pix.Text(), "");
    foto("pix_parcelas_2_incluida.png");
    tecla("alt+s");  // "&Salvar"
    t::settle(400);
    EXPECT_EQ(linhas("SELECT d.C_HISTORICO, d.C_VALOR, d.C_PIX, d.C_PIX_TXID, f.C_CODCON FROM tbl_financeiro_comp d JOIN "
                     "tbl_financeiro f ON f.C_CODFIN = d.C_CODFIN"),
              (std::vector<std::vector<std::string>>{{"Curso 1/2", "150", codigo, "CURSO1", "70"}}));
}

}  // namespace
}  // namespace fintaro::testing
