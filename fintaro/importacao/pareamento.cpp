/*
 * Finds, for a line being imported into one account, the entry an import into another account
 * already made for the same money, so that both become one transfer. Building a Pareamento reads
 * the names, rules, holidays and candidate entries from the database once; parear then searches
 * those in memory, and amount, days and what Evidencias reads in the two descriptions must all
 * agree. A line that finds no pair is tried again as if a name in it were the person's own, only
 * to count which name is the likeliest holder. responder_titular stores the answer about a name,
 * which a Pareamento built afterwards reads.
 */
#include "fintaro/importacao/pareamento.h"

#include <algorithm>
#include <set>

namespace fintaro::importacao {

using namespace detalhe;

namespace {

// Words of letters and digits, accents aside.
std::vector<std::string> palavras(std::string_view s) {
    // The loop builds words only from a to z and 0 to 9, so it relies on sem_acentos giving
    // lowercase: a capital would end a word as a blank does.
    const std::string d = sem_acentos(s);
    std::vector<std::string> out;
    std::string atual;
    for (char c : d) {
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            atual += c;
        } else if (!atual.empty()) {
            out.push_back(std::move(atual));
            // A moved-from string has no promised content, so it is cleared before the next word
            // begins.
            atual.clear();
        }
    }
    if (!atual.empty()) out.push_back(std::move(atual));
    return out;
}

// A name's words without the particles a bank drops or abbreviates.
std::vector<std::string> palavras_do_nome(std::string_view nome) {
    std::vector<std::string> p = palavras(nome);
    // Single letters go too, so "Maria A. de Souza Lima" leaves maria, souza, lima.
    std::erase_if(p, [](const std::string& w) {
        return w.size() < 2 || w == "da" || w == "de" || w == "do" || w == "das" || w == "dos";
    });
    return p;
}

// The first and last words of the name must both stand in the text, in whatever order: maria,
// souza, lima is found in "pix maria s lima" but not in "pix maria souza". One word alone is too
// little to tell a person by.
bool contem_nome(const std::vector<std::string>& texto, const std::vector<std::string>& nome) {
    if (nome.size() < 2) return false;
    auto tem = [&](const std::string& w) { return std::find(texto.begin(), texto.end(), w) != texto.end(); };
    return tem(nome.front()) && tem(nome.back());
}

// The runs of digits of a text, a run going on over "-", "." and "/" between digits (an
// account written "11223-3").
std::vector<std::string> numeros(std::string_view s) {
    std::vector<std::string> out;
    std::string atual;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9') {
            atual += c;
        } else if ((c == '-' || c == '.' || c == '/') && !atual.empty() && i + 1 < s.size() && s[i + 1] >= '0' &&
                   s[i + 1] <= '9') {
            // The separator is dropped and the run goes on: "11223-3 ag 45" gives 112233 and 45.
            continue;
        } else if (!atual.empty()) {
            out.push_back(std::move(atual));
            atual.clear();
        }
    }
    if (!atual.empty()) out.push_back(std::move(atual));
    return out;
}

// The days either side a business day may be away (a long weekend of Carnaval: Friday to
// Wednesday); the calendar then says which are near enough.
constexpr std::int64_t Alcance = 6;

}  // namespace

Evidencias::Evidencias(std::vector<std::string> titulares, std::vector<ContaDaPessoa> contas, std::vector<Regra> regras)
    : contas_(std::move(contas)), regras_(std::move(regras)) {
    for (const std::string& t : titulares) {
        std::vector<std::string> p = palavras_do_nome(t);
        // A name of one word is left out, since contem_nome would refuse it anyway.
        if (p.size() >= 2) titulares_.push_back(std::move(p));
    }
    // conta_da_regra lets the longest text win, so a rule without an account, if kept, could hide
    // a shorter one that has an account.
    std::erase_if(regras_, [](const Regra& r) { return r.conta == 0; });
}

bool Evidencias::saque(std::string_view descricao) {
    for (const std::string& w : palavras(descricao))
        if (w.starts_with("saque") || w == "saq") return true;
    return false;
}

