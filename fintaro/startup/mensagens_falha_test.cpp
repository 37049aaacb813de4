// The boxes of a failure say its cause in Portuguese first, in words a person can act on, and
// the technical text below it, kept within the box.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "fintaro/startup/mensagens.h"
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
    EXPECT_EQ(fintaro::CausaFalhaServidor(2026, sem_tls), "O servidor de dados não oferece conexão segura (TLS): a conexão foi recusada.");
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

}  // namespace
