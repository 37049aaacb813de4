// A household's year on the private MariaDB server: five banks' statements of 2025 (an Itaú
// OFX, a Nubank CSV, an Inter CSV, a Banco do Brasil CSV, a Caixa OFX 2.02), made here month by
// month and imported month by month, into books where the person had typed the rent as paid,
// the supermarket as paid and the condominium as open. The months hold transfers between the
// person's accounts (PIX and TED naming the holder or the other account), cash withdrawals,
// and PIX to and from third persons of the same amount on near days. At the end every movement
// is in the books once, the transfers are those and no other, each account's balance is the sum
// of its statements (and the OFX balances agree each month), and the year read again adds
// nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "fintaro/importacao/livros_importacao_testing.h"

namespace fintaro::importacao {
namespace {

enum ContaDoAno { Itau = 11, Nubank = 12, Inter = 13, Bb = 14, Caixa = 15 };

struct Movimento {
    int dia;
    std::int64_t centavos;
    std::string historico, detalhe;  // CSVs of two columns: both; the others: joined
};

std::string dois(int n) {
    char b[8];
    std::snprintf(b, sizeof b, "%02d", n);
    return b;
}

// "1.234,56" / "-1.234,56" (Inter, BB), "1234.56" (OFX, Nubank).
std::string moeda(std::int64_t c, bool brasileiro) {
    const std::uint64_t u = c < 0 ? static_cast<std::uint64_t>(-c) : static_cast<std::uint64_t>(c);
    std::string inteiro = std::to_string(u / 100);
    if (brasileiro)
        for (int i = static_cast<int>(inteiro.size()) - 3; i > 0; i -= 3) inteiro.insert(static_cast<std::size_t>(i), ".");
    return (c < 0 ? "-" : "") + inteiro + (brasileiro ? "," : ".") + dois(static_cast<int>(u % 100));
}

std::string descricao(const Movimento& m) { return m.detalhe.empty() ? m.historico : m.historico + " - " + m.detalhe; }

// The month's lines of each account, in date order.
std::map<int, std::vector<Movimento>> mes_de(int mes) {
    std::map<int, std::vector<Movimento>> c;
    const std::string mm = dois(mes);
    c[Itau] = {{1, 650000, "SALARIO EMPRESA XYZ", ""},
               {5, -100000, "PIX TRANSF JOSE SANTOS " + dois(5) + "/" + mm, ""},
               {8, -15000, "Pix enviado", "JOAO PEREIRA"},
               {10 + mes % 2, -220000, "PAGTO ALUGUEL IMOBILIARIA", ""},
               {14, -(1234 + mes), "COMPRA CARTAO DEBITO PADARIA", ""},
               {22, -50000, "TED ENVIADA 104 0001 00005678-9", ""}};
    c[Nubank] = {{3, 10000, "Transferência recebida pelo Pix",
                  "MARIA OLIVEIRA - •••.987.654-•• - CAIXA ECONOMICA FEDERAL (0104) Agência: 1 Conta: 4444-4"},
                 {5, 100000, "Transferência recebida pelo Pix",
                  "JOSE DA SILVA SANTOS - •••.123.456-•• - ITAÚ UNIBANCO S.A. (0341) Agência: 500 Conta: 11223-3"},
                 {13, -30000, "Compra no débito", "Supermercado Bom Preço"},
                 {18, -(4590 + mes), "Compra no débito", "Farmácia São João"}};
    c[Inter] = {{2, 320000, "Salário", ""},
                {8, 15000, "Pix recebido", "JOAO PEREIRA"},
                {20, -70000, "Pix enviado", "JOSE DA SILVA SANTOS"},
                {25, -(18900 + mes * 7), "Pagamento de boleto", "Energia Elétrica"}};
    c[Bb] = {{15, -80000, "Pagamento de Título", "Condomínio Edifício Sol"},
             {20, 70000, "Pix recebido", "JOSE DA SILVA SANTOS"},
             {27, -(21000 + mes), "Compra com Cartão", "Posto Shell"}};
    c[Caixa] = {{1, -10000, "SAQUE ATM 24H", ""},
                {9, -(15000 + mes), "DEB AUTOMATICO LUZ", ""},
                {22, 50000, "TED RECEBIDA JOSE DA SILVA SANTOS", ""}};
    return c;
}

std::string data_ofx(int mes, int dia) { return "2025" + dois(mes) + dois(dia); }
std::string data_br(int mes, int dia) { return dois(dia) + "/" + dois(mes) + "/2025"; }

std::string itau_ofx(int mes, const std::vector<Movimento>& v, std::int64_t saldo) {
    std::string s = "OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\nSECURITY:NONE\r\nENCODING:USASCII\r\nCHARSET:1252\r\n"
                    "COMPRESSION:NONE\r\nOLDFILEUID:NONE\r\nNEWFILEUID:NONE\r\n\r\n<OFX>\r\n<BANKMSGSRSV1>\r\n<STMTTRNRS>\r\n"
                    "<TRNUID>1\r\n<STATUS>\r\n<CODE>0\r\n<SEVERITY>INFO\r\n</STATUS>\r\n<STMTRS>\r\n<CURDEF>BRL\r\n"
                    "<BANKACCTFROM>\r\n<BANKID>0341\r\n<BRANCHID>0500\r\n<ACCTID>11223-3\r\n<ACCTTYPE>CHECKING\r\n"
                    "</BANKACCTFROM>\r\n<BANKTRANLIST>\r\n";
    int n = 0;
    for (const Movimento& m : v)
        s += "<STMTTRN>\r\n<TRNTYPE>" + std::string(m.centavos < 0 ? "DEBIT" : "CREDIT") + "\r\n<DTPOSTED>" +
             data_ofx(mes, m.dia) + "000000[-03:EST]\r\n<TRNAMT>" + moeda(m.centavos, false) + "\r\n<FITID>" +
             data_ofx(mes, m.dia) + dois(++n) + "\r\n<MEMO>" + descricao(m) + "\r\n</STMTTRN>\r\n";
    return s + "</BANKTRANLIST>\r\n<LEDGERBAL>\r\n<BALAMT>" + moeda(saldo, false) + "\r\n<DTASOF>" + data_ofx(mes, 28) +
           "\r\n</LEDGERBAL>\r\n</STMTRS>\r\n</STMTTRNRS>\r\n</BANKMSGSRSV1>\r\n</OFX>\r\n";
}

std::string caixa_ofx(int mes, const std::vector<Movimento>& v, std::int64_t saldo) {
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?><?OFX OFXHEADER=\"200\" VERSION=\"202\" "
                    "SECURITY=\"NONE\" OLDFILEUID=\"NONE\" NEWFILEUID=\"NONE\"?><OFX><BANKMSGSRSV1><STMTTRNRS><TRNUID>1"
                    "</TRNUID><STATUS><CODE>0</CODE><SEVERITY>INFO</SEVERITY></STATUS><STMTRS><CURDEF>BRL</CURDEF>"
                    "<BANKACCTFROM><BANKID>104</BANKID><BRANCHID>0001</BRANCHID><ACCTID>00005678-9</ACCTID><ACCTTYPE>"
                    "CHECKING</ACCTTYPE></BANKACCTFROM><BANKTRANLIST>";
    int n = 0;
    for (const Movimento& m : v)
        s += "<STMTTRN><TRNTYPE>" + std::string(m.centavos < 0 ? "DEBIT" : "CREDIT") + "</TRNTYPE><DTPOSTED>" +
             data_ofx(mes, m.dia) + "</DTPOSTED><TRNAMT>" + moeda(m.centavos, false) + "</TRNAMT><FITID>" + dois(mes) +
             dois(++n) + "</FITID><MEMO>" + descricao(m) + "</MEMO></STMTTRN>";
    return s + "</BANKTRANLIST><LEDGERBAL><BALAMT>" + moeda(saldo, false) + "</BALAMT><DTASOF>" + data_ofx(mes, 28) +
           "</DTASOF></LEDGERBAL></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>";
}

std::string nubank_csv(int mes, const std::vector<Movimento>& v) {
    std::string s = "Data,Valor,Identificador,Descrição\r\n";
    int n = 0;
    for (const Movimento& m : v)
        s += data_br(mes, m.dia) + "," + moeda(m.centavos, false) + ",5f0c7a55-" + dois(mes) + dois(++n) +
             "-4c54-81fe-f7202ba2b9ae," + descricao(m) + "\r\n";
    return s;
}

std::string inter_csv(int mes, const std::vector<Movimento>& v, std::int64_t saldo_inicial) {
    std::int64_t fim = saldo_inicial;
    for (const Movimento& m : v) fim += m.centavos;
    std::string s = "Extrato Conta Corrente \r\nConta ;98765432\r\nPeríodo ;01/" + dois(mes) + "/2025 a 28/" + dois(mes) +
                    "/2025\r\nSaldo ;" + moeda(fim, true) + "\r\n\r\nData Lançamento;Histórico;Descrição;Valor;Saldo\r\n";
    std::int64_t saldo = saldo_inicial;
    for (const Movimento& m : v) {
        saldo += m.centavos;
        s += data_br(mes, m.dia) + ";" + m.historico + ";" + m.detalhe + ";" + moeda(m.centavos, true) + ";" +
             moeda(saldo, true) + "\r\n";
    }
    return s;
}

std::string bb_csv(int mes, const std::vector<Movimento>& v, std::int64_t saldo_inicial) {
    std::string s = "\"Data\",\"Lançamento\",\"Detalhes\",\"N° documento\",\"Valor\",\"Tipo Lançamento\"\r\n\"" +
                    data_br(mes, 1) + "\",\"Saldo Anterior\",\"\",\"\",\"" + moeda(saldo_inicial, true) + "\",\"\"\r\n";
    int n = 0;
    std::int64_t saldo = saldo_inicial;
    for (const Movimento& m : v) {
        saldo += m.centavos;
        s += "\"" + data_br(mes, m.dia) + "\",\"" + m.historico + "\",\"" + m.detalhe + "\",\"" + dois(mes) + dois(++n) +
             "\",\"" + moeda(m.centavos < 0 ? -m.centavos : m.centavos, true) + "\",\"" +
             (m.centavos < 0 ? "Saída" : "Entrada") + "\"\r\n";
        s += "\"" + data_br(mes, m.dia) + "\",\"Saldo do dia\",\"\",\"\",\"" + moeda(saldo, true) + "\",\"\"\r\n";
    }
    return s;
}

using AnoDeCincoBancos = testing::ImportacaoTest;

TEST_F(AnoDeCincoBancos, EveryMovementOnceNoFalseTransferAndEveryBalanceTheFiles) {
    relogio(2026, 1, 10, 12, 0, 0);
    sql("INSERT INTO tbl_usuarios (C_NOME, C_LOGIN) VALUES ('José da Silva Santos', 'jose')");
    sql("INSERT INTO tbl_contas (C_CODCTA, C_NOME, C_CODBAN, C_AGENCIA, C_CONTA_CARTAO) VALUES "
        "(11, 'Itaú Corrente', 341, '0500', '11223-3'), (12, 'Nubank Conta', 260, '0001', '8765432-1'), "
        "(13, 'Inter Corrente', 77, '0001', '98765432'), (14, 'BB Corrente', 1, '3030-1', '40404-0'), "
        "(15, 'Caixa Corrente', 104, '0001', '00005678-9')");
    // Typed as people type as they spend: the rent paid on the 10th, the supermarket paid on
    // the 12th; the condominium due on the 15th, open.
    sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA) SELECT seq, 1, 11 FROM seq_1_to_12");
    sql("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_HISTORICO, C_VALOR, C_CONCLUIDO) SELECT seq, "
        "MAKEDATE(2025, 1) + INTERVAL (seq - 1) MONTH + INTERVAL 9 DAY, 'Aluguel', 2200, 1 FROM seq_1_to_12");
    sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA) SELECT 100 + seq, 1, 12 FROM seq_1_to_12");
    sql("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_HISTORICO, C_VALOR, C_CONCLUIDO) SELECT 100 + seq, "
        "MAKEDATE(2025, 1) + INTERVAL (seq - 1) MONTH + INTERVAL 11 DAY, 'Mercado do mês', 300, 1 FROM seq_1_to_12");
    sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_MODO_FORMULARIO) VALUES (200, 1, 14, 1)");
    sql("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_HISTORICO, C_VALOR, C_CONCLUIDO) SELECT 200, "
        "MAKEDATE(2025, 1) + INTERVAL (seq - 1) MONTH + INTERVAL 14 DAY, CONCAT('Condomínio ', seq, '/12'), 800, 0 "
        "FROM seq_1_to_12");

    const int contas[] = {Itau, Nubank, Inter, Bb, Caixa};
    std::map<int, std::int64_t> soma;  // each account's statements, summed
    std::vector<std::pair<int, extrato::Extrato>> arquivos;
    int lidas = 0;
    for (int mes = 1; mes <= 12; ++mes) {
        SCOPED_TRACE(mes);
        const auto movimentos = mes_de(mes);
        for (int conta : contas) {
            const std::vector<Movimento>& v = movimentos.at(conta);
            const std::int64_t antes = soma[conta];
            for (const Movimento& m : v) soma[conta] += m.centavos;
            std::string texto;
            switch (conta) {
            case Itau: texto = itau_ofx(mes, v, soma[conta]); break;
            case Nubank: texto = nubank_csv(mes, v); break;
            case Inter: texto = inter_csv(mes, v, antes); break;
            case Bb: texto = bb_csv(mes, v, antes); break;
            case Caixa: texto = caixa_ofx(mes, v, soma[conta]); break;
            }
            extrato::Resultado r = extrato::ler(texto);
            ASSERT_FALSE(r.erro) << conta << ": " << r.erro->motivo;
            ASSERT_EQ(r.extratos.size(), 1u);
            ASSERT_EQ(r.extratos[0].lancamentos.size(), v.size()) << conta;
            lidas += static_cast<int>(v.size());
            ASSERT_GT(importar(conta, r.extratos[0]), 0) << conta;
            // An OFX's balance agrees with the account's at its day.
            if (r.extratos[0].saldo) {
                EXPECT_EQ(conciliar(*ConexaoDb, conta, r.extratos[0]).diferenca.scaled, 0) << conta;
            }
            arquivos.emplace_back(conta, std::move(r.extratos[0]));
        }
    }

    // Every account's balance is its statements', in the kept figures and the full sum alike.
    for (int conta : contas) {
        SCOPED_TRACE(conta);
        EXPECT_EQ(saldo(conta), moeda(soma[conta], false));
        EXPECT_EQ(saldo(conta), saldo_completo(conta));
    }
    // Every line once: a key per line, each pointing at a row; a transfer's row held by its
    // two lines, every other row by one.
    EXPECT_EQ(contar("tbl_importacao_chaves"), lidas);
    EXPECT_EQ(valor("SELECT COUNT(*) FROM tbl_importacao_chaves k LEFT JOIN tbl_financeiro_comp c ON "
                    "c.C_CODFIN_COMP = k.C_CODFIN_COMP WHERE c.C_CODFIN_COMP IS NULL"),
              "0");
    EXPECT_EQ(linhas("SELECT f.C_TIPO, COUNT(*), SUM(n) FROM (SELECT k.C_CODFIN_COMP, COUNT(*) AS n FROM "
                     "tbl_importacao_chaves k GROUP BY k.C_CODFIN_COMP) x JOIN tbl_financeiro_comp c ON "
                     "c.C_CODFIN_COMP = x.C_CODFIN_COMP JOIN tbl_financeiro f ON f.C_CODFIN = c.C_CODFIN GROUP BY "
                     "f.C_TIPO ORDER BY f.C_TIPO"),
              // Income: salaries, third persons' PIX; expenses: the rest, the typed rows among
              // them; transfers: 36 rows of two lines each.
              "0|48|48|\n1|120|120|\n2|36|72|\n");
    // The transfers are those the lines spoke of, from the account the money left, and no other.
    EXPECT_EQ(linhas("SELECT C_CODCTA, C_CODCTA_DEST, COUNT(*) FROM tbl_financeiro WHERE C_TIPO = 2 GROUP BY "
                     "C_CODCTA, C_CODCTA_DEST ORDER BY 1, 2"),
              "11|12|12|\n11|15|12|\n13|14|12|\n");
    // The typed rows are still the rows of their movements: twelve rents and supermarkets paid,
    // the twelve condominium instalments paid by the bank's lines, none of them doubled.
    EXPECT_EQ(linhas("SELECT f.C_CODFIN DIV 100, COUNT(*), SUM(c.C_CONCLUIDO) FROM tbl_financeiro f JOIN "
                     "tbl_financeiro_comp c ON c.C_CODFIN = f.C_CODFIN WHERE f.C_CODFIN <= 200 GROUP BY 1 ORDER BY 1"),
              "0|12|12|\n1|12|12|\n2|12|12|\n");
    EXPECT_EQ(valor("SELECT COUNT(*) FROM tbl_financeiro_comp WHERE C_HISTORICO IN ('PAGTO ALUGUEL IMOBILIARIA', "
                    "'Compra no débito - Supermercado Bom Preço', 'Pagamento de Título - Condomínio Edifício Sol')"),
              "0");
    // The withdrawals stay expenses of the Caixa account, the third persons' PIX income and
    // expenses of their own accounts.
    EXPECT_EQ(linhas("SELECT f.C_TIPO, f.C_CODCTA, COUNT(*) FROM tbl_financeiro f JOIN tbl_financeiro_comp c ON "
                     "c.C_CODFIN = f.C_CODFIN WHERE c.C_HISTORICO LIKE 'SAQUE%' OR c.C_HISTORICO LIKE '%OLIVEIRA%' OR "
                     "c.C_HISTORICO LIKE '%PEREIRA%' GROUP BY f.C_TIPO, f.C_CODCTA ORDER BY 1, 2"),
              "0|12|12|\n0|13|12|\n1|11|12|\n1|15|12|\n");

    // The year again, every file: nothing more.
    const std::string livros_do_ano = livros();
    for (const auto& [conta, e] : arquivos) EXPECT_EQ(importar(conta, e), 0) << conta;
    EXPECT_EQ(livros(), livros_do_ano);
}

}  // namespace
}  // namespace fintaro::importacao
