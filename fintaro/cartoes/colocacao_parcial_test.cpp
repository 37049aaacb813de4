// A write places only the card's rows it changed (with the refunds and IOFs of their purchases),
// and leaves the invoices, their lines and the payments exactly as placing the whole card again
// would: each edit of the table is made once on books whose card is placed only where it
// changed and once on the same books with the whole card placed, and the two are compared row
// by row (keys too), with the reads each placing cost.

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

#include "fintaro/cartoes/cartoes_testing.h"
#include "fintaro/cartoes/plano_do_emissor.h"
#include "fintaro/entries/lancamentos.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/linha_lida.h"
#include "platform/base/datetime.h"
#include "platform/data/connection.h"

namespace fintaro::cartoes {
namespace {

using namespace testing;

struct Edicao {
    const char* nome;
    // Placed whole whichever way: the card's days, a payment.
    bool inteira;
};
void PrintTo(const Edicao& e, std::ostream* os) { *os << e.nome; }

class ColocacaoParcial : public CartaoTest, public ::testing::WithParamInterface<Edicao> {
protected:
    void TearDown() override {
        vb::set_clock_for_testing(nullptr);
        CartaoTest::TearDown();
    }
    Dia hoje() const { return static_cast<Dia>(hoje_.serial); }

    // Books of a card with 150 purchases typed in by hand (every seventh in three instalments),
    // a sofa in six instalments with a refund that cancels the last ones, a purchase of
    // February's invoice, which is paid (settled), and the purchases the edits change.
    void livros() {
        hoje_ = vb::Date{static_cast<double>(dia(2027, 3, 20))};
        vb::set_clock_for_testing(&hoje_);
        sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCON, C_CODCAT) SELECT 1000 + seq, 1, 5, 2, 3 "
            "FROM seq_1_to_150");
        sql("INSERT INTO tbl_financeiro_comp (C_CODFIN_COMP, C_CODFIN, C_DATA, C_HISTORICO, C_VALOR, C_CONCLUIDO) SELECT "
            "1000 + seq, 1000 + seq, '2026-12-05' + INTERVAL (seq * 37 % 100) DAY, CONCAT('Compra ', seq), 10 + seq % 90 "
            "+ seq % 7 / 100, 1 FROM seq_1_to_150");
        sql("INSERT INTO tbl_cartoes_compras (C_CODFIN_COMP, C_PARCELAS) SELECT 1000 + seq, 3 FROM seq_1_to_150 WHERE "
            "seq % 7 = 0");
        Sincronizar(Cartao, hoje());
        sofa_ = comprar(dia(2027, 1, 20), "Sofa", "600.00", CatCasa, 6);
        farmacia_ = comprar(dia(2027, 1, 22), "Farmacia", "80.00", CatSaude);
        Pagar(Cartao, {2027, 2}, ContaBanco, dia(2027, 2, 8), reais("300.00"), "Fatura", hoje());
        estorno_ = comprar(dia(2027, 3, 10), "Estorno do sofa", "200.00", 0, 1,
                           {.tipo = TipoLinha::Estorno, .origem = sofa_, .cancelar = true});
        mercado_ = pelo_formulario(dia(2027, 3, 1), "Mercado", "120.00");
        notebook_ = comprar(dia(2027, 2, 20), "Notebook", "2500.00", CatEletronicos, 3);
    }

    // What the issuer's plans make of the books before the edit, placed as the program places
    // it: the notebook's last instalment paid early with a discount; March's invoice (closed,
    // unpaid) split in four with interest.
    void preparar(const std::string& nome) {
        if (nome.rfind("antecipada", 0) == 0) {
            ASSERT_NE(AnteciparParcelas(Cartao, notebook_, 1, reais("10.00"), hoje()), 0);
        } else if (nome.rfind("parcelamento", 0) == 0) {
            const Fatura marco = *FaturaDoMes(Cartao, {2027, 3}, hoje());
            ASSERT_GT(marco.restante.scaled, 0);
            parcelamento_ = ParcelarFatura({.conta = Cartao, .mes = {2027, 3}, .parcelas = 4,
                                            .total = moeda(centavos(marco.restante) + 4321)},
                                           hoje());
        }
    }

