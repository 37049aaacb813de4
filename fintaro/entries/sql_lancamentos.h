#pragma once
// How the entry screens talk to the database: every statement runs through Executar with its
// values bound to "?" markers (a date as a DATE value), and tests may record what ran. Also
// the explicit conversions between the screens' "dd/mm/yyyy" texts and dates, which never go
// through a locale.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/datetime.h"
#include "platform/base/object_base.h"
#include "platform/base/variant.h"
#include "platform/data/recordset.h"

namespace fintaro {

struct ComandoRegistrado {
    std::string sql;
    std::vector<vb::Variant> valores;
};
// While set, every statement of the entry screens is appended here (tests).
inline std::vector<ComandoRegistrado>* RegistroComandos = nullptr;

// Runs `sql` on ConexaoDb with `valores` in marker order; a date value travels as a DATE.
// `chave_nova` receives the key an insert generated. Raises vb::Error (3709 without a
// connection, the server's errors as ado::DatabaseError).
vb::Ref<ado::Recordset> Executar(const std::string& sql, const std::vector<vb::Variant>& valores = {},
                                 std::int64_t* afetadas = nullptr, std::int64_t* chave_nova = nullptr);

// "dd/mm/yyyy" (the first ten characters are read; day and month of two digits, year of
// four) as a date; nullopt for any text that is not a real date.
std::optional<vb::Date> DataDeTexto(std::string_view texto);
std::string TextoDeData(vb::Date data);  // "dd/mm/yyyy"
std::string DataIso(vb::Date data);      // "yyyy-mm-dd"

// Field values as the screens show them: Null as "" or 0; the program does not end on them.
std::string CampoTexto(ado::Recordset& rs, std::string_view nome);
double CampoNumero(ado::Recordset& rs, std::string_view nome);
std::int32_t CampoInteiro(ado::Recordset& rs, std::string_view nome);
// An amount field as the regional settings write it, every cent kept ("1234,5"); "0" for Null.
std::string CampoValor(ado::Recordset& rs, std::string_view nome);
// A date field as "dd/mm/yyyy"; "" for Null.
std::string CampoData(ado::Recordset& rs, std::string_view nome);

// The same of a field found once, for lists that read it on every row.
std::string CampoTexto(const ado::Field& campo);
std::int32_t CampoInteiro(const ado::Field& campo);
std::string CampoValor(const ado::Field& campo);
std::string CampoData(const ado::Field& campo);

// An amount field exactly (a DECIMAL column reads as Currency); 0 for Null.
vb::Currency CampoMoeda(ado::Recordset& rs, std::string_view nome);

// An amount as the regional settings write it ("1234,5"), every digit, for the value boxes
// and the instalment grid.
std::string TextoDeValor(vb::Currency valor);
// An amount cell of a grid ("1234,5", as TextoDeValor wrote it) exactly; 0 for an empty one.
vb::Currency ValorDeTexto(const std::string& texto);

}  // namespace fintaro
