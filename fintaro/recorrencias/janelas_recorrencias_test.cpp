// The recurring entry form and the holidays register as a user drives them (headless), with
// what reached the database read back, and the texts of what is due.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

#include "fintaro/entries/entries_testing.h"
#include "fintaro/recorrencias/FCadFeriados.h"
#include "fintaro/recorrencias/FContasRecorrentes.h"
#include "fintaro/recorrencias/FLanRecorrente.h"
#include "fintaro/recorrencias/FPerguntaCampo.h"
#include "fintaro/recorrencias/acoes_nas_telas.h"
#include "fintaro/recorrencias/avisos.h"
#include "fintaro/recorrencias/campos_da_serie.h"
#include "fintaro/leitura_imagem/desenho_testing.h"
#include "fintaro/pix/pix_testing.h"
#include "fintaro/vencimentos/boleto.h"
#include "fintaro/recorrencias/ocorrencias_nas_telas.h"
#include "fintaro/entries/FDesdobrar.h"
#include "fintaro/entries/FLanSimples.h"
#include "fintaro/entries/ocorrencias.h"
#include "fintaro/entries/servicos.h"
#include "fintaro/formularios/alteracoes.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/mensagens.h"
#include "fintaro/startup/modCombo.h"
#include "fintaro/startup/modGlobal.h"
#include "pelisk2012/buttons/USButton.h"
#include "pelisk2012/buttons/USCheckBox.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "pelisk2012/lists/USComboBox.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/base/currency_text.h"
#include "platform/data/connection.h"
#include "platform/data/private_server_testing.h"
#include "platform/base/datetime.h"
#include "platform/user/user.h"
#include "platform/user/user_testing.h"
#include "platform/vb/intrinsics.h"

