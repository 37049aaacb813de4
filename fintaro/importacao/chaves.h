#pragma once
// The import keys: each line imported into an account keeps its key in tbl_importacao_chaves,
// unique per account in the database itself, so a file read again (or a longer one over it)
// adds only the lines not there yet, and two computers saving it at once add each line once.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fintaro/extrato/extrato.h"
#include "fintaro/importacao/apoio.h"

namespace fintaro::importacao {

// The key as the database keeps it: the index takes 3000 bytes; a longer key (a description
// of that size) keeps its start and a digest of the whole.
std::string chave_db(std::string chave);

// The row an imported key of the account stands for, as the grid shows it.
struct Importada {
    std::string historico;
    std::int64_t data = 0, valor = 0;  // day serial; cents
};

// Which of the lines the account holds already (one answer per line, in their order): a line
// whose key is stored, or whose older key (extrato::Lancamento::chave_anterior, what books
// imported before the keys took a digest hold) is stored for a line of the same day - two lines
// that only began alike had that key in common, and only one of them is the stored one.
// An entry of one row as a save writes it, in the values it sends: what the undo's digest
// (apoio.h's Estado) reads back from the row and its header.
struct EntradaFeita {
    std::int32_t codfin = 0;
    int tipo = 0;
    std::int32_t conta = 0, destino = 0, contato = 0, categoria = 0;  // 0: none (NULL)
    std::int64_t data = 0;  // day serial
    std::string documento, historico;
    std::int64_t valor = 0;  // cents, as stored
    bool pago = false;
    // What a row already in the books may hold otherwise: observations (none: NULL), the form's
    // mode, its entry's count of rows.
    std::optional<std::string> observacoes = std::string();
    std::int64_t modo = 0, linhas = 1;
};
// The digest Estado gives such an entry (straight after its insert: no observations, the form's
// mode 0, one row): so the save writes it with the key instead of reading the rows back.
std::string estado_de(const EntradaFeita& e);

std::vector<std::optional<Importada>> importadas(detalhe::Sql& sql, std::int32_t conta,
                                                 const std::vector<const extrato::Lancamento*>& linhas);

}  // namespace fintaro::importacao