    void editar(const std::string& nome) {
        if (nome == "compra nova pelo formulário") pelo_formulario(dia(2027, 3, 15), "Padaria", "35.50");
        else if (nome == "compra nova parcelada pela fatura") comprar(dia(2027, 3, 18), "Geladeira", "1200.00", CatCasa, 4);
        else if (nome == "data mudada para depois do fechamento")
            alterar_lancamento(mercado_, [](CabecalhoLancamento&, ParcelaLancamento& p, Plano&) { p.data = "05/03/2027"; });
        else if (nome == "valor e histórico mudados")
            alterar_lancamento(mercado_, [](CabecalhoLancamento&, ParcelaLancamento& p, Plano&) {
                p.valor = reais("99.90");
                p.historico = "Mercado central";
            });
        else if (nome == "parcelas mudadas")
            alterar_lancamento(notebook_, [](CabecalhoLancamento&, ParcelaLancamento&, Plano& pl) { pl.parcelas = 5; });
        else if (nome == "compra excluída") excluir_lancamento(mercado_);
        else if (nome == "compra de fatura paga excluída") excluir_lancamento(farmacia_);
        else if (nome == "compra de fatura paga mudada")
            alterar_lancamento(farmacia_, [](CabecalhoLancamento&, ParcelaLancamento& p, Plano&) { p.valor = reais("95.00"); });
        else if (nome == "parcelas de compra estornada mudadas")
            alterar_lancamento(sofa_, [](CabecalhoLancamento&, ParcelaLancamento&, Plano& pl) { pl.parcelas = 8; });
        else if (nome == "estorno excluído") excluir_lancamento(estorno_);
        else if (nome == "compra passada para outra conta")
            alterar_lancamento(notebook_, [](CabecalhoLancamento& c, ParcelaLancamento&, Plano&) { c.conta = ContaBanco; });
        else if (nome == "antecipada: compra com valor mudado")
            alterar_lancamento(notebook_, [](CabecalhoLancamento&, ParcelaLancamento& p, Plano&) { p.valor = reais("2400.00"); });
        else if (nome == "antecipada: compra em mais parcelas")
            alterar_lancamento(notebook_, [](CabecalhoLancamento&, ParcelaLancamento&, Plano& pl) { pl.parcelas = 6; });
        else if (nome == "antecipada: compra à vista")
            alterar_lancamento(notebook_, [](CabecalhoLancamento&, ParcelaLancamento&, Plano& pl) { pl.parcelas = 1; });
        else if (nome == "antecipada: compra excluída") excluir_lancamento(notebook_);
        else if (nome == "parcelamento: excluído") excluir_lancamento(parcelamento_);
        else if (nome == "parcelamento: compra nova parcelada depois")
            comprar(dia(2027, 3, 18), "Geladeira", "1200.00", CatCasa, 4);
        else if (nome == "parcelamento: compra nova pelo formulário depois")
            pelo_formulario(dia(2027, 3, 15), "Padaria", "35.50");
        else if (nome == "dia do fechamento mudado") {
            cartoes::Cartao c = *LerCartao(Cartao);
            c.dias = {8, 15};
            GravarCartao(c, hoje());
        } else if (nome == "pagamento recebido") transferir(dia(2027, 3, 12), "100.00");
        else if (nome == "seiscentas compras de uma vez") {
            // More rows than the triggers list: the card is placed whole.
            TransacaoDb tx;
            sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCON, C_CODCAT) SELECT 5000 + seq, 1, 5, 2, 3 "
                "FROM seq_1_to_600");
            sql("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_HISTORICO, C_VALOR, C_CONCLUIDO) SELECT 5000 + seq, "
                "'2027-03-04' + INTERVAL seq % 16 DAY, CONCAT('Importada ', seq), 1 + seq / 200, 1 FROM seq_1_to_600");
            tx.confirmar();
        }
        else FAIL() << nome;
    }

    // Everything the books keep of the card's invoices, keys too.
    std::vector<std::vector<std::string>> guardado() {
        auto r = linhas("SELECT C_CODFAT, C_CODCTA, C_ANO, C_MES, C_FECHAMENTO, C_VENCIMENTO, C_DATAS_PROPRIAS FROM "
                        "tbl_cartoes_faturas ORDER BY C_CODFAT");
        for (auto& l : linhas("SELECT C_CODLIN, C_CODFAT, C_CODFIN_COMP, C_NUMERO, C_QUANTIDADE, C_VALOR, C_DATA, "
                              "C_HISTORICO FROM tbl_cartoes_linhas ORDER BY C_CODLIN"))
            r.push_back(l);
        for (auto& l : linhas("SELECT C_CODFIN_COMP, C_CODFAT, C_ESCOLHIDA FROM tbl_cartoes_pagamentos ORDER BY 1"))
            r.push_back(l);
        // The rows the plans make and drop with their purchase (an early payment's discount).
        for (auto& l : linhas("SELECT d.C_CODFIN_COMP, d.C_VALOR, p.C_TIPO, p.C_ORIGEM, p.C_ANTECIPADAS FROM tbl_financeiro_comp d "
                              "JOIN tbl_financeiro f ON f.C_CODFIN = d.C_CODFIN LEFT JOIN tbl_cartoes_compras p ON "
                              "p.C_CODFIN_COMP = d.C_CODFIN_COMP WHERE f.C_CODCTA = 5 ORDER BY 1"))
            r.push_back(l);
        for (auto& l : linhas("SELECT C_CODCTA, C_PENDENTE, IFNULL(C_ALTERADAS, 'nada') FROM tbl_cartoes")) r.push_back(l);
        return r;
    }
    // The rows the server read for this link so far.
    std::int64_t lidas() {
        std::int64_t n = 0;
        for (const auto& l : linhas("SHOW SESSION STATUS LIKE 'Handler\\_read\\_%'")) n += std::stoll(l[1]);
        return n;
    }

    struct Resultado {
        std::vector<std::vector<std::string>> guardado;
        std::int64_t lidas = 0;
    };
    // The edit on fresh books, the card placed whole at its write when `inteira`.
    Resultado fazer(const std::string& nome, bool inteira) {
        livros();
        preparar(nome);
        if (inteira) sql("UPDATE tbl_cartoes SET C_PENDENTE = 1");
        const std::int64_t antes = lidas();
        editar(nome);
        Resultado r;
        r.lidas = lidas() - antes;
        r.guardado = guardado();
        return r;
    }

    vb::Date hoje_;
    std::int32_t sofa_ = 0, farmacia_ = 0, estorno_ = 0, mercado_ = 0, notebook_ = 0, parcelamento_ = 0;
};

