/*
 * Runs ReportConfig, ReportConfigPicture and CampoParaArquivo with a recording engine in place of
 * the real one and compares what they asked of it. Each test opens a database with abrir_base and
 * writes a template with modelo_vazio where it needs them, runs a report, then reads
 * gravador_.chamadas, the engine calls as lines of text in the order made. That list grows from
 * run to run, so a test that looks at one run alone clears it first. ConexaoDb, the screen's mouse
 * pointer and the settings file are shared state too, which the tests set up or check around each
 * run.
 */
#include "fintaro/reports/relatorios.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "fintaro/reports/motor_relatorio.h"
#include "fintaro/reports/reports_testing.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/manutencao.h"
#include "fintaro/startup/modGlobal.h"
#include "platform/base/datetime.h"
#include "platform/base/error.h"
#include "platform/base/ini.h"
#include "platform/data/connection.h"
#include "platform/data/recordset.h"
#include "platform/system/paths.h"
#include "platform/vb/runtime.h"

namespace fs = std::filesystem;
using fintaro::ConexaoDb;
using fintaro::testing::Gravador;
using Driver = fintaro::testing::RelatoriosTest;

namespace {

// Only a prefix counts, so "Opcao 8=False" goes while "ConexaoOpcao ADODB=False" stays.
std::vector<std::string> sem_opcoes(const std::vector<std::string>& v) {
    std::vector<std::string> out;
    for (const auto& s : v)
        if (!s.starts_with("Opcao")) out.push_back(s);
    return out;
}

// Gives 0 when there is no private folder. Callers compare a count from before a run with one from
// after it, so files already lying there do no harm.
std::size_t arquivos_temporarios() {
    auto pasta = win::private_temp_folder();
    std::size_t n = 0;
    if (pasta)
        for (auto& e : fs::directory_iterator(*pasta))
            if (e.path().filename().string().starts_with("relatorio-")) ++n;
    return n;
}

}  // namespace

TEST_F(Driver, CallsInOrderWithTheirValues) {
    abrir_base("rel_ordem");
    modelo_vazio("Relação nominal de clientes");
    // The blanks around the first line are there on purpose: the report must show "Minha empresa"
    // without them.
    ConexaoDb->Execute("INSERT INTO tbl_configuracoes_relatorios (C_LINHA1, C_LINHA2, C_LINHA3) VALUES ('  Minha empresa ', 'Rua A', 'Tel 1')");
    // The printed line must trim this name and put it in capitals, the accented letter included:
    // "JOÃO DA SILVA".
    fintaro::NomeUsuario = "  joão da silva ";
    vb::Date agora = vb::DateSerial(2026, 3, 5);
    // A date's serial counts days and the time is a fraction of one, so adding the two gives
    // 05/03/2026 14:07:55.
    agora.serial += vb::TimeSerial(14, 7, 55).serial;
    // The clock is fixed because the expected text holds the time to the second. It is given the
    // address of a local, so it is put back with nullptr right after the run.
    vb::set_clock_for_testing(&agora);
    EXPECT_TRUE(fintaro::ReportConfig("Relação nominal de clientes", "SELECT 1", false, ""));
    vb::set_clock_for_testing(nullptr);
    std::string modelo = (pasta_ / "Relatórios" / "Relação nominal de clientes.fr3").string();
    // The order matters as much as the values: the template is loaded before its objects are asked
    // for, the connection is switched off before it gets its database and on afterwards, and the
    // query has its connection before its SQL. The lists are compared whole, so an extra call
    // fails the test as well.
    std::vector<std::string> esperado = {
        "Opcao 30=1", "Opcao 8=False", "Opcao 10=3545", "Opcao 20=True", "CarregarModelo " + modelo, "Objeto ADODB",
        "ConexaoOpcao ADODB=False", "ConexaoConectada ADODB=False", "ConexaoBanco ADODB", "ConexaoConectada ADODB=True",
        "Objeto Consulta", "ConsultaConexao Consulta=ADODB", "ConsultaSql Consulta=SELECT 1", "Objeto Linha1",
        "Texto Linha1=Minha empresa", "Objeto Linha2", "Texto Linha2=Rua A", "Objeto Linha3", "Texto Linha3=Tel 1",
        "Objeto LabelImpresso", "Texto LabelImpresso=RELATÓRIO IMPRESSO EM 05/03/2026 14:07:55 POR JOÃO DA SILVA",
        "Mostrar pointer=0", "Encerrar"};
    EXPECT_EQ(gravador_.chamadas, esperado);
    EXPECT_EQ(gravador_.criados, 1);
    EXPECT_TRUE(mensagens_.empty());
}

