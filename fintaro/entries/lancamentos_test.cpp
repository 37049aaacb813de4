/*
 * Runs the entry module's saves, reads, deletes and row marks against a database and checks both
 * the SQL sent and the rows left behind. A typical test builds a header and its rows in memory,
 * saves them, then compares the recorded commands in `comandos_` and the table contents read back
 * as text. A `LancamentoLido` travels through the calls: a save fills it with the entry as stored,
 * and the next save, delete or mark compares the database with it before writing. A test that
 * reuses an entry must therefore pass on the same one, or read a new one. One test swaps the
 * global `ConexaoDb` to play two users.
 */
#include "fintaro/entries/lancamentos.h"

#include <gmock/gmock.h>

#include "fintaro/entries/entries_testing.h"
#include "fintaro/entries/sql_lancamentos.h"
#include "fintaro/startup/conexao.h"
#include "platform/data/connection.h"

namespace fintaro::testing {
namespace {

using ::testing::ElementsAre;
using Linhas = std::vector<std::vector<std::string>>;

class Gravacao : public LancamentosTest {};

// `codigo` stays 0, so the first save inserts a header. `conta_destino` and `modo` stay unset,
// which keeps their columns out of the insert.
CabecalhoLancamento despesa() {
    CabecalhoLancamento c;
    c.tipo = TipoDespesa;
    c.conta = 1;
    c.contato = 2;
    c.categoria = 1;
    c.observacoes = "obs";
    return c;
}

// The row has key 0 and no boleto or Pix value, so it counts as not stored yet and the insert
// names just the basic columns.
ParcelaLancamento parcela(std::string data, std::string doc, std::string hist, double valor, bool pago) {
    ParcelaLancamento p;
    p.data = std::move(data);
    p.documento = std::move(doc);
    p.historico = std::move(hist);
    p.valor = vb::Currency::from_double(valor);
    p.concluido = pago;
    return p;
}

// The row's key and the header's key both start at 0, so a value above 0 shows that the save
// handed back the generated keys.
TEST_F(Gravacao, NovaDespesaSimplesUmCabecalhoEUmaParcelaComValoresLigados) {
    auto cab = despesa();
    LancamentoLido lido;
    std::vector<ParcelaLancamento> ps{parcela("05/03/2012", "NF 1", "Aluguel de março", 1234.56, true)};
    ASSERT_EQ(GravarLancamento(cab, ps, GravacaoParcelas::PrimeiraDoLancamento, lido), ResultadoGravacao::Gravado);
    EXPECT_GT(cab.codigo, 0);
    EXPECT_GT(ps[0].codigo, 0);
    // The two inserts, then the entry read back as the screen now holds it.
    ASSERT_EQ(comandos_.size(), 4u);
    EXPECT_EQ(comandos_[0].sql,
              "Insert Into tbl_financeiro (C_CODCTA, C_CODCON, C_CODCAT, C_OBSERVACOES, C_TIPO) Values (?, ?, ?, ?, ?)");
    EXPECT_EQ(comandos_[2].sql, "Select * From tbl_financeiro Where C_CODFIN=?");
    EXPECT_EQ(comandos_[3].sql, "Select * From tbl_financeiro_comp Where C_CODFIN=?");
    EXPECT_EQ(comandos_[0].valores.size(), 5u);
    // Values follow the column order of the insert: index 3 is C_OBSERVACOES, after account,
    // contact and category.
    EXPECT_EQ(comandos_[0].valores[3].to_string(), "obs");
    EXPECT_EQ(comandos_[1].sql,
              "Insert Into tbl_financeiro_comp (C_CODFIN, C_DATA, C_NUMERO_DOCUMENTO, C_HISTORICO, C_VALOR, C_CONCLUIDO) "
              "Values (?, ?, ?, ?, ?, ?)");
    // Index 0 is the header's key, C_CODFIN, so the date is at index 1 and the amount at index 4.
    // The text "05/03/2012" must be read day first, giving 5 March and not 3 May.
    ASSERT_TRUE(comandos_[1].valores[1].is_date());
    EXPECT_EQ(DataIso(comandos_[1].valores[1].to_date()), "2012-03-05");
    // The amount is bound as Currency, which goes to the server as exact decimal text.
    EXPECT_EQ(comandos_[1].valores[4].type(), vb::VarType::Currency);
    // The header takes the column defaults for what a single entry does not write.
    EXPECT_EQ(linhas("SELECT C_TIPO, C_CODCTA, C_CODCTA_DEST, C_CODCON, C_CODCAT, C_OBSERVACOES, C_MODO_FORMULARIO "
                     "FROM tbl_financeiro"),
              (Linhas{{"1", "1", "NULL", "2", "1", "obs", "0"}}));
    EXPECT_EQ(linhas("SELECT C_DATA, C_NUMERO_DOCUMENTO, C_HISTORICO, C_VALOR, C_CONCLUIDO FROM tbl_financeiro_comp"),
              (Linhas{{"2012-03-05", "NF 1", "Aluguel de março", "1234.56", "1"}}));
}

TEST_F(Gravacao, SalvarDeNovoAtualizaAMesmaParcela) {
    auto cab = despesa();
    LancamentoLido lido;
    std::vector<ParcelaLancamento> ps{parcela("01/01/2020", "A", "B", 10, false)};
    GravarLancamento(cab, ps, GravacaoParcelas::PrimeiraDoLancamento, lido);
    auto chave = linhas("SELECT C_CODFIN_COMP FROM tbl_financeiro_comp");
    // Replacing the row resets its `codigo` to 0. In `PrimeiraDoLancamento` mode the save finds
    // the entry's first row by the header's key, so it still updates that row instead of adding a
    // second.
    ps[0] = parcela("02/01/2020", "A2", "B2", 20.5, true);  // the form does not know the row's key
    cab.observacoes = "outra";
    comandos_.clear();
    GravarLancamento(cab, ps, GravacaoParcelas::PrimeiraDoLancamento, lido);
    // The entry is read with row locks and compared with `lido` before the first write, so another
    // user cannot change it between the comparison and the update.
    EXPECT_EQ(comandos_[0].sql, "Select * From tbl_financeiro Where C_CODFIN=? For Update");
    EXPECT_EQ(comandos_[1].sql, "Select * From tbl_financeiro_comp Where C_CODFIN=? For Update");
    EXPECT_EQ(comandos_[2].sql, "Update tbl_financeiro Set C_CODCTA=?, C_CODCON=?, C_CODCAT=?, C_OBSERVACOES=?, C_TIPO=? "
                                "Where C_CODFIN=?");
    EXPECT_EQ(comandos_[3].sql, "SELECT * From tbl_financeiro_comp WHERE C_CODFIN=?");
    // The same single key as before shows that the row was updated in place, not deleted and
    // inserted again.
    EXPECT_EQ(linhas("SELECT C_CODFIN_COMP FROM tbl_financeiro_comp"), chave);
    EXPECT_EQ(linhas("SELECT C_DATA, C_NUMERO_DOCUMENTO, C_VALOR, C_CONCLUIDO FROM tbl_financeiro_comp"),
              (Linhas{{"2020-01-02", "A2", "20.5", "1"}}));
    EXPECT_EQ(linhas("SELECT C_OBSERVACOES FROM tbl_financeiro"), (Linhas{{"outra"}}));
}

// Contact and category are left unset, so the insert does not name their columns and they are
// stored as NULL, while C_CODCTA_DEST appears because `conta_destino` has a value.
TEST_F(Gravacao, TransferenciaEscreveContaDeDestinoESemContatoNemCategoria) {
    CabecalhoLancamento cab;
    LancamentoLido lido;
    cab.tipo = TipoTransferencia;
    cab.conta = 1;
    cab.conta_destino = 2;
    std::vector<ParcelaLancamento> ps{parcela("31/12/2021", "", "", 99.99, true)};
    GravarLancamento(cab, ps, GravacaoParcelas::PrimeiraDoLancamento, lido);
    EXPECT_EQ(comandos_[0].sql,
              "Insert Into tbl_financeiro (C_CODCTA, C_CODCTA_DEST, C_OBSERVACOES, C_TIPO) Values (?, ?, ?, ?)");
    EXPECT_EQ(linhas("SELECT C_TIPO, C_CODCTA, C_CODCTA_DEST, C_CODCON, C_CODCAT, C_MODO_FORMULARIO FROM tbl_financeiro"),
              (Linhas{{"2", "1", "2", "NULL", "NULL", "0"}}));
    EXPECT_EQ(contar("tbl_financeiro_comp"), 1);
}

TEST_F(Gravacao, ParcelasPorChaveAtualizamAsGravadasEIncluemAsNovasUmaVez) {
    auto cab = despesa();
    LancamentoLido lido;
    cab.modo = 1;
    std::vector<ParcelaLancamento> ps{parcela("10/01/2022", "1/3", "h", 100, false),
                                      parcela("10/02/2022", "2/3", "h", 100, false)};
    GravarLancamento(cab, ps, GravacaoParcelas::PorChave, lido);
    EXPECT_GT(ps[0].codigo, 0);
    // The rows are inserted in vector order, so the second gets the higher key; the later ORDER BY
    // on the key relies on this to list 1/3, 2/3, 3/3.
    EXPECT_GT(ps[1].codigo, ps[0].codigo);
    // The added row has key 0 and is inserted, while the two before it carry keys from the first
    // save and are updated.
    ps.push_back(parcela("10/03/2022", "3/3", "h", 100.01, true));
    ps[0].concluido = true;
    comandos_.clear();
    GravarLancamento(cab, ps, GravacaoParcelas::PorChave, lido);
    EXPECT_GT(ps[2].codigo, ps[1].codigo);
    EXPECT_EQ(linhas("SELECT C_NUMERO_DOCUMENTO, C_CONCLUIDO FROM tbl_financeiro_comp ORDER BY C_CODFIN_COMP"),
              (Linhas{{"1/3", "1"}, {"2/3", "0"}, {"3/3", "1"}}));
    EXPECT_EQ(linhas("SELECT C_MODO_FORMULARIO FROM tbl_financeiro"), (Linhas{{"1"}}));
    // A third save adds nothing.
    GravarLancamento(cab, ps, GravacaoParcelas::PorChave, lido);
    // The second save put the third row's key into `ps`, so now all three rows are updates and the
    // count stays at 3.
    EXPECT_EQ(contar("tbl_financeiro_comp"), 3);
}

TEST_F(Gravacao, ValorRecusadoDesfazTudoENomeiaOCampo) {
    auto cab = despesa();
    LancamentoLido lido;
    // 64 characters are more than the document column takes. The header is written before the
    // rows, so the refusal comes with a header insert already pending in the transaction.
    std::vector<ParcelaLancamento> ps{parcela("01/01/2020", std::string(64, 'x'), "h", 1, false)};
    try {
        GravarLancamento(cab, ps, GravacaoParcelas::PrimeiraDoLancamento, lido);
        FAIL() << "no refusal";
    } catch (const CampoRecusado& e) {
        EXPECT_EQ(e.coluna, "C_NUMERO_DOCUMENTO");
        EXPECT_EQ(e.rotulo, "Nº documento");
    }
    // The keys stay 0 after the roll back, so the same objects can be corrected and saved again as
    // a new entry, as happens below.
    EXPECT_EQ(cab.codigo, 0);
    EXPECT_EQ(ps[0].codigo, 0);
    EXPECT_EQ(contar("tbl_financeiro"), 0);
    EXPECT_EQ(contar("tbl_financeiro_comp"), 0);
    // A stored entry keeps every old value.
    ps[0].documento = "ok";
    GravarLancamento(cab, ps, GravacaoParcelas::PrimeiraDoLancamento, lido);
    auto antes = linhas("SELECT * FROM tbl_financeiro_comp");
    cab.observacoes = "mudou";
    // 51 characters are refused too. The changed note goes in the same save, so finding "obs"
    // still stored shows that the header's update was undone with the row's.
    ps[0].documento = std::string(51, 'y');
    EXPECT_THROW(GravarLancamento(cab, ps, GravacaoParcelas::PrimeiraDoLancamento, lido), CampoRecusado);
    EXPECT_EQ(linhas("SELECT * FROM tbl_financeiro_comp"), antes);
    EXPECT_EQ(linhas("SELECT C_OBSERVACOES FROM tbl_financeiro"), (Linhas{{"obs"}}));
}

TEST_F(Gravacao, DataImpossivelERecusadaAntesDoServidor) {
    // In order: a day that February does not have, an input mask left blank, an empty text, a date
    // in year-first order and a day zero. Each must be refused under the label "Data", with no
    // header left behind.
    for (const char* data : {"31/02/2020", "  /  /    ", "", "2020-01-01", "00/01/2020"}) {
        auto cab = despesa();
        LancamentoLido lido;
        std::vector<ParcelaLancamento> ps{parcela(data, "", "", 1, false)};
        try {
            GravarLancamento(cab, ps, GravacaoParcelas::PrimeiraDoLancamento, lido);
            ADD_FAILURE() << data;
        } catch (const CampoRecusado& e) {
            EXPECT_EQ(e.rotulo, "Data") << data;
        }
    }
    EXPECT_EQ(contar("tbl_financeiro"), 0);
}

TEST_F(Gravacao, FalhaEntreCabecalhoEParcelasNaoDeixaLinhas) {
    // The hook runs after the header is written and before the rows, the point where a missing
    // roll back would leave a header alone.
    AntesDasParcelas = [] { throw vb::Error(-2147467259, "link lost", "teste"); };
    auto cab = despesa();
    LancamentoLido lido;
    std::vector<ParcelaLancamento> ps{parcela("01/01/2020", "", "", 1, false)};
    EXPECT_THROW(GravarLancamento(cab, ps, GravacaoParcelas::PrimeiraDoLancamento, lido), vb::Error);
    EXPECT_EQ(cab.codigo, 0);
    EXPECT_EQ(contar("tbl_financeiro"), 0);
    EXPECT_EQ(contar("tbl_financeiro_comp"), 0);
    // The connection is usable again afterwards.
    AntesDasParcelas = nullptr;
    GravarLancamento(cab, ps, GravacaoParcelas::PrimeiraDoLancamento, lido);
    EXPECT_EQ(contar("tbl_financeiro_comp"), 1);
}

TEST_F(Gravacao, CabecalhoExcluidoPorOutroNaoEGravado) {
    auto cab = despesa();
    LancamentoLido lido;
    std::vector<ParcelaLancamento> ps{parcela("01/01/2020", "", "", 1, false)};
    GravarLancamento(cab, ps, GravacaoParcelas::PrimeiraDoLancamento, lido);
    // Both deletes bypass the module, so `cab` still holds a key and `lido` still describes an
    // entry that is gone.
    sql("DELETE FROM tbl_financeiro");
    sql("DELETE FROM tbl_financeiro_comp");
    std::int32_t antes = cab.codigo;
    // A nonzero key makes this an update. It must report the missing header, not insert the entry
    // again, and `cab.codigo` keeps its old value.
    EXPECT_EQ(GravarLancamento(cab, ps, GravacaoParcelas::PrimeiraDoLancamento, lido), ResultadoGravacao::CabecalhoExcluido);
    EXPECT_EQ(cab.codigo, antes);
    EXPECT_EQ(contar("tbl_financeiro"), 0);
    EXPECT_EQ(contar("tbl_financeiro_comp"), 0);
}

TEST_F(Gravacao, ExcluirRemoveTudoEContaZeroQuandoJaNaoExiste) {
    auto cab = despesa();
    LancamentoLido lido;
    cab.modo = 1;
    std::vector<ParcelaLancamento> ps{parcela("01/01/2020", "", "", 1, false), parcela("01/02/2020", "", "", 1, false)};
    GravarLancamento(cab, ps, GravacaoParcelas::PorChave, lido);
    comandos_.clear();
    EXPECT_EQ(ExcluirLancamento(cab.codigo, lido), ResultadoExclusao::Excluido);
    // The first two commands come before any deletion; the header then goes before its rows.
    ASSERT_EQ(comandos_.size(), 4u);
    EXPECT_EQ(comandos_[2].sql, "Delete From tbl_financeiro Where C_CODFIN=?");
    EXPECT_EQ(comandos_[3].sql, "Delete From tbl_financeiro_comp Where C_CODFIN=?");
    EXPECT_EQ(contar("tbl_financeiro") + contar("tbl_financeiro_comp"), 0);
    comandos_.clear();
    EXPECT_EQ(ExcluirLancamento(cab.codigo, lido), ResultadoExclusao::JaExcluido);
    // With the header gone, the delete stops after trying the header: two commands instead of
    // four, and none that deletes rows.
    ASSERT_EQ(comandos_.size(), 2u);
    EXPECT_EQ(comandos_[1].sql, "Delete From tbl_financeiro Where C_CODFIN=?");
}

TEST_F(Gravacao, VizinhoMaiorSenaoMenorDoMesmoTipo) {
    // Type 1 has keys 1, 3 and 4, and type 0 has 2 and 5. From 3 the higher key 4 wins over 1;
    // from 4 there is no higher one of type 1, since 5 is of type 0, so the answer is 3.
    sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA) VALUES (1,1,1),(2,0,1),(3,1,1),(4,1,1),(5,0,1)");
    EXPECT_EQ(VizinhoDoTipo(1, 3), 4);
    EXPECT_EQ(VizinhoDoTipo(1, 4), 3);
    EXPECT_EQ(VizinhoDoTipo(0, 2), 5);
    EXPECT_EQ(VizinhoDoTipo(0, 5), 2);
    // No entry has type 2, so the search upward finds nothing, the search downward runs as the
    // last command, and the result is 0.
    EXPECT_EQ(VizinhoDoTipo(2, 3), 0);
    EXPECT_EQ(comandos_.back().sql,
              "Select Max(tbl_financeiro.C_CODFIN) as Codigo From tbl_financeiro LEFT OUTER JOIN tbl_financeiro_comp ON "
              "(tbl_financeiro.C_CODFIN = tbl_financeiro_comp.C_CODFIN) Where C_TIPO=? AND tbl_financeiro.C_CODFIN<? LIMIT 1;");
}

TEST_F(Gravacao, TextosDificeisVoltamExatos) {
    const std::string textos[] = {"O'Brien \"aspas\"", "C:\\temp\\x", "100% _a_", "linha 1\r\nlinha 2\nfim",
                                  "emoji 😀 ção"};
    for (const auto& t : textos) {
        auto cab = despesa();
        LancamentoLido lido;
        cab.observacoes = t;
        // `substr` counts bytes. With UTF-8 text none of these is longer than 20 bytes, so nothing
        // is cut; a longer text with accents could be split inside a character.
        std::vector<ParcelaLancamento> ps{parcela("01/01/2020", t.substr(0, 20), t, 1, false)};
        GravarLancamento(cab, ps, GravacaoParcelas::PrimeiraDoLancamento, lido);
        auto lido_cab = LerCabecalho(cab.codigo);
        ASSERT_TRUE(lido_cab);
        EXPECT_EQ(lido_cab->observacoes, t);
        auto p = LerParcelas(cab.codigo);
        ASSERT_EQ(p.size(), 1u);
        EXPECT_EQ(p[0].historico, t);
        EXPECT_EQ(p[0].documento, t.substr(0, 20));
    }
}

TEST_F(Gravacao, LerCabecalhoComNulosDaZeroEVazio) {
    // The rows are inserted directly to get NULLs in place. A NULL note reads as empty text, a
    // NULL contact as no value and a NULL date as "", while the absent key 8 gives no header at
    // all.
    sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_OBSERVACOES) VALUES (7, 1, 1, NULL)");
    sql("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA) VALUES (7, NULL)");
    auto c = LerCabecalho(7);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->observacoes, "");
    EXPECT_FALSE(c->contato);
    auto p = LerParcelas(7);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].data, "");
    EXPECT_FALSE(LerCabecalho(8));
}

