// The categories' tree: paths, moves refused where they would close a cycle, merges that take
// everything of a category to another in one transaction, and the register that shows them.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fintaro/registers/cadastro_testing.h"
#include "fintaro/registers/listas.h"
#include "fintaro/registers/registros.h"
#include "fintaro/startup/categorias.h"
#include "fintaro/startup/modCombo.h"
#include "pelisk2012/toolbartree/USTreeView.h"
#include "platform/data/connection.h"
#include "platform/data/private_server_testing.h"

namespace fintaro {
namespace {

using testing::CadastroTest;

class ArvoreCategorias : public CadastroTest {
protected:
    void SetUp() override {
        CadastroTest::SetUp();
        // Casa > Contas > Luz, Casa > Aluguel, Lazer: three levels.
        sql("INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO, C_CODCAT_PAI) VALUES (1, 'Casa', NULL), (2, 'Contas', 1), "
            "(3, 'Luz', 2), (4, 'Aluguel', 1), (5, 'Lazer', NULL), (6, 'Água', 2)");
    }
    void TearDown() override {
        RespostaEscolherCategoria = nullptr;
        FCadCategorias::Soltar();
        CadastroTest::TearDown();
    }
    std::string pais() { return linhas("SELECT C_CODCAT, IFNULL(C_CODCAT_PAI, 0) FROM tbl_categorias ORDER BY C_CODCAT"); }
    static std::vector<std::string> caminhos() {
        std::vector<std::string> out;
        for (const auto& n : categorias::LerArvore()) out.push_back(n.caminho);
        return out;
    }
};

TEST_F(ArvoreCategorias, PathsInTheTreesOrderAtEveryDepth) {
    EXPECT_EQ(caminhos(), (std::vector<std::string>{"Casa", "Casa: Aluguel", "Casa: Contas", "Casa: Contas: Água",
                                                    "Casa: Contas: Luz", "Lazer"}));
    // A category under one that is gone, or in a cycle written by hand, is listed once, at the
    // first level.
    sql("UPDATE tbl_categorias SET C_CODCAT_PAI = 99 WHERE C_CODCAT = 5");
    sql("INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO, C_CODCAT_PAI) VALUES (7, 'X', 8), (8, 'Y', 7)");
    const auto todos = caminhos();
    EXPECT_EQ(todos.size(), 8u);
    EXPECT_EQ(std::count(todos.begin(), todos.end(), "Lazer"), 1);
    EXPECT_EQ(categorias::EmCiclo(categorias::Ler()), 7);
}

TEST_F(ArvoreCategorias, ACycleIsRefusedAtEveryDepthNamingTheCategory) {
    const std::string antes = pais();
    const std::int64_t contador = std::stoll(um("SELECT IFNULL(SUM(C_CONTADOR), 0) FROM tbl_alteracoes"));
    struct Caso {
        std::int32_t destino;
        const char* dito;
    };
    const Caso casos[] = {
        {1, "A categoria <b>Casa</b> não pode ficar dentro dela mesma."},
        {2, "A categoria <b>Casa</b> não pode ficar dentro de <b>Casa: Contas</b>, que está dentro dela."},
        {3, "A categoria <b>Casa</b> não pode ficar dentro de <b>Casa: Contas: Luz</b>, que está dentro dela."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.destino);
        const std::string recusa = categorias::Mover(1, c.destino);
        EXPECT_NE(recusa.find(c.dito), std::string::npos) << recusa;
        EXPECT_EQ(pais(), antes);
    }
    // Any depth is allowed where no cycle closes, and the shared server's count moves.
    EXPECT_EQ(categorias::Mover(5, 3), "");
    EXPECT_EQ(caminhos().back(), "Casa: Contas: Luz: Lazer");
    EXPECT_GT(std::stoll(um("SELECT SUM(C_CONTADOR) FROM tbl_alteracoes")), contador);
    EXPECT_EQ(categorias::Mover(5, 0), "");
    EXPECT_EQ(um("SELECT IFNULL(C_CODCAT_PAI, 0) FROM tbl_categorias WHERE C_CODCAT = 5"), "0");
}

TEST_F(ArvoreCategorias, TheRegisterShowsTheTreeAndRefusesACycleInItsForm) {
    FCadCategorias::Mostrar();
    auto& f = *FCadCategorias::Instancia();
    // The list shows the paths, the tree the levels.
    auto& g = f.Grid();
    ASSERT_EQ(g.ListCount(), 6);
    EXPECT_EQ(g.CellText(3, 0), "Casa: Contas: Água");
    auto& t = f.Arvore();
    ASSERT_EQ(t.Nodes()->Count(), 2u);
    std::string k = "c3";
    ASSERT_TRUE(t.GetNode(k));
    EXPECT_EQ(t.GetNode(k)->Level(), 2);
    EXPECT_EQ(t.RowCount(), 6);

    // Casa opened, placed inside its own Luz: the balloon names both, nothing asked or saved.
    g.Row(0);
    f.Grid_DblClick();
    EXPECT_EQ(caixa(f, "txtNome").Text(), "Casa");
    auto& superior = combo(f, "txtSuperior");
    EXPECT_EQ(superior.CurrentItemData(), 0);
    setItemIndexByData(superior, 3);
    const std::string antes = pais();
    f.USBtn_Click(1);
    EXPECT_TRUE(UltimoBalao().visivel);
    EXPECT_EQ(UltimoBalao().mensagem, "A categoria Casa não pode ficar dentro de Casa: Contas: Luz, que está dentro dela.");
    EXPECT_TRUE(mensagens_.empty());
    EXPECT_EQ(pais(), antes);

    // Lazer under Casa: Aluguel by its form, and the name box keeps the name, not the path.
    g.Row(5);
    responder({vb::vbNo, vb::vbYes, vb::vbOK});  // do not save Casa; confirm; done
    f.Grid_DblClick();
    EXPECT_EQ(caixa(f, "txtNome").Text(), "Lazer");
    setItemIndexByData(combo(f, "txtSuperior"), 4);
    f.USBtn_Click(1);
    EXPECT_EQ(um("SELECT C_CODCAT_PAI FROM tbl_categorias WHERE C_CODCAT = 5"), "4");
    EXPECT_EQ(um("SELECT C_DESCRICAO FROM tbl_categorias WHERE C_CODCAT = 5"), "Lazer");
    EXPECT_EQ(g.CellText(2, 0), "Casa: Aluguel: Lazer");
}

TEST_F(ArvoreCategorias, MoverParaByTheRegistersButtonAndItsPickList) {
    FCadCategorias::Mostrar();
    auto& f = *FCadCategorias::Instancia();
    std::string k = "c6";
    com::Ref<pelisk::TreeNode> agua = f.Arvore().GetNode(k);
    f.Arvore().EnsureVisible(agua);
    ASSERT_EQ(f.Selecionada(), 6);
    std::vector<std::string> perguntas;
    RespostaEscolherCategoria = [&](const std::string& p) -> std::optional<std::int32_t> {
        perguntas.push_back(p);
        return 5;
    };
    f.USBtn_Click(4);
    ASSERT_EQ(perguntas.size(), 1u);
    EXPECT_EQ(perguntas[0], "Mover <b>Casa: Contas: Água</b> para dentro de:");
    EXPECT_EQ(um("SELECT C_CODCAT_PAI FROM tbl_categorias WHERE C_CODCAT = 6"), "5");
    EXPECT_EQ(f.Grid().CellText(5, 0), "Lazer: Água");
    // Under one of its own: refused, named.
    std::string k1 = "c1";
    com::Ref<pelisk::TreeNode> casa = f.Arvore().GetNode(k1);
    f.Arvore().EnsureVisible(casa);
    RespostaEscolherCategoria = [](const std::string&) -> std::optional<std::int32_t> { return 3; };
    f.USBtn_Click(4);
    ASSERT_FALSE(mensagens_.empty());
    EXPECT_NE(ultima().prompt.find("A categoria Casa não pode ficar dentro de Casa: Contas: Luz, que está dentro dela."),
              std::string::npos)
        << ultima().prompt;
    EXPECT_EQ(um("SELECT IFNULL(C_CODCAT_PAI, 0) FROM tbl_categorias WHERE C_CODCAT = 1"), "0");
}

TEST_F(ArvoreCategorias, TheListsBoxesShowPathsAndTypingAnyPartFindsIt) {
    FCadCategorias::Mostrar();
    auto& f = *FCadCategorias::Instancia();
    auto& c = combo(f, "txtSuperior");
    setComboCategorias(c, true);
    ASSERT_EQ(c.ListCount(), 7);
    EXPECT_EQ(c.Item(4).to_string(), "Casa: Contas: Água");
    // "agu" (no accent, small letters) finds "Casa: Contas: Água"; "contas: l" finds Luz.
    for (auto [texto, esperado] : {std::pair<const char*, std::int32_t>{"agu", 6}, {"contas: l", 3}}) {
        SCOPED_TRACE(texto);
        c.ListIndex(0);
        for (const char* p = texto; *p; ++p) {
            std::int16_t k = static_cast<unsigned char>(*p);
            c.KeyPress.raise(k);
        }
        EXPECT_EQ(c.CurrentItemData(), esperado);
        // What was typed taken back before the next search.
        for (int i = 0; i < 12; ++i) {
            std::int16_t bs = 8;
            c.KeyPress.raise(bs);
        }
    }
}

// The pick list of categories shows paths and finds a name typed in any part of them.
TEST_F(ArvoreCategorias, ThePickListShowsPathsAndFindsAnyPart) {
    std::vector<std::string> vistas;
    AoMostrarModal = [&](vb::Form& f) {
        auto& lista = static_cast<FListaCategorias&>(f);
        auto& g = lista.GridConsulta();
        for (std::int32_t i = 0; i < g.ListCount(); ++i) vistas.push_back(g.CellText(i, 0));
        caixa(f, "txtNome").Text("contas");
        lista.Pesquisar();
        vistas.push_back("--");
        for (std::int32_t i = 0; i < g.ListCount(); ++i) vistas.push_back(g.CellText(i, 0));
    };
    FListaCategorias::Selecionar();
    FListaCategorias::Soltar();
    EXPECT_EQ(vistas, (std::vector<std::string>{"Casa", "Casa: Aluguel", "Casa: Contas", "Casa: Contas: Água",
                                                "Casa: Contas: Luz", "Lazer", "--", "Casa: Contas", "Casa: Contas: Água",
                                                "Casa: Contas: Luz"}));
}

// Everything of Contas merged into Lazer, in one transaction, the counts asked first.
TEST_F(ArvoreCategorias, AMergeMovesEveryUseAndSumsTheBudgetsOfAMonth) {
    sql("INSERT INTO tbl_contas (C_CODCTA, C_NOME) VALUES (1, 'Banco'), (2, 'Cartão')");
    sql("INSERT INTO tbl_cartoes (C_CODCTA) VALUES (2)");
    sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCAT) VALUES (1, 1, 1, 2), (2, 1, 1, 2), "
        "(3, 1, 2, 2), (4, 1, 1, 5), (5, 0, 1, 3)");
    sql("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_VALOR, C_CONCLUIDO) VALUES (1, '2026-11-05', 100.10, 1), "
        "(2, '2026-12-05', 50.05, 0), (3, '2026-11-20', 30.33, 1), (4, '2026-11-07', 7.77, 1), (5, '2026-11-09', 9.99, 1)");
    sql("INSERT INTO tbl_recorrencias (C_CODREC, C_CODCTA, C_CODCAT, C_VALOR, C_INICIO) VALUES (1, 1, 2, 10, "
        "'2026-01-01'), (2, 1, 5, 10, '2026-01-01')");
    sql("INSERT INTO tbl_importacao_regras (C_TEXTO, C_CODCAT) VALUES ('ENEL', 2), ('CINEMA', 5)");
    sql("INSERT INTO tbl_importacao_lotes (C_CODLOTE, C_CODCTA) VALUES (1, 1)");
    sql("INSERT INTO tbl_importacao_chaves (C_CODCTA, C_CHAVE, C_CODLOTE, C_CODCAT_ANTES) VALUES (1, 'k1', 1, 2)");
    sql("UPDATE tbl_cartoes SET C_CODCAT_IOF = 2 WHERE C_CODCTA = 2");
    sql("INSERT INTO tbl_orcamento (C_TIPO, C_CODCAT, C_ANO, C_MES, C_VALOR, C_ACUMULAR) VALUES (1, 2, 2026, 11, "
        "200.50, 0), (1, 5, 2026, 11, 99.50, 1), (1, 2, 2026, 12, 80.00, 0)");
    const auto n = [&](const std::string& s) { return um(s); };
    // Before: as typed.
    EXPECT_EQ(n("SELECT COUNT(*) FROM tbl_financeiro WHERE C_CODCAT = 2"), "3");
    EXPECT_EQ(n("SELECT CAST(C_VALOR AS CHAR) FROM tbl_orcamento_realizado WHERE C_TIPO = 1 AND C_CODCAT = 2 AND "
                "C_ANO = 2026 AND C_MES = 11"),
              "130.43");
    const std::string saldos = linhas("SELECT * FROM tbl_saldos_contas ORDER BY C_CODCTA");

