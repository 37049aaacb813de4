// The import screens as a user drives them (headless): a statement chosen in the file dialog,
// its lines changed in the fields under the review grid, the batch saved and undone, a CSV of
// no known bank read through the column mapping, a malformed file refused, the rules register;
// what reached the database read back from a private server.

#include <gmock/gmock.h>

#include <array>
#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <thread>

#include "fintaro/entries/entries_testing.h"
#include "fintaro/entries/servicos.h"
#include "fintaro/formularios/alteracoes.h"
#include "fintaro/formularios/rotulos_testing.h"
#include "fintaro/importacao/FContaExtrato.h"
#include "fintaro/importacao/FCasarImportacao.h"
#include "fintaro/importacao/FDesfazerImportacao.h"
#include "fintaro/entries/FDesdobrar.h"
#include "fintaro/importacao/FImportarExtrato.h"
#include "fintaro/importacao/FMapeamentoExtrato.h"
#include "fintaro/importacao/FRegrasImportacao.h"
#include "fintaro/importacao/importacao.h"
#include "fintaro/importacao/importacao_testing.h"
#include "fintaro/principal/TPrincipal.h"
#include "fintaro/principal/telas.h"
#include "fintaro/registers/cadastro.h"
#include "fintaro/registers/cadastros.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/mensagens.h"
#include "fintaro/startup/modGlobal.h"
#include "fintaro/startup/modCombo.h"
#include "pelisk2012/buttons/USButton.h"
#include "platform/base/currency_text.h"
#include "pelisk2012/buttons/USCheckBox.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "pelisk2012/lists/USComboBox.h"
#include "pelisk2012/smallcontrols/USProgressBar.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/data/connection.h"
#include "platform/system/common_dialogs.h"
#include "platform/user/user_testing.h"
#include "platform/vb/intrinsics.h"

namespace fintaro::testing {
namespace {

using Linhas = std::vector<std::vector<std::string>>;
using importacao::Acao;

// A statement of the savings account (agency 0001, account 12345-6): a PIX sent, a salary, a
// bakery; the bank's balance after them.
constexpr const char* Ofx =
    "OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\nSECURITY:NONE\r\nENCODING:USASCII\r\nCHARSET:1252\r\n"
    "COMPRESSION:NONE\r\nOLDFILEUID:NONE\r\nNEWFILEUID:NONE\r\n\r\n"
    "<OFX>\r\n<SIGNONMSGSRSV1><SONRS><STATUS><CODE>0<SEVERITY>INFO</STATUS><DTSERVER>20240520120000[-3:BRT]"
    "<LANGUAGE>POR</SONRS></SIGNONMSGSRSV1>\r\n"
    "<BANKMSGSRSV1><STMTTRNRS><TRNUID>1<STATUS><CODE>0<SEVERITY>INFO</STATUS>\r\n"
    "<STMTRS><CURDEF>BRL<BANKACCTFROM><BANKID>341<BRANCHID>0001<ACCTID>12345-6<ACCTTYPE>CHECKING</BANKACCTFROM>\r\n"
    "<BANKTRANLIST><DTSTART>20240501<DTEND>20240520\r\n"
    "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240510120000[-3:BRT]<TRNAMT>-150.25<FITID>A1<MEMO>Pix enviado - Maria Souza</STMTTRN>\r\n"
    "<STMTTRN><TRNTYPE>CREDIT<DTPOSTED>20240512<TRNAMT>1234.56<FITID>A2<MEMO>Salario empresa</STMTTRN>\r\n"
    "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240515<TRNAMT>-49.90<FITID>A3<MEMO>Padaria Pao Quente</STMTTRN>\r\n"
    "</BANKTRANLIST>\r\n<LEDGERBAL><BALAMT>1034.41<DTASOF>20240520</LEDGERBAL>\r\n"
    "</STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\r\n";

pelisk::USComboBox& combo(vb::Form& f, const char* nome) { return ctl<pelisk::USComboBox>(f, nome); }
pelisk::USFlexGrid& grade(vb::Form& f) { return ctl<pelisk::USFlexGrid>(f, "GridExtrato"); }
std::string legenda(vb::Form& f, const char* nome) { return ctl<vb::Label>(f, nome).Caption(); }

// A user's click on a check box: its value turns and it tells its host.
void clicar(pelisk::USCheckBox& c) {
    c.Value(c.Value() == 0 ? 1 : 0);
    c.Click.raise();
}

class TelasImportacao : public TelasTest {
protected:
    void SetUp() override {
        TelasTest::SetUp();
        // Today the statement's day: its lines after it are still to clear.
        hoje_ = vb::DateSerial(2024, 5, 20);
        vb::set_clock_for_testing(&hoje_);
        servicos().InicializarFuncoes = [this] { ++inicializar_; };
        sql("UPDATE tbl_contas SET C_AGENCIA='0001', C_CONTA_CARTAO='12345-6' WHERE C_CODCTA=4");
        win::set_dialog_hook([this](const win::DialogRequest& r) {
            pedidos_.push_back(r);
            win::DialogAnswer a;
            a.accepted = !proximo_arquivo_.empty();
            if (a.accepted) a.paths = {proximo_arquivo_};
            return a;
        });
    }
    void TearDown() override {
        win::set_dialog_hook({});
        FImportarExtrato::PedirMapeamentoHook = nullptr;
        FImportarExtrato::EscolherLoteHook = nullptr;
        FImportarExtrato::PedirContaHook = nullptr;
        FImportarExtrato::DuranteLeituraHook = nullptr;
        FImportarExtrato::AntesDeLerHook = nullptr;
        AoMostrarModal = nullptr;
        if (auto* f = FImportarExtrato::Instancia(); f && f->Carregado()) f->Unload();
        vb::set_clock_for_testing(nullptr);
        TelasTest::TearDown();
    }
    std::string arquivo(const std::string& nome, const std::string& conteudo) {
        auto p = pasta_ / nome;
        std::ofstream(p, std::ios::binary) << conteudo;
        return p.string();
    }
    // The form shown, the file chosen in its dialog.
    FImportarExtrato& abrir(const std::string& caminho) {
        FImportarExtrato& f = FImportarExtrato::Obter();
        f.Show();
        proximo_arquivo_ = caminho;
        f.USBtn_Click(0);
        return f;
    }
    std::vector<std::string> coluna(vb::Form& f, int c) {
        std::vector<std::string> v;
        for (std::int32_t r = 0; r < grade(f).ListCount(); ++r) v.push_back(grade(f).CellText(r, c));
        return v;
    }