TEST_F(Driver, MissingTemplateAndNoConnection) {
    // No connection: nothing at all.
    modelo_vazio("Demonstrativo de receitas");
    // The template is in place here, so the False comes from the lack of a connection alone.
    EXPECT_FALSE(fintaro::ReportConfig("Demonstrativo de receitas", "SELECT 1"));
    EXPECT_TRUE(mensagens_.empty());
    EXPECT_EQ(gravador_.criados, 0);
    abrir_base("rel_faltando");
    EXPECT_FALSE(fintaro::ReportConfig("Não existe", "SELECT 1", true, (pasta_ / "x.pdf").string()));
    // ASSERT, since the next checks index the list and would read past its end if it were empty.
    ASSERT_EQ(mensagens_.size(), 1u);
    EXPECT_EQ(mensagens_[0].buttons, 16);
    // rfind with position 0 tests the beginning only; the rest of the message is left free.
    EXPECT_EQ(mensagens_[0].prompt.rfind("Atenção: O relatório solicitado não existe ou está corrompido.", 0), 0u)
        << mensagens_[0].prompt;
    EXPECT_FALSE(fintaro::ReportConfigPicture("Não existe", "/x.jpg"));
    ASSERT_EQ(mensagens_.size(), 2u);
    EXPECT_EQ(mensagens_[1].prompt.rfind("O relatório solicitado", 0), 0u);
    // Still 0 after both calls: a missing template is noticed before an engine is made.
    EXPECT_EQ(gravador_.criados, 0);
    EXPECT_FALSE(fs::exists(pasta_ / "x.pdf"));
}

