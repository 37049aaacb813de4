// What a card's invoice asks of the person, headless: its row in the list the main window's due
// line opens, paid from there on the invoice's own road; the minimum payment the card sets; the
// mark of an invoice not paid whole by its due day; a purchase past the limit said and saved.

#include <gtest/gtest.h>

#include <filesystem>

#include "fintaro/cartoes/FFaturaCartao.h"
#include "fintaro/cartoes/avisos_do_cartao.h"
#include "fintaro/cartoes/cartoes_testing.h"
#include "fintaro/cartoes/instalar_cartoes.h"
#include "fintaro/entries/FLanSimples.h"
#include "fintaro/entries/servicos.h"
#include "fintaro/maintenance/FRestaurarCopiaSeguranca.h"
#include "fintaro/maintenance/maintenance_testing.h"
#include "fintaro/principal/TPrincipal.h"
#include "fintaro/recorrencias/avisos.h"
#include "fintaro/recorrencias/recorrencias.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/esquema.h"
#include "fintaro/startup/mensagens.h"
#include "fintaro/startup/modCombo.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "pelisk2012/lists/USComboBox.h"
#include "pelisk2012/frame/USLabel.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/user/user_testing.h"
#include "platform/vb/intrinsics.h"

namespace fintaro::cartoes {
namespace {

using fintaro::testing::ctl;
using testing::ContaCartao;
using testing::dia;
using testing::reais;
using testing::texto;

pelisk::USTextBoxEx& caixa(vb::Form& f, const char* nome) { return ctl<pelisk::USTextBoxEx>(f, nome); }
pelisk::USComboBox& combo(vb::Form& f, const char* nome) { return ctl<pelisk::USComboBox>(f, nome); }
std::string rotulo(vb::Form& f, const char* nome) { return ctl<vb::Label>(f, nome).Caption(); }

class FaturaDevida : public fintaro::testing::TelasTest {
protected:
    void SetUp() override {
        TelasTest::SetUp();
        testing::LivrosComCartao();
        InstalarCartoes();
        servicos().ListarContas = [] {};
        RegistrarControlesDaPrincipal();
        servicos().InicializarFuncoes = [] {
            if (TPrincipal* p = TPrincipal::Instancia()) p->InicializarFuncoes();
        };
        no_dia(2027, 1, 15);
        EsquecerBalao();
    }
    void TearDown() override {
        if (FFaturaCartao* f = FFaturaCartao::Instancia()) f->Unload();
        if (TPrincipal* p = TPrincipal::Instancia()) p->Unload();
        EsquecerBalao();
        testing::SoltarGanchos();
        vb::set_clock_for_testing(nullptr);
        TelasTest::TearDown();
    }
    void no_dia(int a, int m, int d) {
        hoje_ = vb::DateSerial(a, m, d);
        hoje_.serial += 0.5;
        vb::set_clock_for_testing(&hoje_);
    }
    void comprar(Dia data, const char* valor) {
        testing::Comprar(ContaCartao, Fornecedor, testing::CatMercado, data, "Mercado", reais(valor));
    }
    void pagar(Dia data, const char* valor) {
        Pagar(ContaCartao, {2027, 2}, ContaBanco, data, reais(valor), "Fatura", data);
    }
    // The payments counted for February's invoice: how many, their sum, the transfers' kind and
    // accounts, from the books.
    std::vector<std::vector<std::string>> pagamentos_de_fevereiro() {
        return linhas("SELECT f.C_TIPO, f.C_CODCTA, f.C_CODCTA_DEST, d.C_VALOR FROM tbl_cartoes_pagamentos p JOIN "
                      "tbl_cartoes_faturas fa ON fa.C_CODFAT = p.C_CODFAT JOIN tbl_financeiro_comp d ON d.C_CODFIN_COMP = "
                      "p.C_CODFIN_COMP JOIN tbl_financeiro f ON f.C_CODFIN = d.C_CODFIN WHERE fa.C_CODCTA = 5 AND fa.C_ANO "
                      "= 2027 AND fa.C_MES = 2 ORDER BY d.C_CODFIN_COMP");
    }
    TPrincipal& principal() {
        TPrincipal& p = TPrincipal::Obter();
        p.Show();
        win::testing::pump();
        return p;
    }

