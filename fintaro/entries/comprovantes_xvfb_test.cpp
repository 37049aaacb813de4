// An entry's receipts on a real X server through the sdl display at 1024x600, without a window
// manager and under openbox, by the keyboard alone: Alt+T on each entry form (single and in
// instalments, expense and income) opens them, Alt+A attaches a PDF chosen in the file dialog (stored in the books under its name),
// Alt+R removes it after the question, Esc closes; a picture another program holds on the
// clipboard is pasted by Ctrl+V, and what cannot be pasted is said. PELISK_SCREENSHOTS names a
// folder for screenshots of each step.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <fstream>
#include <string>
#include <vector>

#include "fintaro/comprovantes/FComprovantes.h"
#include "fintaro/comprovantes/comprovantes.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/entries/FLanParcelado.h"
#include "fintaro/entries/FLanSimples.h"
#include "fintaro/entries/entries_testing.h"
#include "fintaro/leitura_imagem/desenho_testing.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "pelisk2012/imagecontrols/USAlphaImage.h"
#include "platform/display/x11_clipboard_owner_testing.h"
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
        leitura_imagem::ImagemCinza im = leitura_imagem::testing::branca(300, 400);
        leitura_imagem::testing::retangulo(im, 30, 30, 240, 60);
        const auto png = leitura_imagem::testing::como_png(im);
        std::ofstream(pasta_ / "recibo.png", std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                                       static_cast<std::streamsize>(png.size()));
        tamanho_png_ = png.size();
        escolha_ = EscolherArquivo([this] { return (pasta_ / escolhido_).string(); });
    }
    void TearDown() override {
        if (auto* f = FLanDespesasS::Instancia(); f && f->loaded()) f->Unload();
        if (auto* f = FLanDespesas::Instancia(); f && f->loaded()) f->Unload();
        if (auto* f = FLanReceitasS::Instancia(); f && f->loaded()) f->Unload();
        if (auto* f = FLanReceitas::Instancia(); f && f->loaded()) f->Unload();
        escolha_.reset();
        std::filesystem::remove_all(pasta_);
        LancamentosXvfbTest::TearDown();
    }
    // Runs `passo` every 150 ms while the value returned lives: the steps taken inside the
    // receipts window, whose modal loop holds the test until it closes.
    struct Vigia {
        win::UINT_PTR id = 0;
        ~Vigia() { win::KillTimer(win::HWND{}, id); }
    };
    [[nodiscard]] std::unique_ptr<Vigia> vigiar(std::function<void()> passo) {
        auto v = std::make_unique<Vigia>();
        v->id = win::SetTimer(win::HWND(), 0, 150, [passo](win::HWND, win::UINT, win::UINT_PTR, win::DWORD) { passo(); });
        return v;
    }
    // Runs `passo` with the receipts window and its list while that window holds the keyboard,
    // from the first tick after it was seen drawn on the screen. The timer runs a copy of its
    // callback, also inside that wait for the screen, which the shared state makes them skip.
    [[nodiscard]] std::unique_ptr<Vigia> vigiar_comprovantes(std::function<void(FComprovantes&, pelisk::USFlexGrid&)> passo) {
        enum class Tela { nao_vista, esperando, vista };
        return vigiar([this, passo, tela = std::make_shared<Tela>(Tela::nao_vista)] {
            auto* c = static_cast<FComprovantes*>(FormularioAberto("FComprovantes"));
            if (!c || win::GetActiveWindow() != c->hWnd() || *tela == Tela::esperando) return;
            if (*tela == Tela::nao_vista) {
                *tela = Tela::esperando;
                t::settle(200);
                na_tela(*c);
                *tela = Tela::vista;
                return;
            }
            passo(*c, static_cast<pelisk::USFlexGrid&>(c->controls().Item("GridComprovantes")));
        });
    }
    std::filesystem::path pasta_;
    std::string escolhido_ = "nota fiscal.pdf";
    std::size_t tamanho_png_ = 0;
    std::unique_ptr<EscolhendoArquivo> escolha_;
};

