// Hostile typed lines: read or refused with a field and a reason; what is read holds together
// (44 digits whose own general digit checks, an amount that is whole cents and not negative,
// a bank boleto in reais), and the boleto's bar code and the typed line rebuilt from it read
// back as the same boleto of the same kind.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fintaro/vencimentos/boleto.h"

namespace {

using namespace fintaro::vencimentos;

bool mesmo(const Boleto& a, const LeituraBoleto& b) {
    return b.boleto && b.boleto->tipo == a.tipo && b.boleto->codigo_de_barras == a.codigo_de_barras &&
           b.boleto->valor == a.valor && b.boleto->vencimento == a.vencimento;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view texto(reinterpret_cast<const char*>(data), size);
    const Dia hoje = dia_de(2026, 12, 16);
    const auto r = ler_boleto(texto, hoje);
    if (!r.boleto) {
        if (r.erro.campo.empty() || r.erro.motivo.empty()) __builtin_trap();
        return 0;
    }
    // Only a whole line or a bar code alone is read.
    if (completude(texto) == Completude::Incompleta) __builtin_trap();
    const auto& b = *r.boleto;
    if (b.codigo_de_barras.size() != 44) __builtin_trap();
    if (b.valor && (b.valor->scaled <= 0 || b.valor->scaled % 100 != 0)) __builtin_trap();
    if ((b.tipo == TipoBoleto::Arrecadacao) != (b.codigo_de_barras[0] == '8')) __builtin_trap();
    if (b.tipo == TipoBoleto::Bancario && b.codigo_de_barras[3] != '9') __builtin_trap();
    if (b.tipo == TipoBoleto::Arrecadacao && b.vencimento) __builtin_trap();
    // The bar code and the line rebuilt from it read back as the same boleto.
    if (!mesmo(b, ler_boleto(b.codigo_de_barras, hoje))) __builtin_trap();
    const std::string linha = linha_do_codigo_de_barras(b.codigo_de_barras);
    if (linha.empty() || completude(linha) != Completude::Linha || !mesmo(b, ler_boleto(linha, hoje))) __builtin_trap();
    return 0;
}