    const categorias::Uso uso = categorias::ContarUso(2);
    EXPECT_EQ(uso.lancamentos, 3);
    EXPECT_EQ(uso.compras_cartao, 1);
    EXPECT_EQ(uso.recorrencias, 1);
    EXPECT_EQ(uso.regras, 1);
    EXPECT_EQ(uso.orcamento, 2);
    EXPECT_EQ(uso.cartoes_iof, 1);
    EXPECT_EQ(uso.filhas, 2);
    const std::string pergunta = categorias::PerguntaMesclar("Casa: Contas", "Lazer", uso);
    for (const char* dito : {"• 3 lançamentos (1 compra de cartão)", "• 1 conta recorrente", "• 1 regra de importação",
                             "• 2 meses do orçamento", "• 2 subcategorias"})
        EXPECT_NE(pergunta.find(dito), std::string::npos) << dito << "\n" << pergunta;

    EXPECT_EQ(categorias::Mesclar(2, 5), "");
    EXPECT_EQ(n("SELECT COUNT(*) FROM tbl_categorias WHERE C_CODCAT = 2"), "0");
    EXPECT_EQ(n("SELECT COUNT(*) FROM tbl_financeiro WHERE C_CODCAT = 5"), "4");
    EXPECT_EQ(n("SELECT COUNT(*) FROM tbl_financeiro WHERE C_CODCAT = 2"), "0");
    EXPECT_EQ(n("SELECT COUNT(*) FROM tbl_recorrencias WHERE C_CODCAT = 5"), "2");
    EXPECT_EQ(n("SELECT COUNT(*) FROM tbl_importacao_regras WHERE C_CODCAT = 5"), "2");
    EXPECT_EQ(n("SELECT C_CODCAT_ANTES FROM tbl_importacao_chaves"), "5");
    EXPECT_EQ(n("SELECT C_CODCAT_IOF FROM tbl_cartoes"), "5");
    // The budgets of one month summed (the kept one's carry kept), the others moved.
    EXPECT_EQ(linhas("SELECT C_CODCAT, C_ANO, C_MES, CAST(C_VALOR AS CHAR), C_ACUMULAR FROM tbl_orcamento ORDER BY C_CODCAT, C_ANO, C_MES"),
              "5|2026|11|300.00|1|\n5|2026|12|80.00|0|\n");
    // The kept sums follow the entries, to the cent: the full sum over the rows.
    EXPECT_EQ(linhas("SELECT C_TIPO, C_CODCAT, C_ANO, C_MES, C_VALOR FROM tbl_orcamento_realizado WHERE C_VALOR <> 0 "
                     "ORDER BY C_TIPO, C_CODCAT, C_ANO, C_MES"),
              linhas("SELECT f.C_TIPO, f.C_CODCAT, YEAR(d.C_DATA), MONTH(d.C_DATA), SUM(d.C_VALOR) FROM tbl_financeiro f "
                     "JOIN tbl_financeiro_comp d ON d.C_CODFIN = f.C_CODFIN GROUP BY 1, 2, 3, 4 ORDER BY 1, 2, 3, 4"));
    EXPECT_EQ(n("SELECT CAST(C_VALOR AS CHAR) FROM tbl_orcamento_realizado WHERE C_TIPO = 1 AND C_CODCAT = 5 AND "
                "C_ANO = 2026 AND C_MES = 11"),
              "138.20");
    EXPECT_EQ(n("SELECT COUNT(*) FROM tbl_orcamento_realizado WHERE C_CODCAT = 2"), "0");
    EXPECT_EQ(linhas("SELECT * FROM tbl_saldos_contas ORDER BY C_CODCTA"), saldos);
    // Its categories went under the one kept.
    EXPECT_EQ(caminhos(), (std::vector<std::string>{"Casa", "Casa: Aluguel", "Lazer", "Lazer: Água", "Lazer: Luz"}));
}