    int inicializar_ = 0;
    vb::Date hoje_;
    std::string proximo_arquivo_;
    std::vector<win::DialogRequest> pedidos_;
};

TEST_F(TelasImportacao, TheReviewNamesALinesCategoryByItsPath) {
    sql("INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO) VALUES (900, 'Casa')");
    sql("UPDATE tbl_categorias SET C_CODCAT_PAI = 900 WHERE C_CODCAT = " + std::to_string(CatAluguel));
    FImportarExtrato& f = abrir(arquivo("maio.ofx", Ofx));
    grade(f).Row(2);
    setItemIndexByData(combo(f, "txtCategoria"), CatAluguel);
    EXPECT_EQ(grade(f).CellText(2, 5), "Casa: Aluguel");
}

TEST_F(TelasImportacao, OStatementChosenIsReviewedChangedSavedReconciledAndUndone) {
    FImportarExtrato& f = abrir(arquivo("maio.ofx", Ofx));
    ASSERT_EQ(pedidos_.size(), 1u);
    EXPECT_EQ(pedidos_[0].title, "::. Importar extrato");
    EXPECT_EQ(ctl<pelisk::USTextBoxEx>(f, "txtArquivo").Text(), (pasta_ / "maio.ofx").string());
    // The account the file names, not the default one.
    EXPECT_EQ(combo(f, "txtConta").CurrentItemData(), ContaPoupanca);
    // Every column inside the grid, on the first file as on the next ones.
    auto colunas_cabem = [&](const char* quando) {
        float soma = 0;
        for (std::int32_t c = 0; c < grade(f).Cols(); ++c) soma += grade(f).ColWidth(c);
        EXPECT_LE(soma, grade(f).VisibleWidth() + 1.0f) << quando << ": a column lies beyond the grid's right edge";
    };
    colunas_cabem("the first file");
    EXPECT_EQ(coluna(f, 0), (std::vector<std::string>{"10/05/2024", "12/05/2024", "15/05/2024"}));
    EXPECT_EQ(coluna(f, 2), (std::vector<std::string>{"-150,25", "1234,56", "-49,9"}));
    EXPECT_EQ(coluna(f, 3), (std::vector<std::string>{"Novo lançamento", "Novo lançamento", "Novo lançamento"}));
    // The PIX line proposes its contact, made only with the user's consent.
    EXPECT_EQ(grade(f).CellText(0, 4), "Maria Souza (criar?)");
    EXPECT_EQ(grade(f).CellForeColor(0, 2), 128u) << "money out in dark red, as the entries lists show it";

    // The PIX line: consent to its new contact.
    grade(f).Row(0);
    auto& criar = ctl<pelisk::USCheckBox>(f, "chkCriarContato");
    EXPECT_TRUE(criar.Enabled());
    clicar(criar);
    EXPECT_EQ(grade(f).CellText(0, 4), "Maria Souza (novo)");
    // The salary: ignored.
    grade(f).Row(1);
    setItemIndexByData(combo(f, "txtAcao"), static_cast<int>(Acao::Ignorar));
    EXPECT_EQ(grade(f).CellText(1, 3), "Ignorar");
    EXPECT_FALSE(combo(f, "txtCategoria").Enabled());
    // The bakery: a supplier and a category, chosen by the person: remembered for its shop.
    grade(f).Row(2);
    setItemIndexByData(combo(f, "txtContato"), Fornecedor);
    setItemIndexByData(combo(f, "txtCategoria"), CatAluguel);
    EXPECT_EQ(grade(f).CellText(2, 4), "Fornecedor Dois");
    EXPECT_EQ(grade(f).CellText(2, 5), "Aluguel");
    EXPECT_EQ(grade(f).CellText(2, 6), "Sim");
    avisos();

    f.USBtn_Click(1);
    EXPECT_EQ(avisos(), (std::vector<std::string>{"Confirma a importação de 2 linhas do extrato para a conta Poupança?",
                                                  "Extrato importado com sucesso."}));
    EXPECT_NE(f.UltimoLote(), 0);
    EXPECT_EQ(inicializar_, 1) << "the main window refreshes as after a save";
    EXPECT_EQ(linhas("SELECT f.C_TIPO, f.C_CODCTA, IFNULL(c.C_NOME,''), IFNULL(f.C_CODCAT,0), p.C_DATA, p.C_VALOR "
                     "FROM tbl_financeiro f JOIN tbl_financeiro_comp p ON p.C_CODFIN=f.C_CODFIN "
                     "LEFT JOIN tbl_contatos c ON c.C_CODCON=f.C_CODCON ORDER BY p.C_DATA"),
              (Linhas{{"1", "4", "Maria Souza", "0", "2024-05-10", "150.25"},
                      {"1", "4", "Fornecedor Dois", "1", "2024-05-15", "49.9"}}));
    EXPECT_EQ(linhas("SELECT C_TEXTO, IFNULL(C_CODCON,0), IFNULL(C_CODCAT,0) FROM tbl_importacao_regras"),
              (Linhas{{"Padaria Pao Quente", "2", "1"}}));
    // Every line now reads as imported, the ignored one too; nothing is left to save.
    EXPECT_EQ(coluna(f, 3), (std::vector<std::string>{"Já importado", "Já importado", "Já importado"}));
    // The reconciliation: the account's balance beside the statement's.
    ASSERT_TRUE(f.Conciliacao());
    EXPECT_TRUE(f.Conciliacao()->tem_saldo_extrato);
    EXPECT_EQ(legenda(f, "lblSaldoExtrato"), "Saldo do extrato: 1.034,41");
    EXPECT_EQ(legenda(f, "lblSaldoConta"), "Saldo da conta: " + FImportarExtrato::TextoMoeda(f.Conciliacao()->saldo_conta));
    EXPECT_EQ(f.Conciliacao()->diferenca.scaled, f.Conciliacao()->saldo_conta.scaled - 10344100);
    EXPECT_EQ(legenda(f, "lblDiferenca"), "Diferença: " + FImportarExtrato::TextoMoeda(f.Conciliacao()->diferenca));

    colunas_cabem("the file read again after the save");
    // Saving again adds nothing.
    f.USBtn_Click(1);
    EXPECT_THAT(avisos(), ::testing::ElementsAre(::testing::HasSubstr("Nenhuma linha deste extrato será importada")));
    EXPECT_EQ(contar("tbl_financeiro"), 2);

    // Undo: the batch listed, chosen and confirmed.
    std::vector<importacao::Lote> listados;
    FImportarExtrato::EscolherLoteHook = [&](const std::vector<importacao::Lote>& l) {
        listados = l;
        return l.empty() ? 0 : l.front().codigo;
    };
    f.USBtn_Click(2);
    ASSERT_EQ(listados.size(), 1u);
    EXPECT_EQ(listados[0].codigo, f.UltimoLote() ? f.UltimoLote() : listados[0].codigo);
    EXPECT_EQ(listados[0].arquivo, "maio.ofx");
    EXPECT_THAT(avisos(), ::testing::ElementsAre(::testing::HasSubstr("Confirma?"), "Importação desfeita com sucesso."));
    EXPECT_EQ(contar("tbl_financeiro"), 0);
    EXPECT_EQ(contar("tbl_financeiro_comp"), 0);
    EXPECT_EQ(inicializar_, 2);
    EXPECT_EQ(coluna(f, 3), (std::vector<std::string>{"Novo lançamento", "Novo lançamento", "Novo lançamento"}));
}

TEST_F(TelasImportacao, AnUndoOfABatchWhoseRowWasChangedIsRefusedNamingItAndKeepsEverything) {
    FImportarExtrato& f = abrir(arquivo("maio.ofx", Ofx));
    f.USBtn_Click(1);
    ASSERT_EQ(contar("tbl_financeiro_comp"), 3);
    sql("UPDATE tbl_financeiro_comp SET C_VALOR=1 WHERE C_DATA='2024-05-15'");
    avisos();
    FImportarExtrato::EscolherLoteHook = [](const std::vector<importacao::Lote>& l) { return l.front().codigo; };
    f.USBtn_Click(2);
    auto a = avisos();
    ASSERT_EQ(a.size(), 2u);
    EXPECT_THAT(a[1], ::testing::StartsWith("A importação não foi desfeita:"));
    EXPECT_EQ(contar("tbl_financeiro_comp"), 3);
    EXPECT_EQ(inicializar_, 1);
}

TEST_F(TelasImportacao, AMalformedFileIsRefusedWithItsLineAndNothingIsImported) {
    std::string ruim = Ofx;
    ruim.replace(ruim.find("-49.90"), 6, "12,3,4");
    FImportarExtrato& f = abrir(arquivo("ruim.ofx", ruim));
    auto a = avisos();
    ASSERT_EQ(a.size(), 1u);
    EXPECT_THAT(a[0], ::testing::StartsWith("O arquivo não pode ser importado:"));
    EXPECT_THAT(a[0], ::testing::HasSubstr("12,3,4"));
    EXPECT_THAT(a[0], ::testing::HasSubstr("Nenhuma linha foi importada."));
    EXPECT_EQ(grade(f).ListCount(), 0);
    f.USBtn_Click(1);
    EXPECT_THAT(avisos(), ::testing::ElementsAre(::testing::HasSubstr("Escolha o arquivo do extrato")));
    EXPECT_EQ(contar("tbl_financeiro"), 0);
    EXPECT_EQ(contar("tbl_importacao_chaves"), 0);
    // A file that cannot be read, and a cancelled dialog: nothing either.
    EXPECT_FALSE(f.AbrirArquivo((pasta_ / "nao-existe.ofx").string()));
    EXPECT_THAT(avisos(), ::testing::ElementsAre(::testing::StartsWith("Não foi possível ler o arquivo:")));
    proximo_arquivo_.clear();
    f.USBtn_Click(0);
    EXPECT_TRUE(avisos().empty());
}

TEST_F(TelasImportacao, FilesOfAnotherKindAreNamedNeverMappedAndWhatAFileLeavesOutIsSaid) {
    int mapeamentos = 0;
    FImportarExtrato::PedirMapeamentoHook = [&](const std::string&, const std::optional<extrato::Mapeamento>&) {
        ++mapeamentos;
        return std::optional<extrato::Mapeamento>{};
    };
    struct Caso {
        const char* nome;
        std::string conteudo, tipo;
    };
    const std::vector<Caso> casos = {
        {"extrato.pdf", "%PDF-1.4\n1 0 obj << /Type /Page >> endobj\nData;Valor;Historico\n", "um PDF"},
        {"extrato.xlsx", std::string("PK\x03\x04", 4) + "[Content_Types].xml xl/worksheets/sheet1.xml", "uma planilha"},
        {"extrato.html", "<!DOCTYPE html><html><body><table><tr><td>05/03/2024</td></tr></table></body></html>",
         "uma página HTML"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        FImportarExtrato& f = abrir(arquivo(c.nome, c.conteudo));
        const auto a = avisos();
        ASSERT_EQ(a.size(), 1u);
        EXPECT_THAT(a[0], ::testing::HasSubstr("Este arquivo é " + c.tipo +
                                               ": exporte o extrato em OFX ou CSV no site do banco."));
        // Its columns are never offered to map.
        EXPECT_FALSE(ctl<pelisk::USButton>(f, "USBtn", 5).Enabled());
        f.USBtn_Click(5);
        EXPECT_EQ(mapeamentos, 0);
        EXPECT_EQ(grade(f).ListCount(), 0);
    }
    // A statement saved as UTF-16 (a spreadsheet's "Texto Unicode"): named, with the way to
    // import it, never mapped.
    {
        std::string unicode("\xFF\xFE", 2);
        for (char c : std::string("Data;Valor;Historico\r\n05/03/2024;-10,00;Padaria\r\n")) unicode += std::string{c, '\0'};
        FImportarExtrato& f = abrir(arquivo("extrato_unicode.csv", unicode));
        const auto a = avisos();
        ASSERT_EQ(a.size(), 1u);
        EXPECT_THAT(a[0], ::testing::HasSubstr("Este arquivo está em UTF-16: salve-o como UTF-8"));
        EXPECT_FALSE(ctl<pelisk::USButton>(f, "USBtn", 5).Enabled());
        EXPECT_EQ(mapeamentos, 0);
        EXPECT_EQ(grade(f).ListCount(), 0);
    }
    // A bank's OFX whose balance is empty: its lines are read, and the window says the balance is missing.
    std::string sem_saldo = Ofx;
    sem_saldo.replace(sem_saldo.find("<BALAMT>1034.41"), 15, "<BALAMT>");
    FImportarExtrato& f = abrir(arquivo("sem_saldo.ofx", sem_saldo));
    EXPECT_TRUE(avisos().empty());
    EXPECT_EQ(grade(f).ListCount(), 3);
    EXPECT_THAT(legenda(f, "lblSituacao"), ::testing::HasSubstr("O arquivo não informa o saldo do extrato."));
    EXPECT_FALSE(ctl<pelisk::USButton>(f, "USBtn", 5).Enabled());
    // A CSV's columns are offered.
    FImportarExtrato::PedirContaHook = [](const FContaExtrato::Pergunta&) { return 4; };
    abrir(arquivo("nubank.csv", "Data,Valor,Identificador,Descrição\r\n15/05/2024,-20.00,n1,Padaria\r\n"));
    EXPECT_TRUE(avisos().empty());
    EXPECT_TRUE(ctl<pelisk::USButton>(f, "USBtn", 5).Enabled());
}

TEST_F(TelasImportacao, ACsvOfNoKnownBankIsReadThroughTheMappingRememberedForItsAccount) {
    const std::string csv = "Quando;Quanto;O que\r\n05/03/2024;-1.234,56;Aluguel março\r\n06/03/2024;10,00;Estorno\r\n";
    // The file names no account: asked once, the answer kept for its layout.
    int perguntas = 0;
    FImportarExtrato::PedirContaHook = [&](const FContaExtrato::Pergunta& p) {
        ++perguntas;
        EXPECT_EQ(p.proposta, 0) << "nothing chosen beforehand";
        return ContaCaixa;
    };
    int pedidos = 0;
    FImportarExtrato::PedirMapeamentoHook = [&](const std::string& bytes, const std::optional<extrato::Mapeamento>& atual) {
        ++pedidos;
        EXPECT_FALSE(atual);
        EXPECT_EQ(bytes.substr(0, 6), "Quando");
        extrato::Mapeamento m;
        m.coluna_data = 0;
        m.coluna_valor = 1;
        m.coluna_descricao = 2;
        m.linhas_a_pular = 1;
        return std::optional<extrato::Mapeamento>(m);
    };
    FImportarExtrato& f = abrir(arquivo("outro.csv", csv));
    EXPECT_EQ(pedidos, 1);
    EXPECT_EQ(combo(f, "txtConta").CurrentItemData(), ContaCaixa);
    EXPECT_EQ(coluna(f, 1), (std::vector<std::string>{"Aluguel março", "Estorno"}));
    EXPECT_EQ(coluna(f, 2), (std::vector<std::string>{"-1234,56", "10"}));
    f.USBtn_Click(1);
    auto guardado = importacao::mapeamento(*ConexaoDb, ContaCaixa);
    ASSERT_TRUE(guardado);
    EXPECT_EQ(guardado->coluna_valor, 1);
    EXPECT_EQ(guardado->linhas_a_pular, 1);
    // The same file again reads through the mapping kept: nothing asked, nothing to add.
    f.AbrirArquivo((pasta_ / "outro.csv").string());
    EXPECT_EQ(pedidos, 1);
    EXPECT_EQ(perguntas, 1);
    EXPECT_EQ(coluna(f, 3), (std::vector<std::string>{"Já importado", "Já importado"}));
    // A mapping cancelled leaves the grid empty.
    FImportarExtrato::PedirMapeamentoHook = [](const std::string&, const std::optional<extrato::Mapeamento>&) {
        return std::optional<extrato::Mapeamento>();
    };
    setItemIndexByData(combo(f, "txtConta"), ContaBanco);
    f.AbrirArquivo((pasta_ / "outro.csv").string());
    EXPECT_EQ(grade(f).ListCount(), 0);
}

// A line the review took for a new entry may pay an open row the user picks from the action's
// list (one another line pays is not offered); the save pays it on the line's date, adding no row.
TEST_F(TelasImportacao, ALineMayPayAnOpenRowChosenInItsActionList) {
    sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCON, C_CODCAT, C_MODO_FORMULARIO) VALUES "
        "(20, 1, 4, 2, 1, 0)");
    sql("INSERT INTO tbl_financeiro_comp (C_CODFIN_COMP, C_CODFIN, C_DATA, C_HISTORICO, C_VALOR, C_CONCLUIDO) VALUES "
        "(70, 20, '2024-05-30', 'Conta da padaria', 49.90, 0)");
    FImportarExtrato& f = abrir(arquivo("maio.ofx", Ofx));
    ASSERT_EQ(grade(f).CellText(2, 3), "Novo lançamento") << "30/05 is beyond the review's 4 days";
    grade(f).Row(2);
    auto& acao = combo(f, "txtAcao");
    std::vector<std::string> itens;
    for (std::int32_t i = 0; i < acao.ListCount(); ++i) itens.push_back(acao.Item(i).to_string());
    // Then the transfers with the other accounts, marked by hand.
    EXPECT_EQ(itens, (std::vector<std::string>{"Novo lançamento", "Ignorar", "Pagamento: Conta da padaria (30/05/2024)",
                                               "Transferência de Poupança para Banco",
                                               "Transferência de Poupança para Caixa"}));
    acao.ListIndex(2);
    EXPECT_EQ(grade(f).CellText(2, 3), "Pagamento: Conta da padaria");
    EXPECT_EQ(f.Revisao().linhas[2].parcela, 70);
    // Back to a new entry: it pays nothing.
    acao.ListIndex(0);
    EXPECT_EQ(f.Revisao().linhas[2].parcela, 0);
    EXPECT_EQ(grade(f).CellText(2, 3), "Novo lançamento");
    acao.ListIndex(2);
    f.USBtn_Click(1);
    EXPECT_EQ(linhas("SELECT C_CODFIN_COMP, C_DATA, C_VALOR, C_CONCLUIDO FROM tbl_financeiro_comp WHERE C_CODFIN=20"),
              (Linhas{{"70", "2024-05-15", "49.9", "1"}}));
    EXPECT_EQ(contar("tbl_financeiro_comp"), 3) << "the row paid, the two other lines added";
}

// The mapping form itself: the file's header names the columns; what it says is checked.
TEST_F(TelasImportacao, TheMappingFormListsTheHeaderColumnsAndChecksWhatItIsTold) {
    const std::string csv = "Data;Histórico;Débito;Crédito\r\n05/03/2024;Aluguel;1.234,56;\r\n";
    std::optional<extrato::Mapeamento> lido;
    AoMostrarModal = [&](vb::Form& form) {
        auto& f = static_cast<FMapeamentoExtrato&>(form);
        auto& data = combo(f, "txtData");
        ASSERT_EQ(data.ListCount(), 5);
        EXPECT_EQ(data.Item(1).to_string(), "Coluna 1: Data");
        EXPECT_EQ(data.Item(4).to_string(), "Coluna 4: Crédito");
        EXPECT_EQ(ctl<pelisk::USTextBoxEx>(f, "txtPular").Text(), "1");
        // The header's names propose the columns.
        EXPECT_EQ(data.CurrentItemData(), 1);
        EXPECT_EQ(combo(f, "txtDescricao").CurrentItemData(), 2);
        EXPECT_EQ(combo(f, "txtDebito").CurrentItemData(), 3);
        EXPECT_EQ(combo(f, "txtCredito").CurrentItemData(), 4);
        // What it is told is checked.
        data.ListIndex(0);
        combo(f, "txtCredito").ListIndex(0);
        f.USBtn_Click(0);
        EXPECT_EQ(UltimoBalao().mensagem, "Informe a coluna da data.");
        setItemIndexByData(data, 1);
        f.USBtn_Click(0);
        EXPECT_EQ(UltimoBalao().mensagem, "Informe a coluna do valor, ou as colunas de débito e crédito.");
        setItemIndexByData(combo(f, "txtCredito"), 4);
        setItemIndexByData(combo(f, "txtDescricao"), 2);
        f.USBtn_Click(0);
        EXPECT_FALSE(f.loaded());
    };
    lido = FMapeamentoExtrato::Pedir(csv, std::nullopt);
    ASSERT_TRUE(lido);
    EXPECT_EQ(lido->coluna_data, 0);
    EXPECT_EQ(lido->coluna_valor, -1);
    EXPECT_EQ(lido->coluna_debito, 2);
    EXPECT_EQ(lido->coluna_credito, 3);
    EXPECT_EQ(lido->coluna_descricao, 1);
    EXPECT_EQ(lido->linhas_a_pular, 1);
    EXPECT_EQ(lido->formato_data, "dd/mm/aaaa");
    EXPECT_EQ(lido->separador_decimal, ',');
    // Cancelled: nothing.
    AoMostrarModal = [](vb::Form& form) { static_cast<FMapeamentoExtrato&>(form).USBtn_Click(1); };
    EXPECT_FALSE(FMapeamentoExtrato::Pedir(csv, std::nullopt));
}

// A bank's CSV of no known layout (three title lines, a blank one, then the header with
// separate credit and debit columns) mapped in the form: every column list offers the header's
// fields, "Linhas a pular" refills them at once, and the mapping is remembered for that layout
// and account: the next month's file reads without asking, another account asks.
TEST_F(TelasImportacao, ACsvWithTitleLinesIsMappedInTheFormAndRememberedForItsLayoutAndAccount) {
    const auto extrato = [](const char* periodo, const char* linhas) {
        return std::string("Extrato de conta corrente\r\nAg\xEAncia 0001 Conta 12345-6\r\nPer\xEDodo: ") + periodo +
               "\r\n\r\nData;Lan\xE7" "amento;Dcto.;Cr\xE9" "dito (R$);D\xE9" "bito (R$);Saldo (R$)\r\n" + linhas;
    };
    const std::string maio = extrato("01/05/2024 a 31/05/2024",
                                     "02/05/2024;PIX RECEBIDO - ANA;101;1.234,56;;5.234,56\r\n"
                                     "03/05/2024;PADARIA PAO QUENTE;102;;45,90;5.188,66\r\n");
    const std::string junho = extrato("01/06/2024 a 30/06/2024", "04/06/2024;TARIFA PACOTE;103;;12,00;5.176,66\r\n");
    // The file's account is none of the books': the one answered once.
    int perguntas = 0;
    FImportarExtrato::PedirContaHook = [&](const FContaExtrato::Pergunta&) {
        ++perguntas;
        return ContaBanco;
    };
    int mostrados = 0;
    AoMostrarModal = [&](vb::Form& form) {
        ++mostrados;
        auto& f = static_cast<FMapeamentoExtrato&>(form);
        auto& data = combo(f, "txtData");
        ASSERT_EQ(data.ListCount(), 7);
        EXPECT_EQ(data.Item(2).to_string(), "Coluna 2: Lançamento");
        EXPECT_EQ(data.Item(4).to_string(), "Coluna 4: Crédito (R$)");
        for (const char* nome : {"txtValor", "txtDebito", "txtCredito", "txtDescricao", "txtDocumento"})
            EXPECT_EQ(combo(f, nome).ListCount(), 7) << nome;
        auto& pular = ctl<pelisk::USTextBoxEx>(f, "txtPular");
        EXPECT_EQ(pular.Text(), "5");
        EXPECT_EQ(data.CurrentItemData(), 1);
        EXPECT_EQ(combo(f, "txtDescricao").CurrentItemData(), 2);
        EXPECT_EQ(combo(f, "txtDocumento").CurrentItemData(), 3);
        EXPECT_EQ(combo(f, "txtCredito").CurrentItemData(), 4);
        EXPECT_EQ(combo(f, "txtDebito").CurrentItemData(), 5);
        EXPECT_EQ(combo(f, "txtValor").CurrentItemData(), 0);
        // Another line as the header: its fields at once; back to the header: its fields again.
        pular.Text("1");
        ASSERT_EQ(data.ListCount(), 2);
        EXPECT_EQ(data.Item(1).to_string(), "Coluna 1: Extrato de conta corrente");
        EXPECT_EQ(combo(f, "txtDebito").ListIndex(), 0) << "column 5 is not on that line";
        pular.Text("5");
        ASSERT_EQ(combo(f, "txtDebito").ListCount(), 7);
        setItemIndexByData(combo(f, "txtCredito"), 4);
        setItemIndexByData(combo(f, "txtDebito"), 5);
        setItemIndexByData(combo(f, "txtDescricao"), 2);
        f.USBtn_Click(0);
        EXPECT_FALSE(f.loaded());
    };
    FImportarExtrato& f = abrir(arquivo("maio.csv", maio));
    EXPECT_EQ(mostrados, 1);
    const std::int32_t conta = combo(f, "txtConta").CurrentItemData();
    ASSERT_EQ(f.Revisao().linhas.size(), 2u);
    EXPECT_EQ(f.Revisao().linhas[0].lancamento.valor.scaled, 12345600);
    EXPECT_EQ(f.Revisao().linhas[1].lancamento.valor.scaled, -459000);
    EXPECT_EQ(f.Revisao().linhas[1].lancamento.descricao, "PADARIA PAO QUENTE");
    f.USBtn_Click(1);
    const auto guardado = importacao::mapeamento(*ConexaoDb, conta, junho);
    ASSERT_TRUE(guardado);
    EXPECT_EQ(guardado->linhas_a_pular, 5);
    EXPECT_EQ(guardado->cabecalho, "data;lancamento;dcto.;credito (r$);debito (r$);saldo (r$)");
    // June's file of that layout and account: read through it, nothing asked.
    f.AbrirArquivo(arquivo("junho.csv", junho));
    EXPECT_EQ(mostrados, 1);
    ASSERT_EQ(f.Revisao().linhas.size(), 1u);
    EXPECT_EQ(f.Revisao().linhas[0].lancamento.valor.scaled, -120000);
    EXPECT_EQ(perguntas, 1);
    // Another account has no mapping of that layout.
    EXPECT_FALSE(importacao::mapeamento(*ConexaoDb, conta == ContaBanco ? ContaCaixa : ContaBanco, junho));
}

TEST_F(TelasImportacao, TheBatchListSaysWhenAndFromWhereAndReturnsTheChosenBatchOrNone) {
    std::vector<importacao::Lote> lotes(2);
    lotes[0].codigo = 7;
    lotes[0].data = vb::Date{vb::DateSerial(2024, 6, 3).serial + (14 * 60 + 7) / 1440.0};
    lotes[0].arquivo = "junho.ofx";
    lotes[0].pasta = "/home/ana/Extratos/Itaú";
    lotes[0].linhas = 12;
    lotes[1].codigo = 3;
    lotes[1].arquivo = "maio.ofx";
    AoMostrarModal = [](vb::Form& form) {
        auto& g = ctl<pelisk::USFlexGrid>(form, "GridLotes");
        ASSERT_EQ(g.ListCount(), 2);
        EXPECT_EQ(g.CellText(0, 0), "03/06/2024 14:07");
        EXPECT_EQ(g.CellText(0, 1), "junho.ofx");
        EXPECT_EQ(g.CellText(0, 2), "/home/ana/Extratos/Itaú");
        EXPECT_EQ(g.CellText(0, 3), "12");
        g.Row(1);
        static_cast<FDesfazerImportacao&>(form).USBtn_Click(0);
    };
    EXPECT_EQ(FDesfazerImportacao::Escolher(lotes), 3);
    AoMostrarModal = [](vb::Form& form) { static_cast<FDesfazerImportacao&>(form).USBtn_Click(1); };
    EXPECT_EQ(FDesfazerImportacao::Escolher(lotes), 0);
}

// The bakery typed paid ten days before the bank took it was stored again; from the batches'
// list, "Casar linha": the bakery's line offers the typed bakery, "Casar" makes the line it (one
// bakery left, the line's key on it) and the import's window reads the books again.
TEST_F(TelasImportacao, ALineOfASavedBatchIsMatchedFromTheBatchesList) {
    sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCAT) VALUES (90, 1, 4, " + std::to_string(CatAluguel) +
        ")");
    sql("INSERT INTO tbl_financeiro_comp (C_CODFIN_COMP, C_CODFIN, C_DATA, C_HISTORICO, C_VALOR, C_CONCLUIDO) VALUES "
        "(90, 90, '2024-05-05', 'Padaria', 49.90, 1)");
    FImportarExtrato& f = abrir(arquivo("maio.ofx", Ofx));
    ASSERT_EQ(combo(f, "txtConta").CurrentItemData(), ContaPoupanca);
    f.USBtn_Click(1);
    ASSERT_EQ(contar("tbl_financeiro_comp"), 4);
    const int antes = inicializar_;
    std::vector<std::string> linhas_vistas, candidatas_vistas;
    AoMostrarModal = [&](vb::Form& form) {
        if (form.Name() == "FDesfazerImportacao") {
            static_cast<FDesfazerImportacao&>(form).USBtn_Click(2);
            static_cast<FDesfazerImportacao&>(form).USBtn_Click(1);
            return;
        }
        auto& c = static_cast<FCasarImportacao&>(form);
        auto& g = ctl<pelisk::USFlexGrid>(form, "GridLinhas");
        for (std::int32_t r = 0; r < g.ListCount(); ++r) linhas_vistas.push_back(g.CellText(r, 1));
        for (std::int32_t r = 0; r < g.ListCount(); ++r)
            if (g.CellText(r, 1) == "Padaria Pao Quente") g.Row(r);
        auto& k = ctl<pelisk::USFlexGrid>(form, "GridCandidatas");
        for (std::int32_t r = 0; r < k.ListCount(); ++r)
            candidatas_vistas.push_back(k.CellText(r, 0) + " " + k.CellText(r, 1) + " " + k.CellText(r, 3));
        c.USBtn_Click(0);
        EXPECT_TRUE(c.Casou());
        EXPECT_EQ(c.Linhas().size(), 2u);
        c.USBtn_Click(1);
    };
    f.USBtn_Click(2);
    EXPECT_EQ(linhas_vistas, (std::vector<std::string>{"Pix enviado - Maria Souza", "Salario empresa", "Padaria Pao Quente"}));
    EXPECT_EQ(candidatas_vistas, (std::vector<std::string>{"05/05/2024 Padaria Pago"}));
    EXPECT_EQ(contar("tbl_financeiro_comp"), 3);
    EXPECT_EQ(importacao::testing::valor(*ConexaoDb, "SELECT CONCAT(C_ACAO, ' ', C_CRIADO) FROM tbl_importacao_chaves WHERE C_CODFIN_COMP = 90"), "5 0");
    EXPECT_EQ(importacao::testing::valor(*ConexaoDb, "SELECT COUNT(*) FROM tbl_importacao_lotes"), "1") << "the batch stays: only a line was matched";
    EXPECT_GT(inicializar_, antes) << "the main window's figures were not read again";
    EXPECT_EQ(f.Revisao().linhas[2].acao, Acao::JaImportado);
}

