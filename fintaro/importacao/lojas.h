#pragma once
// The shop, not the line: a statement line's description with what changes from one line of
// the same shop to the next taken away (dates, times, card, document and CPF numbers,
// instalment markers "01/12" and "Parcela 2/3", the bank's wording of the kind of line: "COMPRA
// -", "Compra no débito -", "PIX TRANSF", "Pix - Enviado", "PAG*", "RSHOP-", city and state at
// the end, "LTDA"). What is left is what a rule stores as its "contém" text, and what the
// person's earlier entries of the shop are found by.
//
// Pure text work, the same result for the same text whatever the bank or the machine.

#include <string>
#include <string_view>

namespace fintaro::importacao {

struct Loja {
    std::string texto;  // the shop or payee as the line writes it (its letters' case kept), or
                        // the wording itself when the line names none ("PIX RECEBIDO")
    std::string chave;  // texto folded: lower case, no accents, words of letters and digits one
                        // blank apart; what shops are compared by
    std::string nome;   // the other party of a PIX or transfer (texto), or empty: the name a
                        // contact is sought by
    bool sem_loja = false;  // the line names no shop nor payee: texto is only the bank's
                            // wording, which lines of many shops share
};

// The shop of a description. loja(loja(d).texto).chave == loja(d).chave for a shop; a payee's
// name keeps the words a shop would lose at its end (a surname like a city's).
Loja loja(std::string_view descricao);

// A text folded as shops are ("contém" of a rule, a contact's name): the same words as loja
// would keep, without taking any of them away; numbers kept apart ("Loja 5" -> "loja 5").
std::string chave_texto(std::string_view texto);

// Letter case and accents folded, everything else as it is: what a rule's text is looked for
// in the whole description by.
std::string dobrar(std::string_view texto);

// Whether `parte` (a chave) is in `chave` as whole words ("posto shell" in "auto posto shell",
// not "bar" in "barbearia").
bool contem_palavras(std::string_view chave, std::string_view parte);

}  // namespace fintaro::importacao
