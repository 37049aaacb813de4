#include "fintaro/importacao/chaves.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <span>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "pelisk2012/foundation/checksum.h"

namespace fintaro::importacao {

using namespace detalhe;

namespace {
constexpr std::size_t MaxChave = 3000;
}

std::string chave_db(std::string k) {
    if (k.size() <= MaxChave) return k;
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : k) h = (h ^ c) * 1099511628211ull;
    char b[24];
    std::snprintf(b, sizeof b, "~%016llx", static_cast<unsigned long long>(h));
    return k.substr(0, MaxChave - 17) + b;
}

std::string estado_de(const EntradaFeita& e) {
    // In Estado's order: the header, then the row and its entry's count of rows. Written into
    // one text (a batch makes one a line).
    std::string s;
    s.reserve(96 + e.documento.size() + e.historico.size() + (e.observacoes ? e.observacoes->size() : 1));
    auto numero = [&s](std::int64_t v) {
        char b[24];
        s.append(b, std::to_chars(b, b + sizeof b, v).ptr);
    };
    auto ou_traco = [&](std::int32_t v) {
        if (v) numero(v);
        else s += '-';
    };
    for (const std::int64_t v : {std::int64_t{e.codfin}, std::int64_t{e.tipo}, std::int64_t{e.conta}}) {
        numero(v);
        s += '|';
    }
    for (const std::int32_t v : {e.destino, e.contato, e.categoria}) {
        ou_traco(v);
        s += '|';
    }
    s += e.observacoes ? *e.observacoes : std::string_view("-");
    s += '|';
    numero(e.modo);
    s += '|';
    acrescentar_data_sql(s, e.data);
    s += '|';
    s += e.documento;
    s += '|';
    s += e.historico;
    s += '|';
    acrescentar_valor_sql(s, e.valor);
    s += e.pago ? "|1|" : "|0|";
    numero(e.linhas);
    return pelisk::md5_hex(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()));
}

std::vector<std::optional<Importada>> importadas(Sql& sql, std::int32_t conta,
                                                 const std::vector<const extrato::Lancamento*>& linhas) {
    struct Guardada {
        Importada row;
        std::int64_t dia_da_linha = 0;  // the day of the line the key was stored for
    };
    // Each line's key and older key made once (a reader's line makes them when asked).
    std::vector<std::string> chaves, anteriores;
    chaves.reserve(linhas.size());
    anteriores.reserve(linhas.size());
    for (const extrato::Lancamento* l : linhas) {
        chaves.push_back(chave_db(l->chave()));
        const std::string anterior = l->chave_anterior();
        anteriores.push_back(anterior.empty() ? std::string() : chave_db(anterior));
    }
    // Each key asked once (a hash rather than a sort: keys of one bank share long beginnings).
    std::vector<std::string_view> unicas;
    unicas.reserve(linhas.size());
    std::unordered_set<std::string_view> vistas;
    vistas.reserve(linhas.size() * 2);
    for (const std::string& k : chaves)
        if (vistas.insert(k).second) unicas.push_back(k);
    for (const std::string& k : anteriores)
        if (!k.empty() && vistas.insert(k).second) unicas.push_back(k);
    std::unordered_map<std::string, Guardada> achadas;
    const std::string colunas =
        "SELECT HEX(k.C_CHAVE), IFNULL(c.C_HISTORICO, ''), IFNULL(DATEDIFF(c.C_DATA, '1899-12-30'), "
        "DATEDIFF(k.C_DATA, '1899-12-30')), IFNULL(CAST(c.C_VALOR * 100 AS SIGNED), 0), "
        "IFNULL(DATEDIFF(k.C_DATA, '1899-12-30'), 0) FROM ";
    const std::string row = " LEFT JOIN tbl_financeiro_comp c ON c.C_CODFIN_COMP = k.C_CODFIN_COMP";
    auto guardar = [&](ado::Recordset& rs) {
        for (; !rs.EOF_(); rs.MoveNext()) {
            std::string chave = de_hex(rs.Fields(0).Value().to_string());
            if (!vistas.contains(chave)) continue;
            achadas.emplace(std::move(chave), Guardada{Importada{rs.Fields(1).Value().to_string(), i64(rs.Fields(2).Value()),
                                                                 i64(rs.Fields(3).Value())},
                                                       i64(rs.Fields(4).Value())});
        }
    };
    // Many keys of an account that holds few: its keys are read whole from their index.
    if (unicas.size() >= LerAContaAPartirDe) {
        const std::string limite = literal(static_cast<std::int64_t>(unicas.size() / ValoresPorLinhaDaConta));
        if (i64(sql("SELECT COUNT(*) FROM (SELECT 1 FROM tbl_importacao_chaves WHERE C_CODCTA = " + literal(conta) +
                    " LIMIT " + limite + ") a")
                    ->Fields(0)
                    .Value()) < static_cast<std::int64_t>(unicas.size() / ValoresPorLinhaDaConta)) {
            guardar(*sql(colunas + "tbl_importacao_chaves k FORCE INDEX (ux_importacao_chaves_conta_chave)" + row +
                         " WHERE k.C_CODCTA = " + literal(conta)));
            unicas.clear();
        }
    }
    // The keys are the program's own digests and the line's identifiers, written into the text
    // as hex (apoio.h: a long list reads faster so), as a table of values the keys' index is
    // looked up from, key by key: as a list of IN the server would first weigh and sort every key
    // as a range of the index, which cost more than the lookups themselves.
    const std::string texto = ") " + colunas + "v STRAIGHT_JOIN tbl_importacao_chaves k ON k.C_CODCTA = " +
                              literal(conta) + " AND k.C_CHAVE = v.C_CHAVE" + row;
    // A statement of at most LinhasPorTexto keys and about 1 MiB of text (keys run to 3,000
    // bytes, twice that in hex).
    for (std::size_t ini = 0, n = 0; ini < unicas.size(); ini += n) {
        std::string lista = "WITH v (C_CHAVE) AS (VALUES ";
        for (n = 0; ini + n < unicas.size() && n < LinhasPorTexto && lista.size() < TamanhoDoTexto; ++n)
            ((lista += n ? ", (" : "(") += literal_bytes(unicas[ini + n])) += ')';
        guardar(*sql(lista + texto));
    }
    std::vector<std::optional<Importada>> out(linhas.size());
    for (std::size_t i = 0; i < linhas.size(); ++i) {
        if (auto it = achadas.find(chaves[i]); it != achadas.end()) {
            out[i] = it->second.row;
        } else if (!anteriores[i].empty()) {
            auto a = achadas.find(anteriores[i]);
            if (a != achadas.end() && a->second.dia_da_linha == dia(linhas[i]->data)) out[i] = a->second.row;
        }
    }
    return out;
}

}  // namespace fintaro::importacao