    vb::Date hoje_;
};

// The due line counts February's invoice, due in five days; its click lists it (and only what
// the line counts), with the invoice window's date and rest; Enter on it opens that window on
// that invoice with the payment ready, and Lançar pays it as that window pays: one transfer
// into the card counted for that invoice, no expense. Marking it done in the list is refused.
TEST_F(FaturaDevida, TheInvoiceIsARowOfTheDueListPaidOnItsOwnRoad) {
    comprar(dia(2027, 1, 20), "299.83");
    no_dia(2027, 2, 5);
    TPrincipal& p = principal();
    auto& linha = dynamic_cast<pelisk::USLabel&>(p.controls().Item("lblVencimentos"));
    EXPECT_EQ(linha.Caption(), "<b>Vencimentos:</b> 1 nos próximos 7 dias<br>a pagar R$ 299,83");
    linha.Click.raise();
    pelisk::USFlexGrid& g = *p.GridLancamentos();
    const recorrencias::AVencer& a = p.AVencer();
    ASSERT_EQ(g.ListCount(), a.atrasados + a.hoje + a.proximos) << "the line counts what its list shows";
    ASSERT_EQ(g.ListCount(), 1);
    const auto fev = FaturaDoMes(ContaCartao, {2027, 2}, dia(2027, 2, 5));
    ASSERT_TRUE(fev);
    EXPECT_EQ(texto(fev->restante), "299.83");
    EXPECT_EQ(g.CellText(0, 0), "10/02/2027 - Qua");
    EXPECT_EQ(g.CellText(0, 1), "Cartão Visa");
    EXPECT_EQ(g.CellText(0, 2), "Fatura de fevereiro/2027");
    EXPECT_EQ(g.CellText(0, 4), "-299,83");
    // The list's total is the line's sum, to the cent.
    const auto soma = g.TotalColumnsUnits(4);
    ASSERT_TRUE(soma);
    EXPECT_EQ(static_cast<std::int64_t>(*soma), a.total_receitas.scaled - a.total_despesas.scaled);
    // Marking it done here would be a second road of payment.
    g.RowChecked(0, true);
    p.USBtn_Click(2);
    const auto ditos = avisos();
    ASSERT_EQ(ditos.size(), 1u);
    EXPECT_NE(ditos[0].find("é paga na janela Fatura do cartão"), std::string::npos) << ditos[0];
    EXPECT_TRUE(pagamentos_de_fevereiro().empty());

    g.Row(0);
    p.GridLancamentos_DblClick();
    FFaturaCartao* f = FFaturaCartao::Instancia();
    ASSERT_TRUE(f);
    ASSERT_TRUE(f->FaturaMostrada());
    EXPECT_EQ(f->FaturaMostrada()->mes, (Mes{2027, 2}));
    EXPECT_EQ(combo(*f, "txtTipo").CurrentItemData(), static_cast<int>(FFaturaCartao::Lancar::Pagamento));
    EXPECT_EQ(caixa(*f, "txtValorL").Text(), "299,83");
    EXPECT_EQ(combo(*f, "txtContaL").CurrentItemData() != ContaCartao, true);
    EXPECT_EQ(f->ActiveControl(), &caixa(*f, "txtValorL")) << "the keyboard is on the amount";
    const auto despesas = linhas("SELECT COUNT(*), SUM(d.C_VALOR) FROM tbl_financeiro f JOIN tbl_financeiro_comp d ON "
                                 "d.C_CODFIN = f.C_CODFIN WHERE f.C_TIPO = 1");
    f->USBtn_Click(4);
    const auto pagos = pagamentos_de_fevereiro();
    ASSERT_EQ(pagos.size(), 1u);
    EXPECT_EQ(pagos[0][0], "2") << "a transfer";
    EXPECT_EQ(pagos[0][2], "5") << "into the card";
    EXPECT_EQ(pagos[0][3], "299.83");
    EXPECT_EQ(linhas("SELECT COUNT(*), SUM(d.C_VALOR) FROM tbl_financeiro f JOIN tbl_financeiro_comp d ON d.C_CODFIN = "
                     "f.C_CODFIN WHERE f.C_TIPO = 1"),
              despesas)
        << "no expense of the payment";
    f->Unload();
    // Paid: neither the line nor its list has it.
    EXPECT_TRUE(p.AVencer().vazio());
    p.ListarLancamentos(7);
    EXPECT_EQ(g.ListCount(), 0);
}

// The list of another period holds the invoice where its date falls in it, among the entries
// by date; one that ends before it (a day of the calendar before today too) does not.
TEST_F(FaturaDevida, TheInvoiceIsListedByItsDateAmongTheEntries) {
    comprar(dia(2027, 1, 20), "299.83");
    no_dia(2027, 2, 5);
    TPrincipal& p = principal();
    pelisk::USFlexGrid& g = *p.GridLancamentos();
    auto datas = [&] {
        std::vector<std::string> v;
        for (int r = 0; r < g.ListCount(); ++r) v.push_back(g.CellText(r, 0).substr(0, 10) + " " + g.CellText(r, 4));
        return v;
    };
    sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCON, C_CODCAT) VALUES (901, 1, 1, 2, 3)");
    sql("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_VALOR, C_CONCLUIDO) VALUES (901, '2027-02-08', 10, 0), "
        "(901, '2027-02-20', 20, 0)");
    p.ListarLancamentos(30);
    EXPECT_EQ(datas(), (std::vector<std::string>{"20/02/2027 -20", "10/02/2027 -299,83", "08/02/2027 -10"}));
    p.ListarLancamentos(3);
    EXPECT_EQ(datas(), (std::vector<std::string>{"08/02/2027 -10"}));
    p.ListarLancamentos(-1);  // a day of the calendar before today
    EXPECT_TRUE(datas().empty());
    p.ListarLancamentos(99999);
    EXPECT_EQ(datas().size(), 3u);
}

// An invoice due on a holiday of the person's is listed on the next business day, its own due
// date said, and counted by the due line.
TEST_F(FaturaDevida, AnInvoiceDueOnTheirHolidayIsListedOnTheNextBusinessDay) {
    comprar(dia(2027, 1, 20), "299.83");
    sql("INSERT INTO tbl_feriados (C_ANO, C_MES, C_DIA, C_NOME) VALUES (2027, 2, 10, 'Aniversário da cidade')");
    no_dia(2027, 2, 5);
    TPrincipal& p = principal();
    pelisk::USFlexGrid& g = *p.GridLancamentos();
    p.ListarLancamentos(30);
    ASSERT_EQ(g.ListCount(), 1);
    EXPECT_EQ(g.CellText(0, 0).substr(0, 10), "11/02/2027");
    EXPECT_NE(g.CellText(0, 2).find("(vence 10/02/2027)"), std::string::npos) << g.CellText(0, 2);
    EXPECT_EQ(texto(p.AVencer().total_despesas), "299.83");
}

// The line counts an invoice as far as the list it opens goes: a series of fifteen days'
// notice takes the list to fifteen days, and the invoice due in ten is counted with it.
TEST_F(FaturaDevida, TheLineCountsTheInvoiceAsFarAsItsListGoes) {
    comprar(dia(2027, 1, 20), "299.83");
    // February's invoice closes on 01/02 and is due on 12/02.
    MudarDatas(ContaCartao, {2027, 2}, {dia(2027, 2, 1), dia(2027, 2, 12)}, dia(2027, 1, 20));
    sql("INSERT INTO tbl_recorrencias (C_CODREC, C_CODCTA, C_HISTORICO, C_VALOR, C_INICIO, C_LEMBRETE) VALUES (7, 1, "
        "'Aluguel', 1000, '2027-02-12', 15)");
    sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCON, C_CODCAT) VALUES (902, 1, 1, 2, 3)");
    sql("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_VALOR, C_CONCLUIDO) VALUES (902, '2027-02-12', 1000, 0)");
    sql("INSERT INTO tbl_recorrencias_ocorrencias (C_CODREC, C_NUMERO, C_CODFIN) VALUES (7, 1, 902)");
    no_dia(2027, 2, 2);
    TPrincipal& p = principal();
    const recorrencias::AVencer& a = p.AVencer();
    EXPECT_EQ(a.dias, 15);
    EXPECT_EQ(a.proximos, 2);
    EXPECT_EQ(texto(a.total_despesas), "1299.83");
    dynamic_cast<pelisk::USLabel&>(p.controls().Item("lblVencimentos")).Click.raise();
    EXPECT_EQ(p.GridLancamentos()->ListCount(), 2);
}