// The parts of split entries are a use of their categories: counted, asked about, moved by a
// merge, the budget's kept sums following them.
TEST_F(ArvoreCategorias, AMergeMovesThePartsOfSplitEntries) {
    sql("INSERT INTO tbl_contas (C_CODCTA, C_NOME) VALUES (1, 'Banco')");
    sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCAT) VALUES (1, 1, 1, 5)");
    sql("INSERT INTO tbl_financeiro_comp (C_CODFIN_COMP, C_CODFIN, C_DATA, C_VALOR, C_CONCLUIDO) VALUES "
        "(1, 1, '2026-11-05', 100.00, 1)");
    sql("INSERT INTO tbl_financeiro_partes (C_CODFIN_COMP, C_ORDEM, C_CODCAT, C_VALOR) VALUES (1, 1, 2, 60.00), "
        "(1, 2, 5, 40.00)");
    const categorias::Uso uso = categorias::ContarUso(2);
    EXPECT_EQ(uso.lancamentos, 0);
    EXPECT_EQ(uso.partes, 1);
    EXPECT_TRUE(uso.em_uso());
    EXPECT_NE(categorias::PerguntaMesclar("Casa: Contas", "Lazer", uso).find("• 1 parte de lançamento desdobrado"),
              std::string::npos);
    EXPECT_EQ(linhas("SELECT C_CODCAT, CAST(C_VALOR AS CHAR) FROM tbl_orcamento_realizado WHERE C_VALOR <> 0 ORDER BY C_CODCAT"),
              "2|60.00|\n5|40.00|\n");
    EXPECT_EQ(categorias::Mesclar(2, 5), "");
    EXPECT_EQ(linhas("SELECT C_ORDEM, C_CODCAT FROM tbl_financeiro_partes ORDER BY C_ORDEM"), "1|5|\n2|5|\n");
    EXPECT_EQ(linhas("SELECT C_CODCAT, CAST(C_VALOR AS CHAR) FROM tbl_orcamento_realizado WHERE C_VALOR <> 0 ORDER BY C_CODCAT"),
              "5|100.00|\n");
}