TEST_F(TelasImportacao, TheRulesRegisterAddsChangesAndDeletesRules) {
    AoMostrarModal = [&](vb::Form& form) {
        auto& f = static_cast<FRegrasImportacao&>(form);
        auto& texto = ctl<pelisk::USTextBoxEx>(f, "txtTexto");
        // Without a text, or with neither contact nor category: refused at the field.
        f.USBtn_Click(1);
        EXPECT_EQ(UltimoBalao().mensagem, "Informe o texto procurado na descrição.");
        texto.Text("PADARIA");
        f.USBtn_Click(1);
        EXPECT_EQ(UltimoBalao().mensagem,
                  "Informe o contato ou a categoria que a regra dá às linhas, a conta com que elas são transferências "
                  "ou as etiquetas dos lançamentos.");
        setItemIndexByData(combo(f, "txtContato"), Fornecedor);
        combo(f, "txtTipo").ListIndex(1);
        f.USBtn_Click(1);
        ASSERT_EQ(f.Regras().size(), 1u);
        auto& g = ctl<pelisk::USFlexGrid>(f, "GridRegras");
        EXPECT_EQ(g.CellText(0, 0), "PADARIA");
        EXPECT_EQ(g.CellText(0, 1), "Começa com");
        EXPECT_EQ(g.CellText(0, 2), "Fornecedor Dois");
        // Changed: the same rule.
        setItemIndexByData(combo(f, "txtCategoria"), CatAluguel);
        f.USBtn_Click(1);
        ASSERT_EQ(f.Regras().size(), 1u);
        EXPECT_EQ(g.CellText(0, 3), "Aluguel");
        // A new one, then the first selected and deleted.
        f.USBtn_Click(0);
        texto.Text("Pix enviado - Maria");
        setItemIndexByData(combo(f, "txtCategoria"), CatSalario);
        f.USBtn_Click(1);
        ASSERT_EQ(f.Regras().size(), 2u);
        // A text another rule has: said at the field, the typing kept, the program going on.
        f.USBtn_Click(0);
        texto.Text("padaria");
        combo(f, "txtTipo").ListIndex(1);
        setItemIndexByData(combo(f, "txtCategoria"), CatSalario);
        f.USBtn_Click(1);
        EXPECT_EQ(UltimoBalao().mensagem, "Já existe uma regra com este texto.");
        EXPECT_EQ(finais_, 0);
        EXPECT_EQ(texto.Text(), "padaria");
        ASSERT_EQ(f.Regras().size(), 2u);
        // Another rule chosen over the refused typing: asked about first; Não drops it.
        respostas_[PerguntaSalvarAlteracoes] = vb::vbNo;
        avisos();
        for (std::int32_t r = 0; r < g.ListCount(); ++r)
            if (g.CellText(r, 0) == "PADARIA") g.Row(r);
        EXPECT_EQ(avisos(), std::vector<std::string>{PerguntaSalvarAlteracoes});
        EXPECT_EQ(texto.Text(), "PADARIA");
        f.USBtn_Click(2);
        ASSERT_EQ(f.Regras().size(), 1u);
        EXPECT_EQ(g.CellText(0, 0), "Pix enviado - Maria");
        // A rule that says the line is a transfer with another account of the person's.
        f.USBtn_Click(0);
        texto.Text("APLICACAO AUTOMATICA");
        setItemIndexByData(combo(f, "txtContaTransf"), ContaPoupanca);
        f.USBtn_Click(1);
        ASSERT_EQ(f.Regras().size(), 2u);
        EXPECT_EQ(g.CellText(0, 4), "Poupança");
        // A rule that only tags the entries made of its lines; the tags read back when it is chosen.
        f.USBtn_Click(0);
        texto.Text("UBER");
        ctl<pelisk::USTextBoxEx>(f, "txtEtiquetas").Text(" transporte,, Viagem-2027 ");
        f.USBtn_Click(1);
        ASSERT_EQ(f.Regras().size(), 3u);
        f.USBtn_Click(0);
        EXPECT_EQ(ctl<pelisk::USTextBoxEx>(f, "txtEtiquetas").Text(), "");
        for (const char* escolhida : {"Pix enviado - Maria", "UBER"})
            for (std::int32_t r = 0; r < g.ListCount(); ++r)
                if (g.CellText(r, 0) == escolhida) g.Row(r);
        EXPECT_EQ(ctl<pelisk::USTextBoxEx>(f, "txtEtiquetas").Text(), "transporte, Viagem-2027");
        // The days apart a line and a row may be, kept as soon as chosen.
        EXPECT_EQ(combo(f, "txtTolerancia").Item(combo(f, "txtTolerancia").ListIndex()).to_string(), "Até 3 dias de diferença");
        setItemIndexByData(combo(f, "txtTolerancia"), 5);
        EXPECT_EQ(importacao::tolerancia_dias(*ConexaoDb), 5);
    };
    FRegrasImportacao::Mostrar();
    EXPECT_EQ(linhas("SELECT C_TEXTO, C_COMECA_COM, IFNULL(C_CODCON,0), IFNULL(C_CODCAT,0), IFNULL(C_CODCTA,0), "
                     "C_ETIQUETAS FROM tbl_importacao_regras ORDER BY C_TEXTO"),
              (Linhas{{"APLICACAO AUTOMATICA", "0", "0", "0", "4", ""},
                      {"Pix enviado - Maria", "0", "0", "2", "0", ""},
                      {"UBER", "0", "0", "0", "0", "transporte, Viagem-2027"}}));
}

// A file dropped on the main window: the first statement among the files opens in the import
// form; files that are none are refused with a message.
TEST_F(TelasImportacao, FilesDroppedOnTheMainWindowOpenTheStatementAmongThem) {
    InstalarPrincipal();
    servicos().InicializarFuncoes = [this] { ++inicializar_; };
    const std::string ofx = arquivo("SOLTO.OFX", Ofx), txt = arquivo("nota.txt", "x");
    ASSERT_TRUE(telas().ImportarExtrato);
    telas().ImportarExtrato({txt}, nullptr);
    EXPECT_THAT(avisos(), ::testing::ElementsAre(::testing::HasSubstr("Apenas arquivos de extrato")));
    EXPECT_FALSE(TelaCarregada("FImportarExtrato"));
    telas().ImportarExtrato({txt, ofx}, nullptr);
    ASSERT_TRUE(TelaCarregada("FImportarExtrato"));
    EXPECT_EQ(grade(*FImportarExtrato::Instancia()).ListCount(), 3);
    EXPECT_EQ(ctl<pelisk::USTextBoxEx>(*FImportarExtrato::Instancia(), "txtArquivo").Text(), ofx);
}

