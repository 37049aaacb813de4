// Any bytes as the server's copy of the books: the reader refuses or reads them, and every row
// it reads has a value for each of its table's columns; read as they come, in pieces of any
// size, the same bytes give the same answer and the same rows.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fintaro/maintenance/copia_do_servidor.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string texto;
    if (!fintaro::TextoDaCopiaDoServidor(bytes, texto, std::size_t(16) << 20).empty()) return 0;
    fintaro::CopiaDoServidor copia;
    const std::string erro = fintaro::LerCopiaDoServidor(texto, copia);
    if (erro.empty())
        for (const auto& t : copia.tabelas)
            for (const auto& linha : t.linhas)
                if (linha.size() != t.colunas.size()) std::abort();

    const std::size_t pedaco = size ? data[0] % 13 + 1 : 1;
    std::size_t i = 0;
    const fintaro::FonteDaCopia fonte = [&](char* destino, std::size_t n) -> long long {
        n = std::min({n, pedaco, bytes.size() - i});
        std::memcpy(destino, bytes.data() + i, n);
        i += n;
        return static_cast<long long>(n);
    };
    fintaro::CopiaDoServidor aos_poucos;
    std::vector<fintaro::LinhaDaCopia> linhas;
    const std::string erro_aos_poucos = fintaro::LerCopiaDoServidor(
        fonte, aos_poucos, [&](fintaro::TabelaDaCopiaDoServidor&, std::vector<fintaro::LinhaDaCopia>& l) {
            linhas.insert(linhas.end(), l.begin(), l.end());
            return std::string();
        });
    if (erro_aos_poucos != erro) std::abort();
    if (erro.empty()) {
        std::vector<fintaro::LinhaDaCopia> todas;
        for (const auto& t : copia.tabelas) todas.insert(todas.end(), t.linhas.begin(), t.linhas.end());
        // The rows come table by table when whole, statement by statement as they come.
        std::sort(todas.begin(), todas.end());
        std::sort(linhas.begin(), linhas.end());
        if (todas != linhas) std::abort();
    }
    return 0;
}