// The card's minimum payment: a percent of the invoice's total to the cent, half a cent up.
TEST(PagamentoMinimo, APercentOfTheTotalToTheCent) {
    struct Caso {
        const char* percentual;
        const char* total;
        const char* minimo;
    } casos[] = {
        {"15", "299.83", "44.97"},       // 44,9745
        {"15", "0.10", "0.02"},          // 0,015: half a cent up
        {"3.75", "1000.00", "37.50"},
        {"100", "1234.56", "1234.56"},
        {"15", "0.00", "0.00"},
        {"15", "-50.00", "0.00"},        // a credit asks nothing
        {"99.9999", "999999999999.99", "999998999999.99"},  // the largest total the books hold
    };
    for (const Caso& c : casos)
        EXPECT_EQ(texto(PagamentoMinimo(reais(c.percentual), reais(c.total))), c.minimo) << c.percentual << " " << c.total;
}

// The window keeps the card's minimum (blank: none) and shows it with the invoice's totals.
TEST_F(FaturaDevida, TheCardsMinimumIsKeptAndShownWithTheInvoice) {
    comprar(dia(2027, 1, 20), "299.83");
    no_dia(2027, 2, 5);
    FFaturaCartao::Mostrar(nullptr, ContaCartao);
    FFaturaCartao& f = *FFaturaCartao::Instancia();
    EXPECT_EQ(caixa(f, "txtMinimo").Text(), "");
    EXPECT_EQ(linhas("SELECT C_MINIMO FROM tbl_cartoes WHERE C_CODCTA = 5")[0][0], "NULL");
    setItemIndexByData(combo(f, "txtFatura"), 0);
    for (int i = 0; i < combo(f, "txtFatura").ListCount(); ++i)
        if (f.Faturas()[static_cast<std::size_t>(i)].mes == Mes{2027, 2}) combo(f, "txtFatura").ListIndex(i);
    ASSERT_EQ(f.FaturaMostrada()->mes, (Mes{2027, 2}));
    EXPECT_EQ(rotulo(f, "lblTotais").find("mínimo"), std::string::npos) << "a card of no minimum";

    caixa(f, "txtMinimo").Text("abc");
    f.USBtn_Click(0);
    EXPECT_EQ(UltimoBalao().controle, "txtMinimo");
    EXPECT_EQ(linhas("SELECT C_MINIMO FROM tbl_cartoes WHERE C_CODCTA = 5")[0][0], "NULL");
    caixa(f, "txtMinimo").Text("15");
    f.USBtn_Click(0);
    EXPECT_EQ(linhas("SELECT C_MINIMO FROM tbl_cartoes WHERE C_CODCTA = 5")[0][0], "15");
    EXPECT_EQ(caixa(f, "txtMinimo").Text(), "15,00");
    for (int i = 0; i < combo(f, "txtFatura").ListCount(); ++i)
        if (f.Faturas()[static_cast<std::size_t>(i)].mes == Mes{2027, 2}) combo(f, "txtFatura").ListIndex(i);
    EXPECT_EQ(rotulo(f, "lblTotais"),
              "Saldo anterior 0,00 + lançamentos 299,83 = total 299,83; pago 0,00; restante 299,83; pagamento mínimo 44,97");
    caixa(f, "txtMinimo").Text("");
    f.USBtn_Click(0);
    EXPECT_EQ(linhas("SELECT C_MINIMO FROM tbl_cartoes WHERE C_CODCTA = 5")[0][0], "NULL");
    f.Unload();
}

