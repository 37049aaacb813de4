// The shop of a statement line, from the wordings of the banks (synthetic lines in their styles):
// what is left, what is a payee's name, what the lines of one shop share whatever their day,
// card, instalment or city, and what keeps two shops apart.
#include "fintaro/importacao/lojas.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fintaro/importacao/ano_de_extratos_testing.h"
#include "platform/base/text.h"

namespace fintaro::importacao {
namespace {

struct Caso {
    const char* descricao;
    const char* loja;  // texto
    const char* nome;  // the payee, "" for a shop
};

const Caso Casos[] = {
    // Nubank, account and card.
    {"Compra no débito - PADARIA PAO QUENTE", "PADARIA PAO QUENTE", ""},
    {"Compra no débito via NuPay - IFOOD", "IFOOD", ""},
    {"Transferência enviada pelo Pix - JOÃO DA SILVA - •••.123.456-•• - BCO DO BRASIL S.A. (0001) Agência: 1234 "
     "Conta: 56789-0",
     "JOÃO DA SILVA", "JOÃO DA SILVA"},
    {"Transferência recebida pelo Pix - MARIA SOUZA - •••.987.654-•• - ITAÚ UNIBANCO S.A. (0341) Agência: 1 Conta: 2-3",
     "MARIA SOUZA", "MARIA SOUZA"},
    {"Transferência Recebida - EMPRESA X LTDA - 12.345.678/0001-90 - BANCO", "EMPRESA X", "EMPRESA X"},
    {"Pagamento de boleto efetuado - ENEL DISTRIBUICAO SAO PAULO", "ENEL DISTRIBUICAO", ""},
    {"Uber *Trip", "Uber Trip", ""},
    {"Ifood *Ifood", "Ifood", ""},
    {"Mercadolivre*3produtos", "Mercadolivre produtos", ""},
    {"PAG*JoseDaSilva", "JoseDaSilva", ""},
    {"MP *MERCADO CENTRAL", "MERCADO CENTRAL", ""},
    {"Amazon - Parcela 3/10", "Amazon", ""},
    // Itaú: the day glued to the name, names cut, débito automático, instalments on the invoice.
    {"COMPRA - RSHOP-POSTO SHELL-01/12", "POSTO SHELL", ""},
    {"RSHOP-POSTO SHELL-28/02", "POSTO SHELL", ""},
    {"PIX TRANSF MARIA S01/12", "MARIA S", "MARIA S"},
    {"PIX QRS PADARIA X01/12", "PADARIA X", "PADARIA X"},
    {"TED 237.1234JOAO S", "JOAO S", "JOAO S"},
    {"DA  SABESP 12345678", "SABESP", ""},
    {"SISPAG EMPRESA ALFA SERVICOS LTDA", "EMPRESA ALFA SERVICOS", "EMPRESA ALFA SERVICOS"},
    {"MAGAZINE LUIZA 03/10", "MAGAZINE LUIZA", ""},
    {"SAQUE 24H 12345", "SAQUE", ""},
    // Banco do Brasil: date and time before the name, a CPF's digits.
    {"Compra com Cartão - 01/12 10:30 PADARIA PAO QUENTE", "PADARIA PAO QUENTE", ""},
    {"Pix - Enviado 01/12 10:00 JOAO SILVA", "JOAO SILVA", "JOAO SILVA"},
    {"Pix - Recebido - 01/12 10:00 00012345678 MARIA SOUZA", "MARIA SOUZA", "MARIA SOUZA"},
    {"Pagamento de Boleto - ENEL", "ENEL", ""},
    {"Transferência enviada - 01/12 1234 56789-0 JOAO", "JOAO", "JOAO"},
    // Inter: quotes, "Cp :" and the city with the country.
    {"Pix enviado: \"Cp :12345678-MARIA SOUZA\"", "MARIA SOUZA", "MARIA SOUZA"},
    {"Pix recebido: \"Cp :18236120-JOAO SILVA\"", "JOAO SILVA", "JOAO SILVA"},
    {"Compra no debito: \"No estabelecimento PADARIA PAO QUENTE SAO PAULO BRA\"", "PADARIA PAO QUENTE", ""},
    // Caixa.
    {"ENVIO PIX JOAO SILVA", "JOAO SILVA", "JOAO SILVA"},
    {"COMPRA ELO 0112 PADARIA X", "PADARIA X", ""},
    {"SAQUE ATM 24H", "SAQUE ATM", ""},
    {"DEB TAR CESTA", "TAR CESTA", ""},
    // Bradesco: the card's ending, "DES:" and "REM:".
    {"TRANSFERENCIA PIX REM: JOAO SILVA 01/12", "JOAO SILVA", "JOAO SILVA"},
    {"TRANSFERENCIA PIX DES: MARIA SOUZA 01/12", "MARIA SOUZA", "MARIA SOUZA"},
    {"PIX QR CODE DINAMICO DES: PADARIA X 01/12", "PADARIA X", "PADARIA X"},
    {"COMPRA CARTAO DEB MC FINAL 4412 - 01/12 PADARIA", "PADARIA", ""},
    {"VISA ELECTRON PADARIA PAO Q", "PADARIA PAO Q", ""},
    {"PAGTO ELETRON COBRANCA ENEL", "ENEL", ""},
    // Santander.
    {"PIX ENVIADO JOAO SILVA", "JOAO SILVA", "JOAO SILVA"},
    {"COMPRA CARTAO DEBITO MASTERCARD 01/12 PADARIA", "PADARIA", ""},
    {"TED RECEBIDA 033 0001 JOAO", "JOAO", "JOAO"},
    {"DEBITO AUTOMATICO SABESP", "SABESP", ""},
    // City, state and country tails; a payee's surname that is also a city stays.
    {"PADARIA PAO QUENTE SAO PAULO BR", "PADARIA PAO QUENTE", ""},
    {"UBER *TRIP SAO PAULO BRA", "UBER TRIP", ""},
    {"POSTO IPIRANGA CURITIBA PR", "POSTO IPIRANGA", ""},
    {"Pix - Enviado 01/12 10:00 MARIA DE FATIMA SALVADOR", "MARIA DE FATIMA SALVADOR", "MARIA DE FATIMA SALVADOR"},
    {"LOJAS RENNER S.A.", "LOJAS RENNER", ""},
    // Words of a name the shop keeps.
    {"C&A MODAS", "C&A MODAS", ""},
    {"NETFLIX.COM", "NETFLIX.COM", ""},
    {"TAR PACOTE ITAU", "TAR PACOTE ITAU", ""},
};

TEST(Lojas, EachBanksWordingGivesTheShopOrThePayee) {
    for (const Caso& c : Casos) {
        SCOPED_TRACE(c.descricao);
        const Loja l = loja(c.descricao);
        EXPECT_EQ(l.texto, c.loja);
        EXPECT_EQ(l.nome, c.nome);
        EXPECT_FALSE(l.sem_loja);
        EXPECT_EQ(l.chave, chave_texto(l.texto));
    }
}

// What a rule holds is the shop again: made from a shop's text it gives the same shop.
TEST(Lojas, TheShopOfAShopIsItself) {
    for (const Caso& c : Casos) {
        if (*c.nome) continue;
        SCOPED_TRACE(c.descricao);
        const Loja l = loja(c.descricao);
        EXPECT_EQ(loja(l.texto).chave, l.chave);
    }
}

// One shop's lines on other days, with other cards, times, documents, instalments and cities,
// give one shop; and shops that differ stay apart.
TEST(Lojas, TheSameShopOnOtherDaysIsOneShopAndOtherShopsStayApart) {
    const std::vector<std::vector<const char*>> grupos = {
        {"COMPRA - RSHOP-POSTO SHELL-01/12", "RSHOP-POSTO SHELL-15/03", "COMPRA - RSHOP-POSTO SHELL-31/10",
         "posto shell"},
        {"COMPRA CARTAO DEB MC FINAL 4412 - 03/01 PADARIA E CONFEITARIA TRIGO",
         "COMPRA CARTAO DEB MC FINAL 9031 - 28/02 PADARIA E CONFEITARIA TRIGO"},
        {"Compra com Cartão - 01/12 10:30 ASSAI ATACADISTA", "Compra com Cartão - 17/01 19:02 ASSAI ATACADISTA",
         "assai atacadista"},
        {"Amazon - Parcela 1/10", "Amazon - Parcela 10/10", "Amazon"},
        {"MAGAZINE LUIZA 01/08", "MAGAZINE LUIZA 08/08"},
        {"Compra no debito: \"No estabelecimento RESTAURANTE SABOR SAO PAULO BRA\"",
         "Compra no debito: \"No estabelecimento RESTAURANTE SABOR CURITIBA BRA\"", "RESTAURANTE SABOR CAMPINAS SP"},
        {"PIX TRANSF RICARDO F01/02", "PIX TRANSF RICARDO F28/11"},
        {"Pix - Recebido - 05/03 08:15 00012345678 LUCAS PRADO", "Pix - Recebido - 06/04 21:40 00012345678 LUCAS PRADO",
         "Pix enviado: \"Cp :00000000-LUCAS PRADO\"", "TRANSFERENCIA PIX REM: LUCAS PRADO 03/05"},
        {"Transferência enviada pelo Pix - ANA LIMA - •••.111.222-•• - NU PAGAMENTOS (0260) Agência: 1 Conta: 9-9",
         "Transferência recebida pelo Pix - Ana Lima - •••.111.222-•• - BCO SANTANDER (0033) Agência: 2 Conta: 8-8",
         "ENVIO PIX ANA LIMA"},
        {"DA  SABESP 12345678", "DA  SABESP 87654321", "DEBITO AUTOMATICO SABESP"},
        {"Uber *Trip", "UBER *TRIP SAO PAULO BRA"},
        {"Uber *Eats"},
        {"Ifood *Ifood", "IFD*IFOOD"},
        {"Mercadolivre*3produtos", "Mercadolivre*2produtos"},
    };
    std::vector<std::string> chaves;
    for (const auto& g : grupos) {
        SCOPED_TRACE(g.front());
        const std::string chave = loja(g.front()).chave;
        EXPECT_FALSE(chave.empty());
        for (const char* d : g) EXPECT_EQ(loja(d).chave, chave) << d;
        for (const std::string& outra : chaves) EXPECT_NE(chave, outra);
        chaves.push_back(chave);
    }
}

// Lines that name nothing but the bank's wording share it, and say so: no shop is learnt from them.
TEST(Lojas, ALineOfOnlyTheBanksWordingNamesNoShop) {
    const struct {
        const char* descricao;
        const char* texto;
    } casos[] = {
        {"PIX RECEBIDO", "PIX RECEBIDO"},
        {"CRED PIX", "CRED PIX"},
        {"PAGAMENTO CARTAO CREDITO", "PAGAMENTO CARTAO CREDITO"},
        {"Parcela 1 de 3", "Parcela de"},
        {"12/03 10:00 123456", ""},
        {"", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.descricao);
        const Loja l = loja(c.descricao);
        EXPECT_TRUE(l.sem_loja);
        EXPECT_EQ(l.texto, c.texto);
        EXPECT_TRUE(l.nome.empty());
        EXPECT_EQ(loja(l.texto).chave, l.chave);
    }
}

TEST(Lojas, TextsFoldAndMatchAsWholeWords) {
    EXPECT_EQ(chave_texto("  Padaria  Pão-Quente "), "padaria pao quente");
    EXPECT_EQ(chave_texto("Loja 5"), "loja 5");  // numbers a person typed stay
    EXPECT_EQ(chave_texto("AÇÚCAR & CIA"), "acucar cia");
    EXPECT_EQ(dobrar("COMPRA - Pão/Açúcar 01"), "compra - pao/acucar 01");
    const struct {
        const char *chave, *parte;
        bool sim;
    } casos[] = {
        {"auto posto shell", "posto shell", true}, {"posto shell", "posto shell", true},
        {"barbearia central", "bar", false},       {"bar do ze", "bar", true},
        {"posto shellx", "posto shell", false},    {"posto shell", "", false},
        {"joao", "joao silva", false},             {"maria joao", "joao", true},
    };
    for (const auto& c : casos) EXPECT_EQ(contem_palavras(c.chave, c.parte), c.sim) << c.chave << " / " << c.parte;
}

// Bytes that are not UTF-8, control characters, a description of a megabyte of pieces: an
// answer, valid text, never longer than what came.
TEST(Lojas, HostileDescriptionsGiveValidTextAndNoMore) {
    std::string grande;
    for (int i = 0; i < 100000; ++i) grande += "PIX - X*Y: ";
    const std::string casos[] = {
        std::string("\xff\xfe PADARIA \xc3"), std::string("A\0B", 3), std::string(5000, '-'), std::string(5000, '*'),
        "\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2", "- - : : * *", "\xf0\x9f\x98\x80 LOJA \xf0\x9f\x98\x80", grande,
    };
    for (const std::string& d : casos) {
        const Loja l = loja(d);
        EXPECT_TRUE(vb::is_valid_utf8(l.texto));
        EXPECT_TRUE(vb::is_valid_utf8(l.chave));
        EXPECT_LE(l.texto.size(), d.size());
        EXPECT_LE(l.chave.size(), d.size());
    }
    EXPECT_EQ(loja("\xff\xfe PADARIA \xc3").texto, "PADARIA");
    EXPECT_EQ(loja("\xf0\x9f\x98\x80 LOJA \xf0\x9f\x98\x80").texto, "LOJA");
}

// Every line of the synthetic year names its source's shop or payee (the Caixa PIX received
// without a name names none): the shops the benchmark measures on are those a person sees.
TEST(Lojas, EveryLineOfTheYearNamesItsSource) {
    for (const testing::LinhaDoAno& l : testing::ano_de_extratos()) {
        const testing::Fonte& f = testing::fontes_do_ano()[l.fonte];
        const Loja loja_da_linha = loja(l.lancamento.descricao);
        SCOPED_TRACE(l.lancamento.descricao);
        EXPECT_EQ(loja_da_linha.sem_loja, !*f.nome);
        if (*f.nome) EXPECT_NE(loja_da_linha.chave.find(loja(f.nome).chave.substr(0, 4)), std::string::npos);
    }
}

}  // namespace
}  // namespace fintaro::importacao
