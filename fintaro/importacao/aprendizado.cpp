/*
 * Works out, for each line of a bank statement, the category, contact and split it probably
 * deserves, and later carries a person's choice on one line to the others of the same shop. ler
 * gathers the rules, contacts and earlier entries once; propor_linhas turns them into one Proposta
 * per line, at the same index. A rule is asked first, then the shop's earlier entries, then the
 * contacts' names, each filling just what is still empty. escolher edits those proposals in place,
 * so it needs them as propor made them; tomar_proposta copies one into a review line and motivo
 * tells its reasons.
 */
#include "fintaro/importacao/aprendizado.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "fintaro/importacao/apoio.h"
#include "platform/base/datetime.h"
#include "platform/data/command.h"
#include "platform/data/connection.h"
#include "platform/data/recordset.h"

namespace fintaro::importacao {

namespace {

// Drops the time of day: 46000.75 gives 46000, so two moments of one day compare equal.
std::int64_t dia(vb::Date d) { return static_cast<std::int64_t>(std::floor(d.serial)); }

// The zero-padded text is bound to the query's date range in ler. The ten characters of a
// four-digit year and the terminator fit in the buffer.
std::string data_sql(std::int64_t serial) {
    int a = 0, m = 0, d = 0;
    vb::civil_from_days(serial, a, m, d);
    char b[16];
    std::snprintf(b, sizeof b, "%04d-%02d-%02d", a, m, d);
    return b;
}

// Null and empty both become 0, which the code below reads as "no key".
std::int32_t i32(const vb::Variant& v) { return v.is_null() || v.is_empty() ? 0 : v.to_int32(); }

// A text of blanks alone returns early: substr from npos would throw. Past that check a last
// non-blank character must exist, so the length is always at least 1.
std::string aparado(std::string_view s) {
    const std::size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string_view::npos) return {};
    return std::string(s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1));
}

// A rule as lines are matched against it: its text folded both ways.
struct RegraPronta {
    // Points into the caller's Conhecimento, which must outlive this object. It stays null for the
    // rules escolher builds on the fly, which are matched by their texts alone.
    const Regra* regra = nullptr;
    std::string chave;  // chave_texto: looked for in the line's shop
    std::string crua;   // dobrar: looked for in the whole description
    bool comeca_com = false;
};

// Leaves `regra` unset; propor_linhas fills it in afterwards. Either text may come out empty, and
// whoever matches with it has to allow for that.
RegraPronta preparar(std::string_view texto, bool comeca_com) {
    RegraPronta r;
    r.chave = chave_texto(texto);
    r.crua = dobrar(aparado(texto));
    r.comeca_com = comeca_com;
    return r;
}

// Whether the rule takes a line of this shop and description; the one test the proposal and
// the carrying of a choice share.
bool casa(const RegraPronta& r, const Loja& loja, std::string_view dobrada) {
    // The key must end at a word's end: key "padaria" takes the shop "padaria sol" but not
    // "padariasol". The size comparison comes first so that the character after the key is read
    // only when there is one.
    if (r.comeca_com) {
        if (!r.chave.empty() && loja.chave.starts_with(r.chave) &&
            (loja.chave.size() == r.chave.size() || loja.chave[r.chave.size()] == ' '))
            return true;
        // This second test has no word boundary, so a description starting "padariasol" does pass
        // for "padaria". The empty check matters: every text starts with an empty one, and such a
        // rule would take every line.
        return !r.crua.empty() && dobrada.starts_with(r.crua);
    }
    // The folded text may stand anywhere in the description, even inside a word. An empty text is
    // found at position 0 of anything, hence the check before the search.
    return contem_palavras(loja.chave, r.chave) || (!r.crua.empty() && dobrada.find(r.crua) != std::string_view::npos);
}

// The votes of the earlier entries of one shop in one direction for one field.
struct Voto {
    // How many entries voted for the code, and the latest day among them, which settles ties.
    int vezes = 0;
    std::int64_t ultimo = 0;
};
struct Votos {
    // Each vote in da_conta, the account being imported, is also counted in todas, which covers
    // every account.
    std::map<std::int32_t, Voto> da_conta, todas;
};

