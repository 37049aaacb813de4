/*
 * Groups rows by signed amount, so a line is compared only with rows of its own amount and
 * direction, and scores descriptions by shared words. Rows go in first and are then sorted; the
 * nearest-date search keeps the earlier of two equals, so its result rests on that order.
 */
#include "fintaro/importacao/candidatos.h"

#include <algorithm>

#include "fintaro/importacao/apoio.h"

namespace fintaro::importacao {

namespace {

std::vector<std::string> palavras(std::string_view s) {
    const std::string d = detalhe::sem_acentos(s);
    std::vector<std::string> out;
    std::string atual;
    auto fechar = [&] {
        // Drops short pieces: "compra 12 de mercado" leaves "compra" and "mercado".
        if (atual.size() >= 3) out.push_back(atual);
        atual.clear();
    };
    for (char c : d) {
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) atual += c;
        else fechar();
    }
    // The last word has no separator after it to close it.
    fechar();
    std::sort(out.begin(), out.end());
    // Sorted and without repeats, as the intersection needs to count a repeated word once.
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

}  // namespace

int palavras_em_comum(std::string_view a, std::string_view b) {
    const std::vector<std::string> pa = palavras(a), pb = palavras(b);
    std::vector<std::string> comuns;
    std::set_intersection(pa.begin(), pa.end(), pb.begin(), pb.end(), std::back_inserter(comuns));
    return static_cast<int>(comuns.size());
}

void Candidatos::incluir(Candidato c) {
    if (c.valor != 0) por_valor_[c.valor].push_back(std::move(c));
}

bool Candidatos::tem_pix(std::int64_t valor) const {
    auto it = por_valor_.find(valor);
    if (it == por_valor_.end()) return false;
    // Taken rows don't count, so once every Pix of the amount is used the caller goes straight to
    // the plain search.
    return std::any_of(it->second.begin(), it->second.end(), [](const Candidato& c) { return c.pix && !c.usado; });
}

void Candidatos::ordenar() {
    for (auto& [valor, v] : por_valor_)
        std::sort(v.begin(), v.end(), [](const Candidato& a, const Candidato& b) {
            // std::sort isn't stable, so the row number settles equal dates.
            return a.data != b.data ? a.data < b.data : a.parcela < b.parcela;
        });
}

}  // namespace fintaro::importacao