// An invoice not paid whole by the day it could be paid without charges is marked: late while
// something is left, paid late once it is whole; paid whole by then, or not yet due, no mark.
// A due date on a Saturday is paid on the Monday in time.
TEST_F(FaturaDevida, AnInvoiceNotPaidWholeByItsDueDayIsMarkedLate) {
    comprar(dia(2027, 1, 20), "299.83");
    const auto cal = recorrencias::CalendarioAtual();
    auto atraso = [&](Dia hoje) { return AtrasoDaFatura(*FaturaDoMes(ContaCartao, {2027, 2}, hoje), hoje, cal); };
    EXPECT_EQ(atraso(dia(2027, 2, 10)), Atraso::EmDia) << "due today";
    pagar(dia(2027, 2, 9), "100.00");
    EXPECT_EQ(atraso(dia(2027, 2, 11)), Atraso::EmAtraso);
    pagar(dia(2027, 2, 12), "199.83");
    EXPECT_EQ(atraso(dia(2027, 2, 12)), Atraso::PagaComAtraso);

    // Paid whole on its due day.
    sql("DELETE FROM tbl_financeiro WHERE C_TIPO = 2");
    no_dia(2027, 2, 10);
    pagar(dia(2027, 2, 10), "299.83");
    EXPECT_EQ(atraso(dia(2027, 2, 20)), Atraso::EmDia);

    // Due on Saturday 13/02: Monday 15/02 is in time, Tuesday is not.
    sql("DELETE FROM tbl_financeiro WHERE C_TIPO = 2");
    MudarDatas(ContaCartao, {2027, 2}, {dia(2027, 2, 3), dia(2027, 2, 13)}, dia(2027, 1, 20));
    Pagar(ContaCartao, {2027, 2}, ContaBanco, dia(2027, 2, 15), reais("299.83"), "Fatura", dia(2027, 2, 15));
    EXPECT_EQ(atraso(dia(2027, 2, 20)), Atraso::EmDia);
    sql("DELETE FROM tbl_financeiro WHERE C_TIPO = 2");
    Pagar(ContaCartao, {2027, 2}, ContaBanco, dia(2027, 2, 16), reais("299.83"), "Fatura", dia(2027, 2, 16));
    EXPECT_EQ(atraso(dia(2027, 2, 20)), Atraso::PagaComAtraso);

    // The window says it after the due date.
    no_dia(2027, 2, 20);
    FFaturaCartao::Mostrar(nullptr, ContaCartao);
    FFaturaCartao& f = *FFaturaCartao::Instancia();
    for (int i = 0; i < combo(f, "txtFatura").ListCount(); ++i)
        if (f.Faturas()[static_cast<std::size_t>(i)].mes == Mes{2027, 2}) combo(f, "txtFatura").ListIndex(i);
    EXPECT_EQ(rotulo(f, "lblPeriodo"), "Compras de 03/01/2027 a 02/02/2027; vence em 13/02/2027 (pagável sem encargos em "
                                       "15/02/2027); datas desta fatura; PAGA COM ATRASO");
    f.Unload();
}