// A code's first vote creates its record at zero. The maximum makes the result independent of the
// order in which the entries come.
void votar(std::map<std::int32_t, Voto>& m, std::int32_t codigo, std::int64_t d) {
    Voto& v = m[codigo];
    ++v.vezes;
    v.ultimo = std::max(v.ultimo, d);
}

// The most voted, the latest among equals, the lowest code among those: 0 when none.
std::pair<std::int32_t, int> vencedor(const std::map<std::int32_t, Voto>& m) {
    // The map runs through its codes in ascending order and a later one must be strictly better,
    // so a full tie stays with the lowest code. With 3 votes each, code 9 last seen on day 46010
    // beats code 7 last seen on day 46000. Callers vote only for codes other than 0, so 0 is free
    // to mean none.
    std::int32_t melhor = 0;
    const Voto* v = nullptr;
    for (const auto& [codigo, voto] : m) {
        if (!v || voto.vezes > v->vezes || (voto.vezes == v->vezes && voto.ultimo > v->ultimo)) {
            melhor = codigo;
            v = &voto;
        }
    }
    return {melhor, v ? v->vezes : 0};
}

// The account's own habit comes first, however small: one vote there beats ten from other
// accounts. The count returned is then the account's, not the total.
std::pair<std::int32_t, int> vencedor(const Votos& vs) {
    return vs.da_conta.empty() ? vencedor(vs.todas) : vencedor(vs.da_conta);
}

// What one shop's entries in one direction say. The set holds the entry keys already counted,
// because the query returns a row per component and an entry with three of them should vote once.
struct Lembranca {
    Votos categorias, contatos;
    std::unordered_set<std::int32_t> lancamentos;  // already counted
};

// Money in and money out are remembered apart, so a refund from a shop doesn't vote on its
// purchases: "padaria" gives "padaria\n-" going out and "padaria\n+" coming in.
std::string chave_lembranca(const std::string& loja, bool saida) { return loja + (saida ? "\n-" : "\n+"); }

}  // namespace

