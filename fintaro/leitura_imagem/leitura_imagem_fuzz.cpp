// The picture road with any bytes: as a file (PNG, JPEG or neither) and as the pixels of a grey
// picture of a width the first byte gives, searched for a code. Never a crash or a read out of
// bounds; every outcome is a code or a sentence saying why there is none.
#include <cstddef>
#include <cstdint>
#include <span>

#include "fintaro/leitura_imagem/leitura_imagem.h"

namespace {

void conferir(const fintaro::leitura_imagem::LeituraImagem& l) {
    if (l.codigo ? !l.erro.empty() : l.erro.empty()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace fintaro::leitura_imagem;
    conferir(ler_codigo_do_arquivo(std::span<const std::uint8_t>(data, size)));
    if (size >= 2) {
        ImagemCinza im;
        im.largura = 1 + data[0] % 128;
        im.altura = static_cast<int>((size - 1) / static_cast<std::size_t>(im.largura));
        im.pixels.assign(data + 1, data + 1 + static_cast<std::size_t>(im.largura) * im.altura);
        conferir(ler_codigo(im));
    }
    return 0;
}