// A Nubank account's export names no account.
constexpr const char* Nubank =
    "Data,Valor,Identificador,Descrição\r\n"
    "14/05/2024,-25.50,0b0c7a55-1111-4c54-81fe-f7202ba2b9ae,Compra cartão débito - Padaria São João\r\n"
    "16/05/2024,300.00,0b0c7a55-2222-44f9-a353-5475a73588fe,Transferência recebida pelo Pix - MARIA OLIVEIRA\r\n";

// The statement of another account (Itaú, 99999-9) the books do not have.
std::string ofx_de_outra_conta() {
    std::string s = Ofx;
    s.replace(s.find("<ACCTID>12345-6"), 15, "<ACCTID>99999-9");
    return s;
}

std::string texto_de(vb::Form& f, const char* label) { return ctl<vb::Label>(f, label).Caption(); }

// The account by every road: the box, the save's question and where the batch goes are one
// value whatever changed the box and however fast; the file's own account wins over a change
// made while it was read; another account than the file's is saved there only after a question
// naming both.
TEST_F(TelasImportacao, TheBoxTheQuestionAndTheBatchTakeOneAccountOnEveryRoad) {
    // Changed by the person while the file was read: the file's own account is shown. The
    // reading waits for the change: a small file is read before the window looks otherwise.
    bool mudou = false;
    auto solta = std::make_shared<std::atomic<bool>>(false);
    FImportarExtrato::AntesDeLerHook = [solta] {
        while (!*solta) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    FImportarExtrato::DuranteLeituraHook = [&, solta](FImportarExtrato& f) {
        if (mudou) return;
        mudou = true;
        setItemIndexByData(combo(f, "txtConta"), ContaBanco);
        *solta = true;
    };
    FImportarExtrato& f = abrir(arquivo("maio.ofx", Ofx));
    EXPECT_TRUE(mudou);
    EXPECT_EQ(f.Conta(), ContaPoupanca);
    EXPECT_EQ(combo(f, "txtConta").CurrentItemData(), ContaPoupanca);
    EXPECT_EQ(f.Revisao().conta, ContaPoupanca);
    // Three quick changes: the grid holds the file's three lines once, reviewed for the last.
    for (std::int32_t c : {ContaBanco, ContaCaixa, ContaBanco, ContaCaixa}) setItemIndexByData(combo(f, "txtConta"), c);
    EXPECT_EQ(grade(f).ListCount(), 3);
    EXPECT_EQ(f.Conta(), ContaCaixa);
    EXPECT_EQ(f.Revisao().conta, ContaCaixa);
    EXPECT_EQ(texto_de(f, "lblSituacao"), "O arquivo é da conta Poupança. 3 linhas para importar.");
    avisos();
    // Saved where the box shows, after the question naming both: "Não" saves nothing.
    respostas_["mas está escolhida a conta Caixa"] = vb::vbNo;
    f.USBtn_Click(1);
    auto a = avisos();
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0], "O extrato é da conta Poupança (banco 341 (Itaú Unibanco), agência 0001, conta 12345-6), mas está "
                    "escolhida a conta Caixa.\r\n\r\nDeseja importar o extrato na conta Caixa?");
    EXPECT_EQ(contar("tbl_financeiro"), 0);
    respostas_.clear();
    f.USBtn_Click(1);
    EXPECT_EQ(avisos(), (std::vector<std::string>{a[0],
                                                  "Uma linha nova propõe um contato que não está cadastrado: Maria Souza.\r\n"
                                                  "\r\nDeseja cadastrá-lo? Respondendo Não, essas linhas ficam sem contato.",
                                                  "Confirma a importação de 3 linhas do extrato para a conta Caixa?",
                                                  "Extrato importado com sucesso."}));
    EXPECT_EQ(linhas("SELECT DISTINCT C_CODCTA FROM tbl_financeiro"), (Linhas{{"2"}}));
    EXPECT_EQ(linhas("SELECT DISTINCT C_CODCTA FROM tbl_importacao_lotes"), (Linhas{{"2"}}));
    // Back on its own account the file asks nothing more.
    setItemIndexByData(combo(f, "txtConta"), ContaPoupanca);
    f.USBtn_Click(1);
    EXPECT_EQ(avisos(), (std::vector<std::string>{"Confirma a importação de 3 linhas do extrato para a conta Poupança?",
                                                  "Extrato importado com sucesso."}));
}

// Thousands of files handed over during a review, a few at a time as the main window takes
// them: each wait their turn, and what tells the person so names the first few and counts the
// others, however many wait.
TEST_F(TelasImportacao, ThousandsOfFilesHandedOverWaitAndAreCountedNotListed) {
    FImportarExtrato& f = abrir(arquivo("maio.ofx", Ofx));
    ASSERT_EQ(f.Revisao().linhas.size(), 3u);
    std::vector<std::string> muitos;
    for (int i = 0; i < 5000; ++i) muitos.push_back((pasta_ / ("extrato " + std::to_string(i) + ".ofx")).string());
    for (std::size_t de = 0; de < muitos.size(); de += 500)
        FImportarExtrato::Mostrar(nullptr, std::vector<std::string>(muitos.begin() + de, muitos.begin() + de + 500));
    EXPECT_EQ(f.Fila(), std::deque<std::string>(muitos.begin(), muitos.end()));
    EXPECT_EQ(f.Revisao().arquivo, "maio.ofx");
    EXPECT_EQ(UltimoBalao().mensagem, "Há uma revisão em andamento. Os extratos extrato 0.ofx, extrato 1.ofx e mais 4.998 "
                                      "foram postos na fila e serão abertos depois que este for salvo.");
    EXPECT_NE(texto_de(f, "lblSituacao").find("Na fila: extrato 0.ofx, extrato 1.ofx e mais 4.998."), std::string::npos);
}

// Files handed over (a drop, second starts) while a review is under way wait their turn and open
// one after the other as each is saved; a file that names no account asks which once, and the
// next of its layout goes there without asking; a re-import is said in words.
TEST_F(TelasImportacao, FilesHandedOverDuringAReviewWaitTheirTurnAndALayoutNamingNoAccountAsksOnce) {
    FImportarExtrato& f = abrir(arquivo("maio.ofx", Ofx));
    ASSERT_EQ(f.Revisao().linhas.size(), 3u);
    const std::string nubank = arquivo("Nubank_2024-05.csv", Nubank);
    const std::string de_novo = (pasta_ / "maio.ofx").string();
    FImportarExtrato::Mostrar(nullptr, std::vector<std::string>{nubank, de_novo});
    EXPECT_EQ(f.Fila(), (std::deque<std::string>{nubank, de_novo}));
    EXPECT_EQ(f.Revisao().arquivo, "maio.ofx") << "the review under way stays";
    EXPECT_EQ(f.Revisao().linhas.size(), 3u);
    EXPECT_EQ(UltimoBalao().mensagem, "Há uma revisão em andamento. Os extratos Nubank_2024-05.csv, maio.ofx foram "
                                      "postos na fila e serão abertos depois que este for salvo.");
    EXPECT_NE(texto_de(f, "lblSituacao").find("Na fila: Nubank_2024-05.csv, maio.ofx."), std::string::npos);

    int perguntas = 0;
    std::string pergunta;
    FImportarExtrato::PedirContaHook = [&](const FContaExtrato::Pergunta& p) {
        ++perguntas;
        pergunta = p.texto;
        return ContaBanco;
    };
    f.USBtn_Click(1);
    // Saved; the Nubank file opened: asked once, on Banco.
    EXPECT_EQ(contar("tbl_importacao_lotes"), 1);
    EXPECT_EQ(perguntas, 1);
    EXPECT_NE(pergunta.find("Nubank_2024-05.csv (Nubank conta) não informa de que conta é"), std::string::npos) << pergunta;
    EXPECT_EQ(f.Revisao().arquivo, "Nubank_2024-05.csv");
    EXPECT_EQ(f.Conta(), ContaBanco);
    EXPECT_EQ(combo(f, "txtConta").CurrentItemData(), ContaBanco);
    EXPECT_EQ(f.Fila().size(), 1u);
    avisos();
    f.USBtn_Click(1);
    const std::vector<std::string> vistos = avisos();
    ASSERT_GE(vistos.size(), 2u);
    EXPECT_THAT(vistos[0], ::testing::StartsWith("Uma linha nova propõe um contato que não está cadastrado: MARIA OLIVEIRA."));
    EXPECT_EQ(vistos[1], "Confirma a importação de 2 linhas do extrato para a conta Banco?\r\n\r\nO arquivo (Nubank "
                         "conta) não traz a conta de que é: confira se ele é mesmo da conta Banco.")
        << "a file without its account is told as such before the save";
    EXPECT_EQ(linhas("SELECT C_CODCTA, COUNT(*) FROM tbl_financeiro GROUP BY C_CODCTA ORDER BY 1"),
              (Linhas{{"1", "2"}, {"4", "3"}}));
    // The May OFX again: imported already, said so.
    EXPECT_TRUE(f.Fila().empty());
    EXPECT_EQ(f.Revisao().arquivo, "maio.ofx");
    EXPECT_EQ(texto_de(f, "lblSituacao"), "Já importado: 3 linhas; nada novo.");
    // The Nubank layout again: its account without a question.
    f.AbrirArquivo(nubank);
    EXPECT_EQ(perguntas, 1);
    EXPECT_EQ(f.Conta(), ContaBanco);
    EXPECT_EQ(coluna(f, 3), (std::vector<std::string>{"Já importado", "Já importado"}));
}

// The account answered for a layout that names none is kept with the batch it was saved in:
// the question chooses nothing beforehand (not the last file's account), a one-off account
// chosen in the box replaces the answer only when the person says so, undoing a batch gives
// the answer back as the batches left say, and two accounts of one bank are asked for each file.
TEST_F(TelasImportacao, TheLayoutsAnswerIsKeptWithItsBatchNeverReplacedSilentlyAndGivenBackByTheUndo) {
    const std::string layout = "Nubank conta|A|||";
    auto nubank = [&](int n) {
        const std::string d = std::to_string(10 + n);
        return arquivo("Nubank_" + d + ".csv", "Data,Valor,Identificador,Descrição\r\n" + d + "/05/2024,-" + d +
                                                   ".00,0b0c7a55-" + d + "00-4c54-81fe-f7202ba2b9ae,Padaria " + d + "\r\n");
    };
    std::vector<FContaExtrato::Pergunta> perguntas;
    FImportarExtrato::PedirContaHook = [&](const FContaExtrato::Pergunta& p) {
        perguntas.push_back(p);
        return ContaBanco;
    };
    // The OFX of the savings account first: its account stays in the box.
    FImportarExtrato& f = abrir(arquivo("maio.ofx", Ofx));
    ASSERT_EQ(f.Conta(), ContaPoupanca);
    f.AbrirArquivo(nubank(1));
    ASSERT_EQ(perguntas.size(), 1u);
    EXPECT_EQ(perguntas[0].proposta, 0) << "Enter alone would put the file in the last file's account";
    f.USBtn_Click(1);
    const auto lote_de = [&](const std::string& arquivo) {
        return linhas("SELECT C_CODLOTE FROM tbl_importacao_lotes WHERE C_ARQUIVO = '" + arquivo + "'").at(0).at(0);
    };
    const std::string primeiro = lote_de("Nubank_11.csv");
    EXPECT_EQ(importacao::conta_lembrada(*ConexaoDb, layout), ContaBanco);

    // Another file of the layout, put in Caixa this once: the answer stays Banco.
    f.AbrirArquivo(nubank(2));
    EXPECT_EQ(perguntas.size(), 1u);
    EXPECT_EQ(f.Conta(), ContaBanco);
    setItemIndexByData(combo(f, "txtConta"), ContaCaixa);
    ASSERT_EQ(f.Conta(), ContaCaixa);
    avisos();
    respostas_["vêm sendo importados na conta Banco"] = vb::vbNo;
    f.USBtn_Click(1);
    EXPECT_EQ(avisos(), (std::vector<std::string>{
                            "Os extratos deste tipo (Nubank conta) vêm sendo importados na conta Banco.\r\n\r\nDeseja que "
                            "os próximos sejam propostos na conta Caixa? Respondendo Não, só este vai para ela.",
                            "Confirma a importação de 1 linha do extrato para a conta Caixa?\r\n\r\nO arquivo (Nubank "
                            "conta) não traz a conta de que é: confira se ele é mesmo da conta Caixa.",
                            "Extrato importado com sucesso."}));
    EXPECT_EQ(importacao::conta_lembrada(*ConexaoDb, layout), ContaBanco);
    // Said yes to: Caixa from now on, until that batch is undone.
    f.AbrirArquivo(nubank(3));
    EXPECT_EQ(f.Conta(), ContaBanco);
    setItemIndexByData(combo(f, "txtConta"), ContaCaixa);
    respostas_.erase("vêm sendo importados na conta Banco");
    f.USBtn_Click(1);
    EXPECT_EQ(importacao::conta_lembrada(*ConexaoDb, layout), ContaCaixa);
    importacao::desfazer(*ConexaoDb, std::stoll(lote_de("Nubank_13.csv")));
    EXPECT_EQ(importacao::conta_lembrada(*ConexaoDb, layout), ContaBanco);
    f.AbrirArquivo(nubank(4));
    EXPECT_EQ(perguntas.size(), 1u);
    EXPECT_EQ(f.Conta(), ContaBanco);
    // The batch that gave the answer undone: the next file is asked for again.
    importacao::desfazer(*ConexaoDb, std::stoll(primeiro));
    EXPECT_EQ(importacao::conta_lembrada(*ConexaoDb, layout), 0);
    f.AbrirArquivo(nubank(5));
    EXPECT_EQ(perguntas.size(), 2u);
    f.USBtn_Click(1);
    EXPECT_EQ(importacao::conta_lembrada(*ConexaoDb, layout), ContaBanco);

    // Banco and Caixa both of one bank: each file of the layout is asked for, nothing chosen.
    sql("UPDATE tbl_contas SET C_CODBAN = 260 WHERE C_CODCTA IN (1, 2)");
    f.AbrirArquivo(nubank(6));
    ASSERT_EQ(perguntas.size(), 3u);
    EXPECT_EQ(perguntas[2].proposta, 0);
    EXPECT_THAT(perguntas[2].texto, ::testing::HasSubstr("há mais de uma conta do mesmo banco: o último extrato deste tipo foi importado na conta Banco."));
}

