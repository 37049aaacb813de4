// The card's tables in the books: two programs at once, the backup and the restore, and books
// of an earlier version.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "fintaro/cartoes/cartoes_testing.h"
#include "fintaro/cartoes/plano_do_emissor.h"
#include "fintaro/maintenance/FRestaurarCopiaSeguranca.h"
#include "fintaro/maintenance/maintenance_testing.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/esquema.h"
#include "pelisk2012/dialogs/frmMsg.h"
#include "platform/base/error.h"
#include "platform/data/connection.h"
#include "platform/vb/runtime.h"

namespace fintaro::cartoes {
namespace {

namespace fs = std::filesystem;
using testing::CatMercado;
using testing::dia;
using testing::reais;
using testing::texto;

std::vector<std::string> totais(std::int32_t conta, Dia hoje) {
    std::vector<std::string> r;
    for (const Fatura& f : Faturas(conta, hoje))
        r.push_back(nome_da_fatura(f.mes) + " " + texto(f.total) + " " + texto(f.pago) + " " + nome_da_situacao(f.situacao));
    return r;
}

class DoisProgramas : public testing::CartaoTest {};

// Another program saves a purchase in March's invoice and, in the same transaction, is placing
// it (it holds the card and has made the invoice) when this one saves its own: this one waits,
// then finds the invoice made and counts both purchases, each once.
TEST_F(DoisProgramas, TwoPurchasesIntoOneInvoiceAtOnceAreEachCountedOnce) {
    comprar(dia(2027, 1, 20), "Antes", "10.00", CatMercado);  // the card's invoices up to February
    vb::Ref<ado::Connection> outro(new ado::Connection());
    outro->CursorLocation = ado::adUseClient;
    outro->Open(ConexaoDb->ConnectionString);
    outro->BeginTrans();
    outro->Execute("SELECT * FROM tbl_cartoes WHERE C_CODCTA = 5 FOR UPDATE");
    outro->Execute("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCON, C_CODCAT) VALUES (900, 1, 5, 2, 3)");
    outro->Execute("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_HISTORICO, C_VALOR, C_CONCLUIDO) VALUES "
                   "(900, '2027-02-10', 'Do outro', 30.05, 1)");
    outro->Execute("INSERT INTO tbl_cartoes_faturas (C_CODCTA, C_ANO, C_MES, C_FECHAMENTO, C_VENCIMENTO) VALUES "
                   "(5, 2027, 3, '2027-03-03', '2027-03-10')");
    std::thread confirma([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        outro->CommitTrans();
    });
    const auto antes = std::chrono::steady_clock::now();
    comprar(dia(2027, 2, 11), "Deste", "19.95", CatMercado);
    const auto esperou = std::chrono::steady_clock::now() - antes;
    confirma.join();
    EXPECT_GE(esperou, std::chrono::milliseconds(500)) << "the save waited for the other program's lock";
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM tbl_cartoes_faturas WHERE C_CODCTA = 5 AND C_ANO = 2027 AND C_MES = 3")[0][0], "1");
    const auto marco = FaturaDoMes(Cartao, {2027, 3}, dia(2027, 2, 11));
    ASSERT_TRUE(marco);
    EXPECT_EQ(texto(marco->lancamentos), "50.00");
    // The other program's own placing afterwards changes nothing.
    vb::Ref<ado::Connection> este = ConexaoDb;
    ConexaoDb = outro;
    Sincronizar(Cartao, dia(2027, 2, 11));
    ConexaoDb = este;
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM tbl_cartoes_linhas")[0][0], "3");
    EXPECT_EQ(texto(FaturaDoMes(Cartao, {2027, 3}, dia(2027, 2, 11))->lancamentos), "50.00");
    outro->Close();
    // The keys themselves refuse a second invoice of a month and a second of an instalment.
    EXPECT_THROW(sql("INSERT INTO tbl_cartoes_faturas (C_CODCTA, C_ANO, C_MES, C_FECHAMENTO, C_VENCIMENTO) VALUES "
                     "(5, 2027, 3, '2027-03-03', '2027-03-10')"),
                 vb::Error);
    EXPECT_THROW(sql("INSERT INTO tbl_cartoes_linhas (C_CODFAT, C_CODFIN_COMP, C_NUMERO) SELECT C_CODFAT, C_CODFIN_COMP, "
                     "C_NUMERO FROM tbl_cartoes_linhas LIMIT 1"),
                 vb::Error);
}

// The card's rows made by hand in books of an earlier version, before the account became a
// card: placed when it does, each once however often the invoices are read.
TEST_F(DoisProgramas, RowsMadeBeforeTheAccountWasACardArePlacedOnce) {
    sql("INSERT INTO tbl_contas (C_CODCTA, C_NOME, C_LIMITE) VALUES (6, 'Cartão antigo', 1000)");
    sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCON, C_CODCAT) VALUES (50, 1, 6, 2, 3), "
        "(51, 1, 6, 2, 3), (52, 2, 1, NULL, NULL)");
    sql("UPDATE tbl_financeiro SET C_CODCTA_DEST = 6 WHERE C_CODFIN = 52");
    sql("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_VALOR, C_CONCLUIDO) VALUES (50, '2027-01-10', 100, 1), "
        "(51, '2027-01-20', 50.5, 0), (52, '2027-02-12', 100, 1)");
    cartoes::Cartao c;
    c.conta = 6;
    c.dias = {5, 12};
    GravarCartao(c, dia(2027, 3, 1));
    // The open row (a bill not charged yet) is no line; the transfer in paid February's.
    EXPECT_EQ(totais(6, dia(2027, 3, 1)), (std::vector<std::string>{"fevereiro/2027 100.00 100.00 paga",
                                                                    "março/2027 0.00 0.00 aberta"}));
    EXPECT_EQ(totais(6, dia(2027, 3, 1)), totais(6, dia(2027, 3, 1)));
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM tbl_cartoes_linhas")[0][0], "1");
}

