/*
 * Reads the entries of a period that touch the chosen accounts into one Livro of plain values. Ler
 * does the database work in a fixed order: the account names, the chosen accounts, the category
 * paths, the rows, and last the parts, which are hung on rows already read. The Linha methods then
 * turn a stored amount into its effect on one account, and the Livro methods pick accounts and
 * rows out of the filled value. Those picks are pointers into the book's own vectors, so they hold
 * only while the book lives and its vectors do not change.
 */
#include "fintaro/exportacao/livro.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <unordered_map>

#include "fintaro/entries/lancamentos.h"
#include "fintaro/entries/sql_lancamentos.h"
#include "fintaro/startup/categorias.h"
#include "platform/data/recordset.h"

namespace fintaro::exportacao {

namespace {

// Null and empty become 0, which the code below takes as no key: a category's chain ends at 0 and
// an entry's category must be above 0.
std::int32_t inteiro(const vb::Variant& v) { return v.is_null() || v.is_empty() ? 0 : v.to_int32(); }
std::string texto(const vb::Variant& v) { return v.is_null() || v.is_empty() ? std::string() : v.to_string(); }

// Every category's path by key; a chain that leaves the books or comes back on itself stops
// there, so books written by hand still end.
std::unordered_map<std::int32_t, std::vector<std::string>> caminhos() {
    // The map below points into this list, so the list must stay alive and unchanged until the
    // paths are built.
    const std::vector<categorias::Categoria> lista = categorias::Ler();
    std::unordered_map<std::int32_t, const categorias::Categoria*> por_codigo;
    for (const auto& c : lista) por_codigo.emplace(c.codigo, &c);
    std::unordered_map<std::int32_t, std::vector<std::string>> r;
    for (const auto& c : lista) {
        std::vector<std::string> nomes;
        std::set<std::int32_t> vistos;
        // Climbs from the category to its top level. With 3 "Luz" under 1 "Casa", k goes 3, 1, 0
        // and nomes holds Luz, Casa, which the reverse below turns into Casa, Luz. A category that
        // is its own parent fails the second insert and keeps its name once.
        for (std::int32_t k = c.codigo; k != 0 && vistos.insert(k).second;) {
            auto it = por_codigo.find(k);
            if (it == por_codigo.end()) break;
            nomes.push_back(it->second->nome);
            k = it->second->pai;
        }
        std::reverse(nomes.begin(), nomes.end());
        r.emplace(c.codigo, std::move(nomes));
    }
    return r;
}

// One placeholder per account, so three accounts give "?,?,?". An empty list would leave "IN ()",
// which is why Ler returns before using it.
std::string lista_de(const std::vector<std::int32_t>& contas) {
    std::string s;
    for (std::size_t i = 0; i < contas.size(); ++i) s += i == 0 ? "?" : ",?";
    return s;
}

}  // namespace

bool Linha::transferencia() const { return tipo == TipoTransferencia; }

vb::Currency Linha::na_conta(std::int32_t c) const { return na_conta(c, valor); }

// An expense stored as 50.00 gives -50.00 in its account, and a part of it stored as -5.00 gives
// 5.00, since only the sign is turned. A transfer of 300.00 from account 2 to account 4 gives
// -300.00 for 2, 300.00 for 4 and zero for the rest.
vb::Currency Linha::na_conta(std::int32_t c, vb::Currency v) const {
    const vb::Currency menos{-v.scaled};
    if (transferencia()) {
        // Must come before the two tests below: with one account on both sides, the origin's test
        // alone would take the amount out and never bring it back.
        if (c == conta && c == conta_destino) return {};
        if (c == conta) return menos;
        if (c == conta_destino) return v;
        return {};
    }
    if (c != conta) return {};
    return tipo == TipoDespesa ? menos : v;
}

std::vector<Parte> Linha::por_categoria() const {
    // An unsplit row becomes a single part with the whole amount and no note, so callers loop over
    // both kinds of row alike.
    if (!partes.empty()) return partes;
    return {Parte{categoria, valor, {}}};
}

const Conta* Livro::conta(std::int32_t codigo) const {
    for (const Conta& c : contas)
        if (c.codigo == codigo) return &c;
    // An account that was not chosen gives null, even when its name is in nomes.
    return nullptr;
}

std::vector<const Linha*> Livro::da_conta(std::int32_t c) const {
    std::vector<const Linha*> r;
    // A transfer between two chosen accounts is listed under each of them; one with the same
    // account on both sides is listed once.
    for (const Linha& l : linhas)
        if (l.conta == c || (l.transferencia() && l.conta_destino == c)) r.push_back(&l);
    return r;
}

Livro Ler(vb::Date inicio, vb::Date fim, const std::vector<std::int32_t>& contas) {
    Livro livro;
    livro.inicio = inicio;
    livro.fim = fim;
    for (auto rs = Executar("SELECT C_CODCTA, C_NOME FROM tbl_contas", {}); !rs->EOF_(); rs->MoveNext())
        livro.nomes[inteiro(rs->Fields(0).Value())] = texto(rs->Fields(1).Value());
    // With no account chosen the book still carries its period and the names, but no accounts or
    // rows.
    if (contas.empty()) return livro;

    std::vector<vb::Variant> chaves;
    for (std::int32_t c : contas) chaves.emplace_back(c);
    {
        auto rs = Executar("SELECT c.C_CODCTA, c.C_NOME, c.C_AGENCIA, c.C_CONTA_CARTAO, b.C_NOME, "
                           "(SELECT COUNT(*) FROM tbl_cartoes k WHERE k.C_CODCTA = c.C_CODCTA) FROM tbl_contas c "
                           "LEFT JOIN tbl_bancos b ON b.C_CODBAN = c.C_CODBAN WHERE c.C_CODCTA IN (" +
                               lista_de(contas) + ") ORDER BY c.C_NOME, c.C_CODCTA",
                           chaves);
        for (; !rs->EOF_(); rs->MoveNext()) {
            Conta c;
            c.codigo = inteiro(rs->Fields(0).Value());
            c.nome = texto(rs->Fields(1).Value());
            c.agencia = texto(rs->Fields(2).Value());
            c.numero = texto(rs->Fields(3).Value());
            c.banco = texto(rs->Fields(4).Value());
            c.cartao = inteiro(rs->Fields(5).Value()) > 0;
            livro.contas.push_back(std::move(c));
        }
    }

    const auto paths = caminhos();
    // The values follow the order of the placeholders in onde: two dates, the keys for the origin,
    // the keys again for the destination. Three accounts make 2 + 3 + 3 = 8 values.
    std::vector<vb::Variant> valores{vb::Variant(inicio), vb::Variant(fim)};
    valores.insert(valores.end(), chaves.begin(), chaves.end());
    valores.insert(valores.end(), chaves.begin(), chaves.end());
    // The rows' condition, bound once for the rows and once for their parts.
    const std::string onde = "p.C_DATA BETWEEN ? AND ? AND (f.C_CODCTA IN (" + lista_de(contas) +
                             ") OR (f.C_TIPO = 2 AND f.C_CODCTA_DEST IN (" + lista_de(contas) + ")))";
    auto rs = Executar(
        "SELECT f.C_CODFIN, p.C_CODFIN_COMP, f.C_TIPO, p.C_DATA, f.C_CODCTA, f.C_CODCTA_DEST, p.C_NUMERO_DOCUMENTO, "
        "p.C_HISTORICO, o.C_NOME, f.C_CODCAT, p.C_VALOR, p.C_CONCLUIDO FROM tbl_financeiro f "
        "JOIN tbl_financeiro_comp p ON p.C_CODFIN = f.C_CODFIN LEFT JOIN tbl_contatos o ON o.C_CODCON = f.C_CODCON "
        "WHERE " + onde + " ORDER BY p.C_DATA, f.C_CODFIN, p.C_CODFIN_COMP",
        valores);
    for (; !rs->EOF_(); rs->MoveNext()) {
        Linha l;
        l.lancamento = inteiro(rs->Fields(0).Value());
        l.parcela = inteiro(rs->Fields(1).Value());
        l.tipo = inteiro(rs->Fields(2).Value());
        l.data = rs->Fields(3).Value().to_date();
        l.conta = inteiro(rs->Fields(4).Value());
        l.conta_destino = l.tipo == TipoTransferencia ? inteiro(rs->Fields(5).Value()) : 0;
        l.documento = texto(rs->Fields(6).Value());
        l.historico = texto(rs->Fields(7).Value());
        l.contato = texto(rs->Fields(8).Value());
        if (const std::int32_t cat = inteiro(rs->Fields(9).Value()); cat > 0 && l.tipo != TipoTransferencia) {
            auto it = paths.find(cat);
            if (it != paths.end()) l.categoria = it->second;
        }
        const vb::Variant v = rs->Fields(10).Value();
        l.valor = v.is_null() ? vb::Currency{} : v.to_currency();
        l.concluido = inteiro(rs->Fields(11).Value()) != 0;
        livro.linhas.push_back(std::move(l));
    }

    // A transfer moves no money of a category: parts are read for income and expenses only.
    std::unordered_map<std::int32_t, Linha*> por_parcela;
    // The pointers are taken after the last push_back, because a growing vector moves its rows and
    // would leave them dangling.
    for (Linha& l : livro.linhas)
        if (!l.transferencia()) por_parcela.emplace(l.parcela, &l);
    auto ps = Executar("SELECT x.C_CODFIN_COMP, x.C_CODCAT, x.C_VALOR, x.C_OBSERVACAO FROM tbl_financeiro_partes x "
                       "JOIN tbl_financeiro_comp p ON p.C_CODFIN_COMP = x.C_CODFIN_COMP JOIN tbl_financeiro f ON "
                       "f.C_CODFIN = p.C_CODFIN WHERE " + onde + " ORDER BY x.C_CODFIN_COMP, x.C_ORDEM",
                       valores);
    for (; !ps->EOF_(); ps->MoveNext()) {
        auto it = por_parcela.find(inteiro(ps->Fields(0).Value()));
        // The query also returns parts stored under a transfer; these find no row here and are
        // dropped.
        if (it == por_parcela.end()) continue;
        Parte parte;
        // A part whose category is unknown keeps an empty path instead of being skipped, so its
        // amount still counts in the row.
        if (auto c = paths.find(inteiro(ps->Fields(1).Value())); c != paths.end()) parte.categoria = c->second;
        const vb::Variant v = ps->Fields(2).Value();
        parte.valor = v.is_null() ? vb::Currency{} : v.to_currency();
        parte.observacao = texto(ps->Fields(3).Value());
        it->second->partes.push_back(std::move(parte));
    }
    return livro;
}

std::string DataBr(vb::Date d) { return TextoDeData(d); }

std::string Caminho(const std::vector<std::string>& nomes, const char* separador) {
    std::string s;
    // The separator goes in only once there is text: Casa and Luz with ": " give "Casa: Luz", and
    // an empty path gives an empty string.
    for (const std::string& n : nomes) s += (s.empty() ? "" : separador) + n;
    return s;
}

}  // namespace fintaro::exportacao
