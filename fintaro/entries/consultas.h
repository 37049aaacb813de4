#pragma once
// The statements of the entry search lists and of the financial statement: the clauses in
// their fixed order, each value bound to a "?" marker. Typed texts are looked for as they
// are (quotes, backslashes, line breaks and all); "%" and "_" keep their LIKE meaning.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/variant.h"

namespace fintaro {

struct Consulta {
    std::string sql;
    std::vector<vb::Variant> valores;
    // The statement with each value written in as a literal (texts escaped for the
    // connection), for the report engine, which takes a statement text.
    std::string texto_com_valores() const;
};

struct CriteriosLancamentos {
    // Both ends "dd/mm/yyyy" valid dates, or the period is not used.
    std::string data_ini, data_fim;
    std::string documento;  // trimmed; empty: not used
    std::string historico;  // trimmed; empty: not used
    std::int32_t conta = 0;        // > 0: used (transfers: the origin)
    std::int32_t conta_destino = 0;
    std::int32_t contato = 0;
    std::int32_t categoria = 0;
    int situacao = 0;  // 0 all, 1 paid only, 2 open only
    // > 0: the rows a tag counts in. The financial statement's amounts are then what each row
    // counts for it: a row whose entry carries it whole, else its parts that carry it.
    std::int32_t etiqueta = 0;
};

// Search list of the type (0 income, 1 expenses, 2 transfers).
Consulta ConsultaListaLancamentos(std::int32_t tipo, const CriteriosLancamentos& c);
// The financial statement (documento, contato and conta_destino are not used); `crescente`:
// dates oldest first.
Consulta ConsultaDemonstrativo(const CriteriosLancamentos& c, bool crescente);

// A typed text as a LIKE pattern that finds it anywhere: "%" text "%", a backslash doubled
// so that it stands for itself.
std::string PadraoContem(const std::string& texto);

}  // namespace fintaro
