// Two sessions of the program on one server: the main window of one shows what the other
// saved (its balances) without a save of its own, and learns of the other's restore at its
// next look, once.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "fintaro/entries/FLanSimples.h"
#include "fintaro/importacao/importacao.h"
#include "fintaro/principal/TPrincipal.h"
#include "fintaro/principal/telas.h"
#include "fintaro/startup/ModDb.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/controles.h"
#include "fintaro/startup/livros_compartilhados.h"
#include "fintaro/startup/modCombo.h"
#include "fintaro/startup/startup_testing.h"
#include "pelisk2012/frame/USLabel.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "pelisk2012/lists/USComboBox.h"
#include "pelisk2012/lists/USListBox.h"
#include "pelisk2012/textinput/USTextBox.h"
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
    struct Despesa {
        FLanDespesasS& f;
        pelisk::USComboBox& contato;
        pelisk::USTextBoxEx& historico;
    };
    // An expense form open, the suppliers Mercado (7) and Padaria (8) listed in its box.
    Despesa despesa_com_dois_fornecedores() {
        ConexaoDb->Execute("INSERT INTO tbl_contatos (C_CODCON, C_NOME, C_GRUPO) VALUES (7, 'Mercado', 2), (8, 'Padaria', 2)");
        FLanDespesasS& f = FLanDespesasS::Obter();
        f.Show();
        win::testing::pump();
        return {f, dynamic_cast<pelisk::USComboBox&>(f.controls().Item("txtContato")),
                dynamic_cast<pelisk::USTextBoxEx&>(f.controls().Item("txtHistorico"))};
    }
    static std::vector<std::string> itens(pelisk::USComboBox& c) {
        std::vector<std::string> v;
        for (int i = 0; i < c.ListCount(); ++i) v.push_back(c.Item(i).to_string());
        return v;
    }
    // Every row of the entries list, its cells joined by "|".
    std::vector<std::string> lista(TPrincipal& p) {
        pelisk::USFlexGrid& g = *p.GridLancamentos();
        std::vector<std::string> out;
        for (int r = 0; r < g.ListCount(); ++r) {
            std::string linha;
            for (int c = 0; c < g.Cols(); ++c) linha += (c ? "|" : "") + g.CellText(r, c);
            out.push_back(linha);
        }
        return out;
    }
    std::string vencimentos(TPrincipal& p) {
        return dynamic_cast<pelisk::USLabel&>(p.controls().Item("lblVencimentos")).Caption();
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

// The other computer edits an open entry, deletes one, pays one and imports a statement, each
// seen in this one's list, balances and due line at its next look. (Only the balances and the
// highest keys were looked at before: an edit of an open entry was never seen.)
TEST_F(LivrosCompartilhados, EveryChangeOfTheOtherComputerShowsAtTheNextLook) {
    for (const char* e : {"66.00, 'Aluguel'", "30.00, 'Luz'", "20.00, 'Agua'"}) {
        outra_->Execute("INSERT INTO tbl_financeiro (C_TIPO, C_CODCTA) VALUES (1, 1)");
        outra_->Execute(std::string("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_VALOR, C_HISTORICO, "
                                    "C_CONCLUIDO) VALUES (LAST_INSERT_ID(), '2026-03-05', ") + e + ", 0)");
    }
    TPrincipal& p = abrir();
    // A cell of the list that holds exactly `valor` (the grid keeps amounts unformatted).
    const auto tem = [&](const std::string& valor) {
        for (const std::string& l : lista(p))
            if (("|" + l + "|").find("|" + valor + "|") != std::string::npos) return true;
        return false;
    };
    ASSERT_TRUE(tem("-66")) << ::testing::PrintToString(lista(p));
    EXPECT_NE(vencimentos(p).find("116,00"), std::string::npos) << vencimentos(p);
    const auto codigo = [&](const char* historico) {
        return outra_->Execute(std::string("SELECT C_CODFIN_COMP FROM tbl_financeiro_comp WHERE C_HISTORICO = '") +
                               historico + "'")
            ->Fields(std::size_t{0}).Value().to_string();
    };

    outra_->Execute("UPDATE tbl_financeiro_comp SET C_VALOR = 77.00 WHERE C_CODFIN_COMP = " + codigo("Aluguel"));
    p.ConferirLivros();
    EXPECT_TRUE(tem("-77"));
    EXPECT_FALSE(tem("-66"));
    EXPECT_NE(vencimentos(p).find("127,00"), std::string::npos) << vencimentos(p);

    const std::string luz = codigo("Luz");
    outra_->Execute("DELETE FROM tbl_financeiro WHERE C_CODFIN = (SELECT C_CODFIN FROM tbl_financeiro_comp WHERE "
                    "C_CODFIN_COMP = " + luz + ")");
    outra_->Execute("DELETE FROM tbl_financeiro_comp WHERE C_CODFIN_COMP = " + luz);
    p.ConferirLivros();
    EXPECT_FALSE(tem("-30"));
    EXPECT_NE(vencimentos(p).find("97,00"), std::string::npos) << vencimentos(p);

    // Paid: off the open list, into the bank's balance.
    outra_->Execute("UPDATE tbl_financeiro_comp SET C_CONCLUIDO = 1 WHERE C_CODFIN_COMP = " + codigo("Agua"));
    p.ConferirLivros();
    EXPECT_FALSE(tem("-20"));
    EXPECT_EQ(saldo(p, "Banco"), "-20");

    // A statement imported there: its line is a paid entry of the bank.
    extrato::Extrato e;
    extrato::Lancamento l;
    l.data = vb::DateSerial(2026, 3, 4);
    l.valor = vb::Currency::from_scaled(-1234600);
    l.descricao = "Mercado";
    l.definir_chave("D20260304|-123.46|Mercado#1");
    e.lancamentos.push_back(l);
    ASSERT_GT(importacao::salvar(*outra_, importacao::revisar(*outra_, 1, e)), 0);
    p.ConferirLivros();
    EXPECT_EQ(saldo(p, "Banco"), "-143,46");
    // A look with nothing new reads the books but shows nothing again.
    p.ConferirLivros();
    EXPECT_EQ(avisos_de_restauracao(), 0u);
}

// Every table the program writes moves the count of changes that the other computer's look
// reads (every few seconds): an insert, a change and a delete of a row, each committed by the
// other computer, is news at this one's next reading of the marks. The tables are read from
// the books' structure, so a table added later without the triggers fails here; those left out
// are named, each with why. (The budget and the cards' tables once moved nothing: the other
// computer saw their changes only after an unrelated one.)
TEST_F(LivrosCompartilhados, EveryTableTheProgramWritesIsSeenByTheOtherComputer) {
    // Not the books' rows: the count itself, the sums the triggers of counted tables keep,
    // a save's marks (of one session), the restore's mark (read beside the count), the
    // version of the structure (written at a start that changes the structure), the bin's
    // rows (written and dropped with their item, which counts) and the entries' history
    // (written by the triggers of the entries' change, which counts).
    const std::set<std::string> fora = {"tbl_alteracoes", "tbl_saldos_contas", "tbl_orcamento_realizado",
                                        "tbl_marcas_gravacao", "tbl_restauracao", "tbl_versao",
                                        "tbl_lixeira_linhas", "tbl_financeiro_historico"};
    std::vector<std::string> tabelas;
    for (auto rs = ConexaoDb->Execute("SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() "
                                      "AND TABLE_TYPE = 'BASE TABLE' ORDER BY TABLE_NAME");
         !rs->EOF_(); rs->MoveNext())
        if (!fora.count(rs->Fields(std::size_t{0}).Value().to_string()))
            tabelas.push_back(rs->Fields(std::size_t{0}).Value().to_string());
    ASSERT_GT(tabelas.size(), 20u);
    // Books of an earlier version, without the triggers of the budget and of the cards, get
    // them at their next start.
    for (const char* g : {"trg_alteracao_orcamento_inclusao", "trg_alteracao_orcamento_alteracao",
                          "trg_alteracao_cartoes_linhas_inclusao"})
        ConexaoDb->Execute(std::string("DROP TRIGGER ") + g);
    VerificarVersaoDb();
    MarcasLivros deste;
    deste.ler(*ConexaoDb);
    for (const std::string& t : tabelas) {
        // A row of made-up values for the columns that need one.
        std::string colunas, valores;
        for (auto rs = outra_->Execute("SELECT COLUMN_NAME, DATA_TYPE FROM information_schema.COLUMNS WHERE "
                                       "TABLE_SCHEMA = DATABASE() AND TABLE_NAME = '" + t + "' AND IS_NULLABLE = 'NO' "
                                       "AND COLUMN_DEFAULT IS NULL AND EXTRA NOT LIKE '%auto_increment%' ORDER BY "
                                       "ORDINAL_POSITION");
             !rs->EOF_(); rs->MoveNext()) {
            const std::string tipo = rs->Fields(std::size_t{1}).Value().to_string();
            std::string v = "'x'";
            if (tipo.find("int") != std::string::npos || tipo == "decimal") v = "9";
            else if (tipo == "date") v = "'2026-03-01'";
            else if (tipo == "datetime" || tipo == "timestamp") v = "'2026-03-01 10:00:00'";
            colunas += (colunas.empty() ? "" : ", ") + rs->Fields(std::size_t{0}).Value().to_string();
            valores += (valores.empty() ? "" : ", ") + v;
        }
        const std::string primeira =
            outra_->Execute("SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() AND "
                            "TABLE_NAME = '" + t + "' ORDER BY ORDINAL_POSITION LIMIT 1")
                ->Fields(std::size_t{0}).Value().to_string();
        for (const std::string& sql : {"INSERT INTO " + t + " (" + colunas + ") VALUES (" + valores + ")",
                                       "UPDATE " + t + " SET " + primeira + " = " + primeira + " LIMIT 1",
                                       "DELETE FROM " + t + " LIMIT 1"}) {
            outra_->Execute(sql);
            EXPECT_TRUE(deste.ler(*ConexaoDb).alterados) << sql;
        }
    }
}

// An expense form open on this computer while the other one adds a supplier: the main window's
// look at the books (the count of changes) has the form's contact box offer it, without a
// save here, and the contact chosen, the text typed and the form's unsaved state stay as they
// were. A supplier made inactive there while chosen here stays chosen. (The box showed only
// the suppliers it read as it opened.)
TEST_F(LivrosCompartilhados, AnOpenEntryFormOffersAContactTheOtherComputerAdded) {
    TPrincipal& p = abrir();
    auto [f, contato, historico] = despesa_com_dois_fornecedores();
    const auto nomes = [&contato = contato] { return itens(contato); };
    setItemIndexByData(contato, 8);
    historico.Text("Pão de sábado");
    ASSERT_EQ(nomes(), (std::vector<std::string>{"Mercado", "Padaria"}));
    const bool alterado = f.TemAlteracoes();

    outra_->Execute("INSERT INTO tbl_contatos (C_CODCON, C_NOME, C_GRUPO) VALUES (9, 'Açougue', 2), (10, 'Cliente', 1)");
    EXPECT_EQ(nomes(), (std::vector<std::string>{"Mercado", "Padaria"})) << "nothing read before the look";
    p.ConferirLivros();
    EXPECT_EQ(nomes(), (std::vector<std::string>{"Açougue", "Mercado", "Padaria"}));
    EXPECT_EQ(contato.CurrentItemData(), 8);
    EXPECT_EQ(contato.Text(), "Padaria");
    EXPECT_EQ(historico.Text(), "Pão de sábado");
    EXPECT_EQ(f.TemAlteracoes(), alterado);

    outra_->Execute("UPDATE tbl_contatos SET C_INATIVO = 1 WHERE C_CODCON = 8");
    p.ConferirLivros();
    EXPECT_EQ(contato.CurrentItemData(), 8);
    EXPECT_EQ(contato.Text(), "Padaria");
    EXPECT_EQ(historico.Text(), "Pão de sábado");
    f.Lembrar();
    f.Unload();
}

// The contact list dropped down (the person choosing in it) when the other computer adds a
// supplier: the main window's look reloads it at once - it stays open, shows the new one, the
// item highlighted stays so, the other typing stays - and the keys go on in the new list to
// choose the new contact. (The open list was read again only at the next change.)
TEST_F(LivrosCompartilhados, AnOpenContactListTakesTheOtherComputersContactAtOnce) {
    TPrincipal& p = abrir();
    auto [f, contato, historico] = despesa_com_dois_fornecedores();
    const auto nomes = [&contato = contato] { return itens(contato); };
    historico.Text("Pão de sábado");
    const bool alterado = f.TemAlteracoes();
    contato.SetFocus();
    win::testing::pump();
    const auto tecla = [](int vk) {
        win::testing::key_down(vk);
        win::testing::key_up(vk);
        win::testing::pump();
    };
    tecla(win::VK_F4);
    ASSERT_TRUE(contato.list_open());
    tecla(win::VK_DOWN);
    ASSERT_EQ(contato.Text(), "Padaria");

    outra_->Execute("INSERT INTO tbl_contatos (C_CODCON, C_NOME, C_GRUPO) VALUES (9, 'Açougue', 2), (10, 'Quitanda', 2)");
    p.ConferirLivros();
    win::testing::pump();
    EXPECT_TRUE(contato.list_open());
    EXPECT_TRUE(contato.list()->Visible());
    EXPECT_EQ(nomes(), (std::vector<std::string>{"Açougue", "Mercado", "Padaria", "Quitanda"}));
    EXPECT_EQ(contato.list()->VisibleRows(), 4) << "the open list shows every row it holds";
    EXPECT_EQ(contato.CurrentItemData(), 8);
    EXPECT_EQ(contato.Text(), "Padaria");
    EXPECT_EQ(historico.Text(), "Pão de sábado");
    EXPECT_EQ(f.TemAlteracoes(), alterado);

    tecla(win::VK_DOWN);
    tecla(win::VK_RETURN);
    EXPECT_FALSE(contato.list_open());
    EXPECT_EQ(contato.CurrentItemData(), 10);
    EXPECT_EQ(contato.Text(), "Quitanda");
    f.Lembrar();
    f.Unload();
}

}  // namespace
}  // namespace fintaro
