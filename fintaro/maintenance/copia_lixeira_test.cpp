// The bin goes into a backup and comes back whole (its items restore afterwards as before); a
// backup of the version before it restores with an empty bin; a bin row of no item, or of
// values the restore cannot read, makes the backup damaged, naming the row.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "fintaro/lixeira/lixeira.h"
#include "fintaro/maintenance/maintenance_testing.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/esquema.h"
#include "platform/data/connection.h"
#include "platform/data/private_server_testing.h"
#include "platform/data/recordset.h"

namespace fs = std::filesystem;

namespace {

std::string linhas(const std::string& sql) {
    std::string out;
    for (auto rs = fintaro::ConexaoDb->Execute(sql); !rs->EOF_(); rs->MoveNext()) {
        for (std::size_t i = 0; i < rs->FieldCount(); ++i) {
            const vb::Variant v = rs->Fields(static_cast<int>(i)).Value();
            out += (v.is_null() ? std::string("NULL") : v.to_string()) + "|";
        }
        out += "\n";
    }
    return out;
}

class CopiaLixeira : public fintaro::testing::ManutencaoTest {
protected:
    // An expense of two rows, one paid, deleted into the bin.
    void preparar(const std::string& base) {
        abrir_base(base);
        fs::create_directories(pasta_ / "Sql");
        const char* bin = std::getenv("PELISK_BINARY_DIR");
        ASSERT_TRUE(bin);
        fs::copy_file(fs::path(bin) / "fintaro" / "Sql" / "Structure.db", pasta_ / "Sql" / "Structure.db");
        for (const char* sql :
             {"INSERT INTO tbl_contas (C_CODCTA, C_NOME) VALUES (1, 'Banco')",
              "INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO) VALUES (1, 'Mercado')",
              "INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCAT, C_OBSERVACOES) VALUES (5, 1, 1, 1, 'feira "
              "\\\"semanal\\\" – maçã')",
              "INSERT INTO tbl_financeiro_comp (C_CODFIN_COMP, C_CODFIN, C_DATA, C_HISTORICO, C_VALOR, C_CONCLUIDO) VALUES "
              "(50, 5, '2024-05-02', 'Feira 1', 123.45, 1), (51, 5, '2024-06-02', 'Feira 2', 0.01, 0)"})
            fintaro::ConexaoDb->Execute(sql);
    }
    static std::string livros() {
        return linhas("SELECT * FROM tbl_financeiro ORDER BY C_CODFIN") +
               linhas("SELECT * FROM tbl_financeiro_comp ORDER BY C_CODFIN_COMP") +
               linhas("SELECT C_CODCTA, C_SALDO FROM SALDOCONTAS ORDER BY C_CODCTA") +
               linhas("SELECT * FROM tbl_orcamento_realizado WHERE C_VALOR <> 0 ORDER BY 1, 2, 3, 4");
    }
    // `em_blocos`: the rows kept as an import undone keeps its thousands.
    void excluir(bool em_blocos = false) {
        fintaro::ConexaoDb->BeginTrans();
        fintaro::lixeira::Item item(fintaro::lixeira::Tipo::Lancamento);
        if (em_blocos) item.em_blocos();
        item.guardar_lancamentos({5});
        fintaro::ConexaoDb->Execute("DELETE FROM tbl_financeiro_comp WHERE C_CODFIN = 5");
        fintaro::ConexaoDb->Execute("DELETE FROM tbl_financeiro WHERE C_CODFIN = 5");
        fintaro::ConexaoDb->CommitTrans();
    }
};

TEST_F(CopiaLixeira, TheBinComesBackWholeAndItsItemsRestore) {
    preparar("fintaro_rest_lixeira");
    const std::string com_lancamento = livros();
    excluir();
    const std::string bin = linhas("SELECT * FROM tbl_lixeira") + linhas("SELECT * FROM tbl_lixeira_linhas");
    const fs::path ict = arquivo_de_backup("lixeira");
    fintaro::lixeira::Esvaziar();
    bool ok = false;
    restaurar(ict, ok);
    ASSERT_TRUE(ok) << (caixas_.empty() ? "" : caixas_[0].texto);
    EXPECT_EQ(linhas("SELECT * FROM tbl_lixeira") + linhas("SELECT * FROM tbl_lixeira_linhas"), bin);
    const auto itens = fintaro::lixeira::Listar();
    ASSERT_EQ(itens.size(), 1u);
    EXPECT_EQ(itens[0].descricao, "Feira 1");
    ASSERT_EQ(fintaro::lixeira::Restaurar(itens[0].codigo), fintaro::lixeira::ResultadoRestauracao::Restaurado);
    EXPECT_EQ(livros(), com_lancamento);
}

// A block the restore of the bin could not write back: an element that is no row, or a
// register's row (which comes back alone, maybe under a new key).
TEST_F(CopiaLixeira, ABinBlockThatDoesNotReadIsRefusedAsDamaged) {
    const struct {
        const char* nome;
        const char* mudanca;
        const char* desfeita;  // back as the delete kept it, for the next case
    } casos[] = {
        {"an element that is no row", "SET C_VALORES = JSON_ARRAY_APPEND(C_VALORES, '$', 7)",
         "SET C_VALORES = JSON_REMOVE(C_VALORES, '$[2]')"},
        {"a register's row", "SET C_VOLTA = 2", "SET C_VOLTA = 0"},
    };
    preparar("fintaro_rest_lixeira_bloco");
    excluir(true);
    int n = 0;
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        ++n;
        fintaro::ConexaoDb->Execute(std::string("UPDATE tbl_lixeira_linhas ") + caso.mudanca +
                                    " WHERE C_TABELA = 'tbl_financeiro_comp'");
        const fs::path ict = arquivo_de_backup("lixeira_bloco_" + std::to_string(n));
        bool ok = true;
        caixas_.clear();
        restaurar(ict, ok);
        EXPECT_FALSE(ok);
        ASSERT_EQ(caixas_.size(), 1u);
        EXPECT_NE(caixas_[0].texto.find("na tabela tbl_lixeira_linhas"), std::string::npos) << caixas_[0].texto;
        EXPECT_NE(caixas_[0].texto.find("que não se leem"), std::string::npos) << caixas_[0].texto;
        fintaro::ConexaoDb->Execute(std::string("UPDATE tbl_lixeira_linhas ") + caso.desfeita +
                                    " WHERE C_TABELA = 'tbl_financeiro_comp'");
    }
}