// With no user registered, the PIX between the person's two accounts pairs once the person says
// the name it gives is theirs: asked once, when the review finds lines it would pair.
TEST_F(TelasImportacao, OwnTransfersWithNoUserAskTheHoldersNameOnceAndThenPair) {
    sql("DELETE FROM tbl_usuarios");
    sql("UPDATE tbl_contas SET C_NOME_IMPRESSO_CARTAO = ''");
    FImportarExtrato& f = abrir(arquivo("maio.ofx", Ofx));
    ASSERT_EQ(f.Conta(), ContaPoupanca);
    respostas_["propõe um contato"] = vb::vbNo;
    f.USBtn_Click(1);
    ASSERT_NE(f.UltimoLote(), 0);
    FImportarExtrato::PedirContaHook = [](const FContaExtrato::Pergunta&) { return ContaBanco; };
    const std::string nubank = arquivo("Nubank_maio.csv", "Data,Valor,Identificador,Descrição\r\n10/05/2024,150.25,"
                                                          "0b0c7a55-3333-4c54-81fe-f7202ba2b9ae,Transferência recebida "
                                                          "pelo Pix - MARIA SOUZA\r\n");
    avisos();
    f.AbrirArquivo(nubank);
    EXPECT_EQ(avisos(), (std::vector<std::string>{
                            "Este extrato tem 1 linha que seria transferência entre suas contas, em nome de MARIA SOUZA, se "
                            "este for o seu nome (o titular das contas).\r\n\r\nMARIA SOUZA é você? A resposta fica "
                            "guardada e não será perguntada de novo."}));
    ASSERT_EQ(f.Revisao().linhas.size(), 1u);
    EXPECT_EQ(f.Revisao().linhas[0].acao, Acao::Transferencia);
    EXPECT_EQ(f.Revisao().linhas[0].conta_par, ContaPoupanca);
    f.AbrirArquivo(nubank);
    EXPECT_TRUE(avisos().empty()) << "asked once";
    EXPECT_EQ(f.Revisao().linhas[0].acao, Acao::Transferencia);
    f.USBtn_Click(1);
    EXPECT_EQ(linhas("SELECT C_TIPO, C_CODCTA, IFNULL(C_CODCTA_DEST, 0) FROM tbl_financeiro WHERE C_TIPO = 2"),
              (Linhas{{"2", "4", "1"}}));
}

// A line marked by hand as a transfer with another account chosen in its action list: saved as
// one transfer from the account the money left.
TEST_F(TelasImportacao, ALineIsMarkedByHandAsATransferWithTheAccountChosen) {
    FImportarExtrato& f = abrir(arquivo("maio.ofx", Ofx));
    ASSERT_EQ(f.Conta(), ContaPoupanca);
    grade(f).Row(2);
    auto& acao = combo(f, "txtAcao");
    std::vector<std::string> itens;
    for (std::int32_t k = 0; k < acao.ListCount(); ++k) itens.push_back(acao.Item(k).to_string());
    EXPECT_THAT(itens, ::testing::IsSupersetOf({"Transferência de Poupança para Banco", "Transferência de Poupança para Caixa"}));
    EXPECT_THAT(itens, ::testing::Not(::testing::Contains(::testing::HasSubstr("para Poupança"))));
    const auto it = std::find(itens.begin(), itens.end(), "Transferência de Poupança para Caixa");
    ASSERT_NE(it, itens.end());
    acao.ListIndex(static_cast<std::int32_t>(it - itens.begin()));
    EXPECT_EQ(f.Revisao().linhas[2].acao, Acao::Transferencia);
    EXPECT_EQ(f.Revisao().linhas[2].conta_par, ContaCaixa);
    EXPECT_EQ(grade(f).CellText(2, 3), "Transferência de Poupança para Caixa");
    respostas_["propõe um contato"] = vb::vbNo;
    f.USBtn_Click(1);
    EXPECT_EQ(linhas("SELECT f.C_TIPO, f.C_CODCTA, IFNULL(f.C_CODCTA_DEST, 0), p.C_VALOR FROM tbl_financeiro f JOIN "
                     "tbl_financeiro_comp p ON p.C_CODFIN = f.C_CODFIN WHERE f.C_TIPO = 2"),
              (Linhas{{"2", "4", "2", "49.9"}}));
}

// The new contacts the lines propose are asked about once before the save, all together; a
// contact refused on its line is not asked for.
TEST_F(TelasImportacao, TheNewContactsTheLinesProposeAreAskedForBeforeTheSave) {
    std::string ofx = Ofx;
    ofx.replace(ofx.find("Padaria Pao Quente"), 18, "Pix enviado - JOAO PEREIRA");
    FImportarExtrato& f = abrir(arquivo("maio.ofx", ofx));
    EXPECT_EQ(grade(f).CellText(0, 4), "Maria Souza (criar?)");
    EXPECT_EQ(grade(f).CellText(2, 4), "JOAO PEREIRA (criar?)");
    avisos();
    f.USBtn_Click(1);
    const std::vector<std::string> vistos = avisos();
    ASSERT_FALSE(vistos.empty());
    EXPECT_EQ(vistos[0], "As linhas novas propõem contatos que não estão cadastrados: Maria Souza e JOAO PEREIRA.\r\n\r\n"
                         "Deseja cadastrá-los? Respondendo Não, essas linhas ficam sem contato.");
    EXPECT_EQ(linhas("SELECT c.C_NOME FROM tbl_financeiro f JOIN tbl_contatos c ON c.C_CODCON = f.C_CODCON ORDER BY 1"),
              (Linhas{{"JOAO PEREIRA"}, {"Maria Souza"}}));
}

// A CSV of no known bank reads through the mapping made on its header for another account, when
// the box shows the account of the file before: the columns are not asked again.
TEST_F(TelasImportacao, ACsvsMappingIsFoundWhateverAccountTheBoxShows) {
    const std::string csv = "Quando;Quanto;O que\r\n05/03/2024;-1.234,56;Aluguel março\r\n";
    int pedidos = 0;
    FImportarExtrato::PedirMapeamentoHook = [&](const std::string& bytes, const std::optional<extrato::Mapeamento>&) {
        ++pedidos;
        extrato::Mapeamento m;
        m.coluna_data = 0;
        m.coluna_valor = 1;
        m.coluna_descricao = 2;
        m.linhas_a_pular = 1;
        // Made on the file's header line, as the mapping's window makes it.
        m.cabecalho = extrato::cabecalho_de(bytes, m);
        return std::optional<extrato::Mapeamento>(m);
    };
    FImportarExtrato::PedirContaHook = [](const FContaExtrato::Pergunta&) { return ContaCaixa; };
    FImportarExtrato& f = abrir(arquivo("outro.csv", csv));
    ASSERT_EQ(pedidos, 1);
    f.USBtn_Click(1);
    // The May OFX of the savings account, then another CSV of that layout.
    f.AbrirArquivo(arquivo("maio.ofx", Ofx));
    ASSERT_EQ(f.Conta(), ContaPoupanca);
    f.AbrirArquivo(arquivo("outro_abril.csv", "Quando;Quanto;O que\r\n05/04/2024;-1.234,56;Aluguel abril\r\n"));
    EXPECT_EQ(pedidos, 1) << "the columns were asked again";
    EXPECT_EQ(f.Conta(), ContaCaixa) << "the layout's account";
    EXPECT_EQ(coluna(f, 1), (std::vector<std::string>{"Aluguel abril"}));
}

// A file naming an account the books lack asks which, or to register it with the bank, agency
// and number the file gives; cancelled, nothing is reviewed.
TEST_F(TelasImportacao, AFileNamingAnAccountTheBooksLackAsksWhichOrRegistersIt) {
    FContaExtrato::Pergunta vista;
    FImportarExtrato::PedirContaHook = [&](const FContaExtrato::Pergunta& p) {
        vista = p;
        return 0;
    };
    const std::string outra = arquivo("itau.ofx", ofx_de_outra_conta());
    FImportarExtrato& f = abrir(outra);
    EXPECT_EQ(vista.texto, "O extrato itau.ofx é da conta banco 341 (Itaú Unibanco), agência 0001, conta 99999-9, que não "
                           "está cadastrada.\r\n\r\nEscolha em que conta ele será importado, ou cadastre a conta.");
    EXPECT_EQ(vista.banco, 341);
    EXPECT_EQ(vista.agencia, "0001");
    EXPECT_EQ(vista.numero, "99999-9");
    EXPECT_EQ(f.Conta(), 0);
    EXPECT_EQ(grade(f).ListCount(), 0);
    EXPECT_EQ(UltimoBalao().mensagem, "Escolha a conta em que o extrato será importado.");

    // Registered from the question: the account takes the file's bank, agency and number.
    FImportarExtrato::PedirContaHook = nullptr;
    respostas_["nova conta"] = vb::vbNo;
    AoMostrarModal = [&](vb::Form& form) {
        if (form.Name() == "FContaExtrato") {
            EXPECT_EQ(ctl<vb::Label>(form, "lblPergunta").Caption(), vista.texto);
            static_cast<FContaExtrato&>(form).USBtn_Click(1);
            return;
        }
        EXPECT_EQ(ctl<pelisk::USComboBox>(form, "txtBanco").CurrentItemData(), 341);
        EXPECT_EQ(ctl<pelisk::USTextBoxEx>(form, "txtAgencia").Text(), "0001");
        EXPECT_EQ(ctl<pelisk::USTextBoxEx>(form, "txtContaCartao").Text(), "99999-9");
        ctl<pelisk::USTextBoxEx>(form, "txtNome").Text("Itaú Corrente");
        static_cast<FCadContas&>(form).USBtn_Click(1);
    };
    f.AbrirArquivo(outra);
    const std::string nova = linhas("SELECT C_CODCTA FROM tbl_contas WHERE C_NOME = 'Itaú Corrente'").at(0).at(0);
    EXPECT_EQ(std::to_string(f.Conta()), nova);
    EXPECT_EQ(combo(f, "txtConta").CurrentItemData(), f.Conta());
    EXPECT_EQ(grade(f).ListCount(), 3);
    // The file names it now: no question the next time.
    AoMostrarModal = [](vb::Form& form) { ADD_FAILURE() << form.Name() << " shown"; };
    f.AbrirArquivo(outra);
    EXPECT_EQ(std::to_string(f.Conta()), nova);
}

// Closing the window while a file is read asks first; "Não" keeps it, "Sim" stops the reading
// and closes it, the program going on.
// A statement of the savings account with the given lines: {day of May 2024 (or "AAAAMMDD"), amount, memo}.
std::string ofx_da_poupanca(const std::vector<std::array<std::string, 3>>& linhas) {
    std::string o = Ofx;
    const std::size_t i = o.find("<STMTTRN>"), f = o.find("</BANKTRANLIST>");
    std::string trns;
    int n = 0;
    for (const auto& [dia, valor, memo] : linhas)
        trns += "<STMTTRN><TRNTYPE>" + std::string(valor[0] == '-' ? "DEBIT" : "CREDIT") + "<DTPOSTED>" + dia +
                "<TRNAMT>" + valor + "<FITID>L" + std::to_string(++n) + "<MEMO>" + memo + "</STMTTRN>\r\n";
    o.replace(i, f - i, trns);
    return o;
}

TEST_F(TelasImportacao, ClosingWhileAFileIsReadAsksAndNeverDropsItSilently) {
    FImportarExtrato& f = FImportarExtrato::Obter();
    f.Show();
    const std::string caminho = arquivo("maio.ofx", Ofx);
    int vezes = 0;
    // The reading waits until the window was closed: a small file would be read before.
    auto solta = std::make_shared<std::atomic<bool>>(false);
    FImportarExtrato::AntesDeLerHook = [solta] {
        while (!*solta) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    FImportarExtrato::DuranteLeituraHook = [&](FImportarExtrato& g) {
        ++vezes;
        if (vezes == 1) {
            respostas_["ainda está sendo lido"] = vb::vbNo;
            g.Unload();
            EXPECT_TRUE(g.Carregado()) << "closed without a word";
            EXPECT_TRUE(g.Lendo());
        } else if (vezes == 2) {
            respostas_["ainda está sendo lido"] = vb::vbYes;
            g.Unload();
            *solta = true;
        }
    };
    EXPECT_FALSE(f.AbrirArquivo(caminho));
    *solta = true;
    EXPECT_GE(vezes, 2);
    auto a = avisos();
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[0], "O arquivo maio.ofx ainda está sendo lido. Deseja interromper a leitura e fechar a importação?");
    EXPECT_FALSE(FImportarExtrato::Instancia() && FImportarExtrato::Instancia()->Carregado());
    EXPECT_EQ(contar("tbl_financeiro"), 0);
    EXPECT_EQ(finais_, 0) << "the program goes on";
}

// What the grid cuts is read whole under it: the description, the action with the row it names,
// the contact; lines dated after today say they will be stored open.
TEST_F(TelasImportacao, TheSelectedLineIsReadWholeUnderTheGridAndFutureLinesSayTheyStayOpen) {
    std::string ofx = Ofx;
    const std::string longa = "Pix enviado - Maria Souza - pagamento do conserto do telhado da casa da praia combinado em abril";
    ofx.replace(ofx.find("Pix enviado - Maria Souza"), 25, longa);
    ofx.replace(ofx.find("20240515<TRNAMT>-49.90"), 8, "20240522");
    sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA) VALUES (20, 0, 4)");
    sql("INSERT INTO tbl_financeiro_comp (C_CODFIN_COMP, C_CODFIN, C_DATA, C_HISTORICO, C_VALOR, C_CONCLUIDO) VALUES "
        "(70, 20, '2024-05-11', 'Salário de maio', 1234.56, 1)");
    FImportarExtrato& f = abrir(arquivo("maio.ofx", ofx));
    grade(f).Row(0);
    EXPECT_EQ(texto_de(f, "lblDetalhe"), "10/05/2024  " + longa + "  -150,25\r\nNovo lançamento - Novo contato: Maria Souza");
    EXPECT_TRUE(cabe_no_rotulo(ctl<vb::Label>(f, "lblDetalhe"), legenda(f, "lblDetalhe"))) << "the details are cut";
    grade(f).Row(1);
    EXPECT_EQ(texto_de(f, "lblDetalhe"),
              "12/05/2024  Salario empresa  1.234,56\r\nConciliar com: 11/05/2024, Salário de maio, 1.234,56");
    EXPECT_TRUE(cabe_no_rotulo(ctl<vb::Label>(f, "lblDetalhe"), legenda(f, "lblDetalhe"))) << "the details are cut";
    // The typed salary is the line: offered with the date box; a new entry still possible.
    std::vector<std::string> itens;
    for (std::int32_t i = 0; i < combo(f, "txtAcao").ListCount(); ++i) itens.push_back(combo(f, "txtAcao").Item(i).to_string());
    // Then the transfers with the other accounts, marked by hand.
    ASSERT_GE(itens.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(itens.begin(), itens.begin() + 3),
              (std::vector<std::string>{"Conciliar com: 11/05/2024, Salário de maio, 1.234,56", "Novo lançamento", "Ignorar"}));
    for (std::size_t i = 3; i < itens.size(); ++i) EXPECT_THAT(itens[i], ::testing::StartsWith("Transferência de "));
    EXPECT_TRUE(ctl<pelisk::USCheckBox>(f, "chkDataExtrato").Visible());
    EXPECT_FALSE(f.TemAlteracoes());
    clicar(ctl<pelisk::USCheckBox>(f, "chkDataExtrato"));
    EXPECT_TRUE(f.Revisao().linhas[1].data_do_extrato);
    // The date taken is the person's choice: closing now asks before it is lost.
    EXPECT_TRUE(f.TemAlteracoes());
    grade(f).Row(2);
    EXPECT_EQ(grade(f).CellText(2, 3), "Novo lançamento (a compensar)");
    EXPECT_FALSE(ctl<pelisk::USCheckBox>(f, "chkDataExtrato").Visible());
    EXPECT_NE(texto_de(f, "lblSituacao").find("1 linha tem data futura e será gravada em aberto (a compensar)."),
              std::string::npos)
        << texto_de(f, "lblSituacao");
    f.USBtn_Click(1);
    EXPECT_EQ(linhas("SELECT C_HISTORICO, C_DATA, C_CONCLUIDO FROM tbl_financeiro_comp ORDER BY C_DATA"),
              (Linhas{{longa, "2024-05-10", "1"}, {"Salário de maio", "2024-05-12", "1"}, {"Padaria Pao Quente", "2024-05-22", "0"}}));
}

