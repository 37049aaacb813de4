#include "fintaro/reports/FConfiguracoesRelatorios.h"

#include <gtest/gtest.h>
#include <cairo.h>

#include <filesystem>
#include <fstream>

#include "fintaro/reports/reports_testing.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/mensagens.h"
#include "pelisk2012/buttons/USCheckBox.h"
#include "pelisk2012/dialogs/qj_tooltip.h"
#include "pelisk2012/imagecontrols/USAlphaImage.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/base/ini.h"
#include "platform/com/dispatch.h"
#include "platform/data/connection.h"
#include "platform/data/recordset.h"
#include "platform/system/settings.h"

namespace fs = std::filesystem;
using Ajustes = fintaro::testing::RelatoriosTest;
using fintaro::ConexaoDb;
using fintaro::FConfiguracoesRelatorios;

namespace {

std::string png(int w, int h) { return fintaro::testing::png_liso(w, h, 0x3366CC); }

// A picture of noise, which no compression makes small: at 2400 x 1800 its PNG is about 13 MB.
std::string png_ruido(int w, int h) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_surface_flush(s);
    unsigned char* d = cairo_image_surface_get_data(s);
    std::uint32_t x = 2463534242u;
    for (int i = 0, n = cairo_image_surface_get_stride(s) * h; i < n; ++i) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        d[i] = static_cast<unsigned char>(x);
    }
    cairo_surface_mark_dirty(s);
    std::string out;
    cairo_surface_write_to_png_stream(
        s, [](void* c, const unsigned char* b, unsigned n) {
            static_cast<std::string*>(c)->append(reinterpret_cast<const char*>(b), n);
            return CAIRO_STATUS_SUCCESS;
        },
        &out);
    cairo_surface_destroy(s);
    return out;
}

std::string um(const std::string& sql) {
    auto rs = ConexaoDb->Execute(sql);
    if (rs->EOF_()) return "<none>";
    auto v = rs->Fields(0).Value();
    return v.is_null() ? "<null>" : v.to_string();
}

}  // namespace

TEST(RedimencionarImagem, TheFitExamples) {
    struct Caso {
        int w0, h0, w, h;
    } casos[] = {{100, 50, 100, 50}, {168, 68, 56, 23}, {1000, 400, 143, 57}, {0, 0, 0, 0},
                 // The odd steps leave one side past the box: it is brought down to the box.
                 {500, 500, 68, 68}, {170, 60, 168, 59},
                 // One pixel high or wide, and huge: never below a pixel, never past the box.
                 {1, 100000, 1, 68}, {100000, 1, 168, 1}, {3, 9000, 1, 68}, {40000, 30000, 90, 68}};
    for (const auto& c : casos) EXPECT_EQ(fintaro::TamanhoAjustado(c.w0, c.h0, 168, 68), std::make_pair(c.w, c.h)) << c.w0 << "x" << c.h0;
}

TEST_F(Ajustes, EmptyTableThenSaveAddsTheRowTrimmed) {
    abrir_base("rel_ajustes");
    FConfiguracoesRelatorios::Mostrar();
    auto* f = FConfiguracoesRelatorios::Instancia();
    ASSERT_TRUE(f && f->Carregado());
    EXPECT_EQ(f->Linha(1)->Text(), "EMPRESA PADRÃO");
    EXPECT_EQ(f->Foto()->imageWidth(), 0);
    f->Linha(1)->Text("  Minha Empresa  ");
    respostas_padrao_ = 6;
    f->USBtn_Click(0);
    ASSERT_EQ(mensagens_.size(), 1u);
    EXPECT_EQ(mensagens_[0].buttons, 36);
    EXPECT_EQ(um("SELECT COUNT(*) FROM tbl_configuracoes_relatorios"), "1");
    EXPECT_EQ(um("SELECT C_LINHA1 FROM tbl_configuracoes_relatorios"), "Minha Empresa");
    EXPECT_EQ(um("SELECT C_FOTO FROM tbl_configuracoes_relatorios"), "<null>");
    EXPECT_EQ(vb::ini_read(fintaro::ArquivoConfig(), "Exportar para PDF", "Comprimir o arquivo", ""), "0");
    EXPECT_FALSE(FConfiguracoesRelatorios::Instancia());  // a save closes the form
}

