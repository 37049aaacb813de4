// The registers' rules that keep data whole: an account a transfer still names is not
// deleted, a state never chosen is stored as none, and a text too long for its column is
// refused before the user is asked to confirm.
#include <gtest/gtest.h>

#include "fintaro/registers/cadastro_testing.h"
#include "fintaro/registers/cadastros.h"
#include "fintaro/startup/modCombo.h"

namespace fintaro {
namespace {

using testing::CadastroTest;

class RegrasCadastro : public CadastroTest {};

TEST_F(RegrasCadastro, AnAccountThatIsOnlyTheDestinationOfATransferIsNotDeleted) {
    sql("INSERT INTO tbl_contas (C_CODTCT, C_NOME) VALUES (1,'Origem'),(1,'Destino'),(1,'Livre')");
    sql("INSERT INTO tbl_financeiro (C_TIPO, C_CODCTA, C_CODCTA_DEST) VALUES (2, 1, 2)");
    sql("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_VALOR, C_CONCLUIDO) VALUES (1, '2024-05-01', 100, 1)");
    const std::string total = um("SELECT SUM(C_SALDO) FROM SALDOCONTAS");
    const std::string recusa =
        "Atenção: A exclusão da conta selecionada não foi efetuada porque o aplicativo localizou registros "
        "associados na tabela financeira.";
    auto& f = contas();
    for (std::int32_t k : {1, 2}) {
        SCOPED_TRACE(k);
        f.CarregarTbl(k);
        mensagens_.clear();
        f.USBtn_Click(3);
        ASSERT_EQ(mensagens_.size(), 2u);
        EXPECT_EQ(mensagens_[1].prompt, recusa);
        EXPECT_EQ(f.Codigo(), k);
    }
    EXPECT_EQ(contar("SELECT * FROM tbl_contas"), 3);
    EXPECT_EQ(um("SELECT SUM(C_SALDO) FROM SALDOCONTAS"), total);
    // An account no entry names goes.
    f.CarregarTbl(3);
    f.USBtn_Click(3);
    EXPECT_EQ(chaves("SELECT C_CODCTA FROM tbl_contas ORDER BY C_CODCTA"), (std::vector<std::int32_t>{1, 2}));
}

TEST_F(RegrasCadastro, AStateNeverChosenIsStoredAsNoneAndShownAsNone) {
    sql("INSERT INTO tbl_tipos_contas (C_DESCRICAO) VALUES ('Corrente')");
    struct Caso {
        const char* tabela;
        const char* chave;
        std::function<CadastroRegistro&()> abrir;
    };
    const Caso casos[] = {
        {"tbl_contas", "C_CODCTA", [&]() -> CadastroRegistro& { return contas(); }},
        {"tbl_contatos", "C_CODCON", [&]() -> CadastroRegistro& { return contatos(); }},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.tabela);
        auto& f = c.abrir();
        EXPECT_EQ(combo(f, "txtUf").Text(), "-");
        caixa(f, "txtNome").Text("Sem estado");
        responder({vb::vbYes, vb::vbNo});
        f.USBtn_Click(1);
        ASSERT_GT(f.Codigo(), 0);
        const std::string onde = std::string(" FROM ") + c.tabela + " WHERE " + c.chave + "=" + std::to_string(f.Codigo());
        EXPECT_EQ(um("SELECT C_UF" + onde), "");
        // Chosen, it is stored; loaded back, each shows as stored.
        const std::int32_t sem = f.Codigo();
        f.USBtn_Click(0);
        caixa(f, "txtNome").Text("Com estado");
        setItemIndexByText(combo(f, "txtUf"), "AC");
        responder({vb::vbYes, vb::vbNo});
        f.USBtn_Click(1);
        EXPECT_EQ(um(std::string("SELECT C_UF FROM ") + c.tabela + " WHERE " + c.chave + "=" + std::to_string(f.Codigo())), "AC");
        f.CarregarTbl(sem);
        EXPECT_EQ(combo(f, "txtUf").Text(), "-");
        f.Unload();
    }
}

// A text longer than its column is refused with the balloon before any question: nothing is
// asked and nothing is saved, on the record registers and on the list registers.
TEST_F(RegrasCadastro, ATextTooLongIsRefusedBeforeTheQuestion) {
    const std::string longo(151, 'x');
    auto& c = contatos();
    caixa(c, "txtNome").Text(longo);
    c.USBtn_Click(1);
    EXPECT_TRUE(mensagens_.empty());
    EXPECT_EQ(UltimoBalao().controle, "txtNome");
    EXPECT_EQ(UltimoBalao().mensagem, "O texto informado excede o tamanho máximo permitido de 150 caracteres.");
    EXPECT_EQ(contar("SELECT * FROM tbl_contatos"), 0);
    // At the limit it is asked and saved.
    caixa(c, "txtNome").Text(longo.substr(0, 150));
    responder({vb::vbYes, vb::vbNo});
    c.USBtn_Click(1);
    ASSERT_FALSE(mensagens_.empty());
    EXPECT_EQ(mensagens_.front().prompt, "Confirma as alterações?");
    EXPECT_EQ(contar("SELECT * FROM tbl_contatos"), 1);
    c.Unload();

    FCadCategorias::Mostrar();
    auto& l = *FCadCategorias::Instancia();
    mensagens_.clear();
    caixa(l, "txtNome").Text(std::string(101, 'y'));
    l.USBtn_Click(1);
    EXPECT_TRUE(mensagens_.empty());
    EXPECT_EQ(UltimoBalao().mensagem, "O texto informado excede o tamanho máximo permitido de 100 caracteres.");
    EXPECT_EQ(contar("SELECT * FROM tbl_categorias"), 0);
}

// A user's save measures its texts too, without asking for the password it keeps.
TEST_F(RegrasCadastro, AUsersSaveKeepsItsPasswordAndMeasuresItsTexts) {
    FCadUsuarios::Mostrar();
    auto& u = *FCadUsuarios::Instancia();
    caixa(u, "txtNome").Text("Ana");
    caixa(u, "txtLogin").Text("ana");
    caixa(u, "txtSenha").Text("segredo");
    responder({vb::vbYes, vb::vbNo});
    u.USBtn_Click(1);
    ASSERT_EQ(u.Codigo(), 1);
    const std::string hash = um("SELECT C_SENHA FROM tbl_usuarios WHERE C_CODUSU=1");
    u.CarregarTbl(1);
    caixa(u, "txtDicaSenha").Text(std::string(101, 'd'));
    mensagens_.clear();
    u.USBtn_Click(1);
    EXPECT_TRUE(mensagens_.empty());
    EXPECT_EQ(UltimoBalao().controle, "txtDicaSenha");
    caixa(u, "txtDicaSenha").Text("dica");
    u.USBtn_Click(1);
    EXPECT_EQ(um("SELECT C_DICA_SENHA FROM tbl_usuarios WHERE C_CODUSU=1"), "dica");
    EXPECT_EQ(um("SELECT C_SENHA FROM tbl_usuarios WHERE C_CODUSU=1"), hash);
}

}  // namespace
}  // namespace fintaro
