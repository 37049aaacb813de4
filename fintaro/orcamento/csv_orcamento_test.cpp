// The budget as a CSV file and the average of a longer history: the reader's refusals each
// naming their line, a year exported from the window and imported back through the file
// dialog (the books checked in SQL, one transaction, unknown categories listed and left out
// only when the person agrees), a full disk that leaves no half file, and the fill of a month
// from the twelve months before it to the cent.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "fintaro/entries/servicos.h"
#include "fintaro/orcamento/FOrcamento.h"
#include "fintaro/orcamento/csv_orcamento.h"
#include "fintaro/orcamento/orcamento_testing.h"
#include "fintaro/orcamento/planejamento.h"
#include "fintaro/startup/disco_cheio_arquivo_testing.h"
#include "fintaro/startup/mensagens.h"
#include "fintaro/startup/modGlobal.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "platform/base/file_io.h"
#include "platform/system/common_dialogs.h"
#include "platform/user/user_testing.h"

namespace fintaro::orcamento {
namespace {

namespace fs = std::filesystem;
namespace t = win::testing;
using testing::CatLazer;
using testing::CatMercado;
using testing::reais;

const std::string Cabecalho = "Tipo;Categoria;Janeiro;Fevereiro;Março;Abril;Maio;Junho;Julho;Agosto;Setembro;"
                                  "Outubro;Novembro;Dezembro;Acumular\r\n";

// Each case carries the line to be named and a fragment of the reason. The number is checked
// twice, in `linha_do_erro` and in the message's own "Linha N: ".
TEST(CsvDoOrcamento, AMalformedFileIsRefusedNamingItsLineAndNothingIsRead) {
    // A valid line put before the bad one in several cases. It moves the bad line to 3 and shows
    // that a line already read is dropped with the rest.
    const std::string boa = "Despesa;Mercado;800,00;;;;;;;;;;;;Sim\r\n";
    struct Caso {
        std::string texto;
        int linha;
        // Only a piece of the message, searched for anywhere in it, so the rest of the wording can
        // change without touching the table.
        const char* motivo;
    } casos[] = {
        {"", 1, "vazio"},
        {"Categoria;Janeiro\r\n" + boa, 1, "primeira linha"},
        {Cabecalho + boa + "Despesa;Lazer;300,00\r\n", 3, "15 colunas"},
        {Cabecalho + boa + "Gasto;Lazer;;;;;;;;;;;;;\r\n", 3, "Gasto"},
        {Cabecalho + boa + "Despesa;;1,00;;;;;;;;;;;;\r\n", 3, "falta o nome"},
        {Cabecalho + "Despesa;Lazer;300.5;;;;;;;;;;;;\r\n", 2, "janeiro"},
        {Cabecalho + "Despesa;Lazer;;1,234.56;;;;;;;;;;;\r\n", 2, "fevereiro"},
        {Cabecalho + "Despesa;Lazer;;;-5,00;;;;;;;;;;\r\n", 2, "março"},
        {Cabecalho + "Despesa;Lazer;;;;0,001;;;;;;;;;\r\n", 2, "abril"},
        {Cabecalho + "Despesa;Lazer;;;;;;;;;;;;9.999.999.999.999,99;\r\n", 2, "dezembro"},
        {Cabecalho + "Despesa;Lazer;;;;;;;;;;;;;Talvez\r\n", 2, "Talvez"},
        {Cabecalho + boa + "\r\nDespesa;MERCADO;;;;;;;;;;;;;\r\n", 4, "já apareceu"},
        {Cabecalho + "Despesa;\"Lazer;;;;;;;;;;;;;\r\n", 2, "aspas"},
    };
    for (const Caso& c : casos) {
        const LeituraCsv r = LerCsv(c.texto);
        EXPECT_EQ(r.linha_do_erro, c.linha) << c.texto;
        EXPECT_TRUE(r.linhas.empty()) << c.texto;
        EXPECT_TRUE(r.erro.starts_with("Linha " + std::to_string(c.linha) + ": ")) << r.erro;
        EXPECT_NE(r.erro.find(c.motivo), std::string::npos) << r.erro;
    }
}

TEST(CsvDoOrcamento, WhatIsWrittenReadsBackAndASpreadsheetsFormsAreTaken) {
    Plano despesas, receitas;
    // A line of a plan has no kind of its own; the first column of the CSV comes from the plan's
    // `tipo`.
    receitas.tipo = Tipo::Receita;
    // The second name holds a leading '=', quotes and a ';' at once, so one line exercises the
    // apostrophe, the doubled quotes and the quoted cell together.
    LinhaDoPlano mercado{{3, "Mercado"}, {}, true}, esquisita{{9, "=HYPERLINK(\"x\";\"y\")"}, {}, false},
        salario{{2, "Salário"}, {}, false};
    mercado.meses[0] = reais("1500.00");
    mercado.meses[11] = reais("0.05");
    // A large amount that must survive the round trip; the test above has 9.999.999.999.999,99
    // refused.
    esquisita.meses[5] = reais("999999999999.99");
    salario.meses.fill(reais("5000.00"));
    despesas.linhas = {mercado, esquisita};
    receitas.linhas = {salario};
    const std::string csv = PlanoEmCsv({&despesas, &receitas});
    ASSERT_TRUE(csv.starts_with(std::string("\xEF\xBB\xBF") + Cabecalho));
    // Starting and ending the search with CR LF pins the whole line. January and December have
    // eleven separators between them, because the ten months at 0 are written as empty cells.
    EXPECT_NE(csv.find("\r\nDespesa;Mercado;1500,00;;;;;;;;;;;0,05;Sim\r\n"), std::string::npos) << csv;
    // A name a spreadsheet would run as a formula goes behind an apostrophe, in quotes.
    EXPECT_NE(csv.find("\r\nDespesa;\"'=HYPERLINK(\"\"x\"\";\"\"y\"\")\";"), std::string::npos) << csv;
    EXPECT_NE(csv.find("\r\nReceita;Salário;5000,00;"), std::string::npos) << csv;
    const LeituraCsv r = LerCsv(csv);
    ASSERT_TRUE(r.erro.empty()) << r.erro;
    ASSERT_EQ(r.linhas.size(), 3u);
    EXPECT_EQ(r.linhas[0].categoria, "Mercado");
    EXPECT_TRUE(r.linhas[0].acumular);
    EXPECT_EQ(r.linhas[0].meses, mercado.meses);
    // The apostrophe added on writing is taken off on reading, so the name equals the original and
    // can still be matched to its category.
    EXPECT_EQ(r.linhas[1].categoria, esquisita.categoria.nome);
    EXPECT_EQ(r.linhas[1].meses, esquisita.meses);
    EXPECT_EQ(r.linhas[2].tipo, Tipo::Receita);
    // Header 1, Mercado 2, the formula name 3, Salário 4: the numbering runs through both plans
    // without starting again.
    EXPECT_EQ(r.linhas[2].linha, 4);
    // As a spreadsheet saves it again: grouped thousands, "R$", Windows-1252, no BOM, the last
    // empty column left out, "Não" without its accent.
    const LeituraCsv p = LerCsv(Cabecalho + "despesas;Cal\xE7" "ados;R$ 1.234,50;7;;;;;;;;;;\nDespesa;Lazer;;;;;;;;;;;;;nao\n");
    ASSERT_TRUE(p.erro.empty()) << p.erro;
    ASSERT_EQ(p.linhas.size(), 2u);
    // The encoding is not chosen for the whole file: the header's "Março" is valid UTF-8, while
    // the lone E7 byte in this name is not and so is read as Windows-1252.
    EXPECT_EQ(p.linhas[0].categoria, "Calçados");
    EXPECT_EQ(p.linhas[0].meses[0], reais("1234.50"));
    EXPECT_EQ(p.linhas[0].meses[1], reais("7.00"));
    EXPECT_FALSE(p.linhas[1].acumular);
}

// Drives the real window with message boxes and file dialogs answered by hooks. A test sets
// `arquivo_` and `resposta_`, clicks a button, then looks at `caixas_`, `pedidos_` and the
// database.
class CsvNaJanela : public testing::OrcamentoTest {
protected:
    void SetUp() override {
        OrcamentoTest::SetUp();
        RestaurarServicosPadrao();
        servicos().InicializarFuncoes = [] {};
        hoje_ = vb::DateSerial(2027, 3, 20);
        // The clock keeps a pointer to the member, so TearDown has to put it back to null before
        // the fixture is destroyed.
        vb::set_clock_for_testing(&hoje_);
        // The process number keeps test processes running at the same time out of each other's
        // folder.
        pasta_ = fs::temp_directory_path() / ("orcamento_csv_" + std::to_string(::getpid()));
        fs::create_directories(pasta_);
        // The low three bits of `buttons` say which buttons the box has; icon and default-button
        // flags sit above them and are masked off. A Yes/No question gets `resposta_` as it stands
        // at that moment, so a test may change it between clicks.
        vb::set_msgbox_hook([this](const vb::MsgBoxRequest& r) {
            caixas_.push_back(r.prompt);
            return (r.buttons & 7) == vb::vbYesNo ? resposta_ : vb::vbOK;
        });
        win::set_dialog_hook([this](const win::DialogRequest& r) {
            pedidos_.push_back(r);
            win::DialogAnswer a;
            // An empty `arquivo_` answers as a cancelled dialog. Otherwise the same path serves
            // saving and opening.
            a.accepted = !arquivo_.empty();
            a.paths = {arquivo_.string()};
            return a;
        });
    }
    void TearDown() override {
        // Repeated here for a test that ends before its own call, so that the simulated full disk
        // does not reach the next one.
        fintaro::testing::EsvaziarDisco();
        win::set_dialog_hook({});
        if (FOrcamento* f = FOrcamento::Instancia(); f && f->loaded()) f->Unload();
        vb::set_clock_for_testing(nullptr);
        std::error_code e;
        // The overload with an error code does not throw on a failed removal, so the base class's
        // TearDown still runs.
        fs::remove_all(pasta_, e);
        OrcamentoTest::TearDown();
    }
    FOrcamento& abrir() {
        FOrcamento::Mostrar();
        t::pump();
        return *FOrcamento::Instancia();
    }
    // Only 2027, and only cells with an amount or a carry-over mark: a month stored as 0 and a
    // month with no row compare as equal.
    std::vector<std::vector<std::string>> orcamento_gravado() {
        return linhas("SELECT o.C_TIPO, c.C_DESCRICAO, o.C_MES, CAST(o.C_VALOR AS CHAR), o.C_ACUMULAR FROM tbl_orcamento o "
                      "JOIN tbl_categorias c ON c.C_CODCAT = o.C_CODCAT WHERE o.C_ANO = 2027 AND (o.C_VALOR <> 0 OR "
                      "o.C_ACUMULAR <> 0) ORDER BY o.C_TIPO, c.C_DESCRICAO, o.C_MES");
    }
    vb::Date hoje_;
    fs::path pasta_, arquivo_;
    int resposta_ = vb::vbYes;
    std::vector<std::string> caixas_;
    std::vector<win::DialogRequest> pedidos_;
};

TEST_F(CsvNaJanela, AYearExportedAndImportedIntoAnotherYearIsTheSameBudget) {
    casa();
    FOrcamento& f = abrir();
    arquivo_ = pasta_ / "orcamento.csv";
    f.USBtn_Click(10);
    ASSERT_EQ(pedidos_.size(), 1u);
    EXPECT_EQ(pedidos_[0].kind, win::DialogKind::Save);
    EXPECT_TRUE(pedidos_[0].flags & win::OFN_OVERWRITEPROMPT) << "an existing file is asked about";
    EXPECT_EQ(pedidos_[0].file_name, "Orçamento 2027.csv");
    const auto bytes = vb::read_file_bytes(arquivo_);
    ASSERT_TRUE(bytes);
    EXPECT_NE(bytes->find("\r\nDespesa;Mercado;800,00;800,00;"), std::string::npos) << *bytes;
    EXPECT_NE(bytes->find(";800,00;Sim\r\n"), std::string::npos);
    EXPECT_NE(bytes->find("\r\nReceita;Salário;5000,00;"), std::string::npos);

    // Back into 2027 once its rows moved away: the same cells, both kinds, the carry-over marks too.
    const auto de_2027 = orcamento_gravado();
    // Moving the rows to 2031 empties 2027 without the window taking part, so whatever is found
    // there afterwards came from the file.
    Executar("UPDATE tbl_orcamento SET C_ANO = 2031 WHERE C_ANO = 2027");
    caixas_.clear();
    // The table was changed by SQL behind the open window, so the plan is chosen again before the
    // import.
    f.MudarPlano(2027, Tipo::Despesa);
    f.USBtn_Click(11);
    ASSERT_EQ(pedidos_.size(), 2u);
    EXPECT_EQ(pedidos_[1].kind, win::DialogKind::Open);
    EXPECT_EQ(orcamento_gravado(), de_2027);
    ASSERT_FALSE(caixas_.empty());
    EXPECT_NE(caixas_.back().find("foi importado"), std::string::npos) << caixas_.back();
    // The window shows what is stored.
    EXPECT_EQ(f.GridPlano()->CellText(f.GridPlano()->ListCount() > 3 ? 3 : 0, 1), "800,00");
    // The import stores what it read, leaving no pending change in the window.
    EXPECT_FALSE(f.Alterado());
}

TEST_F(CsvNaJanela, UnknownCategoriesAreListedAndABadLineChangesNothing) {
    casa();
    FOrcamento& f = abrir();
    const auto antes = orcamento_gravado();
    arquivo_ = pasta_ / "de_fora.csv";
    ASSERT_TRUE(vb::write_file_atomic(arquivo_, Cabecalho +
                                                    "Despesa;Lazer;111,11;;;;;;;;;;;;Não\r\n"
                                                    "Despesa;Academia;99,00;;;;;;;;;;;;Não\r\n"
                                                    "Despesa;Mercado;;;;;;;;;;;;abc;Não\r\n"));
    f.USBtn_Click(11);
    ASSERT_FALSE(caixas_.empty());
    EXPECT_NE(caixas_.back().find("Linha 4: o valor de dezembro (\"abc\")"), std::string::npos) << caixas_.back();
    EXPECT_EQ(orcamento_gravado(), antes);

    // Without the bad line: Academia is named with its line, and Não leaves all as it was.
    ASSERT_TRUE(vb::write_file_atomic(arquivo_, Cabecalho +
                                                    "Despesa;Lazer;111,11;;;;;;;;;;;;Não\r\n"
                                                    "Despesa;Academia;99,00;;;;;;;;;;;;Não\r\n"));
    caixas_.clear();
    resposta_ = vb::vbNo;
    f.USBtn_Click(11);
    // Exactly one box, the question itself: answering Não ends the import with no further message.
    ASSERT_EQ(caixas_.size(), 1u);
    EXPECT_NE(caixas_[0].find("Academia (despesa, linha 3)"), std::string::npos) << caixas_[0];
    EXPECT_EQ(orcamento_gravado(), antes);
    // Sim: Lazer alone, its whole year as the file says (January, the rest 0), in one write.
    resposta_ = vb::vbYes;
    caixas_.clear();
    f.USBtn_Click(11);
    EXPECT_EQ(linhas("SELECT C_MES, CAST(C_VALOR AS CHAR), C_ACUMULAR FROM tbl_orcamento WHERE C_TIPO = 1 AND C_ANO = 2027 "
                     "AND C_CODCAT = " + std::to_string(CatLazer) + " AND (C_VALOR <> 0 OR C_ACUMULAR <> 0)"),
              (std::vector<std::vector<std::string>>{{"1", "111.11", "0"}}));
    // Mercado is not in this second file, so its twelve months of 800 must remain.
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM tbl_orcamento WHERE C_TIPO = 1 AND C_ANO = 2027 AND C_CODCAT = " +
                     std::to_string(CatMercado) + " AND C_VALOR = 800"),
              (std::vector<std::vector<std::string>>{{"12"}}));
    // Agreeing to the import leaves the unknown category out; it does not create it.
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM tbl_categorias WHERE C_DESCRICAO = 'Academia'"),
              (std::vector<std::vector<std::string>>{{"0"}}));
}

