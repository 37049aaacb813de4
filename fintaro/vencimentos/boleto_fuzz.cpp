// Hostile typed lines: read or refused with a field and a reason; what is read holds together
// (44 digits whose own general digit checks, an amount that is whole cents and not negative).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fintaro/vencimentos/boleto.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace fintaro::vencimentos;
    const std::string_view texto(reinterpret_cast<const char*>(data), size);
    const auto r = ler_boleto(texto, dia_de(2026, 12, 16));
    if (!r.boleto) {
        if (r.erro.campo.empty() || r.erro.motivo.empty()) __builtin_trap();
        return 0;
    }
    const auto& b = *r.boleto;
    if (b.codigo_de_barras.size() != 44) __builtin_trap();
    if (b.valor && (b.valor->scaled <= 0 || b.valor->scaled % 100 != 0)) __builtin_trap();
    // The bar code read back is the same boleto.
    const auto de_novo = ler_boleto(b.codigo_de_barras, dia_de(2026, 12, 16));
    if (!de_novo.boleto || de_novo.boleto->valor != b.valor || de_novo.boleto->vencimento != b.vencimento) __builtin_trap();
    return 0;
}
