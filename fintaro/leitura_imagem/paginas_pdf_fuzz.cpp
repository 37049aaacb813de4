// The PDF road with any bytes after a PDF's signature: drawn by poppler and searched, never a
// crash or a read out of bounds; every outcome is a code or a sentence saying why there is none.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "fintaro/leitura_imagem/paginas_pdf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace fintaro::leitura_imagem;
    std::vector<std::uint8_t> arquivo{'%', 'P', 'D', 'F', '-'};
    arquivo.insert(arquivo.end(), data, data + size);
    const LeituraImagem l = ler_codigo_do_pdf(arquivo);
    if (l.codigo ? !l.erro.empty() : l.erro.empty()) __builtin_trap();
    return 0;
}