// A purchase that takes the card past its limit (5.000,00) is saved and said in a balloon,
// from the expense form and from the invoice window; one within it says nothing.
TEST_F(FaturaDevida, APurchasePastTheLimitIsSavedAndSaid) {
    respostas_["cadastrar uma nova"] = vb::vbNo;
    FLanDespesasS::Obter().Show();
    auto digitar = [&](const char* valor) {
        FLanDespesasS& f = FLanDespesasS::Obter();
        setItemIndexByData(combo(f, "txtConta"), ContaCartao);
        setItemIndexByData(combo(f, "txtCategoria"), testing::CatEletronicos);
        caixa(f, "txtData").Text("15/01/2027");
        caixa(f, "txtHistorico").Text("Notebook");
        caixa(f, "txtValor").Text(valor);
        caixa(f, "txtParcelas").Text("10");
    };
    digitar("4.000,00");
    FLanDespesasS::Obter().USBtn_Click(1);
    EXPECT_FALSE(UltimoBalao().visivel) << UltimoBalao().mensagem;
    FLanDespesasS::Obter().Unload();
    FLanDespesasS::Obter().Show();
    digitar("1.500,00");
    FLanDespesasS::Obter().USBtn_Click(1);
    EXPECT_EQ(linhas("SELECT COUNT(*), SUM(C_VALOR) FROM tbl_financeiro_comp")[0],
              (std::vector<std::string>{"2", "5500"}));
    const BalaoMostrado b = UltimoBalao();
    FLanDespesasS& f = FLanDespesasS::Obter();
    EXPECT_TRUE(b.visivel);
    EXPECT_EQ(b.controle, "txtValor");
    EXPECT_EQ(b.mensagem, "Esta compra passou do limite do cartão: limite 5.000,00; usado 5.500,00; disponível -500,00. A "
                          "compra foi gravada.");
    f.Unload();
    EsquecerBalao();

    FFaturaCartao::Mostrar(nullptr, ContaCartao);
    FFaturaCartao& j = *FFaturaCartao::Instancia();
    setItemIndexByData(combo(j, "txtTipo"), static_cast<int>(FFaturaCartao::Lancar::Compra));
    setItemIndexByData(combo(j, "txtContaL"), testing::CatMercado);
    setItemIndexByData(combo(j, "txtContatoL"), Fornecedor);
    caixa(j, "txtValorL").Text("10,00");
    j.USBtn_Click(4);
    EXPECT_EQ(linhas("SELECT COUNT(*), SUM(C_VALOR) FROM tbl_financeiro_comp")[0],
              (std::vector<std::string>{"3", "5510"}));
    EXPECT_TRUE(UltimoBalao().visivel);
    EXPECT_EQ(UltimoBalao().controle, "txtValorL");
    EXPECT_NE(UltimoBalao().mensagem.find("disponível -510,00"), std::string::npos) << UltimoBalao().mensagem;
    j.Unload();
}