// The short words must stand alone, so "doce" is not "doc", while "transf" counts as the beginning
// of a longer word.
bool Evidencias::fala_de_transferencia(std::string_view descricao) {
    for (const std::string& w : palavras(descricao))
        if (w == "pix" || w == "ted" || w == "doc" || w == "tef" || w.starts_with("transf")) return true;
    return false;
}

bool Evidencias::nomeia_titular(std::string_view descricao) const {
    const std::vector<std::string> p = palavras(descricao);
    return std::any_of(titulares_.begin(), titulares_.end(), [&](const auto& t) { return contem_nome(p, t); });
}

// False means only that no stranger is named: a description without a name gives false too.
bool Evidencias::de_terceiro(std::string_view descricao) const {
    const std::string nome = nome_transferencia(std::string(descricao));
    return !nome.empty() && !nomeia_titular(nome);
}

bool Evidencias::nomeia_conta(std::string_view descricao, std::int32_t conta) const {
    for (const ContaDaPessoa& c : contas_) {
        if (c.codigo != conta) continue;
        const std::string n = digitos(c.numero);
        // So few digits would turn up in descriptions by chance.
        if (n.size() < 4) return false;
        // An account kept as 11223-3 is 112233 here, and a description with 11223 names it; one
        // kept as 11223 is named by 11223-3 as well.
        for (const std::string& run : numeros(descricao)) {
            const std::string d = digitos(run);
            // With its check digit or without it.
            if (d == n || (d.size() + 1 == n.size() && n.starts_with(d)) || (n.size() + 1 == d.size() && d.starts_with(n)))
                return true;
        }
        return false;
    }
    return false;
}

// Among the rules that fit, the longest text wins as the most specific, and the first one read
// wins a tie. 0 means that no rule fits.
std::int32_t Evidencias::conta_da_regra(std::string_view descricao) const {
    const Regra* melhor = nullptr;
    for (const Regra& r : regras_)
        if (regra_serve(r, descricao) && (!melhor || r.texto.size() > melhor->texto.size())) melhor = &r;
    return melhor ? melhor->conta : 0;
}

// A rule decides even over a withdrawal or a stranger's name. Without one, either side can veto,
// and then one side is enough if it speaks of a transfer and names the holder or the other
// account. The account codes must not be 0, which conta_da_regra returns for no rule.
bool Evidencias::transferencia(std::string_view a, std::int32_t conta_a, std::string_view b, std::int32_t conta_b) const {
    // The person's own word for it first.
    if (conta_da_regra(a) == conta_b || conta_da_regra(b) == conta_a) return true;
    if (saque(a) || saque(b) || de_terceiro(a) || de_terceiro(b)) return false;
    auto diz = [&](std::string_view d, std::int32_t outra) {
        return fala_de_transferencia(d) && (nomeia_titular(d) || nomeia_conta(d, outra));
    };
    return diz(a, conta_b) || diz(b, conta_a);
}

void Evidencias::incluir_titular(std::string_view nome) {
    std::vector<std::string> p = palavras_do_nome(nome);
    if (p.size() >= 2) titulares_.push_back(std::move(p));
}

// "Maria de Souza Lima" and "MARIA S LIMA" share the key "maria lima", so an answer about one
// spelling covers the other. A name with fewer than two usable words has an empty key.
std::string Evidencias::chave_do_nome(std::string_view nome) {
    // Its first and last words, as a description is found to name it.
    const std::vector<std::string> p = palavras_do_nome(nome);
    return p.size() < 2 ? std::string() : p.front() + " " + p.back();
}

// The later day may go up to the first business day after the earlier one: a Friday goes with the
// Monday after it, but with the Tuesday only when that Monday is a holiday. The order of the
// arguments doesn't matter.
bool dias_vizinhos(vencimentos::Dia a, vencimentos::Dia b, const vencimentos::Calendario& calendario) {
    if (a > b) std::swap(a, b);
    return a == b || b <= calendario.proximo_dia_util(a + 1);
}