// The backup writes the card's tables and the restore reads them back whole; a backup of the
// version before them restores with them empty.
class CopiaDoCartao : public fintaro::testing::ManutencaoTest {
protected:
    void preparar(const std::string& base) {
        abrir_base(base);
        ConexaoDb->Execute("INSERT INTO tbl_contas (C_CODCTA, C_NOME, C_LIMITE) VALUES (1, 'Banco', 0), (5, 'Cartão', 3000)");
        ConexaoDb->Execute("INSERT INTO tbl_contatos (C_CODCON, C_NOME, C_GRUPO) VALUES (2, 'Loja', 2)");
        ConexaoDb->Execute("INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO) VALUES (3, 'Casa')");
        fs::create_directories(pasta_ / "Sql");
        const char* bin = std::getenv("PELISK_BINARY_DIR");
        ASSERT_TRUE(bin);
        fs::copy_file(fs::path(bin) / "fintaro" / "Sql" / "Structure.db", pasta_ / "Sql" / "Structure.db");
    }
    static void encher() {
        testing::FazerCartao(5, dia(2027, 1, 1));
        testing::Comprar(5, 2, 3, dia(2027, 1, 15), "Geladeira ção", reais("1000.00"), {.parcelas = 3, .exterior = true});
        MudarDatas(5, {2027, 3}, {dia(2027, 3, 5), dia(2027, 3, 12)}, dia(2027, 1, 15));
        Pagar(5, {2027, 2}, 1, dia(2027, 2, 10), reais("200.00"), "Parte", dia(2027, 2, 10));
    }
    static std::string do_cartao() {
        std::string r;
        for (const char* t : Tabelas) {
            auto rs = ConexaoDb->Execute(std::string("SELECT * FROM ") + t + " ORDER BY 1");
            for (; !rs->EOF_(); rs->MoveNext()) {
                for (std::size_t i = 0; i < rs->FieldCount(); ++i) {
                    const vb::Variant v = rs->Fields(i).Value();
                    r += (v.is_null() ? std::string("NULL") : v.to_string()) + "|";
                }
                r += "\n";
            }
            r += "--\n";
        }
        return r;
    }
    static constexpr const char* Tabelas[] = {"tbl_cartoes", "tbl_cartoes_faturas", "tbl_cartoes_compras",
                                              "tbl_cartoes_linhas", "tbl_cartoes_pagamentos"};
};