// The one kept under the one that goes takes its place, and the others go under it.
TEST_F(ArvoreCategorias, AMergeIntoOneOfItsOwnLeavesNoCycle) {
    EXPECT_EQ(categorias::Mesclar(2, 3), "");
    EXPECT_EQ(caminhos(), (std::vector<std::string>{"Casa", "Casa: Aluguel", "Casa: Luz", "Casa: Luz: Água", "Lazer"}));
    EXPECT_EQ(categorias::EmCiclo(categorias::Ler()), 0);
    EXPECT_EQ(categorias::Mesclar(1, 1), "<b>Atenção</b>: Escolha outra categoria para receber o que é desta.");
}

// Two computers at once, each a program with its own link: one moves Lazer under Casa: Aluguel
// while the other moves Casa under Lazer; both would close a cycle. Held behind a third link's
// lock until both wait on it, so that they overlap: one is done, the other refused, and the
// tree holds no cycle.
TEST_F(ArvoreCategorias, TwoComputersMovingEachUnderTheOtherNeverCloseACycle) {
    const std::string cs = ado::testing::PrivateServer::shared().connection_string("fintaro_cadastros");
    auto conectar = [&] {
        vb::Ref<ado::Connection> c(new ado::Connection());
        c->CursorLocation = ado::adUseClient;
        c->Open(cs);
        return c;
    };
    vb::Ref<ado::Connection> trava = conectar();
    trava->BeginTrans();
    trava->Execute("SELECT C_CODCAT FROM tbl_categorias FOR UPDATE");
    struct Outro {
        pid_t pid;
        int saida;
    };
    auto mover = [&](std::int32_t codigo, std::int32_t pai) -> Outro {
        int p[2];
        EXPECT_EQ(::pipe(p), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            // The other program: a link of its own (this process's stays open, untouched, for
            // the parent), and an end that runs none of the parent's destructors.
            std::string r = "erro";
            try {
                new vb::Ref<ado::Connection>(ConexaoDb);
                ConexaoDb = conectar();
                r = categorias::Mover(codigo, pai).empty() ? "movida" : "recusada";
            } catch (const vb::Error& e) {
                r = e.description();
            }
            (void)!::write(p[1], r.data(), r.size());
            ::_exit(0);
        }
        ::close(p[1]);
        return {pid, p[0]};
    };
    const Outro outros[] = {mover(5, 4), mover(1, 5)};
    for (int i = 0; i < 600 && um("SELECT COUNT(*) FROM information_schema.INNODB_TRX WHERE trx_state = 'LOCK WAIT'") != "2";
         ++i)
        ::usleep(100 * 1000);
    EXPECT_EQ(um("SELECT COUNT(*) FROM information_schema.INNODB_TRX WHERE trx_state = 'LOCK WAIT'"), "2");
    trava->CommitTrans();
    std::vector<std::string> ditos;
    for (const Outro& o : outros) {
        std::string r;
        char b[256];
        for (ssize_t n; (n = ::read(o.saida, b, sizeof b)) > 0;) r.append(b, static_cast<std::size_t>(n));
        ::close(o.saida);
        int status = 0;
        ::waitpid(o.pid, &status, 0);
        ditos.push_back(r);
    }
    std::sort(ditos.begin(), ditos.end());
    EXPECT_EQ(ditos, (std::vector<std::string>{"movida", "recusada"}));
    EXPECT_EQ(categorias::EmCiclo(categorias::Ler()), 0);
}

