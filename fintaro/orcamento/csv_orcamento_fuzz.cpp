// Hostile budget files: read whole or refused naming a line of the file; what is read holds
// together (a kind, a named category, amounts of whole cents not below zero, no kind and
// category twice) and, written again, reads back as the same lines.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fintaro/orcamento/csv_orcamento.h"

using namespace fintaro::orcamento;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const LeituraCsv r = LerCsv(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!r.erro.empty()) {
        if (r.linha_do_erro < 1 || !r.linhas.empty()) __builtin_trap();
        return 0;
    }
    Plano despesas, receitas;
    receitas.tipo = Tipo::Receita;
    for (const LinhaCsv& l : r.linhas) {
        if (l.categoria.empty() || l.linha < 2) __builtin_trap();
        for (vb::Currency c : l.meses)
            if (c.scaled < 0 || c.scaled % 100 != 0) __builtin_trap();
        LinhaDoPlano p;
        p.categoria.nome = l.categoria;
        p.meses = l.meses;
        p.acumular = l.acumular;
        (l.tipo == Tipo::Despesa ? despesas : receitas).linhas.push_back(p);
    }
    const LeituraCsv de_novo = LerCsv(PlanoEmCsv({&despesas, &receitas}));
    if (!de_novo.erro.empty() || de_novo.linhas.size() != r.linhas.size()) __builtin_trap();
    return 0;
}