TEST_F(CopiaDoCartao, TheCardsInvoicesComeBackWhole) {
    preparar("fintaro_cartoes_copia");
    encher();
    const std::string esperado = do_cartao();
    const auto faturas = totais(5, dia(2027, 2, 20));
    ASSERT_EQ(faturas.size(), 4u);
    // The invoice open when the card was made, then 333,34 + IOF 35,00 paid in part.
    EXPECT_EQ(faturas[0], "janeiro/2027 0.00 0.00 paga");
    EXPECT_EQ(faturas[1], "fevereiro/2027 368.34 200.00 paga em parte");
    const fs::path ict = arquivo_de_backup("cartao");
    ConexaoDb->Execute("DELETE FROM tbl_cartoes_linhas");
    ConexaoDb->Execute("UPDATE tbl_cartoes SET C_DIA_VENCIMENTO = 20");
    ConexaoDb->Execute("DELETE FROM tbl_cartoes_pagamentos");
    bool ok = false;
    restaurar(ict, ok);
    ASSERT_TRUE(ok) << (caixas_.empty() ? "" : caixas_.back().texto);
    EXPECT_EQ(do_cartao(), esperado);
    EXPECT_EQ(totais(5, dia(2027, 2, 20)), faturas);
}

// The issuer's plans too: the refrigerator's last instalment paid early with a discount, and
// February (paid in part) split in two with interest.
TEST_F(CopiaDoCartao, TheIssuersPlansComeBackWhole) {
    preparar("fintaro_cartoes_planos");
    encher();
    const std::int32_t geladeira =
        std::stoi(ConexaoDb->Execute("SELECT MIN(C_CODFIN_COMP) FROM tbl_financeiro_comp")->Fields(0).Value().to_string());
    ASSERT_NE(AnteciparParcelas(5, geladeira, 1, reais("3.33"), dia(2027, 2, 20)), 0);
    ParcelarFatura({.conta = 5, .mes = {2027, 2}, .parcelas = 2, .total = reais("180.00"), .categoria = 3}, dia(2027, 2, 20));
    const std::string esperado = do_cartao();
    const auto faturas = totais(5, dia(2027, 2, 20));
    EXPECT_EQ(faturas[1], "fevereiro/2027 200.00 200.00 paga");
    const fs::path ict = arquivo_de_backup("planos");
    ConexaoDb->Execute("DELETE FROM tbl_cartoes_linhas");
    ConexaoDb->Execute("UPDATE tbl_cartoes_compras SET C_ANTECIPADAS = 0, C_FINANCIADO = NULL");
    bool ok = false;
    restaurar(ict, ok);
    ASSERT_TRUE(ok) << (caixas_.empty() ? "" : caixas_.back().texto);
    EXPECT_EQ(do_cartao(), esperado);
    EXPECT_EQ(totais(5, dia(2027, 2, 20)), faturas);
}

// A backup of the version before the issuer's plans (its plans without their columns) restores,
// each plan as it was and none brought forward or split.
TEST_F(CopiaDoCartao, ABackupOfTheVersionBeforeTheIssuersPlansRestores) {
    preparar("fintaro_cartoes_antes_dos_planos");
    encher();
    const std::string esperado = do_cartao();
    ConexaoDb->Execute("ALTER TABLE tbl_cartoes_compras DROP COLUMN C_ANTECIPADAS, DROP COLUMN C_ANTECIPADA_EM, DROP COLUMN "
                       "C_DESCONTO, DROP COLUMN C_FINANCIADO, DROP COLUMN C_PARCELADA_ANO, DROP COLUMN C_PARCELADA_MES");
    const fs::path antigo = arquivo_de_backup("antes_dos_planos");
    CriarTabelasQueFaltam(*ConexaoDb);
    ConexaoDb->Execute("DELETE FROM tbl_cartoes_compras");
    bool ok = false;
    restaurar(antigo, ok);
    ASSERT_TRUE(ok) << (caixas_.empty() ? "" : caixas_.back().texto);
    EXPECT_EQ(do_cartao(), esperado);
}