TEST_P(ColocacaoParcial, AWriteLeavesTheLinesAWholePlacingWould) {
    const Edicao e = GetParam();
    const Resultado inteira = fazer(e.nome, true);
    ASSERT_FALSE(HasFatalFailure());
    // The same books again, from the start.
    CartaoTest::TearDown();
    CartaoTest::SetUp();
    const Resultado parcial = fazer(e.nome, false);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(parcial.guardado, inteira.guardado);
    // Nothing is left waiting, and a whole placing now changes nothing.
    Sincronizar(Cartao, hoje());
    EXPECT_EQ(guardado(), parcial.guardado);
    if (!e.inteira)
        EXPECT_LT(parcial.lidas * 2, inteira.lidas) << "the rows read by the write placing what changed, against the "
                                                       "write placing the whole card";
}

INSTANTIATE_TEST_SUITE_P(Edicoes, ColocacaoParcial,
                         ::testing::Values(Edicao{"compra nova pelo formulário", false},
                                           Edicao{"compra nova parcelada pela fatura", false},
                                           Edicao{"data mudada para depois do fechamento", false},
                                           Edicao{"valor e histórico mudados", false},
                                           Edicao{"parcelas mudadas", false}, Edicao{"compra excluída", false},
                                           Edicao{"compra de fatura paga excluída", false},
                                           Edicao{"compra de fatura paga mudada", false},
                                           Edicao{"parcelas de compra estornada mudadas", false},
                                           Edicao{"estorno excluído", false},
                                           Edicao{"compra passada para outra conta", false},
                                           Edicao{"dia do fechamento mudado", true},
                                           Edicao{"pagamento recebido", true},
                                           Edicao{"seiscentas compras de uma vez", true},
                                           Edicao{"antecipada: compra com valor mudado", false},
                                           Edicao{"antecipada: compra em mais parcelas", false},
                                           Edicao{"antecipada: compra à vista", false},
                                           Edicao{"antecipada: compra excluída", false},
                                           Edicao{"parcelamento: excluído", false},
                                           Edicao{"parcelamento: compra nova parcelada depois", false},
                                           Edicao{"parcelamento: compra nova pelo formulário depois", false}),
                         [](const ::testing::TestParamInfo<Edicao>& i) { return "E" + std::to_string(i.index); });

}  // namespace
}  // namespace fintaro::cartoes