TEST_F(Driver, LogoPrecedenceAndTheTemporaryFileGoes) {
    abrir_base("rel_logo");
    modelo_vazio("Saldo atual das contas");
    // Returns the path of the first logo call, cut after the 15 characters of "Figura picLogo=".
    // An older run's call would be found first, hence the clearing of chamadas before each new
    // run.
    auto picture = [&] {
        for (const auto& c : gravador_.chamadas)
            if (c.starts_with("Figura picLogo=")) return c.substr(15);
        return std::string("<none>");
    };
    // No settings, no Logo.jpg: the template's own picture.
    fintaro::ReportConfig("Saldo atual das contas", "SELECT 1");
    EXPECT_EQ(picture(), "<none>");
    // Logo.jpg only.
    std::ofstream(pasta_ / "Relatórios" / "Logo.jpg") << "jpg";
    gravador_.chamadas.clear();
    fintaro::ReportConfig("Saldo atual das contas", "SELECT 1");
    EXPECT_EQ(picture(), (pasta_ / "Relatórios" / "Logo.jpg").string());
    // A row with a NULL logo: still Logo.jpg.
    ConexaoDb->Execute("INSERT INTO tbl_configuracoes_relatorios (C_LINHA1) VALUES ('')");
    gravador_.chamadas.clear();
    fintaro::ReportConfig("Saldo atual das contas", "SELECT 1");
    EXPECT_EQ(picture(), (pasta_ / "Relatórios" / "Logo.jpg").string());
    // A stored logo wins; the engine sees its bytes; the file is gone after the run.
    std::string png(2500, '\0');
    // The cast keeps the low eight bits: i = 37 gives 259, stored as 3. The data so holds zero
    // bytes and bytes above 127, and a copy that stopped at a zero or treated it as text would
    // differ.
    for (std::size_t i = 0; i < png.size(); ++i) png[i] = static_cast<char>(i * 7);
    auto rs = vb::make_ref<ado::Recordset>();
    // The row inserted above is the current one, so there is no AddNew: Update writes the logo
    // into that row.
    rs->Open("SELECT * FROM tbl_configuracoes_relatorios", *ConexaoDb, 3, 3);
    rs->Fields("C_FOTO").AppendChunk(vb::Variant(vb::ByteArray(png.begin(), png.end())));
    rs->Update();
    gravador_.chamadas.clear();
    std::size_t antes = arquivos_temporarios();
    fintaro::ReportConfig("Saldo atual das contas", "SELECT 1");
    std::string usado = picture();
    EXPECT_NE(usado, (pasta_ / "Relatórios" / "Logo.jpg").string());
    EXPECT_TRUE(usado.ends_with(".png")) << usado;
    // The recorder read the file during the Figura call, so this shows it was complete at that
    // moment, though it is gone by the next check.
    EXPECT_EQ(gravador_.bytes_figura, png);
    EXPECT_FALSE(fs::exists(usado));
    EXPECT_EQ(arquivos_temporarios(), antes);
    // The private folder is the user's own.
    auto pasta = win::private_temp_folder();
    ASSERT_TRUE(pasta);
    // The mask leaves the nine permission bits, which must be 0700: nothing for the group or
    // others.
    EXPECT_EQ(fs::status(*pasta).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(Driver, BlobWrittenInPiecesExactly) {
    abrir_base("rel_blob");
    // 2500 is no multiple of 1024 (two blocks and 452 bytes over), 1024 is exactly one, and 1 is
    // the smallest value that is not empty.
    for (std::size_t size : {std::size_t{2500}, std::size_t{1024}, std::size_t{1}}) {
        // Leaves the row added below as the only one, so the later SELECT reads this size and not
        // the one before.
        ConexaoDb->Execute("DELETE FROM tbl_configuracoes_relatorios");
        auto rs = vb::make_ref<ado::Recordset>();
        rs->Open("SELECT * FROM tbl_configuracoes_relatorios", *ConexaoDb, 3, 3);
        rs->AddNew();
        std::string bytes(size, 'x');
        // A period of 251 does not line up with blocks of a power of two: byte 0 is 0 but byte
        // 1024 is 20, so a block repeated or out of place shows.
        for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i % 251);
        rs->Fields("C_FOTO").AppendChunk(vb::Variant(vb::ByteArray(bytes.begin(), bytes.end())));
        rs->Update();
        auto leitura = ConexaoDb->Execute("SELECT * FROM tbl_configuracoes_relatorios");
        std::string f = fintaro::CampoParaArquivo(*leitura, "C_FOTO", "png");
        ASSERT_FALSE(f.empty());
        std::ifstream in(f, std::ios::binary);
        // The extra parentheses keep this from being parsed as a function declaration.
        std::string got((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(got, bytes) << size;
        EXPECT_EQ(fs::status(f).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
        // CampoParaArquivo leaves its file behind; removing it is up to the caller.
        fs::remove(f);
    }
    ConexaoDb->Execute("UPDATE tbl_configuracoes_relatorios SET C_FOTO=NULL");
    auto nulo = ConexaoDb->Execute("SELECT * FROM tbl_configuracoes_relatorios");
    // A NULL value gives an empty name, not an empty file; the name C_NADA must do the same
    // without an error.
    EXPECT_EQ(fintaro::CampoParaArquivo(*nulo, "C_FOTO", "png"), "");
    EXPECT_EQ(fintaro::CampoParaArquivo(*nulo, "C_NADA", "png"), "");
}

TEST_F(Driver, ExportOptionsAndTheBusyPointer) {
    abrir_base("rel_opcoes");
    modelo_vazio("Relação nominal de contas");
    // The two texts are written to the settings file, nullptr meaning the key is left out; c and o
    // are the flags expected from them. The leading number decides, and other than zero is true:
    // "3abc" counts as 3, " 1" as 1, while "abc", "0x" and an empty text count as 0.
    struct Caso {
        const char* comprimir;
        const char* otimizar;
        bool c, o;
    } casos[] = {
        {nullptr, nullptr, false, false}, {"1", "0", true, false}, {"2", "", true, false},
        {"3abc", "abc", true, false},     {"0", "1", false, true}, {" 1", "0x", true, false},
    };
    std::string pdf = (pasta_ / "saida.pdf").string();
    for (const auto& c : casos) {
        // Without this a key of the previous case would still be there for one that leaves it out.
        fs::remove(fintaro::ArquivoConfig());
        if (c.comprimir) vb::ini_write(fintaro::ArquivoConfig(), "Exportar para PDF", "Comprimir o arquivo", c.comprimir);
        if (c.otimizar)
            vb::ini_write(fintaro::ArquivoConfig(), "Exportar para PDF", "Otimizar a impressão do arquivo", c.otimizar);
        gravador_.chamadas.clear();
        EXPECT_TRUE(fintaro::ReportConfig("Relação nominal de contas", "SELECT 1", true, pdf));
        auto v = sem_opcoes(gravador_.chamadas);
        std::string esperado = std::string("ExportarPdf ") + pdf + " comprimir=" + (c.c ? "1" : "0") +
                               " otimizar=" + (c.o ? "1" : "0") + " pointer=13";
        // The indexes below count back from the end, and size() - 3 would wrap round on a shorter
        // list.
        ASSERT_GE(v.size(), 3u);
        EXPECT_EQ(v[v.size() - 3], "PrepararExportacao pointer=13") << (c.comprimir ? c.comprimir : "-");
        EXPECT_EQ(v[v.size() - 2], esperado) << (c.comprimir ? c.comprimir : "-");
        EXPECT_EQ(v.back(), "Encerrar");
        // The pointer was 13 during both export calls and must be back at 0 once the report
        // returns.
        EXPECT_EQ(static_cast<int>(vb::Screen().MousePointer), 0);
    }
    // A failed export gives False and the pointer back.
    gravador_.exportar_ok = false;
    EXPECT_FALSE(fintaro::ReportConfig("Relação nominal de contas", "SELECT 1", true, pdf));
    EXPECT_EQ(static_cast<int>(vb::Screen().MousePointer), 0);
}

TEST_F(Driver, MissingObjectsEndInTheErrorHandlerWithTheirProcedure) {
    abrir_base("rel_erros");
    modelo_vazio("Relação nominal de categorias");
    std::vector<std::string> relatos;
    fintaro::manutencao().MostrarRelatorioErros = [&](const std::string& r) { relatos.push_back(r); };
    // Cuts the procedure out of the latest report: what stands between "Função: " and the next
    // carriage return.
    auto funcao = [&] {
        if (relatos.empty()) return std::string("<none>");
        const std::string chave = "Função: ";
        auto p = relatos.back().find(chave) + chave.size();
        return relatos.back().substr(p, relatos.back().find('\r', p) - p);
    };
    // Makes the recorder answer that the template has no such object, which ReportConfig must
    // treat as an error.
    gravador_.sem = {"Consulta"};
    EXPECT_FALSE(fintaro::ReportConfig("Relação nominal de categorias", "SELECT 2", false, ""));
    // The arguments follow the name, separated by commas; the empty last one leaves nothing before
    // the parenthesis.
    EXPECT_EQ(funcao(), "ReportConfig(Relação nominal de categorias,SELECT 2,False,)");
    EXPECT_EQ(finais_, 1);
    fintaro::FinalizarSemPerguntar.clear();
    abrir_base("rel_erros2");  // the handler closed the connection
    // Without a settings row LabelImpresso is never asked for.
    gravador_.sem = {"LabelImpresso"};
    EXPECT_TRUE(fintaro::ReportConfig("Relação nominal de categorias", "SELECT 2"));
    ConexaoDb->Execute("INSERT INTO tbl_configuracoes_relatorios (C_LINHA1) VALUES ('x')");
    EXPECT_FALSE(fintaro::ReportConfig("Relação nominal de categorias", "SELECT 2"));
    // The error names the inner procedure that asked for the label, not ReportConfig.
    EXPECT_EQ(funcao(), "ReportAjustarLabel(LabelImpresso," + fintaro::LinhaImpresso() + ")");
    // The connection text never reaches the engine or the report.
    for (const auto& r : relatos) EXPECT_EQ(r.find("Pwd"), std::string::npos);
    // chamadas was not cleared in this test, so the check covers all three runs.
    for (const auto& c : gravador_.chamadas) EXPECT_EQ(c.find("Pwd"), std::string::npos);
}

TEST_F(Driver, PictureReportOrder) {
    abrir_base("rel_figura");
    modelo_vazio("Gráfico de receitas e despesas");
    std::ofstream(pasta_ / "Relatórios" / "brazil.frc") << "x";
    // The blanks around the path must be trimmed. The picture need not exist: the recorder notes
    // the path before it tries to read the file.
    EXPECT_TRUE(fintaro::ReportConfigPicture("Gráfico de receitas e despesas", " /tmp/g.jpg "));
    std::string pasta = (pasta_ / "Relatórios").string();
    // Unlike ReportConfig, this report asks for no connection, query or text lines, sets option 20
    // to False and loads the language file ahead of the template.
    std::vector<std::string> esperado = {"Opcao 30=1", "Opcao 8=False", "Opcao 10=3545", "Opcao 20=False",
                                         "CarregarIdioma " + pasta + "/brazil.frc",
                                         "CarregarModelo " + pasta + "/Gráfico de receitas e despesas.fr3",
                                         "Objeto picChart", "Figura picChart=/tmp/g.jpg", "Mostrar pointer=0", "Encerrar"};
    EXPECT_EQ(gravador_.chamadas, esperado);
}
