// A card's row of the main window on a real X server, by the keyboard: it says the open invoice
// and Enter on it opens the card's invoices. Without an X server it skips. PELISK_SCREENSHOTS
// names a folder for screenshots.
#include <gtest/gtest.h>

#include "fintaro/cartoes/FFaturaCartao.h"
#include "fintaro/cartoes/cartoes.h"
#include "fintaro/cartoes/compra_testing.h"
#include "fintaro/principal/principal_xvfb_testing.h"
#include "pelisk2012/grid/USFlexGrid.h"

namespace fintaro::testing {
namespace {

namespace t = win::testing;

// The balances' row of the card (account 2), -1 without one.
int linha_do_cartao(const pelisk::USFlexGrid& g) {
    for (int r = 0; r < g.ListCount(); ++r)
        if (g.RowData(r) == 2) return r;
    return -1;
}

class CartoesXvfbPrincipal : public JanelaXvfbTeste {
protected:
    void SetUp() override { abrir_principal("fintaro_cartoes_principal"); }
    void antes_de_mostrar() override {
        ConexaoDb->Execute("INSERT INTO tbl_contas (C_CODCTA, C_NOME, C_LIMITE) VALUES (2, 'Cartão Visa', 3000)");
        cartoes::testing::FazerCartao(2, vencimentos::dia_de(2013, 3, 1));
        // 600,00 in three.
        cartoes::testing::Comprar(2, 1, 1, vencimentos::dia_de(2013, 3, 4), "Mesa", vb::Currency::from_scaled(6000000),
                                  {.parcelas = 3});
    }
};

TEST_F(CartoesXvfbPrincipal, TheCardsRowSaysItsInvoiceAndEnterOpensIt) {
    pelisk::USFlexGrid& g = *principal_->GridContas();
    ASSERT_EQ(g.ListCount(), 2);
    const int cartao = linha_do_cartao(g);
    ASSERT_GE(cartao, 0);
    EXPECT_EQ(g.CellText(cartao, 0), "Cartão Visa (200,00 até 10/04)");
    ASSERT_TRUE(tab_ate(g));
    g.Row(cartao == 0 ? 1 : 0);
    t::x_keys(cartao == 0 ? "Up" : "Down");
    t::screenshot_if_asked("cartao_5_principal.png");
    t::x_keys("Return");
    ASSERT_TRUE(until([] { return aberto("FFaturaCartao"); })) << "Enter on the card's row opened nothing";
    FFaturaCartao* f = FFaturaCartao::Instancia();
    ASSERT_TRUE(f);
    EXPECT_TRUE(t::wait_shown(f->hWnd(), 30000));
    EXPECT_EQ(f->Conta(), 2);
    ASSERT_TRUE(f->FaturaMostrada());
    EXPECT_EQ(f->FaturaMostrada()->mes, (cartoes::Mes{2013, 4}));
    t::settle(300);
    t::screenshot_if_asked("cartao_6_fatura_pela_linha.png");
    f->Unload();
}

// A card of a long name and a large invoice beside large balances, at 1024x600: its row keeps
// the invoice and its due day whole, the name giving way; Enter on it opens its invoices.
class CartoesXvfbPrincipalNomeLongo : public JanelaXvfbTeste {
protected:
    void SetUp() override { abrir_principal("fintaro_cartoes_principal_longo"); }
    void antes_de_mostrar() override {
        ConexaoDb->Execute("INSERT INTO tbl_contas (C_CODCTA, C_NOME, C_LIMITE) VALUES (2, 'Cartão Nubank Ultravioleta "
                           "Mastercard Black', 250000)");
        cartoes::testing::FazerCartao(2, vencimentos::dia_de(2013, 3, 1));
        cartoes::testing::Comprar(2, 1, 1, vencimentos::dia_de(2013, 3, 4), "Viagem", vb::Currency::from_scaled(1234567800),
                                  {.parcelas = 1});
    }
};

TEST_F(CartoesXvfbPrincipalNomeLongo, TheCardsRowKeepsItsDueDayWholeAt1024x600) {
    pelisk::USFlexGrid& g = *principal_->GridContas();
    const int cartao = linha_do_cartao(g);
    ASSERT_GE(cartao, 0);
    const std::string texto = g.CellText(cartao, 0);
    EXPECT_TRUE(g.cell_text_whole(cartao, 0)) << "\"" << texto << "\" is cut in its column";
    EXPECT_NE(texto.find("123.456,78 até 10/04)"), std::string::npos) << texto;
    EXPECT_EQ(texto.rfind("Cartão", 0), 0u) << texto;
    ASSERT_TRUE(tab_ate(g));
    g.Row(cartao == 0 ? 1 : 0);
    t::x_keys(cartao == 0 ? "Up" : "Down");
    t::settle(300);
    t::screenshot_if_asked(std::string(managed_ ? "openbox_" : "") + "cartao_11_nome_longo.png");
    t::x_keys("Return");
    ASSERT_TRUE(until([] { return aberto("FFaturaCartao"); })) << "Enter on the card's row opened nothing";
    FFaturaCartao* f = FFaturaCartao::Instancia();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->Conta(), 2);
    f->Unload();
}

// A refund larger than what the open invoice bought: the card's row says the credit, with no
// day to pay it by, whole in its column.
class CartoesXvfbPrincipalCredito : public CartoesXvfbPrincipal {
protected:
    void antes_de_mostrar() override {
        CartoesXvfbPrincipal::antes_de_mostrar();
        cartoes::testing::Comprar(2, 1, 1, vencimentos::dia_de(2013, 3, 5), "Estorno", vb::Currency::from_scaled(2500000),
                                  {.tipo = cartoes::TipoLinha::Estorno});
    }
};

TEST_F(CartoesXvfbPrincipalCredito, TheCardsRowSaysItsCredit) {
    pelisk::USFlexGrid& g = *principal_->GridContas();
    const int cartao = linha_do_cartao(g);
    ASSERT_GE(cartao, 0);
    EXPECT_EQ(g.CellText(cartao, 0), "Cartão Visa (crédito de 50,00)");
    EXPECT_TRUE(g.cell_text_whole(cartao, 0));
    t::screenshot_if_asked(std::string(managed_ ? "openbox_" : "") + "cartao_13_credito.png");
}

}  // namespace
}  // namespace fintaro::testing
