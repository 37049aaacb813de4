// The window "Exportar lançamentos" on a real X server through the sdl display, by the keyboard
// alone, at 1024x600 without a window manager and under openbox: the first field holds the
// keyboard, Tab goes from the period to the accounts, Space unmarks and marks accounts, the
// format chosen by the arrows, Alt+E exports through the save dialog (answered by its hook)
// and the file holds the marked accounts' entries in that format; Esc closes the window.
// Without an X server it skips. PELISK_SCREENSHOTS names a folder for screenshots.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "fintaro/entries/entries_testing.h"
#include "fintaro/exportacao/FExportar.h"
#include "fintaro/registers/cadastro.h"
#include "pelisk2012/lists/USComboBox.h"
#include "platform/base/file_io.h"
#include "platform/system/common_dialogs.h"
#include "platform/user/user_testing.h"
#include "platform/user/xvfb_testing.h"

namespace fintaro::testing {
namespace {

namespace fs = std::filesystem;
namespace t = win::testing;

class ExportarXvfb : public LancamentosXvfbTest {
protected:
    ExportarXvfb() : LancamentosXvfbTest(vb::DateSerial(2026, 12, 18)) {}
    void SetUp() override {
        LancamentosXvfbTest::SetUp();
        if (IsSkipped()) return;
        pasta_saida_ = fs::temp_directory_path() / ("exportar_xvfb_" + std::to_string(::getpid()));
        fs::create_directories(pasta_saida_);
        arquivo_ = pasta_saida_ / "livro.qif";
        win::set_dialog_hook([this](const win::DialogRequest& r) {
            pedidos_.push_back(r);
            win::DialogAnswer a;
            a.accepted = true;
            a.paths = {arquivo_.string()};
            return a;
        });
        sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCTA_DEST, C_CODCON, C_CODCAT) VALUES "
            "(1, 1, 1, NULL, 2, 1), (2, 0, 2, NULL, 1, 2), (3, 2, 2, 4, NULL, NULL), (4, 0, 3, NULL, NULL, 2)");
        sql("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_HISTORICO, C_VALOR, C_CONCLUIDO) VALUES "
            "(1, '2026-03-10', 'Aluguel', 1200.50, 1), (2, '2026-03-05', 'Salário', 5000.00, 1), "
            "(3, '2026-03-20', 'Guardar', 300.00, 1), (4, '2026-01-15', 'Antiga', 0.01, 1)");
    }
    void TearDown() override {
        AoMostrarModal = nullptr;
        win::set_dialog_hook({});
        std::error_code e;
        fs::remove_all(pasta_saida_, e);
        LancamentosXvfbTest::TearDown();
    }

    fs::path pasta_saida_, arquivo_;
    std::vector<win::DialogRequest> pedidos_;
};

TEST_F(ExportarXvfb, TheAccountsAndFormatChosenByKeyboardAndTheFileWritten) {
    bool mostrada = false;
    AoMostrarModal = [&](vb::Form& base) {
        auto& f = static_cast<FExportar&>(base);
        mostrada = true;
        t::settle(400);
        na_tela(f);
        foto("exportar_0_aberta.png");
        EXPECT_EQ(com_teclado(f), "txtDataIni");
        tecla("Tab");
        EXPECT_EQ(com_teclado(f), "txtDataFim");
        tecla("Tab");
        EXPECT_EQ(com_teclado(f), "lstContas");
        // Banco (the first) unmarked; down to Antiga (inativa), the last, marked.
        tecla("space");
        tecla("Down");
        tecla("Down");
        tecla("Down");
        tecla("space");
        EXPECT_EQ(f.Marcadas(), (std::vector<std::int32_t>{ContaCaixa, ContaPoupanca, ContaInativa}));
        tecla("Tab");
        EXPECT_EQ(com_teclado(f), "txtFormato");
        tecla("Down");
        tecla("Down");
        auto& formato = static_cast<pelisk::USComboBox&>(f.controls().Item("txtFormato"));
        EXPECT_EQ(formato.CurrentItemData(), static_cast<std::int32_t>(exportacao::Formato::Qif));
        foto("exportar_1_escolhido.png");
        tecla("alt+e");
        t::settle(300);
    };
    FExportar::Mostrar();
    ASSERT_TRUE(mostrada);
    ASSERT_EQ(pedidos_.size(), 1u);
    EXPECT_EQ(pedidos_[0].default_extension, "qif");
    const auto bytes = vb::read_file_bytes(arquivo_);
    ASSERT_TRUE(bytes) << "no file written";
    EXPECT_EQ(*bytes, exportacao::EmQif(exportacao::Ler(vb::DateSerial(2026, 1, 1), vb::DateSerial(2026, 12, 31),
                                                        {ContaCaixa, ContaPoupanca, ContaInativa})));
    EXPECT_EQ(bytes->find("Aluguel"), std::string::npos) << "Banco was unmarked";
    EXPECT_NE(bytes->find("MAntiga"), std::string::npos) << "the inactive account was marked";
    EXPECT_FALSE(FExportar::Carregado());
}

TEST_F(ExportarXvfb, EscClosesTheWindowWithoutAFile) {
    AoMostrarModal = [&](vb::Form&) {
        t::settle(400);
        tecla("Escape");
        t::settle(200);
        EXPECT_FALSE(FExportar::Carregado());
    };
    FExportar::Mostrar();
    EXPECT_TRUE(pedidos_.empty());
    EXPECT_FALSE(fs::exists(arquivo_));
}

}  // namespace
}  // namespace fintaro::testing
