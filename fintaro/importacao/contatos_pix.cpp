#include "fintaro/importacao/contatos_pix.h"

#include <algorithm>

#include "fintaro/importacao/apoio.h"
#include "fintaro/importacao/lojas.h"
#include "platform/data/connection.h"
#include "platform/data/recordset.h"

namespace fintaro::importacao {

namespace {

// A name's words as they are compared: folded, without the particles people and banks write
// or leave out ("Maria dos Santos", "MARIA SANTOS") and without a firm's "LTDA" at the end.
std::vector<std::string> palavras_do_nome(std::string_view nome) {
    std::vector<std::string> out;
    const std::string chave = chave_texto(nome);
    for (std::size_t i = 0; i < chave.size();) {
        std::size_t fim = chave.find(' ', i);
        if (fim == std::string::npos) fim = chave.size();
        std::string w = chave.substr(i, fim - i);
        static constexpr std::string_view particulas[] = {"de", "da", "do", "das", "dos", "e", "d"};
        if (std::find(std::begin(particulas), std::end(particulas), w) == std::end(particulas))
            out.push_back(std::move(w));
        i = fim + 1;
    }
    static constexpr std::string_view sufixos[] = {"ltda", "me", "mei", "epp", "eireli", "sa"};
    while (out.size() > 1 && std::find(std::begin(sufixos), std::end(sufixos), out.back()) != std::end(sufixos))
        out.pop_back();
    return out;
}

std::string juntar(const std::vector<std::string>& ws) {
    std::string s;
    for (const std::string& w : ws) {
        if (!s.empty()) s += ' ';
        s += w;
    }
    return s;
}

// Whether `curto` is `longo` written shorter: the same first name, then each further word
// equal to one of longo's in order (middle names left out), or its initial, or - the last
// one, where the bank cut the name - its beginning.
bool abrevia(const std::vector<std::string>& curto, const std::vector<std::string>& longo) {
    if (curto.size() < 2 || longo.size() < 2 || curto[0] != longo[0]) return false;
    std::size_t j = 1;
    for (std::size_t i = 1; i < curto.size(); ++i) {
        const std::string& w = curto[i];
        const bool pode_cortar = w.size() == 1 || i + 1 == curto.size();
        for (;; ++j) {
            if (j >= longo.size()) return false;
            if (longo[j] == w || (pode_cortar && longo[j].starts_with(w))) break;
        }
        ++j;
    }
    return true;
}

}  // namespace

bool mesmo_nome(std::string_view a, std::string_view b) {
    const std::vector<std::string> pa = palavras_do_nome(a), pb = palavras_do_nome(b);
    if (pa.empty() || pb.empty()) return false;
    return pa == pb || abrevia(pa, pb) || abrevia(pb, pa);
}

std::vector<Contato> ler_contatos(ado::Connection& c) {
    std::vector<Contato> out;
    detalhe::Sql sql{c};
    auto rs = sql("SELECT C_CODCON, C_NOME FROM tbl_contatos ORDER BY C_CODCON");
    for (; !rs->EOF_(); rs->MoveNext())
        out.push_back({rs->Fields(0).Value().to_int32(), rs->Fields(1).Value().to_string()});
    return out;
}

IndiceContatos::IndiceContatos(const std::vector<Contato>& contatos) {
    entradas_.reserve(contatos.size());
    for (const Contato& c : contatos) {
        Entrada e{c.codigo, palavras_do_nome(c.nome), {}};
        if (e.palavras.empty()) continue;
        e.chave = juntar(e.palavras);
        por_primeira_[e.palavras[0]].push_back(entradas_.size());
        entradas_.push_back(std::move(e));
    }
}

IndiceContatos::Achado IndiceContatos::procurar(std::string_view nome) const {
    Achado a;
    const std::vector<std::string> ps = palavras_do_nome(nome);
    if (ps.empty()) return a;
    auto it = por_primeira_.find(ps[0]);
    if (it == por_primeira_.end()) return a;
    // The same name: contacts made twice under it are one person; the first made is taken.
    const std::string chave = juntar(ps);
    for (std::size_t i : it->second) {
        const Entrada& e = entradas_[i];
        if (e.chave != chave) continue;
        if (a.candidatos++ == 0 || e.codigo < a.codigo) a.codigo = e.codigo;
        a.exato = true;
    }
    if (a.candidatos) return a;
    // The name written shorter or longer than the contact's: taken only when one contact fits.
    for (std::size_t i : it->second) {
        const Entrada& e = entradas_[i];
        if (!abrevia(ps, e.palavras) && !abrevia(e.palavras, ps)) continue;
        ++a.candidatos;
        a.codigo = e.codigo;
    }
    if (a.candidatos != 1) a.codigo = 0;
    return a;
}

}  // namespace fintaro::importacao