TEST_F(TelasImportacao, AChoiceCarriesToTheFilesLinesOfItsShopAndItsRuleProposesTheNextFile) {
    FImportarExtrato& f = abrir(arquivo("maio.ofx", ofx_da_poupanca({{"20240502", "-120.00", "COMPRA - RSHOP-POSTO SHELL-02/05"},
                                                                     {"20240509", "-80.00", "COMPRA - RSHOP-POSTO SHELL-09/05"},
                                                                     {"20240510", "-35.50", "COMPRA - RSHOP-PADARIA PAO QUENTE-10/05"},
                                                                     {"20240511", "200.00", "PIX RECEBIDO"}})));
    constexpr int Categoria = 5, Lembrar = 6, Contem = 7;
    ASSERT_EQ(grade(f).ListCount(), 4);
    // The shop each line names, as the rule made of it would hold it; the bank's own wording
    // shown in grey.
    EXPECT_EQ(coluna(f, Contem), (std::vector<std::string>{"POSTO SHELL", "POSTO SHELL", "PADARIA PAO QUENTE", "PIX RECEBIDO"}));
    EXPECT_EQ(grade(f).CellForeColor(3, Contem), 0x808080u);
    EXPECT_NE(grade(f).CellForeColor(0, Contem), 0x808080u);

    // A category chosen on the first line goes to the other line of the shop at once.
    grade(f).Row(0);
    setItemIndexByData(combo(f, "txtCategoria"), CatAluguel);
    EXPECT_EQ(coluna(f, Categoria), (std::vector<std::string>{"Aluguel", "Aluguel", "", ""}));
    EXPECT_EQ(coluna(f, Lembrar), (std::vector<std::string>{"Sim", "", "", ""}));
    grade(f).Row(1);
    EXPECT_THAT(texto_de(f, "lblDetalhe"), ::testing::HasSubstr("Escolhido na linha 1"));
    EXPECT_EQ(combo(f, "txtCategoria").CurrentItemData(), CatAluguel);

    // Only the "contém" of a new entry is written in the grid: the bakery's rule is "Padaria".
    grade(f).ForceCellEdit(1, 1);
    EXPECT_FALSE(grade(f).EditPending()) << "the description is the bank's";
    grade(f).Row(2);
    grade(f).ForceCellEdit(2, Contem);
    ASSERT_TRUE(grade(f).EditPending());
    grade(f).editor()->Text("  Padaria ");
    ASSERT_TRUE(grade(f).UpdateCell(false));
    EXPECT_EQ(grade(f).CellText(2, Contem), "Padaria");
    EXPECT_EQ(f.Propostas()[2].loja.texto, "Padaria");
    setItemIndexByData(combo(f, "txtCategoria"), CatSalario);
    // A line that names no shop keeps its choice to itself.
    grade(f).Row(3);
    setItemIndexByData(combo(f, "txtCategoria"), CatSalario);
    EXPECT_EQ(coluna(f, Lembrar), (std::vector<std::string>{"Sim", "", "Sim", ""}));
    avisos();
    f.USBtn_Click(1);
    EXPECT_EQ(avisos(), (std::vector<std::string>{"Confirma a importação de 4 linhas do extrato para a conta Poupança?",
                                                  "Extrato importado com sucesso."}));
    EXPECT_EQ(linhas("SELECT C_TEXTO, IFNULL(C_CODCON,0), IFNULL(C_CODCAT,0) FROM tbl_importacao_regras ORDER BY C_TEXTO"),
              (Linhas{{"Padaria", "0", std::to_string(CatSalario)}, {"POSTO SHELL", "0", std::to_string(CatAluguel)}}));
    EXPECT_EQ(linhas("SELECT p.C_HISTORICO, IFNULL(f.C_CODCAT,0) FROM tbl_financeiro f JOIN tbl_financeiro_comp p ON "
                     "p.C_CODFIN=f.C_CODFIN ORDER BY p.C_DATA"),
              (Linhas{{"COMPRA - RSHOP-POSTO SHELL-02/05", "1"},
                      {"COMPRA - RSHOP-POSTO SHELL-09/05", "1"},
                      {"COMPRA - RSHOP-PADARIA PAO QUENTE-10/05", "2"},
                      {"PIX RECEBIDO", "2"}}));

    // The next month's file: the shop's later lines come with their category, and say why.
    hoje_ = vb::DateSerial(2024, 6, 20);
    f.AbrirArquivo(arquivo("junho.ofx", ofx_da_poupanca({{"20240603", "-99.00", "RSHOP-POSTO SHELL-03/06"},
                                                          {"20240604", "-12.00", "PADARIA PAO QUENTE"}})));
    ASSERT_EQ(grade(f).ListCount(), 2);
    EXPECT_EQ(coluna(f, Categoria), (std::vector<std::string>{"Aluguel", "Salário"}));
    EXPECT_EQ(coluna(f, Lembrar), (std::vector<std::string>{"", ""}));
    grade(f).Row(0);
    EXPECT_THAT(texto_de(f, "lblDetalhe"), ::testing::HasSubstr("Regra: contém \"POSTO SHELL\""));
}

// A line split in the review by the window "Desdobrar": the grid says so, the save writes the
// parts with the entry, and the shop's rule proposes the split to the next file's line of the
// shop in its proportions, which the person may take as it is.
TEST_F(TelasImportacao, ALineSplitInTheReviewIsSavedAndItsShopProposesTheSplitNextTime) {
    constexpr int Categoria = 5, Lembrar = 6;
    sql("INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO) VALUES (900, 'Limpeza')");
    FImportarExtrato& f = abrir(arquivo("maio.ofx", ofx_da_poupanca({{"20240502", "-250.00", "COMPRA - RSHOP-MERCADO BOM-02/05"},
                                                                     {"20240510", "-35.50", "COMPRA - RSHOP-PADARIA-10/05"}})));
    ASSERT_EQ(grade(f).ListCount(), 2);
    grade(f).Row(0);
    setItemIndexByData(combo(f, "txtCategoria"), CatAluguel);
    std::vector<Parte> recebidas;
    vb::Currency total;
    RespostaDesdobrar = [&](vb::Currency t, const std::vector<Parte>& p) {
        total = t;
        recebidas = p;
        return std::optional<std::vector<Parte>>(std::vector<Parte>{
            {CatAluguel, *vb::currency_from_decimal_text("210"), "comida"}, {900, *vb::currency_from_decimal_text("40"), ""}});
    };
    auto& botao = ctl<pelisk::USButton>(f, "btnDesdobrar");
    EXPECT_TRUE(botao.Enabled());
    botao.Click.raise();
    RespostaDesdobrar = nullptr;
    // Over the line's amount, starting from its category whole.
    EXPECT_EQ(total, *vb::currency_from_decimal_text("250"));
    EXPECT_EQ(recebidas, (std::vector<Parte>{{CatAluguel, *vb::currency_from_decimal_text("250"), ""}}));
    EXPECT_EQ(botao.Caption(), "D&esdobrado (2)");
    EXPECT_EQ(coluna(f, Categoria), (std::vector<std::string>{"Aluguel (desdobrado em 2)", ""}));
    EXPECT_EQ(coluna(f, Lembrar), (std::vector<std::string>{"Sim", ""}));
    EXPECT_TRUE(f.TemAlteracoes());
    avisos();
    f.USBtn_Click(1);
    EXPECT_EQ(avisos().back(), "Extrato importado com sucesso.");
    EXPECT_EQ(linhas("SELECT CAST(c.C_VALOR AS CHAR), p.C_CODCAT, CAST(p.C_VALOR AS CHAR), p.C_OBSERVACAO FROM "
                     "tbl_financeiro_partes p JOIN tbl_financeiro_comp c ON c.C_CODFIN_COMP = p.C_CODFIN_COMP ORDER BY "
                     "p.C_ORDEM"),
              (Linhas{{"250.00", std::to_string(CatAluguel), "210.00", "comida"}, {"250.00", "900", "40.00", ""}}));

    hoje_ = vb::DateSerial(2024, 6, 20);
    f.AbrirArquivo(arquivo("junho.ofx", ofx_da_poupanca({{"20240603", "-99.99", "RSHOP-MERCADO BOM-03/06"}})));
    ASSERT_EQ(grade(f).ListCount(), 1);
    EXPECT_EQ(coluna(f, Categoria), (std::vector<std::string>{"Aluguel (desdobrado em 2)"}));
    grade(f).Row(0);
    EXPECT_EQ(ctl<pelisk::USButton>(f, "btnDesdobrar").Caption(), "D&esdobrado (2)");
    avisos();
    f.USBtn_Click(1);
    EXPECT_EQ(linhas("SELECT CAST(c.C_VALOR AS CHAR), p.C_CODCAT, CAST(p.C_VALOR AS CHAR) FROM tbl_financeiro_partes p JOIN "
                     "tbl_financeiro_comp c ON c.C_CODFIN_COMP = p.C_CODFIN_COMP WHERE c.C_VALOR < 100 ORDER BY p.C_ORDEM"),
              (Linhas{{"99.99", std::to_string(CatAluguel), "83.99"}, {"99.99", "900", "16.00"}}));
}

// Sair pressed while a category chosen on a statement of 100,000 lines of one shop is carried to
// the others, the question answered "Não": the form goes once the lines are shown, nothing is
// saved and the program goes on. The grid's paint runs the program's messages, where the close
// is answered (a timer due stands for the click).
TEST_F(TelasImportacao, SairAnsweredNoWhileACategoryIsCarriedToALargeStatementClosesTheFormOnly) {
    constexpr int N = 100000;
    std::vector<std::array<std::string, 3>> linhas;
    linhas.reserve(N);
    for (int i = 0; i < N; ++i)
        linhas.push_back({"202405" + std::string(i % 19 < 9 ? "0" : "") + std::to_string(1 + i % 19),
                          "-" + std::to_string(1 + i % 500) + ".25", "COMPRA - RSHOP-POSTO SHELL-" + std::to_string(i)});
    FImportarExtrato& f = abrir(arquivo("grande.ofx", ofx_da_poupanca(linhas)));
    ASSERT_EQ(grade(f).ListCount(), N);
    grade(f).Row(0);
    avisos();
    respostas_[PerguntaSalvarAlteracoes] = vb::vbNo;
    int sair = 0;
    win::SetTimer(win::HWND(), 0, 1, [&](win::HWND, win::UINT, win::UINT_PTR id, win::DWORD) {
        win::KillTimer(win::HWND(), id);
        ++sair;
        f.USBtn_Click(4);
    });
    // Due before the choice runs the program's messages.
    win::testing::headless_display().advance(10);
    setItemIndexByData(combo(f, "txtCategoria"), CatAluguel);
    EXPECT_EQ(sair, 1);
    EXPECT_FALSE(f.Carregado());
    EXPECT_FALSE(TelaCarregada("FImportarExtrato"));
    EXPECT_EQ(avisos(), std::vector<std::string>{PerguntaSalvarAlteracoes});
    EXPECT_EQ(f.Revisao().linhas[N - 1].categoria, CatAluguel) << "the choice carried before the form went";
    EXPECT_EQ(contar("tbl_financeiro"), 0);
    EXPECT_EQ(contar("tbl_importacao_regras"), 0);
}

TEST_F(TelasImportacao, SeveralLinesSelectedTakeACategoryAndAContactTogetherAndOnlyTheNewEntries) {
    FImportarExtrato& f = abrir(arquivo("maio.ofx", ofx_da_poupanca({{"20240502", "-120.00", "COMPRA - RSHOP-POSTO SHELL-02/05"},
                                                                     {"20240503", "-30.00", "Pix enviado - Maria Souza"},
                                                                     {"20240510", "-35.50", "COMPRA - RSHOP-PADARIA PAO QUENTE-10/05"},
                                                                     {"20240512", "-80.00", "COMPRA - RSHOP-POSTO SHELL-12/05"},
                                                                     {"20240513", "-9.00", "COMPRA - RSHOP-BANCA CENTRAL-13/05"}})));
    constexpr int Contato = 4, Categoria = 5;
    ASSERT_EQ(grade(f).ListCount(), 5);
    auto& g = grade(f);
    g.Row(4);
    setItemIndexByData(combo(f, "txtAcao"), static_cast<int>(Acao::Ignorar));
    // The PIX, the bakery and the ignored newsstand selected, the bakery the line of the fields.
    g.SelectedClearAll();
    g.Row(2);
    for (int r : {1, 2, 4}) g.RowSelected(r, true);
    g.SelectionChanged.raise();
    EXPECT_THAT(legenda(f, "lblLinha"), ::testing::StartsWith("3 linhas selecionadas"));
    setItemIndexByData(combo(f, "txtCategoria"), CatAluguel);
    setItemIndexByData(combo(f, "txtContato"), Fornecedor);
    EXPECT_EQ(coluna(f, Categoria), (std::vector<std::string>{"", "Aluguel", "Aluguel", "", ""}));
    EXPECT_EQ(coluna(f, Contato), (std::vector<std::string>{"", "Fornecedor Dois", "Fornecedor Dois", "", ""}));
    EXPECT_EQ(f.Revisao().linhas[4].categoria, 0) << "an ignored line takes nothing";
    // One line again: its choice goes to its shop's other line only.
    g.SelectedClearAll();
    g.Row(0);
    g.RowSelected(0, true);
    g.SelectionChanged.raise();
    EXPECT_EQ(legenda(f, "lblLinha"), "Linha selecionada");
    setItemIndexByData(combo(f, "txtCategoria"), CatSalario);
    EXPECT_EQ(coluna(f, Categoria), (std::vector<std::string>{"Salário", "Aluguel", "Aluguel", "Salário", ""}));
    avisos();
    f.USBtn_Click(1);
    EXPECT_EQ(avisos(), (std::vector<std::string>{"Confirma a importação de 4 linhas do extrato para a conta Poupança?",
                                                  "Extrato importado com sucesso."}));
    EXPECT_EQ(linhas("SELECT p.C_HISTORICO, IFNULL(f.C_CODCON,0), IFNULL(f.C_CODCAT,0) FROM tbl_financeiro f JOIN "
                     "tbl_financeiro_comp p ON p.C_CODFIN=f.C_CODFIN ORDER BY p.C_DATA"),
              (Linhas{{"COMPRA - RSHOP-POSTO SHELL-02/05", "0", "2"},
                      {"Pix enviado - Maria Souza", "2", "1"},
                      {"COMPRA - RSHOP-PADARIA PAO QUENTE-10/05", "2", "1"},
                      {"COMPRA - RSHOP-POSTO SHELL-12/05", "0", "2"}}));
    EXPECT_EQ(linhas("SELECT C_TEXTO, IFNULL(C_CODCON,0), IFNULL(C_CODCAT,0) FROM tbl_importacao_regras ORDER BY C_TEXTO"),
              (Linhas{{"Maria Souza", "2", "1"}, {"PADARIA PAO QUENTE", "2", "1"}, {"POSTO SHELL", "0", "2"}}));
}

