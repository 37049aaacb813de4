// An entry's receipts on a real X server through the sdl display at 1024x600, without a window
// manager and under openbox, by the keyboard alone: Alt+T on the single expense form opens
// them, Alt+A attaches a PDF chosen in the file dialog (stored in the books under its name),
// Alt+R removes it after the question, Esc closes. PELISK_SCREENSHOTS names a folder for
// screenshots of each step.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fintaro/comprovantes/FComprovantes.h"
#include "fintaro/entries/FLanSimples.h"
#include "fintaro/entries/entries_testing.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "platform/user/user.h"
#include "platform/user/user_testing.h"
#include "platform/user/xvfb_testing.h"
#include "platform/vb/form.h"

namespace fintaro::testing {
namespace {

namespace t = win::testing;

class ComprovantesXvfb : public LancamentosXvfbTest {
protected:
    void SetUp() override {
        LancamentosXvfbTest::SetUp();
        pasta_ = std::filesystem::temp_directory_path() / ("fintaro-comprovantes-x-" + std::to_string(::getpid()));
        std::filesystem::create_directories(pasta_);
        std::ofstream(pasta_ / "nota fiscal.pdf", std::ios::binary) << "%PDF-1.4\n% nota de teste\n";
        escolha_ = EscolherArquivo([this] { return (pasta_ / "nota fiscal.pdf").string(); });
    }
    void TearDown() override {
        if (auto* f = FLanDespesasS::Instancia(); f && f->loaded()) f->Unload();
        escolha_.reset();
        std::filesystem::remove_all(pasta_);
        LancamentosXvfbTest::TearDown();
    }
    std::filesystem::path pasta_;
    std::unique_ptr<EscolhendoArquivo> escolha_;
};

TEST_F(ComprovantesXvfb, ByTheKeyboardAReceiptIsAttachedListedAndRemoved) {
    despesas_vizinhas_parcelada_e_simples();
    FLanDespesasS& s = FLanDespesasS::Obter();
    s.Show();
    s.CarregarTbl(10, false, nullptr);
    ASSERT_TRUE(t::wait_shown(s.hWnd()));
    t::settle(300);
    na_tela(s);
    win::RECT r{}, f{};
    win::GetWindowRect(s.controls().Item("btnComprovantes").hWnd(), &r);
    win::GetWindowRect(s.hWnd(), &f);
    EXPECT_LE(r.right, f.right);
    EXPECT_GE(r.left, f.left);

    int passo = 0;
    std::vector<std::string> linha;
    bool pintada = false;
    std::vector<std::vector<std::string>> guardados;
    const win::UINT_PTR vigia = win::SetTimer(win::HWND(), 0, 150, [&](win::HWND, win::UINT, win::UINT_PTR, win::DWORD) {
        auto* c = static_cast<FComprovantes*>(FormularioAberto("FComprovantes"));
        if (!c || win::GetActiveWindow() != c->hWnd()) return;
        auto& g = static_cast<pelisk::USFlexGrid&>(c->controls().Item("GridComprovantes"));
        if (passo == 0) {
            passo = 1;
            t::settle(200);
            na_tela(*c);
            t::x_keys("alt+a");
        } else if (passo == 1 && g.ListCount() == 1) {
            passo = 2;
            for (int k = 0; k < 3; ++k) linha.push_back(g.CellText(0, k));
            pintada = g.Redraw();
            guardados = linhas("SELECT C_CODFIN, C_NOME, C_TIPO, C_TAMANHO FROM tbl_comprovantes");
            t::settle(600);
            foto("comprovantes_1_anexado.png");
            t::x_keys("alt+r");
        } else if (passo == 2 && g.ListCount() == 0) {
            passo = 3;
            t::x_keys("Escape");
        }
    });
    struct Parar {
        win::UINT_PTR id;
        ~Parar() { win::KillTimer(win::HWND{}, id); }
    } parar{vigia};
    t::x_keys("alt+t");
    ASSERT_TRUE(t::pump_until([&] { return passo == 3 && !FormularioAberto("FComprovantes"); }, 30000)) << "stopped at step " << passo;
    EXPECT_TRUE(pintada) << "the list holds the receipt but is not painted: the person sees an empty window";
    EXPECT_EQ(linha, (std::vector<std::string>{"nota fiscal.pdf", "PDF", "25 bytes"}));
    EXPECT_EQ(guardados, (std::vector<std::vector<std::string>>{{"10", "nota fiscal.pdf", "3", "25"}}));
    ASSERT_FALSE(mensagens_.empty());
    EXPECT_NE(mensagens_.back().prompt.find("Deseja remover o comprovante"), std::string::npos) << mensagens_.back().prompt;
    EXPECT_TRUE(linhas("SELECT C_CODCOMP FROM tbl_comprovantes").empty());
}

}  // namespace
}  // namespace fintaro::testing
