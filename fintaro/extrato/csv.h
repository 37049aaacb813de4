#pragma once
// RFC 4180 records, for the CSV reader and the mapping's preview.

#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fintaro/extrato/extrato.h"

namespace fintaro::extrato::detalhe {

struct Registro {
    std::vector<std::string> campos;
    int linha = 0;  // where it starts
};

// The records of the text split at `sep` (blank records left out), at most `maximo` of them;
// an error for a quote left open or text after a closing quote.
std::optional<Erro> registros(std::string_view texto, char sep, std::vector<Registro>& saida,
                              std::size_t maximo = std::numeric_limits<std::size_t>::max());
// The separator of the file: its bank's, or the likeliest.
char separador_de(std::string_view texto, int pular);

}  // namespace fintaro::extrato::detalhe
