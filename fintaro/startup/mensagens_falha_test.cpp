// The boxes of a failure say its cause in Portuguese first, in words a person can act on, and
// the technical text below it, kept within the box.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include <algorithm>
#include <string>

#include "fintaro/startup/conexao.h"
#include "fintaro/startup/mensagens.h"
#include "fintaro/startup/modErros.h"
#include "fintaro/startup/startup_testing.h"
#include "pelisk2012/dialogs/frmMsg.h"
#include "pelisk2012/frame/USLabel.h"
#include "platform/vb/msgbox.h"
#include "platform/vb/runtime.h"
#include "platform/base/vbstring.h"
#include "platform/data/ado_error.h"

namespace {

TEST(MensagensDeFalha, TheServersFailuresInPortuguese) {
    struct Caso {
        int numero;
        const char* texto;
        const char* causa;  // its beginning; empty: none known
    } casos[] = {
        {1153, "[MySQL][ODBC 5.1 Driver][mysqld-10.11]Got a packet bigger than 'max_allowed_packet' bytes",
         "Um valor é grande demais para o servidor de dados"},
        {0, "Descrição: [MySQL][ODBC 5.1 Driver][mysqld-10.11]Got a packet bigger than 'max_allowed_packet' bytes",
         "Um valor é grande demais"},
        {1114, "The table 'tbl_financeiro' is full", "Não há espaço livre bastante no disco do servidor de dados"},
        {1021, "Disk full (/tmp/#sql); waiting for someone to free some space...", "Não há espaço livre bastante"},
        {3, "Error writing file './fintaro/x.frm' (Errcode: 28 \"No space left on device\")", "Não há espaço livre"},
        {1005, "Can't create table `x`.`y` (errno: 135 \"No more room in record file\")", "Não há espaço livre"},
        {2006, "[MySQL][ODBC 5.1 Driver]MySQL server has gone away", "A conexão com o servidor de dados foi perdida"},
        {0, "[MySQL][ODBC 5.1 Driver]Lost connection to MySQL server during query", "A conexão com o servidor"},
        {2003, "[MySQL][ODBC 5.1 Driver]Can't connect to MySQL server on 'x' (111)", "O servidor de dados não está respondendo"},
        {1045, "Access denied for user 'a'@'b'", "O servidor de dados recusou a conta"},
        {1205, "Lock wait timeout exceeded; try restarting transaction", "Outro usuário estava alterando"},
        {1406, "Data too long for column 'C_NOME' at row 1", "Um texto é mais longo do que o campo"},
        {1064, "You have an error in your SQL syntax", ""},
    };
    for (const auto& c : casos) {
        const std::string causa = fintaro::CausaFalhaServidor(c.numero, c.texto);
        if (*c.causa == '\0')
            EXPECT_EQ(causa, "") << c.texto;
        else
            EXPECT_EQ(causa.rfind(c.causa, 0), 0u) << c.texto << " -> " << causa;
    }
    const std::string sem_tls = std::string("[MySQL][ODBC 5.1 Driver]") + ado::no_tls_text;
    EXPECT_EQ(fintaro::CausaFalhaServidor(2026, sem_tls),
              "O servidor de dados não oferece conexão segura (TLS): a conexão foi recusada. Ative o TLS no servidor.");
    // Each cause of a refused secure link in its own words, as the client library words it.
    struct Tls {
        const char* texto;
        const char* causa;
    } tls[] = {
        {"TLS/SSL error: certificate has expired", "O certificado do servidor de dados está vencido"},
        {"TLS/SSL error: certificate is not yet valid", "O certificado do servidor de dados ainda não é válido"},
        {"TLS/SSL error: Validation of SSL server certificate failed",
         "O certificado do servidor de dados não traz o nome ou o endereço escrito em \"Servidor:\""},
        {"TLS/SSL error: unable to get local issuer certificate",
         "O certificado do servidor de dados foi assinado por uma autoridade que este computador não conhece"},
        {"TLS/SSL error: self-signed certificate",
         "O certificado do servidor de dados foi assinado por uma autoridade que este computador não conhece"},
        {"TLS/SSL error: tlsv1 alert internal error", "O servidor de dados só oferece uma versão antiga de TLS"},
    };
    for (const Tls& t : tls)
        EXPECT_EQ(fintaro::CausaFalhaServidor(2026, std::string("[MySQL][ODBC 5.1 Driver]") + t.texto).rfind(t.causa, 0), 0u)
            << t.texto << " -> " << fintaro::CausaFalhaServidor(2026, std::string("[MySQL][ODBC 5.1 Driver]") + t.texto);
    EXPECT_EQ(fintaro::CausaFalhaServidor(2026, "[MySQL][ODBC 5.1 Driver]SSL connection error: certificate verify failed")
                  .rfind("O certificado do servidor de dados não é confiável", 0),
              0u);
}

// A statement quoting a value as hexadecimal is one run without blanks: the box could not
// wrap it and its end (what was done and what was not) went past the box's edge.
TEST(MensagensDeFalha, TheTechnicalTextIsWrappedCutAndCannotAddMarkup) {
    std::string hexa = "Sql: INSERT INTO `tbl_configuracoes_relatorios` VALUES (1,0x";
    for (int i = 0; i < 2000; ++i) hexa += "89504E47"[i % 8];
    for (bool marcacao : {false, true}) {
        const std::string t = fintaro::TextoTecnico(hexa, marcacao);
        EXPECT_TRUE(t.ends_with("…")) << t;
        EXPECT_LE(vb::Len(t), 620);
        std::size_t seguidas = 0, maior = 0;
        for (char c : t) {
            seguidas = c == ' ' ? 0 : seguidas + 1;
            maior = std::max(maior, seguidas);
        }
        EXPECT_LE(maior, 48u) << t;
    }
    // Short texts come whole; accents are whole characters.
    EXPECT_EQ(fintaro::TextoTecnico("Descrição: ação", false), "Descrição: ação");
    EXPECT_EQ(fintaro::TextoTecnico("linha 1\r\nlinha <b>2</b>", true), "linha 1<br>linha < b>2< /b>");
    const std::string prompt = fintaro::PromptDeFalha("O disco está cheio.", "Error 28", true);
    EXPECT_EQ(prompt, "<b>Atenção</b>: O disco está cheio.<br><br><b>Detalhes técnicos</b>: Error 28");
    EXPECT_EQ(fintaro::TextoSemMarcacao(prompt), "Atenção: O disco está cheio.\r\n\r\nDetalhes técnicos: Error 28");
}

// The program's own server stops when its disk fills, and its words go with the link: the box
// of the lost link then says the disk is full, from the disk itself. The disk is a small one of
// a child process's own (a tmpfs in a mount namespace of its own).
TEST(MensagensDeFalha, ALostLinkToTheProgramsOwnServerOnAFullDiskSaysSo) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            ::_exit(77);
        char modelo[] = "/tmp/fintaro-disco-XXXXXX";
        if (!::mkdtemp(modelo)) ::_exit(77);
        int r = 0;
        if (::mount("tmpfs", modelo, "tmpfs", 0, "size=32m") != 0) {
            ::rmdir(modelo);
            ::_exit(77);
        }
        {
            const std::filesystem::path pasta = modelo;
            std::filesystem::create_directories(pasta / "Servidor" / "data");
            ::setenv("FINTARO_HOME", modelo, 1);
            const std::string perdida = "[MySQL][ODBC 5.1 Driver]Lost connection to MySQL server during query";
            fintaro::StringConexao = "Server=127.0.0.1;Port=3370;Socket={/run/x/mariadbd.sock}";
            // Room left: a lost link is only a lost link.
            if (fintaro::CausaFalhaServidor(2013, perdida) != fintaro::CausaConexaoPerdida) r |= 1;
            {
                const int fd = ::open((pasta / "Servidor" / "data" / "ibdata1").c_str(), O_WRONLY | O_CREAT, 0600);
                const std::string bloco(1 << 16, 'x');
                while (fd >= 0 && ::write(fd, bloco.data(), bloco.size()) > 0) {
                }
                if (fd >= 0) ::close(fd);
            }
            if (fintaro::CausaFalhaServidor(2013, perdida).rfind("O disco do servidor de dados está cheio", 0) != 0)
                r |= 2;
            if (fintaro::MensagemConexaoPerdida(-2147467259, perdida)
                    .rfind("<b>Atenção</b>: O disco do servidor de dados está cheio", 0) != 0)
                r |= 4;
            // A server on another host: this disk is not its disk.
            fintaro::StringConexao = "Server=192.0.2.10;Port=3306";
            if (fintaro::CausaFalhaServidor(2013, perdida) != fintaro::CausaConexaoPerdida) r |= 8;
        }
        ::umount(modelo);
        ::rmdir(modelo);
        ::_exit(r);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no mount namespace of a test's own here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: room left, 2: the cause, 4: the box, 8: another host";
}