TEST_F(CsvNaJanela, AFullDiskIsToldAndLeavesNoHalfFileNorTheOldOneChanged) {
    casa();
    FOrcamento& f = abrir();
    arquivo_ = pasta_ / "orcamento.csv";
    ASSERT_TRUE(vb::write_file_atomic(arquivo_, "o de antes"));
    // Only after the old file is written, since that write needs room in the same folder.
    fintaro::testing::EncherDiscoEm(pasta_);
    f.USBtn_Click(10);
    fintaro::testing::EsvaziarDisco();
    ASSERT_FALSE(caixas_.empty());
    EXPECT_NE(caixas_.back().find("o disco está cheio"), std::string::npos) << caixas_.back();
    EXPECT_NE(caixas_.back().find("não foi exportado"), std::string::npos);
    EXPECT_EQ(*vb::read_file_bytes(arquivo_), "o de antes");
    std::size_t arquivos = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(pasta_)) ++arquivos;
    // The one file is the old one, so the failed export removed whatever it had begun to write.
    EXPECT_EQ(arquivos, 1u) << "a temporary file left behind";
}

// Twelve months of Mercado before January 2028: 700,00 in December 2026 is out of them, the
// rest of 2027 in; the average to the cent, half a cent going to the even one.
TEST_F(CsvNaJanela, TheFillFromTwelveMonthsTakesTheYearsAverageToTheCent) {
    casa(false);
    // 2027's Mercado: 350,25 + 412,80 + 620,00 + 380,10 + 190,00 = 1.953,15; Lazer 200 + 450 - 50.
    lancar(1, 1, CatMercado, {{"2027-12-01", "0.06"}});
    // 1.953,21 / 12 = 162,7675 -> 162,77; Lazer 600 / 12 = 50,00.
    const auto esperado = linhas("SELECT f.C_CODCAT, CAST(SUM(d.C_VALOR) AS CHAR) FROM tbl_financeiro f JOIN "
                                 "tbl_financeiro_comp d ON d.C_CODFIN = f.C_CODFIN WHERE f.C_TIPO = 1 AND f.C_CODCAT IN "
                                 "(3, 5) AND d.C_DATA >= '2027-01-01' AND d.C_DATA < '2028-01-01' GROUP BY 1 ORDER BY 1");
    // Checks the sums worked out by hand against the books first, so a failure below points to the
    // average and not to the entries.
    ASSERT_EQ(esperado, (std::vector<std::vector<std::string>>{{"3", "1953.21"}, {"5", "600.00"}}));
    // The plan comes from data of January 2028 alone; the twelve months of history are read
    // separately and handed to the fill.
    Plano p = PlanoDoAno(LerDados(Mes{2028, 1}, Mes{2028, 1}), Tipo::Despesa, 2028);
    EXPECT_GE(MediaDosUltimosMeses(p, 1, 12, LerDados(Mes{2027, 1}, Mes{2027, 12})), 2);
    // The six cents of December decide the result: without them 1.953,15 / 12 = 162,7625 would
    // give 162,76, so this also shows that the last month of the range is counted.
    EXPECT_EQ(p.linha(CatMercado)->meses[0], reais("162.77"));
    EXPECT_EQ(p.linha(CatLazer)->meses[0], reais("50.00"));
    // Half a cent: 0,06 over twelve months is 0,005 -> 0,00 (even); 0,18 -> 0,015 -> 0,02.
    Plano q = p;
    // Built by hand, without the database, so that the sum can fall exactly on half a cent.
    // `desde` and `ate` state the months covered, and the single amount in May is still divided by
    // twelve.
    Dados d;
    d.categorias = {{CatMercado, "Mercado"}};
    d.desde = Mes{2027, 1}.indice();
    d.ate = Mes{2027, 12}.indice();
    q.linhas = {LinhaDoPlano{{CatMercado, "Mercado"}, {}, false}};
    d.realizados[Chave{Tipo::Despesa, CatMercado}][Mes{2027, 5}.indice()] = reais("0.18");
    MediaDosUltimosMeses(q, 1, 12, d);
    EXPECT_EQ(q.linhas[0].meses[0], reais("0.02"));
    // 0,18 alone would not tell the rules apart, as rounding halves up also gives 0,02. Here
    // halves up would give 0,03 and only half-to-even gives 0,02.
    d.realizados[Chave{Tipo::Despesa, CatMercado}][Mes{2027, 5}.indice()] = reais("0.30");
    MediaDosUltimosMeses(q, 1, 12, d);
    EXPECT_EQ(q.linhas[0].meses[0], reais("0.02"));  // 0,025 -> 0,02

    // In the window: January of 2028, "Média de 12 meses" on every category.
    FOrcamento& f = abrir();
    // The clock stands in 2027, so the window has to be taken to 2028 and then to January before
    // the fill.
    f.MudarPlano(2028, Tipo::Despesa);
    f.MudarMes(1);
    f.USBtn_Click(9);
    const Plano& w = f.PlanoAtual();
    // `linha` is not callable on a const plan, hence the cast; the plan is only read here.
    EXPECT_EQ(const_cast<Plano&>(w).linha(CatMercado)->meses[0], reais("162.77"));
    EXPECT_EQ(const_cast<Plano&>(w).linha(CatLazer)->meses[0], reais("50.00"));
    // Unlike the import, the fill changes only the plan in the window, which remains marked as
    // changed.
    EXPECT_TRUE(f.Alterado());
}

}  // namespace
}  // namespace fintaro::orcamento
