// The card's two reports written as PDF by the real templates and engine, read back as text.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "fintaro/cartoes/cartoes.h"
#include "fintaro/cartoes/cartoes_testing.h"
#include "fintaro/reports/relatorios.h"
#include "fintaro/reports/reports_testing.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/modGlobal.h"
#include "platform/data/connection.h"

namespace fintaro::cartoes {
namespace {

namespace fs = std::filesystem;
using testing::dia;
using testing::reais;

std::string saida(const std::string& comando) {
    std::string r;
    if (FILE* p = ::popen(comando.c_str(), "r")) {
        char b[4096];
        for (std::size_t n; (n = std::fread(b, 1, sizeof b, p)) > 0;) r.append(b, n);
        ::pclose(p);
    }
    return r;
}

class RelatoriosDoCartao : public fintaro::testing::RelatoriosTest {
protected:
    void SetUp() override {
        RelatoriosTest::SetUp();
        abrir_base("cartoes_relatorios");
        ConexaoDb->Execute("INSERT INTO tbl_contas (C_CODCTA, C_NOME, C_LIMITE) VALUES (1, 'Banco', 0), (5, 'Cartão Visa', 5000)");
        ConexaoDb->Execute("INSERT INTO tbl_contatos (C_CODCON, C_NOME, C_GRUPO) VALUES (2, 'Loja', 2)");
        ConexaoDb->Execute("INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO) VALUES (3, 'Casa')");
        Cartao c;
        c.conta = 5;
        GravarCartao(c, dia(2027, 1, 1));
        testing::Comprar(5, 2, 3, dia(2027, 1, 15), "Televisão", reais("1999.99"), {.parcelas = 10});
        Pagar(5, {2027, 2}, 1, dia(2027, 2, 10), reais("200.08"), "Fatura", dia(2027, 2, 10));
        modelos_reais();
    }
    std::string pdf(const std::string& titulo, const std::string& sql) {
        const fs::path arquivo = pasta_ / "cartao.pdf";
        fs::remove(arquivo);
        EXPECT_TRUE(ReportConfig(titulo, sql, true, arquivo.string())) << titulo;
        return saida("pdftotext -layout '" + arquivo.string() + "' -");
    }
};

TEST_F(RelatoriosDoCartao, TheInvoicesAndTheInstalmentsStillToComeAsPdf) {
    if (saida("command -v pdftotext").empty()) GTEST_SKIP() << "pdftotext missing";
    const Dia hoje = dia(2027, 2, 20);
    Sincronizar(5, hoje);
    const std::string faturas = pdf("Faturas do cartão", ConsultaFaturas(5, hoje));
    for (const char* s : {"FATURAS DO CARTÃO", "Cartão: Cartão Visa", "janeiro/2027", "fevereiro/2027", "03/02/2027",
                          "10/02/2027", "paga", "200,08", "março/2027", "aberta", "199,99", "Total pago (11 faturas)"})
        EXPECT_NE(faturas.find(s), std::string::npos) << s << "\n" << faturas;
    const std::string parcelas = pdf("Parcelas a vencer dos cartões", ConsultaParcelasAVencer(0, hoje));
    for (const char* s : {"PARCELAS A VENCER DOS CARTÕES", "Fatura: março/2027", "Televisão", "2/10", "10/10",
                          "Subtotal da fatura de março/2027 (1 parcela)", "Total a vencer (9 parcelas)", "1.799,91"})
        EXPECT_NE(parcelas.find(s), std::string::npos) << s << "\n" << parcelas;
}

// 500,00 of the television refunded in March's invoice (199,99 of it): the invoice is in credit,
// and the report says its total and rest as the window does, never as a negative spending.
TEST_F(RelatoriosDoCartao, AnInvoiceInCreditPrintsItsTotalAndRestAsACredit) {
    if (saida("command -v pdftotext").empty()) GTEST_SKIP() << "pdftotext missing";
    const Dia hoje = dia(2027, 2, 20);
    const std::int32_t tv =
        ConexaoDb->Execute("SELECT MIN(C_CODFIN_COMP) AS C FROM tbl_financeiro_comp")->Fields("C").Value().to_int32();
    testing::Comprar(5, 2, 3, dia(2027, 2, 12), "Estorno da televisão", reais("500.00"),
                     {.tipo = TipoLinha::Estorno, .origem = tv});
    const auto rs = ConexaoDb->Execute("SELECT CAST(C_TOTAL AS CHAR) AS T, CAST(C_RESTANTE AS CHAR) AS R FROM (" +
                                       ConsultaFaturas(5, hoje) + ") q WHERE C_ANO = 2027 AND C_MES = 3");
    ASSERT_FALSE(rs->EOF_());
    EXPECT_EQ(rs->Fields("T").Value().to_string(), "-300.01");
    EXPECT_EQ(rs->Fields("R").Value().to_string(), "-300.01");
    const std::string faturas = pdf("Faturas do cartão", ConsultaFaturas(5, hoje));
    EXPECT_NE(faturas.find("crédito de 300,01"), std::string::npos) << faturas;
    EXPECT_EQ(faturas.find("-300,01"), std::string::npos) << faturas;
    // The usual invoice reads as before.
    EXPECT_NE(faturas.find("200,08"), std::string::npos) << faturas;
}

}  // namespace
}  // namespace fintaro::cartoes
