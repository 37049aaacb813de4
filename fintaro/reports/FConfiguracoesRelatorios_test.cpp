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
    } casos[] = {{100, 50, 100, 50}, {168, 68, 56, 23}, {500, 500, 167, 167}, {1000, 400, 143, 57}, {0, 0, 0, 0}, {170, 60, 170, 60}};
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
    EXPECT_EQ(f->Foto()->imageWidth(), 167);
    EXPECT_EQ(f->Foto()->imageHeight(), 167);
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
