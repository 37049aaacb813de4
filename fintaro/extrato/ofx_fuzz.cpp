// Hostile OFX for the statement reader: read or refused, never a crash, and what it reads
// holds together (invariantes_fuzz.h). The bytes go to the OFX reader itself and, behind an OFX
// header, through the reader every caller uses.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fintaro/extrato/invariantes_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace fintaro::extrato;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    detalhe::Contexto contexto;
    Resultado r = detalhe::ler_ofx(bytes, contexto);
    if (!r.erro) detalhe::numerar_chaves(r.extratos);
    fuzz::verificar(r);
    const Resultado pelo_caminho = ler("OFXHEADER:100\n" + std::string(bytes));
    fuzz::verificar(pelo_caminho);
    if (pelo_caminho.formato != "OFX") __builtin_trap();
    return 0;
}