TEST_F(ComprovantesXvfb, ByTheKeyboardAReceiptIsAttachedListedAndRemoved) {
    despesas_vizinhas_parcelada_e_simples();
    // An income typed in the single form (11) and one in instalments (12).
    sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCON, C_CODCAT, C_MODO_FORMULARIO) VALUES "
        "(11, 0, 1, 1, 2, 0), (12, 0, 1, 1, 2, 1)");
    sql("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_VALOR) VALUES (11, '2024-03-02', 4), (12, '2024-04-01', 5), "
        "(12, '2024-05-01', 6)");
    // A photo's row says its size as the window rounds it.
    const std::string png = tamanho_png_ < 1024 ? std::to_string(tamanho_png_) + " bytes"
                                                : std::to_string((tamanho_png_ + 1023) / 1024) + " KB";
    const struct {
        const char* nome;
        std::int32_t codfin;
        std::function<FLancamento&()> obter;
        const char* arquivo;
        std::vector<std::string> linha;  // as the list shows it
        bool miniatura;                  // a picture drawn beside the list
    } casos[] = {
        {"single expense", 10, [] -> FLancamento& { return FLanDespesasS::Obter(); }, "nota fiscal.pdf",
         {"nota fiscal.pdf", "PDF", "25 bytes"}, false},
        {"instalment expense", 9, [] -> FLancamento& { return FLanDespesas::Obter(); }, "recibo.png",
         {"recibo.png", "Imagem PNG", png}, true},
        {"single income", 11, [] -> FLancamento& { return FLanReceitasS::Obter(); }, "recibo.png",
         {"recibo.png", "Imagem PNG", png}, true},
        {"instalment income", 12, [] -> FLancamento& { return FLanReceitas::Obter(); }, "nota fiscal.pdf",
         {"nota fiscal.pdf", "PDF", "25 bytes"}, false},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        escolhido_ = caso.arquivo;
        int desenhada = -1;
        FLancamento& s = caso.obter();
        s.Show();
        s.CarregarTbl(caso.codfin, false, nullptr);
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
        const auto vigia = vigiar_comprovantes([&](FComprovantes& c, pelisk::USFlexGrid& g) {
            if (passo == 0) {
                passo = 1;
                t::x_keys("alt+a");
            } else if (passo == 1 && g.ListCount() == 1) {
                passo = 2;
                for (int k = 0; k < 3; ++k) linha.push_back(g.CellText(0, k));
                pintada = g.Redraw();
                desenhada = c.Miniatura()->imageWidth() > 0 ? 1 : 0;
                guardados = linhas("SELECT C_CODFIN, C_NOME, C_TIPO, C_TAMANHO FROM tbl_comprovantes");
                t::settle(600);
                foto((std::string("comprovantes_1_anexado_") + std::to_string(caso.codfin) + ".png").c_str());
                t::x_keys("alt+r");
            } else if (passo == 2 && g.ListCount() == 0) {
                passo = 3;
                t::x_keys("Escape");
            }
        });
        t::x_keys("alt+t");
        ASSERT_TRUE(t::pump_until([&] { return passo == 3 && !FormularioAberto("FComprovantes"); }, 30000))
            << "stopped at step " << passo;
        EXPECT_TRUE(pintada) << "the list holds the receipt but is not painted: the person sees an empty window";
        EXPECT_EQ(linha, caso.linha);
        EXPECT_EQ(desenhada, caso.miniatura ? 1 : 0);
        ASSERT_EQ(guardados.size(), 1u);
        EXPECT_EQ(guardados[0][0], std::to_string(caso.codfin));
        EXPECT_EQ(guardados[0][1], caso.arquivo);
        ASSERT_FALSE(mensagens_.empty());
        EXPECT_NE(mensagens_.back().prompt.find("Deseja remover o comprovante"), std::string::npos) << mensagens_.back().prompt;
        EXPECT_TRUE(linhas("SELECT C_CODCOMP FROM tbl_comprovantes").empty());
        s.Unload();
        t::settle(200);
    }
}

