/*
 * Turns a Livro already read into CSV text, and adds up its amounts by category. Both walk the
 * parts that por_categoria gives for a row, so a split entry is spread over its categories in the
 * same way in the two results.
 */
#include <algorithm>

#include "fintaro/entries/lancamentos.h"
#include "fintaro/exportacao/formatos.h"
#include "fintaro/startup/planilha_csv.h"

namespace fintaro::exportacao {

namespace {
// Any type that is neither income nor expense is named a transfer.
const char* nome_do_tipo(std::int32_t tipo) {
    return tipo == TipoReceita ? "Receita" : tipo == TipoDespesa ? "Despesa" : "Transferência";
}
}  // namespace

const char* Extensao(Formato f) {
    switch (f) {
    case Formato::Csv: return "csv";
    case Formato::Xlsx: return "xlsx";
    case Formato::Qif: return "qif";
    case Formato::Ofx: return "ofx";
    }
    // Reached only by a value outside the enum.
    return "csv";
}

std::string EmCsv(const Livro& livro) {
    namespace p = planilha_csv;
    std::string s(p::Bom);
    s += "Data;Conta;Tipo;Documento;Histórico;Contato;Categoria;Conta de destino;Valor;Situação";
    s += p::FimDeLinha;
    // An account missing from the map gives an empty field, not an error.
    auto nome = [&](std::int32_t c) {
        auto it = livro.nomes.find(c);
        return it == livro.nomes.end() ? std::string() : it->second;
    };
    // A split row is a line per part, the row's other fields on each, so a spreadsheet's sum by
    // category finds every part and its sum of all lines the row's amount.
    for (const Linha& l : livro.linhas)
        for (const Parte& parte : l.por_categoria()) {
            // The amount is signed as seen from the row's account: an expense part of 1000.00 is
            // written -1000,00.
            s += DataBr(l.data) + ";" + p::Campo(nome(l.conta)) + ";" + nome_do_tipo(l.tipo) + ";" +
                 p::Campo(l.documento) + ";" + p::Campo(l.historico) + ";" + p::Campo(l.contato) + ";" +
                 p::Campo(Caminho(parte.categoria, ": ")) + ";" +
                 (l.transferencia() ? p::Campo(nome(l.conta_destino)) : std::string()) + ";" +
                 p::Valor(l.na_conta(l.conta, parte.valor)) + ";" + (l.concluido ? "Pago" : "Em aberto");
            s += p::FimDeLinha;
        }
    return s;
}

std::vector<TotalCategoria> TotaisPorCategoria(const Livro& livro) {
    std::vector<TotalCategoria> r;
    for (const Linha& l : livro.linhas) {
        // A transfer only moves money between accounts, so it has no place in these totals.
        if (l.transferencia()) continue;
        for (const Parte& parte : l.por_categoria()) {
            auto it = std::find_if(r.begin(), r.end(), [&](const TotalCategoria& t) { return t.caminho == parte.categoria; });
            // The iterator is taken again from insert, since growing the vector invalidates the
            // old one. Amounts keep their own sign: a deduction of -550.00 in a salary lowers
            // receitas and does not become an expense.
            if (it == r.end()) it = r.insert(r.end(), TotalCategoria{parte.categoria, {}, {}});
            (l.tipo == TipoDespesa ? it->despesas : it->receitas).scaled += parte.valor.scaled;
        }
    }
    // The tree's order: each category right before those under it.
    std::sort(r.begin(), r.end(), [](const TotalCategoria& a, const TotalCategoria& b) { return a.caminho < b.caminho; });
    return r;
}

}  // namespace fintaro::exportacao
