// The Pix "copia e cola" box of the single expense form as a user drives it (headless), on the
// private MariaDB server: a code pasted is read and checked, its receiver found among the
// contacts by key or name (or offered as a new one), its amount filled; a dynamic code asks the
// amount; a damaged code is refused naming what is wrong; the code and its transaction id are
// stored with the entry and shown again; the same code twice is asked about as a boleto is.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fintaro/entries/FLanParcelado.h"
#include "fintaro/entries/FLanSimples.h"
#include "fintaro/entries/entries_testing.h"
#include "fintaro/entries/pix_copia_e_cola.h"
#include "fintaro/leitura_imagem/desenho_testing.h"
#include "fintaro/pix/pix_testing.h"
#include "fintaro/startup/mensagens.h"
#include "fintaro/startup/modCombo.h"
#include "pelisk2012/buttons/USButton.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "pelisk2012/lists/USComboBox.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/base/currency_text.h"
#include "platform/system/common_dialogs.h"

#include <filesystem>
#include <fstream>

namespace fintaro::testing {
namespace {

pelisk::USTextBoxEx& caixa(vb::Form& f, const char* nome) { return ctl<pelisk::USTextBoxEx>(f, nome); }
pelisk::USComboBox& combo(vb::Form& f, const char* nome) { return ctl<pelisk::USComboBox>(f, nome); }

class PixDespesa : public TelasDoBoletoTest {
protected:
    std::vector<vb::Form*> formularios() override { return {FLanDespesasS::Instancia()}; }
    void SetUp() override {
        TelasDoBoletoTest::SetUp();
        // Synthetic people: a supplier by CPF, a shop by e-mail, one by telephone, a client.
        sql("INSERT INTO tbl_contatos (C_CODCON, C_NOME, C_GRUPO, C_CPF_CNPJ, C_EMAIL1, C_TELEFONE2) VALUES "
            "(50, 'José da Silva Souza', 2, '12345678909', '', ''), "
            "(51, 'Padaria Pão Quente', 2, '', 'Contato@Padaria.example', ''), "
            "(52, 'Maria Aparecida dos Santos Oliveira', 2, '', '', '(61) 99999-8888'), "
            "(53, 'Oficina Exemplo', 1, '12345678000195', '', ''), "
            "(54, 'Ana Lima', 2, '', '', ''), (55, 'Ana Lima Costa', 2, '', '', '')");
    }
    // The one message box shown since the last look, holding `trecho`; none when it is empty.
    void um_aviso(const char* trecho) {
        const auto a = avisos();
        if (*trecho) {
            ASSERT_EQ(a.size(), 1u);
            EXPECT_NE(a[0].find(trecho), std::string::npos) << a[0];
        } else {
            EXPECT_TRUE(a.empty()) << a.front();
        }
    }
    FLanDespesasS& despesa() {
        FLanDespesasS& f = FLanDespesasS::Obter();
        f.Show();
        return f;
    }
};

TEST_F(PixDespesa, TheReceiverIsFoundByKeyThenByName) {
    const std::string aleatoria = "00000000-0000-4000-8000-000000000001";
    struct Caso {
        const char* oque;
        std::string chave, nome;
        std::int32_t contato;
    } casos[] = {
        {"CPF key, another name", "12345678909", "OUTRO NOME", 50},
        {"CNPJ key of a client", "12345678000195", "X", 53},
        {"e-mail key, letter case aside", "contato@padaria.example", "PADARIA", 51},
        {"telephone key with the country", "+5561999998888", "M A S OLIVEIRA", 52},
        {"the same name without accents", aleatoria, "JOSE DA SILVA SOUZA", 50},
        {"the name cut at 25 characters", aleatoria, "MARIA APARECIDA DOS SANTO", 52},
        {"a name two contacts begin with: the exact one", aleatoria, "ANA LIMA", 54},
        {"a start two contacts share: none", aleatoria, "ANA LI", 0},
        {"a LIKE wildcard is a letter", aleatoria, "%", 0},
        {"nobody", "fulano@example.com", "FULANO DE TAL", 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.oque);
        const auto l = pix::ler_pix(PixEstatico(c.chave, c.nome, ""));
        ASSERT_TRUE(l.pix) << l.erro.motivo;
        EXPECT_EQ(AcharContatoPix(*l.pix), c.contato);
    }
}

// Each code pasted into a fresh form: what the amount box, the contact and the balloon say.
TEST_F(PixDespesa, ACodePastedIsReadOrRefusedNamingWhatIsWrong) {
    FLanDespesasS& f = despesa();
    const std::string bom = PixEstatico("12345678909", "JOSE DA SILVA SOUZA", "123.45", "LOJA01");
    std::string crc_errado = bom;
    crc_errado.back() = crc_errado.back() == '0' ? '1' : '0';
    struct Caso {
        const char* oque;
        std::string codigo;
        const char* valor;     // the amount box after it
        std::int32_t contato;  // chosen (-1: the form's own choice left)
        const char* balao;     // the start of the balloon; empty for none
        const char* aviso;     // a message box's fragment; empty for none
    } casos[] = {
        {"static with an amount", bom, "123.45", 50, "", ""},
        {"static without an amount", PixEstatico("contato@padaria.example", "PADARIA", ""), "0", 51, "", ""},
        {"dynamic: says so and asks the amount",
         CodigoPix(CampoPix("25", "pix.example.com/qr/v2/cobv/9d36b84f"), "MARIA APARECIDA DOS SANTO", "", "***"), "0", 52,
         "", "Pix dinâmico"},
        {"a wrong CRC", crc_errado, "0", -1, "Pix copia e cola: O CRC (campo 63)", ""},
        {"cut short", bom.substr(0, bom.size() - 20), "0", -1, "Pix copia e cola: O código termina no meio de um campo", ""},
        {"a country other than BR", CodigoPix(CampoPix("01", "12345678909"), "JOSE", "10.00", "***", "US"), "0", -1,
         "Pix copia e cola: O país do recebedor (campo 58)", ""},
        {"an account of another scheme",
         ComCrcPix(CampoPix("00", "01") + CampoPix("26", CampoPix("00", "br.gov.bcb.spi") + CampoPix("01", "x")) +
                   CampoPix("52", "0000") + CampoPix("53", "986") + CampoPix("58", "BR") + CampoPix("59", "X") +
                   CampoPix("60", "Y")),
         "0", -1, "Pix copia e cola: O identificador do campo 26", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.oque);
        f.USBtn_Click(0);
        EsquecerBalao();
        avisos();
        const std::int32_t do_formulario = combo(f, "txtContato").CurrentItemData();
        caixa(f, "txtPix").Text(c.codigo);
        EXPECT_EQ(caixa(f, "txtValor").Amount().value.value_or(vb::Currency{}), *vb::currency_from_decimal_text(c.valor));
        EXPECT_EQ(combo(f, "txtContato").CurrentItemData(), c.contato < 0 ? do_formulario : c.contato);
        if (*c.balao) {
            EXPECT_EQ(UltimoBalao().controle, "txtPix");
            EXPECT_EQ(UltimoBalao().mensagem.rfind(c.balao, 0), 0u) << UltimoBalao().mensagem;
        } else {
            EXPECT_FALSE(UltimoBalao().visivel) << UltimoBalao().mensagem;
        }
        um_aviso(c.aviso);
    }
    // A refused code stops the save, which writes nothing.
    caixa(f, "txtValor").Text("10,00");
    caixa(f, "txtPix").Text(crc_errado);
    f.USBtn_Click(1);
    EXPECT_EQ(contar("tbl_financeiro_comp"), 0);
    EXPECT_EQ(UltimoBalao().controle, "txtPix");
}

// A receiver none of the contacts is, offered as a new one: "Sim" makes it (its key where the
// register has a field for it) and chooses it; "Não" chooses nobody.
TEST_F(PixDespesa, AnUnknownReceiverIsOfferedAsANewContact) {
    FLanDespesasS& f = despesa();
    const std::string codigo = PixEstatico("fulano@example.com", "FULANO DE TAL", "7.00");
    respostas_["não está entre os contatos"] = vb::vbNo;
    const std::int32_t do_formulario = combo(f, "txtContato").CurrentItemData();
    caixa(f, "txtPix").Text(codigo);
    EXPECT_EQ(combo(f, "txtContato").CurrentItemData(), do_formulario);
    EXPECT_EQ(contar("tbl_contatos"), 9);
    f.USBtn_Click(0);
    respostas_["não está entre os contatos"] = vb::vbYes;
    avisos();
    caixa(f, "txtPix").Text(codigo);
    EXPECT_EQ(avisos(), std::vector<std::string>{"Atenção: O recebedor deste Pix, FULANO DE TAL (chave fulano@example.com), "
                                                 "não está entre os contatos. Você deseja incluí-lo?"});
    EXPECT_EQ(linhas("SELECT C_NOME, C_GRUPO, C_EMAIL1, C_MUNICIPIO FROM tbl_contatos WHERE C_CODCON > 55"),
              (std::vector<std::vector<std::string>>{{"FULANO DE TAL", "2", "fulano@example.com", "BRASILIA"}}));
    EXPECT_EQ(combo(f, "txtContato").Text(), "FULANO DE TAL");
    EXPECT_EQ(caixa(f, "txtValor").Amount().value, vb::currency_from_decimal_text("7"));
    // A contact the person chose is theirs: another code does not change it.
    f.USBtn_Click(0);
    setItemIndexByData(combo(f, "txtContato"), 2);
    caixa(f, "txtPix").Text(PixEstatico("12345678909", "JOSE DA SILVA SOUZA", "1.00"));
    EXPECT_EQ(combo(f, "txtContato").CurrentItemData(), 2);
}

// The code and its txid are stored with the entry, shown when it is loaded, and a second entry
// of the same code is a choice the person makes: asked ("Não" takes nothing of it), and asked
// again at the save when another PC entered it since.
TEST_F(PixDespesa, TheCodeAndItsTxidAreKeptAndTheSameCodeTwiceIsAsked) {
    FLanDespesasS& f = despesa();
    const std::string codigo = PixEstatico("12345678909", "JOSE DA SILVA SOUZA", "123.45", "LOJA01PEDIDO7");
    ctl<pelisk::USComboBox>(f, "txtCategoria").ListIndex(0);
    caixa(f, "txtHistorico").Text("Feira");
    // Pasted with the line break a copy brings.
    caixa(f, "txtPix").Text(codigo + "\n");
    respostas_["cadastrar uma nova"] = vb::vbYes;
    f.USBtn_Click(1);
    EXPECT_EQ(linhas("SELECT C_PIX, C_PIX_TXID, C_PIX_VEZ, C_VALOR, f.C_CODCON FROM tbl_financeiro_comp c JOIN "
                     "tbl_financeiro f ON f.C_CODFIN = c.C_CODFIN"),
              (std::vector<std::vector<std::string>>{{codigo, "LOJA01PEDIDO7", "0", "123.45", "50"}}));
    const std::int32_t primeiro = std::stoi(linhas("SELECT C_CODFIN FROM tbl_financeiro")[0][0]);

    const std::string pergunta = "Atenção: Este Pix já foi lançado em 16/12/2026 (R$ 123,45): lançar de novo?";
    avisos();
    respostas_["já foi lançado"] = vb::vbNo;
    caixa(f, "txtPix").Text(codigo);
    EXPECT_EQ(avisos(), std::vector<std::string>{pergunta});
    EXPECT_EQ(caixa(f, "txtPix").Text(), "");
    EXPECT_EQ(caixa(f, "txtValor").Amount().value.value_or(vb::Currency{}), vb::Currency{});
    // "Sim", then another PC enters it before the save: asked again, stored as its third time.
    respostas_["já foi lançado"] = vb::vbYes;
    caixa(f, "txtPix").Text(codigo);
    caixa(f, "txtHistorico").Text("Feira de novo");
    sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA) VALUES (500, 1, 1)");
    sql("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_VALOR, C_PIX, C_PIX_TXID, C_PIX_VEZ) VALUES (500, "
        "'2026-12-17', 99.99, '" + codigo + "', 'LOJA01PEDIDO7', 1)");
    avisos();
    f.USBtn_Click(1);
    const auto a = avisos();
    EXPECT_NE(std::find(a.begin(), a.end(), "Atenção: Este Pix já foi lançado em 17/12/2026 (R$ 99,99): lançar de novo?"),
              a.end());
    EXPECT_EQ(linhas("SELECT C_PIX_VEZ, C_VALOR FROM tbl_financeiro_comp ORDER BY C_PIX_VEZ"),
              (std::vector<std::vector<std::string>>{{"0", "123.45"}, {"1", "99.99"}, {"2", "123.45"}}));

