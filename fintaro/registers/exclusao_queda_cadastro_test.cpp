// A register's delete whose link to the server is lost: asked, tried again, done once. The
// link is cut before the COMMIT reaches the server (which keeps the transaction until the
// repeat ends that link) or after it (the server commits, the answer is lost): either way the
// row is gone, the user is told neither "already deleted" nor "changed by another user", and
// the program goes on.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "fintaro/registers/cadastro_testing.h"
#include "fintaro/registers/cadastros.h"
#include "fintaro/registers/registros.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/modGlobal.h"
#include "fintaro/startup/queda_testing.h"
#include "platform/data/connection.h"
#include "platform/data/private_server_testing.h"
#include "platform/data/recordset.h"

namespace fintaro {
namespace {

using testing::CadastroTest;
using testing::Queda;

class QuedaNaExclusaoDoCadastro : public testing::LigacaoPerdidaTest<CadastroTest> {
protected:
    void SetUp() override {
        LigacaoPerdidaTest::SetUp();
        sql("INSERT INTO tbl_categorias (C_DESCRICAO) VALUES ('Aluguel'), ('Lazer')");
        sql("INSERT INTO tbl_contas (C_NOME) VALUES ('Banco'), ('Caixa')");
        sql("INSERT INTO tbl_usuarios (C_NOME, C_LOGIN, C_SENHA) VALUES ('Ana', 'ana', 'x'), ('Maria', 'maria', 'x')");
        CodigoUsuario = 1;
        ligar("fintaro_cadastros");
    }
    // Yes to every question.
    int outra_caixa(const vb::MsgBoxRequest& r) override {
        return (r.buttons & 7) == vb::vbYesNo ? vb::vbYes : vb::vbOK;
    }
};

TEST_F(QuedaNaExclusaoDoCadastro, ARemocaoEFeitaUmaVezSemAcusarNinguem) {
    struct Caso {
        const char* nome;
        const char* linha;  // the row of key 2
        std::function<void()> excluir;
    } casos[] = {
        {"categorias (lista)", "SELECT * FROM tbl_categorias WHERE C_CODCAT=2",
         [] {
             FCadCategorias::Mostrar();
             auto& f = *FCadCategorias::Instancia();
             for (std::int32_t i = 0; i < f.Grid().ListCount(); ++i) f.Grid().RowChecked(i, f.Grid().RowData(i) == 2);
             f.USBtn_Click(2);
         }},
        {"contas", "SELECT * FROM tbl_contas WHERE C_CODCTA=2",
         [] {
             FCadContas::Mostrar();
             auto& f = *FCadContas::Instancia();
             f.CarregarTbl(2);
             f.USBtn_Click(3);
         }},
        {"usuários", "SELECT * FROM tbl_usuarios WHERE C_CODUSU=2",
         [] {
             FCadUsuarios::Mostrar();
             auto& f = *FCadUsuarios::Instancia();
             f.CarregarTbl(2);
             f.USBtn_Click(3);
         }},
    };
    for (Queda q : {Queda::AntesDoCommit, Queda::DepoisDoCommit})
        for (const Caso& c : casos) {
            SCOPED_TRACE(std::string(c.nome) + ", " + testing::nome(q));
            if (contar(c.linha) == 0) {
                // Put back for the second way of losing the link.
                sql("INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO) VALUES (2, 'Lazer') ON DUPLICATE KEY UPDATE C_CODCAT=2");
                sql("INSERT INTO tbl_contas (C_CODCTA, C_NOME) VALUES (2, 'Caixa') ON DUPLICATE KEY UPDATE C_CODCTA=2");
                sql("INSERT INTO tbl_usuarios (C_CODUSU, C_NOME, C_LOGIN, C_SENHA) VALUES (2, 'Maria', 'maria', 'x') "
                    "ON DUPLICATE KEY UPDATE C_CODUSU=2");
            }
            ASSERT_EQ(contar(c.linha), 1);
            const int cortes = relay_.cortes.load();
            mensagens_.clear();
            armar(q);
            c.excluir();
            EXPECT_EQ(relay_.cortes.load(), cortes + 1);
            for (const auto& m : mensagens_) EXPECT_EQ(m.prompt.find("outro usuário"), std::string::npos) << m.prompt;
            EXPECT_EQ(perguntas_, 1);
            EXPECT_EQ(finais_, 0);
            EXPECT_EQ(contar(c.linha), 0);
            testing::FecharTodos();
        }
    // The rows beside them untouched.
    EXPECT_EQ(um("SELECT CONCAT((SELECT COUNT(*) FROM tbl_categorias), (SELECT COUNT(*) FROM tbl_contas), "
                 "(SELECT COUNT(*) FROM tbl_usuarios))"),
              "111");
}

// The last user's delete: the row gone once and the keys starting at 1 again, so that the next
// user is the first one. The reset commits by itself and carries no mark: a lost link there
// makes it run again, harmlessly; and a user another PC adds meanwhile is kept (the table is
// never emptied away under it), the keys going on after that user.
TEST_F(QuedaNaExclusaoDoCadastro, OUltimoUsuarioSaiUmaVezEAsChavesRecomecamSemApagarODeOutroPc) {
    enum class Onde { AntesDoCommit, DepoisDoCommit, NoRecomeco };
    struct Caso {
        const char* nome;
        Onde onde;
        const char* depois;   // the users left
        const char* proxima;  // the key the next user gets
    } casos[] = {
        {"cortada antes do COMMIT da exclusão", Onde::AntesDoCommit, "", "1"},
        {"resposta do COMMIT da exclusão perdida", Onde::DepoisDoCommit, "", "1"},
        {"ligação encerrada no recomeço das chaves, outro PC incluindo um usuário", Onde::NoRecomeco, "Outro PC", "4"},
    };
    const std::string cs = ado::testing::PrivateServer::shared().connection_string("fintaro_cadastros");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // One user left, of key 2; the counter beyond it.
        sql("DELETE FROM tbl_usuarios");
        sql("INSERT INTO tbl_usuarios (C_CODUSU, C_NOME, C_LOGIN, C_SENHA) VALUES (2, 'Maria', 'maria', 'x')");
        sql("ALTER TABLE tbl_usuarios AUTO_INCREMENT = 3");
        CodigoUsuario = 0;
        // Another PC: its user added in a transaction not yet committed, so the count after the
        // delete sees none and the reset waits for that PC; the program's link is ended there,
        // then the other PC commits.
        vb::Ref<ado::Connection> outro(new ado::Connection());
        std::thread pc;
        if (c.onde == Onde::NoRecomeco) {
            outro->Open(cs);
            outro->BeginTrans();
            outro->Execute("INSERT INTO tbl_usuarios (C_NOME, C_LOGIN, C_SENHA) VALUES ('Outro PC', 'outro', 'x')");
            pc = std::thread([outro] {
                for (int i = 0; i < 600; ++i) {
                    auto rs = outro->Execute(
                        "SELECT ID FROM information_schema.PROCESSLIST WHERE INFO LIKE 'ALTER TABLE tbl_usuarios%' "
                        "AND STATE LIKE 'Waiting for table metadata lock'");
                    if (!rs->EOF_()) {
                        outro->Execute("KILL CONNECTION " + rs->Fields(std::size_t{0}).Value().to_string());
                        break;
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                }
                outro->CommitTrans();
            });
        }
        struct Juntar {
            std::thread& t;
            ~Juntar() {
                if (t.joinable()) t.join();
            }
        } juntar{pc};
        mensagens_.clear();
        armar(c.onde == Onde::AntesDoCommit    ? Queda::AntesDoCommit
              : c.onde == Onde::DepoisDoCommit ? Queda::DepoisDoCommit
                                               : Queda::Nenhuma);
        FCadUsuarios::Mostrar();
        auto& f = *FCadUsuarios::Instancia();
        f.CarregarTbl(2);
        f.USBtn_Click(3);
        if (pc.joinable()) pc.join();
        for (const auto& m : mensagens_) {
            EXPECT_EQ(m.prompt.find("outro usuário"), std::string::npos) << m.prompt;
            EXPECT_EQ(m.prompt.find("excluído"), std::string::npos) << m.prompt;
        }
        EXPECT_EQ(perguntas_, 1);
        EXPECT_EQ(finais_, 0);
        EXPECT_EQ(um("SELECT IFNULL(GROUP_CONCAT(C_NOME ORDER BY C_CODUSU), '') FROM tbl_usuarios"), c.depois);
        EXPECT_EQ(f.Codigo(), c.onde == Onde::NoRecomeco ? 3 : 0) << "the form shows what is left";
        testing::FecharTodos();
        sql("INSERT INTO tbl_usuarios (C_NOME, C_LOGIN, C_SENHA) VALUES ('Novo', 'novo', 'x')");
        EXPECT_EQ(um("SELECT C_CODUSU FROM tbl_usuarios WHERE C_LOGIN='novo'"), c.proxima);
    }
}

}  // namespace
}  // namespace fintaro