Pareamento::Pareamento(Sql& sql, std::int32_t conta, std::int64_t de, std::int64_t ate)
    : conta_(conta),
      evidencias_(
          [&] {
              // The person's names: what the cards print, the users', and the one the person
              // answered as theirs.
              std::vector<std::string> t;
              for (auto rs = sql("SELECT C_NOME_IMPRESSO_CARTAO FROM tbl_contas WHERE C_NOME_IMPRESSO_CARTAO <> '' "
                                 "UNION SELECT C_NOME FROM tbl_usuarios WHERE C_NOME <> '' UNION SELECT C_NOME FROM "
                                 "tbl_importacao_titulares WHERE C_PROPRIO = 1");
                   !rs->EOF_(); rs->MoveNext())
                  t.push_back(rs->Fields(0).Value().to_string());
              return t;
          }(),
          [&] {
              std::vector<ContaDaPessoa> c;
              for (auto rs = sql("SELECT C_CODCTA, C_CONTA_CARTAO FROM tbl_contas"); !rs->EOF_(); rs->MoveNext())
                  c.push_back({static_cast<std::int32_t>(i64(rs->Fields(0).Value())), rs->Fields(1).Value().to_string()});
              return c;
          }(),
          regras(sql.c)),
      calendario_([&] {
          std::vector<vencimentos::Feriado> f;
          for (auto rs = sql("SELECT C_ANO, C_MES, C_DIA, C_NOME FROM tbl_feriados"); !rs->EOF_(); rs->MoveNext())
              f.push_back({static_cast<int>(i64(rs->Fields(0).Value())), static_cast<int>(i64(rs->Fields(1).Value())),
                           static_cast<int>(i64(rs->Fields(2).Value())), rs->Fields(3).Value().to_string()});
          return vencimentos::Calendario(std::move(f));
      }()) {
    // Names answered as not the person's are read here too, unlike in the query for the holders,
    // so that they aren't supposed again.
    for (auto rs = sql("SELECT C_NOME FROM tbl_importacao_titulares"); !rs->EOF_(); rs->MoveNext())
        respondidos_.insert(Evidencias::chave_do_nome(rs->Fields(0).Value().to_string()));
    // Known already (a user, a card or an answer names the holder): nothing is asked.
    if (evidencias_.conhece_titular()) respondidos_.insert(std::string());
    // valor as the line of this account would be.
    auto rs = sql.em_texto("SELECT c.C_CODFIN_COMP, DATEDIFF(c.C_DATA, '1899-12-30'), CAST(c.C_VALOR * 100 AS SIGNED), "
                           "c.C_HISTORICO, f.C_TIPO, f.C_CODCTA, IFNULL(f.C_CODCTA_DEST, 0), k.C_CODCTA "
                           "FROM tbl_importacao_chaves k JOIN tbl_financeiro_comp c ON c.C_CODFIN_COMP = k.C_CODFIN_COMP "
                           "JOIN tbl_financeiro f ON f.C_CODFIN = c.C_CODFIN WHERE k.C_DATA BETWEEN ? AND ? AND "
                           "k.C_CODCTA <> ? AND k.C_ACAO IN (0, 2) AND c.C_CONCLUIDO = 1 AND NOT EXISTS (SELECT 1 FROM "
                           "tbl_importacao_chaves k2 WHERE k2.C_CODFIN_COMP = c.C_CODFIN_COMP AND k2.C_CODCTA = ?) "
                           "ORDER BY c.C_DATA, c.C_CODFIN_COMP",
                           {data_sql(de - Alcance), data_sql(ate + Alcance), conta, conta});
    std::set<std::int32_t> vistos;
    for (; !rs->EOF_(); rs->MoveNext()) {
        Candidato k;
        k.parcela = static_cast<std::int32_t>(i64(rs->Fields(0).Value()));
        // An entry with keys in two other accounts comes in two rows; taking it twice would let it
        // pair with two lines.
        if (!vistos.insert(k.parcela).second) continue;
        // Counted from 1899-12-30, the day zero of vb::Date, so parear can turn it straight back
        // into a date.
        k.data = i64(rs->Fields(1).Value());
        const std::int64_t v = i64(rs->Fields(2).Value());
        const std::int64_t tipo = i64(rs->Fields(4).Value()), ori = i64(rs->Fields(5).Value()),
                           des = i64(rs->Fields(6).Value()), outra = i64(rs->Fields(7).Value());
        // The sign is the one this account would show: 150.00 spent from the other account becomes
        // 15000, and 150.00 received there becomes -15000. A transfer is kept only if it already
        // joins these two accounts.
        if (tipo == 1 && ori == outra) k.valor = v;        // left the other: entered this one
        else if (tipo == 0 && ori == outra) k.valor = -v;  // entered the other: left this one
        else if (tipo == 2 && ori == outra && des == conta) k.valor = v;
        else if (tipo == 2 && ori == conta && des == outra) k.valor = -v;
        else continue;
        k.conta_par = static_cast<std::int32_t>(outra);
        k.historico = rs->Fields(3).Value().to_string();
        pares_.incluir(std::move(k));
    }
}

