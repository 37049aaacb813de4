#pragma once
// What every file read must hold, whatever its bytes: a refused file says why and gives
// nothing; a file taken gives keys unique per account (and earlier keys only where they
// differ), texts within a line's bound, amounts to the cent that print and read back the same,
// and sums that are exact.
#include <cstdint>
#include <set>
#include <string>
#include <tuple>

#include "fintaro/extrato/extrato.h"
#include "fintaro/extrato/leitura.h"
#include "fintaro/extrato/listagem.h"
#include "platform/base/text.h"

namespace fintaro::extrato::fuzz {

inline void verificar(const Resultado& r) {
    using namespace detalhe;
    if (r.erro) {
        if (r.erro->motivo.empty() || !r.extratos.empty() || r.erro->linha < 0) __builtin_trap();
        if (!vb::is_valid_utf8(r.erro->motivo)) __builtin_trap();
        return;
    }
    std::set<std::tuple<std::string, std::string, std::string, bool, std::string>> chaves;
    for (const Extrato& e : r.extratos) {
        __int128 soma = 0;
        std::int64_t centavos_soma = 0;
        for (const Lancamento& l : e.lancamentos) {
            const std::string chave = l.chave(), chave_anterior = l.chave_anterior();
            if (!chaves.insert({e.banco, e.agencia, e.conta, e.cartao, chave}).second) __builtin_trap();
            if (chave.find('#') == std::string::npos || chave.size() > 300) __builtin_trap();
            // The earlier key is there only where it differs, and is a key of the same shape.
            if (!chave_anterior.empty() &&
                (chave_anterior == chave || chave_anterior.find('#') == std::string::npos ||
                 chave_anterior.size() > 300 || !vb::is_valid_utf8(chave_anterior)))
                __builtin_trap();
            // Within the bounds: no line's texts longer than a line of the file may be.
            if (l.descricao.size() > 4 * MaximoBytesLinha || l.documento.size() > 4 * MaximoBytesLinha) __builtin_trap();
            if (l.valor.scaled % 100 != 0) __builtin_trap();
            const auto de_volta = centavos(texto_valor(l.valor), '.', 0);
            if (!de_volta || *de_volta != em_centavos(l.valor)) __builtin_trap();
            if (!vb::is_valid_utf8(l.descricao) || !vb::is_valid_utf8(chave) || !vb::is_valid_utf8(l.documento))
                __builtin_trap();
            if (l.linha <= 0) __builtin_trap();
            soma += l.valor.scaled;
            centavos_soma += em_centavos(l.valor);
            if (texto_data(l.data).size() != 10) __builtin_trap();
        }
        if (soma != static_cast<__int128>(centavos_soma) * 100) __builtin_trap();
        if (e.saldo && e.saldo->valor.scaled % 100 != 0) __builtin_trap();
    }
    const std::string lista = listagem(r);
    if (!vb::is_valid_utf8(lista)) __builtin_trap();
}

}  // namespace fintaro::extrato::fuzz
