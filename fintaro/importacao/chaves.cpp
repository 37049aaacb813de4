#include "fintaro/importacao/chaves.h"

#include <algorithm>
#include <cstdio>
#include <span>
#include <unordered_map>

#include "pelisk2012/foundation/checksum.h"

namespace fintaro::importacao {

using namespace detalhe;

namespace {
constexpr std::size_t MaxChave = 3000;
}

std::string chave_db(const std::string& k) {
    if (k.size() <= MaxChave) return k;
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : k) h = (h ^ c) * 1099511628211ull;
    char b[24];
    std::snprintf(b, sizeof b, "~%016llx", static_cast<unsigned long long>(h));
    return k.substr(0, MaxChave - 17) + b;
}

std::string estado_de(const EntradaFeita& e) {
    auto ou_traco = [](std::int32_t v) { return v ? std::to_string(v) : std::string("-"); };
    // In Estado's order: the header (observations '' as the save writes them, the form's mode
    // 0), then the row and its entry's count of rows.
    const std::string s = std::to_string(e.codfin) + '|' + std::to_string(e.tipo) + '|' + std::to_string(e.conta) + '|' +
                          ou_traco(e.destino) + '|' + ou_traco(e.contato) + '|' + ou_traco(e.categoria) + "||0|" +
                          data_sql(e.data) + '|' + e.documento + '|' + e.historico + '|' + valor_sql(e.valor) + '|' +
                          (e.pago ? "1" : "0") + "|1";
    return pelisk::md5_hex(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()));
}

std::vector<std::optional<Importada>> importadas(Sql& sql, std::int32_t conta,
                                                 const std::vector<const extrato::Lancamento*>& linhas) {
    struct Guardada {
        Importada row;
        std::int64_t dia_da_linha = 0;  // the day of the line the key was stored for
    };
    std::vector<std::string> unicas;
    unicas.reserve(linhas.size());
    for (const extrato::Lancamento* l : linhas) {
        unicas.push_back(chave_db(l->chave()));
        if (const std::string anterior = l->chave_anterior(); !anterior.empty()) unicas.push_back(chave_db(anterior));
    }
    std::sort(unicas.begin(), unicas.end());
    unicas.erase(std::unique(unicas.begin(), unicas.end()), unicas.end());
    std::unordered_map<std::string, Guardada> achadas;
    for (std::size_t ini = 0; ini < unicas.size(); ini += Bloco) {
        const std::size_t n = std::min(Bloco, unicas.size() - ini);
        std::vector<vb::Variant> v{conta};
        for (std::size_t j = 0; j < n; ++j) v.emplace_back(bytes(unicas[ini + j]));
        auto rs = sql("SELECT HEX(k.C_CHAVE), IFNULL(c.C_HISTORICO, ''), IFNULL(DATEDIFF(c.C_DATA, '1899-12-30'), "
                      "DATEDIFF(k.C_DATA, '1899-12-30')), IFNULL(CAST(c.C_VALOR * 100 AS SIGNED), 0), "
                      "IFNULL(DATEDIFF(k.C_DATA, '1899-12-30'), 0) "
                      "FROM tbl_importacao_chaves k LEFT JOIN tbl_financeiro_comp c ON c.C_CODFIN_COMP = "
                      "k.C_CODFIN_COMP WHERE k.C_CODCTA = ? AND k.C_CHAVE IN (" + marcas(n, "?") + ")",
                      v);
        for (; !rs->EOF_(); rs->MoveNext())
            achadas.emplace(de_hex(rs->Fields(0).Value().to_string()),
                            Guardada{Importada{rs->Fields(1).Value().to_string(), i64(rs->Fields(2).Value()),
                                               i64(rs->Fields(3).Value())},
                                     i64(rs->Fields(4).Value())});
    }
    std::vector<std::optional<Importada>> out(linhas.size());
    for (std::size_t i = 0; i < linhas.size(); ++i) {
        const extrato::Lancamento& l = *linhas[i];
        if (auto it = achadas.find(chave_db(l.chave())); it != achadas.end()) {
            out[i] = it->second.row;
        } else if (const std::string anterior = l.chave_anterior(); !anterior.empty()) {
            auto a = achadas.find(chave_db(anterior));
            if (a != achadas.end() && a->second.dia_da_linha == dia(l.data)) out[i] = a->second.row;
        }
    }
    return out;
}

}  // namespace fintaro::importacao
