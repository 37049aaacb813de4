#include "fintaro/extrato/listagem.h"

#include "fintaro/extrato/leitura.h"

namespace fintaro::extrato {

namespace {

// A tab or line break inside a description would break the line apart.
std::string numa_linha(std::string s) {
    for (char& c : s)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return s;
}

}  // namespace

std::string listagem(const Resultado& r) {
    std::string s;
    for (const Extrato& e : r.extratos) {
        for (const Lancamento& l : e.lancamentos) {
            s += detalhe::texto_data(l.data);
            s += '\t';
            s += detalhe::texto_valor(l.valor);
            s += '\t';
            s += numa_linha(l.chave());
            s += '\t';
            s += numa_linha(l.descricao);
            s += '\n';
        }
        if (e.saldo) {
            s += "saldo\t";
            s += detalhe::texto_data(e.saldo->data);
            s += '\t';
            s += detalhe::texto_valor(e.saldo->valor);
            s += '\n';
        }
    }
    return s;
}

}  // namespace fintaro::extrato
