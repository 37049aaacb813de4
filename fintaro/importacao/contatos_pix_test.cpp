// The contact a PIX or transfer line names, from each bank's wording, among the book's contacts:
// the same name whatever its case and accents, a shorter or cut form when only one contact fits,
// none (the person chooses) when two do, a new one when nobody fits.
#include "fintaro/importacao/contatos_pix.h"

#include <gtest/gtest.h>

#include "fintaro/importacao/lojas.h"

namespace fintaro::importacao {
namespace {

const std::vector<Contato> Livro = {
    {1, "João da Silva"},        {2, "Maria Aparecida dos Santos"}, {3, "Maria Souza"},
    {4, "Maria Silva"},          {5, "Empresa Alfa Serviços Ltda"}, {6, "Padaria X"},
    {7, "Pedro Henrique Lima"},  {8, "JOÃO DA SILVA"},               {9, "Ana"},
    {10, "Ricardo Ferreira"},
};

TEST(ContatosPix, NamesFindTheirContact) {
    const IndiceContatos indice(Livro);
    const struct {
        const char* nome;
        std::int32_t contato;
        bool exato;
    } casos[] = {
        {"JOAO DA SILVA", 1, true},          // case and accents folded; the one made first of two equal
        {"joao silva", 1, true},             // "da" written or not
        {"MARIA APARECIDA DOS SA", 2, false}, // cut by the bank
        {"MARIA A SANTOS", 2, false},        // a middle initial
        {"MARIA SANTOS", 2, false},          // the middle name left out
        {"EMPRESA ALFA SERVICOS", 5, true},  // the firm without its LTDA
        {"PEDRO LIMA", 7, false},
        {"RICARDO F", 10, false},            // Itaú's first name and initial
        {"ANA", 9, true},                    // one name: only the same one
        {"PADARIA X", 6, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const IndiceContatos::Achado a = indice.procurar(c.nome);
        EXPECT_EQ(a.codigo, c.contato);
        EXPECT_EQ(a.exato, c.exato);
    }
}

TEST(ContatosPix, AShorterNameThatFitsTwoContactsOrNoneFindsNone) {
    const IndiceContatos indice(Livro);
    const struct {
        const char* nome;
        int candidatos;
    } casos[] = {
        {"MARIA S", 3},         // Souza, Silva, dos Santos
        {"MARIA", 0},           // a first name alone is nobody's
        {"ANA LIMA", 0},        // "Ana" has no surname to match
        {"JOSE SILVA", 0},
        {"SILVA JOAO", 0},      // the first name decides
        {"", 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const IndiceContatos::Achado a = indice.procurar(c.nome);
        EXPECT_EQ(a.codigo, 0);
        EXPECT_EQ(a.candidatos, c.candidatos);
    }
}

// From the line as each bank writes it to the contact.
TEST(ContatosPix, EachBanksPixLineFindsItsContact) {
    const IndiceContatos indice(Livro);
    const struct {
        const char* descricao;
        std::int32_t contato;
    } casos[] = {
        {"Transferência enviada pelo Pix - JOÃO DA SILVA - •••.123.456-•• - BCO DO BRASIL S.A. (0001) Agência: 1234 "
         "Conta: 56789-0",
         1},
        {"Transferência recebida pelo Pix - MARIA SOUZA - •••.987.654-•• - NU PAGAMENTOS - IP (0260)", 3},
        {"PIX TRANSF RICARDO F01/12", 10},
        {"Pix - Enviado 01/12 10:00 PEDRO HENRIQUE LIMA", 7},
        {"Pix - Recebido - 03/02 08:00 00012345678 MARIA APARECIDA DOS SANTOS", 2},
        {"Pix enviado: \"Cp :12345678-MARIA SOUZA\"", 3},
        {"ENVIO PIX JOAO SILVA", 1},
        {"TRANSFERENCIA PIX REM: EMPRESA ALFA SERVICOS LTDA 05/03", 5},
        {"PIX RECEBIDO MARIA SILVA", 4},
        {"SISPAG EMPRESA ALFA SERVICOS LTDA", 5},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.descricao);
        const Loja l = loja(c.descricao);
        ASSERT_FALSE(l.nome.empty());
        EXPECT_EQ(indice.procurar(l.nome).codigo, c.contato);
    }
}

}  // namespace
}  // namespace fintaro::importacao