// The box of a lost link: the program's own words when nothing tells why, the driver's text below.
TEST(MensagensDeFalha, TheLostLinksBoxSaysWhyWhenItIsKnown) {
    fintaro::StringConexao.clear();
    const std::string perdida = fintaro::MensagemConexaoPerdida(-2147467259, "[MySQL][ODBC 5.1 Driver]MySQL server has gone away");
    EXPECT_EQ(perdida, "<b>Atenção</b>: O aplicativo perdeu a conexão com o servidor de dados. Por favor verifique o "
                       "status do servidor e execute este aplicativo novamente.<br><br><b>Detalhes técnicos</b>: "
                       "[MySQL][ODBC 5.1 Driver]MySQL server has gone away");
    const std::string pacote = fintaro::MensagemConexaoPerdida(
        -2147467259, "[MySQL][ODBC 5.1 Driver][mysqld-10.11]Got a packet bigger than 'max_allowed_packet' bytes");
    EXPECT_EQ(pacote.rfind("<b>Atenção</b>: Um valor é grande demais para o servidor de dados", 0), 0u) << pacote;
}

// The library's own box, as the program shows it: no line of the technical text (a statement
// quoting a picture as hexadecimal) is wider than the box's label, and the box fits the screen.
using CaixaDeFalha = fintaro::testing::ProgramaTest;
TEST_F(CaixaDeFalha, TheTechnicalTextStaysWithinTheBox) {
    vb::set_msgbox_hook({});
    std::string comando = "Mensagem original de erro:\r\n-\r\nLinha: 30\r\nNúmero: -2147467259\r\nDescrição: "
                          "[MySQL][ODBC 5.1 Driver]MySQL server has gone away\r\nSql: INSERT INTO "
                          "`tbl_configuracoes_relatorios` VALUES (1,0x";
    for (int i = 0; i < 400; ++i) comando += "89504E470D0A1A0A"[i % 16];
    bool visto = false;
    float largura = 0, maior = 0, caixa = 0;
    pelisk::frmMsg::set_shown_hook([&](pelisk::frmMsg& box) {
        pelisk::USLabel& l = box.markup_label();
        l.Refresh();
        largura = l.ScaleWidth();
        float linha = 0;
        for (const auto& r : l.runs()) {
            if (r.NewLine) linha = 0;
            linha += l.TextWidth(r.Text);
            maior = std::max(maior, linha);
        }
        caixa = box.Width();
        visto = !l.runs().empty();
        box.OButton_Click(box.button_for_answer(vb::vbOK));
    });
    fintaro::MsgBoxEx(fintaro::PromptDeFalha(fintaro::CausaFalhaServidor(0, comando), comando), vb::vbCritical);
    pelisk::frmMsg::set_shown_hook({});
    ASSERT_TRUE(visto);
    EXPECT_LE(maior, largura);
    EXPECT_LE(caixa, vb::Screen().Width());
}

}  // namespace