namespace fintaro::testing {
namespace {

using Linhas = std::vector<std::vector<std::string>>;

pelisk::USTextBoxEx& caixa(vb::Form& f, const char* nome) { return ctl<pelisk::USTextBoxEx>(f, nome); }
pelisk::USComboBox& combo(vb::Form& f, const char* nome) { return ctl<pelisk::USComboBox>(f, nome); }

class JanelasRecorrencias : public TelasDoBoletoTest {
protected:
    void SetUp() override {
        TelasDoBoletoTest::SetUp();
        InstalarRecorrencias();
        InstalarAcoesDeRecorrencia();
    }
    void TearDown() override {
        Ocorrencias() = {};
        RespostaDoCampo = nullptr;
        // What a test left typed goes with its form.
        respostas_[PerguntaSalvarAlteracoes] = vb::vbNo;
        TelasDoBoletoTest::TearDown();
    }
    std::vector<vb::Form*> formularios() override {
        return {FLanDespesasS::Instancia(),   FLanDespesasR::Instancia(),       FLanReceitasR::Instancia(),
                FCadFeriados::Instancia(),    FLanTransferenciasR::Instancia(), FContasRecorrentes::Instancia()};
    }
    FLanRecorrente& despesa() {
        FLanDespesasR& f = FLanDespesasR::Obter();
        f.Show();
        return f;
    }
    // A monthly expense of the bank account stored as a series from `inicio` (`quantidade`
    // times, 0: open), on 16/12/2026; its key.
    std::int32_t serie(const char* historico, const char* valor, vencimentos::Dia inicio, int quantidade = 0) {
        recorrencias::Recorrencia r = regra(historico, valor, inicio);
        if (quantidade > 0) {
            r.serie.fim = vencimentos::Fim::Quantidade;
            r.serie.quantidade = quantidade;
        }
        return recorrencias::CriarRecorrencia(r, vencimentos::dia_de(2026, 12, 16));
    }
    // The expense on `f` made a series of two monthly bills of the category first listed,
    // "Mensalidade", saved with no box refusing it.
    void salvar_duas_mensalidades(FLanRecorrente& f) {
        combo(f, "txtCategoria").ListIndex(0);
        caixa(f, "txtHistorico").Text("Mensalidade");
        combo(f, "txtFim").ListIndex(2);
        caixa(f, "txtQuantidade").Text("2");
        respostas_["cadastrar uma nova"] = vb::vbYes;
        f.USBtn_Click(0);
        ASSERT_TRUE(UltimoBalao().controle.empty()) << UltimoBalao().controle << ": " << UltimoBalao().mensagem;
    }
    // The Pix code just stored entered again on `f` by `entrar`: asked about, and "Não" takes
    // nothing of it.
    void pix_repetido_recusado(FLanRecorrente& f, const std::function<void()>& entrar) {
        avisos();
        respostas_["já foi lançado"] = vb::vbNo;
        entrar();
        const auto a = avisos();
        ASSERT_EQ(a.size(), 1u);
        EXPECT_NE(a[0].find("Este Pix já foi lançado"), std::string::npos) << a[0];
        EXPECT_EQ(caixa(f, "txtPix").Text(), "");
    }
    // Such a series, not stored.
    recorrencias::Recorrencia regra(const char* historico, const char* valor, vencimentos::Dia inicio) {
        recorrencias::Recorrencia r;
        r.conta = ContaBanco;
        r.contato = Fornecedor;
        r.categoria = CatAluguel;
        r.historico = historico;
        r.valor = *vb::currency_from_decimal_text(valor);
        r.serie.inicio = inicio;
        return r;
    }
};

TEST_F(JanelasRecorrencias, ABoletoTypedOrPastedFillsTheAmountAndTheDueDate) {
    FLanRecorrente& f = despesa();
    EXPECT_EQ(f.Caption(), "Despesas - Lançamento recorrente");
    EXPECT_EQ(caixa(f, "txtInicio").Text(), "16/12/2026");
    caixa(f, "txtLinhaDigitavel").Text(BoletoBancario);
    EXPECT_EQ(caixa(f, "txtValor").Amount().value, vb::currency_from_decimal_text("1234.56"));
    EXPECT_EQ(caixa(f, "txtInicio").Text(), "21/12/2026");
    EXPECT_FALSE(UltimoBalao().visivel);

    // A utility boleto has no due date: the date stays as the person left it.
    caixa(f, "txtInicio").Text("05/01/2027");
    caixa(f, "txtLinhaDigitavel").Text(BoletoConcessionaria);
    EXPECT_EQ(caixa(f, "txtValor").Amount().value, vb::currency_from_decimal_text("45.99"));
    EXPECT_EQ(caixa(f, "txtInicio").Text(), "05/01/2027");
}

TEST_F(JanelasRecorrencias, ALineTypedDigitByDigitIsReadWhenWholeAndAWrongDigitNamesItsField) {
    FLanRecorrente& f = despesa();
    const std::string linha = "00190000090222233334244455556603116670000123456";
    for (std::size_t n = 1; n <= linha.size(); ++n) {
        caixa(f, "txtLinhaDigitavel").Text(linha.substr(0, n));
        // On its way a bank line passes a bar code's 44 digits: nothing is said there.
        if (n < linha.size()) ASSERT_TRUE(UltimoBalao().controle.empty()) << n;
    }
    EXPECT_EQ(caixa(f, "txtInicio").Text(), "21/12/2026");

    struct Caso {
        std::string linha, campo;
    };
    const Caso casos[] = {
        {"00190.00008 02222.333342 44455.556603 1 16670000123456", "campo 1"},
        {"00190.00009 02222.333343 44455.556603 1 16670000123456", "campo 2"},
        {"00190.00009 02222.333342 44455.556604 1 16670000123456", "campo 3"},
        {"00190.00009 02222.333342 44455.556603 2 16670000123456", "campo 4"},
        {"818500000003459912345670890123456785901234567895", "bloco 4"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.linha);
        EsquecerBalao();
        caixa(f, "txtValor").Text("10,00");
        caixa(f, "txtLinhaDigitavel").Text(c.linha);
        EXPECT_EQ(UltimoBalao().controle, "txtLinhaDigitavel");
        EXPECT_NE(UltimoBalao().mensagem.find(c.campo), std::string::npos) << UltimoBalao().mensagem;
        EXPECT_EQ(caixa(f, "txtValor").Text(), "10,00") << "a refused line fills nothing";
    }

    // The save refuses it too, and writes nothing.
    EsquecerBalao();
    combo(f, "txtCategoria").ListIndex(0);
    f.USBtn_Click(0);
    EXPECT_EQ(UltimoBalao().controle, "txtLinhaDigitavel");
    EXPECT_EQ(contar("tbl_recorrencias"), 0);
}

TEST_F(JanelasRecorrencias, SavingMakesTheSeriesAndItsOccurrencesOnBusinessDays) {
    FLanRecorrente& f = despesa();
    setlocale(LC_ALL, "C.UTF-8");
    combo(f, "txtContato").ListIndex(1);
    combo(f, "txtCategoria").ListIndex(0);
    caixa(f, "txtHistorico").Text("Aluguel da sala");
    caixa(f, "txtLinhaDigitavel").Text(BoletoBancario);
    combo(f, "txtFim").ListIndex(2);
    EXPECT_TRUE(caixa(f, "txtQuantidade").Enabled());
    EXPECT_FALSE(caixa(f, "txtAte").Enabled());
    caixa(f, "txtQuantidade").Text("3");
    respostas_["cadastrar uma nova"] = vb::vbNo;
    f.USBtn_Click(0);
    ASSERT_TRUE(UltimoBalao().controle.empty()) << UltimoBalao().controle << ": " << UltimoBalao().mensagem;
    EXPECT_EQ(avisos(), (std::vector<std::string>{"Confirma as alterações?",
                                                  "Alterações efetuadas com sucesso. Você deseja cadastrar uma nova "
                                                  "despesa recorrente?"}));
    EXPECT_FALSE(f.loaded());
    EXPECT_EQ(linhas("SELECT C_TIPO, C_CODCTA, C_CODCON, C_CODCAT, C_VALOR, C_FIM, C_QUANTIDADE FROM tbl_recorrencias"),
              (Linhas{{"1", "2", "2", "1", "1234.56", "2", "3"}}));
    // 21/02/2027 is a Sunday: the next business day.
    EXPECT_EQ(linhas("SELECT d.C_DATA, d.C_HISTORICO, d.C_VALOR, d.C_CONCLUIDO FROM tbl_financeiro_comp d "
                     "JOIN tbl_financeiro f ON f.C_CODFIN = d.C_CODFIN WHERE f.C_TIPO = 1 ORDER BY d.C_DATA"),
              (Linhas{{"2026-12-21", "Aluguel da sala", "1234.56", "0"},
                      {"2027-01-21", "Aluguel da sala", "1234.56", "0"},
                      {"2027-02-22", "Aluguel da sala", "1234.56", "0"}}));
}

// The tags typed on the recurring form are the series' and each of its bills'; the series
// opened from its list shows them, and what is typed there then goes over its bills to come.
// A name too long is refused on the box with nothing saved.
TEST_F(JanelasRecorrencias, TheTagsTypedOnTheFormGoOnTheSeriesAndEachBill) {
    FLanRecorrente& f = despesa();
    combo(f, "txtContato").ListIndex(1);
    combo(f, "txtCategoria").ListIndex(0);
    caixa(f, "txtHistorico").Text("Condomínio");
    caixa(f, "txtValor").Text("650,00");
    caixa(f, "txtInicio").Text("05/01/2027");
    combo(f, "txtFim").ListIndex(2);
    caixa(f, "txtQuantidade").Text("3");
    caixa(f, "txtEtiquetas").Text(std::string(61, 'x') + ", casa");
    f.USBtn_Click(0);
    EXPECT_EQ(UltimoBalao().controle, "txtEtiquetas");
    EXPECT_NE(UltimoBalao().mensagem.find("passa de 60 caracteres"), std::string::npos) << UltimoBalao().mensagem;
    EXPECT_EQ(contar("tbl_recorrencias"), 0);
    caixa(f, "txtEtiquetas").Text("casa, Apartamento 12");
    respostas_["cadastrar uma nova"] = vb::vbNo;
    f.USBtn_Click(0);
    ASSERT_TRUE(UltimoBalao().controle.empty() || !UltimoBalao().visivel) << UltimoBalao().mensagem;
    auto por_conta = [&] {
        return linhas("SELECT d.C_DATA, IFNULL((SELECT GROUP_CONCAT(e.C_NOME ORDER BY e.C_NOME) FROM tbl_financeiro_etiquetas "
                      "l JOIN tbl_etiquetas e ON e.C_CODETQ = l.C_CODETQ WHERE l.C_CODFIN = d.C_CODFIN), '-') FROM "
                      "tbl_financeiro_comp d ORDER BY d.C_DATA");
    };
    EXPECT_EQ(por_conta(), (Linhas{{"2027-01-05", "Apartamento 12,casa"}, {"2027-02-05", "Apartamento 12,casa"},
                                   {"2027-03-05", "Apartamento 12,casa"}}));
    const std::int32_t codrec = std::stoi(linhas("SELECT C_CODREC FROM tbl_recorrencias")[0][0]);

    FLanRecorrente& g = despesa();
    ASSERT_TRUE(g.EditarRecorrencia(codrec));
    EXPECT_EQ(caixa(g, "txtEtiquetas").Text(), "Apartamento 12, casa");
    EXPECT_FALSE(g.TemAlteracoes());
    caixa(g, "txtEtiquetas").Text("casa");
    EXPECT_TRUE(g.TemAlteracoes());
    g.USBtn_Click(0);
    EXPECT_EQ(por_conta(), (Linhas{{"2027-01-05", "casa"}, {"2027-02-05", "casa"}, {"2027-03-05", "casa"}}));
}

// The recurring form left with typing asks "Deseja salvar as alterações?" on every road out, as
// the other entry forms do: Sim saves the series (without the form's own questions), Não lets
// the typing go, Cancelar keeps the form with it; untouched, it closes without a word.
TEST_F(JanelasRecorrencias, TypingNotSavedIsAskedAboutOnEveryRoadOut) {
    namespace t = win::testing;
    const auto primeiro_campo = [](vb::Form& f) -> vb::Control& {
        for (vb::Control* c : f.tab_order())
            if (c->TabIndex() == 0) return *c;
        return f.controls().Item("txtConta");
    };
    const struct {
        const char* nome;
        std::function<void(FLanRecorrente&)> fechar;
    } caminhos[] = {
        {"Sair", [](FLanRecorrente& f) { f.USBtn_Click(1); }},
        {"close box", [](FLanRecorrente& f) {
             win::SendMessage(f.hWnd(), win::WM_SYSCOMMAND, win::SC_CLOSE, 0);
             t::headless_display().advance(20);
             t::pump();
         }},
        {"Esc", [&](FLanRecorrente& f) {
             win::SetFocus(primeiro_campo(f).hWnd());
             t::key_down(win::VK_ESCAPE);
             t::key_up(win::VK_ESCAPE);
             t::pump();
         }},
        {"fim do programa", [](FLanRecorrente&) { FecharFormularios(nullptr, false); }},
    };
    std::int64_t series = 0;
    for (const auto& caminho : caminhos) {
        SCOPED_TRACE(caminho.nome);
        {
            FLanRecorrente& f = despesa();
            t::pump();
            // The preview the form writes once the typing pauses is no typing.
            f.Campos().previa();
            ASSERT_FALSE(f.TemAlteracoes());
            caminho.fechar(f);
            EXPECT_FALSE(f.loaded()) << "an untouched form goes at once";
            EXPECT_TRUE(avisos().empty());
        }
        for (int resposta : {vb::vbCancel, vb::vbNo, vb::vbYes}) {
            SCOPED_TRACE(resposta);
            FLanRecorrente& f = despesa();
            t::pump();
            combo(f, "txtContato").ListIndex(1);
            combo(f, "txtCategoria").ListIndex(0);
            caixa(f, "txtHistorico").Text("Aluguel da sala");
            caixa(f, "txtValor").Text("1.234,56");
            combo(f, "txtFim").ListIndex(2);
            caixa(f, "txtQuantidade").Text("3");
            ASSERT_TRUE(f.TemAlteracoes());
            respostas_[PerguntaSalvarAlteracoes] = resposta;
            caminho.fechar(f);
            EXPECT_EQ(avisos(), std::vector<std::string>{PerguntaSalvarAlteracoes});
            if (resposta == vb::vbCancel) {
                ASSERT_TRUE(f.loaded());
                EXPECT_EQ(caixa(f, "txtHistorico").Text(), "Aluguel da sala");
                EXPECT_EQ(contar("tbl_recorrencias"), series);
                respostas_[PerguntaSalvarAlteracoes] = vb::vbNo;
                f.Unload();
                avisos();
                continue;
            }
            EXPECT_FALSE(f.loaded());
            if (resposta == vb::vbYes) ++series;
            EXPECT_EQ(contar("tbl_recorrencias"), series);
        }
    }
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM tbl_financeiro"), (Linhas{{std::to_string(3 * series)}}));
}

TEST_F(JanelasRecorrencias, EachFieldThatMakesNoSeriesIsRefusedOnItsBox) {
    FLanRecorrente& f = despesa();
    combo(f, "txtCategoria").ListIndex(0);
    caixa(f, "txtValor").Text("100,00");
    struct Caso {
        std::function<void()> estragar, consertar;
        const char* controle;
    };
    const Caso casos[] = {
        {[&] { caixa(f, "txtValor").Text("0,00"); }, [&] { caixa(f, "txtValor").Text("100,00"); }, "txtValor"},
        {[&] { caixa(f, "txtInicio").Text("31/02/2027"); }, [&] { caixa(f, "txtInicio").Text("10/01/2027"); }, "txtInicio"},
        {[&] { caixa(f, "txtIntervalo").Text("0"); }, [&] { caixa(f, "txtIntervalo").Text("1"); }, "txtIntervalo"},
        {[&] {
             combo(f, "txtFim").ListIndex(1);
             caixa(f, "txtAte").Text("01/01/2027");
         },
         [&] { combo(f, "txtFim").ListIndex(0); }, "txtAte"},
        {[&] {
             combo(f, "txtFim").ListIndex(2);
             caixa(f, "txtQuantidade").Text("");
         },
         [&] { combo(f, "txtFim").ListIndex(0); }, "txtQuantidade"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.controle);
        c.estragar();
        EsquecerBalao();
        f.USBtn_Click(0);
        EXPECT_EQ(UltimoBalao().controle, c.controle);
        c.consertar();
    }
    EXPECT_EQ(contar("tbl_recorrencias"), 0);
    EXPECT_TRUE(avisos().empty());
}

// A Pix copia e cola pasted on the recurring expense form fills the contact and the amount and
// goes with the first bill, as the boleto's line does; the later bills are made without it. A
// code entered before is asked about; an income has no Pix box nor a picture to read it from.
TEST_F(JanelasRecorrencias, APixPastedGoesWithTheFirstBill) {
    sql("INSERT INTO tbl_contatos (C_CODCON, C_NOME, C_GRUPO, C_EMAIL1) VALUES (70, 'Escola Exemplo', 2, "
        "'escola@example.com')");
    FLanRecorrente& f = despesa();
    const std::string codigo = PixEstatico("escola@example.com", "ESCOLA EXEMPLO", "480.00", "MENSALIDADE");
    caixa(f, "txtPix").Text(codigo);
    EXPECT_EQ(combo(f, "txtContato").CurrentItemData(), 70);
    EXPECT_EQ(caixa(f, "txtValor").Amount().value, vb::currency_from_decimal_text("480"));
    ASSERT_NO_FATAL_FAILURE(salvar_duas_mensalidades(f));
    EXPECT_EQ(linhas("SELECT d.C_VALOR, d.C_PIX, d.C_PIX_TXID, d.C_PIX_VEZ, f.C_CODCON FROM tbl_financeiro_comp d JOIN "
                     "tbl_financeiro f ON f.C_CODFIN = d.C_CODFIN ORDER BY d.C_DATA"),
              (Linhas{{"480", codigo, "MENSALIDADE", "0", "70"}, {"480", "NULL", "NULL", "0", "70"}}));
    // Cleared for the next one: the same code again is asked, and "Não" takes nothing of it.
    EXPECT_EQ(caixa(f, "txtPix").Text(), "");
    pix_repetido_recusado(f, [&] { caixa(f, "txtPix").Text(codigo); });

    FLanReceitasR& r = FLanReceitasR::Obter();
    r.Show();
    EXPECT_FALSE(caixa(r, "txtPix").Visible());
    EXPECT_FALSE(ctl<pelisk::USButton>(r, "btnImagemCodigo").Visible());
}

// "Imagem..." on the recurring expense form: the code a picture holds fills the form exactly as
// the same code typed into its box does (a Pix QR code the Pix box, a boleto's bar code the
// line, from a PNG or a PDF's page); a picture of no code, of two, a damaged one or a file that
// is no picture is said in a box and fills nothing. The code read is saved with the first bill,
// and the same picture read again is asked about as the code typed again is.
TEST_F(JanelasRecorrencias, APictureChosenFillsTheFormAsItsCodeTyped) {
    namespace d = leitura_imagem::testing;
    sql("INSERT INTO tbl_contatos (C_CODCON, C_NOME, C_GRUPO, C_EMAIL1) VALUES (70, 'Escola Exemplo', 2, "
        "'escola@example.com')");
    const std::string codigo = PixEstatico("escola@example.com", "ESCOLA EXEMPLO", "480.00", "MENSALIDADE");
    ImagensEscolhidas imagens;
    const auto [qr, barras, duas] = DesenharCodigos(codigo);
    std::vector<std::uint8_t> cortada = d::como_png(qr);
    cortada.resize(cortada.size() / 2);
    const std::string texto = "não é uma imagem";

    // A fresh form each time: what a code fills is seen from the form as it opens.
    auto nova = [&]() -> FLanRecorrente& {
        if (auto* f = FLanDespesasR::Instancia(); f && f->loaded()) {
            respostas_[PerguntaSalvarAlteracoes] = vb::vbNo;
            f->Unload();
        }
        return despesa();
    };
    auto campos = [](FLanRecorrente& f) {
        return std::vector<std::string>{caixa(f, "txtPix").Text(), caixa(f, "txtLinhaDigitavel").Text(),
                                        caixa(f, "txtValor").Text(), caixa(f, "txtInicio").Text(),
                                        std::to_string(combo(f, "txtContato").CurrentItemData())};
    };
    const struct {
        const char* oque;
        std::string arquivo;
        const char* caixa;   // the box the code is typed into to compare; null: nothing is filled
        std::string codigo;
        const char* aviso;   // a piece of the message box; empty for none
    } casos[] = {
        {"a Pix QR code", imagens.gravar("qr.png", qr), "txtPix", codigo, ""},
        {"a boleto's bar code", imagens.gravar("barras.png", barras), "txtLinhaDigitavel", BoletoBancarioBarras, ""},
        {"a Pix QR code on a PDF's second page", imagens.gravar("qr.pdf", qr), "txtPix", codigo, ""},
        {"both in one picture", imagens.gravar("duas.png", duas), nullptr, "", "A imagem tem 2 códigos"},
        {"a picture without a code", imagens.gravar("vazia.png", d::branca(50, 50)), nullptr, "", "Nenhum QR code"},
        {"a picture cut short", imagens.gravar("cortada.png", cortada), nullptr, "", "PNG está danificado"},
        {"a text file", imagens.gravar("nota.png", std::vector<std::uint8_t>(texto.begin(), texto.end())), nullptr, "",
         "não é uma imagem PNG nem JPEG"},
        {"nothing chosen", "", nullptr, "", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.oque);
        FLanRecorrente& f = nova();
        const auto antes = campos(f);
        avisos();
        imagens.escolhido = c.arquivo;
        ctl<pelisk::USButton>(f, "btnImagemCodigo").Click.raise();
        const auto lidos = campos(f);
        const auto a = avisos();
        if (*c.aviso) {
            ASSERT_EQ(a.size(), 1u);
            EXPECT_NE(a[0].find(c.aviso), std::string::npos) << a[0];
        } else {
            EXPECT_TRUE(a.empty()) << a.front();
        }
        EXPECT_FALSE(UltimoBalao().visivel) << UltimoBalao().mensagem;
        if (!c.caixa) {
            EXPECT_EQ(lidos, antes);
            continue;
        }
        EXPECT_NE(lidos, antes);
        FLanRecorrente& g = nova();
        caixa(g, c.caixa).Text(c.codigo);
        EXPECT_EQ(lidos, campos(g));
    }
    const Linhas esperados{{codigo, "", "480,00", "16/12/2026", "70"}, {"", BoletoBancarioBarras, "1.234,56", "21/12/2026", "0"}};
    for (std::size_t i = 0; i < esperados.size(); ++i) {
        FLanRecorrente& f = nova();
        imagens.escolhido = casos[i].arquivo;
        ctl<pelisk::USButton>(f, "btnImagemCodigo").Click.raise();
        EXPECT_EQ(campos(f), esperados[i]) << casos[i].oque;
    }

    // The Pix read from the picture goes with the first bill, as the code typed does.
    FLanRecorrente& f = nova();
    imagens.escolhido = casos[0].arquivo;
    ctl<pelisk::USButton>(f, "btnImagemCodigo").Click.raise();
    ASSERT_NO_FATAL_FAILURE(salvar_duas_mensalidades(f));
    EXPECT_EQ(linhas("SELECT d.C_VALOR, d.C_PIX, d.C_PIX_TXID, f.C_CODCON FROM tbl_financeiro_comp d JOIN "
                     "tbl_financeiro f ON f.C_CODFIN = d.C_CODFIN ORDER BY d.C_DATA"),
              (Linhas{{"480", codigo, "MENSALIDADE", "70"}, {"480", "NULL", "NULL", "70"}}));
    pix_repetido_recusado(f, [&] { ctl<pelisk::USButton>(f, "btnImagemCodigo").Click.raise(); });
}

TEST_F(JanelasRecorrencias, AnIncomeHasNoBoletoAndAYearlySeriesNoLastBusinessDay) {
    FLanReceitasR& f = FLanReceitasR::Obter();
    f.Show();
    EXPECT_EQ(f.Caption(), "Receitas - Lançamento recorrente");
    EXPECT_FALSE(caixa(f, "txtLinhaDigitavel").Visible());
    combo(f, "txtDia").ListIndex(1);
    combo(f, "txtPeriodo").ListIndex(1);
    EXPECT_EQ(combo(f, "txtDia").ListIndex(), 0);
    EXPECT_FALSE(combo(f, "txtDia").Enabled());
    combo(f, "txtCategoria").ListIndex(1);
    caixa(f, "txtValor").Text("1.500,00");
    caixa(f, "txtInicio").Text("30/12/2026");
    respostas_["cadastrar uma nova"] = vb::vbYes;
    f.USBtn_Click(0);
    EXPECT_TRUE(f.loaded()) << "cleared for the next one";
    EXPECT_EQ(caixa(f, "txtValor").Text(), "0,00");
    EXPECT_EQ(linhas("SELECT C_TIPO, C_PERIODO, C_ULTIMO_DIA_UTIL, C_VALOR FROM tbl_recorrencias"),
              (Linhas{{"0", "1", "0", "1500"}}));
    // Yearly, within twelve months: one.
    EXPECT_EQ(linhas("SELECT C_DATA FROM tbl_financeiro_comp"), (Linhas{{"2026-12-30"}}));
}

// ---- an occurrence opened in the entry form ----------------------------------------------------

class OcorrenciaNoFormulario : public JanelasRecorrencias {
protected:
    void SetUp() override {
        JanelasRecorrencias::SetUp();
        codrec_ = serie("Internet", "99.90", vencimentos::dia_de(2026, 12, 10), 4);
        avisos();
    }
    std::int32_t codfin(int numero) {
        return std::stoi(linhas("SELECT C_CODFIN FROM tbl_recorrencias_ocorrencias WHERE C_CODREC = " + std::to_string(codrec_) +
                                " AND C_NUMERO = " + std::to_string(numero))[0][0]);
    }
    FLancamento& abrir(int numero) {
        FLanDespesasS& f = FLanDespesasS::Obter();
        f.Show();
        f.CarregarTbl(codfin(numero), false, nullptr);
        return f;
    }
    Linhas datas_e_valores() {
        return linhas("SELECT d.C_DATA, d.C_VALOR, d.C_CONCLUIDO FROM tbl_financeiro_comp d JOIN tbl_financeiro f ON "
                      "f.C_CODFIN = d.C_CODFIN ORDER BY d.C_DATA");
    }
    // The budget's kept sums are those of the rows and their parts.
    void orcamento_confere() {
        EXPECT_EQ(linhas("SELECT C_CODCAT, C_ANO, C_MES, CAST(C_VALOR AS DECIMAL(16,2)) FROM tbl_orcamento_realizado WHERE "
                         "C_VALOR <> 0 ORDER BY 1, 2, 3"),
                  linhas("SELECT COALESCE(p.C_CODCAT, f.C_CODCAT), YEAR(d.C_DATA), MONTH(d.C_DATA), "
                         "CAST(SUM(COALESCE(p.C_VALOR, d.C_VALOR)) AS DECIMAL(16,2)) s FROM tbl_financeiro f JOIN "
                         "tbl_financeiro_comp d ON d.C_CODFIN = f.C_CODFIN LEFT JOIN tbl_financeiro_partes p ON "
                         "p.C_CODFIN_COMP = d.C_CODFIN_COMP GROUP BY 1, 2, 3 HAVING s <> 0 ORDER BY 1, 2, 3"));
    }
    static constexpr const char* Pergunta = "vencimentos de um lançamento recorrente";
    std::int32_t codrec_ = 0;
};

TEST_F(OcorrenciaNoFormulario, SavingAsksThisOneOrTheFollowingAndChangesThatMuch) {
    // 10/01/2027 is a Sunday: the 11th.
    ASSERT_EQ(datas_e_valores(), (Linhas{{"2026-12-10", "99.9", "0"}, {"2027-01-11", "99.9", "0"},
                                         {"2027-02-10", "99.9", "0"}, {"2027-03-10", "99.9", "0"}}));
    // Cancel: nothing.
    FLancamento& f = abrir(2);
    caixa(f, "txtValor").Text("120,00");
    respostas_[Pergunta] = vb::vbCancel;
    f.USBtn_Click(1);
    // One question, which is also the confirmation, with buttons that say what each does.
    ASSERT_FALSE(mensagens_.empty());
    EXPECT_EQ(mensagens_.back().captions, (std::vector<std::string>{"&Somente este", "&Este e os seguintes", "&Cancelar"}));
    EXPECT_EQ(avisos(), std::vector<std::string>{PerguntaAlcanceAlterar});
    EXPECT_EQ(datas_e_valores()[1], (std::vector<std::string>{"2027-01-11", "99.9", "0"}));

    // This one and the following: the second on.
    respostas_[Pergunta] = vb::vbNo;
    f.USBtn_Click(1);
    EXPECT_EQ(datas_e_valores(), (Linhas{{"2026-12-10", "99.9", "0"}, {"2027-01-11", "120", "0"},
                                         {"2027-02-10", "120", "0"}, {"2027-03-10", "120", "0"}}));
    EXPECT_EQ(avisos().back(), "Alterações efetuadas com sucesso.");

    // This one only, to another day.
    FLancamento& g = abrir(1);
    caixa(g, "txtData").Text("15/12/2026");
    respostas_[Pergunta] = vb::vbYes;
    g.USBtn_Click(1);
    EXPECT_EQ(datas_e_valores(), (Linhas{{"2026-12-15", "99.9", "0"}, {"2027-01-11", "120", "0"},
                                         {"2027-02-10", "120", "0"}, {"2027-03-10", "120", "0"}}));
    EXPECT_EQ(contar("tbl_financeiro"), 4) << "nothing made twice";
    avisos();

    // A paid one is an entry like any other: no question.
    sql("UPDATE tbl_financeiro_comp SET C_CONCLUIDO = 1 WHERE C_DATA = '2026-12-15'");
    FLancamento& h = abrir(1);
    caixa(h, "txtValor").Text("100,00");
    h.USBtn_Click(1);
    for (const std::string& a : avisos()) EXPECT_EQ(a.find(Pergunta), std::string::npos) << a;
    EXPECT_EQ(datas_e_valores()[0], (std::vector<std::string>{"2026-12-15", "100", "1"}));
}

// The split window opened from the recurring form: the series keeps the parts the window gave
// and each of its bills is told in them; a split that no longer adds up to the amount typed is
// refused beside the button before any question.
TEST_F(JanelasRecorrencias, ASplitSeriesSavedFromItsFormSplitsEachBill) {
    sql("INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO) VALUES (10, 'Água')");
    FLanRecorrente& f = despesa();
    combo(f, "txtContato").ListIndex(1);
    for (int i = 0; i < combo(f, "txtCategoria").ListCount(); ++i)
        if (combo(f, "txtCategoria").ItemData(i) == CatAluguel) combo(f, "txtCategoria").ListIndex(i);
    caixa(f, "txtHistorico").Text("Condomínio");
    caixa(f, "txtValor").Text("800,00");
    caixa(f, "txtInicio").Text("10/01/2027");
    combo(f, "txtFim").ListIndex(2);
    caixa(f, "txtQuantidade").Text("3");
    std::vector<Parte> recebidas;
    const std::vector<Parte> partes{{CatAluguel, *vb::currency_from_decimal_text("700"), "taxa"},
                                    {10, *vb::currency_from_decimal_text("100"), ""}};
    RespostaDesdobrar = [&](vb::Currency total, const std::vector<Parte>& p) {
        EXPECT_EQ(total, *vb::currency_from_decimal_text("800"));
        recebidas = p;
        return std::optional<std::vector<Parte>>(partes);
    };
    auto& botao = ctl<pelisk::USButton>(f, "btnDesdobrar");
    botao.Click.raise();
    RespostaDesdobrar = nullptr;
    // A new split starts from the series' category, whole.
    EXPECT_EQ(recebidas, (std::vector<Parte>{{CatAluguel, *vb::currency_from_decimal_text("800"), ""}}));
    EXPECT_EQ(botao.Caption(), "D&esdobrado (2)");
    EXPECT_TRUE(f.TemAlteracoes());

    caixa(f, "txtValor").Text("850,00");
    f.USBtn_Click(0);
    EXPECT_EQ(UltimoBalao().controle, "btnDesdobrar");
    EXPECT_NE(UltimoBalao().mensagem.find("faltam 50,00"), std::string::npos) << UltimoBalao().mensagem;
    EXPECT_TRUE(avisos().empty());
    EXPECT_EQ(contar("tbl_recorrencias"), 0);

    caixa(f, "txtValor").Text("800,00");
    respostas_["cadastrar uma nova"] = vb::vbNo;
    f.USBtn_Click(0);
    EXPECT_FALSE(f.loaded());
    EXPECT_EQ(linhas("SELECT C_CODCAT, C_VALOR, C_OBSERVACAO FROM tbl_recorrencias_partes ORDER BY C_ORDEM"),
              (Linhas{{"1", "700", "taxa"}, {"10", "100", ""}}));
    EXPECT_EQ(linhas("SELECT DISTINCT (SELECT GROUP_CONCAT(CONCAT(p.C_CODCAT, ':', p.C_VALOR) ORDER BY p.C_ORDEM) FROM "
                     "tbl_financeiro_partes p WHERE p.C_CODFIN_COMP = d.C_CODFIN_COMP) FROM tbl_financeiro_comp d"),
              (Linhas{{"1:700.00,10:100.00"}}));
    EXPECT_EQ(contar("tbl_financeiro_comp"), 3);

    // Edited from its list the form shows the split it keeps.
    const std::int32_t codrec = std::stoi(linhas("SELECT C_CODREC FROM tbl_recorrencias")[0][0]);
    FLanRecorrente& g = despesa();
    ASSERT_TRUE(g.EditarRecorrencia(codrec));
    EXPECT_EQ(ctl<pelisk::USButton>(g, "btnDesdobrar").Caption(), "D&esdobrado (2)");
    EXPECT_FALSE(g.TemAlteracoes());
}

// A bill of a series split from the entry form: this one alone, or the series from it on.
TEST_F(OcorrenciaNoFormulario, ABillSplitInItsFormSplitsItOrTheFollowing) {
    sql("INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO) VALUES (10, 'Telefone')");
    const std::vector<Parte> partes{{CatAluguel, *vb::currency_from_decimal_text("59.90"), ""},
                                    {10, *vb::currency_from_decimal_text("40"), "fixo"}};
    RespostaDesdobrar = [&](vb::Currency, const std::vector<Parte>&) { return std::optional<std::vector<Parte>>(partes); };
    auto parts_por_data = [&] {
        return linhas("SELECT d.C_DATA, (SELECT GROUP_CONCAT(CONCAT(p.C_CODCAT, ':', p.C_VALOR) ORDER BY p.C_ORDEM) FROM "
                      "tbl_financeiro_partes p WHERE p.C_CODFIN_COMP = d.C_CODFIN_COMP) FROM tbl_financeiro_comp d ORDER "
                      "BY d.C_DATA");
    };
    FLancamento& f = abrir(2);
    ctl<pelisk::USButton>(f, "btnDesdobrar").Click.raise();
    respostas_[Pergunta] = vb::vbYes;
    f.USBtn_Click(1);
    EXPECT_EQ(parts_por_data(), (Linhas{{"2026-12-10", "NULL"}, {"2027-01-11", "1:59.90,10:40.00"},
                                        {"2027-02-10", "NULL"}, {"2027-03-10", "NULL"}}));
    FLancamento& g = abrir(3);
    ctl<pelisk::USButton>(g, "btnDesdobrar").Click.raise();
    respostas_[Pergunta] = vb::vbNo;
    g.USBtn_Click(1);
    RespostaDesdobrar = nullptr;
    EXPECT_EQ(parts_por_data(), (Linhas{{"2026-12-10", "NULL"}, {"2027-01-11", "1:59.90,10:40.00"},
                                        {"2027-02-10", "1:59.90,10:40.00"}, {"2027-03-10", "1:59.90,10:40.00"}}));
    EXPECT_EQ(contar("tbl_financeiro_comp"), 4);
    orcamento_confere();
}

// The tags typed on a due date go with it: its entry's ("somente este"), or the new series'
// and each of its bills' ("este e os seguintes").
TEST_F(OcorrenciaNoFormulario, TheTagsTypedOnADueDateGoWithItOrWithTheFollowing) {
    auto por_data = [&] {
        return linhas("SELECT d.C_DATA, IFNULL((SELECT GROUP_CONCAT(e.C_NOME ORDER BY e.C_NOME) FROM tbl_financeiro_etiquetas "
                      "l JOIN tbl_etiquetas e ON e.C_CODETQ = l.C_CODETQ WHERE l.C_CODFIN = d.C_CODFIN), '-') FROM "
                      "tbl_financeiro_comp d ORDER BY d.C_DATA");
    };
    FLancamento& f = abrir(2);
    caixa(f, "txtEtiquetas").Text("viagem-2027, casa");
    respostas_[Pergunta] = vb::vbYes;
    f.USBtn_Click(1);
    EXPECT_EQ(por_data(), (Linhas{{"2026-12-10", "-"}, {"2027-01-11", "casa,viagem-2027"}, {"2027-02-10", "-"},
                                  {"2027-03-10", "-"}}));
    FLancamento& g = abrir(3);
    caixa(g, "txtEtiquetas").Text("luz");
    respostas_[Pergunta] = vb::vbNo;
    g.USBtn_Click(1);
    EXPECT_EQ(por_data(), (Linhas{{"2026-12-10", "-"}, {"2027-01-11", "casa,viagem-2027"}, {"2027-02-10", "luz"},
                                  {"2027-03-10", "luz"}}));
    EXPECT_EQ(caixa(g, "txtEtiquetas").Text(), "luz");
    EXPECT_EQ(linhas("SELECT l.C_CODREC, e.C_NOME FROM tbl_recorrencias_etiquetas l JOIN tbl_etiquetas e ON e.C_CODETQ = "
                     "l.C_CODETQ"),
              (Linhas{{linhas("SELECT MAX(C_CODREC) FROM tbl_recorrencias")[0][0], "luz"}}));
}

// A due date's tags are written in its save's transaction: the server refusing their write (by
// either answer) ends the program with nothing of the save kept, the bill and the series as
// they were.
class TagsRecusadas : public OcorrenciaNoFormulario {
protected:
    void recusada(int resposta, const char* tabela) {
        auto estado = [&] {
            return linhas("SELECT (SELECT COUNT(*) FROM tbl_recorrencias), (SELECT COUNT(*) FROM tbl_financeiro_etiquetas), "
                          "(SELECT COUNT(*) FROM tbl_recorrencias_etiquetas), (SELECT COUNT(*) FROM tbl_etiquetas), "
                          "(SELECT COUNT(*) FROM tbl_financeiro_historico), (SELECT GROUP_CONCAT(CONCAT(C_DATA, ' ', "
                          "C_VALOR) ORDER BY C_DATA) FROM tbl_financeiro_comp)");
        };
        const Linhas antes = estado();
        sql(std::string("CREATE TRIGGER trg_teste_recusa BEFORE INSERT ON ") + tabela +
            " FOR EACH ROW SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'recusada pelo teste'");
        FLancamento& f = abrir(2);
        caixa(f, "txtValor").Text("120,00");
        caixa(f, "txtData").Text("12/01/2027");
        caixa(f, "txtEtiquetas").Text("viagem-2027, casa");
        respostas_[Pergunta] = resposta;
        f.USBtn_Click(1);
        EXPECT_EQ(finais_, 1);
        // Read through a link of the test's own: the program closed its link as it ended.
        vb::Ref<ado::Connection> c(new ado::Connection());
        c->CursorLocation = ado::adUseClient;
        c->Open(ado::testing::PrivateServer::shared().connection_string("fintaro_entries"));
        ConexaoDb = c;
        sql("DROP TRIGGER trg_teste_recusa");
        EXPECT_EQ(estado(), antes);
    }
};

TEST_F(TagsRecusadas, ThisOneAloneKeepsNothing) { recusada(vb::vbYes, "tbl_financeiro_etiquetas"); }

TEST_F(TagsRecusadas, ThisAndTheFollowingKeepNothing) { recusada(vb::vbNo, "tbl_recorrencias_etiquetas"); }

TEST_F(OcorrenciaNoFormulario, DeletingThisOneLeavesItGoneAndTheFollowingEndsTheSeries) {
    FLancamento& f = abrir(2);
    respostas_[Pergunta] = vb::vbYes;
    f.USBtn_Click(3);
    EXPECT_EQ(datas_e_valores(),
              (Linhas{{"2026-12-10", "99.9", "0"}, {"2027-02-10", "99.9", "0"}, {"2027-03-10", "99.9", "0"}}));
    // Not made again when the series is extended.
    recorrencias::GerarOcorrencias(vencimentos::dia_de(2026, 12, 17));
    EXPECT_EQ(datas_e_valores().size(), 3u);

    FLancamento& g = abrir(3);
    respostas_[Pergunta] = vb::vbNo;
    g.USBtn_Click(3);
    EXPECT_EQ(datas_e_valores(), (Linhas{{"2026-12-10", "99.9", "0"}}));
    recorrencias::GerarOcorrencias(vencimentos::dia_de(2027, 6, 1));
    EXPECT_EQ(datas_e_valores().size(), 1u);
}

// The last business day of the month is a business day already: the weekend's list has nothing
// to move and is off while it is chosen.
TEST_F(JanelasRecorrencias, TheWeekendListIsOffForTheLastBusinessDay) {
    FLanRecorrente& f = despesa();
    auto& dia = combo(f, "txtDia");
    auto& ajuste = combo(f, "txtAjuste");
    EXPECT_TRUE(ajuste.Enabled());
    dia.ListIndex(1);
    dia.Click.raise();
    EXPECT_FALSE(ajuste.Enabled());
    dia.ListIndex(0);
    dia.Click.raise();
    EXPECT_TRUE(ajuste.Enabled());
    // Yearly: the day is the first due date's, and its weekend moves it.
    dia.ListIndex(1);
    dia.Click.raise();
    combo(f, "txtPeriodo").ListIndex(1);
    combo(f, "txtPeriodo").Click.raise();
    EXPECT_FALSE(dia.Enabled());
    EXPECT_TRUE(ajuste.Enabled());
}

// June's rent of a monthly series, opened from the main list (the form then closes after its
// save) or from Localizar (it stays), changed and saved by each road (Salvar, or a road out and
// Sim to the unsaved question) and each answer of the scope question: one row per month in
// the books, the form closed as saved or showing what is stored, no question after the save
// and never the person's own edit read as another user's.
class AluguelDeJunho : public JanelasRecorrencias {
protected:
    void SetUp() override {
        JanelasRecorrencias::SetUp();
        servicos().InicializarFuncoes = [] {};
    }
    void nova_serie() {
        sql("DELETE FROM tbl_recorrencias_ocorrencias");
        sql("DELETE FROM tbl_recorrencias");
        sql("DELETE FROM tbl_financeiro_comp");
        sql("DELETE FROM tbl_financeiro");
        codrec_ = serie("Aluguel", "1500", vencimentos::dia_de(2027, 1, 5));
    }
    std::int32_t de_junho() {
        const auto l = linhas("SELECT d.C_CODFIN FROM tbl_financeiro_comp d WHERE MONTH(d.C_DATA) = 6");
        return l.size() == 1 ? std::stoi(l[0][0]) : 0;
    }
    // Month, rows and amount of every month the series holds.
    Linhas meses() {
        return linhas("SELECT MONTH(d.C_DATA), COUNT(*), MIN(d.C_VALOR) FROM tbl_financeiro_comp d GROUP BY MONTH(d.C_DATA) "
                      "ORDER BY 1");
    }
    std::int32_t codrec_ = 0;
};

TEST_F(AluguelDeJunho, EditedByEveryRoadAndAnswerIsOneRowPerMonth) {
    static constexpr const char* Escopo = "vencimentos de um lançamento recorrente";
    struct Caminho {
        const char* nome;
        bool da_lista;  // opened from the main list: closes after its save
        std::function<void(FLancamento&)> salvar;
        bool pergunta_salvar;  // the unsaved question comes first (a road out)
    };
    const Caminho caminhos[] = {
        {"Salvar, opened from the main list", true, [](FLancamento& f) { f.USBtn_Click(1); }, false},
        {"Sair and Sim, opened from the main list", true, [](FLancamento& f) { f.USBtn_Click(4); }, true},
        {"close box and Sim, opened from the main list", true,
         [](FLancamento& f) {
             win::SendMessage(f.hWnd(), win::WM_SYSCOMMAND, win::SC_CLOSE, 0);
             win::testing::headless_display().advance(20);
             win::testing::pump();
         },
         true},
        {"Salvar, opened by Localizar", false, [](FLancamento& f) { f.USBtn_Click(1); }, false},
        {"Sair and Sim, opened by Localizar", false, [](FLancamento& f) { f.USBtn_Click(4); }, true},
    };
    const struct {
        const char* nome;
        int resposta;  // to the scope question
    } respostas[] = {{"Somente este", vb::vbYes}, {"Este e os seguintes", vb::vbNo}, {"Cancelar", vb::vbCancel}};
    for (const Caminho& c : caminhos)
        for (const auto& r : respostas) {
            SCOPED_TRACE(std::string(c.nome) + " / " + r.nome);
            nova_serie();
            ASSERT_EQ(meses().size(), 12u);
            const std::int32_t junho = de_junho();
            ASSERT_NE(junho, 0);
            FLanDespesasS& f = FLanDespesasS::Obter();
            if (c.da_lista) {
                f.CarregarTbl(junho, true, nullptr);
            } else {
                f.Show();
                f.CarregarTbl(junho, false, nullptr);
            }
            win::testing::pump();
            ASSERT_FALSE(f.TemAlteracoes());
            caixa(f, "txtValor").Text("1.600,00");
            avisos();
            respostas_.clear();
            respostas_[Escopo] = r.resposta;
            respostas_[PerguntaSalvarAlteracoes] = vb::vbYes;
            c.salvar(f);
            const auto ditos = avisos();
            for (const std::string& a : ditos) EXPECT_EQ(a.find("outro usuário"), std::string::npos) << a;
            const auto vezes = [&](const std::string& trecho) {
                return std::count_if(ditos.begin(), ditos.end(),
                                     [&](const std::string& a) { return a.find(trecho) != std::string::npos; });
            };
            EXPECT_EQ(vezes(Escopo), 1);
            EXPECT_EQ(vezes(PerguntaSalvarAlteracoes), c.pergunta_salvar ? 1 : 0) << "asked again after the save";
            EXPECT_EQ(vezes("Confirma as alterações?"), 0) << "the scope question is the confirmation";
            // One row per month, June's amount as typed (and the following ones for "este e os seguintes").
            Linhas esperado;
            for (int m = 1; m <= 12; ++m) {
                const bool mudou = r.resposta != vb::vbCancel && (m == 6 || (m > 6 && r.resposta == vb::vbNo));
                esperado.push_back({std::to_string(m), "1", mudou ? "1600" : "1500"});
            }
            EXPECT_EQ(meses(), esperado);
            if (r.resposta == vb::vbCancel) {
                // Nothing saved: the form and the typing stay.
                EXPECT_TRUE(f.loaded());
                EXPECT_EQ(caixa(f, "txtValor").Text(), "1.600,00");
                EXPECT_TRUE(f.TemAlteracoes());
                respostas_[PerguntaSalvarAlteracoes] = vb::vbNo;
                f.Unload();
                continue;
            }
            if (c.da_lista || c.pergunta_salvar) {
                EXPECT_FALSE(f.loaded()) << "not closed as saved";
                continue;
            }
            // Opened by Localizar: the form stays on June as stored now, saved, and a second
            // save (unchanged) makes nothing twice.
            ASSERT_TRUE(f.loaded());
            EXPECT_EQ(f.CodigoAtual(), de_junho());
            EXPECT_FALSE(f.TemAlteracoes());
            EXPECT_EQ(caixa(f, "txtValor").Text(), "1.600,00");
            respostas_[Escopo] = vb::vbYes;
            f.USBtn_Click(1);
            for (const std::string& a : avisos()) EXPECT_EQ(a.find("outro usuário"), std::string::npos) << a;
            EXPECT_EQ(meses(), esperado);
            f.USBtn_Click(4);
            EXPECT_FALSE(f.loaded());
        }
}

// August's rent opened from the main list, a boleto's line pasted into it and saved by each
// answer of the scope question: the boleto is that bill's (its row keeps the bar code, the
// following ones none), shown again when the bill is opened, and the same line in a new expense
// is asked about. Cancelar stores nothing.
TEST_F(AluguelDeJunho, ABoletoTypedIntoABillIsKeptByEveryAnswer) {
    static constexpr const char* Escopo = "vencimentos de um lançamento recorrente";
    const std::string barras = BarrasDeBoleto(200000, vencimentos::dia_de(2027, 8, 5), 805);
    const std::string linha = vencimentos::linha_do_codigo_de_barras(barras);
    const struct {
        const char* nome;
        int resposta;
        const char* setembro;  // September's amount afterwards
    } respostas[] = {{"Somente este", vb::vbYes, "1500"}, {"Este e os seguintes", vb::vbNo, "2000"},
                     {"Cancelar", vb::vbCancel, "1500"}};
    const auto de_agosto = [&] {
        const auto l = linhas("SELECT C_CODFIN FROM tbl_financeiro_comp WHERE MONTH(C_DATA) = 8");
        return l.size() == 1 ? std::stoi(l[0][0]) : 0;
    };
    for (const auto& r : respostas) {
        SCOPED_TRACE(r.nome);
        nova_serie();
        FLanDespesasS& f = FLanDespesasS::Obter();
        f.CarregarTbl(de_agosto(), true, nullptr);
        win::testing::pump();
        caixa(f, "txtLinhaDigitavel").Text(linha);
        EXPECT_EQ(caixa(f, "txtValor").Text(), "2.000,00");
        EXPECT_EQ(caixa(f, "txtData").Text(), "05/08/2027");
        respostas_.clear();
        respostas_[Escopo] = r.resposta;
        f.USBtn_Click(1);
        EXPECT_EQ(linhas("SELECT C_VALOR FROM tbl_financeiro_comp WHERE MONTH(C_DATA) = 9"), (Linhas{{r.setembro}}));
        if (r.resposta == vb::vbCancel) {
            EXPECT_EQ(contar("tbl_financeiro_comp WHERE C_CODIGO_BARRAS IS NOT NULL"), 0);
            EXPECT_EQ(caixa(f, "txtLinhaDigitavel").Text(), linha) << "the typing stays";
            respostas_[PerguntaSalvarAlteracoes] = vb::vbNo;
            f.Unload();
            continue;
        }
        EXPECT_EQ(linhas("SELECT C_DATA, C_VALOR, C_CODIGO_BARRAS, C_BOLETO_VEZ FROM tbl_financeiro_comp WHERE "
                         "C_CODIGO_BARRAS IS NOT NULL"),
                  (Linhas{{"2027-08-05", "2000", barras, "0"}}));
        EXPECT_EQ(meses().size(), 12u);
        EXPECT_EQ(contar("tbl_financeiro_comp WHERE MONTH(C_DATA) = 8"), 1) << "one August";
        // Opened again: its line is there.
        FLanDespesasS& g = FLanDespesasS::Obter();
        g.Show();
        g.CarregarTbl(de_agosto(), false, nullptr);
        EXPECT_EQ(vencimentos::digitos_do_boleto(caixa(g, "txtLinhaDigitavel").Text()), vencimentos::digitos_do_boleto(linha));
        // The same line in a new expense: asked, and Não leaves nothing of it.
        respostas_["incluir um novo registro"] = vb::vbYes;
        g.USBtn_Click(0);
        avisos();
        respostas_["já foi lançado"] = vb::vbNo;
        caixa(g, "txtLinhaDigitavel").Text(linha);
        EXPECT_EQ(avisos(), std::vector<std::string>{"Atenção: Este boleto já foi lançado em 05/08/2027 (R$ 2.000,00): "
                                                     "lançar de novo?"});
        EXPECT_EQ(caixa(g, "txtLinhaDigitavel").Text(), "");
        EXPECT_NE(caixa(g, "txtValor").Text(), "2.000,00");
        respostas_[PerguntaSalvarAlteracoes] = vb::vbNo;
        g.Unload();
    }
}

// A weekly or fortnightly series falls on its first due date's weekday: the weekday follows the
// date typed (before or after the kind is chosen) until the person picks one, and the date
// typed is the first bill.
TEST_F(JanelasRecorrencias, AWeeklySeriesBeginsOnItsFirstDueDate) {
    const struct {
        const char* nome;
        Frequencia frequencia;
        bool data_antes;  // the date typed before the kind is chosen
        std::vector<std::string> datas;
    } casos[] = {
        {"weekly, the date first", Frequencia::Semanal, true, {"05/01/2027", "12/01/2027", "19/01/2027"}},
        {"weekly, the kind first", Frequencia::Semanal, false, {"05/01/2027", "12/01/2027", "19/01/2027"}},
        {"fortnightly, the date first", Frequencia::Quinzenal, true, {"05/01/2027", "19/01/2027", "02/02/2027"}},
        {"fortnightly, the kind first", Frequencia::Quinzenal, false, {"05/01/2027", "19/01/2027", "02/02/2027"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        sql("DELETE FROM tbl_financeiro_comp");
        sql("DELETE FROM tbl_financeiro");
        sql("DELETE FROM tbl_recorrencias_ocorrencias");
        sql("DELETE FROM tbl_recorrencias");
        FLanRecorrente& f = despesa();
        if (c.data_antes) caixa(f, "txtInicio").Text("05/01/2027");
        combo(f, "txtPeriodo").ListIndex(static_cast<int>(c.frequencia));
        if (!c.data_antes) caixa(f, "txtInicio").Text("05/01/2027");
        EXPECT_EQ(combo(f, "txtDiaSemana").ListIndex(), 2) << "Terça-feira";
        const auto p = f.Campos().previa();
        ASSERT_GE(p.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(p[i].substr(0, 10), c.datas[i]);
        combo(f, "txtCategoria").ListIndex(0);
        caixa(f, "txtHistorico").Text("Diarista");
        caixa(f, "txtValor").Text("150,00");
        respostas_["cadastrar uma nova"] = vb::vbNo;
        f.USBtn_Click(0);
        ASSERT_FALSE(f.loaded()) << UltimoBalao().controle << ": " << UltimoBalao().mensagem;
        EXPECT_EQ(linhas("SELECT C_DIA_DA_SEMANA, C_INTERVALO FROM tbl_recorrencias"),
                  (Linhas{{"2", c.frequencia == Frequencia::Quinzenal ? "2" : "1"}}));
        EXPECT_EQ(linhas("SELECT DATE_FORMAT(C_DATA, '%d/%m/%Y') FROM tbl_financeiro_comp ORDER BY C_DATA LIMIT 3"),
                  (Linhas{{c.datas[0]}, {c.datas[1]}, {c.datas[2]}}));
    }
    // A weekday the person picks stays when the date changes.
    FLanRecorrente& f = despesa();
    combo(f, "txtPeriodo").ListIndex(static_cast<int>(Frequencia::Semanal));
    combo(f, "txtDiaSemana").ListIndex(5);
    caixa(f, "txtInicio").Text("05/01/2027");
    EXPECT_EQ(combo(f, "txtDiaSemana").ListIndex(), 5);
    EXPECT_EQ(f.Campos().previa()[0].substr(0, 10), "08/01/2027");
    respostas_[PerguntaSalvarAlteracoes] = vb::vbNo;
    f.Unload();
}

// A bill postponed to a day without banking, from the list or from its own form, where the
// series moves such days: the person is told, and chooses the series' business day (Sim), the
// day typed (Não) or nothing (Cancelar). A series that keeps such days asks nothing.
TEST_F(JanelasRecorrencias, APostponementToADayWithoutBankingIsToldAndOffersTheBusinessDay) {
    setlocale(LC_ALL, "C.UTF-8");
    servicos().InicializarFuncoes = [] {};
    const struct {
        const char* nome;
        vencimentos::Ajuste ajuste;
        int dia;           // January's bill, before
        const char* para;  // the day typed
        int resposta;      // to the question, where asked
        bool perguntado;
        const char* fica;  // January's bill afterwards
    } casos[] = {
        {"Saturday, Sim", vencimentos::Ajuste::Proximo, 5, "09/01/2027", vb::vbYes, true, "2027-01-11"},
        {"Saturday, Não", vencimentos::Ajuste::Proximo, 5, "09/01/2027", vb::vbNo, true, "2027-01-09"},
        {"Saturday, Cancelar", vencimentos::Ajuste::Proximo, 5, "09/01/2027", vb::vbCancel, true, "2027-01-05"},
        {"Sunday, the business day before", vencimentos::Ajuste::Anterior, 5, "10/01/2027", vb::vbYes, true, "2027-01-08"},
        {"Saturday after a Friday's bill: the day before would be no postponement", vencimentos::Ajuste::Anterior, 8,
         "09/01/2027", vb::vbYes, true, "2027-01-11"},
        {"a business day", vencimentos::Ajuste::Proximo, 5, "08/01/2027", vb::vbYes, false, "2027-01-08"},
        {"a series that keeps such days", vencimentos::Ajuste::Manter, 5, "09/01/2027", vb::vbYes, false, "2027-01-09"},
    };
    for (bool pelo_formulario : {false, true})
        for (const auto& c : casos) {
            SCOPED_TRACE(std::string(c.nome) + (pelo_formulario ? " (its form)" : " (the list)"));
            sql("DELETE FROM tbl_recorrencias_excecoes");
            sql("DELETE FROM tbl_recorrencias_ocorrencias");
            sql("DELETE FROM tbl_recorrencias");
            sql("DELETE FROM tbl_financeiro_comp");
            sql("DELETE FROM tbl_financeiro");
            recorrencias::Recorrencia r = regra("Aluguel", "1500", vencimentos::dia_de(2027, 1, c.dia));
            r.serie.ajuste = c.ajuste;
            const std::int32_t cod = recorrencias::CriarRecorrencia(r, vencimentos::dia_de(2026, 12, 16));
            const std::string para = c.para;
            const std::string conta = TextoDeData(vb::Date{static_cast<double>(r.serie.inicio)});
            RespostaDoCampo = [para, conta](const std::string& pergunta) -> std::optional<std::string> {
                return pergunta == "Adiar o vencimento de:" ? conta : para;  // the bill, then its new day
            };
            respostas_.clear();
            respostas_["não tem expediente bancário"] = c.resposta;
            avisos();
            if (pelo_formulario) {
                FLanDespesasS& f = FLanDespesasS::Obter();
                f.Show();
                f.CarregarTbl(std::stoi(linhas("SELECT C_CODFIN FROM tbl_recorrencias_ocorrencias WHERE C_NUMERO = 1")[0][0]),
                              false, nullptr);
                f.BotaoDeRecorrencia(2);
                f.Unload();
            } else {
                FContasRecorrentes::Mostrar();
                FContasRecorrentes& l = *FContasRecorrentes::Instancia();
                l.Selecionar(cod);
                l.USBtn_Click(7);
                l.Unload();
            }
            const auto ditos = avisos();
            const bool perguntado = std::any_of(ditos.begin(), ditos.end(), [](const std::string& a) {
                return a.find("não tem expediente bancário") != std::string::npos;
            });
            EXPECT_EQ(perguntado, c.perguntado) << (ditos.empty() ? std::string() : ditos.back());
            EXPECT_EQ(linhas("SELECT MIN(C_DATA) FROM tbl_financeiro_comp"), (Linhas{{c.fica}}));
        }
}

// From the list, Pular and Adiar reach any open bill of the series, not only its next: the
// date the person types names it (one moved on its own form, or postponed, by where it is now);
// a day on which the series has no open bill is said and nothing changes.
TEST_F(JanelasRecorrencias, TheListSkipsOrPostponesAnyOfASeriesBills) {
    setlocale(LC_ALL, "C.UTF-8");
    servicos().InicializarFuncoes = [] {};
    const std::int32_t cod = serie("Aluguel", "1500", vencimentos::dia_de(2027, 1, 5));
    serie("Garagem", "200", vencimentos::dia_de(2027, 1, 5));
    // July's bill moved on its own form to the 9th.
    sql("UPDATE tbl_financeiro_comp SET C_DATA = '2027-07-09' WHERE C_DATA = '2027-07-05' AND C_HISTORICO = 'Aluguel'");
    FContasRecorrentes::Mostrar();
    FContasRecorrentes& l = *FContasRecorrentes::Instancia();
    const auto datas = [&](const char* historico) {
        return linhas(std::string("SELECT DATE_FORMAT(C_DATA, '%d/%m') FROM tbl_financeiro_comp WHERE C_HISTORICO = '") +
                      historico + "' ORDER BY C_DATA");
    };
    const Linhas garagem_antes = datas("Garagem");
    std::map<std::string, std::string> resposta;
    RespostaDoCampo = [&resposta](const std::string& pergunta) -> std::optional<std::string> {
        const auto r = resposta.find(pergunta);
        if (r == resposta.end()) return std::nullopt;
        return r->second;
    };
    const struct {
        const char* nome;
        int botao;
        const char* qual;  // the day typed for the bill
        const char* para;  // Adiar: the day typed
        const char* some;  // the bill's month and day no longer in the books
        const char* vem;   // and where it is now (Adiar)
    } casos[] = {
        {"March skipped", 6, "05/03/2027", nullptr, "05/03", nullptr},
        {"December postponed", 7, "06/12/2027", "10/12/2027", "06/12", "10/12"},
        {"July, moved on its form, skipped where it is", 6, "09/07/2027", nullptr, "09/07", nullptr},
        {"a postponed one postponed again", 7, "10/12/2027", "14/12/2027", "10/12", "14/12"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        l.Selecionar(cod);
        const Linhas antes = datas("Aluguel");
        resposta = {{c.botao == 6 ? "Pular o vencimento de:" : "Adiar o vencimento de:", c.qual}};
        if (c.para) resposta[std::string("Adiar o vencimento de ") + c.qual + " para:"] = c.para;
        respostas_["Pular o vencimento de " + std::string(c.qual)] = vb::vbYes;
        l.USBtn_Click(c.botao);
        Linhas esperado;
        for (const auto& d : antes)
            if (d[0] != c.some) esperado.push_back(d);
        if (c.vem) esperado.push_back({c.vem});
        std::sort(esperado.begin(), esperado.end(), [](const auto& a, const auto& b) {
            return a[0].substr(3) + a[0].substr(0, 2) < b[0].substr(3) + b[0].substr(0, 2);
        });
        EXPECT_EQ(datas("Aluguel"), esperado);
    }
    EXPECT_EQ(datas("Garagem"), garagem_antes) << "the other series of the contact is untouched";
    // A day of no bill of the series (March's was skipped): said, nothing changes.
    const Linhas antes = datas("Aluguel");
    avisos();
    l.Selecionar(cod);
    resposta = {{"Adiar o vencimento de:", "05/03/2027"}};
    l.USBtn_Click(7);
    EXPECT_EQ(avisos(), std::vector<std::string>{"Atenção: Esta recorrência não tem vencimento em aberto em 05/03/2027."});
    EXPECT_EQ(datas("Aluguel"), antes);
}

// ---- the holidays register -------------------------------------------------------------------

TEST_F(JanelasRecorrencias, TheHolidaysRegisterAddsChangesRefusesATakenDayAndDeletes) {
    FCadFeriados::Mostrar();
    FCadFeriados& f = *FCadFeriados::Instancia();
    auto& todos = ctl<pelisk::USCheckBox>(f, "chkTodosAnos");
    EXPECT_EQ(todos.Value(), 1);
    caixa(f, "txtNome").Text("Aniversário da cidade");
    caixa(f, "txtData").Text("25/01");
    f.USBtn_Click(1);
    ASSERT_TRUE(UltimoBalao().controle.empty()) << UltimoBalao().mensagem << " [" << caixa(f, "txtData").Text() << "]";
    caixa(f, "txtNome").Text("Ponto facultativo");
    caixa(f, "txtData").Text("24/12");
    todos.Value(0);
    f.USBtn_Click(1);
    EXPECT_EQ(UltimoBalao().controle, "txtAno") << "one year only needs the year";
    caixa(f, "txtAno").Text("2026");
    f.USBtn_Click(1);
    EXPECT_EQ(linhas("SELECT C_ANO, C_MES, C_DIA, C_NOME FROM tbl_feriados ORDER BY C_MES"),
              (Linhas{{"0", "1", "25", "Aniversário da cidade"}, {"2026", "12", "24", "Ponto facultativo"}}));
    auto& g = ctl<pelisk::USFlexGrid>(f, "GridFeriados");
    ASSERT_EQ(g.ListCount(), 2);
    EXPECT_EQ(g.CellText(0, 0), "25/01");
    EXPECT_EQ(g.CellText(1, 0), "24/12/2026");

    // The same day again is refused on the date box; a day that does not exist too.
    caixa(f, "txtNome").Text("Outro");
    caixa(f, "txtData").Text("25/01");
    todos.Value(1);
    f.USBtn_Click(1);
    EXPECT_EQ(UltimoBalao().controle, "txtData");
    EXPECT_EQ(UltimoBalao().mensagem, "Já existe um feriado nesta data.");
    EsquecerBalao();
    caixa(f, "txtData").Text("30/02");
    f.USBtn_Click(1);
    EXPECT_EQ(UltimoBalao().controle, "txtData");
    EXPECT_EQ(contar("tbl_feriados"), 2);

    // Opened from the list over the refused typing: asked about first; Não drops it.
    avisos();
    respostas_[PerguntaSalvarAlteracoes] = vb::vbNo;
    g.Row(1);
    f.Grid_DblClick();
    EXPECT_EQ(avisos(), std::vector<std::string>{PerguntaSalvarAlteracoes});
    EXPECT_EQ(caixa(f, "txtNome").Text(), "Ponto facultativo");
    EXPECT_EQ(caixa(f, "txtAno").Text(), "2026");
    EXPECT_EQ(todos.Value(), 0);
    caixa(f, "txtNome").Text("Véspera de Natal");
    f.USBtn_Click(1);
    EXPECT_EQ(linhas("SELECT C_NOME FROM tbl_feriados WHERE C_MES = 12"), (Linhas{{"Véspera de Natal"}}));
    g.Row(1);
    f.Grid_DblClick();
    f.USBtn_Click(2);
    EXPECT_EQ(linhas("SELECT C_NOME FROM tbl_feriados"), (Linhas{{"Aniversário da cidade"}}));
    EXPECT_EQ(g.ListCount(), 1);
}

// A holiday the person added moves the recurring bills made after it.
TEST_F(JanelasRecorrencias, AHolidayAddedMovesTheDueDatesOfASeriesMadeAfterIt) {
    FCadFeriados::Mostrar();
    FCadFeriados& h = *FCadFeriados::Instancia();
    caixa(h, "txtNome").Text("Feriado municipal");
    caixa(h, "txtData").Text("21/01");
    h.USBtn_Click(1);
    h.Unload();
    FLanRecorrente& f = despesa();
    combo(f, "txtCategoria").ListIndex(0);
    caixa(f, "txtLinhaDigitavel").Text(BoletoBancario);
    combo(f, "txtFim").ListIndex(2);
    caixa(f, "txtQuantidade").Text("2");
    respostas_["cadastrar uma nova"] = vb::vbNo;
    f.USBtn_Click(0);
    EXPECT_EQ(linhas("SELECT C_DATA FROM tbl_financeiro_comp ORDER BY C_DATA"), (Linhas{{"2026-12-21"}, {"2027-01-22"}}));
}

// ---- frequencies, the preview and the past ----------------------------------------------------

// Weekly on Fridays from a Sunday: the preview shows the next dates as the bills will fall,
// Christmas and New Year moved to the Monday with the holiday named; every two weeks locks the
// step; the last business day leaves nothing to move.
TEST_F(JanelasRecorrencias, TheFormPreviewsTheNextDatesWithTheirMoves) {
    FLanRecorrente& f = despesa();
    caixa(f, "txtInicio").Text("20/12/2026");
    combo(f, "txtPeriodo").ListIndex(static_cast<int>(Frequencia::Semanal));
    EXPECT_TRUE(combo(f, "txtDiaSemana").Visible());
    EXPECT_FALSE(combo(f, "txtDia").Visible());
    combo(f, "txtDiaSemana").ListIndex(5);
    auto p = f.Campos().previa();
    ASSERT_GE(p.size(), 3u);
    EXPECT_EQ(p[0], "28/12/2026 - Seg em vez de 25/12 (Natal)");
    EXPECT_EQ(p[1], "04/01/2027 - Seg em vez de 01/01 (Confraternização Universal)");
    EXPECT_EQ(p[2], "08/01/2027 - Sex");
    EXPECT_EQ(p.size(), 12u);
    combo(f, "txtPeriodo").ListIndex(static_cast<int>(Frequencia::Quinzenal));
    EXPECT_EQ(caixa(f, "txtIntervalo").Text(), "2");
    EXPECT_FALSE(caixa(f, "txtIntervalo").Enabled());
    EXPECT_EQ(f.Campos().previa()[1], "08/01/2027 - Sex");
    // An end by count ends the preview too.
    combo(f, "txtFim").ListIndex(2);
    caixa(f, "txtQuantidade").Text("2");
    EXPECT_EQ(f.Campos().previa().size(), 2u);
    combo(f, "txtPeriodo").ListIndex(static_cast<int>(Frequencia::Mensal));
    combo(f, "txtDia").ListIndex(1);
    EXPECT_FALSE(combo(f, "txtAjuste").Enabled()) << "the last business day is one already";
    EXPECT_EQ(f.Campos().previa()[0], "31/12/2026 - Qui");
    // Saved: the series is the rule the boxes say, in words on the list.
    combo(f, "txtCategoria").ListIndex(0);
    caixa(f, "txtValor").Text("80,00");
    caixa(f, "txtLembrete").Text("12");
    ctl<pelisk::USCheckBox>(f, "chkVariavel").Value(1);
    respostas_["cadastrar uma nova"] = vb::vbNo;
    f.USBtn_Click(0);
    EXPECT_EQ(linhas("SELECT C_PERIODO, C_INTERVALO, C_ULTIMO_DIA_UTIL, C_QUANTIDADE, C_LEMBRETE, C_VALOR_VARIAVEL FROM "
                     "tbl_recorrencias"),
              (Linhas{{"0", "1", "1", "2", "12", "1"}}));
}

// A first date in the past: the form asks what to do with what fell due, and saves as chosen.
TEST_F(JanelasRecorrencias, AFirstDateInThePastAsksWhatToDoWithThePastBills) {
    FLanRecorrente& f = despesa();
    combo(f, "txtCategoria").ListIndex(0);
    caixa(f, "txtValor").Text("1.234,56");
    EXPECT_FALSE(combo(f, "txtPassadas").Visible()) << "today: nothing has fallen due";
    caixa(f, "txtInicio").Text("05/11/2026");
    ASSERT_TRUE(combo(f, "txtPassadas").Visible());
    EXPECT_EQ(combo(f, "txtPassadas").Text(), "2 já venceram (de 05/11/2026 a 07/12/2026): escolha o que fazer");
    EsquecerBalao();
    f.USBtn_Click(0);
    EXPECT_EQ(UltimoBalao().controle, "txtPassadas");
    EXPECT_EQ(contar("tbl_recorrencias"), 0);
    combo(f, "txtPassadas").ListIndex(1);  // Lançar como pagos
    EXPECT_EQ(f.Campos().previa()[0], "05/11/2026 - Qui lançado como pago");
    respostas_["cadastrar uma nova"] = vb::vbNo;
    f.USBtn_Click(0);
    EXPECT_EQ(linhas("SELECT SUM(C_CONCLUIDO), COUNT(*) FROM tbl_financeiro_comp"), (Linhas{{"2", "14"}}));
}

// ---- the list of series and the bills' own buttons ---------------------------------------------

TEST_F(JanelasRecorrencias, TheListOpensEditsPausesResumesEndsSkipsAndPostponesBySeries) {
    setlocale(LC_ALL, "C.UTF-8");
    recorrencias::Recorrencia aluguel;
    aluguel.conta = 1;
    aluguel.contato = 2;
    aluguel.categoria = 1;
    aluguel.historico = "Aluguel";
    aluguel.valor = *vb::currency_from_decimal_text("1500");
    aluguel.serie.inicio = vencimentos::dia_de(2027, 1, 5);
    const std::int32_t cod = recorrencias::CriarRecorrencia(aluguel, vencimentos::dia_de(2026, 12, 16));
    recorrencias::Recorrencia poupanca;
    poupanca.tipo = 2;
    poupanca.conta = 1;
    poupanca.conta_destino = 4;
    poupanca.valor = *vb::currency_from_decimal_text("200");
    poupanca.valor_variavel = true;
    poupanca.serie.inicio = vencimentos::dia_de(2026, 12, 20);
    poupanca.serie.fim = vencimentos::Fim::Quantidade;
    poupanca.serie.quantidade = 6;
    const std::int32_t transf = recorrencias::CriarRecorrencia(poupanca, vencimentos::dia_de(2026, 12, 16));
    FContasRecorrentes::Mostrar();
    FContasRecorrentes& l = *FContasRecorrentes::Instancia();
    auto& g = l.Grid();
    ASSERT_EQ(g.ListCount(), 2);
    auto linha = [&](int i) {
        std::vector<std::string> v;
        for (int c = 0; c <= 6; ++c) v.push_back(g.CellText(i, c));
        return v;
    };
    EXPECT_EQ(linha(0), (std::vector<std::string>{"Despesa", "Fornecedor Dois", "Aluguel", "1.500,00", "Mensal, dia 5",
                                                  "05/01/2027", "Sem término"}));
    EXPECT_EQ(linha(1), (std::vector<std::string>{"Transferência", "Banco → Poupança", "", "~ 200,00", "Mensal, dia 20",
                                                  "21/12/2026", "6 vezes"}));
    l.Selecionar(cod);
    // Skipped: January's (the next one, as offered) goes, February's is next.
    std::vector<std::string> perguntas;
    RespostaDoCampo = [&perguntas](const std::string& pergunta) -> std::optional<std::string> {
        perguntas.push_back(pergunta);
        if (pergunta == "Pular o vencimento de:") return "05/01/2027";
        if (pergunta == "Adiar o vencimento de:") return "05/02/2027";
        return "10/02/2027";
    };
    respostas_["Pular o vencimento de 05/01/2027"] = vb::vbYes;
    l.USBtn_Click(6);
    EXPECT_EQ(g.CellText(g.Row(), 5), "05/02/2027");
    // Postponed by the date the person types.
    l.USBtn_Click(7);
    EXPECT_EQ(perguntas, (std::vector<std::string>{"Pular o vencimento de:", "Adiar o vencimento de:",
                                                   "Adiar o vencimento de 05/02/2027 para:"}));
    EXPECT_EQ(g.CellText(g.Row(), 5), "10/02/2027");
    EXPECT_EQ(linhas("SELECT MIN(d.C_DATA) FROM tbl_financeiro_comp d JOIN tbl_recorrencias_ocorrencias o ON o.C_CODFIN = "
                     "d.C_CODFIN WHERE o.C_CODREC = " + std::to_string(cod)),
              (Linhas{{"2027-02-10"}}));
    // Paused and resumed.
    l.USBtn_Click(3);
    EXPECT_EQ(g.CellText(g.Row(), 5), "Pausada");
    l.USBtn_Click(4);
    EXPECT_EQ(g.CellText(g.Row(), 5), "10/02/2027") << "the postponed one, untouched by the pause, stays";
    // Opened: its next bill in the expense form, its own Pular and Adiar shown.
    l.USBtn_Click(0);
    FLanDespesasS* conta = FLanDespesasS::Instancia();
    ASSERT_TRUE(conta && conta->loaded());
    EXPECT_EQ(caixa(*conta, "txtData").Text(), "10/02/2027");
    EXPECT_TRUE(ctl<pelisk::USButton>(*conta, "btnPular").Visible());
    EXPECT_FALSE(ctl<pelisk::USButton>(*conta, "btnRepetir").Visible());
    conta->Unload();
    // Edited from its next due date: the form holds the series; the amount changes from there.
    l.Selecionar(cod);
    l.USBtn_Click(1);
    FLanRecorrente* e = FLanDespesasR::Instancia();
    ASSERT_TRUE(e && e->loaded());
    EXPECT_EQ(e->RecorrenciaEditada(), cod);
    EXPECT_EQ(caixa(*e, "txtValor").Amount().value, vb::currency_from_decimal_text("1500"));
    EXPECT_EQ(caixa(*e, "txtInicio").Text(), "05/03/2027") << "January skipped and February postponed stay as they are";
    e->Campos().previa();
    EXPECT_FALSE(e->TemAlteracoes()) << "the series as stored, its preview written: nothing typed";
    caixa(*e, "txtValor").Text("1.600,00");
    e->USBtn_Click(0);
    EXPECT_FALSE(e->loaded());
    l.CarregarGrid();
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM tbl_financeiro_comp WHERE C_VALOR = 1600"), (Linhas{{"10"}}))
        << "March to December 2027";
    EXPECT_EQ(linhas("SELECT C_DATA FROM tbl_financeiro_comp d JOIN tbl_recorrencias_ocorrencias o ON o.C_CODFIN = "
                     "d.C_CODFIN WHERE o.C_CODREC = " + std::to_string(cod)),
              (Linhas{{"2027-02-10"}}))
        << "the old rule keeps what was decided under it";
    // Ended today: its bills after today go, and a series none of whose bills fell due goes from the list.
    ASSERT_EQ(g.ListCount(), 3);
    l.Selecionar(transf);
    respostas_["Encerrar esta recorrência"] = vb::vbYes;
    l.USBtn_Click(5);
    EXPECT_EQ(g.ListCount(), 2);
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM tbl_financeiro WHERE C_TIPO = 2"), (Linhas{{"0"}}));
}

// The first series made from the list's Nova, while the list was empty, is listed when its form
// closes, as every later one is.
TEST_F(JanelasRecorrencias, TheFirstSeriesMadeFromAnEmptyListIsListed) {
    setlocale(LC_ALL, "C.UTF-8");
    FContasRecorrentes::Mostrar();
    FContasRecorrentes& l = *FContasRecorrentes::Instancia();
    ASSERT_EQ(l.Grid().ListCount(), 0);
    for (int vez = 1; vez <= 2; ++vez) {
        SCOPED_TRACE(vez);
        FLanRecorrente& f = FormularioRecorrente(1, &l);
        win::testing::pump();
        combo(f, "txtContato").ListIndex(1);
        combo(f, "txtCategoria").ListIndex(0);
        caixa(f, "txtHistorico").Text("Conta " + std::to_string(vez));
        caixa(f, "txtValor").Text("100,00");
        respostas_["cadastrar uma nova"] = vb::vbNo;
        f.USBtn_Click(0);
        ASSERT_FALSE(f.loaded()) << UltimoBalao().controle << ": " << UltimoBalao().mensagem;
        win::testing::pump();
        EXPECT_EQ(l.Grid().ListCount(), vez);
    }
}

// From a bill: an entry of no series is repeated into a series of which it is the first; an
// open occurrence is skipped from its own form.
TEST_F(JanelasRecorrencias, ABillIsRepeatedIntoASeriesAndAnOccurrenceSkippedFromItsForm) {
    FLanDespesasS& f = FLanDespesasS::Obter();
    f.Show();
    combo(f, "txtCategoria").ListIndex(0);
    caixa(f, "txtHistorico").Text("Academia");
    caixa(f, "txtValor").Text("99,90");
    caixa(f, "txtData").Text("10/12/2026");
    respostas_["cadastrar uma nova"] = vb::vbNo;
    f.USBtn_Click(1);
    const std::int32_t codfin = f.CodigoAtual();
    ASSERT_GT(codfin, 0);
    ASSERT_TRUE(ctl<pelisk::USButton>(f, "btnRepetir").Visible());
    f.BotaoDeRecorrencia(0);
    FLanRecorrente* r = FLanDespesasR::Instancia();
    ASSERT_TRUE(r && r->loaded());
    EXPECT_EQ(caixa(*r, "txtHistorico").Text(), "Academia");
    EXPECT_EQ(caixa(*r, "txtInicio").Text(), "10/12/2026");
    ASSERT_TRUE(combo(*r, "txtPassadas").Visible()) << "its first, 10/12, is past";
    combo(*r, "txtPassadas").ListIndex(2);  // the entry itself is the first; the rest from the next date
    r->USBtn_Click(0);
    EXPECT_FALSE(r->loaded());
    EXPECT_EQ(linhas("SELECT C_NUMERO FROM tbl_recorrencias_ocorrencias WHERE C_CODFIN = " + std::to_string(codfin)),
              (Linhas{{"1"}}));
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM tbl_financeiro_comp WHERE C_HISTORICO = 'Academia'"), (Linhas{{"13"}}));
    // Its next occurrence, skipped from its form.
    const std::string proxima = linhas("SELECT o.C_CODFIN FROM tbl_recorrencias_ocorrencias o WHERE o.C_NUMERO = 2")[0][0];
    f.CarregarTbl(std::stoi(proxima), false, nullptr);
    EXPECT_FALSE(ctl<pelisk::USButton>(f, "btnRepetir").Visible());
    ASSERT_TRUE(ctl<pelisk::USButton>(f, "btnPular").Visible());
    respostas_["Pular o vencimento de 11/01/2027"] = vb::vbYes;
    f.BotaoDeRecorrencia(1);
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM tbl_financeiro WHERE C_CODFIN = " + proxima), (Linhas{{"0"}}));
    EXPECT_EQ(f.CodigoAtual(), 0) << "cleared as after a delete";
}

// A split bill repeated into a series: the series repeats its split on every bill it makes.
TEST_F(JanelasRecorrencias, ASplitBillRepeatedIntoASeriesSplitsEveryBill) {
    sql("INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO) VALUES (10, 'Água')");
    FLanDespesasS& f = FLanDespesasS::Obter();
    f.Show();
    setItemIndexByData(combo(f, "txtCategoria"), CatAluguel);
    caixa(f, "txtHistorico").Text("Condomínio");
    caixa(f, "txtValor").Text("800,00");
    caixa(f, "txtData").Text("10/01/2027");
    RespostaDesdobrar = [](vb::Currency, const std::vector<Parte>&) {
        return std::optional<std::vector<Parte>>(std::vector<Parte>{
            {CatAluguel, *vb::currency_from_decimal_text("690"), ""}, {10, *vb::currency_from_decimal_text("110"), "água"}});
    };
    ctl<pelisk::USButton>(f, "btnDesdobrar").Click.raise();
    RespostaDesdobrar = nullptr;
    respostas_["cadastrar uma nova"] = vb::vbNo;
    f.USBtn_Click(1);
    ASSERT_GT(f.CodigoAtual(), 0);
    f.BotaoDeRecorrencia(0);
    FLanRecorrente* r = FLanDespesasR::Instancia();
    ASSERT_TRUE(r && r->loaded());
    EXPECT_EQ(ctl<pelisk::USButton>(*r, "btnDesdobrar").Caption(), "D&esdobrado (2)");
    r->USBtn_Click(0);
    EXPECT_FALSE(r->loaded());
    EXPECT_EQ(linhas("SELECT C_CODCAT, C_VALOR, C_OBSERVACAO FROM tbl_recorrencias_partes ORDER BY C_ORDEM"),
              (Linhas{{std::to_string(CatAluguel), "690", ""}, {"10", "110", "água"}}));
    EXPECT_EQ(linhas("SELECT DISTINCT (SELECT GROUP_CONCAT(CONCAT(p.C_CODCAT, ':', p.C_VALOR) ORDER BY p.C_ORDEM) FROM "
                     "tbl_financeiro_partes p WHERE p.C_CODFIN_COMP = d.C_CODFIN_COMP) FROM tbl_financeiro_comp d"),
              (Linhas{{std::to_string(CatAluguel) + ":690.00,10:110.00"}}));
    EXPECT_GT(contar("tbl_financeiro_comp"), 1);
}

// A holiday saved or deleted: the main window lists the bills where they now fall at once, and
// the person is told how many open bills moved, and which when asked. Beside the person's
// holidays the register lists the year's national ones, read only, with their names.
TEST_F(JanelasRecorrencias, AHolidayChangeRefreshesTheMainListAndSaysWhichBillsMoved) {
    int refrescos = 0;
    servicos().InicializarFuncoes = [&] { ++refrescos; };
    serie("Internet", "99.90", vencimentos::dia_de(2027, 1, 21), 2);
    avisos();

    FCadFeriados::Mostrar();
    FCadFeriados& f = *FCadFeriados::Instancia();
    auto& nacionais = f.GridNacionais();
    const auto de_2026 = vencimentos::feriados_nacionais(2026);
    ASSERT_EQ(nacionais.ListCount(), static_cast<std::int32_t>(de_2026.size()));
    EXPECT_EQ(nacionais.CellText(0, 0), "01/01/2026");
    EXPECT_EQ(nacionais.CellText(0, 1), de_2026[0].nome);
    EXPECT_EQ(ctl<vb::Label>(f, "lblNacionais").Caption(), "Feriados nacionais de 2026:");
    // A holiday of one year shows that year's.
    caixa(f, "txtAno").Text("2027");
    EXPECT_EQ(f.AnoDosNacionais(), 2027);
    EXPECT_EQ(nacionais.CellText(0, 0), "01/01/2027");
    caixa(f, "txtAno").Text("");
    EXPECT_EQ(f.AnoDosNacionais(), 2026);

    caixa(f, "txtNome").Text("Feriado municipal");
    caixa(f, "txtData").Text("21/01");
    respostas_["Você deseja ver quais?"] = vb::vbYes;
    f.USBtn_Click(1);
    EXPECT_EQ(refrescos, 1);
    EXPECT_EQ(avisos(), (std::vector<std::string>{"Confirma as alterações?",
                                                  "1 conta em aberto mudou de vencimento. Você deseja ver quais?",
                                                  "21/01/2027 → 22/01/2027  Internet  R$ 99,90"}));
    EXPECT_EQ(linhas("SELECT C_DATA FROM tbl_financeiro_comp ORDER BY C_DATA"), (Linhas{{"2027-01-22"}, {"2027-02-22"}}));

    // Deleted: back, told again (Não: no list).
    respostas_["Você deseja ver quais?"] = vb::vbNo;
    f.Grid().Row(0);
    f.Grid_DblClick();
    f.USBtn_Click(2);
    EXPECT_EQ(refrescos, 2);
    const auto ditos = avisos();
    ASSERT_FALSE(ditos.empty());
    EXPECT_EQ(ditos.back(), "1 conta em aberto mudou de vencimento. Você deseja ver quais?");
    EXPECT_EQ(linhas("SELECT C_DATA FROM tbl_financeiro_comp ORDER BY C_DATA"), (Linhas{{"2027-01-21"}, {"2027-02-22"}}));

    // A holiday on no bill's day: said too.
    caixa(f, "txtNome").Text("Padroeira");
    caixa(f, "txtData").Text("15/08");
    f.USBtn_Click(1);
    EXPECT_EQ(avisos().back(), "Nenhuma conta em aberto mudou de vencimento.");
    EXPECT_EQ(refrescos, 3);
}

TEST(Remarcadas, TheListSaysEachBillAndHowManyMoreBeyondTwenty) {
    std::vector<recorrencias::Remarcada> r;
    for (int i = 0; i < 22; ++i)
        r.push_back({i + 1, vencimentos::dia_de(2027, 1, 21), vencimentos::dia_de(2027, 1, 22), "Conta " + std::to_string(i),
                     *vb::currency_from_decimal_text("1234.5")});
    const std::string lista = ListaRemarcadas(r);
    EXPECT_EQ(lista.rfind("21/01/2027 → 22/01/2027  Conta 0  R$ 1.234,50\r\n", 0), 0u) << lista;
    EXPECT_NE(lista.find("Conta 19  R$"), std::string::npos);
    EXPECT_EQ(lista.find("Conta 20  R$"), std::string::npos);
    EXPECT_NE(lista.find("… e mais 2."), std::string::npos);
    EXPECT_EQ(TextoRemarcadas(2), "2 contas em aberto mudaram de vencimento.");
}

// ---- what is due ------------------------------------------------------------------------------

TEST(AVencer, TheLineAndTheBalloonSayWhatIsDueWithItsTotals) {
    setlocale(LC_ALL, "C.UTF-8");
    using recorrencias::AVencer;
    auto com = [](int atrasados, int hoje, int proximos, const char* pagar, const char* receber, int dias = 7) {
        AVencer a;
        a.atrasados = atrasados;
        a.hoje = hoje;
        a.proximos = proximos;
        a.dias = dias;
        a.total_despesas = *vb::currency_from_decimal_text(pagar);
        a.total_receitas = *vb::currency_from_decimal_text(receber);
        return a;
    };
    struct Caso {
        AVencer a;
        std::string linha, balao;
    };
    const Caso casos[] = {
        {AVencer{}, "", ""},
        {com(0, 0, 3, "1234.56", "0"), "<b>Vencimentos:</b> 3 nos próximos 7 dias<br>a pagar R$ 1.234,56", ""},
        {com(2, 1, 0, "10", "500.5"), "<b>Vencimentos:</b> 2 atrasados, 1 vence hoje<br>a pagar R$ 10,00 e a receber R$ 500,50",
         "2 lançamentos em aberto estão atrasados e 1 vence hoje. Até os próximos 7 dias: a pagar R$ 10,00 e a receber "
         "R$ 500,50."},
        {com(0, 2, 1, "0", "0.01"), "<b>Vencimentos:</b> 2 vencem hoje, 1 nos próximos 7 dias<br>a receber R$ 0,01",
         "2 vencem hoje. Até os próximos 7 dias: a receber R$ 0,01."},
        // A series that warns fifteen days ahead: the week is no longer the measure.
        {com(1, 0, 2, "99.9", "0", 15), "<b>Vencimentos:</b> 1 atrasado, 2 a vencer<br>a pagar R$ 99,90",
         "1 lançamento em aberto está atrasado. Com os próximos: a pagar R$ 99,90."},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(recorrencias::TextoAVencer(c.a), c.linha);
        EXPECT_EQ(recorrencias::BalaoAVencer(c.a), c.balao);
    }
}

}  // namespace
}  // namespace fintaro::testing
