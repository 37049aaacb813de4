/*
 * Takes a test from bank text to saved books in a few calls: ofx builds the file, ler parses it
 * into a single statement, and importar reviews that statement against an account and saves the
 * review. The reading helpers turn query results into strings, so a test compares the books as
 * text. They run on the shared ConexaoDb and need SetUp to have run; outra_conexao opens a second
 * session from the string SetUp keeps in cs_.
 */
#pragma once
// The statement import's database tests' fixture: the program's books on the private MariaDB
// server with five accounts (a Bradesco checking account, an Itaú savings account, a Nubank
// card, an inactive account, a Banco do Brasil account), two contacts and two categories; OFX
// files written in the test; and what the tests read back.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fintaro/extrato/extrato.h"
#include "fintaro/importacao/importacao.h"
#include "fintaro/importacao/importacao_testing.h"
#include "fintaro/maintenance/maintenance_testing.h"
#include "fintaro/startup/conexao.h"
#include "platform/data/connection.h"
#include "platform/data/recordset.h"

namespace fintaro::importacao::testing {

// One OFX line: date "AAAAMMDD", amount as the bank writes it, FITID (empty: none), memo.
struct Trn {
    std::string data, valor, fitid, memo;
};

// The texts go in as given, without escaping, so a "<" or "&" in a memo reaches the parser raw.
// With saldo empty the balance block is left out and data_saldo has no effect.
inline std::string ofx(const std::string& banco, const std::string& conta, const std::vector<Trn>& linhas,
                const std::string& saldo = {}, const std::string& data_saldo = "20260331") {
    // The account type and the period are fixed: a savings account is also written as CHECKING,
    // and lines dated outside January to March 2026 do not move DTSTART or DTEND.
    std::string s =
        "OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\nSECURITY:NONE\r\nENCODING:USASCII\r\nCHARSET:1252\r\n"
        "COMPRESSION:NONE\r\nOLDFILEUID:NONE\r\nNEWFILEUID:NONE\r\n\r\n<OFX>\r\n<SIGNONMSGSRSV1><SONRS><STATUS><CODE>0"
        "<SEVERITY>INFO</STATUS><DTSERVER>20260401<LANGUAGE>POR</SONRS></SIGNONMSGSRSV1>\r\n<BANKMSGSRSV1><STMTTRNRS>"
        "<TRNUID>1<STATUS><CODE>0<SEVERITY>INFO</STATUS>\r\n<STMTRS><CURDEF>BRL<BANKACCTFROM><BANKID>" +
        banco + "<BRANCHID>1234<ACCTID>" + conta +
        "<ACCTTYPE>CHECKING</BANKACCTFROM>\r\n<BANKTRANLIST><DTSTART>20260101<DTEND>20260331\r\n";
    for (const Trn& t : linhas) {
        // The sign alone picks the type: "-45.90" is a DEBIT, "45.90" a CREDIT, and so is an empty
        // amount. Noon at -3 is 15:00 UTC, so the day stays the same in either zone.
        s += "<STMTTRN><TRNTYPE>" + std::string(t.valor[0] == '-' ? "DEBIT" : "CREDIT") + "<DTPOSTED>" + t.data +
             "120000[-3:BRT]<TRNAMT>" + t.valor;
        if (!t.fitid.empty()) s += "<FITID>" + t.fitid;
        s += "<MEMO>" + t.memo + "</STMTTRN>\r\n";
    }
    s += "</BANKTRANLIST>";
    if (!saldo.empty()) s += "<LEDGERBAL><BALAMT>" + saldo + "<DTASOF>" + data_saldo + "</LEDGERBAL>";
    s += "</STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\r\n";
    return s;
}

// EXPECT rather than ASSERT, which cannot be used in a function that returns a value: after a
// failure the test goes on, with an empty statement if none was read.
inline extrato::Extrato ler(const std::string& texto) {
    extrato::Resultado r = extrato::ler(texto);
    EXPECT_FALSE(r.erro) << (r.erro ? r.erro->motivo : "");
    EXPECT_EQ(r.extratos.size(), 1u);
    return r.extratos.empty() ? extrato::Extrato{} : r.extratos.front();
}

class ImportacaoTest : public fintaro::testing::ManutencaoTest {
protected:
    void SetUp() override {
        ManutencaoTest::SetUp();
        cs_ = abrir_base("fintaro_importacao");
        SetUpTabelas();
    }
    // The fixture's accounts, contacts and categories.
    void SetUpTabelas() {
        // Tests refer to these accounts by code. Accounts 1 and 4 share bank 237 and differ in how
        // the agency is written ("1234-5", "1234"), in number and in being active; the card has no
        // agency.
        sql("INSERT INTO tbl_contas (C_CODCTA, C_NOME, C_CODBAN, C_AGENCIA, C_CONTA_CARTAO, C_INATIVO) VALUES "
            "(1, 'Corrente Bradesco', 237, '1234-5', '98765-4', 0), (2, 'Poupança Itaú', 341, '0500', '11223-3', 0), "
            "(3, 'Cartão Nubank', 260, '', '5162 9999 8888 4321', 0), (4, 'Antiga', 237, '1234', '55555-5', 1), "
            "(5, 'Corrente BB', 1, '3030-1', '40404-0', 0)");
        sql("INSERT INTO tbl_contatos (C_CODCON, C_NOME) VALUES (1, 'Mercado Bom'), (2, 'Ana Lima')");
        sql("INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO) VALUES (1, 'Alimentação'), (2, 'Combustível')");
    }
    void sql(const std::string& s) { ConexaoDb->Execute(s); }
    // First column of the first row. "(nada)" means no row came back, "NULL" that the row holds a
    // null.
    std::string valor(const std::string& consulta) {
        auto rs = ConexaoDb->Execute(consulta);
        if (rs->EOF_()) return "(nada)";
        vb::Variant v = rs->Fields(0).Value();
        return v.is_null() ? "NULL" : v.to_string();
    }
    // Each value ends in "|" and each row in a line break: a row of 1 and null gives "1|NULL|". No
    // rows give an empty string.
    std::string linhas(const std::string& consulta) {
        auto rs = ConexaoDb->Execute(consulta);
        std::string out;
        for (; !rs->EOF_(); rs->MoveNext()) {
            for (std::size_t i = 0; i < rs->FieldCount(); ++i) {
                vb::Variant v = rs->Fields(i).Value();
                out += (v.is_null() ? std::string("NULL") : v.to_string()) + "|";
            }
            out += "\n";
        }
        return out;
    }
    std::int64_t contar(const std::string& tabela) { return std::stoll(valor("SELECT COUNT(*) FROM " + tabela)); }
    // Every table the import writes or changes, as rows, for "nothing changed".
    std::string livros() {
        // HEX keeps the key's bytes printable. The last two queries name their columns, so a
        // change in another column of those tables does not show here.
        return linhas("SELECT * FROM tbl_financeiro ORDER BY C_CODFIN") +
               linhas("SELECT * FROM tbl_financeiro_comp ORDER BY C_CODFIN_COMP") +
               linhas("SELECT * FROM tbl_contatos ORDER BY C_CODCON") + linhas("SELECT * FROM SALDOCONTAS") +
               linhas("SELECT C_CODCTA, HEX(C_CHAVE), C_CODLOTE, C_ACAO FROM tbl_importacao_chaves ORDER BY "
                      "C_CODCHAVE") +
               linhas("SELECT C_CODLOTE, C_CODCTA, C_LINHAS FROM tbl_importacao_lotes ORDER BY C_CODLOTE");
    }
    std::string saldo(int conta) {
        return valor("SELECT CAST(C_SALDO AS CHAR) FROM SALDOCONTAS WHERE C_CODCTA = " + std::to_string(conta));
    }
    // The balance from every paid row, as the full sum counts it.
    std::string saldo_completo(int conta) {
        // SUM over no rows is null, hence the IFNULL: an account without paid rows gives a zero
        // here, while saldo gives "(nada)" if the account has no row in its table.
        return valor("SELECT CAST(IFNULL(SUM(C_SALDO), 0) AS CHAR) FROM SALDOCONTAS_PAGOS WHERE C_CODCTA = " + std::to_string(conta));
    }
    std::int64_t importar(int conta, const extrato::Extrato& e, std::vector<Acao>* acoes = nullptr) {
        Revisao r = revisar(*ConexaoDb, conta, e);
        // Copied before salvar runs, so these are the actions as the review proposed them. They
        // are appended: a vector reused for a second import holds both.
        if (acoes)
            for (const auto& l : r.linhas) acoes->push_back(l.acao);
        return salvar(*ConexaoDb, r);
    }
    static std::vector<Acao> acoes(const Revisao& r) {
        std::vector<Acao> v;
        for (const auto& l : r.linhas) v.push_back(l.acao);
        return v;
    }
    // A session apart from ConexaoDb, with its own transactions and locks, on the same database.
    vb::Ref<ado::Connection> outra_conexao() {
        vb::Ref<ado::Connection> c(new ado::Connection());
        c->CursorLocation = ado::adUseClient;
        c->Open(cs_);
        return c;
    }

    std::string cs_;
};

}  // namespace fintaro::importacao::testing
