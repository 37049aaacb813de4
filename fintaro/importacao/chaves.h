#pragma once
// The import keys: each line imported into an account keeps its key in tbl_importacao_chaves,
// unique per account in the database itself, so a file read again (or a longer one over it)
// adds only the lines not there yet, and two computers saving it at once add each line once.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "fintaro/importacao/apoio.h"

namespace fintaro::importacao {

// The key as the database keeps it: the index takes 3000 bytes; a longer key (a description
// of that size) keeps its start and a digest of the whole.
std::string chave_db(const std::string& chave);

// The row an imported key of the account stands for, as the grid shows it.
struct Importada {
    std::string historico;
    std::int64_t data = 0, valor = 0;  // day serial; cents
};

// Which of `chaves` (as the database keeps them) the account holds already.
std::unordered_map<std::string, Importada> importadas(detalhe::Sql& sql, std::int32_t conta,
                                                      const std::vector<std::string>& chaves);

}  // namespace fintaro::importacao
