// A register's save whose link to the server is lost: asked, tried again, stored once. The
// commit goes through and only its answer is lost (a relay in front of the private server
// drops it): the form takes the key the commit gave, so its next save changes that row.
#include <gtest/gtest.h>

#include <string>

#include "fintaro/registers/cadastro_testing.h"
#include "fintaro/registers/registros.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/modGlobal.h"
#include "fintaro/startup/retransmissor_testing.h"
#include "platform/data/private_server_testing.h"

namespace fintaro {
namespace {

using testing::CadastroTest;

class QuedaNoCadastro : public CadastroTest {};

TEST_F(QuedaNoCadastro, CommitSemRespostaGravaACategoriaUmaVezEOFormularioFicaComASuaChave) {
    auto& servidor = ado::testing::PrivateServer::shared();
    testing::Retransmissor r(servidor.port());
    escrever_config("fintaro_cadastros", {}, r.porta());
    ASSERT_TRUE(ConectarDb(false));

    FCadCategorias::Mostrar();
    auto& f = *FCadCategorias::Instancia();
    caixa(f, "txtNome").Text("Mercado");
    r.corte = testing::Corte::DepoisDoCommit;
    // "Confirma as alterações?", the lost link's question, "cadastrar uma nova?" (No).
    responder({vb::vbYes, vb::vbYes, vb::vbNo});
    f.USBtn_Click(1);
    EXPECT_EQ(r.cortes.load(), 1);
    int perguntas = 0;
    for (const auto& m : mensagens_)
        if (m.prompt.find("perdeu a conexão") != std::string::npos) ++perguntas;
    EXPECT_EQ(perguntas, 1);
    EXPECT_EQ(finais_, 0);
    EXPECT_EQ(um("SELECT COUNT(*) FROM tbl_categorias"), "1");
    EXPECT_EQ(um("SELECT C_CODCAT FROM tbl_categorias"), std::to_string(f.Codigo()));
    EXPECT_EQ(caixa(f, "txtNome").Text(), "Mercado");

    // The form holds the row as stored: renaming it changes that row, no "changed by another
    // user", no second row.
    const std::size_t antes = mensagens_.size();
    caixa(f, "txtNome").Text("Mercado do bairro");
    f.USBtn_Click(1);
    EXPECT_EQ(um("SELECT COUNT(*) FROM tbl_categorias"), "1");
    EXPECT_EQ(um("SELECT C_DESCRICAO FROM tbl_categorias"), "Mercado do bairro");
    for (std::size_t i = antes; i < mensagens_.size(); ++i)
        EXPECT_EQ(mensagens_[i].prompt.find("outro usuário"), std::string::npos) << mensagens_[i].prompt;
}

}  // namespace
}  // namespace fintaro
