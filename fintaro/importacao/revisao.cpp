#include "fintaro/importacao/revisao.h"

#include <string_view>
#include <unordered_set>

#include "fintaro/importacao/ajustes.h"
#include "fintaro/importacao/apoio.h"
#include "fintaro/importacao/casamento.h"
#include "fintaro/importacao/chaves.h"
#include "fintaro/importacao/pareamento.h"

namespace fintaro::importacao {

using namespace detalhe;

namespace {

// The statement's lines, each a new entry until the review says otherwise; those dated after
// today, a compensar.
Revisao linhas_do_extrato(std::int32_t conta, const extrato::Extrato& e) {
    Revisao r;
    r.conta = conta;
    r.extrato = e;
    r.linhas.reserve(e.lancamentos.size());
    const std::int64_t hoje = dia(vb::Today());
    for (const auto& l : e.lancamentos) {
        LinhaRevisao lr;
        lr.lancamento = l;
        lr.a_compensar = dia(l.data) > hoje;
        // The description as the entry will keep it (its column's width): so it is shown,
        // matched by the rules and named in messages, and a crafted file's description of
        // megabytes goes no further.
        // (The line's text kept where it fits: a long statement's review shares its texts.)
        std::string descricao = ajustar(l.descricao, 255);
        if (descricao.size() != l.descricao.size()) lr.lancamento.descricao = descricao;
        lr.texto_regra = std::move(descricao);
        r.linhas.push_back(std::move(lr));
    }
    return r;
}

// Lines already imported into this account, and a line whose key repeats one of the same
// file (a reader would number them apart).
void marcar_importadas(Sql& sql, Revisao& r) {
    std::vector<std::string> chaves;
    std::vector<const extrato::Lancamento*> linhas;
    chaves.reserve(r.linhas.size());
    linhas.reserve(r.linhas.size());
    for (const auto& lr : r.linhas) {
        chaves.push_back(chave_db(lr.lancamento.chave()));
        linhas.push_back(&lr.lancamento);
    }
    const auto ja = importadas(sql, r.conta, linhas);
    for (std::size_t i = 0; i < r.linhas.size(); ++i) {
        if (!ja[i]) continue;
        LinhaRevisao& lr = r.linhas[i];
        lr.acao = Acao::JaImportado;
        lr.casado = ja[i]->historico;
        lr.data_casada = vb::Date{static_cast<double>(ja[i]->data)};
        lr.valor_casado = de_centavos(ja[i]->valor);
    }
    // Keys of one bank share long beginnings: a hash, not an ordered set.
    std::unordered_set<std::string_view> vistas;
    vistas.reserve(chaves.size());
    for (std::size_t i = 0; i < r.linhas.size(); ++i)
        if (r.linhas[i].acao == Acao::Novo && !vistas.insert(chaves[i]).second) r.linhas[i].acao = Acao::JaImportado;
}

// The days of the lines still new; false when none is.
bool periodo_das_novas(const Revisao& r, std::int64_t& menor, std::int64_t& maior) {
    bool algum = false;
    for (const auto& lr : r.linhas) {
        if (lr.acao != Acao::Novo) continue;
        const std::int64_t d = dia(lr.lancamento.data);
        if (!algum || d < menor) menor = d;
        if (!algum || d > maior) maior = d;
        algum = true;
    }
    return algum;
}

// The review's own proposals (revisar adds those of the module above).
Revisao revisar_extrato(ado::Connection& c, std::int32_t conta, const extrato::Extrato& e) {
    Revisao r = linhas_do_extrato(conta, e);
    if (r.linhas.empty()) return r;
    Sql sql{c};
    marcar_importadas(sql, r);
    std::int64_t menor = 0, maior = 0;
    if (!periodo_das_novas(r, menor, maior)) return r;

    std::vector<std::int64_t> valores;
    valores.reserve(r.linhas.size());
    for (const auto& lr : r.linhas)
        if (lr.acao == Acao::Novo) valores.push_back(centavos(lr.lancamento.valor));
    Casamento casamento(sql, conta, menor, maior, tolerancia_dias(c), valores);
    Pareamento pareamento(sql, conta, menor, maior);
    // The category and contact of the new entries are proposed apart (aprendizado.h).
    for (LinhaRevisao& lr : r.linhas) {
        if (lr.acao != Acao::Novo) continue;
        if (casamento.casar(lr)) continue;
        // Money that has not moved yet is no side of a transfer that has.
        if (!lr.a_compensar && pareamento.parear(lr)) continue;
    }
    r.titular_provavel = pareamento.titular_provavel();
    r.linhas_do_titular = pareamento.linhas_do_provavel();
    return r;
}

}  // namespace

Revisao revisar(ado::Connection& c, std::int32_t conta, const extrato::Extrato& e) {
    Revisao r = revisar_extrato(c, conta, e);
    if (RevisarAlemDoExtrato) RevisarAlemDoExtrato(c, r);
    return r;
}

}  // namespace fintaro::importacao
