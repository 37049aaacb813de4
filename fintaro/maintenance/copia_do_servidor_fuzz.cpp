// Any bytes as the server's copy of the books: the reader refuses or reads them, and every row
// it reads has a value for each of its table's columns.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fintaro/maintenance/copia_do_servidor.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string texto;
    if (!fintaro::TextoDaCopiaDoServidor(bytes, texto, std::size_t(16) << 20).empty()) return 0;
    fintaro::CopiaDoServidor copia;
    if (!fintaro::LerCopiaDoServidor(texto, copia).empty()) return 0;
    for (const auto& t : copia.tabelas)
        for (const auto& linha : t.linhas)
            if (linha.size() != t.colunas.size()) std::abort();
    return 0;
}