TEST_F(Gravacao, ParcelaExcluidaEMarcadaNaHora) {
    auto cab = despesa();
    LancamentoLido lido;
    std::vector<ParcelaLancamento> ps{parcela("01/01/2020", "", "", 1, false), parcela("01/02/2020", "", "", 2, false)};
    GravarLancamento(cab, ps, GravacaoParcelas::PorChave, lido);
    comandos_.clear();
    // Each call changes the database and then `lido`, so the save at the end of the test is not
    // taken for a conflict.
    EXPECT_TRUE(MarcarParcela(ps[1].codigo, true, lido));
    EXPECT_TRUE(ExcluirParcela(ps[0].codigo, lido));
    ASSERT_EQ(comandos_.size(), 5u);
    EXPECT_EQ(comandos_[0].sql, "Select * From tbl_financeiro_comp Where C_CODFIN_COMP=? For Update");
    EXPECT_EQ(comandos_[1].sql, "Update tbl_financeiro_comp SET C_CONCLUIDO=1 WHERE C_CODFIN_COMP=?");
    EXPECT_EQ(comandos_[4].sql, "Delete From tbl_financeiro_comp WHERE C_CODFIN_COMP=?");
    EXPECT_EQ(linhas("SELECT C_VALOR, C_CONCLUIDO FROM tbl_financeiro_comp"), (Linhas{{"2", "1"}}));
    // The entry as the screen now holds it is the one stored: it saves.
    std::vector<ParcelaLancamento> resta{ps[1]};
    // `MarcarParcela` updates the database and `lido` but not the caller's rows. Without this line
    // the save would write the row back as unpaid.
    resta[0].concluido = true;
    EXPECT_EQ(GravarLancamento(cab, resta, GravacaoParcelas::PorChave, lido), ResultadoGravacao::Gravado);
}