TEST_F(TelasImportacao, TheReconciliationIsShownBeforeTheSaveAsTheReviewWillLeaveTheAccount) {
    FImportarExtrato& f = abrir(arquivo("maio.ofx", Ofx));
    extrato::Resultado lido = extrato::ler(Ofx);
    ASSERT_FALSE(lido.erro);
    const vb::Currency antes = importacao::conciliar(*ConexaoDb, ContaPoupanca, lido.extratos.at(0)).saldo_conta;
    ASSERT_TRUE(f.Previa());
    EXPECT_FALSE(f.Conciliacao()) << "nothing saved yet";
    // The three lines (-150,25 + 1.234,56 - 49,90) added to the account as it stands.
    EXPECT_EQ(f.Previa()->saldo_conta.scaled, antes.scaled + 10344100);
    EXPECT_EQ(legenda(f, "lblSaldoConta"), "Saldo após importar: " + FImportarExtrato::TextoMoeda(f.Previa()->saldo_conta));
    EXPECT_EQ(legenda(f, "lblSaldoExtrato"), "Saldo do extrato: 1.034,41");
    EXPECT_EQ(f.Previa()->diferenca.scaled, antes.scaled);
    // The salary ignored: the account will lack it.
    grade(f).Row(1);
    setItemIndexByData(combo(f, "txtAcao"), static_cast<int>(Acao::Ignorar));
    ASSERT_TRUE(f.Previa());
    EXPECT_EQ(f.Previa()->saldo_conta.scaled, antes.scaled + 10344100 - 12345600);
    EXPECT_EQ(legenda(f, "lblDiferenca"), "Diferença: " + FImportarExtrato::TextoMoeda(f.Previa()->diferenca));
    const vb::Currency prevista = f.Previa()->saldo_conta;
    f.USBtn_Click(1);
    ASSERT_TRUE(f.Conciliacao());
    EXPECT_EQ(f.Conciliacao()->saldo_conta.scaled, prevista.scaled) << "the save left the account as foreseen";
    // The file opened again: nothing new, the reconciliation made.
    f.AbrirArquivo(arquivo("maio.ofx", Ofx));
    EXPECT_FALSE(f.Previa());
    ASSERT_TRUE(f.Conciliacao());
    EXPECT_EQ(legenda(f, "lblSaldoConta"), "Saldo da conta: " + FImportarExtrato::TextoMoeda(prevista));
}

// The May statement with a closing balance 2.500,00 above its lines': the bank started the file
// with money the account never had.
std::string ofx_com_saldo_anterior() {
    std::string o = Ofx;
    const std::string de = "<BALAMT>1034.41", para = "<BALAMT>3534.41";
    o.replace(o.find(de), de.size(), para);
    return o;
}

TEST_F(TelasImportacao, AMissingOpeningBalanceIsSaidInWordsAndItsAdjustmentIsSavedAndUndoneWithTheBatch) {
    FImportarExtrato& f = abrir(arquivo("maio.ofx", ofx_com_saldo_anterior()));
    ASSERT_TRUE(f.Previa());
    EXPECT_EQ(legenda(f, "lblSaldoConta"), "Saldo após importar: 1.034,41");
    EXPECT_EQ(legenda(f, "lblDiferenca"), "Diferença: -2.500,00");
    EXPECT_EQ(legenda(f, "lblExplicacao"),
              "A conta não tem saldo inicial: não há lançamentos nela antes de 10/05/2024, a primeira data do arquivo, e o "
              "banco começa o arquivo com 2.500,00. Use \"Ajuste de saldo\" para lançar a diferença (2.500,00 em "
              "09/05/2024).");
    auto& ajuste = ctl<pelisk::USButton>(f, "USBtn", 6);
    EXPECT_TRUE(ajuste.Enabled());
    // Declined: nothing changes.
    respostas_["Lançar um ajuste de saldo"] = vb::vbNo;
    avisos();
    f.USBtn_Click(6);
    EXPECT_THAT(avisos().at(0), ::testing::HasSubstr("Lançar um ajuste de saldo de 2.500,00 em 09/05/2024 na conta "
                                                     "Poupança, sem categoria?"));
    EXPECT_FALSE(f.Ajuste());
    respostas_.erase("Lançar um ajuste de saldo");
    f.USBtn_Click(6);
    ASSERT_TRUE(f.Ajuste());
    EXPECT_FALSE(ajuste.Enabled()) << "one adjustment";
    EXPECT_EQ(legenda(f, "lblSaldoConta"), "Saldo após importar: 3.534,41");
    EXPECT_EQ(legenda(f, "lblDiferenca"), "Diferença: 0,00");
    EXPECT_EQ(legenda(f, "lblExplicacao"), "Com o ajuste de saldo de 2.500,00, a conta fica igual ao extrato. O ajuste será "
                                           "gravado com a importação e desfeito com ela.");
    // A line changed afterwards: the adjustment agreed to no longer fits and is offered anew.
    grade(f).Row(2);
    setItemIndexByData(combo(f, "txtAcao"), static_cast<int>(Acao::Ignorar));
    EXPECT_FALSE(f.Ajuste());
    EXPECT_TRUE(ajuste.Enabled());
    EXPECT_EQ(legenda(f, "lblDiferenca"), "Diferença: -2.450,10");
    EXPECT_THAT(legenda(f, "lblExplicacao"), ::testing::EndsWith("(2.450,10 em 20/05/2024)."));
    setItemIndexByData(combo(f, "txtAcao"), static_cast<int>(Acao::Novo));
    EXPECT_FALSE(f.Ajuste()) << "agreed to again, not by itself";
    f.USBtn_Click(6);
    ASSERT_TRUE(f.Ajuste());
    avisos();
    f.USBtn_Click(1);
    EXPECT_EQ(avisos(), (std::vector<std::string>{"Uma linha nova propõe um contato que não está cadastrado: Maria Souza.\r\n"
                                                  "\r\nDeseja cadastrá-lo? Respondendo Não, essas linhas ficam sem contato.",
                                                  "Confirma a importação de 3 linhas do extrato e do ajuste de saldo de "
                                                  "2.500,00 para a conta Poupança?",
                                                  "Extrato importado com sucesso."}));
    // One entry, an income of exactly 2.500,00 the day before the file, paid, with no category
    // nor contact, in the file's batch.
    EXPECT_EQ(linhas("SELECT f.C_TIPO, f.C_CODCTA, IFNULL(f.C_CODCAT, 0), IFNULL(f.C_CODCON, 0), p.C_DATA, "
                     "CAST(p.C_VALOR AS CHAR), p.C_CONCLUIDO, k.C_CODLOTE FROM tbl_financeiro f JOIN tbl_financeiro_comp p "
                     "ON p.C_CODFIN = f.C_CODFIN JOIN tbl_importacao_chaves k ON k.C_CODFIN_COMP = p.C_CODFIN_COMP WHERE "
                     "p.C_HISTORICO = 'Ajuste de saldo'"),
              (Linhas{{"0", "4", "0", "0", "2024-05-09", "2500.00", "1", std::to_string(f.UltimoLote())}}));
    EXPECT_EQ(linhas("SELECT CAST(C_SALDO AS CHAR) FROM SALDOCONTAS WHERE C_CODCTA = 4"), (Linhas{{"3534.41"}}));
    ASSERT_TRUE(f.Conciliacao());
    EXPECT_EQ(f.Conciliacao()->diferenca.scaled, 0);
    EXPECT_EQ(legenda(f, "lblExplicacao"), "");
    EXPECT_FALSE(ajuste.Enabled());
    // The batch undone: the adjustment goes with its lines.
    FImportarExtrato::EscolherLoteHook = [](const std::vector<importacao::Lote>& l) { return l.at(0).codigo; };
    f.USBtn_Click(2);
    EXPECT_EQ(contar("tbl_financeiro"), 0);
    EXPECT_EQ(linhas("SELECT CAST(IFNULL(SUM(C_SALDO), 0) AS CHAR) FROM SALDOCONTAS WHERE C_CODCTA = 4"), (Linhas{{"0.00"}}));
}

TEST_F(TelasImportacao, LinesTheBooksLackBeforeTheFileAndAFileImportedBeforeAreExplainedAndAdjustedAtOnce) {
    // An income typed in April: the account has rows before the file, not the bank's figure.
    sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA) VALUES (50, 0, 4)");
    sql("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_HISTORICO, C_VALOR, C_CONCLUIDO) VALUES "
        "(50, '2024-04-01', 'Depósito', 100, 1)");
    FImportarExtrato& f = abrir(arquivo("maio.ofx", ofx_com_saldo_anterior()));
    // The bakery ignored: the account will lack it within the file's days too.
    grade(f).Row(2);
    setItemIndexByData(combo(f, "txtAcao"), static_cast<int>(Acao::Ignorar));
    EXPECT_EQ(legenda(f, "lblDiferenca"), "Diferença: -2.350,10");
    EXPECT_EQ(legenda(f, "lblExplicacao"),
              "Faltam lançamentos de antes do arquivo: antes de 10/05/2024, a sua primeira data, a conta tem 100,00 e o "
              "banco, 2.500,00. De 10/05/2024 a 20/05/2024, os lançamentos da conta somam 49,90 a mais que as linhas do "
              "extrato (a linha ignorada soma -49,90). Use \"Ajuste de saldo\" para lançar a diferença (2.350,10 em "
              "20/05/2024).");
    f.USBtn_Click(1);
    ASSERT_EQ(contar("tbl_importacao_lotes"), 1);

    // The file again: nothing new, said as such, with the reconciliation and its adjustment.
    f.AbrirArquivo(arquivo("maio.ofx", ofx_com_saldo_anterior()));
    EXPECT_EQ(texto_de(f, "lblSituacao"), "Já importado: 3 linhas; nada novo.");
    ASSERT_TRUE(f.Conciliacao());
    EXPECT_EQ(legenda(f, "lblSaldoConta"), "Saldo da conta: 1.184,31");
    EXPECT_EQ(legenda(f, "lblDiferenca"), "Diferença: -2.350,10");
    EXPECT_THAT(legenda(f, "lblExplicacao"), ::testing::StartsWith("Faltam lançamentos de antes do arquivo"));
    auto& ajuste = ctl<pelisk::USButton>(f, "USBtn", 6);
    ASSERT_TRUE(ajuste.Enabled());
    avisos();
    f.USBtn_Click(6);
    EXPECT_THAT(avisos(), ::testing::ElementsAre(::testing::HasSubstr("Ele será gravado agora"), "Ajuste de saldo gravado."));
    EXPECT_EQ(linhas("SELECT f.C_TIPO, p.C_DATA, CAST(p.C_VALOR AS CHAR) FROM tbl_financeiro f JOIN tbl_financeiro_comp p "
                     "ON p.C_CODFIN = f.C_CODFIN WHERE p.C_HISTORICO = 'Ajuste de saldo'"),
              (Linhas{{"0", "2024-05-20", "2350.10"}}));
    EXPECT_EQ(linhas("SELECT CAST(C_SALDO AS CHAR) FROM SALDOCONTAS WHERE C_CODCTA = 4"), (Linhas{{"3534.41"}}));
    EXPECT_EQ(contar("tbl_importacao_lotes"), 2) << "a batch of its own, undone alone";
    EXPECT_EQ(legenda(f, "lblDiferenca"), "Diferença: 0,00");
    EXPECT_FALSE(ajuste.Enabled());
    // Undone alone: the file's lines stay.
    FImportarExtrato::EscolherLoteHook = [](const std::vector<importacao::Lote>& l) { return l.at(0).codigo; };
    f.USBtn_Click(2);
    EXPECT_EQ(linhas("SELECT CAST(C_SALDO AS CHAR) FROM SALDOCONTAS WHERE C_CODCTA = 4"), (Linhas{{"1184.31"}}));
    EXPECT_EQ(legenda(f, "lblDiferenca"), "Diferença: -2.350,10");
}

