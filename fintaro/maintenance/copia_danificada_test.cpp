// Damaged and crafted backups through the program's own restore: each is refused whole, with a
// message that says what is wrong, and the books stay as they were.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "fintaro/maintenance/FRestaurarCopiaSeguranca.h"
#include "fintaro/maintenance/maintenance_testing.h"
#include "fintaro/startup/conexao.h"
#include "pelisk2012/foundation/dump_testing.h"
#include "pelisk2012/foundation/qj_mysql.h"
#include "platform/archive/zip_archive.h"
#include "platform/base/test_folder_testing.h"
#include "platform/data/connection.h"
#include "platform/data/recordset.h"
#include "platform/vb/runtime.h"

namespace {

namespace fs = std::filesystem;
using fintaro::ConexaoDb;

// Runs a query and returns its rows as text, each value followed by a bar and each row by a line
// break. NULL is written as a word, so it differs from an empty text.
std::string linhas(const std::string& sql) {
    std::string out;
    for (auto rs = ConexaoDb->Execute(sql); !rs->EOF_(); rs->MoveNext()) {
        for (std::size_t i = 0; i < rs->FieldCount(); ++i) {
            vb::Variant v = rs->Fields(i).Value();
            out += (v.is_null() ? std::string("NULL") : v.to_string()) + "|";
        }
        out += "\n";
    }
    return out;
}

// The books: accounts, entries and their instalments.
std::string livros() {
    // Rows are ordered by their first column, so the text changes only when the data does. Amounts
    // are cast by the server, which fixes how their decimals are written.
    return linhas("SELECT * FROM tbl_contas ORDER BY C_CODCTA") + linhas("SELECT * FROM tbl_financeiro ORDER BY C_CODFIN") +
           linhas("SELECT C_CODFIN_COMP, C_CODFIN, C_DATA, CAST(C_VALOR AS CHAR) FROM tbl_financeiro_comp ORDER BY 1");
}

using pelisk::testing::dump_summed_again;

using pelisk::testing::cut;
using pelisk::testing::replaced;
using pelisk::testing::without_line;

class CopiaDanificada : public fintaro::testing::ManutencaoTest {
protected:
    // Packs a crafted dump as a backup file. The temporary stream closes at the end of its
    // statement, so the dump is whole on disk before it is packed; binary mode keeps its line ends
    // and broken bytes as given.
    fs::path ict_com(const std::string& nome, const std::string& texto) {
        const fs::path dump = pasta_ / (nome + ".sql"), ict = pasta_ / (nome + ".ict");
        std::ofstream(dump, std::ios::binary) << texto;
        EXPECT_EQ(archive::compactar(dump, ict, dump.filename().string()), archive::Ok);
        fs::remove(dump);
        return ict;
    }
    bool restaurar(const fs::path& ict) {
        // The command line is the one way this helper hands the path over; the quotes keep a path
        // with spaces in one argument.
        vb::set_command_line("\"" + ict.string() + "\"");
        fintaro::FRestaurarCopiaSeguranca::Mostrar();
        auto* tela = fintaro::FRestaurarCopiaSeguranca::Instancia();
        EXPECT_TRUE(tela);
        if (!tela) return false;
        const bool ok = tela->RestaurarDb();
        // The instance is asked for again instead of using the earlier pointer, as the screen may
        // be gone after the restore. One still open is closed here, so the next case starts with a
        // new screen.
        if (auto* aberta = fintaro::FRestaurarCopiaSeguranca::Instancia()) {
            aberta->BloquearBotoes(false);
            aberta->Unload();
        }
        return ok;
    }
};

// The table of damaged files: a byte that is not UTF-8 in a value and in the footer, the
// format line or the checksum taken out, a page or a section cut, a row with too many values.
TEST_F(CopiaDanificada, EachDamagedFileIsRefusedWithItsReasonAndTheBooksStay) {
    abrir_base("fintaro_danificada");
    ConexaoDb->Execute("INSERT INTO tbl_contas (C_CODCTA, C_NOME, C_LIMITE) VALUES (1, 'Alimentação', 0)");
    ConexaoDb->Execute("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCTA_DEST) VALUES (1, 1, 1, NULL)");
    // Amounts run from 1 to 120, one a day, so a lost or repeated instalment shows in both the
    // count and the sum.
    ConexaoDb->Execute("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_VALOR, C_CONCLUIDO) SELECT 1, "
                       "'2024-01-01' + INTERVAL seq DAY, seq, 1 FROM seq_1_to_120");
    const fs::path arquivo = pasta_ / "bom.sql";
    {
        vb::Ref<pelisk::QJ_MYSQL> q(new pelisk::QJ_MYSQL());
        // The last argument is the page size: 120 instalments at 50 a page give the three pages
        // (50, 50 and 20) that the cut cases rely on.
        ASSERT_TRUE(q->Backup(arquivo.string(), *ConexaoDb, {}, false, true, false, 50)) << q->ErrDescription();
    }
    const std::string bom = vb::testing::read_file(arquivo);
    // The books change after the backup: a refused file must leave these.
    ConexaoDb->Execute("UPDATE tbl_contas SET C_NOME = 'Depois do backup'");
    // Taken after the change above, so it differs from what the backup holds: a file refused only
    // after part of it was written would show here.
    const std::string antes = livros();

    const std::string formato = "--  Versão do formato:", soma = "--  Soma de verificação";
    // Both marks are taken out once, and the three cases without them start from this text, with
    // or without a further cut.
    const std::string antigo = without_line(without_line(bom, formato), soma);
    // The second page of instalments (of three), and their whole section.
    const std::string pagina = "INSERT INTO `tbl_financeiro_comp`";
    const std::string secao = "--\r\n--  Exclui a tabela: `tbl_financeiro_comp`";
    const std::string sem_versao_nem_soma = "faltam a linha da versão do formato e a soma de verificação";
    // Cases whose edit would break the checksum have it made again when a later check is the one
    // under test; the page cut keeps the old sum, since there the sum itself must refuse. The
    // message is searched for as a part, so a case may give only its beginning.
    struct Caso {
        const char* oque;
        std::string texto, erro;
    } casos[] = {
        {"a byte that is not UTF-8 in a value", dump_summed_again(replaced(bom, "'Alimentação'", "'Alimenta\xe7\xe3o'")),
         "O arquivo está danificado: há bytes que não são texto UTF-8."},
        {"a byte that is not UTF-8 in the footer", replaced(bom, "--  Fim do arquivo: ", "--  Fim do arquivo:\xa0"),
         "O arquivo está danificado: há texto depois da soma de verificação."},
        {"the format line removed", dump_summed_again(without_line(bom, formato)),
         "O arquivo está danificado: falta a linha da versão do formato."},
        {"the checksum removed", without_line(bom, soma), "O arquivo está danificado: falta a soma de verificação."},
        {"both removed", antigo, sem_versao_nem_soma},
        {"both removed and a page cut", cut(antigo, pagina, "COMMIT;\r\n", pagina), sem_versao_nem_soma},
        {"both removed and a section cut", cut(antigo, secao, "UNLOCK TABLES;\r\n"), sem_versao_nem_soma},
        {"a page cut", cut(bom, pagina, "COMMIT;\r\n", pagina),
         "O arquivo está danificado: o conteúdo não confere com a soma de verificação."},
        {"a section cut, the sum made again", dump_summed_again(cut(bom, secao, "UNLOCK TABLES;\r\n")),
         "O arquivo está incompleto: falta a seção da tabela `tbl_financeiro_comp`."},
        {"the end cut", bom.substr(0, bom.find("UNLOCK TABLES;\r\n")),
         "O arquivo está incompleto: ele termina antes do fim da cópia de segurança."},
        {"a row with too many values", dump_summed_again(replaced(bom, "'Alimentação', ", "'Alimentação', 'a mais', ")),
         "O arquivo contém um comando que uma cópia de segurança não contém: a linha 1 da tabela `tbl_contas` tem "},
    };
    int n = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.oque);
        // The boxes of the case before are dropped, so the count below is of this case alone.
        caixas_.clear();
        EXPECT_FALSE(restaurar(ict_com("danificado" + std::to_string(++n), c.texto)));
        ASSERT_EQ(caixas_.size(), 1u);
        EXPECT_NE(caixas_[0].texto.find(c.erro), std::string::npos) << caixas_[0].texto;
        EXPECT_TRUE(caixas_[0].texto.ends_with("A base de dados não foi alterada.")) << caixas_[0].texto;
        EXPECT_EQ(livros(), antes);
    }
    // The good file restores its books whole.
    caixas_.clear();
    // The same packing and the same screen accept the untouched text, so the refusals above come
    // from the edits and not from how the files are made.
    EXPECT_TRUE(restaurar(ict_com("bom", bom))) << (caixas_.empty() ? "" : caixas_[0].texto);
    EXPECT_EQ(linhas("SELECT C_NOME FROM tbl_contas"), "Alimentação|\n");
    // The sum of 1 to 120 is 120 * 121 / 2 = 7260.
    EXPECT_EQ(linhas("SELECT COUNT(*), CAST(SUM(C_VALOR) AS CHAR) FROM tbl_financeiro_comp"), "120|7260.00|\n");
}

}  // namespace
