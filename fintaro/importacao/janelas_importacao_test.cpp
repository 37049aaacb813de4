// The import screens as a user drives them (headless): a statement chosen in the file dialog,
// its lines changed in the fields under the review grid, the batch saved and undone, a CSV of
// no known bank read through the column mapping, a malformed file refused, the rules register;
// what reached the database read back from a private server.

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>

#include "fintaro/entries/entries_testing.h"
#include "fintaro/entries/servicos.h"
#include "fintaro/importacao/FDesfazerImportacao.h"
#include "fintaro/importacao/FImportarExtrato.h"
#include "fintaro/importacao/FMapeamentoExtrato.h"
#include "fintaro/importacao/FRegrasImportacao.h"
#include "fintaro/importacao/importacao.h"
#include "fintaro/principal/TPrincipal.h"
#include "fintaro/principal/telas.h"
#include "fintaro/registers/cadastro.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/mensagens.h"
#include "fintaro/startup/modCombo.h"
#include "pelisk2012/buttons/USCheckBox.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "pelisk2012/lists/USComboBox.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/data/connection.h"
#include "platform/system/common_dialogs.h"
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
        AoMostrarModal = nullptr;
        if (auto* f = FImportarExtrato::Instancia(); f && f->Carregado()) f->Unload();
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
    std::string proximo_arquivo_;
    std::vector<win::DialogRequest> pedidos_;
};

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
    // The bakery: a supplier and a category, remembered.
    grade(f).Row(2);
    setItemIndexByData(combo(f, "txtContato"), Fornecedor);
    setItemIndexByData(combo(f, "txtCategoria"), CatAluguel);
    clicar(ctl<pelisk::USCheckBox>(f, "chkLembrar"));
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

TEST_F(TelasImportacao, ACsvOfNoKnownBankIsReadThroughTheMappingRememberedForItsAccount) {
    const std::string csv = "Quando;Quanto;O que\r\n05/03/2024;-1.234,56;Aluguel março\r\n06/03/2024;10,00;Estorno\r\n";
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
    EXPECT_EQ(itens, (std::vector<std::string>{"Novo lançamento", "Ignorar", "Pagamento: Conta da padaria (30/05/2024)"}));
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
    // Another account has no mapping of that layout.
    EXPECT_FALSE(importacao::mapeamento(*ConexaoDb, conta == ContaBanco ? ContaCaixa : ContaBanco, junho));
}

TEST_F(TelasImportacao, TheBatchListReturnsTheChosenBatchOrNone) {
    std::vector<importacao::Lote> lotes(2);
    lotes[0].codigo = 7;
    lotes[0].arquivo = "junho.ofx";
    lotes[0].linhas = 12;
    lotes[1].codigo = 3;
    lotes[1].arquivo = "maio.ofx";
    AoMostrarModal = [](vb::Form& form) {
        auto& g = ctl<pelisk::USFlexGrid>(form, "GridLotes");
        ASSERT_EQ(g.ListCount(), 2);
        EXPECT_EQ(g.CellText(0, 1), "junho.ofx");
        EXPECT_EQ(g.CellText(0, 2), "12");
        g.Row(1);
        static_cast<FDesfazerImportacao&>(form).USBtn_Click(0);
    };
    EXPECT_EQ(FDesfazerImportacao::Escolher(lotes), 3);
    AoMostrarModal = [](vb::Form& form) { static_cast<FDesfazerImportacao&>(form).USBtn_Click(1); };
    EXPECT_EQ(FDesfazerImportacao::Escolher(lotes), 0);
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
        EXPECT_EQ(UltimoBalao().mensagem, "Informe o contato ou a categoria que a regra dá às linhas.");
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
        for (std::int32_t r = 0; r < g.ListCount(); ++r)
            if (g.CellText(r, 0) == "PADARIA") g.Row(r);
        EXPECT_EQ(texto.Text(), "PADARIA");
        f.USBtn_Click(2);
        ASSERT_EQ(f.Regras().size(), 1u);
        EXPECT_EQ(g.CellText(0, 0), "Pix enviado - Maria");
    };
    FRegrasImportacao::Mostrar();
    EXPECT_EQ(linhas("SELECT C_TEXTO, C_COMECA_COM, IFNULL(C_CODCON,0), IFNULL(C_CODCAT,0) FROM tbl_importacao_regras"),
              (Linhas{{"Pix enviado - Maria", "0", "0", "2"}}));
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
