/*
 * Checks the file name rule, the flow from dialog to message, and real exports to a disk that
 * refuses them. A dialog hook answers in place of the user, and the fixture collects the message
 * boxes in mensagens_. The hooks capture locals of their test by reference, so each test removes
 * its hook at the end, before those locals die.
 */
#include "fintaro/reports/exportar_pdf.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>

#include <filesystem>

#include "fintaro/reports/relatorios.h"
#include "fintaro/reports/reports_testing.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/modGlobal.h"
#include "platform/system/common_dialogs.h"
#include "platform/system/settings.h"

using Exportar = fintaro::testing::RelatoriosTest;
using fintaro::ResultadoPesquisa;

// Only the last four characters count: "a.pdfx" ends in "pdfx" and "/d/pdf" in "/pdf", so both get
// the extension, while "a.PDF" is left as it is.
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
    // `resposta` is captured by reference, so assigning it between calls changes what the next
    // dialog answers.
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
    // Asserted, not expected, because the checks below index the first request.
    ASSERT_EQ(pedidos.size(), 1u);
    EXPECT_EQ(pedidos[0].kind, win::DialogKind::Save);
    EXPECT_EQ(pedidos[0].title, "::. Exportar para PDF");
    EXPECT_EQ(pedidos[0].default_extension, "pdf");
    EXPECT_EQ(pedidos[0].flags & 4096u, 0u);
    // Bit 2 is the overwrite question among the Win32 file dialog flags.
    EXPECT_NE(pedidos[0].flags & 2u, 0u);
    ASSERT_EQ(pedidos[0].filters.size(), 1u);
    EXPECT_EQ(pedidos[0].filters[0].description, "Arquivo PDF");
    EXPECT_TRUE(chamadas.empty());
    EXPECT_TRUE(mensagens_.empty());
    EXPECT_EQ(vb::GetSetting("Fintaro", "Principal", "Último arquivo PDF", "<none>"), "<none>");
    // Exported: the question (naming no program), answered No; the folder is stored.
    std::string pasta = (pasta_ / "saidas").string();
    std::filesystem::create_directories(pasta);
    // Given without an extension, so the path the callback receives shows that ".pdf" was added
    // before the export.
    resposta = pasta + "/extrato";
    // 7 is vbNo: the question is answered without opening the file.
    respostas_padrao_ = 7;
    fintaro::ExportarParaPdf(pesquisar);
    ASSERT_EQ(chamadas.size(), 1u);
    EXPECT_EQ(chamadas[0], "True," + pasta + "/extrato.pdf");
    ASSERT_EQ(mensagens_.size(), 1u);
    // 36 is vbYesNo (4) plus vbQuestion (32); the error below has 48, vbExclamation.
    EXPECT_EQ(mensagens_[0].buttons, 36);
    EXPECT_EQ(mensagens_[0].prompt.find("Adobe"), std::string::npos);
    EXPECT_EQ(vb::GetSetting("Fintaro", "Principal", "Último arquivo PDF"), pasta + "/");
    // The next dialog opens there.
    fintaro::ExportarParaPdf(pesquisar);
    // The request holds the folder without its final slash while the setting keeps it, so a slash
    // is added to compare them.
    EXPECT_EQ(pedidos.back().folder + "/", pasta + "/");
    // A failed export (even over an existing file) shows the error; no rows shows nothing more.
    mensagens_.clear();
    resultado = {true, false};
    fintaro::ExportarParaPdf(pesquisar);
    ASSERT_EQ(mensagens_.size(), 1u);
    EXPECT_EQ(mensagens_[0].buttons, 48);
    EXPECT_NE(mensagens_[0].prompt.find("erro ao exportar"), std::string::npos);
    mensagens_.clear();
    // Without rows the second flag is not looked at, and neither the question nor the error
    // appears.
    resultado = {false, false};
    fintaro::ExportarParaPdf(pesquisar);
    EXPECT_TRUE(mensagens_.empty());
    win::set_dialog_hook({});
}