TEST_F(CopiaDoCartao, ABackupOfTheVersionBeforeCardsRestoresThemEmpty) {
    preparar("fintaro_cartoes_antes");
    for (const char* t : Tabelas) ConexaoDb->Execute(std::string("DROP TABLE ") + t);
    const fs::path antigo = arquivo_de_backup("antes_dos_cartoes");
    // The structure made at the next start, then a card made, then the old backup restored.
    CriarTabelasQueFaltam(*ConexaoDb);
    encher();
    bool ok = false;
    restaurar(antigo, ok);
    ASSERT_TRUE(ok) << (caixas_.empty() ? "" : caixas_.back().texto);
    for (const char* t : Tabelas) EXPECT_EQ(ConexaoDb->Execute(std::string("SELECT COUNT(*) FROM ") + t)->Fields(0).Value().to_int32(), 0) << t;
    EXPECT_FALSE(EhCartao(5));
    // Their keys are the structure's: an invoice of a month is made once.
    EXPECT_EQ(ConexaoDb->Execute("SELECT COUNT(*) FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = DATABASE() AND "
                                 "TABLE_NAME = 'tbl_cartoes_faturas' AND INDEX_NAME = 'ux_cartoes_faturas_mes'")
                  ->Fields(0)
                  .Value()
                  .to_int32(),
              3);
}

// What the program never writes in these tables makes a backup damaged: refused, the table and
// row named, the books as they were.
TEST_F(CopiaDoCartao, ABackupWithACardRowBreakingTheRulesIsRefusedAsDamaged) {
    preparar("fintaro_cartoes_regras");
    encher();
    ConexaoDb->Execute("SET SESSION sql_mode = ''");
    struct Caso {
        const char *estraga, *conserta, *mensagem;
    } casos[] = {
        {"UPDATE tbl_cartoes_faturas SET C_MES = 13 WHERE C_MES = 3", "UPDATE tbl_cartoes_faturas SET C_MES = 3 WHERE C_MES = 13",
         "tem o mês C_MES 13, que o programa não usa."},
        {"UPDATE tbl_cartoes SET C_DIA_FECHAMENTO = 10", "UPDATE tbl_cartoes SET C_DIA_FECHAMENTO = 3",
         "na tabela tbl_cartoes, a linha de C_CODCTA 5 tem o dia do vencimento C_DIA_VENCIMENTO 10, que o programa não usa."},
        {"UPDATE tbl_cartoes_linhas SET C_NUMERO = 4 WHERE C_NUMERO = 3", "UPDATE tbl_cartoes_linhas SET C_NUMERO = 3 WHERE C_NUMERO = 4",
         "tem o número C_NUMERO 4, que o programa não usa."},
        {"UPDATE tbl_cartoes_pagamentos SET C_CODFAT = 999", "UPDATE tbl_cartoes_pagamentos p JOIN tbl_cartoes_faturas f ON "
         "f.C_ANO = 2027 AND f.C_MES = 2 SET p.C_CODFAT = f.C_CODFAT",
         "é da fatura C_CODFAT 999, que não existe."},
        {"UPDATE tbl_cartoes_compras SET C_ANTECIPADAS = 4 WHERE C_PARCELAS = 3",
         "UPDATE tbl_cartoes_compras SET C_ANTECIPADAS = 0 WHERE C_PARCELAS = 3",
         "tem as parcelas antecipadas C_ANTECIPADAS 4, que o programa não usa."},
        // Line 0 is only the credit of an invoice split by the issuer.
        {"UPDATE tbl_cartoes_linhas SET C_NUMERO = 0 WHERE C_NUMERO = 3",
         "UPDATE tbl_cartoes_linhas SET C_NUMERO = 3 WHERE C_NUMERO = 0", "tem o número C_NUMERO 0, que o programa não usa."},
        {"UPDATE tbl_cartoes_compras SET C_FINANCIADO = 10 WHERE C_PARCELAS = 3",
         "UPDATE tbl_cartoes_compras SET C_FINANCIADO = NULL WHERE C_PARCELAS = 3",
         "tem o saldo parcelado C_FINANCIADO 10"},
    };
    int n = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.estraga);
        ConexaoDb->Execute(c.estraga);
        const fs::path ict = arquivo_de_backup("regra" + std::to_string(++n));
        ConexaoDb->Execute(c.conserta);
        const std::string antes = do_cartao();
        caixas_.clear();
        bool ok = true;
        restaurar(ict, ok);
        EXPECT_FALSE(ok);
        bool dito = false;
        for (const auto& cx : caixas_) dito = dito || cx.texto.find(c.mensagem) != std::string::npos;
        EXPECT_TRUE(dito) << (caixas_.empty() ? "" : caixas_.back().texto);
        EXPECT_EQ(do_cartao(), antes);
        if (auto* tela = FRestaurarCopiaSeguranca::Instancia()) {
            tela->BloquearBotoes(false);
            tela->Unload();
        }
    }
}

}  // namespace
}  // namespace fintaro::cartoes
