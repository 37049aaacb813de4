#include "fintaro/importacao/qif_livros.h"

#include <map>
#include <set>
#include <tuple>
#include <unordered_map>

#include "fintaro/entries/partes.h"
#include "fintaro/importacao/apoio.h"
#include "fintaro/importacao/revisao.h"
#include "fintaro/importacao/salvar.h"
#include "platform/base/datetime.h"

namespace fintaro::importacao {

using namespace detalhe;
namespace q = extrato::qif;

namespace {

constexpr std::size_t LarguraNomeConta = 100, LarguraCategoria = 100, LarguraContato = 150;

std::string caminho(const std::vector<std::string>& partes) {
    std::string s;
    for (const std::string& p : partes) s += (s.empty() ? "" : ":") + p;
    return s;
}

// The file's accounts by name (letter case folded: one account whichever way a line writes it),
// each with its transactions in the file's order.
struct ContaDoArquivo {
    std::string nome, tipo;
    std::vector<const q::Transacao*> transacoes;
};

std::vector<ContaDoArquivo> contas_do_arquivo(const q::Resultado& r, std::map<std::string, std::size_t>& indice) {
    std::vector<ContaDoArquivo> out;
    auto conta = [&](const std::string& nome) -> ContaDoArquivo& {
        const std::string n = ajustar(nome, LarguraNomeConta);
        auto [it, nova] = indice.emplace(dobrar(n), out.size());
        if (nova) out.push_back({n, {}, {}});
        return out[it->second];
    };
    for (const q::Conta& c : r.contas) {
        ContaDoArquivo& d = conta(c.nome);
        if (d.tipo.empty()) d.tipo = c.tipo;
        for (const q::Transacao& t : c.transacoes) d.transacoes.push_back(&t);
    }
    // The accounts transfers name without listing them.
    for (const q::Conta& c : r.contas)
        for (const q::Transacao& t : c.transacoes)
            if (!t.destino.transferencia.empty() && t.divisoes.empty()) conta(t.destino.transferencia);
    return out;
}

// The books' accounts, categories (by parent and folded name) and contacts (by folded name).
struct Livros {
    std::map<std::string, std::int32_t> contas, contatos;
    std::map<std::pair<std::int32_t, std::string>, std::int32_t> categorias;

