/*
 * Keeps the import rules in their tables and applies them to statement descriptions. Rules are
 * read with regras, then tested in memory by regra_serve or etiquetas_das_regras, which share one
 * matching test on folded text. salvar_regra and excluir_regra each write in a transaction and
 * record a result mark as its last step. nome_transferencia stands apart from the tables: it takes
 * a person's name out of the wording of a transfer.
 */
#include "fintaro/importacao/regras.h"

#include <set>

#include <map>

#include <algorithm>

#include "fintaro/etiquetas/etiquetas.h"
#include "fintaro/lixeira/lixeira.h"
#include "fintaro/startup/gravacao.h"
#include "platform/data/ado_error.h"

namespace fintaro::importacao {

using namespace detalhe;

namespace {

// Both texts must come already folded by dobrar, so that a caller testing many rules folds the
// description just once. An empty rule text is refused first, because starts_with and find both
// succeed on an empty string and the rule would fit every description.
bool casa_regra(const Regra& r, const std::string& regra_dobrada, const std::string& descricao_dobrada) {
    if (regra_dobrada.empty()) return false;
    return r.comeca_com ? descricao_dobrada.starts_with(regra_dobrada)
                        : descricao_dobrada.find(regra_dobrada) != std::string::npos;
}

}  // namespace

bool regra_serve(const Regra& r, std::string_view descricao) { return casa_regra(r, dobrar(r.texto), dobrar(descricao)); }

// The opening is recognised on the accent-free copy d, but the name is cut from descricao itself,
// so it keeps the spelling of the statement. No opening in the list is the beginning of another,
// so their order does not matter.
std::string nome_transferencia(const std::string& descricao) {
    const std::string d = sem_acentos(descricao);
    for (std::string_view inicio :
         {"pix enviado - ", "pix recebido - ", "transferencia enviada pelo pix - ", "transferencia recebida pelo pix - ",
          "transferencia enviada - ", "transferencia recebida - ", "ted enviada - ", "ted recebida - ",
          "doc enviado - ", "doc recebido - "}) {
        if (!d.starts_with(inicio)) continue;
        // The beginning has no other " - ": the name follows the first one of the description.
        std::string resto = descricao.substr(descricao.find(" - ") + 3);
        // "Pix enviado - ANA - BANCO X" leaves "ANA - BANCO X" in resto; the next " - " is at 3,
        // so the name is "ANA". With no further " - " the whole rest is the name.
        std::size_t fim = resto.find(" - ");
        if (fim != std::string::npos) resto.resize(fim);
        return ajustar(resto, 150);
    }
    if (d.starts_with("pix transf ")) {
        // "PIX TRANSF NOME 03/12": the words after the first two, less a day at the end.
        std::vector<std::string> p;
        // Splits on spaces, a run of them counting as one: b is where a word begins and e the
        // space after it, or npos at the last word, which ends the loop.
        std::size_t i = 0;
        while (i < descricao.size()) {
            const std::size_t b = descricao.find_first_not_of(' ', i);
            if (b == std::string::npos) break;
            const std::size_t e = descricao.find(' ', b);
            p.push_back(descricao.substr(b, e == std::string::npos ? std::string::npos : e - b));
            i = e == std::string::npos ? descricao.size() : e;
        }
        // A day is digits and slashes only, with at least one slash and four characters: "03/12"
        // and "3/12" pass, "3/1" stays in the name.
        auto dia = [](const std::string& w) {
            return w.size() >= 4 && w.find('/') != std::string::npos &&
                   w.find_first_not_of("0123456789/") == std::string::npos;
        };
        if (!p.empty() && dia(p.back())) p.pop_back();
        std::string nome;
        // Starts at 2 to skip "PIX" and "TRANSF". For "PIX TRANSF 03/12" the day is already gone,
        // p has two words and nothing is added.
        for (std::size_t k = 2; k < p.size(); ++k) nome += (nome.empty() ? "" : " ") + p[k];
        return ajustar(nome, 150);
    }
    return {};
}

std::vector<Regra> regras(ado::Connection& c, bool so_com_etiquetas) {
    Sql sql{c};
    std::vector<Regra> out;
    // A contact, category or account deleted since the rule was made is none: a line never gets it.
    auto rs = sql("SELECT g.C_CODREGRA, g.C_TEXTO, g.C_COMECA_COM, IFNULL(t.C_CODCON, 0), IFNULL(k.C_CODCAT, 0), "
                  "IFNULL(a.C_CODCTA, 0), g.C_ETIQUETAS FROM tbl_importacao_regras g LEFT JOIN tbl_contatos t ON t.C_CODCON = "
                  "g.C_CODCON LEFT JOIN tbl_categorias k ON k.C_CODCAT = g.C_CODCAT LEFT JOIN tbl_contas a ON "
                  "a.C_CODCTA = g.C_CODCTA" + std::string(so_com_etiquetas ? " WHERE g.C_ETIQUETAS <> ''" : "") +
                  " ORDER BY g.C_TEXTO, g.C_CODREGRA");
    // Fields are read by position, so a change to the SELECT list must be made here too.
    for (; !rs->EOF_(); rs->MoveNext()) {
        Regra g;
        g.codigo = static_cast<std::int32_t>(i64(rs->Fields(0).Value()));
        g.texto = rs->Fields(1).Value().to_string();
        g.comeca_com = i64(rs->Fields(2).Value()) != 0;
        g.contato = static_cast<std::int32_t>(i64(rs->Fields(3).Value()));
        g.categoria = static_cast<std::int32_t>(i64(rs->Fields(4).Value()));
        g.conta = static_cast<std::int32_t>(i64(rs->Fields(5).Value()));
        g.etiquetas = rs->Fields(6).Value().to_string();
        out.push_back(std::move(g));
    }
    // Tag-only callers leave before the second query, so partes is empty in their rules even where
    // a split is stored.
    if (so_com_etiquetas) return out;
    // The learnt splits, by rule; a part of a category deleted since makes the split none.
    std::map<std::int32_t, std::vector<Parte>> partes;
    // One lost category drops the whole split, not just that part: the remaining amounts would no
    // longer add up to what was learnt.
    std::set<std::int32_t> sem_categoria;
    auto ps = sql("SELECT p.C_CODREGRA, IFNULL(k.C_CODCAT, 0), p.C_VALOR, p.C_OBSERVACAO FROM tbl_importacao_regras_partes p "
                  "LEFT JOIN tbl_categorias k ON k.C_CODCAT = p.C_CODCAT ORDER BY p.C_CODREGRA, p.C_ORDEM");
    for (; !ps->EOF_(); ps->MoveNext()) {
        const auto regra = static_cast<std::int32_t>(i64(ps->Fields(0).Value()));
        const auto categoria = static_cast<std::int32_t>(i64(ps->Fields(1).Value()));
        if (categoria == 0) sem_categoria.insert(regra);
        partes[regra].push_back({categoria, ps->Fields(2).Value().to_currency(), ps->Fields(3).Value().to_string()});
    }
    for (Regra& g : out)
        if (auto it = partes.find(g.codigo); it != partes.end() && !sem_categoria.count(g.codigo)) g.partes = it->second;
    return out;
}

// Writes the rule's own row only: g.partes is not saved, and a split already stored stays as it
// was. The checks come before the transaction, so a refused rule opens none.
std::int32_t salvar_regra(ado::Connection& c, const Regra& g) {
    const std::string texto = ajustar(g.texto, 255);
    if (texto.empty()) recusar("Informe o texto da regra.");
    const etiquetas::Lista lidas = etiquetas::Ler(g.etiquetas);
    if (!lidas.erro.empty()) recusar(lidas.erro);
    // The tags are stored as rebuilt from the parsed names, not as typed, and the length limit
    // applies to that rebuilt text.
    const std::string nomes = etiquetas::Juntar(lidas.nomes);
    if (nomes.size() > 1000) recusar("As etiquetas da regra passam de 1000 caracteres.");
    if (!g.contato && !g.categoria && !g.conta && nomes.empty())
        recusar("Informe o contato, a categoria, a conta da transferência ou as etiquetas da regra.");
    Sql sql{c};
    try {
        // In a transaction of its own, for the mark a repeat after a lost link reads (a rule
        // added twice would be refused as one that exists).
        return em_transacao(c, [&] {
            std::int32_t codigo = g.codigo;
            if (codigo == 0) {
                sql("INSERT INTO tbl_importacao_regras (C_TEXTO, C_COMECA_COM, C_CODCON, C_CODCAT, C_CODCTA, C_ETIQUETAS) "
                    "VALUES (?, ?, ?, ?, ?, ?)",
                    {texto, g.comeca_com ? 1 : 0, chave_ou_nulo(g.contato), chave_ou_nulo(g.categoria),
                     chave_ou_nulo(g.conta), nomes});
                codigo = static_cast<std::int32_t>(sql.ultimo_id);
            } else {
                std::int64_t n = 0;
                sql("UPDATE tbl_importacao_regras SET C_TEXTO = ?, C_COMECA_COM = ?, C_CODCON = ?, C_CODCAT = ?, "
                    "C_CODCTA = ?, C_ETIQUETAS = ? WHERE C_CODREGRA = ?",
                    {texto, g.comeca_com ? 1 : 0, chave_ou_nulo(g.contato), chave_ou_nulo(g.categoria),
                     chave_ou_nulo(g.conta), nomes, codigo},
                    &n);
                // Zero rows can also mean that the values were already the same, since the server
                // may count only changed rows. The SELECT tells that case from a rule that is
                // gone, and only the latter is refused.
                if (n == 0 && sql("SELECT 1 FROM tbl_importacao_regras WHERE C_CODREGRA = ?", {codigo})->EOF_())
                    recusar("A regra foi excluída por outro usuário.");
            }
            MarcarResultado<std::int32_t>(codigo);
            return codigo;
        });
    } catch (const vb::Error& e) {
        // Only the duplicate key gets a message of its own; other errors go on to the caller
        // unchanged.
        if (ado::native_error_of(e) == ErroChaveDuplicada) recusar("Já existe uma regra com este texto.");
        throw;
    }
}

// The comma after each rule's tags keeps the last tag of one apart from the first of the next:
// "casa,luz" and "luz" become "casa,luz,luz,", which etiquetas::Ler then parses as one list.
std::vector<std::string> etiquetas_das_regras(const std::vector<Regra>& regras, std::string_view descricao) {
    std::string todas;
    const std::string d = dobrar(descricao);
    for (const Regra& r : regras)
        if (!r.etiquetas.empty() && casa_regra(r, dobrar(r.texto), d)) todas += r.etiquetas + ",";
    return etiquetas::Ler(todas).nomes;
}

void excluir_regra(ado::Connection& c, std::int32_t codigo) {
    Sql sql{c};
    em_transacao(c, [&] {
        // The bin brings the rule back with the split it learnt.
        lixeira::Item item(lixeira::Tipo::Cadastro, {}, std::nullopt, &c);
        // Rule and parts are both copied before the deletes, while their rows still exist, and in
        // the same transaction, so a failure does not leave the rule half removed.
        item.guardar_cadastro("tbl_importacao_regras", "C_CODREGRA", codigo);
        item.guardar("tbl_importacao_regras_partes", "C_CODREGRA = ?", {vb::Variant(codigo)});
        sql("DELETE FROM tbl_importacao_regras_partes WHERE C_CODREGRA = ?", {codigo});
        sql("DELETE FROM tbl_importacao_regras WHERE C_CODREGRA = ?", {codigo});
        MarcarResultado(Nada{});
        return true;
    });
}

}  // namespace fintaro::importacao
