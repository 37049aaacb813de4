#pragma once
// The budget of a year as a CSV file a spreadsheet opens in Brazil: ';' between the columns,
// amounts with a decimal comma, UTF-8 with a byte-order mark (without one the spreadsheet
// takes the accents as another encoding), lines ended by CR LF. One line per kind and
// category:
//
//   Tipo;Categoria;Janeiro;...;Dezembro;Acumular
//   Despesa;Mercado;1500,00;1500,00;...;Sim
//
// The year is not in the file: it goes into the year the window shows, so a year's plan is
// also the draft of the next one. Reading is pure (no database, no window); a line that says
// anything but a budget's line is refused with its number, never read as another amount.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "fintaro/orcamento/planejamento.h"

namespace fintaro::orcamento {

// The CSV of the plans, in the order given (the window gives expenses, then income).
std::string PlanoEmCsv(const std::vector<const Plano*>& planos);

struct LinhaCsv {
    Tipo tipo = Tipo::Despesa;
    std::string categoria;                  // as the file names it, trimmed
    std::array<vb::Currency, 12> meses{};   // January first; an empty cell is 0
    bool acumular = false;                  // expenses only
    int linha = 0;                          // its line in the file, from 1
};

struct LeituraCsv {
    std::vector<LinhaCsv> linhas;
    // Empty when the whole file was read; otherwise "Linha N: why", and nothing is to be used.
    std::string erro;
    int linha_do_erro = 0;
};
// Reads a file's bytes: valid UTF-8 as UTF-8 and every other byte as Windows-1252, a byte-order
// mark dropped; the first line the header, blank lines skipped. A kind and category twice is
// refused at the second line.
LeituraCsv LerCsv(std::string_view bytes);

// The same name of a category as the books compare it: letters' case ignored.
bool MesmoNome(std::string_view a, std::string_view b);

// The year's plans (as `d` holds them) with each line of a file in place of its category's row
// of its kind, matched by name (MesmoNome); the categories the file leaves out stay as they are.
// A line that names no category is left out and given back.
struct PlanosImportados {
    Plano despesas, receitas;
    int categorias = 0;                    // rows the file's lines took
    std::vector<LinhaCsv> desconhecidas;  // lines of no category, in the file's order
};
PlanosImportados AplicarCsv(const Dados& d, int ano, const std::vector<LinhaCsv>& linhas);

}  // namespace fintaro::orcamento