// Two programs on one server: B created the entry, A read it and saved 111,00 on a connection
// of its own, then B saves 222,00 from what it read before A's save.
TEST_F(Gravacao, DuasSessoesASegundaGravacaoDeUmaLeituraAntigaERecusada) {
    auto cab = despesa();
    cab.modo = 1;
    std::vector<ParcelaLancamento> ps{parcela("01/01/2020", "1/2", "", 50, false), parcela("01/02/2020", "2/2", "", 50, false)};
    LancamentoLido lido_b;
    ASSERT_EQ(GravarLancamento(cab, ps, GravacaoParcelas::PorChave, lido_b), ResultadoGravacao::Gravado);
    auto ler = [&] {
        auto c = Executar("Select * From tbl_financeiro Where C_CODFIN=?", {vb::Variant(cab.codigo)});
        auto p = Executar("Select * From tbl_financeiro_comp Where C_CODFIN=?", {vb::Variant(cab.codigo)});
        return LerLido(*c, *p);
    };
    EXPECT_EQ(ler(), lido_b);  // what a screen reads is what the save left it

    // The module works on the global `ConexaoDb`, so pointing it at another connection makes the
    // following calls act as user A. B's connection is kept here to be put back afterwards.
    auto conexao_b = ConexaoDb;
    vb::Ref<ado::Connection> a(new ado::Connection());
    a->CursorLocation = ado::adUseClient;
    a->Open(conexao_b->ConnectionString);
    ConexaoDb = a;
    {
        LancamentoLido lido_a = ler();
        // A works on copies, so B's `cab`, `ps` and `lido_b` stay as they were before A's save.
        auto cab_a = cab;
        auto ps_a = ps;
        // The scaled value counts ten-thousandths: 1110000 is 111.00.
        ps_a[1].valor = vb::Currency::from_scaled(1110000);
        EXPECT_EQ(GravarLancamento(cab_a, ps_a, GravacaoParcelas::PorChave, lido_a), ResultadoGravacao::Gravado);
    }
    ConexaoDb = conexao_b;
    // This is the state after A's save, with amounts 50 and 111, and B's refused calls must leave
    // it unchanged.
    const auto antes = linhas("SELECT * FROM tbl_financeiro_comp ORDER BY C_CODFIN_COMP");
    const LancamentoLido lido_velho = lido_b;

    // B's change is to the other row, or to the header alone: still refused, nothing written.
    for (auto mudar : std::vector<std::function<void()>>{[&] { ps[0].valor = vb::Currency::from_scaled(2220000); },
                                                          [&] { cab.observacoes = "B"; }}) {
        // The changes add up: `ps[0]` keeps its 222.00 after the loop, and the accepted save
        // further down writes it.
        mudar();
        EXPECT_EQ(GravarLancamento(cab, ps, GravacaoParcelas::PorChave, lido_b), ResultadoGravacao::Alterado);
        EXPECT_EQ(linhas("SELECT * FROM tbl_financeiro_comp ORDER BY C_CODFIN_COMP"), antes);
        EXPECT_EQ(linhas("SELECT C_OBSERVACOES FROM tbl_financeiro"), (Linhas{{"obs"}}));
        // A refusal must not refresh `lido_b`; otherwise simply saving again would pass the check
        // and overwrite A's work.
        EXPECT_EQ(lido_b, lido_velho);
    }
    EXPECT_EQ(ExcluirLancamento(cab.codigo, lido_b), ResultadoExclusao::Alterado);
    EXPECT_EQ(contar("tbl_financeiro_comp"), 2);
    EXPECT_FALSE(MarcarParcela(ps[1].codigo, true, lido_b));  // the row A changed
    EXPECT_EQ(linhas("SELECT C_CONCLUIDO FROM tbl_financeiro_comp"), (Linhas{{"0"}, {"0"}}));
    EXPECT_FALSE(ExcluirParcela(ps[1].codigo, lido_b));
    EXPECT_EQ(contar("tbl_financeiro_comp"), 2);

    // Read again, B's save goes in; saved again, unchanged since, too.
    lido_b = ler();
    // In `PorChave` mode each row in `ps` is written, and B's copy of this one still says 50.
    // Taking over A's 111 keeps the save from undoing it.
    ps[1].valor = vb::Currency::from_scaled(1110000);
    EXPECT_EQ(GravarLancamento(cab, ps, GravacaoParcelas::PorChave, lido_b), ResultadoGravacao::Gravado);
    EXPECT_EQ(linhas("SELECT C_VALOR FROM tbl_financeiro_comp ORDER BY C_CODFIN_COMP"), (Linhas{{"222"}, {"111"}}));
    // This passes because the save before it brought `lido_b` up to date with what it had written.
    EXPECT_EQ(GravarLancamento(cab, ps, GravacaoParcelas::PorChave, lido_b), ResultadoGravacao::Gravado);
    // A row another user removed: removing it too is no conflict, marking it is.
    a->Execute("DELETE FROM tbl_financeiro_comp WHERE C_CODFIN_COMP=" + std::to_string(ps[1].codigo));
    EXPECT_FALSE(MarcarParcela(ps[1].codigo, true, lido_b));
    EXPECT_TRUE(ExcluirParcela(ps[1].codigo, lido_b));
    // Removing the missing row also took it out of `lido_b`, so the entry matches the database
    // again and the delete goes through instead of returning `Alterado`.
    EXPECT_EQ(ExcluirLancamento(cab.codigo, lido_b), ResultadoExclusao::Excluido);
    a->Close();
}

}  // namespace
}  // namespace fintaro::testing
