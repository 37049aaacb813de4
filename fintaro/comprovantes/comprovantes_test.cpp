// Receipts kept with entries, against the real private server: names from outside made fit to
// show and never a path, kinds judged by their bytes, the size limit, an entry gone, two
// links (two PCs) attaching at once, removal, and the private copy to open.
#include "fintaro/comprovantes/comprovantes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "fintaro/comprovantes/FComprovantes.h"
#include "fintaro/leitura_imagem/desenho_testing.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/esquema.h"
#include "fintaro/startup/startup_testing.h"
#include "platform/base/file_io.h"
#include "platform/base/ini.h"
#include "platform/data/connection.h"
#include "platform/data/recordset.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "pelisk2012/imagecontrols/USAlphaImage.h"
#include "platform/system/paths.h"
#include "platform/user/user_testing.h"
#include "platform/vb/form.h"

namespace fintaro::comprovantes {
namespace {

// The length is given because the text holds zero bytes, which would otherwise end it early: 4
// signature bytes, 2 of length, "JFIF" and a zero make 11. It is a head without a picture, enough
// to be attached but not to be drawn.
const std::string Jpeg("\xFF\xD8\xFF\xE0\0\x10JFIF\0", 11);
// The 8 signature bytes, then 4 of chunk length and the 4 letters "IHDR", make 16.
const std::string Png("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16);
const std::string Pdf = "%PDF-1.4\n%fake\n";

TEST(NomeDoComprovante, NamesFromOutsideKeepOnlyWhatCanBeShown) {
    // The accented rows cover both readings: E7 and E3 are not valid UTF-8 there, so they are read
    // as Windows-1252 and come out as two bytes each, while "São" is UTF-8 already and stays as it
    // is. The last row loses its ".pdf", since the cut at 120 counts from the front.
    const struct {
        std::string dado, esperado;
    } casos[] = {
        {"nota.pdf", "nota.pdf"},
        {"../../.config/autostart/x.desktop", "x.desktop"},
        {"C:\\Users\\Fulano\\boleto.pdf", "boleto.pdf"},
        {"/etc/", "comprovante"},
        {"..", "comprovante"},
        {"", "comprovante"},
        {"  .oculto.png. ", "oculto.png"},
        {"linha\nquebrada\t.jpg", "linhaquebrada.jpg"},
        {"recibo\xE7\xE3o.pdf", "recibo\xC3\xA7\xC3\xA3o.pdf"},  // Windows-1252 bytes
        {"S\xC3\xA3o Paulo.png", "S\xC3\xA3o Paulo.png"},
        {std::string(300, 'a') + ".pdf", std::string(120, 'a')},
    };
    for (const auto& c : casos) EXPECT_EQ(nome_seguro(c.dado), c.esperado) << c.dado;
}

TEST(NomeDoComprovante, TheKindIsTheBytesNotTheName) {
    EXPECT_EQ(tipo_do_conteudo(Jpeg), Tipo::Jpeg);
    EXPECT_EQ(tipo_do_conteudo(Png), Tipo::Png);
    EXPECT_EQ(tipo_do_conteudo(Pdf), Tipo::Pdf);
    // Near misses: two of the three JPEG bytes, and "%PDF" without its dash. The explicit 4 keeps
    // the zero byte after "MZ\x90".
    for (const std::string& outro : {std::string(), std::string("\xFF\xD8"), std::string("MZ\x90\0", 4),
                                     std::string("#!/bin/sh\n"), std::string("%PDF")})
        EXPECT_FALSE(tipo_do_conteudo(outro)) << outro;
}

// Gives the tests entries 10 and 11 under one account. Receipts go to 10, 11 shows that lists do
// not mix, and 99 serves as an entry that does not exist.
class Comprovantes : public testing::ProgramaTest {
protected:
    void SetUp() override {
        ProgramaTest::SetUp();
        // Kept so that a test can open a second link to the same base.
        cs_ = abrir_base("fintaro_comprovantes");
        // The account goes in before the entries that name it in C_CODCTA.
        ConexaoDb->Execute("INSERT INTO tbl_contas (C_CODCTA, C_NOME) VALUES (1, 'Banco')");
        ConexaoDb->Execute("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA) VALUES (10, 1, 1), (11, 1, 1)");
    }
    // The stream is a temporary, closed at the end of its statement, so the bytes are written out
    // before the path is returned. A name used again replaces the earlier file.
    std::string arquivo(const std::string& nome, const std::string& bytes) {
        const auto p = pasta_ / nome;
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }
    std::string cs_;
};

TEST_F(Comprovantes, AttachedListedReadAndRemoved) {
    const Anexado a = anexar(*ConexaoDb, 10, arquivo("recibo.jpg", Jpeg));
    ASSERT_GT(a.codigo, 0) << a.erro;
    // A photo named as a PDF is still a photo; the name is kept as given.
    const Anexado b = anexar_bytes(*ConexaoDb, 10, "../nota.pdf", Png);
    ASSERT_GT(b.codigo, 0) << b.erro;
    const auto lista = listar(*ConexaoDb, 10);
    ASSERT_EQ(lista.size(), 2u);
    EXPECT_EQ(lista[0].nome, "recibo.jpg");
    EXPECT_EQ(lista[0].tipo, Tipo::Jpeg);
    EXPECT_EQ(lista[0].tamanho, static_cast<std::int64_t>(Jpeg.size()));
    EXPECT_EQ(lista[1].nome, "nota.pdf");
    EXPECT_EQ(lista[1].tipo, Tipo::Png);
    // The neighbouring entry must stay empty, which shows that the list is filtered by entry.
    EXPECT_TRUE(listar(*ConexaoDb, 11).empty());
    // Jpeg has zero bytes inside, so equality also shows that the content is not cut at the first
    // of them.
    EXPECT_EQ(conteudo(*ConexaoDb, a.codigo), Jpeg);
    EXPECT_TRUE(remover(*ConexaoDb, a.codigo));
    // The second DELETE finds no row and answers false instead of failing.
    EXPECT_FALSE(remover(*ConexaoDb, a.codigo));
    EXPECT_FALSE(conteudo(*ConexaoDb, a.codigo));
    // Removal goes by the receipt's key, so the PNG on the same entry must remain.
    ASSERT_EQ(listar(*ConexaoDb, 10).size(), 1u);
}

TEST_F(Comprovantes, WhatIsNoReceiptIsRefusedSayingWhy) {
    // Each row breaks one condition. Pdf has 15 bytes, so its limit of 14 is short by one. The ELF
    // literal is split after \x7F because E is a hexadecimal digit and would be read into the
    // escape.
    const struct {
        const char* oque;
        std::int32_t lancamento;
        std::string bytes;
        std::uint64_t limite;
        const char* erro;
    } casos[] = {
        {"a program", 10, "\x7F" "ELF\2\1\1", LimitePadrao, "não é uma foto"},
        {"an empty file", 10, "", LimitePadrao, "não é uma foto"},
        {"past the limit", 10, Pdf, Pdf.size() - 1, "tamanho permitido"},
        {"an entry that is gone", 99, Pdf, LimitePadrao, "não existe"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.oque);
        // The file is called "x" in all the rows, with no extension, so the name cannot explain a
        // refusal.
        const Anexado a = anexar(*ConexaoDb, c.lancamento, arquivo("x", c.bytes), c.limite);
        EXPECT_EQ(a.codigo, 0);
        EXPECT_NE(a.erro.find(c.erro), std::string::npos) << a.erro;
    }
    // A missing file fails at the read, before the database is asked anything.
    const Anexado sumiu = anexar(*ConexaoDb, 10, (pasta_ / "nao-existe.pdf").string());
    EXPECT_EQ(sumiu.codigo, 0);
    EXPECT_NE(sumiu.erro.find("Não foi possível ler"), std::string::npos) << sumiu.erro;
    // Whichever step refused, no row may be left behind.
    EXPECT_EQ(ConexaoDb->Execute("SELECT COUNT(*) FROM tbl_comprovantes")->Fields(0).Value().to_int32(), 0);
}

TEST_F(Comprovantes, TwoPcsAttachingToOneEntryBothKeepTheirs) {
    // A second connection with the same connection string plays the other PC.
    vb::Ref<ado::Connection> outro(new ado::Connection);
    outro->Open(cs_);
    // Ten megabytes each, the default limit whole.
    std::string grande_a = Pdf, grande_b = Jpeg;
    // resize keeps the signature in front and pads up to exactly 10485760 bytes, which must still
    // pass, since the check refuses what is greater than the limit.
    grande_a.resize(LimitePadrao, 'a');
    grande_b.resize(LimitePadrao, 'b');
    const Anexado a = anexar_bytes(*ConexaoDb, 10, "a.pdf", grande_a);
    const Anexado b = anexar_bytes(*outro, 10, "b.jpg", grande_b);
    ASSERT_GT(a.codigo, 0) << a.erro;
    ASSERT_GT(b.codigo, 0) << b.erro;
    // Each link asks for its own last key; a key shared between them would show up here.
    EXPECT_NE(a.codigo, b.codigo);
    EXPECT_EQ(listar(*ConexaoDb, 10).size(), 2u);
    // Read crosswise, each receipt through the link that did not write it. The different heads and
    // filling letters would reveal a swap.
    EXPECT_EQ(conteudo(*outro, a.codigo), grande_a);
    EXPECT_EQ(conteudo(*ConexaoDb, b.codigo), grande_b);
    outro->Close();
}

TEST_F(Comprovantes, ThePrivateCopyIsTheProgramsOwnFileWhateverTheName) {
    // The name tries to climb out of the folder; nome_seguro stores "plantado.pdf", and the copy
    // must not use even that.
    const Anexado a = anexar_bytes(*ConexaoDb, 10, "../../../../tmp/plantado.pdf", Pdf);
    ASSERT_GT(a.codigo, 0) << a.erro;
    std::string erro;
    const auto copia = copia_privada(*ConexaoDb, a.codigo, erro);
    ASSERT_TRUE(copia) << erro;
    EXPECT_EQ(copia->parent_path(), *win::private_temp_folder());
    EXPECT_EQ(copia->extension(), ".pdf");
    EXPECT_EQ(copia->filename().string().find("plantado"), std::string::npos);
    struct stat st{};
    ASSERT_EQ(::stat(copia->c_str(), &st), 0);
    // The mask drops the file type bits from st_mode, leaving the permissions: read and write for
    // the owner, nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(vb::read_file_bytes(*copia), Pdf);
    // copia_privada leaves its file in place, so the test deletes it.
    std::filesystem::remove(*copia);
    remover(*ConexaoDb, a.codigo);
    // With the row gone it stops at the missing content, before any file is made.
    EXPECT_FALSE(copia_privada(*ConexaoDb, a.codigo, erro));
    EXPECT_NE(erro.find("não existe"), std::string::npos) << erro;
}

// The settings' limit, read as a whole number of megabytes or not at all; a file past it is
// refused, one within it kept.
TEST_F(Comprovantes, TheLimitIsTheSettingsOwn) {
    EXPECT_EQ(LimiteConfigurado(), LimitePadrao);
    // `1u << 20` is one megabyte, 1048576 bytes, so 25 gives 26214400. The ends of the range are
    // tried from both sides: 1 and 1024 are taken, while 0 and 1025 give the default rather than
    // the nearest allowed number.
    const struct {
        const char* texto;
        std::uint64_t limite;
    } casos[] = {{"1", 1u << 20}, {"25", 25u << 20}, {"1024", 1024u << 20}, {"0", LimitePadrao}, {"-3", LimitePadrao},
                 {"1025", LimitePadrao}, {"dez", LimitePadrao}, {"2,5", LimitePadrao}, {"", LimitePadrao}};
    for (const auto& c : casos) {
        ASSERT_TRUE(vb::ini_write(ArquivoConfig(), "Comprovantes", "TamanhoMaximoMB", c.texto));
        EXPECT_EQ(LimiteConfigurado(), c.limite) << c.texto;
    }
    // Set again because the loop's last row left another value in the settings.
    ASSERT_TRUE(vb::ini_write(ArquivoConfig(), "Comprovantes", "TamanhoMaximoMB", "1"));
    std::string um_mega = Pdf, passa = Pdf;
    // Exactly the limit, against one byte more in the next: 1048576 is kept and 1048577 refused.
    um_mega.resize(1u << 20, 'x');
    passa.resize((1u << 20) + 1, 'x');
    EXPECT_GT(anexar(*ConexaoDb, 10, arquivo("cabe.pdf", um_mega), LimiteConfigurado()).codigo, 0);
    const Anexado recusado = anexar(*ConexaoDb, 10, arquivo("passa.pdf", passa), LimiteConfigurado());
    EXPECT_EQ(recusado.codigo, 0);
    // The message names the limit in force, not the default; 1048576 is a whole megabyte, so it
    // reads "1 MB".
    EXPECT_NE(recusado.erro.find("(1 MB)"), std::string::npos) << recusado.erro;
}

// The window: files dropped on the list are attached (those that are no receipt said in one
// box, the rest kept); the chosen receipt's thumbnail is drawn by the library's image engine
// within its box, a damaged picture leaves the box empty and says so, a PDF is named.
TEST_F(Comprovantes, DroppedFilesAttachAndTheChosenOneShowsItsThumbnail) {
    // A real picture, wider than tall, so that a width and height exchanged by mistake would fail
    // below.
    leitura_imagem::ImagemCinza im = leitura_imagem::testing::branca(400, 100);
    leitura_imagem::testing::retangulo(im, 10, 10, 50, 50);
    const std::vector<std::uint8_t> png = leitura_imagem::testing::como_png(im);
    const std::string foto(png.begin(), png.end());
    // Half the bytes still begin with the PNG signature, so the file is attached and its damage
    // appears when it is drawn.
    const std::string cortada = foto.substr(0, foto.size() / 2);
    const struct {
        const char* nome;
        std::string bytes;
        bool imagem;          // a thumbnail drawn
        const char* texto;    // part of what the thumbnail's line says
    } casos[] = {
        {"foto.png", foto, true, ""},
        {"cortada.png", cortada, false, "danificada"},
        {"falsa.jpg", Jpeg, false, "danificada"},
        {"boleto.pdf", Pdf, false, "Documento PDF: boleto.pdf"},
    };
    std::vector<std::string> soltos;
    for (const auto& c : casos) soltos.push_back(arquivo(c.nome, c.bytes));
    // The refused file goes in the same drop as the good ones, which must be kept all the same.
    soltos.push_back(arquivo("programa.exe", "MZ\x90"));

    com::Ref<FComprovantes> f = com::make_ref<FComprovantes>();
    f->Preparar(10);
    f->Show();
    auto& g = static_cast<pelisk::USFlexGrid&>(f->controls().Item("GridComprovantes"));
    win::RECT r{};
    win::GetWindowRect(g.hWnd(), &r);
    // GetWindowRect gives screen coordinates, so the drop point is the grid's corner moved 20
    // across and 60 down, over the list.
    win::testing::drop_files(r.left + 20, r.top + 60, [&] {
        std::string nomes;
        // The names travel in one string, each ended by a zero byte, which must be added as a
        // counted character.
        for (const auto& s : soltos) nomes += s + std::string(1, '\0');
        return nomes;
    }());
    win::testing::pump();
    // Four of the five dropped files are listed; programa.exe is the one left out.
    ASSERT_EQ(f->Lista().size(), std::size(casos));
    ASSERT_FALSE(mensagens_.empty());
    EXPECT_NE(mensagens_.back().prompt.find("programa.exe: O arquivo não é uma foto"), std::string::npos)
        << mensagens_.back().prompt;
    for (std::size_t i = 0; i < std::size(casos); ++i) {
        SCOPED_TRACE(casos[i].nome);
        // Choosing a row is what changes the thumbnail. Rows count from 0 in the order of Lista(),
        // which is the order of the drop.
        g.Row(static_cast<std::int32_t>(i));
        EXPECT_EQ(f->Lista()[i].nome, casos[i].nome);
        EXPECT_NE(f->TextoMiniatura().find(casos[i].texto), std::string::npos) << f->TextoMiniatura();
        if (casos[i].imagem) {
            // These are the picture's own measures, not those of the box it is drawn in.
            EXPECT_EQ(f->Miniatura()->imageWidth(), 400);
            EXPECT_EQ(f->Miniatura()->imageHeight(), 100);
            EXPECT_TRUE(f->TextoMiniatura().empty()) << f->TextoMiniatura();
        } else {
            // Also shows that the previous picture is cleared: after foto.png at 400 wide,
            // choosing cortada.png must bring the width back to 0.
            EXPECT_EQ(f->Miniatura()->imageWidth(), 0);
            EXPECT_FALSE(f->TextoMiniatura().empty());
        }
    }
    f->Unload();
}

// Where the display has no clipboard of pictures (no X server), pasting attaches nothing and
// says there is no picture, never a silent nothing.
TEST_F(Comprovantes, WithoutAPictureOnTheClipboardPastingSaysSo) {
    com::Ref<FComprovantes> f = com::make_ref<FComprovantes>();
    f->Preparar(10);
    f->Show();
    // Drops whatever opening the window may have said, so the count of one below belongs to the
    // paste.
    mensagens_.clear();
    // Button 4 is Colar.
    f->USBtn_Click(4);
    ASSERT_EQ(mensagens_.size(), 1u);
    EXPECT_NE(mensagens_[0].prompt.find("Não há imagem na área de transferência"), std::string::npos) << mensagens_[0].prompt;
    EXPECT_TRUE(f->Lista().empty());
    // Asked of the database as well, as the window's list is a copy in memory.
    EXPECT_TRUE(listar(*ConexaoDb, 10).empty());
    f->Unload();
}

TEST_F(Comprovantes, BooksMadeBeforeTheTableGetItAtTheirNextStart) {
    // Stands for a base made when receipts had no table.
    ConexaoDb->Execute("DROP TABLE tbl_comprovantes");
    CriarTabelasQueFaltam(*ConexaoDb);
    // The insert selects from tbl_financeiro, so a key here shows both that the new table can be
    // used and that entry 10 survived the call.
    const Anexado a = anexar_bytes(*ConexaoDb, 10, "x.pdf", Pdf);
    EXPECT_GT(a.codigo, 0) << a.erro;
    EXPECT_EQ(listar(*ConexaoDb, 10).size(), 1u);
}

}  // namespace
}  // namespace fintaro::comprovantes
