#pragma once
// The module ModDb: escaping of text for MySQL literals, the record navigation of the
// register and entry forms, the schema's names and the schema version check.

#include <cstdint>
#include <string>
#include <string_view>

namespace fintaro {

// The text escaped for a single-quoted MySQL literal: "\" doubled, "'" as "\'", LF removed,
// CR as the four characters \r\n.
std::string EscaparSql(std::string_view texto);

// The next (smallest greater) and previous (largest smaller) key of `tabela` among the rows
// that pass `filtro_extra` (SQL of the program's own, " AND C_TIPO=1" or empty); the current
// key when there is none; 0 without a connection. The table and key column must be names of
// the schema (the table in any case): others are refused with error 5 through TratarErro.
std::int32_t AvancarTbl(std::string_view tabela, std::string_view coluna_chave, std::int32_t chave_atual,
                        std::string_view filtro_extra = {});
std::int32_t VoltarTbl(std::string_view tabela, std::string_view coluna_chave, std::int32_t chave_atual,
                       std::string_view filtro_extra = {});

// Whether `tabela` (lower-cased) is a table of the schema with the key column `coluna`.
bool ChaveDoEsquema(std::string_view tabela, std::string_view coluna);

// Records the program's version in tbl_versao, or warns when the database belongs to a newer
// program. Swallows every failure.
void VerificarVersaoDb();
// The version digits in the pattern "@@.@.@@", trimmed: 1017 gives "1.0.17".
std::string FormatarVersaoBase(std::int64_t versao);

}  // namespace fintaro
