#pragma once
// The synthetic corpus of the banks' statements (testdata/, written by gera_corpus.py) for the
// tests that read it (the readers') and import it (the import's): where it is, its files with
// the column mapping a user would make for each CSV of no known bank, and the process's time
// zone changed for a while.

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "fintaro/extrato/extrato.h"

namespace fintaro::extrato::testing {

inline std::filesystem::path pasta_corpus() {
    const char* fonte = std::getenv("PELISK_SOURCE_DIR");
#ifdef FINTARO_EXTRATO_FONTE
    if (!fonte) fonte = FINTARO_EXTRATO_FONTE;
#endif
    return std::filesystem::path(fonte ? fonte : ".") / "fintaro" / "extrato" / "testdata";
}

inline std::string conteudo(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// The corpus's .ofx and .csv files in name order.
inline std::vector<std::filesystem::path> arquivos_corpus() {
    std::vector<std::filesystem::path> v;
    for (const auto& e : std::filesystem::directory_iterator(pasta_corpus())) {
        const auto ext = e.path().extension();
        if (ext == ".ofx" || ext == ".csv") v.push_back(e.path());
    }
    std::sort(v.begin(), v.end());
    return v;
}

// The mapping kept beside a file (its ".mapeamento"): none when the file needs none; a
// mapping of every column unset when the text is not one (the reader then refuses the file).
inline std::optional<Mapeamento> mapeamento_de(const std::filesystem::path& p) {
    const std::filesystem::path m = p.string() + ".mapeamento";
    if (!std::filesystem::exists(m)) return std::nullopt;
    std::string texto = conteudo(m);
    while (!texto.empty() && texto.back() == '\n') texto.pop_back();
    return Mapeamento::de_texto(texto).value_or(Mapeamento{});
}

class ZonaHoraria {
public:
    explicit ZonaHoraria(const char* tz) {
        if (const char* antes = std::getenv("TZ")) antes_ = antes, tinha_ = true;
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    ~ZonaHoraria() {
        if (tinha_) ::setenv("TZ", antes_.c_str(), 1);
        else ::unsetenv("TZ");
        ::tzset();
    }
    ZonaHoraria(const ZonaHoraria&) = delete;
    ZonaHoraria& operator=(const ZonaHoraria&) = delete;

private:
    std::string antes_;
    bool tinha_ = false;
};

}  // namespace fintaro::extrato::testing