// An export the system refuses to write says why and where, after the export's own sentence:
// a full disk and a read-only one, each a small file system of the test's own (a tmpfs in a
// mount namespace of this test's thread); where this machine lets no process mount one, the
// case is skipped. The real engine writes the real template.
TEST_F(Exportar, AFullOrReadOnlyDiskIsNamedWithTheFolder) {
    namespace fs = std::filesystem;
    const fs::path disco = pasta_ / "disco";
    fs::create_directories(disco);
    // The order matters: the thread first gets its own mount namespace, then all mounts in it are
    // made private, so that the tmpfs mounted last does not spread to the rest of the machine. The
    // first call that fails ends the chain and skips the test.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", disco.c_str(), "tmpfs", 0, "size=8k,mode=0700") != 0)
        GTEST_SKIP() << "this machine lets no process mount a file system of its own";
    // A destructor does the unmounting because a failed ASSERT returns early; MNT_DETACH lets it
    // succeed even while a file there is still open.
    struct Desmontar {
        fs::path p;
        ~Desmontar() { ::umount2(p.c_str(), MNT_DETACH); }
    } desmontar{disco};
    abrir_base("rel_exportar_causa");
    fintaro::ConexaoDb->Execute("INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO) VALUES (1,'Salário'),(2,'Aluguel')");
    modelos_reais();
    const fs::path saidas = disco / "saídas";
    // Made now, while the disk is still writable; remounting keeps the contents, so the folder is
    // there in every case.
    fs::create_directories(saidas);
    win::set_dialog_hook([&](const win::DialogRequest&) {
        win::DialogAnswer a;
        a.accepted = true;
        a.paths = {(saidas / "categorias").string()};
        return a;
    });
    auto pesquisar = [](bool exportar, const std::string& caminho) {
        ResultadoPesquisa r;
        r.linhas = true;
        r.relatorio = fintaro::ReportConfig("Relação nominal de categorias",
                                            "SELECT * FROM tbl_categorias ORDER BY C_DESCRICAO;", exportar, caminho);
        return r;
    };
    // The expected text has no tags and has line breaks where the message has <br>: the fixture
    // holds the prompt as plain text.
    const std::string antes = "Atenção: Ocorreu um erro ao exportar o arquivo para o formato PDF.\r\n\r\nNão foi possível gravar o "
                              "arquivo na pasta " + saidas.string() + ": ";
    struct Caso {
        const char* disco;
        unsigned long opcoes;
        const char* causa;
    } casos[] = {
        {"full", MS_REMOUNT, "o disco está cheio (não há espaço livre nele)."},
        {"read-only", MS_REMOUNT | MS_RDONLY, "o disco é somente leitura."},
    };
    for (const auto& c : casos) {
        // Changes the options of the mounted disk in place: first 8 KB and writable, too small for
        // the report, then the same size with MS_RDONLY.
        ASSERT_EQ(::mount(nullptr, disco.c_str(), nullptr, c.opcoes, "size=8k,mode=0700"), 0) << c.disco;
        mensagens_.clear();
        fintaro::ExportarParaPdf(pesquisar);
        ASSERT_EQ(mensagens_.size(), 1u) << c.disco;
        EXPECT_EQ(mensagens_[0].buttons, 48) << c.disco;
        EXPECT_EQ(mensagens_[0].prompt, antes + c.causa) << c.disco;
        // A failed export must not leave a partial file behind.
        EXPECT_FALSE(fs::exists(saidas / "categorias.pdf")) << c.disco;
    }
    // With room the same export is written, and the question follows.
    ASSERT_EQ(::mount(nullptr, disco.c_str(), nullptr, MS_REMOUNT, "size=4m,mode=0700"), 0);
    mensagens_.clear();
    respostas_padrao_ = 7;
    fintaro::ExportarParaPdf(pesquisar);
    ASSERT_EQ(mensagens_.size(), 1u);
    EXPECT_EQ(mensagens_[0].buttons, 36);
    EXPECT_TRUE(fs::exists(saidas / "categorias.pdf"));
    win::set_dialog_hook({});
}
