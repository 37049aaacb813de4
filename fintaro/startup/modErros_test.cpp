/*
 * Checks how errors are sorted, which message or report each class brings, and that the program
 * ends once and only in its own process. The shared fixture records boxes in mensagens_ and
 * endings in finais_; only the forked child runs the real ending. TratarErro leaves
 * FinalizarSemPerguntar filled when it ends the program, so a test that reports several errors
 * clears it in between, or the later ones would be ignored. Hooks set in manutencao() take the
 * place of the report form, the update wizard and the screen capture.
 */
#include "fintaro/startup/modErros.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fintaro/startup/conexao.h"
#include "fintaro/startup/manutencao.h"
#include "fintaro/startup/modGlobal.h"
#include "fintaro/startup/startup_testing.h"
#include "platform/base/program_files.h"
#include "platform/data/private_server_testing.h"

namespace {

using Programa = fintaro::testing::ProgramaTest;
using fintaro::ClasseErro;

TEST(ErrorClasses, NumbersFirstThenTexts) {
    // The lost-connection rows share one number, so the text alone must decide their class. Rows
    // in odd letter case show that the texts are matched without regard to it.
    struct Case {
        int numero;
        const char* descricao;
        ClasseErro classe;
    } cases[] = {
        {429, "ActiveX component can't create object", ClasseErro::Componente},
        {372, "", ClasseErro::Componente},
        {339, "x", ClasseErro::Componente},
        {7, "Out of memory", ClasseErro::Memoria},
        {7, "Automation error", ClasseErro::Memoria},  // numbers are tested first
        {-2147417848, "aUtOmAtIoN eRrOr", ClasseErro::Automacao},
        {-2147467259, "[MySQL][ODBC 5.1 Driver]lost connection to mysql server during query", ClasseErro::ConexaoPerdida},
        {-2147467259, "[MySQL][ODBC 5.1 Driver]MySQL server has gone away", ClasseErro::ConexaoPerdida},
        {-2147467259, "Server 'shutdown' in progress", ClasseErro::ConexaoPerdida},
        {-2147467259, "[MySQL][ODBC 5.1 Driver]Can't connect to MySQL server on '127.0.0.1' (111)", ClasseErro::ConexaoPerdida},
        {13, "Type mismatch", ClasseErro::Outro},
    };
    for (const auto& c : cases) EXPECT_EQ(fintaro::ClassificarErro(c.numero, c.descricao), c.classe) << c.descricao;
}

TEST_F(Programa, ReportHasItsNineLines) {
    // Set by hand because the report's last line prints it and this test opens no connection.
    fintaro::VersaoAdo = "2.8";
    std::string r = fintaro::RelatorioDeErro("FCadContas", "SalvarTbl", 13, "Type mismatch", 0);
    // The whole text is compared, so a changed label, order or line end fails here. The second of
    // the nine lines is the empty one after the title.
    EXPECT_EQ(r,
              "RELATÓRIO DE ERROS - FINTARO 1.0.16\r\n\r\nFormulário: FCadContas\r\nFunção: SalvarTbl\r\nLinha: 0\r\n"
              "Número do erro: 13\r\nDescrição do erro: Type mismatch\r\nFormato da data do Windows: dd/MM/yyyy\r\n"
              "Versão do ADODB: 2.8\r\n");
    EXPECT_EQ(fintaro::FormatoDataWindows(), "dd/MM/yyyy");
}

TEST_F(Programa, ARoutineReportsAFailureAtTheStepItReachedAfterPuttingBackAndGivesAnEmptyResult) {
    // Without a failure the body's value comes through and no box is shown.
    EXPECT_EQ(fintaro::Rotina("FModulo", "Contar", [] { return 7; }), 7);
    EXPECT_TRUE(mensagens_.empty());
    bool posto_antes = false;
    const int r = fintaro::Rotina(
        "FModulo", "Contar(1)", 1,
        [](std::int32_t& passo) {
            // The routine starts at step 1 and moves on to 3 before it fails, so the message must
            // say "Linha: 3".
            passo = 3;
            // raise throws, so the 5 below is never returned. It only makes int the result type of
            // the body, whose empty value is the 0 expected in r.
            vb::raise(429, "ActiveX component can't create object");
            return 5;
        },
        [&] { posto_antes = mensagens_.empty(); });
    EXPECT_EQ(r, 0);
    // True only if the clean-up ran before the box: at that moment no message had been recorded.
    EXPECT_TRUE(posto_antes);
    ASSERT_EQ(mensagens_.size(), 1u);
    EXPECT_NE(mensagens_[0].prompt.find("Módulo: FModulo\r\nFunção: Contar(1)\r\nLinha: 3"), std::string::npos);
    EXPECT_EQ(finais_, 1);
}

TEST_F(Programa, EachClassShowsItsMessageOrTheReportAndEnds) {
    int relatorios = 0;
    std::string relatorio;
    fintaro::manutencao().MostrarRelatorioErros = [&](const std::string& t) {
        ++relatorios;
        relatorio = t;
    };
    // A real connection is opened so that its closing can be seen after the error.
    abrir_base("fintaro_errors");
    fintaro::TratarErro("FCadContas", "Form_Load", 429, "ActiveX component can't create object", 0);
    ASSERT_EQ(mensagens_.size(), 1u);
    EXPECT_NE(mensagens_[0].prompt.find("erro de ActiveX"), std::string::npos);
    EXPECT_NE(mensagens_[0].prompt.find("Módulo: FCadContas\r\nFunção: Form_Load\r\nLinha: 0"), std::string::npos);
    // 16 is vbCritical, with the OK button alone.
    EXPECT_EQ(mensagens_[0].buttons, 16);
    EXPECT_EQ(finais_, 1);
    EXPECT_FALSE(fintaro::ConexaoDb);  // closed before the end
    // A second error while the ending is under way is ignored.
    fintaro::TratarErro("X", "Y", 13, "Type mismatch", 0);
    // Both counts are unchanged: the second error brought neither a box nor an ending.
    EXPECT_EQ(mensagens_.size(), 1u);
    EXPECT_EQ(finais_, 1);

    struct Case {
        int numero;
        const char* descricao;
        const char* trecho;
    } cases[] = {
        {7, "Out of memory", "Memória insuficiente"},
        {5, "automation ERROR", "erro de automação"},
        {-2147467259, "Lost connection to MySQL server during query", "perdeu a conexão com o servidor de dados"},
    };
    for (const auto& c : cases) {
        // The error before left it filled; without this the case would be ignored and no message
        // would come.
        fintaro::FinalizarSemPerguntar.clear();
        mensagens_.clear();
        fintaro::TratarErro("modGlobal", "Main", c.numero, c.descricao, 0);
        ASSERT_EQ(mensagens_.size(), 1u) << c.descricao;
        EXPECT_NE(mensagens_[0].prompt.find(c.trecho), std::string::npos) << mensagens_[0].prompt;
        // The label "Descrição" belongs to the component message alone.
        EXPECT_EQ(mensagens_[0].prompt.find("Descrição"), std::string::npos);
    }
    // The classes with a fixed message never opened the report.
    EXPECT_EQ(relatorios, 0);

    // Any other error: the report, after every form was unloaded.
    fintaro::FinalizarSemPerguntar.clear();
    mensagens_.clear();
    fintaro::TratarErro("FCadContas", "SalvarTbl", 13, "Type mismatch", 7);
    EXPECT_EQ(relatorios, 1);
    EXPECT_TRUE(mensagens_.empty());
    EXPECT_NE(relatorio.find("\r\nNúmero do erro: 13\r\n"), std::string::npos);
    EXPECT_NE(relatorio.find("\r\nLinha: 7\r\n"), std::string::npos);
    // The variable keeps the very text that was handed to the report.
    EXPECT_EQ(fintaro::FinalizarSemPerguntar, relatorio);

    // Errors while the report or the update wizard is open are ignored.
    fintaro::FinalizarSemPerguntar.clear();
    fintaro::manutencao().AssistenteCarregado = [] { return true; };
    // Endings have added up by now: one for the component error, three from the table and one for
    // the report. The count is therefore compared with its value just before the call.
    int antes = finais_;
    fintaro::TratarErro("X", "Y", 13, "Type mismatch", 0);
    EXPECT_EQ(finais_, antes);
    // An ignored error must not mark an ending, or each error after the wizard closes would be
    // ignored too.
    EXPECT_TRUE(fintaro::FinalizarSemPerguntar.empty());
}

// The installed program whose files went away under it (the package removed while it runs):
// a failure that would bring the error report, whose own form is gone too, is told in a box
// and the program goes on; a lost link still takes its own road.
TEST_F(Programa, WhenTheProgramsFilesAreGoneAFailureIsToldAndTheProgramGoesOn) {
    if (!vb::program_is_installed()) GTEST_SKIP() << "a test program with forms beside it";
    int relatorios = 0;
    fintaro::manutencao().MostrarRelatorioErros = [&](const std::string&) { ++relatorios; };
    const char* antes = std::getenv("FINTARO_FORMS");
    // Copied into a string at once, because the pointer from getenv may no longer be valid after
    // setenv changes the variable.
    const std::string formularios = antes ? antes : "";
    ::setenv("FINTARO_FORMS", (std::filesystem::temp_directory_path() / "fintaro-sem-formularios" / "forms").c_str(), 1);
    // The variable now names a folder that is not expected to exist, so the forms count as gone.
    // Error 53 has no class of its own, and only such errors take this road.
    fintaro::TratarErro("TPrincipal", "MostrarCadastro", 53, "File not found", 2);
    ASSERT_EQ(mensagens_.size(), 1u);
    EXPECT_NE(mensagens_[0].prompt.find("o programa foi removido enquanto estava aberto"), std::string::npos)
        << mensagens_[0].prompt;
    EXPECT_NE(mensagens_[0].prompt.find("Os seus dados não foram alterados"), std::string::npos);
    EXPECT_EQ(relatorios, 0);
    EXPECT_EQ(finais_, 0);
    // Still empty, which is what lets the lost link below be handled instead of ignored.
    EXPECT_TRUE(fintaro::FinalizarSemPerguntar.empty());

    mensagens_.clear();
    // The class of a lost link is not Outro, so the missing files are not considered: the usual
    // box is shown and the program ends.
    fintaro::TratarErro("modGlobal", "Main", -2147467259, "Lost connection to MySQL server during query", 0);
    ASSERT_EQ(mensagens_.size(), 1u);
    EXPECT_NE(mensagens_[0].prompt.find("perdeu a conexão com o servidor de dados"), std::string::npos);
    EXPECT_EQ(finais_, 1);

    // With its files in place the same failure brings the report.
    if (antes) ::setenv("FINTARO_FORMS", formularios.c_str(), 1);
    else ::unsetenv("FINTARO_FORMS");
    if (!antes) GTEST_SKIP() << "no FINTARO_FORMS: the test program reads no forms";
    // The lost link above filled it; left so, this error would be ignored and no report counted.
    fintaro::FinalizarSemPerguntar.clear();
    fintaro::TratarErro("TPrincipal", "MostrarCadastro", 53, "File not found", 2);
    EXPECT_EQ(relatorios, 1);
}

// The picture of the screen taken for the report may show the user's data: it does not
// outlive the handling of the error, whichever way the error went (message or report).
TEST_F(Programa, ThePictureOfTheScreenIsGoneWhenTheErrorHasBeenHandled) {
    const std::string foto = (pasta_ / "tela.jpg").string();
    // The file is written anew at each call, since the handling of the case before has deleted it.
    fintaro::manutencao().CapturarTela = [&] {
        std::ofstream(foto) << "tela";
        return foto;
    };
    bool vista_no_relatorio = false;
    fintaro::manutencao().MostrarRelatorioErros = [&](const std::string&) {
        // Looked at from inside the hook, the one moment when the report is up and the picture
        // must still exist.
        vista_no_relatorio = std::filesystem::exists(fintaro::ArquivoCapturaTela);
    };
    struct Case {
        int numero;
        const char* descricao;
    } cases[] = {
        {-2147467259, "Lost connection to MySQL server during query"},
        {7, "Out of memory"},
        {429, "ActiveX component can't create object"},
        {13, "Type mismatch"},
    };
    for (const auto& c : cases) {
        fintaro::FinalizarSemPerguntar.clear();
        fintaro::TratarErro("FPrincipal", "Timer", c.numero, c.descricao, 0);
        EXPECT_FALSE(std::filesystem::exists(foto)) << c.descricao;
    }
    EXPECT_TRUE(vista_no_relatorio) << "the report still had it";
}

TEST_F(Programa, InAChildProcessItClosesTheConnectionAndEndsOnlyThatProcess) {
    std::string cs = abrir_base("fintaro_child");
    // The child gets a copy of this process with the open connection in it, so it has something to
    // close.
    pid_t pid = ::fork();
    if (pid == 0) {
        // Changes only the child's copy; here the fixture's replacement stays in place.
        fintaro::EncerrarProcesso = nullptr;  // the real ending
        fintaro::TratarErro("modGlobal", "Main", 429, "x", 0);
        ::_exit(0);  // not reached
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    // 1 is the code of the real ending. A 0 would mean that TratarErro had returned and the line
    // after it had ended the child.
    EXPECT_EQ(WEXITSTATUS(status), 1);
    // This process (of the same name) lives on, and the server ended the child's session.
    ado::Connection c;
    // A new connection is opened, because the one from before the fork shared its link with the
    // child, which closed it.
    c.Open(cs);
    EXPECT_EQ(c.Execute("SELECT 1")->Fields(0).Value().to_int32(), 1);
}

}  // namespace
