#pragma once
// The contact a PIX or transfer line names: the payee's name as the bank wrote it (loja(...).nome:
// Nubank's "Transferência enviada pelo Pix - NOME - •••.123.456-•• - BANCO", Itaú's "PIX TRANSF
// NOME 01/12", BB's "Pix - Enviado 01/12 10:00 NOME", Inter's "Pix enviado: \"Cp :...-NOME\"",
// Caixa's "ENVIO PIX NOME" ...) sought among the book's contacts, letter case and accents
// folded: the same name first, then the same person written shorter or cut by the bank
// ("MARIA S", "MARIA APARECIDA DOS SA" for "Maria Aparecida dos Santos"). A shorter form that
// fits two contacts fits none: the person chooses. Contacts made twice under one name are one
// person: the first made is taken.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ado {
class Connection;
}

namespace fintaro::importacao {

struct Contato {
    std::int32_t codigo = 0;
    std::string nome;
};

// Every contact of the books (tbl_contatos), by code.
std::vector<Contato> ler_contatos(ado::Connection&);

// Whether two names are one person's as a contact is found: the same (folded), or one the other
// written shorter or cut by the bank.
bool mesmo_nome(std::string_view a, std::string_view b);

class IndiceContatos {
public:
    explicit IndiceContatos(const std::vector<Contato>& contatos);

    struct Achado {
        std::int32_t codigo = 0;  // the contact; 0 when none fits, or a shorter form fits several
        bool exato = false;       // the same name (folded), not a shorter form of it
        int candidatos = 0;       // how many fit at the level that decided
    };
    Achado procurar(std::string_view nome) const;

private:
    struct Entrada {
        std::int32_t codigo;
        std::vector<std::string> palavras;  // folded, without "de", "da", "dos" ...
        std::string chave;                  // the words one blank apart
    };
    std::vector<Entrada> entradas_;
    std::unordered_map<std::string, std::vector<std::size_t>> por_primeira_;
};

}  // namespace fintaro::importacao