// On a shared server: the other PC's bin list was read before this PC restored a backup, and
// lists an item deleted after the backup. The restored bin hands that item's key out again, to
// the next thing deleted here: the other PC's restore of what it listed takes nothing in its
// place (it is told the item is gone) and that deletion stays in the bin; the backup's own item,
// listed again, restores whole.
TEST_F(CopiaLixeira, AnItemListedBeforeABackupsRestoreIsNotTakenForAnotherUnderItsKey) {
    preparar("fintaro_rest_lixeira_chave");
    const std::string cs = ado::testing::PrivateServer::shared().connection_string("fintaro_rest_lixeira_chave");
    const std::string com_lancamento = livros();
    excluir();
    const fs::path ict = arquivo_de_backup("lixeira_chave");
    auto deletar = [](const char* codfin, const char* historico) {
        fintaro::ConexaoDb->Execute(std::string("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCAT) VALUES (") +
                                    codfin + ", 1, 1, 1)");
        fintaro::ConexaoDb->Execute(std::string("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_HISTORICO, C_VALOR) "
                                                "VALUES (") + codfin + ", '2024-07-01', '" + historico + "', 10)");
        fintaro::ConexaoDb->BeginTrans();
        fintaro::lixeira::Item(fintaro::lixeira::Tipo::Lancamento).guardar_lancamentos({std::atoi(codfin)});
        fintaro::ConexaoDb->Execute(std::string("DELETE FROM tbl_financeiro_comp WHERE C_CODFIN = ") + codfin);
        fintaro::ConexaoDb->Execute(std::string("DELETE FROM tbl_financeiro WHERE C_CODFIN = ") + codfin);
        fintaro::ConexaoDb->CommitTrans();
    };
    deletar("6", "Depois da cópia");
    vb::Ref<ado::Connection> outro(new ado::Connection());
    outro->CursorLocation = ado::adUseClient;
    outro->Open(cs);
    const auto lista_do_outro = fintaro::lixeira::Listar(outro.get());
    ASSERT_EQ(lista_do_outro.size(), 2u);
    ASSERT_EQ(lista_do_outro[0].descricao, "Depois da cópia");

    bool ok = false;
    restaurar(ict, ok);
    ASSERT_TRUE(ok) << (caixas_.empty() ? "" : caixas_[0].texto);
    deletar("7", "Excluído após a restauração");
    const auto agora = fintaro::lixeira::Listar();
    ASSERT_EQ(agora.size(), 2u);
    ASSERT_EQ(agora[0].codigo, lista_do_outro[0].codigo) << "the key was handed out again";

    EXPECT_EQ(fintaro::lixeira::Restaurar(lista_do_outro[0], {}, outro.get()),
              fintaro::lixeira::ResultadoRestauracao::JaRestaurado);
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM tbl_financeiro WHERE C_CODFIN = 7"), "0|\n");
    EXPECT_EQ(fintaro::lixeira::Listar().size(), 2u);
    const auto da_copia = fintaro::lixeira::Listar(outro.get());
    ASSERT_EQ(da_copia[1].descricao, "Feira 1");
    EXPECT_EQ(fintaro::lixeira::Restaurar(da_copia[1], {}, outro.get()), fintaro::lixeira::ResultadoRestauracao::Restaurado);
    EXPECT_EQ(livros(), com_lancamento);
}

TEST_F(CopiaLixeira, ABackupOfTheVersionBeforeTheBinRestoresWithAnEmptyBin) {
    preparar("fintaro_rest_sem_lixeira");
    const std::string esperado = livros();
    fintaro::ConexaoDb->Execute("DROP TABLE tbl_lixeira_linhas");
    fintaro::ConexaoDb->Execute("DROP TABLE tbl_lixeira");
    const fs::path antigo = arquivo_de_backup("antes_da_lixeira");
    fintaro::ExecutarScript(*fintaro::ConexaoDb, fintaro::ScriptEstrutura());
    excluir();
    bool ok = false;
    restaurar(antigo, ok);
    ASSERT_TRUE(ok) << (caixas_.empty() ? "" : caixas_[0].texto);
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM tbl_lixeira"), "0|\n");
    EXPECT_EQ(livros(), esperado);
}

TEST_F(CopiaLixeira, ABinRowOfNoItemMakesTheBackupDamaged) {
    preparar("fintaro_rest_lixeira_solta");
    excluir();
    fintaro::ConexaoDb->Execute("UPDATE tbl_lixeira_linhas SET C_CODLIX = 999 ORDER BY C_CODLIN LIMIT 1");
    const fs::path ict = arquivo_de_backup("lixeira_solta");
    bool ok = true;
    restaurar(ict, ok);
    EXPECT_FALSE(ok);
    ASSERT_EQ(caixas_.size(), 1u);
    EXPECT_NE(caixas_[0].texto.find("na tabela tbl_lixeira_linhas"), std::string::npos) << caixas_[0].texto;
    EXPECT_NE(caixas_[0].texto.find("é do item C_CODLIX 999, que não existe"), std::string::npos) << caixas_[0].texto;
}

}  // namespace