TEST_F(Ajustes, LogoFittedRemovedAndOptionsRoundTrip) {
    abrir_base("rel_ajustes2");
    std::string logo = png(500, 500);
    auto rs = vb::make_ref<ado::Recordset>();
    rs->Open("SELECT * FROM tbl_configuracoes_relatorios", *ConexaoDb, 3, 3);
    rs->AddNew();
    rs->Fields("C_LINHA1").Value(vb::Variant("A"));
    rs->Fields("C_LINHA2").Value(vb::Variant("B"));
    rs->Fields("C_LINHA3").Value(vb::Variant("C"));
    rs->Fields("C_FOTO").AppendChunk(vb::Variant(vb::ByteArray(logo.begin(), logo.end())));
    rs->Update();
    vb::ini_write(fintaro::ArquivoConfig(), "Exportar para PDF", "Comprimir o arquivo", "1");
    FConfiguracoesRelatorios::Mostrar();
    auto* f = FConfiguracoesRelatorios::Instancia();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->Linha(2)->Text(), "B");
    // Fitted to the box, both sides.
    EXPECT_EQ(f->Foto()->imageWidth(), 68);
    EXPECT_EQ(f->Foto()->imageHeight(), 68);
    auto* c = dynamic_cast<pelisk::USCheckBox*>(f->controls().find("txtComprimirArquivo"));
    auto* o = dynamic_cast<pelisk::USCheckBox*>(f->controls().find("txtOtimizarImpressao"));
    ASSERT_TRUE(c && o);
    EXPECT_EQ(c->Value(), 1);
    EXPECT_EQ(o->Value(), 0);
    o->Value(1);
    c->Value(0);
    // Removing the logo and saving stores NULL.
    f->USBtn_Click(3);
    respostas_padrao_ = 6;
    f->USBtn_Click(0);
    EXPECT_EQ(um("SELECT C_FOTO FROM tbl_configuracoes_relatorios"), "<null>");
    EXPECT_EQ(vb::ini_read(fintaro::ArquivoConfig(), "Exportar para PDF", "Comprimir o arquivo", ""), "0");
    EXPECT_EQ(vb::ini_read(fintaro::ArquivoConfig(), "Exportar para PDF", "Otimizar a impressão do arquivo", ""), "1");
}

TEST_F(Ajustes, EmptyLineTipNoAnswerAndDrops) {
    abrir_base("rel_ajustes3");
    FConfiguracoesRelatorios::Mostrar();
    auto* f = FConfiguracoesRelatorios::Instancia();
    ASSERT_TRUE(f);
    f->Linha(2)->Text("   ");
    f->Linha(3)->Text("");
    f->USBtn_Click(0);
    EXPECT_TRUE(mensagens_.empty());  // no question: the tip on line 2 stopped it
    EXPECT_EQ(fintaro::QjBalao().ToolhWnd(), com::call(*f->Linha(2), "hWnd").to_int32());
    EXPECT_TRUE(fintaro::UltimoBalao().visivel);  // the tip's own focus move left it up
    EXPECT_EQ(um("SELECT COUNT(*) FROM tbl_configuracoes_relatorios"), "0");
    // Leaving the box takes the tip away.
    f->Linha(1)->SetFocus();
    EXPECT_FALSE(fintaro::UltimoBalao().visivel);
    f->Linha(2)->Text("Rua");
    f->Linha(3)->Text("Tel");
    respostas_padrao_ = 7;
    f->USBtn_Click(0);
    EXPECT_EQ(mensagens_.size(), 1u);
    EXPECT_EQ(um("SELECT COUNT(*) FROM tbl_configuracoes_relatorios"), "0");
    ASSERT_TRUE(FConfiguracoesRelatorios::Instancia());
    // Two files dropped: the first is loaded and fitted, its folder remembered.
    fs::path d = pasta_ / "imagens";
    fs::create_directories(d);
    std::string a = png(1000, 400), b = png(10, 10);
    std::ofstream(d / "a.png", std::ios::binary) << a;
    std::ofstream(d / "b.png", std::ios::binary) << b;
    f->picDrag_OLEDragDrop({(d / "a.png").string(), (d / "b.png").string()});
    EXPECT_EQ(f->Foto()->imageWidth(), 143);
    EXPECT_EQ(f->Foto()->imageHeight(), 57);
    EXPECT_EQ(vb::GetSetting("Fintaro", "Principal", "Último arquivo aberto"), d.string());
    // The link does nothing without an address set.
    f->lblPdf_Click();
    f->Unload();
}