namespace {

// These two overloads let the templates below work on either kind of line. They return references,
// and the string_view keys in propor_linhas depend on that: a copy would leave them dangling.
const extrato::Lancamento& lancamento(const extrato::Lancamento& l) { return l; }
const extrato::Lancamento& lancamento(const LinhaRevisao& l) { return l.lancamento; }

// The rules, the contacts and the earlier entries within reach of the lines' days; `linhas`
// empty reads no entries.
template <class Linha>
Conhecimento ler(ado::Connection& c, const std::vector<Linha>& linhas, const OpcoesAprendizado& o) {
    // Rules and contacts are loaded before the early return, so they are there even when no
    // entries are read. A limit of zero or less turns the history off.
    Conhecimento k;
    k.regras = regras(c);
    k.contatos = ler_contatos(c);
    if (linhas.empty() || o.limite <= 0) return k;
    // The lines may come in any order, so the whole list is searched for its first and last day.
    std::int64_t menor = dia(lancamento(linhas.front()).data), maior = menor;
    for (const auto& linha : linhas) {
        const std::int64_t d = dia(lancamento(linha).data);
        menor = std::min(menor, d);
        maior = std::max(maior, d);
    }
    // The entries' category and contact only while they exist: one deleted since proposes nothing.
    detalhe::Sql sql{c};
    // Newest rows come first, so the limit drops the oldest. A deleted category or contact comes
    // back as 0 through the outer joins. The day is counted from 1899-12-30 to be a serial like
    // those dia gives.
    const std::string texto =
        "SELECT c.C_HISTORICO, f.C_TIPO, f.C_CODFIN, f.C_CODCTA, IFNULL(g.C_CODCAT, 0), IFNULL(t.C_CODCON, 0), "
        "DATEDIFF(c.C_DATA, '1899-12-30') FROM tbl_financeiro_comp c JOIN tbl_financeiro f ON f.C_CODFIN = c.C_CODFIN "
        "LEFT JOIN tbl_categorias g ON g.C_CODCAT = f.C_CODCAT LEFT JOIN tbl_contatos t ON t.C_CODCON = f.C_CODCON "
        "WHERE c.C_DATA BETWEEN ? AND ? AND f.C_TIPO IN (0, 1) AND (f.C_CODCAT IS NOT NULL OR f.C_CODCON IS NOT NULL) "
        "ORDER BY c.C_DATA DESC, c.C_CODFIN_COMP DESC LIMIT ?";
    // In the order of the markers. The range goes past the last line by 31 days: lines ending on
    // 20 March read entries up to 20 April.
    const std::vector<vb::Variant> valores{data_sql(menor - o.dias_antes), data_sql(maior + 31), o.limite};
    auto rs = sql(texto, valores);
    // A recordset may report -1 when it doesn't know its count; cast to an unsigned size, that
    // would ask for an impossible amount of memory.
    k.anteriores.reserve(static_cast<std::size_t>(rs->RecordCount() > 0 ? rs->RecordCount() : 0));
    for (; !rs->EOF_(); rs->MoveNext()) {
        Anterior a;
        a.historico = rs->Fields(0).Value().to_string();
        a.saida = i32(rs->Fields(1).Value()) == 1;
        a.lancamento = i32(rs->Fields(2).Value());
        a.conta = i32(rs->Fields(3).Value());
        a.categoria = i32(rs->Fields(4).Value());
        a.contato = i32(rs->Fields(5).Value());
        a.dia = i32(rs->Fields(6).Value());
        // The query tests the keys stored in the entry, while these come from the joined tables,
        // so both can be 0 here. Such an entry has nothing to vote for.
        if (a.categoria || a.contato) k.anteriores.push_back(std::move(a));
    }
    return k;
}

// The proposals of the lines, read where they are (a review's lines are not copied for it).
template <class Linha>
std::vector<Proposta> propor_linhas(const Conhecimento& k, std::int32_t conta, const std::vector<Linha>& ls) {
    // Sized once and never grown, so the references and indexes into it used below stay valid.
    std::vector<Proposta> out(ls.size());
    // Each description worked once: a statement repeats its shops. The descriptions are the
    // lines' own, which outlive this.
    std::unordered_map<std::string_view, std::size_t> primeira;
    primeira.reserve(ls.size());
    for (std::size_t i = 0; i < ls.size(); ++i) {
        const extrato::Lancamento& l = lancamento(ls[i]);
        Proposta& p = out[i];
        // Set before the descriptions are shared, since two lines with the same wording can go
        // opposite ways. An amount of zero counts as money in.
        p.saida = l.valor.scaled < 0;
        // Maps a description to the first line that has it. That line has a lower index, so its
        // shop and folded text are already worked out when a repeat copies them.
        auto [it, nova] = primeira.try_emplace(l.descricao.vista(), i);
        if (!nova) {
            p.loja = out[it->second].loja;
            p.dobrada = out[it->second].dobrada;
            continue;
        }
        p.loja = loja(l.descricao);
        p.dobrada = dobrar(l.descricao);
    }

    // The rules, the most particular first (the longest text), the first made among equals.
    std::vector<RegraPronta> rs;
    for (const Regra& g : k.regras) {
        // A rule with nothing to give is left out; otherwise it could match first and hide a
        // shorter rule that does give something.
        if (!g.contato && !g.categoria && g.partes.empty()) continue;
        RegraPronta r = preparar(g.texto, g.comeca_com);
        if (r.chave.empty() && r.crua.empty()) continue;
        // Points at the element in k.regras, not at a copy, so it survives the sort and the moves
        // of this vector.
        r.regra = &g;
        rs.push_back(std::move(r));
    }
    // The search below stops at the first match, so this order is the precedence: "padaria sol" is
    // tried before "padaria". Length is in bytes of the folded text, where an accented letter
    // counts as two.
    std::stable_sort(rs.begin(), rs.end(), [](const RegraPronta& a, const RegraPronta& b) {
        if (a.crua.size() != b.crua.size()) return a.crua.size() > b.crua.size();
        return a.regra->codigo < b.regra->codigo;
    });

    // The earlier entries of the file's shops.
    std::unordered_map<std::string, Lembranca> lembrancas;
    // Not of lines that name no shop: "PIX RECEBIDO" is every payer's.
    for (const Proposta& p : out)
        if (!p.loja.sem_loja) lembrancas.try_emplace(chave_lembranca(p.loja.chave, p.saida));
    {
        // An empty value marks a description that names no shop, so its repeats are skipped too
        // without being worked out again.
        std::unordered_map<std::string, std::string> lojas;  // historico -> shop key
        for (const Anterior& a : k.anteriores) {
            auto [it, nova] = lojas.try_emplace(a.historico);
            if (nova) {
                Loja l = loja(a.historico);
                if (!l.sem_loja) it->second = std::move(l.chave);
            }
            if (it->second.empty()) continue;
            // Looked up, not created: entries of shops absent from these lines are ignored. The
            // entry is marked as counted only once its shop is found, and separately for each
            // shop.
            auto l = lembrancas.find(chave_lembranca(it->second, a.saida));
            if (l == lembrancas.end() || !l->second.lancamentos.insert(a.lancamento).second) continue;
            if (a.categoria) {
                // Category and contact are voted on independently; an entry with just one of them
                // still votes for that one.
                votar(l->second.categorias.todas, a.categoria, a.dia);
                if (a.conta == conta) votar(l->second.categorias.da_conta, a.categoria, a.dia);
            }
            if (a.contato) {
                votar(l->second.contatos.todas, a.contato, a.dia);
                if (a.conta == conta) votar(l->second.contatos.da_conta, a.contato, a.dia);
            }
        }
    }

    const IndiceContatos indice(k.contatos);
    // A name no contact has may still be a registered party's way of being written: the
    // earlier entries of that direction whose description holds it (a salary line "SALARIO"
    // and the earlier salaries, typed with their employer) say whose it is. Their descriptions'
    // keys are made once, when a line first needs them.
    std::vector<std::string> chaves_anteriores;
    // Returns {0, 0} when nothing matches. Votes are counted as for shops: one per entry, the
    // account's own preferred.
    const auto contato_dos_anteriores = [&](const std::string& nome, bool saida) {
        if (chaves_anteriores.empty() && !k.anteriores.empty()) {
            chaves_anteriores.reserve(k.anteriores.size());
            // Entries without a contact get an empty key rather than being left out, so that index
            // j means the same entry in both lists.
            for (const Anterior& a : k.anteriores) chaves_anteriores.push_back(a.contato ? chave_texto(a.historico) : "");
        }
        const std::string n = chave_texto(nome);
        Votos votos;
        std::unordered_set<std::int32_t> contados;
        // A name with no key left ends the loop at once and gets no votes.
        for (std::size_t j = 0; j < k.anteriores.size() && !n.empty(); ++j) {
            const Anterior& a = k.anteriores[j];
            // The insertion must stay last: an entry is marked as counted only by a row that
            // passed the other tests, so a row that fails doesn't use up the vote of another row
            // of the same entry.
            if (!a.contato || a.saida != saida || !contem_palavras(chaves_anteriores[j], n) ||
                !contados.insert(a.lancamento).second)
                continue;
            votar(votos.todas, a.contato, a.dia);
            if (a.conta == conta) votar(votos.da_conta, a.contato, a.dia);
        }
        return vencedor(votos);
    };
    // The match depends only on the description, so repeats share it. The pointers go into `rs`,
    // which must not change from here on.
    std::unordered_map<std::string_view, const RegraPronta*> regra_de;  // description -> rule
    regra_de.reserve(primeira.size());
    for (std::size_t i = 0; i < ls.size(); ++i) {
        Proposta& p = out[i];
        // A null kept here means "no rule takes it", so repeats of an unmatched description don't
        // go through the rules again.
        auto [it, nova] = regra_de.try_emplace(lancamento(ls[i]).descricao.vista(), nullptr);
        if (nova)
            for (const RegraPronta& r : rs)
                if (casa(r, p.loja, p.dobrada)) {
                    it->second = &r;
                    break;
                }
        // A rule may give only some of the fields. Those it leaves at 0 remain open to the earlier
        // entries and the names further down.
        if (const RegraPronta* r = it->second) {
            p.regra = r->regra->codigo;
            p.regra_texto = r->regra->texto;
            p.regra_comeca_com = r->regra->comeca_com;
            if (r->regra->categoria) {
                p.categoria = r->regra->categoria;
                p.origem_categoria = Origem::Regra;
            }
            if (r->regra->contato) {
                p.contato = r->regra->contato;
                p.origem_contato = Origem::Regra;
            }
            // The split the shop learnt, told again for this line's amount to the cent.
            const vb::Currency valor = lancamento(ls[i]).valor;
            if (!r->regra->partes.empty())
                if (auto partes = PartesProporcionais(r->regra->partes, vb::Currency::from_scaled(
                                                                            valor.scaled < 0 ? -valor.scaled : valor.scaled))) {
                    p.partes = std::move(*partes);
                    p.origem_partes = Origem::Regra;
                }
        }
        if (!p.loja.sem_loja) {
            // at() can't fail: the loop that prepared the map used this same key for every line
            // that names a shop, and neither the key nor the direction has changed since.
            const Lembranca& l = lembrancas.at(chave_lembranca(p.loja.chave, p.saida));
            if (!p.categoria) {
                const auto [categoria, vezes] = vencedor(l.categorias);
                if (categoria) {
                    p.categoria = categoria;
                    p.origem_categoria = Origem::Lancamentos;
                    p.lancamentos = vezes;
                }
            }
            if (!p.contato) {
                const auto [contato, vezes] = vencedor(l.contatos);
                if (contato) {
                    p.contato = contato;
                    p.origem_contato = Origem::Lancamentos;
                    // One count serves both fields, and the category's is kept when there is one.
                    if (!p.lancamentos) p.lancamentos = vezes;
                }
            }
        }
        // The name is tried only when neither a rule nor the shop's entries gave a contact.
        if (!p.contato && !p.loja.nome.empty()) {
            const IndiceContatos::Achado a = indice.procurar(p.loja.nome);
            if (a.codigo) {
                p.contato = a.codigo;
                p.origem_contato = Origem::Nome;
            } else if (a.candidatos == 0) {
                // Reached only when no contact resembles the name. With several candidates and no
                // clear one, the line is left without a contact and no new one is suggested, which
                // avoids adding a duplicate.
                if (const auto [contato, vezes] = contato_dos_anteriores(p.loja.nome, p.saida); contato) {
                    p.contato = contato;
                    p.origem_contato = Origem::Lancamentos;
                    if (!p.lancamentos) p.lancamentos = vezes;
                } else {
                    // Only a suggestion: criar_contato isn't set here and waits for a choice in
                    // escolher.
                    p.contato_novo = p.loja.nome;
                }
            }
        }
    }
    return out;
}

}  // namespace