// The card's minimum goes into the backup and comes back; a backup of the version before it
// restores its cards as setting none; a minimum the window never takes makes a backup damaged.
class CopiaDoMinimo : public fintaro::testing::ManutencaoTest {
protected:
    void preparar(const std::string& base) {
        abrir_base(base);
        ConexaoDb->Execute("INSERT INTO tbl_contas (C_CODCTA, C_NOME, C_LIMITE) VALUES (1, 'Banco', 0), (5, 'Cartão', 3000)");
        std::filesystem::create_directories(pasta_ / "Sql");
        const char* bin = std::getenv("PELISK_BINARY_DIR");
        ASSERT_TRUE(bin);
        std::filesystem::copy_file(std::filesystem::path(bin) / "fintaro" / "Sql" / "Structure.db",
                                   pasta_ / "Sql" / "Structure.db");
        GravarCartao({.conta = 5, .dias = {3, 10}, .minimo = reais("12.5")}, dia(2027, 1, 1));
    }
    static std::string minimo() {
        const vb::Variant v = ConexaoDb->Execute("SELECT C_MINIMO FROM tbl_cartoes WHERE C_CODCTA = 5")->Fields(0).Value();
        return v.is_null() ? "NULL" : v.to_string();
    }
    void fechar_restauracao() {
        if (auto* tela = FRestaurarCopiaSeguranca::Instancia()) {
            tela->BloquearBotoes(false);
            tela->Unload();
        }
    }
};

TEST_F(CopiaDoMinimo, TheMinimumComesBackAndAnOlderBackupRestoresNone) {
    preparar("fintaro_cartoes_minimo");
    ASSERT_EQ(texto(*LerCartao(5)->minimo), "12.50");
    const auto ict = arquivo_de_backup("minimo");
    ConexaoDb->Execute("UPDATE tbl_cartoes SET C_MINIMO = NULL");
    bool ok = false;
    restaurar(ict, ok);
    ASSERT_TRUE(ok) << (caixas_.empty() ? "" : caixas_.back().texto);
    EXPECT_EQ(texto(*LerCartao(5)->minimo), "12.50");
    fechar_restauracao();

    // The version before the column.
    ConexaoDb->Execute("ALTER TABLE tbl_cartoes DROP COLUMN C_MINIMO");
    const auto antigo = arquivo_de_backup("antes_do_minimo");
    CriarTabelasQueFaltam(*ConexaoDb);
    ConexaoDb->Execute("UPDATE tbl_cartoes SET C_MINIMO = 15");
    ok = false;
    restaurar(antigo, ok);
    ASSERT_TRUE(ok) << (caixas_.empty() ? "" : caixas_.back().texto);
    EXPECT_EQ(minimo(), "NULL");
    EXPECT_FALSE(LerCartao(5)->minimo);
    fechar_restauracao();

    ConexaoDb->Execute("SET SESSION sql_mode = ''");
    ConexaoDb->Execute("UPDATE tbl_cartoes SET C_MINIMO = 150");
    const auto estragado = arquivo_de_backup("minimo_estragado");
    ConexaoDb->Execute("UPDATE tbl_cartoes SET C_MINIMO = 10");
    caixas_.clear();
    ok = true;
    restaurar(estragado, ok);
    EXPECT_FALSE(ok);
    bool dito = false;
    for (const auto& cx : caixas_)
        dito = dito || cx.texto.find("tem o pagamento mínimo C_MINIMO 150") != std::string::npos;
    EXPECT_TRUE(dito) << (caixas_.empty() ? "" : caixas_.back().texto);
    EXPECT_EQ(minimo(), "10");
    fechar_restauracao();
}

}  // namespace
}  // namespace fintaro::cartoes