// Every text the reconciliation can show, read whole in its labels at the window's width: each
// way the account and the statement can differ (before the file, within its days, both, with
// lines ignored), the adjustment offered or agreed to, a file with no balance, a card's invoice
// (the longest month's); every figure the widest the books hold (999.999.999.999,99 either way),
// before the save and after it.
TEST_F(TelasImportacao, EveryTextOfTheReconciliationIsReadWholeInItsLabels) {
    FImportarExtrato& f = FImportarExtrato::Obter();
    f.Show();
    constexpr std::int64_t Maior = 99999999999999;  // in cents
    auto moeda = [](std::int64_t centavos) { return vb::Currency::from_scaled(centavos * 100); };
    importacao::LinhaRevisao oferta;
    oferta.lancamento.valor = moeda(-Maior);
    oferta.lancamento.data = importacao::testing::data(2024, 12, 30);
    importacao::Conciliacao base;
    base.tem_saldo_extrato = true;
    base.saldo_conta = moeda(-Maior);
    base.saldo_extrato = moeda(-Maior);
    base.diferenca = moeda(-Maior);
    base.data_saldo = importacao::testing::data(2024, 12, 31);
    struct Caso {
        std::string nome;
        importacao::Conciliacao c;
        bool oferecido, ajustado;
    };
    std::vector<Caso> casos;
    {
        importacao::Conciliacao c = base;
        c.diferenca = moeda(0);
        c.ajuste = moeda(-Maior);
        casos.push_back({"agreed by the adjustment", c, false, true});
        c = base;
        c.tem_saldo_extrato = false;
        casos.push_back({"no balance in the file", c, false, false});
        for (const char* depois : {" após importar: ", " no programa: "}) {
            c = base;
            c.rotulo_conta = std::string("Fatura de fevereiro/2027") + depois;
            c.rotulo_extrato = "Fatura no extrato: ";
            casos.push_back({std::string("a card's invoice,") + depois, c, false, false});
        }
    }
    for (bool oferecido : {true, false}) {
        const std::string passo = oferecido ? ", the adjustment offered" : "";
        casos.push_back({"not parted" + passo, base, oferecido, false});
        // Before the file: nothing, no opening balance, rows missing.
        for (int antes = 0; antes < 3; ++antes)
            for (int ignoradas : {-1, 0, 1, 999999}) {
                if (antes == 0 && ignoradas < 0) continue;
                importacao::Conciliacao c = base;
                c.partida = true;
                c.primeira = importacao::testing::data(2024, 12, 1);
                c.conta_antes = moeda(antes == 0 ? Maior : -Maior);
                c.extrato_antes = moeda(Maior);
                c.sem_lancamentos_antes = antes == 1;
                c.no_periodo = moeda(ignoradas < 0 ? 0 : -Maior);
                c.ignoradas = std::max(ignoradas, 0);
                c.soma_ignoradas = moeda(ignoradas > 0 ? -Maior : 0);
                casos.push_back({"parted, before the file " + std::to_string(antes) + ", ignored " + std::to_string(ignoradas) +
                                     passo,
                                 c, oferecido, false});
            }
    }
    for (const Caso& k : casos)
        for (const char* conta : {"Saldo da conta: ", "Saldo após importar: "}) {
            const FImportarExtrato::LegendasConciliacao t =
                FImportarExtrato::TextosConciliacao(k.c, conta, k.oferecido ? &oferta : nullptr, k.ajustado);
            EXPECT_EQ(t.explicacao.empty(), !k.c.tem_saldo_extrato) << k.nome;
            for (const auto& [rotulo, texto] : {std::pair{"lblSaldoConta", &t.saldo_conta},
                                                {"lblSaldoExtrato", &t.saldo_extrato},
                                                {"lblDiferenca", &t.diferenca},
                                                {"lblExplicacao", &t.explicacao}}) {
                const LinhasDoRotulo l = linhas_no_rotulo(ctl<vb::Label>(f, rotulo), *texto);
                EXPECT_LE(l.precisa, l.cabem) << k.nome << ": " << rotulo << " cuts " << *texto;
                EXPECT_LE(l.largura, l.limite) << k.nome << ": " << rotulo << " cuts " << *texto;
            }
        }
}

// Every status line the window can show, read whole at the form's width: a file read, and a
// review that names another account than the one chosen, with lines already imported and lines
// dated after today, a file with no balance, and files waiting; the largest counts a file holds,
// names of the longest an account or a file may have, in ordinary words (shortened, the queue
// past its first files counted).
TEST_F(TelasImportacao, EveryStatusLineIsReadWholeAtTheFormsWidth) {
    FImportarExtrato& f = FImportarExtrato::Obter();
    f.Show();
    auto& rotulo = ctl<vb::Label>(f, "lblSituacao");
    // While a file is read the line stops short of the bar at its right.
    const float largura = rotulo.Width(), lendo = ctl<pelisk::USProgressBar>(f, "PBLeitura").Left() - 120 - rotulo.Left();
    ASSERT_LT(lendo, largura);
    auto longo = [](const std::string& palavras, std::size_t tamanho) {
        std::string s;
        while (s.size() < tamanho) s += palavras;
        return s.substr(0, tamanho);
    };
    const std::string conta = longo("Conta Corrente Conjunta ", 100), arquivo = longo("Extrato da conta corrente ", 240) + ".ofx";
    using S = FImportarExtrato::Situacao;
    std::vector<std::pair<std::string, S>> casos;
    casos.push_back({"reading", S{arquivo, {}, 0, 0, 0, {}, {}}});
    casos.push_back({"reading, a queue", S{arquivo, {}, 0, 0, 0, {}, std::vector<std::string>(9, arquivo)}});
    for (std::size_t ja : {0, 1, 999998, 999999})
        for (std::size_t fila : {0, 1, 9}) {
            S e{{}, conta, 999999, ja, ja == 999999 ? 0 : 999999 - ja, {"O arquivo não informa o saldo do extrato."},
                std::vector<std::string>(fila, arquivo)};
            casos.push_back({"already " + std::to_string(ja) + ", queue " + std::to_string(fila), e});
        }
    for (const auto& [nome, e] : casos) {
        const std::string texto = FImportarExtrato::TextoSituacao(e);
        rotulo.Width(e.lendo.empty() ? largura : lendo);
        const LinhasDoRotulo l = linhas_no_rotulo(rotulo, texto);
        EXPECT_LE(l.precisa, l.cabem) << nome << ": " << texto;
        EXPECT_LE(l.largura, l.limite) << nome << ": " << texto;
    }
    rotulo.Width(largura);
    // What the shortening keeps: a name's start and its kind, and how many wait.
    const std::string fila = FImportarExtrato::TextoSituacao(S{{}, {}, 0, 0, 0, {}, {"a.ofx", "b.csv", arquivo, "c.ofx", "d.ofx"}});
    EXPECT_EQ(fila, "Na fila: a.ofx, b.csv e mais 3.");
    EXPECT_EQ(FImportarExtrato::TextoSituacao(S{{}, {}, 0, 0, 0, {}, {arquivo}}),
              "Na fila: Extrato da conta corren\u2026trat.ofx.");
    // The count said as it is: one already imported, or several.
    EXPECT_EQ(FImportarExtrato::TextoSituacao(S{{}, {}, 3, 1, 0, {}, {}}),
              "3 linhas; 1 já foi importada nesta conta (em cinza) e não será gravada de novo.");
    EXPECT_EQ(FImportarExtrato::TextoSituacao(S{{}, {}, 3, 2, 0, {}, {}}),
              "3 linhas; 2 já foram importadas nesta conta (em cinza) e não serão gravadas de novo.");
}

TEST_F(TelasImportacao, ConsentToMakeAPayeeHoldsForItsShopsOtherLinesAndMakesOneContact) {
    FImportarExtrato& f = abrir(arquivo("maio.ofx", ofx_da_poupanca({{"20240502", "-30.00", "Pix enviado - Joana Prado"},
                                                                     {"20240503", "-12.00", "Pix enviado - Carlos Reis"},
                                                                     {"20240509", "-45.00", "Pix enviado - Joana Prado"},
                                                                     {"20240515", "-20.00", "PIX ENVIADO - JOANA PRADO"},
                                                                     {"20240516", "100.00", "Pix recebido - Joana Prado"}})));
    constexpr int Contato = 4;
    ASSERT_EQ(grade(f).ListCount(), 5);
    EXPECT_EQ(coluna(f, Contato), (std::vector<std::string>{"Joana Prado (criar?)", "Carlos Reis (criar?)",
                                                            "Joana Prado (criar?)", "JOANA PRADO (criar?)",
                                                            "Joana Prado (criar?)"}));
    grade(f).Row(0);
    clicar(ctl<pelisk::USCheckBox>(f, "chkCriarContato"));
    // Money received from her too: one person, whichever way the money went.
    EXPECT_EQ(coluna(f, Contato), (std::vector<std::string>{"Joana Prado (novo)", "Carlos Reis (criar?)",
                                                            "Joana Prado (novo)", "JOANA PRADO (novo)",
                                                            "Joana Prado (novo)"}));
    grade(f).Row(2);
    EXPECT_EQ(ctl<pelisk::USCheckBox>(f, "chkCriarContato").Value(), 1);
    EXPECT_THAT(texto_de(f, "lblDetalhe"), ::testing::HasSubstr("Novo contato: Joana Prado (aceito na linha 1)"));
    // Withdrawn on another line: it carries as any choice, but not to the line chosen on.
    grade(f).Row(3);
    clicar(ctl<pelisk::USCheckBox>(f, "chkCriarContato"));
    EXPECT_EQ(coluna(f, Contato), (std::vector<std::string>{"Joana Prado (novo)", "Carlos Reis (criar?)",
                                                            "Joana Prado (criar?)", "JOANA PRADO (criar?)",
                                                            "Joana Prado (criar?)"}));
    // Given again through the contact list: one contact of that name for the four.
    setItemIndexByData(combo(f, "txtContato"), -1);
    // Carlos, never answered on his line, is asked for at the save, and refused.
    respostas_["cadastrado: Carlos Reis."] = vb::vbNo;
    f.USBtn_Click(1);
    EXPECT_EQ(linhas("SELECT C_NOME FROM tbl_contatos WHERE C_NOME LIKE '%Joana%' OR C_NOME LIKE '%Carlos%'"),
              (Linhas{{"Joana Prado"}}));
    EXPECT_EQ(linhas("SELECT p.C_HISTORICO, IFNULL(c.C_NOME, '-') FROM tbl_financeiro f JOIN tbl_financeiro_comp p ON "
                     "p.C_CODFIN = f.C_CODFIN LEFT JOIN tbl_contatos c ON c.C_CODCON = f.C_CODCON ORDER BY p.C_DATA"),
              (Linhas{{"Pix enviado - Joana Prado", "Joana Prado"},
                      {"Pix enviado - Carlos Reis", "-"},
                      {"Pix enviado - Joana Prado", "Joana Prado"},
                      {"PIX ENVIADO - JOANA PRADO", "Joana Prado"},
                      {"Pix recebido - Joana Prado", "Joana Prado"}}));
}

// The May statement of another account of the books (agency and number), its FITIDs its own.
std::string ofx_da_conta(const std::string& agencia, const std::string& numero, const std::string& ids) {
    std::string o = Ofx;
    const std::string de = "<BRANCHID>0001<ACCTID>12345-6";
    o.replace(o.find(de), de.size(), "<BRANCHID>" + agencia + "<ACCTID>" + numero);
    for (const char* id : {"<FITID>A1", "<FITID>A2", "<FITID>A3"}) {
        const std::size_t i = o.find(id);
        o.replace(i, 8, "<FITID>" + ids);
    }
    return o;
}

TEST_F(TelasImportacao, ThreeFilesChosenTogetherAreSavedEachInItsAccountInTurnAndUndoneAlone) {
    sql("UPDATE tbl_contas SET C_AGENCIA='0002', C_CONTA_CARTAO='22222-2' WHERE C_CODCTA=1");
    sql("UPDATE tbl_contas SET C_AGENCIA='0003', C_CONTA_CARTAO='33333-3' WHERE C_CODCTA=2");
    const std::vector<std::string> arquivos = {arquivo("poupanca.ofx", Ofx),
                                               arquivo("banco.ofx", ofx_da_conta("0002", "22222-2", "B")),
                                               arquivo("caixa.ofx", ofx_da_conta("0003", "33333-3", "C"))};
    win::set_dialog_hook([&](const win::DialogRequest& r) {
        pedidos_.push_back(r);
        win::DialogAnswer a;
        a.accepted = true;
        a.paths = arquivos;
        return a;
    });
    FImportarExtrato& f = FImportarExtrato::Obter();
    f.Show();
    f.USBtn_Click(0);
    ASSERT_EQ(pedidos_.size(), 1u);
    EXPECT_TRUE(pedidos_[0].multiple) << "the dialog takes several files";
    EXPECT_EQ(f.Revisao().arquivo, "poupanca.ofx");
    EXPECT_EQ(f.Conta(), ContaPoupanca);
    EXPECT_EQ(f.Fila(), (std::deque<std::string>{arquivos[1], arquivos[2]}));
    EXPECT_THAT(texto_de(f, "lblSituacao"), ::testing::EndsWith("Na fila: banco.ofx, caixa.ofx."));
    // Each saved in turn brings the next, in the account its file names.
    for (const auto& [nome, conta] : {std::pair<std::string, std::int32_t>{"banco.ofx", ContaBanco}, {"caixa.ofx", ContaCaixa}}) {
        avisos();
        f.USBtn_Click(1);
        EXPECT_EQ(avisos().back(), "Extrato importado com sucesso.");
        EXPECT_EQ(f.Revisao().arquivo, nome);
        EXPECT_EQ(f.Conta(), conta);
        EXPECT_EQ(combo(f, "txtConta").CurrentItemData(), conta);
    }
    EXPECT_TRUE(f.Fila().empty());
    f.USBtn_Click(1);
    EXPECT_EQ(linhas("SELECT l.C_CODCTA, l.C_ARQUIVO, l.C_LINHAS, COUNT(k.C_CODCHAVE) FROM tbl_importacao_lotes l JOIN "
                     "tbl_importacao_chaves k ON k.C_CODLOTE = l.C_CODLOTE GROUP BY l.C_CODLOTE ORDER BY l.C_CODLOTE"),
              (Linhas{{"4", "poupanca.ofx", "3", "3"}, {"1", "banco.ofx", "3", "3"}, {"2", "caixa.ofx", "3", "3"}}));
    // The bank's batch undone alone: the other accounts keep theirs.
    FImportarExtrato::EscolherLoteHook = [](const std::vector<importacao::Lote>& l) { return l.at(0).codigo; };
    setItemIndexByData(combo(f, "txtConta"), ContaBanco);
    f.USBtn_Click(2);
    EXPECT_EQ(linhas("SELECT C_CODCTA, COUNT(*) FROM tbl_financeiro GROUP BY C_CODCTA ORDER BY 1"),
              (Linhas{{"2", "3"}, {"4", "3"}}));
    EXPECT_EQ(linhas("SELECT C_ARQUIVO FROM tbl_importacao_lotes ORDER BY C_CODLOTE"), (Linhas{{"poupanca.ofx"}, {"caixa.ofx"}}));
}

TEST(TelasImportacaoTextos, MoneyIsShownInTheBrazilianForm) {
    struct Caso {
        std::int64_t centavos;
        const char* texto;
    } casos[] = {{123456, "1.234,56"}, {-5, "-0,05"}, {0, "0,00"}, {-99999999999999, "-999.999.999.999,99"}};
    for (const Caso& c : casos)
        EXPECT_EQ(FImportarExtrato::TextoMoeda(vb::Currency::from_scaled(c.centavos * 100)), c.texto) << c.centavos;
}

}  // namespace
}  // namespace fintaro::testing