// The evidence is a parameter so that supor_titular can search with a supposed name added. Alcance
// only bounds the search; dias_vizinhos then narrows it by the calendar.
Candidato* Pareamento::par(LinhaRevisao& lr, const Evidencias& evidencias) {
    const std::int64_t d = dia(lr.lancamento.data);
    return pares_.mais_proximo(centavos(lr.lancamento.valor), d, Alcance, lr.lancamento.descricao,
                               [&](const Candidato& c) {
                                   return dias_vizinhos(static_cast<vencimentos::Dia>(c.data),
                                                        static_cast<vencimentos::Dia>(d), calendario_) &&
                                          evidencias.transferencia(lr.lancamento.descricao, conta_, c.historico,
                                                                   c.conta_par);
                               });
}

// A line left unpaired that the name its transfer gives (or its other side's) would pair, were
// the name the person's.
void Pareamento::supor_titular(LinhaRevisao& lr) {
    // The constructor adds the empty key once a holder is known, which ends the guessing for all
    // lines.
    if (respondidos_.contains(std::string())) return;
    const std::int64_t d = dia(lr.lancamento.data);
    std::vector<std::string> nomes{nome_transferencia(lr.lancamento.descricao)};
    // Searched without the evidence test, which has just failed for this line, to get at the name
    // on the other side.
    if (const Candidato* c = pares_.mais_proximo(centavos(lr.lancamento.valor), d, Alcance, lr.lancamento.descricao))
        nomes.push_back(nome_transferencia(c->historico));
    for (const std::string& nome : nomes) {
        const std::string k = Evidencias::chave_do_nome(nome);
        if (k.empty() || respondidos_.contains(k)) continue;
        // Works on a copy, so the guess never reaches the real evidence. The added name can both
        // lift the stranger's veto and supply the holder that transferencia asks for.
        Evidencias com_ele = evidencias_;
        com_ele.incluir_titular(nome);
        if (!par(lr, com_ele)) continue;
        // Counted by key, so different spellings add up, and the first spelling met is the one
        // kept.
        auto& [escrito, linhas] = supostos_.try_emplace(k, nome, 0).first->second;
        // Strictly greater, so on a tie the name that got there first stays the likeliest.
        if (++linhas > linhas_provavel_) {
            provavel_ = escrito;
            linhas_provavel_ = linhas;
        }
        // One name per line is enough; going on could count the same line twice.
        return;
    }
}

bool Pareamento::parear(LinhaRevisao& lr) {
    Candidato* k = par(lr, evidencias_);
    if (!k) {
        supor_titular(lr);
        return false;
    }
    // Marked only here, on the candidate inside pares_: a trial in supor_titular leaves it free.
    k->usado = true;
    lr.acao = Acao::Transferencia;
    lr.parcela = k->parcela;
    lr.conta_par = k->conta_par;
    lr.casado = k->historico;
    lr.data_casada = vb::Date{static_cast<double>(k->data)};
    // Turned back to the other account's sign: a candidate of 15000 is shown as -150.00 there.
    lr.valor_casado = de_centavos(-k->valor);
    return true;
}

// Answering again for the same name replaces the earlier answer. A Pareamento already built keeps
// what it read in its constructor.
void responder_titular(ado::Connection& c, const std::string& nome, bool proprio) {
    Sql sql{c};
    sql("INSERT INTO tbl_importacao_titulares (C_NOME, C_PROPRIO) VALUES (?, ?) ON DUPLICATE KEY UPDATE C_PROPRIO = "
        "VALUES(C_PROPRIO)",
        {ajustar(nome, 150), proprio ? 1 : 0});
}

}  // namespace fintaro::importacao
