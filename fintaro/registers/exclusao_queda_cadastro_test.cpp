// A register's delete whose link to the server is lost: asked, tried again, done once. The
// link is cut before the COMMIT reaches the server (which keeps the transaction until the
// repeat ends that link) or after it (the server commits, the answer is lost): either way the
// row is gone, the user is told neither "already deleted" nor "changed by another user", and
// the program goes on.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "fintaro/registers/cadastro_testing.h"
#include "fintaro/registers/cadastros.h"
#include "fintaro/registers/registros.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/modGlobal.h"
#include "fintaro/startup/retransmissor_testing.h"
#include "platform/base/ini.h"
#include "platform/data/private_server_testing.h"

namespace fintaro {
namespace {

using testing::CadastroTest;
using testing::Corte;

class QuedaNaExclusaoDoCadastro : public CadastroTest {
protected:
    void SetUp() override {
        CadastroTest::SetUp();
        sql("INSERT INTO tbl_categorias (C_DESCRICAO) VALUES ('Aluguel'), ('Lazer')");
        sql("INSERT INTO tbl_contas (C_NOME) VALUES ('Banco'), ('Caixa')");
        sql("INSERT INTO tbl_usuarios (C_NOME, C_LOGIN, C_SENHA) VALUES ('Ana', 'ana', 'x'), ('Maria', 'maria', 'x')");
        CodigoUsuario = 1;
        escrever_config("fintaro_cadastros");
        vb::ini_write(pasta_ / "Config.ini", SecaoServidor, "Porta", std::to_string(relay_.porta()));
        ASSERT_TRUE(ConectarDb(false));
    }
    testing::Retransmissor relay_{ado::testing::PrivateServer::shared().port()};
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
    for (Corte corte : {Corte::AntesDoCommit, Corte::DepoisDoCommit})
        for (const Caso& c : casos) {
            SCOPED_TRACE(std::string(c.nome) + (corte == Corte::AntesDoCommit ? ", antes do COMMIT" : ", depois"));
            if (contar(c.linha) == 0) {
                // Put back for the second way of losing the link.
                sql("INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO) VALUES (2, 'Lazer') ON DUPLICATE KEY UPDATE C_CODCAT=2");
                sql("INSERT INTO tbl_contas (C_CODCTA, C_NOME) VALUES (2, 'Caixa') ON DUPLICATE KEY UPDATE C_CODCTA=2");
                sql("INSERT INTO tbl_usuarios (C_CODUSU, C_NOME, C_LOGIN, C_SENHA) VALUES (2, 'Maria', 'maria', 'x') "
                    "ON DUPLICATE KEY UPDATE C_CODUSU=2");
            }
            ASSERT_EQ(contar(c.linha), 1);
            const int cortes = relay_.cortes.load();
            relay_.corte = corte;
            mensagens_.clear();
            c.excluir();
            EXPECT_EQ(relay_.cortes.load(), cortes + 1);
            int perguntas = 0;
            for (const auto& m : mensagens_) {
                if (m.prompt.find("perdeu a conexão") != std::string::npos) ++perguntas;
                EXPECT_EQ(m.prompt.find("outro usuário"), std::string::npos) << m.prompt;
            }
            EXPECT_EQ(perguntas, 1);
            EXPECT_EQ(finais_, 0);
            EXPECT_EQ(contar(c.linha), 0);
            testing::FecharTodos();
        }
    // The rows beside them untouched.
    EXPECT_EQ(um("SELECT CONCAT((SELECT COUNT(*) FROM tbl_categorias), (SELECT COUNT(*) FROM tbl_contas), "
                 "(SELECT COUNT(*) FROM tbl_usuarios))"),
              "111");
}

}  // namespace
}  // namespace fintaro