Conhecimento ler_conhecimento(ado::Connection& c, const std::vector<extrato::Lancamento>& linhas,
                              const OpcoesAprendizado& o) {
    return ler(c, linhas, o);
}

std::vector<Proposta> propor(const Conhecimento& k, std::int32_t conta, const std::vector<extrato::Lancamento>& linhas) {
    return propor_linhas(k, conta, linhas);
}

// Reads just the statement entry inside each review line; categories or contacts already set on
// the line don't affect the result.
std::vector<Proposta> propor(const Conhecimento& k, std::int32_t conta, const std::vector<LinhaRevisao>& linhas) {
    return propor_linhas(k, conta, linhas);
}

std::vector<Proposta> propor(ado::Connection& c, std::int32_t conta, const std::vector<extrato::Lancamento>& linhas,
                             const OpcoesAprendizado& o) {
    // The knowledge is a temporary that lives until the call returns. The proposals hold copies of
    // the rule's texts and keys, so nothing in them points back into it.
    return propor_linhas(ler(c, linhas, o), conta, linhas);
}

std::vector<Proposta> propor(ado::Connection& c, std::int32_t conta, const std::vector<LinhaRevisao>& linhas,
                             const OpcoesAprendizado& o) {
    return propor_linhas(ler(c, linhas, o), conta, linhas);
}

