// Whatever another program hands over as the clipboard's picture, of any claimed kind and under
// a bound the first byte picks: never a crash or a read out of bounds; every outcome is a PNG
// or JPEG within the bound, or a sentence saying why there is none.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fintaro/comprovantes/comprovantes.h"
#include "fintaro/comprovantes/imagem_colada.h"
#include "platform/display/display.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    using namespace fintaro::comprovantes;
    display::ClipboardImage c;
    c.outcome = display::ClipboardImage::Outcome::Image;
    c.type = data[0] & 1 ? "image/bmp" : "image/png";
    c.bytes.assign(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::uint64_t limite = data[0] & 2 ? 1u << 20 : 64 + data[0];
    const ImagemColada r = imagem_para_uso(c, limite);
    if (r.bytes) {
        const auto tipo = tipo_do_conteudo(*r.bytes);
        if (!r.erro.empty() || r.bytes->size() > limite || !(tipo == Tipo::Png || tipo == Tipo::Jpeg)) __builtin_trap();
    } else if (r.erro.empty()) {
        __builtin_trap();
    }
    return 0;
}