// A screenshot copied in another program (large enough to come in pieces) is pasted by Ctrl+V
// and kept byte for byte; a damaged picture (by "Colar", Alt+C), a clipboard of text only (by
// Shift+Insert) and an empty one attach nothing and say why.
TEST_F(ComprovantesXvfb, APictureOnTheClipboardIsPastedAsAReceipt) {
    namespace d = leitura_imagem::testing;
    despesas_vizinhas_parcelada_e_simples();
    auto im = d::branca(900, 600);
    d::retangulo(im, 40, 40, 600, 200);
    d::ruido(im, 30, 7);
    const auto v = d::como_png(im);
    const std::string png(v.begin(), v.end());
    ASSERT_GT(png.size(), 4u * 16 * 1024) << "the picture must come in several pieces";
    const std::string danificada = png.substr(0, png.size() / 3);
    using display::testing::ClipboardOffer;
    using display::testing::ClipboardOwner;
    std::unique_ptr<ClipboardOwner> dono;
    const auto oferecer = [&](ClipboardOffer o) {
        dono.reset();
        o.piece = 16 * 1024;
        dono = std::make_unique<ClipboardOwner>(std::move(o));
        ASSERT_TRUE(dono->owns());
    };

    FLanDespesasS& s = FLanDespesasS::Obter();
    s.Show();
    s.CarregarTbl(10, false, nullptr);
    ASSERT_TRUE(t::wait_shown(s.hWnd()));
    t::settle(300);
    int passo = 0, pedacos = 0;
    std::vector<std::string> ditos;
    std::vector<std::vector<std::string>> guardados;
    bool mostrada = false, iguais = false;
    const auto dito = [&] {
        ditos.push_back(mensagens_.empty() ? std::string() : mensagens_.back().prompt);
        mensagens_.clear();
    };
    const auto vigia = vigiar_comprovantes([&](FComprovantes& c, pelisk::USFlexGrid& g) {
        if (passo == 0) {
            passo = 1;
            oferecer({{{"UTF8_STRING", "texto"}, {"image/png", png}}});
            mensagens_.clear();
            t::x_keys("ctrl+v");
        } else if (passo == 1 && (g.ListCount() == 1 || !mensagens_.empty())) {
            passo = 2;
            pedacos = dono->pieces();
            guardados = linhas("SELECT C_NOME, C_TIPO, C_TAMANHO FROM tbl_comprovantes");
            for (const auto& k : comprovantes::listar(*ConexaoDb, 10)) iguais = comprovantes::conteudo(*ConexaoDb, k.codigo) == png;
            mostrada = c.Miniatura()->imageWidth() > 0;
            t::settle(300);
            foto("comprovantes_colado.png");
            oferecer({{{"image/png", danificada}}});
            t::x_keys("alt+c");
        } else if (passo == 2 && !mensagens_.empty()) {
            passo = 3;
            dito();
            oferecer({{{"UTF8_STRING", "só texto"}}});
            t::x_keys("shift+Insert");
        } else if (passo == 3 && !mensagens_.empty()) {
            passo = 4;
            dito();
            dono.reset();
            t::x_keys("ctrl+v");
        } else if (passo == 4 && !mensagens_.empty()) {
            passo = 5;
            dito();
            t::x_keys("Escape");
        }
    });
    t::x_keys("alt+t");
    ASSERT_TRUE(t::pump_until([&] { return passo == 5 && !FormularioAberto("FComprovantes"); }, 40000))
        << "stopped at step " << passo;
    ASSERT_EQ(guardados.size(), 1u) << (mensagens_.empty() ? "" : mensagens_.back().prompt);
    EXPECT_EQ(guardados[0], (std::vector<std::string>{"Imagem colada em 20-05-2024 00h00.png", "2",
                                                      std::to_string(png.size())}));
    EXPECT_TRUE(iguais) << "the picture is kept byte for byte";
    EXPECT_GT(pedacos, 2);
    EXPECT_TRUE(mostrada) << "the pasted picture is drawn beside the list";
    ASSERT_EQ(ditos.size(), 3u);
    EXPECT_NE(ditos[0].find("danificada"), std::string::npos) << ditos[0];
    EXPECT_NE(ditos[1].find("Não há imagem na área de transferência"), std::string::npos) << ditos[1];
    EXPECT_NE(ditos[2].find("Não há imagem na área de transferência"), std::string::npos) << ditos[2];
    EXPECT_EQ(contar("tbl_comprovantes"), 1);
    s.Unload();
    t::settle(200);
}

}  // namespace
}  // namespace fintaro::testing
