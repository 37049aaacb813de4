#pragma once
// The entry forms' side of the recurring bills: an open entry that is one of the due dates of a
// recurring bill is saved or deleted through its series, this one only or this and the
// following, as the person answers the scope question (fintaro/formularios/alcance.h). The
// recurring bills' module (which the entries do not know) puts its road here at start; until
// it does, every entry is an entry like any other.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fintaro/entries/partes.h"
#include "fintaro/formularios/alcance.h"

namespace fintaro {

struct CabecalhoLancamento;
struct ParcelaLancamento;

struct OcorrenciasDosLancamentos {
    // Whether entry `codfin` is an open due date of a series, changed and deleted through it:
    // a paid one, or one the person marks paid now (`paga_agora`), belongs to the books and is
    // an entry like any other. `acao` names what the person is doing, for the question of a
    // link lost on the way.
    std::function<bool(std::int32_t codfin, AcaoNaOcorrencia acao, bool paga_agora)> EmAberto;
    // Changes it (or it and the following) to what the form holds, split in `partes` (none:
    // whole in its category); returns the entry that holds this due date afterwards (the same
    // one for "somente este"; for "este e os seguintes" the new series' first, or 0 when none is
    // made yet). Raises vb::Error (InvalidProcedureCall) with the reason in Portuguese when the
    // series refuses. `etiquetas`, when the form has the tags box, are the tags typed: written
    // in the same transaction as the rest (none: the stored ones stay).
    std::function<std::int32_t(std::int32_t codfin, const CabecalhoLancamento& cab, const ParcelaLancamento& parcela,
                               const std::vector<Parte>& partes, Alcance alcance,
                               const std::optional<std::vector<std::string>>& etiquetas)>
        Alterar;
    // Deletes it (or it and the following).
    std::function<void(std::int32_t codfin, Alcance alcance)> Excluir;

    bool instaladas() const { return EmAberto && Alterar && Excluir; }
};

OcorrenciasDosLancamentos& Ocorrencias();

}  // namespace fintaro
