#pragma once
// Split entries: a row of an income or expense told in parts, each of its own category, amount
// and note. The parts of a row add up to its amount to the cent, or they are not written.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/currency.h"
#include "platform/base/error.h"

namespace fintaro {

struct Parte {
    std::int32_t categoria = 0;
    vb::Currency valor;
    std::string observacao;
    // The part's own tags, by name (read in alphabetical order); they go with its shares.
    std::vector<std::string> etiquetas;
    bool operator==(const Parte&) const = default;
};

// What is left for the parts to tell: `total` less the sum of the parts' amounts.
vb::Currency RestanteDasPartes(const std::vector<Parte>& partes, vb::Currency total);

// Why `partes` cannot be the parts of a row of `total` (a part without a category or of no
// amount or of fractions of a cent, or a sum that is not the total, saying what is left);
// empty when they can. No parts at all can always be: the row is then not split.
std::string ConferirPartes(const std::vector<Parte>& partes, vb::Currency total);

// "O restante": the last part takes what makes the parts add up to `total`. False (and
// nothing changed) without parts or when that would leave the last of no amount.
bool PreencherRestante(std::vector<Parte>& partes, vb::Currency total);

// The parts of a whole (whose amounts add up to the sum of `parcelas`) shared out among
// instalments of those amounts, to the cent: each instalment's parts add up to it, and each
// part's shares add up to the part. A share of no amount is left out of its instalment.
// Nothing when the parts do not add up to the instalments' sum.
std::optional<std::vector<std::vector<Parte>>> DividirPorParcela(const std::vector<Parte>& partes,
                                                                 const std::vector<vb::Currency>& parcelas);

// The parts told again for another amount `total`, each in its share of the parts' sum, to the
// cent (the largest remainders take the cents the floors leave); a part whose share is nothing
// is left out. The parts as they are when they add up to `total` already; nothing when they add
// up to nothing, or `total` is nothing.
std::optional<std::vector<Parte>> PartesProporcionais(const std::vector<Parte>& partes, vb::Currency total);

// The parts of row `codigo_comp`, in their order; none for a row that is not split.
std::vector<Parte> LerPartes(std::int32_t codigo_comp);

// Replaces the parts of row `codigo_comp` inside the caller's transaction: the row is read
// again, locked, and the parts are written only when ConferirPartes finds them right against
// the amount it has now; otherwise raises with that message (the caller's transaction then
// rolls back). No parts: the row is no longer split.
// `historico`: what changed is kept in the entry's history (not for an entry being made).
void GravarPartes(std::int32_t codigo_comp, const std::vector<Parte>& partes, bool historico = true);

// The history's column name of a part begins so, then its place ("C_PARTE:2"), then the
// column changed in place (":C_CODCAT", ":C_VALOR"), none for a part added or taken out.
inline constexpr const char* PrefixoParte = "C_PARTE:";
// The column of a part's tags after its place ("C_PARTE:2:C_ETIQUETAS"): one change a tag, its
// name after (added) or before (taken off), none on the other side.
inline constexpr const char* CampoEtiquetasDaParte = "C_ETIQUETAS";

// Another user changed a row's parts since they were read (GravarPartesDoLancamento).
struct PartesAlteradas : vb::Error {
    PartesAlteradas();
};

// The parts of an entry's rows written beside its save, in its transaction (a GravacaoJunto):
// `partes[i]` of `parcelas[i]`, and only while each stored row of `lidas` that is still there
// has its parts as read there (else PartesAlteradas). A deleted row's parts go with it (the
// database's trigger).
void GravarPartesDoLancamento(const std::vector<std::int32_t>& parcelas, const std::vector<std::vector<Parte>>& partes,
                              const std::map<std::int32_t, std::vector<Parte>>& lidas, bool historico = true);

// The parts of the rows of entry `codfin`, by row key.
std::map<std::int32_t, std::vector<Parte>> LerPartesDoLancamento(std::int32_t codfin);

// The rows' parts as one whole: the shares of one category and note summed, in the order met.
std::vector<Parte> JuntarPartes(const std::map<std::int32_t, std::vector<Parte>>& por_linha);

}  // namespace fintaro