// A category in use is deleted only once its entries went to another; one not in use takes
// its categories' place for them.
TEST_F(ArvoreCategorias, DeletingACategoryInUseMovesItsEntriesFirst) {
    sql("INSERT INTO tbl_contas (C_CODCTA, C_NOME) VALUES (1, 'Banco')");
    sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCAT) VALUES (1, 1, 1, 4)");
    FCadCategorias::Mostrar();
    auto& f = *FCadCategorias::Instancia();
    auto& g = f.Grid();
    // "Casa: Aluguel" in use: No keeps it.
    g.RowChecked(1, true);
    responder({vb::vbYes, vb::vbNo});
    f.USBtn_Click(2);
    EXPECT_NE(mensagens_[1].prompt.find("é usada por 1 lançamento"), std::string::npos);
    EXPECT_NE(ultima().prompt.find("não foi efetuada"), std::string::npos);
    EXPECT_EQ(um("SELECT COUNT(*) FROM tbl_categorias WHERE C_CODCAT = 4"), "1");
    // Yes: Lazer picked, the merge asked and done.
    mensagens_.clear();
    RespostaEscolherCategoria = [](const std::string&) -> std::optional<std::int32_t> { return 5; };
    g.RowChecked(1, true);
    responder({vb::vbYes, vb::vbYes, vb::vbYes});
    f.USBtn_Click(2);
    EXPECT_EQ(um("SELECT COUNT(*) FROM tbl_categorias WHERE C_CODCAT = 4"), "0");
    EXPECT_EQ(um("SELECT C_CODCAT FROM tbl_financeiro"), "5");
    // Contas, unused: Luz and Água go up to Casa.
    for (std::int32_t i = 0; i < g.ListCount(); ++i) g.RowChecked(i, g.RowData(i) == 2);
    responder({vb::vbYes});
    f.USBtn_Click(2);
    EXPECT_EQ(um("SELECT COUNT(*) FROM tbl_categorias WHERE C_CODCAT = 2"), "0");
    EXPECT_EQ(pais(), "1|0|\n3|1|\n5|0|\n6|1|\n");
}