    // The first entry loaded shows its code; saved again unchanged, nothing is asked.
    f.CarregarTbl(primeiro, false, nullptr);
    EXPECT_EQ(caixa(f, "txtPix").Text(), codigo);
    avisos();
    caixa(f, "txtHistorico").Text("Feira do sábado");
    f.USBtn_Click(1);
    for (const std::string& m : avisos()) EXPECT_EQ(m.find("já foi lançado"), std::string::npos) << m;
    EXPECT_EQ(linhas("SELECT C_PIX_VEZ FROM tbl_financeiro_comp WHERE C_CODFIN = " + std::to_string(primeiro)),
              (std::vector<std::vector<std::string>>{{"0"}}));
    // The code emptied: the entry keeps no Pix.
    caixa(f, "txtPix").Text("");
    f.USBtn_Click(1);
    EXPECT_EQ(linhas("SELECT C_PIX, C_PIX_TXID FROM tbl_financeiro_comp WHERE C_CODFIN = " + std::to_string(primeiro)),
              (std::vector<std::vector<std::string>>{{"NULL", "NULL"}}));
}

// "Imagem...": a picture chosen is searched for a code, which goes into its box as if pasted
// there (a Pix QR code into the Pix box, a boleto's bar code into the line, from a picture or a
// PDF's first pages); a picture of none,
// of two, or no file chosen, said so or nothing done.
TEST_F(PixDespesa, APictureChosenFillsTheBoxOfTheCodeItHolds) {
    namespace d = leitura_imagem::testing;
    FLanDespesasS& f = despesa();
    ImagensEscolhidas imagens;
    const std::string codigo = PixEstatico("contato@padaria.example", "PADARIA", "8.75", "FOTO1");
    const auto [qr, barras, duas] = DesenharCodigos(codigo);
    auto arquivo = [&](const char* nome, const leitura_imagem::ImagemCinza& im) { return imagens.gravar(nome, im); };
    struct Caso {
        const char* oque;
        std::string arquivo;
        const char* pix;      // the Pix box after it
        const char* linha;    // the line's box after it
        const char* valor;
        const char* aviso;    // a message box's fragment; empty for none
    } casos[] = {
        {"a Pix QR code", arquivo("qr.png", qr), "codigo", "", "8.75", ""},
        {"a boleto's bar code", arquivo("barras.png", barras), "", BoletoBancarioBarras, "1234.56", ""},
        {"a PDF's second page", arquivo("boleto.pdf", barras), "", BoletoBancarioBarras, "1234.56", ""},
        {"both in one picture", arquivo("duas.png", duas), "", "", "0", "A imagem tem 2 códigos"},
        {"no picture", arquivo("vazia.png", d::branca(50, 50)), "", "", "0", "Nenhum QR code"},
        {"nothing chosen", "", "", "", "0", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.oque);
        f.USBtn_Click(0);
        avisos();
        imagens.escolhido = c.arquivo;
        ctl<pelisk::USButton>(f, "btnImagemCodigo").Click.raise();
        EXPECT_EQ(caixa(f, "txtPix").Text(), std::string(c.pix) == "codigo" ? codigo : std::string(c.pix));
        EXPECT_EQ(caixa(f, "txtLinhaDigitavel").Text(), c.linha);
        EXPECT_EQ(caixa(f, "txtValor").Amount().value.value_or(vb::Currency{}), *vb::currency_from_decimal_text(c.valor));
        um_aviso(c.aviso);
    }
}

// The instalment expense form: a code pasted goes with the row added next (and leaves the box
// for the next row), each row stores its own code and txid, a row shown again brings its code
// back into the box, and a code entered before is asked about as in the single form.
class PixParcelas : public PixDespesa {
protected:
    std::vector<vb::Form*> formularios() override { return {FLanDespesas::Instancia()}; }
};

TEST_F(PixParcelas, EachRowKeepsTheCodeItWasTypedFrom) {
    FLanDespesas& f = FLanDespesas::Obter();
    f.Show();
    auto& grade = ctl<pelisk::USFlexGrid>(f, "GridContas");
    const std::string a = PixEstatico("12345678909", "JOSE DA SILVA SOUZA", "100.00", "CURSO1");
    const std::string c = PixEstatico("12345678909", "JOSE DA SILVA SOUZA", "100.00", "CURSO3");
    ctl<pelisk::USComboBox>(f, "txtCategoria").ListIndex(0);
    const struct {
        const char* data;
        const char* historico;
        std::string pix;
    } linhas_digitadas[] = {{"10/01/2027", "Curso 1/3", a}, {"10/02/2027", "Curso 2/3", ""}, {"10/03/2027", "Curso 3/3", c}};
    for (const auto& l : linhas_digitadas) {
        caixa(f, "txtData").Text(l.data);
        caixa(f, "txtHistorico").Text(l.historico);
        if (l.pix.empty()) caixa(f, "txtValor").Text("100,00");
        else caixa(f, "txtPix").Text(l.pix);
        EXPECT_EQ(caixa(f, "txtValor").Amount().value, vb::currency_from_decimal_text("100")) << l.historico;
        f.USBtn_Click(13);
        EXPECT_EQ(caixa(f, "txtPix").Text(), "") << l.historico;
    }
    EXPECT_EQ(combo(f, "txtContato").CurrentItemData(), 50);
    f.USBtn_Click(1);
    const char* guardadas = "SELECT C_HISTORICO, C_PIX, C_PIX_TXID, C_PIX_VEZ FROM tbl_financeiro_comp ORDER BY C_DATA";
    const std::vector<std::vector<std::string>> esperadas{
        {"Curso 1/3", a, "CURSO1", "0"}, {"Curso 2/3", "NULL", "NULL", "0"}, {"Curso 3/3", c, "CURSO3", "0"}};
    EXPECT_EQ(linhas(guardadas), esperadas);

    // Shown again: each row brings its own code into the box; saved unchanged, nothing moves.
    const std::int32_t codfin = std::stoi(linhas("SELECT C_CODFIN FROM tbl_financeiro")[0][0]);
    f.CarregarTbl(codfin, false, nullptr);
    ASSERT_EQ(grade.ListCount(), 3);
    for (std::int32_t r = 0; r < grade.ListCount(); ++r) {
        grade.Row(r);
        f.GridContas_DblClick();
        const std::string h = grade.CellText(r, 2);
        EXPECT_EQ(caixa(f, "txtPix").Text(), h == "Curso 1/3" ? a : h == "Curso 3/3" ? c : "") << h;
    }
    caixa(f, "txtPix").Text("");
    avisos();
    f.USBtn_Click(1);
    for (const std::string& m : avisos()) EXPECT_EQ(m.find("já foi lançado"), std::string::npos) << m;
    EXPECT_EQ(linhas(guardadas), esperadas);

    // The first row's code in a new row: asked, and "Não" takes nothing of it.
    respostas_["já foi lançado"] = vb::vbNo;
    caixa(f, "txtPix").Text(a);
    const auto perguntas = avisos();
    ASSERT_EQ(perguntas.size(), 1u) << ::testing::PrintToString(perguntas);
    EXPECT_NE(perguntas[0].find("Este Pix já foi lançado em 10/01/2027"), std::string::npos) << perguntas[0];
    EXPECT_EQ(caixa(f, "txtPix").Text(), "");
}

}  // namespace
}  // namespace fintaro::testing