// Returns the indexes touched: the chosen lines first, in the order given, then those the choice
// was carried to, ascending. An empty `aceita` accepts every line; otherwise it guards the carried
// lines as well as the chosen ones.
std::vector<std::size_t> escolher(std::vector<Proposta>& ps, const std::vector<std::size_t>& linhas, const Escolha& e,
                                  const std::function<bool(std::size_t)>& aceita) {
    std::vector<std::size_t> mudadas;
    std::vector<bool> escolhida(ps.size(), false);
    const auto aceitar = [&](std::size_t i) { return i < ps.size() && (!aceita || aceita(i)); };
    for (std::size_t i : linhas) {
        // The range is checked before escolhida is read. Repeated and out-of-range indexes are
        // skipped.
        if (!aceitar(i) || escolhida[i]) continue;
        escolhida[i] = true;
        Proposta& p = ps[i];
        if (e.contem) {
            // The person named the shop: the line has one now, whatever its wording.
            p.loja.texto = aparado(*e.contem);
            // A blank text leaves the line with no shop, and its choice is then not carried to
            // other lines. The shop's key keeps its old value; only the text changes.
            p.loja.sem_loja = p.loja.texto.empty();
        }
        // A code of 0 inside the optional is a choice too: it clears the category and is protected
        // like any other.
        if (e.categoria) {
            p.categoria = *e.categoria;
            p.origem_categoria = Origem::Escolha;
        }
        if (e.contato) {
            p.contato = *e.contato;
            p.origem_contato = Origem::Escolha;
            p.contato_novo.clear();
            p.criar_contato = false;
        }
        // Comes after the contact, whose choice clears contato_novo: when both arrive together,
        // the contact wins and nothing is left to create.
        if (e.criar_contato && p.contato == 0 && !p.contato_novo.empty()) {
            p.criar_contato = *e.criar_contato;
            p.origem_criar = Origem::Escolha;
        }
        mudadas.push_back(i);
    }
    // Naming the shop alone affects only the chosen lines; there is nothing to carry.
    if (!e.categoria && !e.contato && !e.criar_contato) return mudadas;
    // What a rule of each chosen line's text would take next time, taken now.
    std::vector<std::pair<RegraPronta, std::size_t>> regras;
    // Built from the text after any renaming above, and always as "contains". The index is kept so
    // that a carried value can say which line it came from.
    for (std::size_t i : mudadas)
        if (!ps[i].loja.sem_loja) regras.emplace_back(preparar(ps[i].loja.texto, false), i);
    for (std::size_t j = 0; j < ps.size(); ++j) {
        if (escolhida[j] || !aceitar(j)) continue;
        Proposta& p = ps[j];
        bool mudou = false;
        for (const auto& [r, i] : regras) {
            if (!casa(r, p.loja, p.dobrada)) continue;
            // The shop's payee agreed to on one line is the payee of its other lines that name
            // him alike, whichever way their money went: one contact, made once, for all.
            if (e.criar_contato && !e.contato && p.origem_criar != Origem::Escolha && p.contato == 0 &&
                !p.contato_novo.empty() && ps[i].contato == 0 && dobrar(p.contato_novo) == dobrar(ps[i].contato_novo)) {
                // A refusal is carried just like an acceptance. Its source has its own field
                // because the category may come from a different line.
                p.criar_contato = *e.criar_contato;
                p.origem_criar = Origem::MesmaLoja;
                p.linha_criar = i;
                mudou = true;
            }
            // A category (and a contact chosen) is of one direction.
            if (ps[i].saida != p.saida) continue;
            // Choices made on the line itself are never overwritten, while values carried earlier
            // give way to the newest choice.
            if (e.categoria && p.origem_categoria != Origem::Escolha) {
                p.categoria = *e.categoria;
                p.origem_categoria = Origem::MesmaLoja;
                p.linha_escolhida = i;
                mudou = true;
            }
            if (e.contato && p.origem_contato != Origem::Escolha) {
                p.contato = *e.contato;
                p.origem_contato = Origem::MesmaLoja;
                p.contato_novo.clear();
                p.criar_contato = false;
                p.linha_escolhida = i;
                mudou = true;
            }
            // The first chosen line that matches in the same direction decides, even if it changed
            // nothing.
            break;
        }
        if (mudou) mudadas.push_back(j);
    }
    return mudadas;
}

