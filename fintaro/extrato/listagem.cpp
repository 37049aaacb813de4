#include "fintaro/extrato/listagem.h"

#include "fintaro/extrato/leitura.h"

namespace fintaro::extrato {

namespace {

// A tab or line break inside a description would break the line apart.
void numa_linha(std::string& s, std::string_view texto) {
    const std::size_t de = s.size();
    s.append(texto);
    // One test a byte for the bytes above CR, which are nearly all of them.
    char* p = s.data();
    for (std::size_t i = de, n = s.size(); i < n; ++i)
        if (static_cast<unsigned char>(p[i]) <= '\r' && (p[i] == '\t' || p[i] == '\n' || p[i] == '\r')) p[i] = ' ';
}

// The listing into `s`, handed to `cheio` whenever it holds a block's worth (and at the end by
// the caller); false as soon as `cheio` says so.
template <class Cheio>
bool listar(const Resultado& r, std::string& s, Cheio cheio) {
    constexpr std::size_t Bloco = std::size_t{64} << 10;
    for (const Extrato& e : r.extratos) {
        for (const Lancamento& l : e.lancamentos) {
            s += detalhe::texto_data(l.data);
            s += '\t';
            s += detalhe::texto_valor(l.valor);
            s += '\t';
            numa_linha(s, l.chave());
            s += '\t';
            numa_linha(s, l.descricao);
            s += '\n';
            if (s.size() >= Bloco && !cheio()) return false;
        }
        if (e.saldo) {
            s += "saldo\t";
            s += detalhe::texto_data(e.saldo->data);
            s += '\t';
            s += detalhe::texto_valor(e.saldo->valor);
            s += '\n';
        }
    }
    return true;
}

}  // namespace

std::string listagem(const Resultado& r) {
    std::string s;
    listar(r, s, [] { return true; });
    return s;
}

bool escrever_listagem(const Resultado& r, std::FILE* saida) {
    std::string s;
    s.reserve((std::size_t{64} << 10) + 1024);
    const auto escrever = [&] {
        const bool ok = std::fwrite(s.data(), 1, s.size(), saida) == s.size();
        s.clear();
        return ok;
    };
    return listar(r, s, escrever) && escrever() && std::fflush(saida) == 0 && !std::ferror(saida);
}

}  // namespace fintaro::extrato
