#include "fintaro/reports/exportar_pdf.h"

#include <gtest/gtest.h>

#include "fintaro/reports/reports_testing.h"
#include "fintaro/startup/modGlobal.h"
#include "platform/system/common_dialogs.h"
#include "platform/system/settings.h"

using Exportar = fintaro::testing::RelatoriosTest;
using fintaro::ResultadoPesquisa;

TEST(NomeArquivoPdf, AddsTheExtensionUnlessItIsThere) {
    struct Caso {
        const char* dado;
        const char* nome;
    } casos[] = {{"/d/relatorio", "/d/relatorio.pdf"}, {"/d/a.PDF", "/d/a.PDF"},      {"/d/a.pdf", "/d/a.pdf"},
                 {"/d/a.pdfx", "/d/a.pdfx.pdf"},      {"  /d/b.Pdf  ", "/d/b.Pdf"},     {"/d/pdf", "/d/pdf.pdf"},
                 {"/d/x.txt", "/d/x.txt.pdf"}};
    for (const auto& c : casos) EXPECT_EQ(fintaro::NomeArquivoPdf(c.dado), c.nome) << c.dado;
}

TEST_F(Exportar, TheRoadWithItsDialogMessagesAndFolderSetting) {
    std::vector<win::DialogRequest> pedidos;
    std::string resposta;  // empty: cancel
    win::set_dialog_hook([&](const win::DialogRequest& r) {
        pedidos.push_back(r);
        win::DialogAnswer a;
        a.accepted = !resposta.empty();
        if (a.accepted) a.paths = {resposta};
        return a;
    });
    std::vector<std::string> chamadas;
    ResultadoPesquisa resultado{true, true};
    auto pesquisar = [&](bool exportar, const std::string& caminho) {
        chamadas.push_back(std::string(exportar ? "True," : "False,") + caminho);
        return resultado;
    };
    // Cancelled: nothing runs, no folder is stored.
    fintaro::ExportarParaPdf(pesquisar);
    ASSERT_EQ(pedidos.size(), 1u);
    EXPECT_EQ(pedidos[0].kind, win::DialogKind::Save);
    EXPECT_EQ(pedidos[0].title, "::. Exportar para PDF");
    EXPECT_EQ(pedidos[0].default_extension, "pdf");
    EXPECT_EQ(pedidos[0].flags & 4096u, 0u);
    EXPECT_NE(pedidos[0].flags & 2u, 0u);
    ASSERT_EQ(pedidos[0].filters.size(), 1u);
    EXPECT_EQ(pedidos[0].filters[0].description, "Arquivo PDF");
    EXPECT_TRUE(chamadas.empty());
    EXPECT_TRUE(mensagens_.empty());
    EXPECT_EQ(vb::GetSetting("Fintaro", "Principal", "Último arquivo PDF", "<none>"), "<none>");
    // Exported: the question (naming no program), answered No; the folder is stored.
    std::string pasta = (pasta_ / "saidas").string();
    std::filesystem::create_directories(pasta);
    resposta = pasta + "/extrato";
    respostas_padrao_ = 7;
    fintaro::ExportarParaPdf(pesquisar);
    ASSERT_EQ(chamadas.size(), 1u);
    EXPECT_EQ(chamadas[0], "True," + pasta + "/extrato.pdf");
    ASSERT_EQ(mensagens_.size(), 1u);
    EXPECT_EQ(mensagens_[0].buttons, 36);
    EXPECT_EQ(mensagens_[0].prompt.find("Adobe"), std::string::npos);
    EXPECT_EQ(vb::GetSetting("Fintaro", "Principal", "Último arquivo PDF"), pasta + "/");
    // The next dialog opens there.
    fintaro::ExportarParaPdf(pesquisar);
    EXPECT_EQ(pedidos.back().folder + "/", pasta + "/");
    // A failed export (even over an existing file) shows the error; no rows shows nothing more.
    mensagens_.clear();
    resultado = {true, false};
    fintaro::ExportarParaPdf(pesquisar);
    ASSERT_EQ(mensagens_.size(), 1u);
    EXPECT_EQ(mensagens_[0].buttons, 48);
    EXPECT_NE(mensagens_[0].prompt.find("erro ao exportar"), std::string::npos);
    mensagens_.clear();
    resultado = {false, false};
    fintaro::ExportarParaPdf(pesquisar);
    EXPECT_TRUE(mensagens_.empty());
    win::set_dialog_hook({});
}
