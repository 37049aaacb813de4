// Two sessions of the program on one server: the main window of one shows what the other
// saved (its balances) without a save of its own, and learns of the other's restore at its
// next look, once.
#include <gtest/gtest.h>

#include <string>

#include "fintaro/principal/TPrincipal.h"
#include "fintaro/principal/telas.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/controles.h"
#include "fintaro/startup/livros_compartilhados.h"
#include "fintaro/startup/startup_testing.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "platform/base/datetime.h"
#include "platform/data/connection.h"
#include "platform/user/user_testing.h"

namespace fintaro {
namespace {

class LivrosCompartilhados : public testing::ProgramaTest {
protected:
    void SetUp() override {
        ProgramaTest::SetUp();
        win::testing::reset_window_manager();
        RegistrarControles();
        InstalarPrincipal();
        const std::string cs = abrir_base("fintaro_compartilhados");
        hoje_ = vb::DateSerial(2026, 3, 5);
        vb::set_clock_for_testing(&hoje_);
        ConexaoDb->Execute("INSERT INTO tbl_contas (C_CODCTA, C_NOME, C_LIMITE) VALUES (1, 'Banco', 0), (2, 'Caixa', 0)");
        outra_ = vb::Ref<ado::Connection>(new ado::Connection());
        outra_->Open(cs);
    }
    void TearDown() override {
        testing::FecharTodos();
        vb::set_clock_for_testing(nullptr);
        telas() = TelasPrincipal{};
        outra_ = nullptr;
        ProgramaTest::TearDown();
        win::testing::reset_window_manager();
    }
    TPrincipal& abrir() {
        TPrincipal& p = TPrincipal::Obter();
        p.Show();
        win::testing::pump();
        return p;
    }
    std::string saldo(TPrincipal& p, const std::string& conta) {
        pelisk::USFlexGrid& g = *p.GridContas();
        for (int r = 0; r < g.ListCount(); ++r)
            if (g.CellText(r, 0) == conta) return g.CellText(r, 1);
        return "?";
    }
    // The other computer's save of a paid expense of `valor` from the cash account.
    void outra_salva(const std::string& valor) {
        outra_->Execute("INSERT INTO tbl_financeiro (C_TIPO, C_CODCTA) VALUES (1, 2)");
        outra_->Execute("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_VALOR, C_CONCLUIDO) VALUES "
                        "(LAST_INSERT_ID(), '2026-03-04', " + valor + ", 1)");
    }
    std::size_t avisos_de_restauracao() const {
        std::size_t n = 0;
        for (const auto& m : mensagens_)
            if (m.prompt.find("restaurada a partir de uma cópia de segurança") != std::string::npos) ++n;
        return n;
    }

    vb::Date hoje_;
    vb::Ref<ado::Connection> outra_;  // the other computer's session
};

TEST_F(LivrosCompartilhados, OSaldoSalvoPelaOutraSessaoApareceNaProximaOlhada) {
    TPrincipal& p = abrir();
    const std::string antes = saldo(p, "Caixa");
    outra_salva("1234.56");
    // Nothing saved here: the window still shows what it read.
    EXPECT_EQ(saldo(p, "Caixa"), antes);
    p.ConferirLivros();
    EXPECT_EQ(saldo(p, "Caixa"), "-1234,56");
    // An account renamed there shows too; a look with nothing new changes nothing.
    outra_->Execute("UPDATE tbl_contas SET C_NOME='Caixa da loja' WHERE C_CODCTA=2");
    p.ConferirLivros();
    EXPECT_NE(saldo(p, "Caixa da loja"), "?");
    p.ConferirLivros();
    EXPECT_EQ(avisos_de_restauracao(), 0u);
}

TEST_F(LivrosCompartilhados, ARestauracaoDaOutraSessaoEAvisadaUmaVezEAJanelaMostraOsLivrosRestaurados) {
    TPrincipal& p = abrir();
    // The other computer restores: its swap leaves other books and, right after, a new mark
    // (as its program writes it).
    outra_salva("50");
    outra_->Execute("REPLACE INTO tbl_restauracao (C_CODIGO, C_MARCA, C_DATA) VALUES (1, 'b0c1', NOW())");
    p.ConferirLivros();
    EXPECT_EQ(avisos_de_restauracao(), 1u);
    EXPECT_EQ(saldo(p, "Caixa"), "-50");
    p.ConferirLivros();
    EXPECT_EQ(avisos_de_restauracao(), 1u);
}

}  // namespace
}  // namespace fintaro