void tomar_proposta(const Proposta& p, LinhaRevisao& l) {
    l.categoria = p.categoria;
    l.contato = p.contato;
    // A new name is kept only without a contact, and the next line relies on this: creation can't
    // be asked for with a contact set or a name missing.
    l.contato_novo = p.contato == 0 ? p.contato_novo : std::string();
    l.criar_contato = !l.contato_novo.empty() && p.criar_contato;
    l.regra = p.regra;
    l.texto_regra = p.loja.texto;
    // The text is the shop's, not the matched rule's, so it goes with "contains" even when the
    // rule that matched was a "starts with".
    l.regra_comeca_com = false;
    // A split the file itself gave (a QIF's) stays unless a rule or the person says otherwise.
    if (p.origem_partes != Origem::Nenhuma) l.partes = p.partes;
    // Only a choice made on this very line counts. Lines that received it by being of the same
    // shop don't set the flag, and a line naming no shop has no text to remember it by.
    l.lembrar = (p.origem_categoria == Origem::Escolha || p.origem_contato == Origem::Escolha ||
                 p.origem_partes == Origem::Escolha) &&
                !p.loja.sem_loja;
}

// Reasons are joined as "A; B", and a field without an origin adds nothing.
std::string motivo(const Proposta& p) {
    std::string out;
    const auto juntar = [&](const std::string& s) {
        if (s.empty()) return;
        if (!out.empty()) out += "; ";
        out += s;
    };
    const auto por = [&](Origem o) -> std::string {
        switch (o) {
            case Origem::Regra:
                return std::string("Regra: ") + (p.regra_comeca_com ? "começa com" : "contém") + " \"" + p.regra_texto +
                       "\"";
            case Origem::Lancamentos:
                return std::to_string(p.lancamentos) +
                       (p.lancamentos == 1 ? " lançamento anterior de " : " lançamentos anteriores de ") + p.loja.texto;
            case Origem::Nome:
                return "Contato pelo nome " + p.loja.nome;
            case Origem::Escolha:
                return "Escolhido nesta linha";
            case Origem::MesmaLoja:
                return "Escolhido na linha " + std::to_string(p.linha_escolhida + 1);
            case Origem::Nenhuma:
                break;
        }
        return {};
    };
    const std::string categoria = por(p.origem_categoria);
    juntar(categoria);
    // When category and contact have the same reason, it is told once.
    if (const std::string contato = por(p.origem_contato); contato != categoria) juntar(contato);
    // Shown while the line still has no contact. The line that decided is named only when the
    // answer was carried from it.
    if (!p.contato && !p.contato_novo.empty())
        juntar("Novo contato: " + p.contato_novo +
               (p.origem_criar == Origem::MesmaLoja
                    ? (p.criar_contato ? " (aceito na linha " : " (recusado na linha ") + std::to_string(p.linha_criar + 1) + ")"
                    : std::string()));
    return out;
}

}  // namespace fintaro::importacao