// Two programs on one server: a save over settings another program saved (or first added)
// since the form read them is refused, nothing of it written, and the form shows them as they
// are now; the header lines there are the other's.
TEST_F(Ajustes, SaveOverAnotherProgramsSaveIsRefused) {
    abrir_base("rel_ajustes4");
    vb::Ref<ado::Connection> outro(new ado::Connection());
    outro->CursorLocation = ado::adUseClient;
    outro->Open(ConexaoDb->ConnectionString);
    struct Caso {
        const char* nome;
        const char* antes;  // the row there when the form opens (none: empty table)
        const char* depois;  // what the other program then does
    } casos[] = {
        {"first row added meanwhile", nullptr,
         "INSERT INTO tbl_configuracoes_relatorios (C_LINHA1, C_LINHA2, C_LINHA3) VALUES ('Outra', 'Rua B', 'Tel B')"},
        {"row changed meanwhile", "INSERT INTO tbl_configuracoes_relatorios (C_LINHA1, C_LINHA2, C_LINHA3) VALUES ('Antes', 'Rua', 'Tel')",
         "UPDATE tbl_configuracoes_relatorios SET C_LINHA1='Outra'"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        ConexaoDb->Execute("DELETE FROM tbl_configuracoes_relatorios");
        if (c.antes) ConexaoDb->Execute(c.antes);
        FConfiguracoesRelatorios::Mostrar();
        auto* f = FConfiguracoesRelatorios::Instancia();
        ASSERT_TRUE(f);
        outro->Execute(c.depois);
        f->Linha(1)->Text("Minha");
        mensagens_.clear();
        respostas_padrao_ = 6;
        f->USBtn_Click(0);
        ASSERT_EQ(mensagens_.size(), 2u);  // the question, then why nothing was saved
        EXPECT_EQ(mensagens_[1].prompt, fintaro::TextoSemMarcacao(fintaro::MsgRegistroAlterado));
        EXPECT_EQ(um("SELECT COUNT(*) FROM tbl_configuracoes_relatorios"), "1");
        EXPECT_EQ(um("SELECT C_LINHA1 FROM tbl_configuracoes_relatorios"), "Outra");
        ASSERT_EQ(FConfiguracoesRelatorios::Instancia(), f);  // still open, showing the row now
        EXPECT_EQ(f->Linha(1)->Text(), "Outra");
        // Saved again from what it shows now, it goes through.
        f->Linha(1)->Text("Minha");
        f->USBtn_Click(0);
        EXPECT_EQ(um("SELECT C_LINHA1 FROM tbl_configuracoes_relatorios"), "Minha");
        EXPECT_FALSE(FConfiguracoesRelatorios::Instancia());
    }
    outro->Close();
}

// Any picture chosen for the logo is fitted to the box (both sides, never below a pixel) and
// saved under the server's packet, or refused with a box that says why, the picture shown
// before left as it was; nothing ends the program, and Salvar stores what the form shows.
TEST_F(Ajustes, EveryPictureIsFittedToWhatTheFormStoresOrRefusedWithItsReason) {
    abrir_base("rel_ajustes_fotos");
    fs::path d = pasta_ / "fotos";
    fs::create_directories(d);
    std::ofstream(d / "anterior.png", std::ios::binary) << png(40, 20);
    struct Caso {
        const char* oque;
        std::string bytes;
        int largura, altura;  // fitted; 0: refused
        std::string motivo;
    } casos[] = {
        {"one pixel high", png(6000, 1), 168, 1, ""},
        {"one pixel wide", png(1, 6000), 1, 68, ""},
        {"huge", png(8000, 6000), 90, 68, ""},
        {"noise that makes a 13 MB PNG", png_ruido(2400, 1800), 90, 68, ""},
        {"a PNG cut in half", png(300, 300).substr(0, 200), 0, 0, "não é uma imagem que o programa consiga abrir"},
        {"a text file", "isto não é uma imagem\n", 0, 0, "não é uma imagem que o programa consiga abrir"},
        {"an empty file", "", 0, 0, "não é uma imagem que o programa consiga abrir"},
    };
    FConfiguracoesRelatorios::Mostrar();
    auto* f = FConfiguracoesRelatorios::Instancia();
    ASSERT_TRUE(f);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.oque);
        f->picDrag_OLEDragDrop({(d / "anterior.png").string()});
        ASSERT_EQ(f->Foto()->imageWidth(), 40);
        const fs::path arquivo = d / (std::string(c.oque) + ".png");
        std::ofstream(arquivo, std::ios::binary) << c.bytes;
        mensagens_.clear();
        f->picDrag_OLEDragDrop({arquivo.string()});
        if (c.largura == 0) {
            ASSERT_EQ(mensagens_.size(), 1u);
            EXPECT_NE(mensagens_[0].prompt.find("A imagem não foi usada."), std::string::npos) << mensagens_[0].prompt;
            EXPECT_NE(mensagens_[0].prompt.find(c.motivo), std::string::npos) << mensagens_[0].prompt;
            EXPECT_EQ(f->Foto()->imageWidth(), 40);  // the picture before stays
            EXPECT_EQ(f->Foto()->imageHeight(), 20);
            continue;
        }
        EXPECT_TRUE(mensagens_.empty()) << mensagens_[0].prompt;
        EXPECT_EQ(f->Foto()->imageWidth(), c.largura);
        EXPECT_EQ(f->Foto()->imageHeight(), c.altura);
    }
    // A file past what a logo needs is refused before it is read.
    const fs::path enorme = d / "enorme.png";
    {
        std::ofstream(enorme, std::ios::binary) << png(10, 10);
    }
    fs::resize_file(enorme, fintaro::MaiorArquivoDeFoto + 1);
    mensagens_.clear();
    f->picDrag_OLEDragDrop({enorme.string()});
    ASSERT_EQ(mensagens_.size(), 1u);
    EXPECT_NE(mensagens_[0].prompt.find("mais do que uma imagem de logotipo precisa"), std::string::npos) << mensagens_[0].prompt;
    // What the form shows is what it stores, under the server's packet.
    f->picDrag_OLEDragDrop({(d / "noise that makes a 13 MB PNG.png").string()});
    respostas_padrao_ = 6;
    mensagens_.clear();
    f->USBtn_Click(0);
    ASSERT_EQ(mensagens_.size(), 1u);  // the question only
    EXPECT_FALSE(FConfiguracoesRelatorios::Instancia());
    const std::string guardada = um("SELECT LENGTH(C_FOTO) FROM tbl_configuracoes_relatorios");
    EXPECT_GT(std::stoll(guardada), 0);
    EXPECT_LT(std::stoll(guardada), std::stoll(um("SELECT @@max_allowed_packet")) / 2);
    // Past the packet, the box says why and nothing is saved (a picture an earlier version stored).
    EXPECT_EQ(fintaro::FotoGrandeDemais(std::size_t(1) << 30).rfind("A imagem tem ", 0), 0u);
}
