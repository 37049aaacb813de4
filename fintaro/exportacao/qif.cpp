#include <cstdio>

#include "fintaro/entries/lancamentos.h"
#include "fintaro/exportacao/formatos.h"
#include "fintaro/extrato/leitura.h"

namespace fintaro::exportacao {

namespace {

// A QIF line ends at the line break, and in a category ':' parts a path, '/' starts the class
// and brackets name an account: a name holding them is written with '-' in their place, and no
// text runs onto a second line.
std::string linha(std::string_view s) {
    std::string t;
    for (char c : s) t += c == '\r' || c == '\n' ? ' ' : c;
    return t;
}
std::string nome(std::string_view s) {
    std::string t = linha(s);
    for (char& c : t)
        if (c == ':' || c == '/' || c == '[' || c == ']') c = '-';
    return t;
}

std::string caminho(const std::vector<std::string>& categoria) {
    std::vector<std::string> nomes;
    for (const std::string& n : categoria) nomes.push_back(nome(n));
    return Caminho(nomes, ":");
}

// "-1234.50": a decimal point and no grouping, as the statement readers write it.
std::string valor(vb::Currency c) { return extrato::detalhe::texto_valor(c); }

const char* tipo(const Conta& c) { return c.cartao ? "CCard" : "Bank"; }

}  // namespace

std::string EmQif(const Livro& livro) {
    std::string s = "!Option:AutoSwitch\n!Account\n";
    for (const Conta& c : livro.contas) s += "N" + nome(c.nome) + "\nT" + tipo(c) + "\n^\n";
    s += "!Clear:AutoSwitch\n";
    for (const Conta& c : livro.contas) {
        s += "!Account\nN" + nome(c.nome) + "\nT" + tipo(c) + "\n^\n!Type:" + tipo(c) + "\n";
        for (const Linha* l : livro.da_conta(c.codigo)) {
            s += "D" + DataBr(l->data) + "\nT" + valor(l->na_conta(c.codigo)) + "\n";
            if (l->concluido) s += "C*\n";
            if (!l->documento.empty()) s += "N" + linha(l->documento) + "\n";
            if (!l->contato.empty()) s += "P" + linha(l->contato) + "\n";
            if (!l->historico.empty()) s += "M" + linha(l->historico) + "\n";
            if (l->transferencia()) {
                const std::int32_t outra = l->conta == c.codigo ? l->conta_destino : l->conta;
                auto it = livro.nomes.find(outra);
                s += "L[" + nome(it == livro.nomes.end() ? std::string() : it->second) + "]\n";
            } else if (!l->categoria.empty()) {
                s += "L" + caminho(l->categoria) + "\n";
            }
            // A split: each part's category, note and amount, signed as the transaction's is.
            for (const Parte& p : l->partes) {
                s += "S" + caminho(p.categoria) + "\n";
                if (!p.observacao.empty()) s += "E" + linha(p.observacao) + "\n";
                s += "$" + valor(l->na_conta(c.codigo, p.valor)) + "\n";
            }
            s += "^\n";
        }
    }
    return s;
}

}  // namespace fintaro::exportacao
