#include "fintaro/importacao/regras.h"

#include <algorithm>

#include "fintaro/startup/gravacao.h"
#include "platform/data/ado_error.h"

namespace fintaro::importacao {

using namespace detalhe;

namespace {

bool casa_regra(const Regra& r, const std::string& regra_dobrada, const std::string& descricao_dobrada) {
    if (regra_dobrada.empty()) return false;
    return r.comeca_com ? descricao_dobrada.starts_with(regra_dobrada)
                        : descricao_dobrada.find(regra_dobrada) != std::string::npos;
}

}  // namespace

std::string nome_pix(const std::string& descricao) {
    const std::string d = dobrar(descricao);
    for (std::string_view inicio : {"pix enviado - ", "pix recebido - "}) {
        if (!d.starts_with(inicio)) continue;
        std::string resto = descricao.substr(inicio.size());
        std::size_t fim = resto.find(" - ");
        if (fim != std::string::npos) resto.resize(fim);
        return ajustar(resto, 150);
    }
    return {};
}

Aprendizado::Aprendizado(Sql& sql) : sql_(sql), regras_(regras(sql.c)) {
    for (const Regra& g : regras_) dobradas_.emplace_back(dobrar(g.texto), &g);
    std::stable_sort(dobradas_.begin(), dobradas_.end(),
                     [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
}

void Aprendizado::propor(LinhaRevisao& lr) {
    const std::string desc = dobrar(lr.lancamento.descricao);
    for (const auto& [texto, g] : dobradas_) {
        if (!casa_regra(*g, texto, desc)) continue;
        lr.regra = g->codigo;
        lr.contato = g->contato;
        lr.categoria = g->categoria;
        break;
    }
    if (lr.contato != 0) return;
    std::string nome = nome_pix(lr.lancamento.descricao);
    if (nome.empty()) return;
    if (!contatos_lidos_) {
        auto rc = sql_("SELECT C_CODCON, C_NOME FROM tbl_contatos ORDER BY C_CODCON");
        for (; !rc->EOF_(); rc->MoveNext())
            contatos_.emplace(dobrar(ajustar(rc->Fields(1).Value().to_string(), 150)),
                              static_cast<std::int32_t>(i64(rc->Fields(0).Value())));
        contatos_lidos_ = true;
    }
    auto it = contatos_.find(dobrar(nome));
    if (it != contatos_.end()) lr.contato = it->second;
    else lr.contato_novo = nome;
}

std::vector<Regra> regras(ado::Connection& c) {
    Sql sql{c};
    std::vector<Regra> out;
    // A contact or category deleted since the rule was made is none: a line never gets it.
    auto rs = sql("SELECT g.C_CODREGRA, g.C_TEXTO, g.C_COMECA_COM, IFNULL(t.C_CODCON, 0), IFNULL(k.C_CODCAT, 0) FROM "
                  "tbl_importacao_regras g LEFT JOIN tbl_contatos t ON t.C_CODCON = g.C_CODCON LEFT JOIN "
                  "tbl_categorias k ON k.C_CODCAT = g.C_CODCAT ORDER BY g.C_TEXTO, g.C_CODREGRA");
    for (; !rs->EOF_(); rs->MoveNext()) {
        Regra g;
        g.codigo = static_cast<std::int32_t>(i64(rs->Fields(0).Value()));
        g.texto = rs->Fields(1).Value().to_string();
        g.comeca_com = i64(rs->Fields(2).Value()) != 0;
        g.contato = static_cast<std::int32_t>(i64(rs->Fields(3).Value()));
        g.categoria = static_cast<std::int32_t>(i64(rs->Fields(4).Value()));
        out.push_back(std::move(g));
    }
    return out;
}

std::int32_t salvar_regra(ado::Connection& c, const Regra& g) {
    const std::string texto = ajustar(g.texto, 255);
    if (texto.empty()) recusar("Informe o texto da regra.");
    if (!g.contato && !g.categoria) recusar("Informe o contato ou a categoria da regra.");
    Sql sql{c};
    try {
        // In a transaction of its own, for the mark a repeat after a lost link reads (a rule
        // added twice would be refused as one that exists).
        return em_transacao(c, [&] {
            std::int32_t codigo = g.codigo;
            if (codigo == 0) {
                sql("INSERT INTO tbl_importacao_regras (C_TEXTO, C_COMECA_COM, C_CODCON, C_CODCAT) VALUES (?, ?, ?, ?)",
                    {texto, g.comeca_com ? 1 : 0, chave_ou_nulo(g.contato), chave_ou_nulo(g.categoria)});
                codigo = static_cast<std::int32_t>(sql.ultimo_id);
            } else {
                std::int64_t n = 0;
                sql("UPDATE tbl_importacao_regras SET C_TEXTO = ?, C_COMECA_COM = ?, C_CODCON = ?, C_CODCAT = ? WHERE "
                    "C_CODREGRA = ?",
                    {texto, g.comeca_com ? 1 : 0, chave_ou_nulo(g.contato), chave_ou_nulo(g.categoria), codigo}, &n);
                if (n == 0 && sql("SELECT 1 FROM tbl_importacao_regras WHERE C_CODREGRA = ?", {codigo})->EOF_())
                    recusar("A regra foi excluída por outro usuário.");
            }
            MarcarGravacao(std::to_string(codigo));
            return codigo;
        });
    } catch (const vb::Error& e) {
        if (ado::native_error_of(e) == ErroChaveDuplicada) recusar("Já existe uma regra com este texto.");
        throw;
    }
}

void excluir_regra(ado::Connection& c, std::int32_t codigo) {
    Sql sql{c};
    em_transacao(c, [&] {
        sql("DELETE FROM tbl_importacao_regras WHERE C_CODREGRA = ?", {codigo});
        MarcarGravacao("1");
        return true;
    });
}

}  // namespace fintaro::importacao