    explicit Livros(Sql& sql) {
        for (auto rs = sql("SELECT C_CODCTA, C_NOME FROM tbl_contas ORDER BY C_CODCTA"); !rs->EOF_(); rs->MoveNext())
            contas.emplace(dobrar(ajustar(rs->Fields(1).Value().to_string(), LarguraNomeConta)),
                           static_cast<std::int32_t>(i64(rs->Fields(0).Value())));
        for (auto rs = sql("SELECT C_CODCON, C_NOME FROM tbl_contatos ORDER BY C_CODCON"); !rs->EOF_(); rs->MoveNext())
            contatos.emplace(dobrar(ajustar(rs->Fields(1).Value().to_string(), LarguraContato)),
                             static_cast<std::int32_t>(i64(rs->Fields(0).Value())));
        for (auto rs = sql("SELECT C_CODCAT, C_DESCRICAO, IFNULL(C_CODCAT_PAI, 0) FROM tbl_categorias ORDER BY C_CODCAT");
             !rs->EOF_(); rs->MoveNext())
            categorias.emplace(std::pair{static_cast<std::int32_t>(i64(rs->Fields(2).Value())),
                                         dobrar(ajustar(rs->Fields(1).Value().to_string(), LarguraCategoria))},
                               static_cast<std::int32_t>(i64(rs->Fields(0).Value())));
    }
};

// A category path as the books will keep it (each level trimmed to the column), empty for none.
std::vector<std::string> ajustado(const std::vector<std::string>& categoria) {
    std::vector<std::string> p;
    for (const std::string& parte : categoria) {
        std::string a = ajustar(parte, LarguraCategoria);
        if (a.empty()) return {};
        p.push_back(std::move(a));
    }
    return p;
}

// A split whose lines become the entry's parts: every line of a category. A line that is a
// transfer ("[Poupança]") or of no category leaves the split as one entry with its lines in the
// note (see lados_de_divisoes): a part needs a category, and the money of a transfer line must
// leave the account with the rest of the entry.
bool em_partes(const q::Transacao& t) {
    if (t.divisoes.empty() || t.valor.scaled == 0) return false;
    for (const q::Divisao& d : t.divisoes)
        if (!d.destino.transferencia.empty() || ajustado(d.destino.categoria).empty()) return false;
    return true;
}

// A transaction's category path, empty for none: a split told in parts takes its first part's
// (as the entry forms start the parts with the entry's category); a split kept whole has its
// categories in its note.
std::vector<std::string> categoria_de(const q::Transacao& t) {
    if (em_partes(t)) return ajustado(t.divisoes.front().destino.categoria);
    if (!t.divisoes.empty() || !t.destino.transferencia.empty()) return {};
    return ajustado(t.destino.categoria);
}

// Every category path the transaction's entry and parts use.
std::vector<std::vector<std::string>> caminhos_de(const q::Transacao& t) {
    std::vector<std::vector<std::string>> out{categoria_de(t)};
    if (em_partes(t))
        for (const q::Divisao& d : t.divisoes) out.push_back(ajustado(d.destino.categoria));
    return out;
}

// The parts of a split told in parts, each of the category `categoria` gives its path. The
// entry keeps its amount without sign (its kind says it), so each line's sign is taken
// against the transaction's: a salary's deductions are parts less than nothing. A line of no
// amount tells nothing and is left out.
template <class Categoria>
std::vector<Parte> partes_de(const q::Transacao& t, Categoria&& categoria) {
    std::vector<Parte> out;
    const std::int64_t sinal = t.valor.scaled < 0 ? -1 : 1;
    for (const q::Divisao& d : t.divisoes) {
        if (d.valor.scaled == 0) continue;
        out.push_back({categoria(ajustado(d.destino.categoria)), vb::Currency::from_scaled(d.valor.scaled * sinal),
                       ajustar(d.memo, 255)});
    }
    return out;
}

// A split whose parts do not add up to its amount is refused naming its line, before anything
// is written (the writer of the parts checks them again against the stored row).
void conferir_partes(const q::Transacao& t) {
    if (!em_partes(t)) return;
    const std::vector<Parte> partes = partes_de(t, [](const std::vector<std::string>&) { return 1; });
    const vb::Currency total = vb::Currency::from_scaled(t.valor.scaled < 0 ? -t.valor.scaled : t.valor.scaled);
    if (const std::string erro = ConferirPartes(partes, total); !erro.empty())
        recusar("Linha " + std::to_string(t.linha) + " do arquivo: a divisão não pode ser gravada. " + erro);
}

bool transferencia_propria(const q::Transacao& t, const std::string& conta) {
    return dobrar(ajustar(t.destino.transferencia, LarguraNomeConta)) == dobrar(conta);
}

// The payee a contact is made or found for: none on a transfer between the person's accounts
// (the transfer form writes none) nor on the opening balance a file writes as a transfer of an
// account into itself.
std::string contato_de(const q::Transacao& t) {
    if (!t.destino.transferencia.empty() && t.divisoes.empty()) return {};
    return ajustar(t.favorecido, LarguraContato);
}

struct Plano {
    PlanoQif visivel;
    std::vector<ContaDoArquivo> contas;
    std::map<std::string, std::size_t> indice;
};

Plano planejar(Sql& sql, const q::Resultado& r, const OpcoesQif& o) {
    Plano p;
    p.contas = contas_do_arquivo(r, p.indice);
    Livros livros(sql);
    std::set<std::string> categorias_vistas, contatos_vistos;
    for (const ContaDoArquivo& c : p.contas) {
        ContaQif v{c.nome, c.tipo, 0, static_cast<int>(c.transacoes.size())};
        if (c.nome.empty()) {
            if (!c.transacoes.empty() && !o.conta_sem_nome)
                recusar("O arquivo traz transações que não dizem a sua conta: escolha a conta em que entram.");
            v.codigo = o.conta_sem_nome;
        } else if (auto it = livros.contas.find(dobrar(c.nome)); it != livros.contas.end()) {
            v.codigo = it->second;
        }
        p.visivel.contas.push_back(v);
        p.visivel.transacoes += v.transacoes;
        for (const q::Transacao* t : c.transacoes) {
            conferir_partes(*t);
            for (const std::vector<std::string>& cat : caminhos_de(*t)) {
                std::int32_t pai = 0;
                for (std::size_t n = 1; n <= cat.size(); ++n) {
                    auto it = pai >= 0 ? livros.categorias.find({pai, dobrar(cat[n - 1])}) : livros.categorias.end();
                    if (it != livros.categorias.end()) {
                        pai = it->second;
                        continue;
                    }
                    pai = -1;  // below a category to be made
                    const std::string nome = caminho({cat.begin(), cat.begin() + static_cast<std::ptrdiff_t>(n)});
                    if (categorias_vistas.insert(dobrar(nome)).second) p.visivel.categorias_novas.push_back(nome);
                }
            }
            const std::string contato = contato_de(*t);
            if (!contato.empty() && !livros.contatos.count(dobrar(contato)) && contatos_vistos.insert(dobrar(contato)).second)
                p.visivel.contatos_novos.push_back(contato);
        }
    }
    return p;
}

// The account type the books name as the file's type, if they have one of those names.
std::int32_t tipo_de_conta(Sql& sql, const std::string& tipo) {
    static const std::map<std::string, std::vector<std::string>> nomes{
        {"bank", {"conta corrente", "corrente", "banco"}},
        {"cash", {"dinheiro", "carteira"}},
        {"ccard", {"cartão de crédito", "cartao de credito", "cartão", "cartao"}},
        {"oth a", {"outros ativos", "investimento", "investimentos"}},
        {"oth l", {"outros passivos", "empréstimo", "emprestimo", "financiamento"}},
    };
    auto it = nomes.find(sem_acentos(tipo));
    if (it == nomes.end()) return 0;
    std::map<std::string, std::int32_t> tipos;
    for (auto rs = sql("SELECT C_CODTCT, C_DESCRICAO FROM tbl_tipos_contas ORDER BY C_CODTCT"); !rs->EOF_(); rs->MoveNext())
        tipos.emplace(sem_acentos(ajustar(rs->Fields(1).Value().to_string(), 100)),
                      static_cast<std::int32_t>(i64(rs->Fields(0).Value())));
    for (const std::string& n : it->second)
        if (auto t = tipos.find(sem_acentos(n)); t != tipos.end()) return t->second;
    return 0;
}

// The note of an entry: the memo (unless it is the entry's description already), the class and
// the lines of a split that is not told in parts.
std::string observacoes_de(const q::Transacao& t, const std::string& historico) {
    std::string s;
    auto linha = [&](const std::string& x) {
        if (!x.empty()) s += (s.empty() ? "" : "\n") + x;
    };
    if (!t.memo.empty() && t.memo != historico) linha(t.memo);
    if (!t.destino.classe.empty()) linha("Classe: " + t.destino.classe);
    if (!t.divisoes.empty() && !em_partes(t)) {
        linha("Divisão:");
        for (const q::Divisao& d : t.divisoes) {
            std::string x = d.destino.transferencia.empty() ? caminho(d.destino.categoria)
                                                            : "[" + d.destino.transferencia + "]";
            if (x.empty()) x = "(sem categoria)";
            x += " " + valor_br(centavos(d.valor));
            if (!d.memo.empty()) x += " - " + d.memo;
            linha(x);
        }
    }
    return s;
}

std::string historico_de(const q::Transacao& t) {
    if (!t.favorecido.empty()) return t.favorecido;
    if (!t.memo.empty()) return t.memo;
    if (!t.destino.transferencia.empty()) return "Transferência " + t.destino.transferencia;
    return caminho(t.destino.categoria);
}

// Where each transfer of the file is made: the first of its two sides (the line in the one
// account and its mirror in the other: same day, opposite amount, each naming the other) makes
// it; the mirror only keeps its key.
std::set<const q::Transacao*> espelhos(const std::vector<ContaDoArquivo>& contas) {
    using Chave = std::tuple<std::string, std::string, std::int64_t, std::int64_t>;  // from, to, day, cents
    std::map<Chave, std::vector<const q::Transacao*>> abertos;
    std::set<const q::Transacao*> out;
    for (const ContaDoArquivo& c : contas)
        for (const q::Transacao* t : c.transacoes) {
            if (t->destino.transferencia.empty() || !t->divisoes.empty() || transferencia_propria(*t, c.nome)) continue;
            const std::string de = dobrar(c.nome), para = dobrar(ajustar(t->destino.transferencia, LarguraNomeConta));
            const std::int64_t d = dia(t->data), v = centavos(t->valor);
            auto it = abertos.find({para, de, d, -v});
            if (it != abertos.end() && !it->second.empty()) {
                it->second.erase(it->second.begin());
                out.insert(t);
            } else {
                abertos[{de, para, d, v}].push_back(t);
            }
        }
    return out;
}

// The other side of a split's part that is a transfer ("[Poupança]" among a payment's parts):
// the split is one entry of its whole amount in its own account, so that side comes in as an
// entry of its own account, never as a transfer that would take the money out of the first
// account a second time.
std::set<const q::Transacao*> lados_de_divisoes(const std::vector<ContaDoArquivo>& contas) {
    using Chave = std::tuple<std::string, std::string, std::int64_t, std::int64_t>;  // from, to, day, cents
    std::multiset<Chave> partes;
    for (const ContaDoArquivo& c : contas)
        for (const q::Transacao* t : c.transacoes)
            for (const q::Divisao& d : t->divisoes)
                if (!d.destino.transferencia.empty())
                    partes.insert({dobrar(c.nome), dobrar(ajustar(d.destino.transferencia, LarguraNomeConta)), dia(t->data),
                                   centavos(d.valor)});
    std::set<const q::Transacao*> out;
    for (const ContaDoArquivo& c : contas)
        for (const q::Transacao* t : c.transacoes) {
            if (t->destino.transferencia.empty() || !t->divisoes.empty()) continue;
            auto it = partes.find({dobrar(ajustar(t->destino.transferencia, LarguraNomeConta)), dobrar(c.nome),
                                   dia(t->data), -centavos(t->valor)});
            if (it == partes.end()) continue;
            partes.erase(it);
            out.insert(t);
        }
    return out;
}

// A transfer between the two accounts the books hold already (made by an earlier file of the
// other account), that no line of this account holds: the line is that transfer.
std::int32_t transferencia_existente(Sql& sql, std::int32_t conta, std::int32_t outra, std::int64_t d, std::int64_t v,
                                     std::set<std::int32_t>& usadas) {
    const std::int32_t de = v < 0 ? conta : outra, para = v < 0 ? outra : conta;
    auto rs = sql("SELECT c.C_CODFIN_COMP FROM tbl_financeiro f JOIN tbl_financeiro_comp c ON c.C_CODFIN = f.C_CODFIN "
                  "WHERE f.C_TIPO = 2 AND f.C_CODCTA = ? AND f.C_CODCTA_DEST = ? AND c.C_DATA = ? AND c.C_VALOR = ? AND "
                  "NOT EXISTS (SELECT 1 FROM tbl_importacao_chaves k WHERE k.C_CODFIN_COMP = c.C_CODFIN_COMP AND "
                  "k.C_CODCTA = ?) ORDER BY c.C_CODFIN_COMP",
                  {de, para, data_sql(d), de_centavos(std::llabs(v)), conta});
    for (; !rs->EOF_(); rs->MoveNext()) {
        const auto p = static_cast<std::int32_t>(i64(rs->Fields(0).Value()));
        if (usadas.insert(p).second) return p;
    }
    return 0;
}

// A transaction that is a transfer between two accounts: not a split, not the opening balance
// written as an account's transfer into itself, not the other side of a split's transfer line.
bool e_transferencia(const q::Transacao& t, const std::string& conta, const std::set<const q::Transacao*>& de_divisoes) {
    return !t.destino.transferencia.empty() && t.divisoes.empty() && !transferencia_propria(t, conta) &&
           !de_divisoes.count(&t);
}

// Each account's transactions reviewed as the import saves them, `codigos` giving the books'
// account of each of the file's (0: one the import is to make). A new entry's category and
// contact come from `categoria` and `contato`: made by the import, none when only planning. A
// review for each account with transactions, in the file's order.
template <class Categoria, class Contato>
std::vector<Revisao> rever(ado::Connection& cx, Sql& sql, const Plano& p, const std::vector<std::int32_t>& codigos,
                           const OpcoesQif& o, Categoria&& categoria, Contato&& contato) {
    const std::set<const q::Transacao*> de_divisoes = lados_de_divisoes(p.contas);
    const std::set<const q::Transacao*> mirror = espelhos(p.contas);
    std::set<std::int32_t> usadas;
    std::vector<Revisao> revisoes;
    for (std::size_t i = 0; i < p.contas.size(); ++i) {
        const ContaDoArquivo& ca = p.contas[i];
        if (ca.transacoes.empty()) continue;
        // An account whose file marks lines as cleared leaves the others open, as
        // they stood in the other program; one that marks none had them all settled.
        bool marca = false;
        for (const q::Transacao* t : ca.transacoes) marca = marca || t->situacao != q::Situacao::aberta;
        extrato::Extrato e;
        e.lancamentos.reserve(ca.transacoes.size());
        std::unordered_map<std::string, int> vezes;
        for (const q::Transacao* t : ca.transacoes) {
            extrato::Lancamento l;
            l.data = t->data;
            l.valor = t->valor;
            l.descricao = ajustar(historico_de(*t), 255);
            l.documento = ajustar(t->numero, 50);
            l.linha = t->linha;
            // The key of the line: its day, amount, payee, memo and number, with its
            // occurrence among equal ones of the account (two equal purchases stay two).
            const std::string base = "Q" + std::to_string(dia(t->data)) + "|" +
                                     std::to_string(centavos(t->valor)) + "|" + t->favorecido + "|" + t->memo +
                                     "|" + t->numero;
            l.definir_chave(base + "#" + std::to_string(++vezes[base]));
            e.lancamentos.push_back(std::move(l));
        }
        Revisao rv = revisar(cx, codigos[i], e);
        rv.arquivo = o.arquivo;
        rv.pasta = o.pasta;
        rv.layout.clear();
        rv.titular_provavel.clear();
        for (std::size_t j = 0; j < rv.linhas.size(); ++j) {
            LinhaRevisao& l = rv.linhas[j];
            const q::Transacao& t = *ca.transacoes[j];
            l.criar_contato = false;
            l.contato_novo.clear();
            l.lembrar = false;
            l.regra = 0;
            if (l.acao == Acao::JaImportado) continue;
            l.observacoes = observacoes_de(t, std::string(l.lancamento.descricao));
            l.a_compensar = l.a_compensar || (marca && t.situacao == q::Situacao::aberta);
            if (e_transferencia(t, ca.nome, de_divisoes)) {
                l.contato = l.categoria = 0;
                if (mirror.count(&t)) {
                    l.acao = Acao::Ignorar;  // its other side makes the transfer
                    continue;
                }
                const std::int32_t outra =
                    codigos[p.indice.at(dobrar(ajustar(t.destino.transferencia, LarguraNomeConta)))];
                if (const std::int32_t par = transferencia_existente(sql, codigos[i], outra, dia(t.data),
                                                                     centavos(t.valor), usadas)) {
                    l.acao = Acao::Conciliar;
                    l.parcela = par;
                    l.data_do_extrato = false;
                } else {
                    l.acao = Acao::Transferencia;
                    l.parcela = 0;
                    l.conta_par = outra;
                }
                continue;
            }
            // A row the person typed before, matched by the review, stays the row.
            if (l.acao == Acao::Pagamento || l.acao == Acao::Conciliar) continue;
            l.acao = Acao::Novo;
            l.parcela = l.conta_par = 0;
            l.categoria = categoria(categoria_de(t));
            l.contato = contato(contato_de(t));
            if (em_partes(t)) l.partes = partes_de(t, categoria);
        }
        revisoes.push_back(std::move(rv));
    }
    return revisoes;
}

// A file refused by its reader, or whose dates were read in no order, is not imported.
void conferir_leitura(const q::Resultado& r) {
    if (r.erro) recusar(r.erro->motivo);
    if (!r.ambiguas.empty())
        recusar("As datas do arquivo podem ser lidas como dia/mês ou como mês/dia: escolha a ordem antes de importar.");
}

}  // namespace

std::vector<std::pair<std::string, std::string>> PlanoQif::a_criar_por_tipo() const {
    std::vector<std::pair<std::string, std::string>> out;
    for (const ContaQif& c : contas)
        if (!c.codigo) out.emplace_back("Conta", "\"" + c.nome + "\"" + (c.tipo.empty() ? "" : " (" + c.tipo + ")"));
    for (const std::string& c : categorias_novas) out.emplace_back("Categoria", "\"" + c + "\"");
    for (const std::string& c : contatos_novos) out.emplace_back("Contato", "\"" + c + "\"");
    return out;
}

std::vector<std::string> PlanoQif::a_criar() const {
    std::vector<std::string> out;
    for (const auto& [tipo, nome] : a_criar_por_tipo()) out.push_back(tipo + " " + nome);
    return out;
}

PlanoQif planejar_qif(ado::Connection& c, const q::Resultado& r, const OpcoesQif& o) {
    conferir_leitura(r);
    Sql sql{c};
    Plano p = planejar(sql, r, o);
    std::vector<std::int32_t> codigos;
    for (const ContaQif& v : p.visivel.contas) codigos.push_back(v.codigo);
    const auto nada = [](const auto&) { return std::int32_t{0}; };
    const std::vector<Revisao> revisoes = rever(c, sql, p, codigos, o, nada, nada);
    const std::set<const q::Transacao*> de_divisoes = lados_de_divisoes(p.contas);
    p.visivel.linhas.reserve(static_cast<std::size_t>(p.visivel.transacoes));
    std::size_t k = 0;
    for (const ContaDoArquivo& ca : p.contas) {
        if (ca.transacoes.empty()) continue;
        const Revisao& rv = revisoes.at(k++);
        for (std::size_t j = 0; j < ca.transacoes.size(); ++j) {
            const q::Transacao& t = *ca.transacoes[j];
            const LinhaRevisao& l = rv.linhas.at(j);
            LinhaQif v;
            v.conta = ca.nome;
            v.data = t.data;
            v.valor = t.valor;
            v.descricao = std::string(l.lancamento.descricao);
            v.categoria = caminho(categoria_de(t));
            if (em_partes(t))
                for (const q::Divisao& d : t.divisoes) v.partes.push_back(caminho(ajustado(d.destino.categoria)));
            if (l.acao != Acao::JaImportado && e_transferencia(t, ca.nome, de_divisoes))
                v.transferencia = ajustar(t.destino.transferencia, LarguraNomeConta);
            v.acao = l.acao;
            v.casado = l.casado;
            v.a_compensar = l.a_compensar;
            v.linha = t.linha;
            p.visivel.linhas.push_back(std::move(v));
        }
    }
    return p.visivel;
}

std::int64_t importar_qif(ado::Connection& c, const q::Resultado& r, const OpcoesQif& o) {
    conferir_leitura(r);
    return salvar_varias(
        c,
        [&](ado::Connection& cx, std::int64_t lote) {
            Sql sql{cx};
            // Planned again inside the batch's transaction: what another computer made since
            // the person confirmed is found, not made twice.
            Plano p = planejar(sql, r, o);
            Livros livros(sql);
            std::vector<std::int32_t> codigos;
            for (std::size_t i = 0; i < p.contas.size(); ++i) {
                std::int32_t cod = p.visivel.contas[i].codigo;
                if (!cod && !p.contas[i].nome.empty()) {
                    sql("INSERT INTO tbl_contas (C_NOME, C_CODTCT) VALUES (?, ?)",
                        {p.contas[i].nome, tipo_de_conta(sql, p.contas[i].tipo)});
                    cod = static_cast<std::int32_t>(sql.ultimo_id);
                    registrar_criado(cx, lote, Criado::Conta, cod);
                }
                codigos.push_back(cod);
            }
            auto categoria = [&](const std::vector<std::string>& cat) {
                std::int32_t pai = 0;
                for (const std::string& parte : cat) {
                    auto [it, nova] = livros.categorias.emplace(std::pair{pai, dobrar(parte)}, 0);
                    if (nova) {
                        sql("INSERT INTO tbl_categorias (C_DESCRICAO, C_CODCAT_PAI) VALUES (?, ?)", {parte, chave_ou_nulo(pai)});
                        it->second = static_cast<std::int32_t>(sql.ultimo_id);
                        registrar_criado(cx, lote, Criado::Categoria, it->second);
                    }
                    pai = it->second;
                }
                return pai;
            };
            auto contato = [&](const std::string& nome) -> std::int32_t {
                if (nome.empty()) return 0;
                auto [it, novo] = livros.contatos.emplace(dobrar(nome), 0);
                if (novo) {
                    sql("INSERT INTO tbl_contatos (C_NOME) VALUES (?)", {nome});
                    it->second = static_cast<std::int32_t>(sql.ultimo_id);
                    registrar_criado(cx, lote, Criado::Contato, it->second);
                }
                return it->second;
            };
            std::vector<Revisao> revisoes = rever(cx, sql, p, codigos, o, categoria, contato);
            // Accounts of the list without transactions come first in the batch's row only when
            // nothing else does.
            if (revisoes.empty() && !codigos.empty()) {
                Revisao vazia;
                vazia.conta = codigos.front();
                revisoes.push_back(std::move(vazia));
            }
            return revisoes;
        },
        o.arquivo, o.pasta);
}

}  // namespace fintaro::importacao
