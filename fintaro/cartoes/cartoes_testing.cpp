/*
 * Builds the books, statements and saves that the card tests run on. LivrosComCartao adds the
 * account and categories and makes the account a card, so it comes before any purchase; CartaoTest
 * does this in SetUp, while the tests with windows call it themselves. Purchases go either by
 * Comprar, as the invoice window saves, or through GravarLancamento with GravarPlano, as the
 * expense form does. Both kinds write to the shared ConexaoDb, and with the commit hook set the
 * commit then places the card's lines in invoices.
 */
#include "fintaro/cartoes/cartoes_testing.h"

#include "fintaro/entries/extensao_lancamento.h"
#include "fintaro/entries/lancamentos.h"
#include "fintaro/importacao/importacao.h"
#include "fintaro/orcamento/previsao.h"
#include "fintaro/recorrencias/recorrencias.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/linha_lida.h"
#include "platform/base/currency_text.h"
#include "platform/data/connection.h"

namespace fintaro::cartoes::testing {

Dia dia(int ano, int mes, int d) { return vencimentos::dia_de(ano, mes, d); }

// Takes a decimal point and text that parses: the result is dereferenced without a check.
vb::Currency reais(const char* t) { return *vb::currency_from_decimal_text(t); }

// "200.0800" becomes "200.08".
std::string texto(vb::Currency c) {
    std::string s = vb::currency_decimal_text(c);
    return s.substr(0, s.size() - 2);  // four decimals: two are always zero
}

// The keys written here must match the header's constants, and 4111 is the card number
// OfxDeFevereiro puts in its statement. The account's row goes in before GravarCartao, which
// raises an error for an account that is not there.
void LivrosComCartao() {
    ConexaoDb->Execute("INSERT INTO tbl_contas (C_CODCTA, C_NOME, C_LIMITE, C_CONTA_CARTAO) VALUES (5, 'Cartão Visa', 5000, "
                       "'4111')");
    ConexaoDb->Execute("INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO) VALUES (3, 'Mercado'), (4, 'Casa'), "
                       "(5, 'Tarifas'), (6, 'Viagem'), (7, 'Impostos'), (8, 'Eletrônicos'), (9, 'Saúde'), (10, 'Lazer'), "
                       "(11, 'Transporte')");
    cartoes::Cartao c;
    c.conta = ContaCartao;
    c.dias = {3, 10};
    c.iof = reais("3.5");
    c.categoria_iof = CatImpostos;
    GravarCartao(c, dia(2026, 12, 1));
}

// 199999 cents in ten give 19999 each and 9 over; the 9 go to the first instalment, hence 200,08
// and nine of 199,99.
std::int32_t ComprarTelevisao() {
    // Contact 2: the entry tests' supplier.
    return Comprar(ContaCartao, 2, CatEletronicos, dia(2027, 1, 15), "Televisao", reais("1999.99"), {.parcelas = 10});
}

// The period and balance date are fixed, whatever lines are passed. `lancamentos` goes in as it
// is, so it must be whole STMTTRN elements, each ending its own line.
std::string OfxDoCartao(const std::string& acctid, const std::string& lancamentos, const std::string& saldo) {
    return "OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\nSECURITY:NONE\r\nENCODING:USASCII\r\nCHARSET:1252\r\n"
           "COMPRESSION:NONE\r\nOLDFILEUID:NONE\r\nNEWFILEUID:NONE\r\n\r\n"
           "<OFX>\r\n<CREDITCARDMSGSRSV1><CCSTMTTRNRS><TRNUID>1<STATUS><CODE>0<SEVERITY>INFO</STATUS>\r\n"
           "<CCSTMTRS><CURDEF>BRL<CCACCTFROM><ACCTID>" +
           acctid + "</CCACCTFROM>\r\n<BANKTRANLIST><DTSTART>20270103<DTEND>20270202\r\n" + lancamentos +
           "</BANKTRANLIST>\r\n<LEDGERBAL><BALAMT>" + saldo +
           "<DTASOF>20270202</LEDGERBAL>\r\n</CCSTMTRS></CCSTMTTRNRS></CREDITCARDMSGSRSV1></OFX>\r\n";
}

// Both amounts carry their minus sign. "-200.08" with "-245.98" agrees with the books once the
// pharmacy is imported; "-200.10" with "-246.00" adds up in itself but is 0,02 away from them.
std::string OfxDeFevereiro(const char* televisao, const char* saldo) {
    return OfxDoCartao("4111",
                       std::string("<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20270115<TRNAMT>") + televisao +
                           "<FITID>C1<MEMO>Televisao - Parcela 1/10</STMTTRN>\r\n"
                           "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20270122<TRNAMT>-45.90<FITID>C2<MEMO>Farmacia</STMTTRN>\r\n",
                       saldo);
}

// The hooks are globals that outlive a test: left set, they would run the card's code in later
// tests of the same process.
void SoltarGanchos() {
    CriarExtensaoLancamento = nullptr;
    recorrencias::OutrosVencimentos = nullptr;
    importacao::RevisarAlemDoExtrato = nullptr;
    importacao::GravarAlemDoExtrato = nullptr;
    importacao::ConferirAposImportar = nullptr;
    importacao::ConciliarAlemDoExtrato = nullptr;
    orcamento::CartoesNaPrevisao() = {};
    ColocarAoConfirmar(false);
}

void CartaoTest::SetUp() {
    LancamentosTest::SetUp();
    // Every write places the cards it changed, as the program's start sets it.
    ColocarAoConfirmar();
    LivrosComCartao();
}

void CartaoTest::TearDown() {
    ColocarAoConfirmar(false);
    LancamentosTest::TearDown();
}

// `parcelas` replaces whatever `plano` says, and category 0 means none. Comprar returns the
// entry's key, so the row's key is looked up; one row is enough, since instalments are kept in the
// plan and not as rows.
std::int32_t CartaoTest::comprar(Dia data, const char* historico, const char* valor, std::int32_t categoria, int parcelas,
                                 Plano plano) {
    plano.parcelas = parcelas;
    const std::int32_t codfin = Comprar(Cartao, Fornecedor, categoria != 0 ? std::optional(categoria) : std::nullopt, data,
                                        historico, reais(valor), plano);
    return std::stoi(linhas("SELECT C_CODFIN_COMP FROM tbl_financeiro_comp WHERE C_CODFIN = " + std::to_string(codfin))[0][0]);
}

void CartaoTest::transferir(Dia data, const char* valor) {
    CabecalhoLancamento cab;
    cab.tipo = TipoTransferencia;
    cab.conta = ContaBanco;
    cab.conta_destino = Cartao;
    ParcelaLancamento p;
    p.data = TextoDeData(vb::Date{static_cast<double>(data)});
    p.historico = "Pagamento do cartão";
    p.valor = reais(valor);
    p.concluido = true;
    std::vector<ParcelaLancamento> parcelas{p};
    LancamentoLido lido;
    GravarLancamento(cab, parcelas, GravacaoParcelas::PrimeiraDoLancamento, lido);
}

// The plan is kept by the callback inside the save's transaction, so the commit that places the
// card already finds its instalments. The row's key is read from `ps`, the vector the save filled
// in, as `p` was only copied into it.
std::int32_t CartaoTest::pelo_formulario(Dia data, const char* historico, const char* valor, Plano plano) {
    CabecalhoLancamento cab;
    cab.tipo = 1;
    cab.conta = Cartao;
    cab.contato = Fornecedor;
    cab.categoria = CatMercado;
    ParcelaLancamento p;
    p.data = TextoDeData(vb::Date{static_cast<double>(data)});
    p.historico = historico;
    p.valor = reais(valor);
    p.concluido = true;
    std::vector<ParcelaLancamento> ps{p};
    LancamentoLido lido;
    GravarLancamento(cab, ps, GravacaoParcelas::PrimeiraDoLancamento, lido,
                     [plano](const CabecalhoLancamento& c, const std::vector<ParcelaLancamento>& v) {
                         GravarPlano(c, v, plano);
                     });
    return ps.at(0).codigo;
}

namespace {
// Gives 0 when no row has that key.
std::int32_t codfin_da_linha(std::int32_t comp) {
    auto rs = Executar("Select C_CODFIN From tbl_financeiro_comp Where C_CODFIN_COMP=?", {vb::Variant(comp)});
    return rs->EOF_() ? 0 : rs->Fields(std::size_t{0}).Value().to_int32();
}
}  // namespace

// `mudar` changes only copies in memory, so `lido`, read after it, still holds the entry as
// stored. The callback copies `plano` after the change and so keeps the new one. A failed ASSERT
// leaves this helper only; the calling test goes on.
void CartaoTest::alterar_lancamento(std::int32_t comp,
                                    const std::function<void(CabecalhoLancamento&, ParcelaLancamento&, Plano&)>& mudar) {
    const std::int32_t codfin = codfin_da_linha(comp);
    auto cab = *LerCabecalho(codfin);
    auto ps = LerParcelas(codfin);
    Plano plano = PlanoDaLinha(comp);
    mudar(cab, ps.at(0), plano);
    LancamentoLido l = lido(codfin);
    ASSERT_EQ(GravarLancamento(cab, ps, GravacaoParcelas::PrimeiraDoLancamento, l,
                               [plano](const CabecalhoLancamento& c, const std::vector<ParcelaLancamento>& v) {
                                   GravarPlano(c, v, plano);
                               }),
              ResultadoGravacao::Gravado);
}

void CartaoTest::excluir_lancamento(std::int32_t comp) {
    const std::int32_t codfin = codfin_da_linha(comp);
    ASSERT_EQ(ExcluirLancamento(codfin, lido(codfin)), ResultadoExclusao::Excluido);
}

LancamentoLido CartaoTest::lido(std::int32_t codfin) {
    auto c = Executar("Select * From tbl_financeiro Where C_CODFIN=?", {vb::Variant(codfin)});
    auto p = Executar("Select * From tbl_financeiro_comp Where C_CODFIN=?", {vb::Variant(codfin)});
    return LerLido(*c, *p);
}

}  // namespace fintaro::cartoes::testing
