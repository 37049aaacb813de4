// The server's nightly copy of the books as the reader takes it: the rows of its INSERT
// statements as values, everything else the tool writes passed over unrun, and every file that
// is not a whole copy of the tool's refused with why.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "fintaro/maintenance/copia_do_servidor.h"

namespace fintaro {
namespace {

// A copy as mariadb-dump 10.11 writes one (--single-transaction --routines --triggers): a
// table, its rows on lines of their own, a trigger between DELIMITER lines, a view.
const std::string Copia = R"(/*M!999999\- enable the sandbox mode */ 
-- MariaDB dump 10.19  Distrib 10.11.19-MariaDB, for debian-linux-gnu (x86_64)
--
-- Host: localhost    Database: fintaro
-- ------------------------------------------------------
-- Server version	10.11.19-MariaDB-0+deb12u1

/*!40101 SET NAMES utf8mb4 */;
/*!40101 SET @OLD_SQL_MODE=@@SQL_MODE, SQL_MODE='NO_AUTO_VALUE_ON_ZERO' */;

--
-- Table structure for table `tbl_contatos`
--

DROP TABLE IF EXISTS `tbl_contatos`;
/*!40101 SET character_set_client = utf8mb4 */;
CREATE TABLE `tbl_contatos` (
  `C_CODCON` int(11) NOT NULL AUTO_INCREMENT,
  `C_NOME` varchar(100) DEFAULT NULL,
  `C_LIMITE` decimal(15,2) DEFAULT NULL,
  `C_CHAVE` varbinary(10) DEFAULT NULL,
  PRIMARY KEY (`C_CODCON`),
  KEY `ix_nome` (`C_NOME`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

LOCK TABLES `tbl_contatos` WRITE;
/*!40000 ALTER TABLE `tbl_contatos` DISABLE KEYS */;
INSERT INTO `tbl_contatos` VALUES
(1,'D\'Ávila; \"Ltda\"\nfilial \\ 2',1234.56,'\0ab'),
(2,NULL,-0.01,0x00FF27),
(3,'it''s',1e3,'');
/*!40000 ALTER TABLE `tbl_contatos` ENABLE KEYS */;
UNLOCK TABLES;
DELIMITER ;;
/*!50003 CREATE*/ /*!50017 DEFINER=`fintaro_estrutura`@``*/ /*!50003 TRIGGER trg AFTER INSERT ON tbl_contatos FOR EACH ROW BEGIN
  -- the count's row: it's one; and so on
  SET @x = 'a;b';
END */;;
DELIMITER ;

--
-- Temporary table structure for view `SALDOCONTAS`
--

/*!50001 CREATE VIEW `SALDOCONTAS` AS SELECT
 1 AS `C_CODCTA` */;
/*!40101 SET SQL_MODE=@OLD_SQL_MODE */;

-- Dump completed on 2026-12-17 21:00:00
)";

// Only the first occurrence is replaced, so `de` must be long enough to fall where the case means
// it: "LOCK TABLES" meets the LOCK line before the UNLOCK one. A text that is not found fails the
// test, so a case cannot quietly run on an unchanged copy.
std::string troca(std::string s, const std::string& de, const std::string& para) {
    const std::size_t i = s.find(de);
    EXPECT_NE(i, std::string::npos) << de;
    if (i != std::string::npos) s.replace(i, de.size(), para);
    return s;
}

// Packs the whole text in one call. The checks are EXPECT and not ASSERT because the function
// returns a value, and ASSERT can only leave a void one.
std::string gzip(const std::string& texto) {
    z_stream z{};
    // Adding 16 to the window bits asks zlib for a gzip header and trailer in place of its own
    // format's.
    EXPECT_EQ(deflateInit2(&z, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound gives the most the stream can take, so a single deflate with Z_FINISH has room
    // to reach Z_STREAM_END; the string is cut to the bytes written afterwards.
    std::string out(deflateBound(&z, texto.size()) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(texto.data()));
    z.avail_in = static_cast<uInt>(texto.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

TEST(CopiaDoServidor, TheRowsAreReadAsValuesAndNothingElseIsTaken) {
    CopiaDoServidor c;
    ASSERT_EQ(LerCopiaDoServidor(Copia, c), "");
    EXPECT_EQ(c.base, "fintaro");
    ASSERT_EQ(c.tabelas.size(), 1u) << "the view and the trigger are no tables";
    const auto* t = c.tabela("tbl_contatos");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->colunas, (std::vector<std::string>{"C_CODCON", "C_NOME", "C_LIMITE", "C_CHAVE"}));
    using V = std::vector<std::optional<std::string>>;
    // Asserted, not expected: the lines below index the three rows.
    ASSERT_EQ(t->linhas.size(), 3u);
    EXPECT_EQ(t->linhas[0], (V{"1", "D'Ávila; \"Ltda\"\nfilial \\ 2", "1234.56", std::string("\0ab", 3)}));
    // NULL comes as nullopt, unlike the '' of the third row, which is an empty text. The unquoted
    // 0x00FF27 stands for the three bytes 00, FF and 27, the last being an apostrophe that must
    // not be taken for a quote.
    EXPECT_EQ(t->linhas[1], (V{"2", std::nullopt, "-0.01", std::string("\0\xff'", 3)}));
    EXPECT_EQ(t->linhas[2], (V{"3", "it's", "1e3", ""}));
    // Line ends of another system, and the columns named (--complete-insert), read the same.
    CopiaDoServidor crlf;
    // Only the ends of lines change: the line break in the first row's name is written as a
    // backslash and an n, so the values must come out identical.
    std::string com_crlf;
    for (char ch : Copia) {
        if (ch == '\n') com_crlf += '\r';
        com_crlf += ch;
    }
    ASSERT_EQ(LerCopiaDoServidor(com_crlf, crlf), "");
    EXPECT_EQ(crlf.tabela("tbl_contatos")->linhas, t->linhas);
    CopiaDoServidor nomeadas;
    // Columns named in the structure's own order are taken; the refusals below include a list in
    // another order.
    ASSERT_EQ(LerCopiaDoServidor(troca(Copia, "INSERT INTO `tbl_contatos` VALUES",
                                       "INSERT INTO `tbl_contatos` (`C_CODCON`, `C_NOME`, `C_LIMITE`, `C_CHAVE`) VALUES"),
                                 nomeadas),
              "");
    EXPECT_EQ(nomeadas.tabela("tbl_contatos")->linhas, t->linhas);
}

TEST(CopiaDoServidor, AGzippedCopyIsUnpackedWholeOrRefused) {
    EXPECT_TRUE(PareceCopiaDoServidor(Copia));
    // The copy is known with or without the sandbox line before its header, which here is cut off.
    EXPECT_TRUE(PareceCopiaDoServidor(Copia.substr(Copia.find("-- MariaDB"))));
    EXPECT_TRUE(PareceCopiaDoServidor(gzip(Copia)));
    EXPECT_FALSE(PareceCopiaDoServidor("PK\x03\x04"));
    // Opening with an SQL comment is not enough to be taken for the tool's copy.
    EXPECT_FALSE(PareceCopiaDoServidor("--  Fintaro backup"));
    std::string texto;
    const std::string gz = gzip(Copia);
    ASSERT_EQ(TextoDaCopiaDoServidor(gz, texto), "");
    EXPECT_EQ(texto, Copia);
    struct Caso {
        const char* nome;
        std::string arquivo;
        const char* motivo;
    };
    std::string crc_errado = gz;
    // A gzip stream ends with four bytes of CRC and four of length, so the sixth byte from the end
    // lies in the CRC. The XOR with a nonzero value is sure to change it, while the packed data
    // stays good.
    crc_errado[crc_errado.size() - 6] ^= 0x55;
    // Dropping four bytes leaves the CRC but loses the length: all the text could be unpacked, yet
    // the file still counts as cut. The gzip format allows streams one after another, but here a
    // second one is refused.
    for (const Caso& caso : {Caso{"cut", gz.substr(0, gz.size() / 2), "incompleto"},
                             Caso{"cut before its check", gz.substr(0, gz.size() - 4), "incompleto"},
                             Caso{"its check wrong", crc_errado, "danificado"},
                             Caso{"two copies in one", gz + gz, "depois do fim"}}) {
        SCOPED_TRACE(caso.nome);
        // Filled beforehand so that the check below shows a refusal empties the text, leaving
        // nothing half unpacked for the caller.
        texto = "x";
        const std::string erro = TextoDaCopiaDoServidor(caso.arquivo, texto);
        EXPECT_NE(erro.find(caso.motivo), std::string::npos) << erro;
        EXPECT_EQ(texto, "");
    }
    // One byte less than the text needs is already too little: the limit counts unpacked bytes,
    // not the size of the file.
    EXPECT_NE(TextoDaCopiaDoServidor(gz, texto, Copia.size() - 1).find("grande demais"), std::string::npos);
}

// What the tool never writes, or a copy it did not finish: refused, saying what and where.
TEST(CopiaDoServidor, WhatIsNoWholeCopyOfTheToolIsRefused) {
    const std::string fim = "-- Dump completed on 2026-12-17 21:00:00\n";
    struct Caso {
        const char* nome;
        std::string texto;
        const char* motivo;
    };
    // Each case spoils one thing in the good copy, so the refusal can come from nothing else.
    // `motivo` is a piece of the expected message, enough to tell one refusal from another.
    const Caso casos[] = {
        {"cut before its last line", Copia.substr(0, Copia.find(fim)), "incompleto"},
        {"cut inside a row", Copia.substr(0, Copia.find("(2,NULL")), "incompleto"},
        {"a statement after its last line", Copia + "INSERT INTO `tbl_contatos` VALUES (4,'x',1,NULL);\n", "incompleto"},
        {"no header", Copia.substr(Copia.find("\n/*!40101 SET NAMES")), "cabeçalho"},
        {"a statement of its own", troca(Copia, "UNLOCK TABLES;", "GRANT ALL ON *.* TO x;\nUNLOCK TABLES;"),
         "não escreve (linha"},
        {"a function for a value", troca(Copia, "(3,'it''s',1e3,'')", "(3,NOW(),1e3,'')"),
         "a linha 3 da tabela tbl_contatos tem um valor que o mariadb-dump não escreve"},
        {"a value short", troca(Copia, "(3,'it''s',1e3,'')", "(3,'it''s',1e3)"), "tem 3 valores para 4 colunas"},
        {"rows before the structure", troca(Copia, "CREATE TABLE `tbl_contatos`", "CREATE TABLE `outra`"),
         "antes da sua estrutura"},
        {"another database used", troca(Copia, "LOCK TABLES", "USE `mysql`;\nLOCK TABLES"), "mais de uma base"},
        {"columns other than its structure's",
         troca(Copia, "INSERT INTO `tbl_contatos` VALUES", "INSERT INTO `tbl_contatos` (`C_NOME`, `C_CODCON`) VALUES"),
         "não nomeia as colunas"},
        {"something after the rows", troca(Copia, "(3,'it''s',1e3,'');", "(3,'it''s',1e3,'') ON DUPLICATE KEY UPDATE C_NOME='x';"),
         "continua depois"},
        {"a quote left open", troca(Copia, "(3,'it''s',1e3,'');", "(3,'it''s,1e3,'');"), "incompleto"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        CopiaDoServidor c;
        const std::string erro = LerCopiaDoServidor(caso.texto, c);
        EXPECT_NE(erro.find(caso.motivo), std::string::npos) << erro;
    }
}

// The bytes of `arquivo` given `pedaco` at a time, as a file read in pieces gives them.
FonteDaCopia em_pedacos(const std::string& arquivo, std::size_t pedaco) {
    // The file is held by reference, so the string must outlive the source; the position is the
    // lambda's own. Ten bytes in pieces of 7 come as 7, 3 and then 0, which is how the end is
    // told.
    return [&arquivo, pedaco, i = std::size_t{0}](char* destino, std::size_t n) mutable -> long long {
        n = std::min({n, pedaco, arquivo.size() - i});
        std::memcpy(destino, arquivo.data() + i, n);
        i += n;
        return static_cast<long long>(n);
    };
}

// Read as it comes, in pieces of any size (lines, statements and the gzip stream cut anywhere),
// the copy gives the rows and the refusals it gives read whole.
TEST(CopiaDoServidor, ReadAsItComesInAnyPiecesItIsReadAsWhole) {
    const std::string fim = "-- Dump completed on 2026-12-17 21:00:00\n";
    std::string crc_errado = gzip(Copia);
    crc_errado[crc_errado.size() - 6] ^= 0x55;
    // Good and refused files alike, as text and as gzip, so that errors found while unpacking and
    // errors found in the statements are both compared. One begins with a UTF-8 byte order mark.
    const std::vector<std::string> arquivos = {
        Copia,
        gzip(Copia),
        "\xEF\xBB\xBF" + Copia,
        Copia.substr(0, Copia.find(fim)),
        gzip(Copia.substr(0, Copia.find("(2,NULL"))),
        troca(Copia, "UNLOCK TABLES;", "GRANT ALL ON *.* TO x;\nUNLOCK TABLES;"),
        gzip(troca(Copia, "(3,'it''s',1e3,'')", "(3,'it''s',1e3)")),
        gzip(Copia).substr(0, gzip(Copia).size() / 2),
        crc_errado,
        gzip(Copia) + gzip(Copia),
        Copia.substr(0, Copia.size() - 1),  // no newline after its last line
    };
    for (std::size_t k = 0; k < arquivos.size(); ++k) {
        const std::string& arquivo = arquivos[k];
        std::string texto;
        CopiaDoServidor inteira;
        // The two steps of the whole reading give the expected answer: the unpacking's error if it
        // has one, otherwise that of the reading of its text.
        std::string esperado = TextoDaCopiaDoServidor(arquivo, texto);
        if (esperado.empty()) esperado = LerCopiaDoServidor(texto, inteira);
        // Pieces of one byte split every escape, number, line end and gzip field; the larger ones
        // cut at other places or hand over much at once.
        for (std::size_t pedaco : {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{4096}}) {
            SCOPED_TRACE("file " + std::to_string(k) + ", pieces of " + std::to_string(pedaco));
            CopiaDoServidor c;
            // One entry for each call, not one flat list of rows, so that the grouping by
            // statement is checked as well.
            std::vector<std::vector<LinhaDaCopia>> entregues;
            const std::string erro = LerCopiaDoServidor(em_pedacos(arquivo, pedaco), c,
                                                        [&](TabelaDaCopiaDoServidor& t, std::vector<LinhaDaCopia>& linhas) {
                                                            EXPECT_EQ(t.nome, "tbl_contatos");
                                                            entregues.push_back(linhas);
                                                            return std::string();
                                                        });
            EXPECT_EQ(erro, esperado);
            // After a refusal only the message is compared: rows already handed over may belong to
            // no whole copy.
            if (!erro.empty()) continue;
            EXPECT_EQ(c.base, inteira.base);
            ASSERT_EQ(c.tabelas.size(), inteira.tabelas.size());
            EXPECT_EQ(c.tabelas[0].colunas, inteira.tabelas[0].colunas);
            EXPECT_EQ(c.tabelas[0].lidas, 3u);
            // The copy has a single INSERT, so exactly one call with all three rows is expected.
            // The rows must arrive through the call, while the table itself keeps the count in
            // `lidas`.
            EXPECT_EQ(entregues, (std::vector<std::vector<LinhaDaCopia>>{inteira.tabelas[0].linhas}));
        }
    }
    // What the taker of the rows refuses ends the reading with its word.
    CopiaDoServidor c;
    // The text returned by the taker must come back exactly as it is, with nothing of the reader's
    // own added.
    EXPECT_EQ(LerCopiaDoServidor(em_pedacos(Copia, 4096), c,
                                 [](TabelaDaCopiaDoServidor&, std::vector<LinhaDaCopia>&) { return std::string("basta"); }),
              "basta");
}

// The most memory the process has had resident, in kB, from Linux's VmHWM line. The 6 skips
// "VmHWM:"; stoul passes over the blanks after it and stops before the unit. Gives 0 when there is
// no such line.
std::size_t pico_de_memoria_kb() {
    std::ifstream status("/proc/self/status");
    for (std::string linha; std::getline(status, linha);)
        if (linha.starts_with("VmHWM:")) return std::stoul(linha.substr(6));
    return 0;
}

// A copy of about 170 MB of text (a million and a half rows in statements of a thousand, as the
// tool writes them) is read in the memory of a few statements: the file is never held, nor its
// rows. A statement longer than the reader takes is refused, saying where it begins.
TEST(CopiaDoServidor, ALargeCopyIsReadInTheMemoryOfAFewStatements) {
    // All that comes before the rows, with the header and the table's structure, which the reader
    // needs before it takes any INSERT.
    const std::string inicio = Copia.substr(0, Copia.find("INSERT INTO"));
    const std::string final = "UNLOCK TABLES;\n-- Dump completed on 2026-12-17 21:00:00\n";
    const std::size_t comandos = 1500, por_comando = 1000;
    // The file, made as it is read: a statement at a time.
    auto fonte = [&, comando = std::size_t{0}, fora = std::string(inicio), i = std::size_t{0}](
                     char* destino, std::size_t n) mutable -> long long {
        if (i == fora.size()) {
            if (comando > comandos) return 0;
            fora = "INSERT INTO `tbl_contatos` VALUES ";
            if (comando == comandos) {
                fora = final;
            } else {
                for (std::size_t r = 0; r < por_comando; ++r) {
                    // Keys run on across the statements: the first row of `comando` 2 is 2001, and
                    // the last of all is 1500000.
                    const std::size_t k = comando * por_comando + r + 1;
                    fora += (r ? ",(" : "(") + std::to_string(k) + ",'Contato de teste número " + std::to_string(k) +
                            " com um nome longo o bastante para a linha',12345.67,0x0102030405060708090A)";
                }
                fora += ";\n";
            }
            ++comando;
            i = 0;
        }
        // A piece never goes past the statement at hand, so the reader gets fewer bytes than it
        // asked for at each statement's end and must not take that for the end of the file.
        n = std::min(n, fora.size() - i);
        std::memcpy(destino, fora.data() + i, n);
        i += n;
        return static_cast<long long>(n);
    };
    // On Linux, writing 5 here brings the recorded peak down to the memory in use now; otherwise
    // an earlier, higher peak would hide what this reading takes. The temporary stream is closed
    // at the end of the statement, so the reset is done before the peak is read.
    std::ofstream("/proc/self/clear_refs") << "5";
    const std::size_t antes = pico_de_memoria_kb();
    std::size_t linhas = 0, texto = 0;
    CopiaDoServidor c;
    // Counts the bytes as they pass. The source is called by reference, so its position moves on,
    // and the max keeps a -1 for a failed read from being added as a huge unsigned number.
    const FonteDaCopia contada = [&](char* destino, std::size_t n) {
        const long long lidos = fonte(destino, n);
        texto += static_cast<std::size_t>(std::max(lidos, 0LL));
        return lidos;
    };
    ASSERT_EQ(LerCopiaDoServidor(contada, c,
                                 [&](TabelaDaCopiaDoServidor&, std::vector<LinhaDaCopia>& l) {
                                     linhas += l.size();
                                     return std::string();
                                 }),
              "");
    // Taken right after the reading, before anything else can raise it. The growth allowed is 16
    // MiB, a tenth of the 160 MiB the text must at least have, so holding the file or its rows
    // would go over it.
    const std::size_t depois = pico_de_memoria_kb();
    EXPECT_EQ(linhas, comandos * por_comando);
    EXPECT_EQ(c.tabelas.at(0).lidas, comandos * por_comando);
    // Shows that the text really was large, without which the bound on the memory would prove
    // little.
    EXPECT_GT(texto, std::size_t(160) << 20);
#if !defined(__SANITIZE_ADDRESS__)
    // (The address sanitizer keeps freed memory in its quarantine: the peak says nothing there.)
    EXPECT_LT(depois - antes, std::size_t(16) << 10) << "the peak grew by " << (depois - antes) << " kB";
#else
    (void)antes;
    (void)depois;
#endif

    // The second row alone has 5000 letters, over the limit of 4096 given to the reader. No taker
    // of rows is passed, as the only INSERT is to be refused. The line expected is where that
    // INSERT begins, the line breaks before it plus one, and not the line where the limit was
    // passed.
    CopiaDoServidor longa;
    const std::string uma = Copia.substr(0, Copia.find("(2,NULL")) + "(2,'" + std::string(5000, 'x') + "',1,NULL);\n" + final;
    EXPECT_EQ(LerCopiaDoServidor(em_pedacos(uma, 100), longa, {}, 4096),
              "O arquivo não é uma cópia completa feita pelo mariadb-dump: um comando maior do que os que ele escreve "
              "(linha " + std::to_string(std::count(Copia.begin(), Copia.begin() + Copia.find("INSERT INTO"), '\n') + 1) + ").");
}

}  // namespace
}  // namespace fintaro