// Another computer saves an entry of Água between the register's look at its uses and its
// delete (here while the person is asked about Água's budget): the delete, looking again with
// the row locked, keeps it and offers to move its entries; answered No, the category, its
// budget and the entry stay as they are (before, it went and the entry kept the key of none).
TEST_F(ArvoreCategorias, AUseSavedDuringTheDeleteKeepsTheCategory) {
    sql("INSERT INTO tbl_contas (C_CODCTA, C_NOME) VALUES (1, 'Banco')");
    sql("INSERT INTO tbl_orcamento (C_TIPO, C_CODCAT, C_ANO, C_MES, C_VALOR) VALUES (1, 6, 2026, 11, 80)");
    FCadCategorias::Mostrar();
    auto& f = *FCadCategorias::Instancia();
    auto& g = f.Grid();
    for (std::int32_t i = 0; i < g.ListCount(); ++i) g.RowChecked(i, g.RowData(i) == 6);
    std::vector<std::string> perguntas;
    vb::set_msgbox_hook([&](const vb::MsgBoxRequest& r) {
        perguntas.push_back(r.prompt);
        if (r.prompt.find("tem valores no orçamento") != std::string::npos) {
            vb::Ref<ado::Connection> outro(new ado::Connection());
            outro->Open(ado::testing::PrivateServer::shared().connection_string("fintaro_cadastros"));
            outro->Execute("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCAT) VALUES (1, 1, 1, 6)");
            outro->Close();
            return vb::vbYes;
        }
        return r.prompt.find("só pode ser excluída") != std::string::npos ? vb::vbNo : vb::vbYes;
    });
    f.USBtn_Click(2);
    ASSERT_GE(perguntas.size(), 3u);
    EXPECT_NE(perguntas[2].find("Casa: Contas: Água é usada por 1 lançamento e só pode ser excluída"), std::string::npos)
        << perguntas[2];
    EXPECT_EQ(um("SELECT COUNT(*) FROM tbl_categorias WHERE C_CODCAT = 6"), "1");
    EXPECT_EQ(um("SELECT COUNT(*) FROM tbl_orcamento WHERE C_CODCAT = 6"), "1");
    EXPECT_EQ(um("SELECT COUNT(*) FROM tbl_financeiro WHERE C_CODCAT = 6"), "1");
}

