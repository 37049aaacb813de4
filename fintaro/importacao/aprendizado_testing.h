#pragma once
// The household's year (ano_de_extratos_testing.h) imported month by month through the import's
// review and save, the person categorising as a person does in the review: each line the
// proposal got wrong or left empty is given its shop's category by hand, which carries to the
// file's other lines of the shop; each such choice made into a rule of the line's shop. Used by
// the test that no wrong category is proposed and by the categorisation benchmark.

#include <algorithm>
#include <string>
#include <vector>

#include "fintaro/importacao/ano_de_extratos_testing.h"
#include "fintaro/importacao/aprendizado.h"
#include "fintaro/importacao/importacao.h"
#include "platform/data/connection.h"

namespace fintaro::importacao::testing {

// The year's accounts (codes 1 .. Contas, one per Banco), categories (code = index + 1 in
// categorias_do_ano) and two contacts the person had before (one written as the banks do not).
inline void livros_do_ano(ado::Connection& c) {
    static const char* const nomes[Contas] = {"Nubank", "Cartão Nubank", "Itaú", "Banco do Brasil", "Inter",
                                              "Caixa", "Bradesco", "Santander"};
    for (int i = 0; i < Contas; ++i)
        c.Execute("INSERT INTO tbl_contas (C_CODCTA, C_NOME) VALUES (" + std::to_string(i + 1) + ", '" + nomes[i] + "')");
    const auto& cs = categorias_do_ano();
    for (std::size_t i = 0; i < cs.size(); ++i)
        c.Execute("INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO) VALUES (" + std::to_string(i + 1) + ", '" + cs[i] +
                  "')");
    c.Execute("INSERT INTO tbl_contatos (C_NOME) VALUES ('Maria Aparecida Souza'), ('Fernanda Costa Ribeiro')");
}

inline std::int32_t categoria_da_fonte(std::size_t fonte) {
    const auto& cs = categorias_do_ano();
    const std::string nome = fontes_do_ano()[fonte].categoria;
    for (std::size_t i = 0; i < cs.size(); ++i)
        if (cs[i] == nome) return static_cast<std::int32_t>(i + 1);
    return 0;
}

struct Placar {
    int linhas = 0;    // lines of the months scored
    int certas = 0;    // proposed with the category the person gives their shop
    int erradas = 0;   // proposed with another category
    int escolhas = 0;  // categories the person set by hand in the first months
    int escolhas_depois = 0;  // and in the later ones (mes_a_mes)
    int pix = 0, pix_com_contato = 0;  // PIX and transfer lines of the months scored, those with a
                                       // contact (or a new one) proposed
    std::vector<std::string> erros;    // "description: proposed X, the person's Y"
};

// Imports `ano`'s files of the accounts `contas` (all when empty): months up to `ensinados` are
// categorised by the person and saved; the later ones are scored against what the person gives
// each shop, and (when `mes_a_mes`) then categorised and saved too, as a person importing every
// month does; otherwise they are left unsaved, so that every later month is proposed from the
// first months alone.
inline Placar simular_ano(ado::Connection& c, const std::vector<LinhaDoAno>& ano, int ensinados, bool mes_a_mes,
                          const std::vector<int>& contas = {}) {
    Placar p;
    for (int mes = 1; mes <= 12; ++mes) {
        for (int conta = 0; conta < Contas; ++conta) {
            if (!contas.empty() && std::find(contas.begin(), contas.end(), conta) == contas.end()) continue;
            std::vector<std::size_t> indices;
            const extrato::Extrato e = extrato_do_mes(ano, conta, mes, &indices);
            if (e.lancamentos.empty()) continue;
            Revisao r = revisar(c, conta + 1, e);
            std::vector<extrato::Lancamento> ls;
            for (const LinhaRevisao& l : r.linhas) ls.push_back(l.lancamento);
            std::vector<Proposta> ps = propor(c, conta + 1, ls);
            const auto aceita = [&](std::size_t i) { return r.linhas[i].acao == Acao::Novo; };
            if (mes > ensinados) {
                for (std::size_t i = 0; i < ps.size(); ++i) {
                    const std::size_t fonte = ano[indices[i]].fonte;
                    const std::int32_t certa = categoria_da_fonte(fonte);
                    ++p.linhas;
                    if (ps[i].categoria == certa) {
                        ++p.certas;
                    } else if (ps[i].categoria != 0) {
                        ++p.erradas;
                        p.erros.push_back(ls[i].descricao + ": " + std::to_string(ps[i].categoria) + " (" + motivo(ps[i]) +
                                          "), a pessoa dá " + std::to_string(certa));
                    }
                    const Tipo t = fontes_do_ano()[fonte].tipo;
                    if (t == Tipo::PixEnviado || t == Tipo::PixRecebido || t == Tipo::Salario) {
                        ++p.pix;
                        if (ps[i].contato || !ps[i].contato_novo.empty()) ++p.pix_com_contato;
                    }
                }
                if (!mes_a_mes) continue;
            }
            // The person goes down the grid and sets what is not right; each choice carries.
            for (std::size_t i = 0; i < ps.size(); ++i) {
                const std::int32_t certa = categoria_da_fonte(ano[indices[i]].fonte);
                if (!aceita(i) || ps[i].categoria == certa) continue;
                Escolha esc;
                esc.categoria = certa;
                escolher(ps, {i}, esc, aceita);
                ++(mes <= ensinados ? p.escolhas : p.escolhas_depois);
            }
            for (std::size_t i = 0; i < ps.size(); ++i) {
                LinhaRevisao& l = r.linhas[i];
                if (l.acao != Acao::Novo) continue;
                tomar_proposta(ps[i], l);
                // The person agrees to every payee's contact proposed.
                l.criar_contato = !l.contato_novo.empty();
            }
            r.arquivo = "extrato " + std::to_string(mes) + ".ofx";
            salvar(c, r);
        }
    }
    return p;
}

}  // namespace fintaro::importacao::testing
