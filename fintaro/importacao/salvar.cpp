#include "fintaro/importacao/salvar.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "fintaro/etiquetas/etiquetas.h"
#include "fintaro/importacao/apoio.h"
#include "fintaro/importacao/chaves.h"
#include "fintaro/importacao/conta.h"
#include "fintaro/importacao/regras.h"
#include "fintaro/importacao/somas_do_lote.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/gravacao.h"
#include "platform/data/ado_error.h"

namespace fintaro::importacao {

using namespace detalhe;

namespace {

// What a line writes into its key row.
struct Gravacao {
    const LinhaRevisao* linha = nullptr;
    std::string chave;
    int acao = 0;
    std::int32_t codfin = 0, parcela = 0;
    bool criado = false;
    std::int32_t contato_criado = 0;
    std::optional<std::int32_t> tipo_antes, conta_antes, dest_antes, contato_antes, categoria_antes;
    std::optional<std::int64_t> data_antes;
    std::optional<vb::Currency> valor_antes;  // the amount of the row a module set right
    // The undo's digest of the row, from the values the save wrote and read; empty where the
    // server reads it from the row (a row paired, one a module changed, one holding a NULL or a
    // zero where the digest could not tell them apart).
    std::string estado;
    bool texto_alem_do_ascii = false;  // in the row's description or document
};

bool alem_do_ascii(const std::string& t) {
    return std::any_of(t.begin(), t.end(), [](char ch) { return ch & 0x80; });
}

std::string descrever(const LinhaRevisao& l) {
    return citar(l.lancamento.descricao, dia(l.lancamento.data), centavos(l.lancamento.valor));
}

// Adds entries of one row each (header, then its row); their keys into `codfin`/`parcela`.
struct NovaLinha {
    int tipo;
    std::int32_t conta, destino, contato, categoria;
    std::int64_t data;
    std::string documento, historico;
    std::int64_t valor;  // cents, positive
    Gravacao* g;
    bool pago = true;  // a line dated after today is stored open
    std::string observacoes;
};

// A new row as the full sums count it: a paid one in the balances (income in, expense out, a
// transfer out of one account and into the other), an income or expense, open or paid, in its
// category's month.
void contar(SomasDoLote& somas, const NovaLinha& l) {
    if (l.pago) {
        somas.saldo(l.conta, l.tipo == 0 ? l.valor : -l.valor);
        if (l.tipo == 2 && l.destino) somas.saldo(l.destino, l.valor);
    }
    if (l.tipo == 0 || l.tipo == 1) {
        int a = 0, m = 0, d = 0;
        vb::civil_from_days(l.data, a, m, d);
        somas.realizado(l.conta, l.tipo, l.categoria, a, m, l.valor);
    }
    somas.mudou();
}

void inserir_lancamentos(Sql& sql, std::vector<NovaLinha>& novas, bool em_sequencia) {
    // A block's entries take their keys from the one the server gave the first only where a
    // multi-row insert gets consecutive keys; elsewhere one entry a statement, the triggers
    // counting each.
    std::vector<std::pair<std::size_t, std::size_t>> blocos;
    if (em_sequencia) {
        // The texts at most escaped to twice their bytes, besides the row's numbers and day.
        blocos = blocos_de_texto(0, novas.size(), [&](std::size_t i) {
            const NovaLinha& l = novas[i];
            return 2 * (l.documento.size() + l.historico.size() + l.observacoes.size()) + 96;
        });
    } else {
        for (std::size_t i = 0; i < novas.size(); ++i) blocos.emplace_back(i, 1);
    }
    std::optional<SomasDoLote> saldos;
    if (em_sequencia && !novas.empty()) saldos.emplace(sql);
    for (const auto& [ini, n] : blocos) {
        // A block without transfers leaves the other account to its default (NULL), as the
        // income and expense forms do: a value less a row to send.
        const bool transferencias =
            std::any_of(novas.begin() + static_cast<std::ptrdiff_t>(ini),
                        novas.begin() + static_cast<std::ptrdiff_t>(ini + n), [](const NovaLinha& l) { return l.destino != 0; });
        std::vector<vb::Variant> v;
        v.reserve(n * 6);
        for (std::size_t j = 0; j < n; ++j) {
            const NovaLinha& l = novas[ini + j];
            v.insert(v.end(), {l.tipo, l.conta});
            if (transferencias) v.push_back(chave_ou_nulo(l.destino));
            v.insert(v.end(), {chave_ou_nulo(l.contato), chave_ou_nulo(l.categoria), l.observacoes});
        }
        // The form's mode written, not left to the column's default: the undo's digest of the
        // row is made from these values (estado_de).
        sql.em_texto(std::string("INSERT INTO tbl_financeiro (C_TIPO, C_CODCTA, ") + (transferencias ? "C_CODCTA_DEST, " : "") +
                         "C_CODCON, C_CODCAT, C_OBSERVACOES, C_MODO_FORMULARIO) VALUES " +
                         marcas(n, transferencias ? "(?, ?, ?, ?, ?, ?, 0)" : "(?, ?, ?, ?, ?, 0)"),
                     v);
        const auto primeiro = static_cast<std::int32_t>(sql.ultimo_id);
        v.clear();
        for (std::size_t j = 0; j < n; ++j) {
            NovaLinha& l = novas[ini + j];
            l.g->codfin = primeiro + static_cast<std::int32_t>(j);
            v.insert(v.end(), {l.g->codfin, data_sql(l.data), l.documento, l.historico, de_centavos(l.valor), l.pago ? 1 : 0});
        }
        sql.em_texto("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_NUMERO_DOCUMENTO, C_HISTORICO, C_VALOR, "
                     "C_CONCLUIDO) VALUES " + marcas(n, "(?, ?, ?, ?, ?, ?)"),
                     v);
        const auto primeira = static_cast<std::int32_t>(sql.ultimo_id);
        for (std::size_t j = 0; j < n; ++j) {
            const NovaLinha& l = novas[ini + j];
            l.g->parcela = primeira + static_cast<std::int32_t>(j);
            l.g->criado = true;
            l.g->texto_alem_do_ascii = alem_do_ascii(l.historico) || alem_do_ascii(l.documento);
            l.g->texto_alem_do_ascii = l.g->texto_alem_do_ascii || alem_do_ascii(l.observacoes);
            l.g->estado = estado_de({l.g->codfin, l.tipo, l.conta, l.destino, l.contato, l.categoria, l.data, l.documento,
                                     l.historico, l.valor, l.pago, l.observacoes});
        }
        if (saldos) {
            saldos->perguntar_gatilhos();
            saldos->partes_das_entradas(primeiro, primeiro + static_cast<std::int32_t>(n) - 1, primeira,
                                        primeira + static_cast<std::int32_t>(n) - 1);
            for (std::size_t j = 0; j < n; ++j) {
                const NovaLinha& l = novas[ini + j];
                contar(*saldos, l);
                saldos->linha(l.conta, l.destino, l.g->parcela);
            }
        }
    }
    if (saldos) {
        saldos->somar();
        saldos->desligar();
    }
}

// A row a line pays, matches or pairs with, and its entry, read and locked until the commit.
struct Travada {
    bool existe = false, pago = false, ligada = false;
    std::int64_t data = 0, valor = 0, tipo = 0, ori = 0, des = 0, linhas = 0, modo = 0;
    std::int32_t codfin = 0;
    std::string historico, documento;
    std::optional<std::int32_t> contato, categoria;
    std::optional<std::string> observacoes;
    // Every value of the undo's digest read as it is: none NULL where the digest takes a NULL
    // out, none 0 where it writes a NULL as "-".
    bool digerivel = false;
};

// The undo's digest of a paid or matched row as the batch leaves it (its day and whether paid),
// its header untouched; empty where the server has to read it.
std::string estado_da_travada(const Travada& t, std::int64_t data, bool pago) {
    if (!t.digerivel) return {};
    return estado_de({.codfin = t.codfin,
                      .tipo = static_cast<int>(t.tipo),
                      .conta = static_cast<std::int32_t>(t.ori),
                      .destino = static_cast<std::int32_t>(t.des),
                      .contato = t.contato.value_or(0),
                      .categoria = t.categoria.value_or(0),
                      .data = data,
                      .documento = t.documento,
                      .historico = t.historico,
                      .valor = t.valor,
                      .pago = pago,
                      .observacoes = t.observacoes,
                      .modo = t.modo,
                      .linhas = t.linhas});
}

// The rows the batch pays, matches or pairs with, read and locked at once in key order (two
// saves take them in the same order), with whether a key of the account holds each already.
std::unordered_map<std::int32_t, Travada> travar(Sql& sql, std::int32_t conta, std::vector<std::int32_t> parcelas) {
    std::unordered_map<std::int32_t, Travada> out;
    std::sort(parcelas.begin(), parcelas.end());
    for (std::size_t ini = 0; ini < parcelas.size(); ini += Bloco) {
        const std::size_t n = std::min(Bloco, parcelas.size() - ini);
        std::vector<vb::Variant> v{conta};
        for (std::size_t j = 0; j < n; ++j) v.emplace_back(parcelas[ini + j]);
        auto rs = sql.em_texto("SELECT c.C_CODFIN_COMP, c.C_CONCLUIDO, DATEDIFF(c.C_DATA, '1899-12-30'), CAST(c.C_VALOR * 100 AS "
                      "SIGNED), f.C_TIPO, f.C_CODCTA, IFNULL(f.C_CODCTA_DEST, 0), c.C_CODFIN, c.C_HISTORICO, f.C_CODCON, "
                      "f.C_CODCAT, (SELECT COUNT(*) FROM tbl_financeiro_comp n WHERE n.C_CODFIN = f.C_CODFIN), EXISTS "
                      "(SELECT 1 FROM tbl_importacao_chaves k WHERE k.C_CODFIN_COMP = c.C_CODFIN_COMP AND k.C_CODCTA = ?), "
                      "c.C_NUMERO_DOCUMENTO, f.C_OBSERVACOES, f.C_MODO_FORMULARIO, f.C_CODCTA_DEST FROM "
                      "tbl_financeiro_comp c JOIN tbl_financeiro f ON f.C_CODFIN = c.C_CODFIN WHERE c.C_CODFIN_COMP IN (" + marcas(n, "?") + ") ORDER BY c.C_CODFIN_COMP FOR UPDATE",
                      v);
        for (; !rs->EOF_(); rs->MoveNext()) {
            Travada t;
            t.existe = true;
            t.pago = i64(rs->Fields(1).Value()) != 0;
            t.data = i64(rs->Fields(2).Value());
            t.valor = i64(rs->Fields(3).Value());
            t.tipo = i64(rs->Fields(4).Value());
            t.ori = i64(rs->Fields(5).Value());
            t.des = i64(rs->Fields(6).Value());
            t.codfin = static_cast<std::int32_t>(i64(rs->Fields(7).Value()));
            t.historico = rs->Fields(8).Value().to_string();
            if (!rs->Fields(9).Value().is_null()) t.contato = static_cast<std::int32_t>(i64(rs->Fields(9).Value()));
            if (!rs->Fields(10).Value().is_null()) t.categoria = static_cast<std::int32_t>(i64(rs->Fields(10).Value()));
            t.linhas = i64(rs->Fields(11).Value());
            t.ligada = i64(rs->Fields(12).Value()) != 0;
            t.documento = rs->Fields(13).Value().to_string();
            if (!rs->Fields(14).Value().is_null()) t.observacoes = rs->Fields(14).Value().to_string();
            t.modo = i64(rs->Fields(15).Value());
            auto nulo = [&](int i) { return rs->Fields(i).Value().is_null(); };
            const std::int64_t concluido = i64(rs->Fields(1).Value());
            t.digerivel = !nulo(1) && (concluido == 0 || concluido == 1) && !nulo(2) && !nulo(3) && !nulo(4) &&
                          !nulo(5) && !nulo(8) && !nulo(13) && !nulo(15) && t.contato.value_or(1) != 0 &&
                          t.categoria.value_or(1) != 0 && (nulo(16) || i64(rs->Fields(16).Value()) != 0);
            out.emplace(static_cast<std::int32_t>(i64(rs->Fields(0).Value())), std::move(t));
        }
    }
    return out;
}

// Raised inside the save's transaction when another computer's batch took some of its lines
// meanwhile: everything is taken back and the save runs again without them.
struct LinhasTomadas {};

// The lines the batch records, checked before anything is written: a line without a key, two
// lines tied to one row, a payment of no row, a transfer of no other account refuse the save.
// A key twice in the review is one line; one another computer imported meanwhile, none.
std::vector<Gravacao> conferir(const Revisao& r, const std::unordered_set<std::string>& tomadas) {
    std::vector<Gravacao> gs;
    gs.reserve(r.linhas.size());
    std::set<std::int32_t> parcelas;
    // Views of the keys the lines keep in `gs`, which holds every line without moving them.
    std::unordered_set<std::string_view> chaves;
    chaves.reserve(r.linhas.size());
    for (const LinhaRevisao& l : r.linhas) {
        if (l.acao == Acao::JaImportado) continue;
        std::string chave = l.lancamento.chave();
        if (chave.empty()) recusar("A linha " + descrever(l) + " não tem chave de importação.");
        if ((l.acao == Acao::Pagamento || l.acao == Acao::Conciliar || (l.acao == Acao::Transferencia && l.parcela)) &&
            !parcelas.insert(l.parcela).second)
            recusar("Duas linhas do extrato foram ligadas ao mesmo lançamento; a linha " + descrever(l) +
                    " precisa de outra ação.");
        if (l.acao == Acao::Pagamento && !l.parcela)
            recusar("Escolha o lançamento que a linha " + descrever(l) + " paga.");
        if (l.acao == Acao::Conciliar && !l.parcela)
            recusar("Escolha o lançamento da conta que a linha " + descrever(l) + " é.");
        if (l.acao == Acao::Transferencia && !l.parcela && (!l.conta_par || l.conta_par == r.conta))
            recusar("Escolha a outra conta da transferência da linha " + descrever(l) + ".");
        Gravacao g;
        g.linha = &l;
        g.chave = chave_db(std::move(chave));
        g.acao = static_cast<int>(l.acao);
        if (tomadas.count(g.chave)) continue;
        gs.push_back(std::move(g));
        if (!chaves.insert(gs.back().chave).second) gs.pop_back();
    }
    return gs;
}

// Saves into one account one after the other: the account's row is held until the commit (and
// its balance rows are not taken in two orders). Another computer's save of the same lines is
// then whole before this one writes, and its keys stop this one at its own (gravar_chaves).
// Read with the lock, in the same trip: whether a bulk insert's rows get consecutive keys from
// the one the server gave the first (a server that gives keys to a multi-row insert in one
// block).
bool travar_conta(Sql& sql, std::int32_t conta) {
    auto rs = sql.em_texto("SELECT @@innodb_autoinc_lock_mode <= 1 AND @@auto_increment_increment = 1 FROM tbl_contas "
                           "WHERE C_CODCTA = ? FOR UPDATE",
                           {conta});
    if (rs->EOF_()) recusar("A conta escolhida para a importação não existe mais.");
    return i64(rs->Fields(0).Value()) != 0;
}

// The rows the lines pay, match or pair with.
std::vector<std::int32_t> parcelas_de(const std::vector<Gravacao>& gs) {
    std::vector<std::int32_t> p;
    for (const Gravacao& g : gs)
        if (g.linha->parcela &&
            (g.linha->acao == Acao::Pagamento || g.linha->acao == Acao::Conciliar || g.linha->acao == Acao::Transferencia))
            p.push_back(g.linha->parcela);
    return p;
}

// The batch with its count of lines: the transaction stores it whole or not at all.
std::int64_t abrir_lote(Sql& sql, const Revisao& r, std::size_t linhas) {
    sql.em_texto("INSERT INTO tbl_importacao_lotes (C_CODCTA, C_DATA, C_ARQUIVO, C_PASTA, C_LINHAS, C_LAYOUT) VALUES "
                 "(?, NOW(), ?, ?, ?, ?)",
        {r.conta, ajustar(r.arquivo, 255), ajustar(r.pasta, 1024), static_cast<std::int64_t>(linhas),
         r.layout.empty() ? vb::Variant() : vb::Variant(bytes(r.layout))});
    const auto lote = static_cast<std::int64_t>(sql.ultimo_id);
    // The answer goes with the batch: kept when it is saved, given back when it is undone.
    if (!r.layout.empty()) lembrar_conta(sql.c, r.layout, r.conta);
    return lote;
}

// Contacts the user agreed to make (one per name, an existing one of that name taken).
class ContatosNovos {
public:
    explicit ContatosNovos(Sql& sql) : sql_(sql) {}
    std::int32_t de(Gravacao& g) {
        const LinhaRevisao& l = *g.linha;
        if (l.contato || !l.criar_contato) return l.contato;
        const std::string nome = ajustar(l.contato_novo, 150);
        if (nome.empty()) return 0;
        auto it = feitos_.find(dobrar(nome));
        if (it != feitos_.end()) return it->second;
        std::int32_t cod = 0;
        auto rs = sql_("SELECT C_CODCON FROM tbl_contatos WHERE C_NOME = ? ORDER BY C_CODCON LIMIT 1", {nome});
        if (!rs->EOF_()) {
            cod = static_cast<std::int32_t>(i64(rs->Fields(0).Value()));
        } else {
            sql_("INSERT INTO tbl_contatos (C_NOME) VALUES (?)", {nome});
            cod = static_cast<std::int32_t>(sql_.ultimo_id);
            g.contato_criado = cod;
        }
        feitos_.emplace(dobrar(nome), cod);
        return cod;
    }

private:
    Sql& sql_;
    std::map<std::string, std::int32_t> feitos_;
};

// A new entry of the line; the rule the person asked to remember, kept.
void novo_lancamento(Sql& sql, const Revisao& r, Gravacao& g, ContatosNovos& contatos, std::vector<NovaLinha>& novas) {
    const LinhaRevisao& l = *g.linha;
    const std::int64_t v = centavos(l.lancamento.valor);
    const std::int32_t contato = contatos.de(g);
    novas.push_back({v < 0 ? 1 : 0, r.conta, 0, contato, l.categoria, dia(l.lancamento.data),
                     ajustar(l.lancamento.documento, 50), ajustar(l.lancamento.descricao, 255), std::llabs(v), &g,
                     !l.a_compensar, l.observacoes});
    if (l.lembrar && (contato || l.categoria || !l.partes.empty())) {
        const std::string texto = ajustar(l.texto_regra.empty() ? l.lancamento.descricao : l.texto_regra, 255);
        if (!texto.empty()) {
            sql("INSERT INTO tbl_importacao_regras (C_TEXTO, C_COMECA_COM, C_CODCON, C_CODCAT) VALUES "
                "(?, ?, ?, ?) ON DUPLICATE KEY UPDATE C_CODCON = VALUES(C_CODCON), C_CODCAT = "
                "VALUES(C_CODCAT)",
                {texto, l.regra_comeca_com ? 1 : 0, chave_ou_nulo(contato), chave_ou_nulo(l.categoria)});
            // The shop learns the split as the person left it on this line (or that it has none).
            auto rs = sql("SELECT C_CODREGRA FROM tbl_importacao_regras WHERE C_TEXTO = ? AND C_COMECA_COM = ?",
                          {texto, l.regra_comeca_com ? 1 : 0});
            if (!rs->EOF_()) {
                const vb::Variant regra = rs->Fields(0).Value();
                sql("DELETE FROM tbl_importacao_regras_partes WHERE C_CODREGRA = ?", {regra});
                for (std::size_t i = 0; i < l.partes.size(); ++i)
                    sql("INSERT INTO tbl_importacao_regras_partes (C_CODREGRA, C_ORDEM, C_CODCAT, C_VALOR, C_OBSERVACAO) "
                        "VALUES (?, ?, ?, ?, ?)",
                        {regra, static_cast<std::int32_t>(i + 1), l.partes[i].categoria, l.partes[i].valor,
                         ajustar(l.partes[i].observacao, 255)});
            }
        }
    }
}

using Travadas = std::unordered_map<std::int32_t, Travada>;

const Travada& travada(const Travadas& ts, const LinhaRevisao& l) {
    static const Travada nenhuma;
    auto it = ts.find(l.parcela);
    return it == ts.end() ? nenhuma : it->second;
}

// The row of the account the line pays or is, as locked; refused when it changed since the
// review (gone, paid or unpaid, another amount or account) or another line of the account holds
// it now.
const Travada& row_da_conta(const Travadas& ts, const Revisao& r, const LinhaRevisao& l, bool aberta, const char* verbo) {
    const std::int64_t v = centavos(l.lancamento.valor);
    const Travada& t = travada(ts, l);
    if (!t.existe)
        recusar("O lançamento que a linha " + descrever(l) + " " + verbo +
                " foi excluído por outro usuário. Revise a importação de novo.");
    const bool entra = t.tipo == 0 || (t.tipo == 2 && t.des == r.conta && t.ori != r.conta);
    const bool da_conta = (t.tipo != 2 || t.ori != t.des) && (t.ori == r.conta || (t.tipo == 2 && t.des == r.conta));
    if ((aberta && t.pago) || !da_conta || (entra ? t.valor : -t.valor) != v || t.ligada)
        recusar("O lançamento " + citar(t.historico, t.data, t.valor) + " que a linha " + descrever(l) + " " + verbo +
                " foi alterado por outro usuário. Revise a importação de novo.");
    return t;
}

// The open row the line pays: paid on the line's date, with the others at once (pagar_todas).
void pagar(const Travadas& ts, const Revisao& r, Gravacao& g, std::vector<std::pair<std::int32_t, std::int64_t>>& pagas) {
    const LinhaRevisao& l = *g.linha;
    const Travada& t = row_da_conta(ts, r, l, true, "pagaria");
    g.codfin = t.codfin;
    g.parcela = l.parcela;
    g.data_antes = t.data;
    pagas.emplace_back(l.parcela, dia(l.lancamento.data));
    g.estado = estado_da_travada(t, dia(l.lancamento.data), true);
    g.texto_alem_do_ascii = alem_do_ascii(t.historico) || alem_do_ascii(t.documento);
}

void pagar_todas(Sql& sql, const std::vector<std::pair<std::int32_t, std::int64_t>>& pagas) {
    for (std::size_t ini = 0; ini < pagas.size(); ini += Bloco) {
        const std::size_t n = std::min(Bloco, pagas.size() - ini);
        std::vector<vb::Variant> v;
        std::string linhas;
        for (std::size_t j = 0; j < n; ++j) {
            linhas += j ? " UNION ALL SELECT ?, ?" : "SELECT ? AS p, ? AS d";
            v.insert(v.end(), {pagas[ini + j].first, data_sql(pagas[ini + j].second)});
        }
        sql.em_texto("UPDATE tbl_financeiro_comp c JOIN (" + linhas +
                         ") x ON x.p = c.C_CODFIN_COMP SET c.C_DATA = x.d, c.C_CONCLUIDO = 1",
                     v);
    }
}

// The row the person typed is the line: it stays as it is (paid or open), on the statement's
// date where the person chose it; the line's key, written with it, keeps the movement once.
void conciliar_linha(Sql& sql, const Travadas& ts, const Revisao& r, Gravacao& g) {
    const LinhaRevisao& l = *g.linha;
    const Travada& t = row_da_conta(ts, r, l, false, "é");
    g.codfin = t.codfin;
    g.parcela = l.parcela;
    const std::int64_t d = dia(l.lancamento.data);
    const bool mudar = l.data_do_extrato && d != t.data;
    if (mudar) {
        g.data_antes = t.data;
        sql("UPDATE tbl_financeiro_comp SET C_DATA = ? WHERE C_CODFIN_COMP = ?", {data_sql(d), l.parcela});
    }
    g.estado = estado_da_travada(t, mudar ? d : t.data, t.pago);
    g.texto_alem_do_ascii = alem_do_ascii(t.historico) || alem_do_ascii(t.documento);
}

// A transfer: a new one as the transfer form writes it (from the account the money left), or
// the other account's line made (or found) the transfer between the two.
void transferir(Sql& sql, const Travadas& ts, const Revisao& r, Gravacao& g, std::vector<NovaLinha>& novas) {
    const LinhaRevisao& l = *g.linha;
    const std::int64_t v = centavos(l.lancamento.valor);
    if (!l.parcela) {
        const std::int32_t ori = v < 0 ? r.conta : l.conta_par, des = v < 0 ? l.conta_par : r.conta;
        if (sql("SELECT 1 FROM tbl_contas WHERE C_CODCTA = ?", {l.conta_par})->EOF_())
            recusar("A outra conta da transferência da linha " + descrever(l) + " não existe mais.");
        novas.push_back({2, ori, des, 0, 0, dia(l.lancamento.data), ajustar(l.lancamento.documento, 50),
                         ajustar(l.lancamento.descricao, 255), std::llabs(v), &g, !l.a_compensar, l.observacoes});
        return;
    }
    const Travada& t = travada(ts, l);
    if (!t.existe)
        recusar("O lançamento da outra conta que a linha " + descrever(l) +
                " completaria foi excluído por outro usuário. Revise a importação de novo.");
    g.codfin = t.codfin;
    g.parcela = l.parcela;
    // The other account's line: an income or expense there (made a transfer now), or a
    // transfer between the two already.
    const bool inteira = t.pago && t.linhas == 1 && t.valor == std::llabs(v);
    const std::int64_t outra = t.ori == r.conta ? t.des : t.ori;
    const bool converter = inteira && outra != r.conta && ((t.tipo == 1 && v > 0) || (t.tipo == 0 && v < 0));
    const bool ja_transferencia = inteira && t.tipo == 2 && outra != r.conta &&
                                  ((v > 0 && t.des == r.conta) || (v < 0 && t.ori == r.conta));
    if (!converter && !ja_transferencia)
        recusar("O lançamento " + citar(t.historico, t.data, t.valor) + " da outra conta, que a linha " + descrever(l) +
                " completaria, foi alterado por outro usuário. Revise a importação de novo.");
    if (!converter) return;
    g.tipo_antes = static_cast<std::int32_t>(t.tipo);
    g.conta_antes = static_cast<std::int32_t>(t.ori);
    if (t.des) g.dest_antes = static_cast<std::int32_t>(t.des);
    g.contato_antes = t.contato;
    g.categoria_antes = t.categoria;
    // As the transfer form writes one: no contact, no category.
    const std::int64_t de_conta = v < 0 ? r.conta : outra, para = v < 0 ? outra : r.conta;
    sql("UPDATE tbl_financeiro SET C_TIPO = 2, C_CODCTA = ?, C_CODCTA_DEST = ?, C_CODCON = NULL, "
        "C_CODCAT = NULL WHERE C_CODFIN = ?",
        {static_cast<std::int32_t>(de_conta), static_cast<std::int32_t>(para), g.codfin});
}

// The rows a module set right: each ignored line's key names its row and keeps the amount it
// had (a line another computer saved meanwhile has no key here, and its row is that one's); a
// row the save made and the module changed has its digest read from the row as it is now.
void guardar_acertos(Sql& sql, std::vector<Gravacao>& gs, const std::vector<Acerto>& acertos) {
    // A row the module changed has its digest read from the row: one the save made, or one a
    // line paid or matched.
    std::unordered_map<std::int32_t, Gravacao*> com_row;
    for (Gravacao& g : gs)
        if (g.parcela) com_row.emplace(g.parcela, &g);
    for (const Acerto& a : acertos) {
        if (auto it = com_row.find(a.parcela); it != com_row.end()) it->second->estado.clear();
    }
    for (const Acerto& a : acertos)
        for (Gravacao& g : gs) {
            if (g.linha != a.linha || g.linha->acao != Acao::Ignorar) continue;
            auto rs = sql("SELECT C_CODFIN FROM tbl_financeiro_comp WHERE C_CODFIN_COMP = ?", {a.parcela});
            if (rs->EOF_()) break;
            g.codfin = static_cast<std::int32_t>(i64(rs->Fields(0).Value()));
            g.parcela = a.parcela;
            g.valor_antes = a.valor_antes;
            break;
        }
}

// The keys last, with what each line did. The unique index makes another computer saving the
// same lines wait here for its commit; a line it took is then found taken (a duplicate key): this
// save is taken back whole and made again without such lines.
void gravar_chaves(Sql& sql, const Revisao& r, std::int64_t lote, const std::vector<Gravacao>& gs) {
    // What a line held before the batch touched it (the undo's to put back), NULL for most
    // lines: a column that no line of a block holds is left to its default (NULL) there.
    static constexpr const char* Antes[] = {"C_CODCON_CRIADO", "C_TIPO_ANTES", "C_CODCTA_ANTES", "C_CODCTA_DEST_ANTES",
                                            "C_CODCON_ANTES", "C_CODCAT_ANTES", "C_DATA_ANTES", "C_VALOR_ANTES"};
    constexpr std::size_t NAntes = std::size(Antes);
    auto antes = [](const Gravacao& g) -> std::array<vb::Variant, NAntes> {
        return {chave_ou_nulo(g.contato_criado), opcional(g.tipo_antes), opcional(g.conta_antes),
                opcional(g.dest_antes), opcional(g.contato_antes), opcional(g.categoria_antes),
                g.data_antes ? vb::Variant(data_sql(*g.data_antes)) : vb::Variant::null(),
                g.valor_antes ? vb::Variant(*g.valor_antes) : vb::Variant::null()};
    };
    // The lines that held nothing before (most: the new ones) apart from the rest, each in blocks:
    // a column no line of a block holds, or one value every line of it holds (the action, the
    // row made), is not sent for each line.
    std::vector<const Gravacao*> ordem, outras;
    std::vector<std::array<vb::Variant, NAntes>> de_antes, de_antes_outras;
    ordem.reserve(gs.size());
    de_antes.reserve(gs.size());
    for (const Gravacao& g : gs) {
        std::array<vb::Variant, NAntes> a = antes(g);
        const bool nada = std::all_of(a.begin(), a.end(), [](const vb::Variant& x) { return x.is_null(); });
        (nada ? ordem : outras).push_back(&g);
        (nada ? de_antes : de_antes_outras).push_back(std::move(a));
    }
    const std::size_t primeiras = ordem.size();
    ordem.insert(ordem.end(), outras.begin(), outras.end());
    std::move(de_antes_outras.begin(), de_antes_outras.end(), std::back_inserter(de_antes));
    std::vector<std::pair<std::size_t, std::size_t>> blocos;  // first line, count
    // A key's bytes go as hex; its digest, day, codes and what it held before, under 160 bytes.
    for (const auto& [inicio, fim] : {std::pair{std::size_t{0}, primeiras}, std::pair{primeiras, ordem.size()}})
        for (const auto& b : blocos_de_texto(inicio, fim, [&](std::size_t i) { return 2 * ordem[i]->chave.size() + 160; }))
            blocos.push_back(b);
    for (const auto& [ini, n] : blocos) {
        std::array<bool, NAntes> usa{};
        bool uma_acao = true, um_criado = true;
        for (std::size_t j = 0; j < n; ++j) {
            for (std::size_t a = 0; a < NAntes; ++a) usa[a] = usa[a] || !de_antes[ini + j][a].is_null();
            uma_acao = uma_acao && ordem[ini + j]->acao == ordem[ini]->acao;
            um_criado = um_criado && ordem[ini + j]->criado == ordem[ini]->criado;
        }
        std::string colunas = "C_CODCTA, C_CHAVE, C_CODLOTE, C_ACAO, C_ESTADO, C_DATA, C_CODFIN, C_CODFIN_COMP, C_CRIADO";
        std::string linha = std::string("(?, ?, ?, ") + (uma_acao ? literal(ordem[ini]->acao) : "?") + ", ?, ?, ?, ?, " +
                            (um_criado ? (ordem[ini]->criado ? "1" : "0") : "?");
        for (std::size_t a = 0; a < NAntes; ++a)
            if (usa[a]) {
                colunas += std::string(", ") + Antes[a];
                linha += ", ?";
            }
        linha += ")";
        std::vector<vb::Variant> v;
        v.reserve(n * (NAntes + 9));
        for (std::size_t j = 0; j < n; ++j) {
            const Gravacao& g = *ordem[ini + j];
            v.insert(v.end(), {r.conta, bytes(g.chave), lote});
            if (!uma_acao) v.push_back(g.acao);
            v.insert(v.end(), {g.estado, data_sql(dia(g.linha->lancamento.data)), chave_ou_nulo(g.codfin),
                               chave_ou_nulo(g.parcela)});
            if (!um_criado) v.push_back(g.criado ? 1 : 0);
            for (std::size_t a = 0; a < NAntes; ++a)
                if (usa[a]) v.push_back(std::move(de_antes[ini + j][a]));
        }
        try {
            sql.em_texto("INSERT INTO tbl_importacao_chaves (" + colunas + ") VALUES " + marcas(n, linha.c_str()), v);
        } catch (const vb::Error& e) {
            if (ado::native_error_of(e) == ErroChaveDuplicada) throw LinhasTomadas{};
            throw;
        }
    }
}

// Each row the batch paired (or changed by a module, or whose digest the save could not make)
// gets its digest for the undo from the row itself, found by the row's index; the rows it made,
// paid or matched carry theirs from their key's insert.
// Books whose tables keep their text in another character set (or whose rows the server
// otherwise reads apart from what the save sent or read) would have every undo refused: the
// digests of the first row made, the first paid or matched and the first with text beyond ASCII
// are held against the server's, and where one differs every row of the batch gets its digest
// from the server.
void fechar_lote(Sql& sql, std::int64_t lote, std::vector<Gravacao>& gs) {
    std::vector<vb::Variant> amostra{lote};
    std::vector<std::int32_t> tomadas;
    auto tomar = [&](auto&& qual) {
        for (const Gravacao& g : gs)
            if (!g.estado.empty() && g.parcela && qual(g)) {
                if (std::find(tomadas.begin(), tomadas.end(), g.parcela) == tomadas.end()) {
                    tomadas.push_back(g.parcela);
                    amostra.emplace_back(g.parcela);
                }
                return;
            }
    };
    tomar([](const Gravacao& g) { return g.criado; });
    tomar([](const Gravacao& g) { return !g.criado; });
    tomar([](const Gravacao& g) { return g.texto_alem_do_ascii; });
    if (amostra.size() > 1 &&
        i64(sql.em_texto(std::string("SELECT COUNT(*) FROM tbl_importacao_chaves k JOIN tbl_financeiro_comp c ON c.C_CODFIN_COMP = "
                            "k.C_CODFIN_COMP JOIN tbl_financeiro f ON f.C_CODFIN = c.C_CODFIN WHERE k.C_CODLOTE = ? AND "
                            "k.C_CODFIN_COMP IN (") + marcas(amostra.size() - 1, "?") + ") AND k.C_ESTADO <> " + Estado,
                amostra)->Fields(0).Value()) != 0)
        for (Gravacao& g : gs) g.estado.clear();
    std::vector<std::int32_t> parcelas;
    for (const Gravacao& g : gs)
        if (g.parcela && g.estado.empty()) parcelas.push_back(g.parcela);
    std::sort(parcelas.begin(), parcelas.end());
    for (std::size_t ini = 0; ini < parcelas.size(); ini += Bloco) {
        const std::size_t n = std::min(Bloco, parcelas.size() - ini);
        std::vector<vb::Variant> v{lote};
        for (std::size_t j = 0; j < n; ++j) v.emplace_back(parcelas[ini + j]);
        sql.em_texto(std::string("UPDATE tbl_importacao_chaves k JOIN tbl_financeiro_comp c ON c.C_CODFIN_COMP = "
                                 "k.C_CODFIN_COMP JOIN tbl_financeiro f ON f.C_CODFIN = c.C_CODFIN SET k.C_ESTADO = ") +
                         Estado + " WHERE k.C_CODLOTE = ? AND k.C_CODFIN_COMP IN (" + marcas(n, "?") + ")",
                     v);
    }
}

// One account's lines of a batch, written inside the batch's transaction: its account held
// until the commit, the rows its lines pay, match or pair with locked, its new entries, then
// its keys. `em_sequencia`: as travar_conta found the server.
void gravar_revisao(ado::Connection& c, Sql& sql, const Revisao& r, std::int64_t lote, std::vector<Gravacao>& gs,
                    bool em_sequencia) {
    const Travadas ts = travar(sql, r.conta, parcelas_de(gs));

    ContatosNovos contatos(sql);
    std::vector<NovaLinha> novas;
    novas.reserve(gs.size());
    std::vector<std::pair<std::int32_t, std::int64_t>> pagas;
    for (Gravacao& g : gs) {
        switch (g.linha->acao) {
            case Acao::Novo: novo_lancamento(sql, r, g, contatos, novas); break;
            case Acao::Pagamento: pagar(ts, r, g, pagas); break;
            case Acao::Conciliar: conciliar_linha(sql, ts, r, g); break;
            case Acao::Transferencia: transferir(sql, ts, r, g, novas); break;
            default: break;  // Ignorar: the key alone, so that the line does not come back
        }
    }
    pagar_todas(sql, pagas);
    inserir_lancamentos(sql, novas, em_sequencia);
    // A new entry's parts by the entry forms' own writer, which checks them against the row as
    // stored. It writes on the program's connection: parts on another link would wait on the
    // rows this transaction holds.
    for (const Gravacao& g : gs) {
        if (!g.criado || g.linha->acao != Acao::Novo || g.linha->partes.empty()) continue;
        if (&c != ConexaoDb.get())
            recusar("As partes de um lançamento só podem ser gravadas pela conexão do programa.");
        GravarPartes(g.parcela, g.linha->partes);
    }
    // The tags of the rules that fit each new entry's line (the rules read only where an entry
    // was made).
    const bool alguma_nova =
        std::any_of(gs.begin(), gs.end(), [](const Gravacao& g) { return g.criado && g.linha->acao == Acao::Novo; });
    const std::vector<Regra> com_etiquetas = alguma_nova ? regras(c, true) : std::vector<Regra>{};
    for (const Gravacao& g : gs) {
        if (com_etiquetas.empty()) break;
        if (!g.criado || g.linha->acao != Acao::Novo) continue;
        if (const auto nomes = etiquetas_das_regras(com_etiquetas, g.linha->lancamento.descricao); !nomes.empty())
            etiquetas::GravarDoLancamento(c, g.codfin, nomes);
    }
    if (GravarAlemDoExtrato) {
        std::vector<std::pair<const LinhaRevisao*, std::int32_t>> criadas;
        for (const Gravacao& g : gs)
            if (g.criado && g.linha->acao == Acao::Novo) criadas.emplace_back(g.linha, g.parcela);
        guardar_acertos(sql, gs, GravarAlemDoExtrato(c, r, criadas));
    }
    gravar_chaves(sql, r, lote, gs);
    fechar_lote(sql, lote, gs);
}

std::int64_t salvar_uma_vez(ado::Connection& c, const Revisao& r,
                            const std::unordered_set<std::string>& tomadas) {
    Sql sql{c};
    std::vector<Gravacao> gs = conferir(r, tomadas);
    if (gs.empty()) return 0;

    return em_transacao(c, [&]() -> std::int64_t {
        const bool em_sequencia = travar_conta(sql, r.conta);
        const std::int64_t lote = abrir_lote(sql, r, gs.size());
        gravar_revisao(c, sql, r, lote, gs, em_sequencia);
        // A save repeated after a lost link learns from this mark that the batch is stored.
        MarcarResultado<std::int64_t>(lote);
        return lote;
    });
}

}  // namespace

std::int64_t salvar(ado::Connection& c, const Revisao& r) {
    // The keys of the lines found imported meanwhile (by their key or their older one).
    std::unordered_set<std::string> tomadas;
    for (int tentativa = 1;; ++tentativa) {
        try {
            return salvar_uma_vez(c, r, tomadas);
        } catch (const LinhasTomadas&) {
            if (tentativa >= 5) recusar("Outro usuário está importando este extrato agora. Tente de novo.");
            Sql sql{c};
            std::vector<const extrato::Lancamento*> linhas;
            for (const auto& l : r.linhas) linhas.push_back(&l.lancamento);
            const auto ja = importadas(sql, r.conta, linhas);
            for (std::size_t i = 0; i < linhas.size(); ++i)
                if (ja[i]) tomadas.insert(chave_db(linhas[i]->chave()));
        } catch (const vb::Error& e) {
            // A deadlock with another computer's save takes the whole transaction back: it is run again.
            if (tentativa >= 5 || ado::native_error_of(e) != ErroImpasse) throw;
        }
    }
}


namespace {
struct NadaNovo {};  // a batch of several accounts with nothing to add or make: taken back
}  // namespace

std::int64_t salvar_varias(ado::Connection& c, const PrepararLote& preparar, const std::string& arquivo,
                           const std::string& pasta) {
    for (int tentativa = 1;; ++tentativa) {
        try {
            Sql sql{c};
            return em_transacao(c, [&]() -> std::int64_t {
                sql("INSERT INTO tbl_importacao_lotes (C_CODCTA, C_DATA, C_ARQUIVO, C_PASTA, C_LINHAS) VALUES (0, NOW(), "
                    "?, ?, 0)",
                    {ajustar(arquivo, 255), ajustar(pasta, 1024)});
                const auto lote = static_cast<std::int64_t>(sql.ultimo_id);
                const std::vector<Revisao> revisoes = preparar(c, lote);
                // Accounts held in the order of their codes, as every save takes them.
                std::vector<const Revisao*> ordem;
                for (const Revisao& r : revisoes) ordem.push_back(&r);
                std::stable_sort(ordem.begin(), ordem.end(),
                                 [](const Revisao* a, const Revisao* b) { return a->conta < b->conta; });
                std::int64_t linhas = 0;
                for (const Revisao* r : ordem) {
                    std::vector<Gravacao> gs = conferir(*r, {});
                    if (gs.empty()) continue;
                    const bool em_sequencia = travar_conta(sql, r->conta);
                    gravar_revisao(c, sql, *r, lote, gs, em_sequencia);
                    linhas += static_cast<std::int64_t>(gs.size());
                }
                if (linhas == 0 &&
                    i64(sql("SELECT COUNT(*) FROM tbl_importacao_criados WHERE C_CODLOTE = ?", {lote})->Fields(0).Value()) == 0)
                    throw NadaNovo{};
                sql("UPDATE tbl_importacao_lotes SET C_CODCTA = ?, C_LINHAS = ? WHERE C_CODLOTE = ?",
                    {revisoes.empty() ? 0 : revisoes.front().conta, linhas, lote});
                MarcarResultado<std::int64_t>(lote);
                return lote;
            });
        } catch (const NadaNovo&) {
            return 0;
        } catch (const LinhasTomadas&) {
            // Another computer imported some of the lines meanwhile: the review, run again in
            // the next transaction, finds them imported.
            if (tentativa >= 5) recusar("Outro usuário está importando este arquivo agora. Tente de novo.");
        } catch (const vb::Error& e) {
            if (tentativa >= 5 || ado::native_error_of(e) != ErroImpasse) throw;
        }
    }
}

void registrar_criado(ado::Connection& c, std::int64_t lote, Criado tipo, std::int32_t codigo) {
    Sql sql{c};
    sql("INSERT INTO tbl_importacao_criados (C_CODLOTE, C_TIPO, C_CODIGO) VALUES (?, ?, ?)",
        {lote, static_cast<int>(tipo), codigo});
}

}  // namespace fintaro::importacao