// A category no entry uses but a split entry's part, a series (or its split), an import rule
// (or its learnt split), a card's IOF or an import's undo does is in use too: its delete asks for the category
// that receives them, and answered No leaves the category and what uses it as they were
// (before, it was deleted and they kept the key of none).
TEST_F(ArvoreCategorias, ACategoryUsedOnlyByPartsSeriesRulesOrCardsIsInUse) {
    sql("INSERT INTO tbl_contas (C_CODCTA, C_NOME) VALUES (1, 'Banco')");
    const struct {
        const char* dito;
        std::vector<std::string> uso;
        const char* contagem;
    } casos[] = {
        {"1 parte de lançamento desdobrado",
         {"INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCAT) VALUES (1, 1, 1, 5)",
          "INSERT INTO tbl_financeiro_comp (C_CODFIN_COMP, C_CODFIN, C_DATA, C_VALOR) VALUES (1, 1, '2026-03-05', 100)",
          "INSERT INTO tbl_financeiro_partes (C_CODFIN_COMP, C_ORDEM, C_CODCAT, C_VALOR) VALUES (1, 1, 5, 60), (1, 2, 6, 40)"},
         "SELECT COUNT(*) FROM tbl_financeiro_partes WHERE C_CODCAT = 6"},
        {"1 conta recorrente",
         {"INSERT INTO tbl_recorrencias (C_CODREC, C_CODCTA, C_CODCAT, C_INICIO) VALUES (1, 1, 6, '2026-01-10')"},
         "SELECT COUNT(*) FROM tbl_recorrencias WHERE C_CODCAT = 6"},
        {"1 conta recorrente",
         {"INSERT INTO tbl_recorrencias (C_CODREC, C_CODCTA, C_CODCAT, C_INICIO) VALUES (1, 1, 5, '2026-01-10')",
          "INSERT INTO tbl_recorrencias_partes (C_CODREC, C_ORDEM, C_CODCAT, C_VALOR) VALUES (1, 1, 5, 10), (1, 2, 6, 5)"},
         "SELECT COUNT(*) FROM tbl_recorrencias_partes WHERE C_CODCAT = 6"},
        {"1 regra de importação",
         {"INSERT INTO tbl_importacao_regras (C_CODREGRA, C_TEXTO, C_CODCAT) VALUES (1, 'MERCADO', 6)"},
         "SELECT COUNT(*) FROM tbl_importacao_regras WHERE C_CODCAT = 6"},
        {"1 regra de importação",
         {"INSERT INTO tbl_importacao_regras (C_CODREGRA, C_TEXTO) VALUES (1, 'MERCADO')",
          "INSERT INTO tbl_importacao_regras_partes (C_CODREGRA, C_ORDEM, C_CODCAT, C_VALOR) VALUES (1, 1, 6, 1)"},
         "SELECT COUNT(*) FROM tbl_importacao_regras_partes WHERE C_CODCAT = 6"},
        {"1 cartão que lança o IOF nela",
         {"INSERT INTO tbl_cartoes (C_CODCTA, C_CODCAT_IOF) VALUES (1, 6)"},
         "SELECT COUNT(*) FROM tbl_cartoes WHERE C_CODCAT_IOF = 6"},
        // An import that made an entry of the category a transfer: its undo gives it back.
        {"1 linha importada que a devolve a um lançamento se a importação for desfeita",
         {"INSERT INTO tbl_importacao_lotes (C_CODLOTE, C_CODCTA) VALUES (1, 1)",
          "INSERT INTO tbl_importacao_chaves (C_CODCTA, C_CHAVE, C_CODLOTE, C_ACAO, C_CODCAT_ANTES) VALUES (1, 'k1', 1, 2, 6)"},
         "SELECT COUNT(*) FROM tbl_importacao_chaves WHERE C_CODCAT_ANTES = 6"},
    };
    FCadCategorias::Mostrar();
    auto& f = *FCadCategorias::Instancia();
    auto& g = f.Grid();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.contagem);
        for (const std::string& s : c.uso) sql(s);
        mensagens_.clear();
        for (std::int32_t i = 0; i < g.ListCount(); ++i) g.RowChecked(i, g.RowData(i) == 6);
        responder({vb::vbYes, vb::vbNo});
        f.USBtn_Click(2);
        ASSERT_GE(mensagens_.size(), 2u);
        EXPECT_NE(mensagens_[1].prompt.find("Casa: Contas: Água é usada por " + std::string(c.dito) + " e só pode ser excluída"),
                  std::string::npos)
            << mensagens_[1].prompt;
        EXPECT_EQ(um("SELECT COUNT(*) FROM tbl_categorias WHERE C_CODCAT = 6"), "1");
        EXPECT_EQ(um(c.contagem), "1");
        for (const char* t : {"tbl_financeiro_partes", "tbl_financeiro_comp", "tbl_financeiro", "tbl_recorrencias_partes",
                              "tbl_recorrencias", "tbl_importacao_regras_partes", "tbl_importacao_regras", "tbl_cartoes",
                              "tbl_importacao_chaves", "tbl_importacao_lotes"})
            sql(std::string("DELETE FROM ") + t);
    }
}

}  // namespace
}  // namespace fintaro
