#include "fintaro/importacao/importacao.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "fintaro/startup/gravacao.h"
#include "platform/base/error.h"
#include "platform/data/ado_error.h"
#include "platform/data/command.h"
#include "platform/data/connection.h"
#include "platform/data/recordset.h"

namespace fintaro::importacao {

namespace {

// --- values ---------------------------------------------------------------------------------

std::int64_t dia(vb::Date d) { return static_cast<std::int64_t>(std::floor(d.serial)); }

// A day as the database takes it ("aaaa-mm-dd") or as the messages show it ("dd/mm/aaaa").
std::string data_texto(std::int64_t serial, bool para_sql) {
    int a = 0, m = 0, d = 0;
    vb::civil_from_days(serial, a, m, d);
    char b[16];
    if (para_sql) std::snprintf(b, sizeof b, "%04d-%02d-%02d", a, m, d);
    else std::snprintf(b, sizeof b, "%02d/%02d/%04d", d, m, a);
    return b;
}
std::string data_sql(std::int64_t serial) { return data_texto(serial, true); }
std::string data_br(std::int64_t serial) { return data_texto(serial, false); }

std::int64_t centavos(vb::Currency c) { return c.scaled / 100; }
vb::Currency de_centavos(std::int64_t c) { return vb::Currency::from_scaled(c * 100); }

std::string valor_br(std::int64_t c) {
    const bool neg = c < 0;
    std::uint64_t u = neg ? static_cast<std::uint64_t>(-(c + 1)) + 1 : static_cast<std::uint64_t>(c);
    std::string inteiro = std::to_string(u / 100);
    std::string com_pontos;
    for (std::size_t i = 0; i < inteiro.size(); ++i) {
        if (i > 0 && (inteiro.size() - i) % 3 == 0) com_pontos += '.';
        com_pontos += inteiro[i];
    }
    char cent[4];
    std::snprintf(cent, sizeof cent, "%02u", static_cast<unsigned>(u % 100));
    return (neg ? "-" : "") + com_pontos + "," + cent;
}

std::int64_t i64(const vb::Variant& v) {
    if (v.is_null() || v.is_empty()) return 0;
    return std::stoll(v.to_string());
}

vb::ByteArray bytes(const std::string& s) { return vb::ByteArray(s.begin(), s.end()); }

std::string de_hex(const std::string& h) {
    std::string out;
    out.reserve(h.size() / 2);
    auto n = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    for (std::size_t i = 0; i + 1 < h.size(); i += 2) out += static_cast<char>(n(h[i]) * 16 + n(h[i + 1]));
    return out;
}

// The key as the database keeps it: the index takes 3000 bytes; a longer key (a description
// of that size) keeps its start and a digest of the whole.
constexpr std::size_t MaxChave = 3000;
std::string chave_db(const std::string& k) {
    if (k.size() <= MaxChave) return k;
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : k) h = (h ^ c) * 1099511628211ull;
    char b[24];
    std::snprintf(b, sizeof b, "~%016llx", static_cast<unsigned long long>(h));
    return k.substr(0, MaxChave - 17) + b;
}

// Trims blanks and keeps at most `n` characters of UTF-8 text (a column's width).
std::string ajustar(const std::string& s, std::size_t n) {
    std::size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    std::size_t e = s.find_last_not_of(" \t\r\n");
    std::string t = s.substr(b, e - b + 1);
    std::size_t chars = 0, i = 0;
    for (; i < t.size(); ++i) {
        if ((static_cast<unsigned char>(t[i]) & 0xC0) != 0x80) {
            if (chars == n) break;
            ++chars;
        }
    }
    t.resize(i);
    return t;
}

// Letter case folded for the rules and the contacts' names: ASCII and the accented capitals
// of Portuguese (Latin-1 block of UTF-8).
std::string dobrar(std::string_view s) {
    std::string out(s);
    for (std::size_t i = 0; i < out.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(out[i]);
        if (c >= 'A' && c <= 'Z') {
            out[i] = static_cast<char>(c + 32);
        } else if (c == 0xC3 && i + 1 < out.size()) {
            unsigned char d = static_cast<unsigned char>(out[i + 1]);
            if (d >= 0x80 && d <= 0x9E && d != 0x97) out[i + 1] = static_cast<char>(d + 0x20);
            ++i;
        }
    }
    return out;
}

std::string digitos(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c >= '0' && c <= '9') out += c;
    std::size_t z = out.find_first_not_of('0');
    return z == std::string::npos ? std::string() : out.substr(z);
}

// --- statements -----------------------------------------------------------------------------

struct Sql {
    ado::Connection& c;
    std::uint64_t ultimo_id = 0;
    vb::Ref<ado::Recordset> operator()(const std::string& texto, const std::vector<vb::Variant>& valores = {},
                                       std::int64_t* afetadas = nullptr) {
        vb::Ref<ado::Command> cmd(new ado::Command);
        cmd->ActiveConnection(c);
        cmd->CommandText = texto;
        auto rs = cmd->Execute(afetadas, &valores);
        ultimo_id = cmd->last_insert_id();
        return rs;
    }
};

std::string marcas(std::size_t linhas, const char* linha) {
    std::string s;
    for (std::size_t i = 0; i < linhas; ++i) {
        if (i) s += ", ";
        s += linha;
    }
    return s;
}

constexpr std::size_t Bloco = 500;  // rows per statement of the bulk writes and reads

// A digest of an entry row and its header as they are, for telling whether a row the batch
// made, paid or paired was changed since (the row count of its entry too: a row added to it).
constexpr const char* Estado =
    "MD5(CONCAT_WS('|', f.C_CODFIN, f.C_TIPO, f.C_CODCTA, IFNULL(f.C_CODCTA_DEST, '-'), IFNULL(f.C_CODCON, '-'), "
    "IFNULL(f.C_CODCAT, '-'), IFNULL(f.C_OBSERVACOES, '-'), f.C_MODO_FORMULARIO, IFNULL(c.C_DATA, '-'), "
    "c.C_NUMERO_DOCUMENTO, c.C_HISTORICO, c.C_VALOR, c.C_CONCLUIDO, "
    "(SELECT COUNT(*) FROM tbl_financeiro_comp n WHERE n.C_CODFIN = f.C_CODFIN)))";

constexpr int ErroChaveDuplicada = 1062, ErroImpasse = 1213;

// Runs `f` in one transaction: committed when it returns, rolled back when it raises.
template <class F>
auto em_transacao(ado::Connection& c, F&& f) {
    c.BeginTrans();
    try {
        auto r = f();
        c.CommitTrans();
        return r;
    } catch (...) {
        try {
            c.RollbackTrans();
        } catch (const vb::Error&) {
        }
        throw;
    }
}

// A row an import line is matched with.
struct Candidato {
    std::int32_t parcela = 0;
    std::int64_t data = 0;
    std::int64_t valor = 0;  // cents, as the row counts in this account (negative = out)
    std::string historico;
    std::int32_t conta_par = 0;
    bool usado = false;
};

// The untaken candidate of the same amount nearest in date, within 4 days.
Candidato* mais_proximo(std::map<std::int64_t, std::vector<Candidato>>& por_valor, std::int64_t valor,
                        std::int64_t data) {
    auto it = por_valor.find(valor);
    if (it == por_valor.end()) return nullptr;
    Candidato* melhor = nullptr;
    for (Candidato& c : it->second) {
        if (c.usado) continue;
        const std::int64_t dist = std::llabs(c.data - data);
        if (dist > 4) continue;
        if (!melhor || dist < std::llabs(melhor->data - data)) melhor = &c;
    }
    return melhor;
}

// "Pix enviado - NOME" / "Pix recebido - NOME": the name (up to a further " - ").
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

bool casa_regra(const Regra& r, const std::string& regra_dobrada, const std::string& descricao_dobrada) {
    if (regra_dobrada.empty()) return false;
    return r.comeca_com ? descricao_dobrada.starts_with(regra_dobrada)
                        : descricao_dobrada.find(regra_dobrada) != std::string::npos;
}

std::string citar(const std::string& historico, std::int64_t data, std::int64_t valor) {
    return "\"" + historico + "\" de " + data_br(data) + " (" + valor_br(valor) + ")";
}

// The row an imported key of the account stands for, as the grid shows it.
struct Importada {
    std::string historico;
    std::int64_t data = 0, valor = 0;
};

// Which of `chaves` (as the database keeps them) the account holds already.
std::unordered_map<std::string, Importada> importadas(Sql& sql, std::int32_t conta, const std::vector<std::string>& chaves) {
    std::unordered_map<std::string, Importada> out;
    std::vector<std::string> unicas(chaves);
    std::sort(unicas.begin(), unicas.end());
    unicas.erase(std::unique(unicas.begin(), unicas.end()), unicas.end());
    for (std::size_t ini = 0; ini < unicas.size(); ini += Bloco) {
        const std::size_t n = std::min(Bloco, unicas.size() - ini);
        std::vector<vb::Variant> v{conta};
        for (std::size_t j = 0; j < n; ++j) v.emplace_back(bytes(unicas[ini + j]));
        auto rs = sql("SELECT HEX(k.C_CHAVE), IFNULL(c.C_HISTORICO, ''), IFNULL(DATEDIFF(c.C_DATA, '1899-12-30'), "
                      "DATEDIFF(k.C_DATA, '1899-12-30')), IFNULL(CAST(c.C_VALOR * 100 AS SIGNED), 0) "
                      "FROM tbl_importacao_chaves k LEFT JOIN tbl_financeiro_comp c ON c.C_CODFIN_COMP = "
                      "k.C_CODFIN_COMP WHERE k.C_CODCTA = ? AND k.C_CHAVE IN (" + marcas(n, "?") + ")",
                      v);
        for (; !rs->EOF_(); rs->MoveNext())
            out.emplace(de_hex(rs->Fields(0).Value().to_string()),
                        Importada{rs->Fields(1).Value().to_string(), i64(rs->Fields(2).Value()),
                                  i64(rs->Fields(3).Value())});
    }
    return out;
}

}  // namespace

// --- account -------------------------------------------------------------------------------

std::int32_t propor_conta(ado::Connection& c, const extrato::Extrato& e) {
    const std::string conta = digitos(e.conta), banco = digitos(e.banco), agencia = digitos(e.agencia);
    if (conta.empty()) return 0;
    // Equal, or one of them with its check digit and the other without.
    auto parecidos = [](const std::string& a, const std::string& b) {
        if (a == b) return 2;
        if ((a.size() == b.size() + 1 && a.starts_with(b)) || (b.size() == a.size() + 1 && b.starts_with(a))) return 1;
        return 0;
    };
    Sql sql{c};
    auto rs = sql("SELECT C_CODCTA, IFNULL(C_CODBAN, 0), C_AGENCIA, C_CONTA_CARTAO FROM tbl_contas WHERE C_INATIVO = 0 "
                  "ORDER BY C_CODCTA");
    std::int32_t melhor = 0;
    int pontos_melhor = 0, empatados = 0;
    for (; !rs->EOF_(); rs->MoveNext()) {
        const std::string cc = digitos(rs->Fields(3).Value().to_string());
        const std::string ag = digitos(rs->Fields(2).Value().to_string());
        const std::int64_t ban = i64(rs->Fields(1).Value());
        if (cc.empty()) continue;
        int pontos = 0;
        if (e.cartao) {
            // Card numbers come whole, masked or as their last four digits.
            if (cc.size() >= 4 && conta.size() >= 4 && cc.substr(cc.size() - 4) == conta.substr(conta.size() - 4))
                pontos = cc == conta ? 4 : 2;
        } else {
            pontos = 2 * parecidos(conta, cc);
            // The account written after its agency (with or without the agency's check digit).
            for (std::string a : {ag, ag.size() > 1 ? ag.substr(0, ag.size() - 1) : std::string()})
                if (!pontos && !a.empty() && conta.size() > a.size() && conta.starts_with(a))
                    pontos = 2 * parecidos(digitos(conta.substr(a.size())), cc);
        }
        if (!pontos) continue;
        if (!banco.empty() && ban > 0) {
            if (std::to_string(ban) != banco) continue;
            pontos += 1;
        }
        if (!agencia.empty() && !ag.empty()) {
            if (!parecidos(agencia, ag)) continue;
            pontos += 1;
        }
        if (pontos > pontos_melhor) {
            melhor = static_cast<std::int32_t>(i64(rs->Fields(0).Value()));
            pontos_melhor = pontos;
            empatados = 1;
        } else if (pontos == pontos_melhor) {
            ++empatados;
        }
    }
    return empatados == 1 ? melhor : 0;
}

// --- review --------------------------------------------------------------------------------

// The review's own proposals (revisar adds those of the module above).
static Revisao revisar_extrato(ado::Connection& c, std::int32_t conta, const extrato::Extrato& e) {
    Revisao r;
    r.conta = conta;
    r.extrato = e;
    r.linhas.reserve(e.lancamentos.size());
    for (const auto& l : e.lancamentos) {
        LinhaRevisao lr;
        lr.lancamento = l;
        // The description as the entry will keep it (its column's width): so it is shown,
        // matched by the rules and named in messages, and a crafted file's description of
        // megabytes goes no further.
        lr.lancamento.descricao = ajustar(l.descricao, 255);
        lr.texto_regra = lr.lancamento.descricao;
        r.linhas.push_back(std::move(lr));
    }
    if (r.linhas.empty()) return r;
    Sql sql{c};

    // Lines already imported into this account.
    {
        std::vector<std::string> chaves;
        for (const auto& lr : r.linhas) chaves.push_back(chave_db(lr.lancamento.chave));
        const auto ja = importadas(sql, conta, chaves);
        for (std::size_t i = 0; i < r.linhas.size(); ++i) {
            auto it = ja.find(chaves[i]);
            if (it == ja.end()) continue;
            LinhaRevisao& lr = r.linhas[i];
            lr.acao = Acao::JaImportado;
            lr.casado = it->second.historico;
            lr.data_casada = vb::Date{static_cast<double>(it->second.data)};
            lr.valor_casado = de_centavos(it->second.valor);
        }
        // A line whose key repeats one of the same file (a reader would number them apart).
        std::set<std::string> vistas;
        for (auto& lr : r.linhas)
            if (lr.acao == Acao::Novo && !vistas.insert(chave_db(lr.lancamento.chave)).second) lr.acao = Acao::JaImportado;
    }

    std::int64_t menor = 0, maior = 0;
    bool algum = false;
    for (const auto& lr : r.linhas) {
        if (lr.acao != Acao::Novo) continue;
        const std::int64_t d = dia(lr.lancamento.data);
        if (!algum || d < menor) menor = d;
        if (!algum || d > maior) maior = d;
        algum = true;
    }
    if (!algum) return r;
    const std::string de = data_sql(menor - 4), ate = data_sql(maior + 4);

    // Open rows of this account: income and transfers in count positive, the rest negative.
    std::map<std::int64_t, std::vector<Candidato>> abertas;
    {
        auto rs = sql("SELECT c.C_CODFIN_COMP, DATEDIFF(c.C_DATA, '1899-12-30'), CAST(c.C_VALOR * 100 AS SIGNED), "
                      "c.C_HISTORICO, f.C_TIPO, f.C_CODCTA FROM tbl_financeiro_comp c JOIN tbl_financeiro f ON "
                      "f.C_CODFIN = c.C_CODFIN WHERE c.C_CONCLUIDO = 0 AND c.C_DATA BETWEEN ? AND ? AND "
                      "(f.C_CODCTA = ? OR (f.C_TIPO = 2 AND f.C_CODCTA_DEST = ?)) AND f.C_TIPO IN (0, 1, 2) "
                      "ORDER BY c.C_DATA, c.C_CODFIN_COMP",
                      {de, ate, conta, conta});
        for (; !rs->EOF_(); rs->MoveNext()) {
            Candidato k;
            k.parcela = static_cast<std::int32_t>(i64(rs->Fields(0).Value()));
            k.data = i64(rs->Fields(1).Value());
            const std::int64_t v = i64(rs->Fields(2).Value());
            const std::int64_t tipo = i64(rs->Fields(4).Value()), dono = i64(rs->Fields(5).Value());
            const bool entra = tipo == 0 || (tipo == 2 && dono != conta);
            k.valor = entra ? v : -v;
            k.historico = rs->Fields(3).Value().to_string();
            if (k.valor != 0) abertas[k.valor].push_back(std::move(k));
        }
    }

    // Lines of the other accounts imported as entries or transfers that this account's line
    // may be the other side of; valor as the line of this account would be.
    std::map<std::int64_t, std::vector<Candidato>> pares;
    {
        auto rs = sql("SELECT c.C_CODFIN_COMP, DATEDIFF(c.C_DATA, '1899-12-30'), CAST(c.C_VALOR * 100 AS SIGNED), "
                      "c.C_HISTORICO, f.C_TIPO, f.C_CODCTA, IFNULL(f.C_CODCTA_DEST, 0), k.C_CODCTA "
                      "FROM tbl_importacao_chaves k JOIN tbl_financeiro_comp c ON c.C_CODFIN_COMP = k.C_CODFIN_COMP "
                      "JOIN tbl_financeiro f ON f.C_CODFIN = c.C_CODFIN WHERE k.C_DATA BETWEEN ? AND ? AND "
                      "k.C_CODCTA <> ? AND k.C_ACAO IN (0, 2) AND c.C_CONCLUIDO = 1 AND NOT EXISTS (SELECT 1 FROM "
                      "tbl_importacao_chaves k2 WHERE k2.C_CODFIN_COMP = c.C_CODFIN_COMP AND k2.C_CODCTA = ?) "
                      "ORDER BY c.C_DATA, c.C_CODFIN_COMP",
                      {de, ate, conta, conta});
        std::set<std::int32_t> vistos;
        for (; !rs->EOF_(); rs->MoveNext()) {
            Candidato k;
            k.parcela = static_cast<std::int32_t>(i64(rs->Fields(0).Value()));
            if (!vistos.insert(k.parcela).second) continue;
            k.data = i64(rs->Fields(1).Value());
            const std::int64_t v = i64(rs->Fields(2).Value());
            const std::int64_t tipo = i64(rs->Fields(4).Value()), ori = i64(rs->Fields(5).Value()),
                               des = i64(rs->Fields(6).Value()), outra = i64(rs->Fields(7).Value());
            if (tipo == 1 && ori == outra) k.valor = v;        // left the other: entered this one
            else if (tipo == 0 && ori == outra) k.valor = -v;  // entered the other: left this one
            else if (tipo == 2 && ori == outra && des == conta) k.valor = v;
            else if (tipo == 2 && ori == conta && des == outra) k.valor = -v;
            else continue;
            k.conta_par = static_cast<std::int32_t>(outra);
            k.historico = rs->Fields(3).Value().to_string();
            if (k.valor != 0) pares[k.valor].push_back(std::move(k));
        }
    }

    // The rules, the longest text first (the most particular wins).
    std::vector<Regra> rs_regras = regras(c);
    std::vector<std::pair<std::string, const Regra*>> dobradas;
    for (const Regra& g : rs_regras) dobradas.emplace_back(dobrar(g.texto), &g);
    std::stable_sort(dobradas.begin(), dobradas.end(),
                     [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    std::unordered_map<std::string, std::int32_t> contatos;
    bool contatos_lidos = false;

    for (LinhaRevisao& lr : r.linhas) {
        if (lr.acao != Acao::Novo) continue;
        const std::int64_t v = centavos(lr.lancamento.valor), d = dia(lr.lancamento.data);
        if (Candidato* k = mais_proximo(abertas, v, d)) {
            k->usado = true;
            lr.acao = Acao::Pagamento;
            lr.parcela = k->parcela;
            lr.casado = k->historico;
            lr.data_casada = vb::Date{static_cast<double>(k->data)};
            lr.valor_casado = de_centavos(k->valor);
            continue;
        }
        if (Candidato* k = mais_proximo(pares, v, d)) {
            k->usado = true;
            lr.acao = Acao::Transferencia;
            lr.parcela = k->parcela;
            lr.conta_par = k->conta_par;
            lr.casado = k->historico;
            lr.data_casada = vb::Date{static_cast<double>(k->data)};
            lr.valor_casado = de_centavos(-k->valor);
            continue;
        }
        const std::string desc = dobrar(lr.lancamento.descricao);
        for (const auto& [texto, g] : dobradas) {
            if (!casa_regra(*g, texto, desc)) continue;
            lr.regra = g->codigo;
            lr.contato = g->contato;
            lr.categoria = g->categoria;
            break;
        }
        if (lr.contato == 0) {
            std::string nome = nome_pix(lr.lancamento.descricao);
            if (!nome.empty()) {
                if (!contatos_lidos) {
                    auto rc = sql("SELECT C_CODCON, C_NOME FROM tbl_contatos ORDER BY C_CODCON");
                    for (; !rc->EOF_(); rc->MoveNext())
                        contatos.emplace(dobrar(ajustar(rc->Fields(1).Value().to_string(), 150)),
                                         static_cast<std::int32_t>(i64(rc->Fields(0).Value())));
                    contatos_lidos = true;
                }
                auto it = contatos.find(dobrar(nome));
                if (it != contatos.end()) lr.contato = it->second;
                else lr.contato_novo = nome;
            }
        }
    }
    return r;
}

Revisao revisar(ado::Connection& c, std::int32_t conta, const extrato::Extrato& e) {
    Revisao r = revisar_extrato(c, conta, e);
    if (RevisarAlemDoExtrato) RevisarAlemDoExtrato(c, r);
    return r;
}

std::vector<Aberta> abertas(ado::Connection& c, std::int32_t conta, const extrato::Lancamento& l, int quantas) {
    Sql sql{c};
    const std::int64_t v = centavos(l.valor), d = dia(l.data);
    std::vector<Aberta> out;
    if (v == 0 || quantas <= 0) return out;
    const std::string lado = v < 0 ? "((f.C_TIPO = 1 AND f.C_CODCTA = ?) OR (f.C_TIPO = 2 AND f.C_CODCTA = ? AND "
                                     "IFNULL(f.C_CODCTA_DEST, 0) <> f.C_CODCTA))"
                                   : "((f.C_TIPO = 0 AND f.C_CODCTA = ?) OR (f.C_TIPO = 2 AND f.C_CODCTA_DEST = ? AND "
                                     "f.C_CODCTA <> f.C_CODCTA_DEST))";
    auto rs = sql("SELECT c.C_CODFIN_COMP, DATEDIFF(c.C_DATA, '1899-12-30'), c.C_HISTORICO FROM tbl_financeiro_comp c "
                  "JOIN tbl_financeiro f ON f.C_CODFIN = c.C_CODFIN WHERE c.C_CONCLUIDO = 0 AND c.C_DATA BETWEEN ? AND "
                  "? AND c.C_VALOR = ? AND " + lado + " ORDER BY ABS(DATEDIFF(c.C_DATA, ?)), c.C_CODFIN_COMP LIMIT ?",
                  {data_sql(d - 60), data_sql(d + 60), de_centavos(std::llabs(v)), conta, conta, data_sql(d), quantas});
    for (; !rs->EOF_(); rs->MoveNext()) {
        Aberta a;
        a.parcela = static_cast<std::int32_t>(i64(rs->Fields(0).Value()));
        a.data = vb::Date{static_cast<double>(i64(rs->Fields(1).Value()))};
        a.valor = de_centavos(v);
        a.historico = rs->Fields(2).Value().to_string();
        out.push_back(std::move(a));
    }
    return out;
}

// --- save ----------------------------------------------------------------------------------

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
};

vb::Variant opcional(const std::optional<std::int32_t>& v) { return v ? vb::Variant(*v) : vb::Variant::null(); }
vb::Variant chave_ou_nulo(std::int32_t v) { return v ? vb::Variant(v) : vb::Variant::null(); }

std::string descrever(const LinhaRevisao& l) {
    return citar(l.lancamento.descricao, dia(l.lancamento.data), centavos(l.lancamento.valor));
}

[[noreturn]] void recusar(const std::string& texto) {
    throw vb::Error(vb::ErrorNumber::InvalidProcedureCall, texto, "importacao");
}

// Whether a bulk insert's rows got consecutive keys from the one the server gave the first:
// so on a server that gives keys to a multi-row insert in one block.
bool chaves_em_sequencia(Sql& sql) {
    auto rs = sql("SELECT @@innodb_autoinc_lock_mode, @@auto_increment_increment");
    return i64(rs->Fields(0).Value()) <= 1 && i64(rs->Fields(1).Value()) == 1;
}

// Adds entries of one row each (header, then its row); their keys into `codfin`/`parcela`.
struct NovaLinha {
    int tipo;
    std::int32_t conta, destino, contato, categoria;
    std::int64_t data;
    std::string documento, historico;
    std::int64_t valor;  // cents, positive
    Gravacao* g;
};

// While it lives, the kept balances' insert triggers leave the figures alone on this
// connection (see tbl_saldos_contas in the structure script): the batch adds its own rows'
// sum, once per block, instead of a trigger's statement for each of thousands of rows.
class SaldosDoLote {
public:
    explicit SaldosDoLote(Sql& sql) : sql_(sql) {
        sql_("SET @fintaro_saldos_do_lote = 1");
        ligado_ = true;
    }
    ~SaldosDoLote() {
        try {
            desligar();
        } catch (const vb::Error&) {
            // A link lost takes the session, and the setting with it.
        }
    }
    void desligar() {
        if (!ligado_) return;
        ligado_ = false;
        sql_("SET @fintaro_saldos_do_lote = NULL");
    }
    // Whether the rows' trigger in place is the one that leaves them to the batch: another
    // version's trigger counted them already. Asked once rows are in the table, so the
    // trigger cannot be replaced before the commit (that waits for this transaction).
    bool gatilho_deixa_ao_lote() {
        if (!ligado_) return false;
        // The setting read on the link that inserted the rows: a save repeated on a new link
        // (the old one lost with its setting) counts by the block only where it set it again.
        const bool deixa =
            i64(sql_("SELECT COUNT(*) FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = DATABASE() AND "
                     "TRIGGER_NAME = 'trg_saldos_parcela_inclusao' AND EVENT_OBJECT_TABLE = 'tbl_financeiro_comp' "
                     "AND ACTION_STATEMENT LIKE '%@fintaro\\_saldos\\_do\\_lote IS NULL%' AND "
                     "@fintaro_saldos_do_lote = 1")
                    ->Fields(0)
                    .Value()) == 1;
        if (!deixa) desligar();
        return deixa;
    }
    // The paid rows of entries primeiro..ultimo (this batch's own, one block of keys) added to
    // their accounts' figures as the full sum counts them.
    void somar(std::int32_t primeiro, std::int32_t ultimo) {
        sql_("INSERT INTO tbl_saldos_contas (C_CODCTA, C_SALDO) SELECT m.C_CODCTA, SUM(m.C_VALOR) FROM ("
             "SELECT f.C_CODCTA AS C_CODCTA, IF(f.C_TIPO = 0, d.C_VALOR, -d.C_VALOR) AS C_VALOR FROM tbl_financeiro f "
             "JOIN tbl_financeiro_comp d ON d.C_CODFIN = f.C_CODFIN WHERE f.C_CODFIN BETWEEN ? AND ? AND "
             "d.C_CONCLUIDO = 1 AND f.C_TIPO IN (0, 1, 2) UNION ALL SELECT f.C_CODCTA_DEST, d.C_VALOR FROM "
             "tbl_financeiro f JOIN tbl_financeiro_comp d ON d.C_CODFIN = f.C_CODFIN WHERE f.C_CODFIN BETWEEN ? AND ? "
             "AND d.C_CONCLUIDO = 1 AND f.C_TIPO = 2 AND f.C_CODCTA_DEST IS NOT NULL) m GROUP BY m.C_CODCTA ORDER BY "
             "m.C_CODCTA ON DUPLICATE KEY UPDATE C_SALDO = C_SALDO + VALUES(C_SALDO)",
             {primeiro, ultimo, primeiro, ultimo});
    }

private:
    Sql& sql_;
    bool ligado_ = false;
};

void inserir_lancamentos(Sql& sql, std::vector<NovaLinha>& novas, bool em_sequencia) {
    const std::size_t bloco = em_sequencia ? Bloco : 1;
    // Only where a block's entries get consecutive keys: the sum is taken over their range.
    std::optional<SaldosDoLote> saldos;
    if (em_sequencia && !novas.empty()) saldos.emplace(sql);
    std::optional<bool> pelo_lote;
    for (std::size_t ini = 0; ini < novas.size(); ini += bloco) {
        const std::size_t n = std::min(bloco, novas.size() - ini);
        std::vector<vb::Variant> v;
        for (std::size_t j = 0; j < n; ++j) {
            const NovaLinha& l = novas[ini + j];
            v.insert(v.end(), {l.tipo, l.conta, chave_ou_nulo(l.destino), chave_ou_nulo(l.contato),
                               chave_ou_nulo(l.categoria), std::string()});
        }
        sql("INSERT INTO tbl_financeiro (C_TIPO, C_CODCTA, C_CODCTA_DEST, C_CODCON, C_CODCAT, C_OBSERVACOES) VALUES " +
                marcas(n, "(?, ?, ?, ?, ?, ?)"),
            v);
        const auto primeiro = static_cast<std::int32_t>(sql.ultimo_id);
        v.clear();
        for (std::size_t j = 0; j < n; ++j) {
            NovaLinha& l = novas[ini + j];
            l.g->codfin = primeiro + static_cast<std::int32_t>(j);
            v.insert(v.end(), {l.g->codfin, data_sql(l.data), l.documento, l.historico, de_centavos(l.valor)});
        }
        sql("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_NUMERO_DOCUMENTO, C_HISTORICO, C_VALOR, C_CONCLUIDO) "
            "VALUES " + marcas(n, "(?, ?, ?, ?, ?, 1)"),
            v);
        const auto primeira = static_cast<std::int32_t>(sql.ultimo_id);
        for (std::size_t j = 0; j < n; ++j) {
            novas[ini + j].g->parcela = primeira + static_cast<std::int32_t>(j);
            novas[ini + j].g->criado = true;
        }
        if (saldos) {
            if (!pelo_lote) pelo_lote = saldos->gatilho_deixa_ao_lote();
            if (*pelo_lote) saldos->somar(primeiro, primeiro + static_cast<std::int32_t>(n) - 1);
        }
    }
    if (saldos) saldos->desligar();
}

// A row a line pays or pairs with, and its entry, read and locked until the commit.
struct Travada {
    bool existe = false, pago = false;
    std::int64_t data = 0, valor = 0, tipo = 0, ori = 0, des = 0, linhas = 0;
    std::int32_t codfin = 0;
    std::string historico;
    std::optional<std::int32_t> contato, categoria;
};

Travada travar(Sql& sql, std::int32_t parcela) {
    auto rs = sql("SELECT c.C_CONCLUIDO, DATEDIFF(c.C_DATA, '1899-12-30'), CAST(c.C_VALOR * 100 AS SIGNED), f.C_TIPO, "
                  "f.C_CODCTA, IFNULL(f.C_CODCTA_DEST, 0), c.C_CODFIN, c.C_HISTORICO, f.C_CODCON, f.C_CODCAT, (SELECT "
                  "COUNT(*) FROM tbl_financeiro_comp n WHERE n.C_CODFIN = f.C_CODFIN) FROM tbl_financeiro_comp c JOIN "
                  "tbl_financeiro f ON f.C_CODFIN = c.C_CODFIN WHERE c.C_CODFIN_COMP = ? FOR UPDATE",
                  {parcela});
    Travada t;
    if (rs->EOF_()) return t;
    t.existe = true;
    t.pago = i64(rs->Fields(0).Value()) != 0;
    t.data = i64(rs->Fields(1).Value());
    t.valor = i64(rs->Fields(2).Value());
    t.tipo = i64(rs->Fields(3).Value());
    t.ori = i64(rs->Fields(4).Value());
    t.des = i64(rs->Fields(5).Value());
    t.codfin = static_cast<std::int32_t>(i64(rs->Fields(6).Value()));
    t.historico = rs->Fields(7).Value().to_string();
    if (!rs->Fields(8).Value().is_null()) t.contato = static_cast<std::int32_t>(i64(rs->Fields(8).Value()));
    if (!rs->Fields(9).Value().is_null()) t.categoria = static_cast<std::int32_t>(i64(rs->Fields(9).Value()));
    t.linhas = i64(rs->Fields(10).Value());
    return t;
}

// Raised inside the save's transaction when another computer's batch took some of its lines
// meanwhile: everything is taken back and the save runs again without them.
struct LinhasTomadas {};

std::int64_t salvar_uma_vez(ado::Connection& c, const Revisao& r,
                            const std::unordered_map<std::string, Importada>& tomadas) {
    Sql sql{c};
    // The lines the batch records, checked before anything is written.
    std::vector<Gravacao> gs;
    std::set<std::int32_t> parcelas;
    std::unordered_set<std::string> chaves;
    for (const LinhaRevisao& l : r.linhas) {
        if (l.acao == Acao::JaImportado) continue;
        if (l.lancamento.chave.empty()) recusar("A linha " + descrever(l) + " não tem chave de importação.");
        if ((l.acao == Acao::Pagamento || (l.acao == Acao::Transferencia && l.parcela)) &&
            !parcelas.insert(l.parcela).second)
            recusar("Duas linhas do extrato foram ligadas ao mesmo lançamento; a linha " + descrever(l) +
                    " precisa de outra ação.");
        if (l.acao == Acao::Pagamento && !l.parcela)
            recusar("Escolha o lançamento que a linha " + descrever(l) + " paga.");
        if (l.acao == Acao::Transferencia && !l.parcela && (!l.conta_par || l.conta_par == r.conta))
            recusar("Escolha a outra conta da transferência da linha " + descrever(l) + ".");
        Gravacao g;
        g.linha = &l;
        g.chave = chave_db(l.lancamento.chave);
        g.acao = static_cast<int>(l.acao);
        // A key twice in the revision is one line; one another computer imported meanwhile, none.
        if (tomadas.count(g.chave) || !chaves.insert(g.chave).second) continue;
        gs.push_back(std::move(g));
    }
    if (gs.empty()) return 0;

    return em_transacao(c, [&]() -> std::int64_t {
        // Saves into one account one after the other: the account's row is held until the
        // commit, so the keys another computer's save added are seen here, whole, before
        // anything is written (and its balance rows are not taken in two orders).
        if (sql("SELECT C_CODCTA FROM tbl_contas WHERE C_CODCTA = ? FOR UPDATE", {r.conta})->EOF_())
            recusar("A conta escolhida para a importação não existe mais.");
        {
            std::vector<std::string> chaves_gs;
            for (const Gravacao& g : gs) chaves_gs.push_back(g.chave);
            const auto ja = importadas(sql, r.conta, chaves_gs);
            std::erase_if(gs, [&](const Gravacao& g) { return ja.count(g.chave) > 0; });
            if (gs.empty()) {
                MarcarResultado<std::int64_t>(0);
                return 0;
            }
        }
        sql("INSERT INTO tbl_importacao_lotes (C_CODCTA, C_DATA, C_ARQUIVO, C_LINHAS) VALUES (?, NOW(), ?, 0)",
            {r.conta, ajustar(r.arquivo, 255)});
        const auto lote = static_cast<std::int64_t>(sql.ultimo_id);

        // Contacts the user agreed to make (one per name, an existing one of that name taken).
        std::map<std::string, std::int32_t> novos_contatos;
        auto contato_de = [&](Gravacao& g) -> std::int32_t {
            const LinhaRevisao& l = *g.linha;
            if (l.contato || !l.criar_contato) return l.contato;
            const std::string nome = ajustar(l.contato_novo, 150);
            if (nome.empty()) return 0;
            auto it = novos_contatos.find(dobrar(nome));
            if (it != novos_contatos.end()) return it->second;
            std::int32_t cod = 0;
            auto rs = sql("SELECT C_CODCON FROM tbl_contatos WHERE C_NOME = ? ORDER BY C_CODCON LIMIT 1", {nome});
            if (!rs->EOF_()) {
                cod = static_cast<std::int32_t>(i64(rs->Fields(0).Value()));
            } else {
                sql("INSERT INTO tbl_contatos (C_NOME) VALUES (?)", {nome});
                cod = static_cast<std::int32_t>(sql.ultimo_id);
                g.contato_criado = cod;
            }
            novos_contatos.emplace(dobrar(nome), cod);
            return cod;
        };

        std::vector<NovaLinha> novas;
        for (Gravacao& g : gs) {
            const LinhaRevisao& l = *g.linha;
            const std::int64_t v = centavos(l.lancamento.valor);
            const std::int64_t d = dia(l.lancamento.data);
            const std::string doc = ajustar(l.lancamento.documento, 50), hist = ajustar(l.lancamento.descricao, 255);
            switch (l.acao) {
                case Acao::Novo: {
                    const std::int32_t contato = contato_de(g);
                    novas.push_back({v < 0 ? 1 : 0, r.conta, 0, contato, l.categoria, d, doc, hist, std::llabs(v), &g});
                    if (l.lembrar && (contato || l.categoria)) {
                        const std::string texto = ajustar(l.texto_regra.empty() ? l.lancamento.descricao : l.texto_regra, 255);
                        if (!texto.empty())
                            sql("INSERT INTO tbl_importacao_regras (C_TEXTO, C_COMECA_COM, C_CODCON, C_CODCAT) VALUES "
                                "(?, ?, ?, ?) ON DUPLICATE KEY UPDATE C_CODCON = VALUES(C_CODCON), C_CODCAT = "
                                "VALUES(C_CODCAT)",
                                {texto, l.regra_comeca_com ? 1 : 0, chave_ou_nulo(contato), chave_ou_nulo(l.categoria)});
                    }
                    break;
                }
                case Acao::Pagamento: {
                    const Travada t = travar(sql, l.parcela);
                    if (!t.existe)
                        recusar("O lançamento que a linha " + descrever(l) +
                                " pagaria foi excluído por outro usuário. Revise a importação de novo.");
                    const bool entra = t.tipo == 0 || (t.tipo == 2 && t.des == r.conta && t.ori != r.conta);
                    const bool da_conta = t.ori == r.conta || (t.tipo == 2 && t.des == r.conta);
                    if (t.pago || !da_conta || (entra ? t.valor : -t.valor) != v)
                        recusar("O lançamento " + citar(t.historico, t.data, t.valor) + " que a linha " + descrever(l) +
                                " pagaria foi alterado por outro usuário. Revise a importação de novo.");
                    g.codfin = t.codfin;
                    g.parcela = l.parcela;
                    g.data_antes = t.data;
                    sql("UPDATE tbl_financeiro_comp SET C_DATA = ?, C_CONCLUIDO = 1 WHERE C_CODFIN_COMP = ?",
                        {data_sql(d), l.parcela});
                    break;
                }
                case Acao::Transferencia: {
                    if (!l.parcela) {
                        // A transfer as the transfer form writes it: from the account the money left.
                        const std::int32_t ori = v < 0 ? r.conta : l.conta_par, des = v < 0 ? l.conta_par : r.conta;
                        if (sql("SELECT 1 FROM tbl_contas WHERE C_CODCTA = ?", {l.conta_par})->EOF_())
                            recusar("A outra conta da transferência da linha " + descrever(l) + " não existe mais.");
                        novas.push_back({2, ori, des, 0, 0, d, doc, hist, std::llabs(v), &g});
                        break;
                    }
                    const Travada t = travar(sql, l.parcela);
                    if (!t.existe)
                        recusar("O lançamento da outra conta que a linha " + descrever(l) +
                                " completaria foi excluído por outro usuário. Revise a importação de novo.");
                    g.codfin = t.codfin;
                    g.parcela = l.parcela;
                    // The other account's line: an income or expense there (made a transfer now),
                    // or a transfer between the two already.
                    const bool inteira = t.pago && t.linhas == 1 && t.valor == std::llabs(v);
                    const std::int64_t outra = t.ori == r.conta ? t.des : t.ori;
                    const bool converter = inteira && outra != r.conta && ((t.tipo == 1 && v > 0) || (t.tipo == 0 && v < 0));
                    const bool ja_transferencia = inteira && t.tipo == 2 && outra != r.conta &&
                                                  ((v > 0 && t.des == r.conta) || (v < 0 && t.ori == r.conta));
                    if (!converter && !ja_transferencia)
                        recusar("O lançamento " + citar(t.historico, t.data, t.valor) + " da outra conta, que a linha " +
                                descrever(l) + " completaria, foi alterado por outro usuário. Revise a importação de novo.");
                    if (converter) {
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
                    break;
                }
                default:
                    break;  // Ignorar: the key alone, so that the line does not come back
            }
        }
        inserir_lancamentos(sql, novas, chaves_em_sequencia(sql));
        if (GravarAlemDoExtrato) {
            std::vector<std::pair<const LinhaRevisao*, std::int32_t>> criadas;
            for (const Gravacao& g : gs)
                if (g.criado && g.linha->acao == Acao::Novo) criadas.emplace_back(g.linha, g.parcela);
            GravarAlemDoExtrato(c, r, criadas);
        }

        // The keys last, with what each line did. The unique index makes another computer saving
        // the same lines wait here for its commit; a line it took is then found taken: this
        // save is taken back whole and made again without such lines.
        for (std::size_t ini = 0; ini < gs.size(); ini += Bloco) {
            const std::size_t n = std::min(Bloco, gs.size() - ini);
            std::vector<vb::Variant> v;
            for (std::size_t j = 0; j < n; ++j) {
                const Gravacao& g = gs[ini + j];
                v.insert(v.end(),
                         {r.conta, bytes(g.chave), lote, g.acao, data_sql(dia(g.linha->lancamento.data)),
                          chave_ou_nulo(g.codfin), chave_ou_nulo(g.parcela), g.criado ? 1 : 0,
                          chave_ou_nulo(g.contato_criado), opcional(g.tipo_antes), opcional(g.conta_antes),
                          opcional(g.dest_antes), opcional(g.contato_antes), opcional(g.categoria_antes),
                          g.data_antes ? vb::Variant(data_sql(*g.data_antes)) : vb::Variant::null()});
            }
            sql("INSERT INTO tbl_importacao_chaves (C_CODCTA, C_CHAVE, C_CODLOTE, C_ACAO, C_DATA, C_CODFIN, "
                "C_CODFIN_COMP, C_CRIADO, C_CODCON_CRIADO, C_TIPO_ANTES, C_CODCTA_ANTES, C_CODCTA_DEST_ANTES, "
                "C_CODCON_ANTES, C_CODCAT_ANTES, C_DATA_ANTES) VALUES " +
                    marcas(n, "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)") +
                    " ON DUPLICATE KEY UPDATE C_CODCHAVE = C_CODCHAVE",
                v);
        }
        if (i64(sql("SELECT COUNT(*) FROM tbl_importacao_chaves WHERE C_CODLOTE = ?", {lote})->Fields(0).Value()) !=
            static_cast<std::int64_t>(gs.size()))
            throw LinhasTomadas{};
        sql(std::string("UPDATE tbl_importacao_chaves k JOIN tbl_financeiro_comp c ON c.C_CODFIN_COMP = "
                        "k.C_CODFIN_COMP JOIN tbl_financeiro f ON f.C_CODFIN = c.C_CODFIN SET k.C_ESTADO = ") +
                Estado + " WHERE k.C_CODLOTE = ?",
            {lote});
        sql("UPDATE tbl_importacao_lotes SET C_LINHAS = ? WHERE C_CODLOTE = ?", {static_cast<int>(gs.size()), lote});
        // A save repeated after a lost link learns from this mark that the batch is stored.
        MarcarResultado<std::int64_t>(lote);
        return lote;
    });
}

}  // namespace

std::int64_t salvar(ado::Connection& c, const Revisao& r) {
    std::unordered_map<std::string, Importada> tomadas;
    for (int tentativa = 1;; ++tentativa) {
        try {
            return salvar_uma_vez(c, r, tomadas);
        } catch (const LinhasTomadas&) {
            if (tentativa >= 5) recusar("Outro usuário está importando este extrato agora. Tente de novo.");
            Sql sql{c};
            std::vector<std::string> chaves;
            for (const auto& l : r.linhas) chaves.push_back(chave_db(l.lancamento.chave));
            tomadas = importadas(sql, r.conta, chaves);
        } catch (const vb::Error& e) {
            // A deadlock with another computer's save takes the whole transaction back: it is run again.
            if (tentativa >= 5 || ado::native_error_of(e) != ErroImpasse) throw;
        }
    }
}

// --- undo ----------------------------------------------------------------------------------

void desfazer(ado::Connection& c, std::int64_t lote) {
    Sql sql{c};
    em_transacao(c, [&] {
        if (sql("SELECT C_CODLOTE FROM tbl_importacao_lotes WHERE C_CODLOTE = ? FOR UPDATE", {lote})->EOF_())
            recusar("Esta importação já foi desfeita.");
        auto rs = sql(std::string("SELECT k.C_CODFIN_COMP, k.C_ESTADO, ") + Estado +
                          ", IFNULL(c.C_HISTORICO, ''), DATEDIFF(IFNULL(c.C_DATA, k.C_DATA), '1899-12-30'), "
                          "IFNULL(CAST(c.C_VALOR * 100 AS SIGNED), 0), (SELECT MAX(k2.C_CODLOTE) FROM "
                          "tbl_importacao_chaves k2 WHERE k2.C_CODFIN_COMP = k.C_CODFIN_COMP AND k2.C_CODLOTE > "
                          "k.C_CODLOTE) FROM tbl_importacao_chaves k LEFT JOIN tbl_financeiro_comp c ON "
                          "c.C_CODFIN_COMP = k.C_CODFIN_COMP LEFT JOIN tbl_financeiro f ON f.C_CODFIN = c.C_CODFIN "
                          "WHERE k.C_CODLOTE = ? AND k.C_CODFIN_COMP IS NOT NULL ORDER BY k.C_CODCHAVE FOR UPDATE",
                      {lote});
        for (; !rs->EOF_(); rs->MoveNext()) {
            const std::string linha = citar(rs->Fields(3).Value().to_string(), i64(rs->Fields(4).Value()),
                                            i64(rs->Fields(5).Value()));
            if (rs->Fields(2).Value().is_null())
                recusar("Não foi possível desfazer a importação: o lançamento de " + data_br(i64(rs->Fields(4).Value())) +
                        " (código " + rs->Fields(0).Value().to_string() + ") foi excluído depois dela.");
            if (!rs->Fields(6).Value().is_null())
                recusar("Não foi possível desfazer a importação: o lançamento " + linha +
                        " foi usado por uma importação posterior (" + rs->Fields(6).Value().to_string() +
                        "). Desfaça aquela importação antes.");
            if (rs->Fields(2).Value().to_string() != rs->Fields(1).Value().to_string())
                recusar("Não foi possível desfazer a importação: o lançamento " + linha + " foi alterado depois dela.");
        }
        // Entries the batch added go, rows it paid are open again on their former date, entries
        // it made transfers are as they were. The headers go before their rows: each header's
        // trigger takes its paid rows out of the balances while they are there to be found
        // (after them it would search among thousands of rows just deleted), and a row whose
        // header is gone counts for nothing.
        sql("DELETE f FROM tbl_financeiro f JOIN tbl_importacao_chaves k ON k.C_CODFIN = f.C_CODFIN WHERE "
            "k.C_CODLOTE = ? AND k.C_CRIADO = 1",
            {lote});
        sql("DELETE c FROM tbl_financeiro_comp c JOIN tbl_importacao_chaves k ON k.C_CODFIN = c.C_CODFIN WHERE "
            "k.C_CODLOTE = ? AND k.C_CRIADO = 1",
            {lote});
        sql("UPDATE tbl_financeiro_comp c JOIN tbl_importacao_chaves k ON k.C_CODFIN_COMP = c.C_CODFIN_COMP SET "
            "c.C_CONCLUIDO = 0, c.C_DATA = k.C_DATA_ANTES WHERE k.C_CODLOTE = ? AND k.C_ACAO = 1",
            {lote});
        sql("UPDATE tbl_financeiro f JOIN tbl_importacao_chaves k ON k.C_CODFIN = f.C_CODFIN SET f.C_TIPO = "
            "k.C_TIPO_ANTES, f.C_CODCTA = k.C_CODCTA_ANTES, f.C_CODCTA_DEST = k.C_CODCTA_DEST_ANTES, f.C_CODCON = "
            "k.C_CODCON_ANTES, f.C_CODCAT = k.C_CODCAT_ANTES WHERE k.C_CODLOTE = ? AND k.C_ACAO = 2 AND "
            "k.C_CRIADO = 0 AND k.C_TIPO_ANTES IS NOT NULL",
            {lote});
        // Contacts the batch made, unless something uses them now.
        sql("DELETE t FROM tbl_contatos t JOIN tbl_importacao_chaves k ON k.C_CODCON_CRIADO = t.C_CODCON WHERE "
            "k.C_CODLOTE = ? AND NOT EXISTS (SELECT 1 FROM tbl_financeiro f WHERE f.C_CODCON = t.C_CODCON) AND NOT "
            "EXISTS (SELECT 1 FROM tbl_importacao_regras g WHERE g.C_CODCON = t.C_CODCON)",
            {lote});
        sql("DELETE FROM tbl_importacao_chaves WHERE C_CODLOTE = ?", {lote});
        sql("DELETE FROM tbl_importacao_lotes WHERE C_CODLOTE = ?", {lote});
        // Repeated after a lost link, the undo is found done here instead of "já foi desfeita".
        MarcarResultado(Nada{});
        return true;
    });
}

std::vector<Lote> lotes(ado::Connection& c, std::int32_t conta) {
    Sql sql{c};
    std::vector<Lote> out;
    auto rs = sql("SELECT C_CODLOTE, TIMESTAMPDIFF(SECOND, '1899-12-30', C_DATA), C_ARQUIVO, C_LINHAS FROM "
                  "tbl_importacao_lotes WHERE C_CODCTA = ? ORDER BY C_CODLOTE DESC",
                  {conta});
    for (; !rs->EOF_(); rs->MoveNext()) {
        Lote l;
        l.codigo = i64(rs->Fields(0).Value());
        l.data = vb::Date{static_cast<double>(i64(rs->Fields(1).Value())) / 86400.0};
        l.arquivo = rs->Fields(2).Value().to_string();
        l.linhas = static_cast<int>(i64(rs->Fields(3).Value()));
        out.push_back(std::move(l));
    }
    return out;
}

// --- reconciliation --------------------------------------------------------------------------

Conciliacao conciliar(ado::Connection& c, std::int32_t conta, const extrato::Extrato& e) {
    Sql sql{c};
    Conciliacao out;
    if (!e.saldo) {
        auto rs = sql("SELECT CAST(C_SALDO * 100 AS SIGNED) FROM SALDOCONTAS WHERE C_CODCTA = ?", {conta});
        if (!rs->EOF_()) out.saldo_conta = de_centavos(i64(rs->Fields(0).Value()));
        return out;
    }
    // The account as it stood at the end of the statement's balance day, as the bank counts it.
    auto rs = sql("SELECT CAST(IFNULL(SUM(CASE WHEN f.C_TIPO = 2 AND f.C_CODCTA = ? AND f.C_CODCTA_DEST = ? THEN 0 "
                  "WHEN f.C_TIPO = 2 AND f.C_CODCTA <> ? THEN d.C_VALOR WHEN f.C_TIPO = 0 THEN d.C_VALOR ELSE "
                  "-d.C_VALOR END), 0) * 100 AS SIGNED) FROM tbl_financeiro f JOIN tbl_financeiro_comp d ON "
                  "d.C_CODFIN = f.C_CODFIN WHERE d.C_CONCLUIDO = 1 AND d.C_DATA <= ? AND f.C_TIPO IN (0, 1, 2) AND "
                  "(f.C_CODCTA = ? OR (f.C_TIPO = 2 AND f.C_CODCTA_DEST = ?))",
                  {conta, conta, conta, data_sql(dia(e.saldo->data)), conta, conta});
    out.saldo_conta = de_centavos(i64(rs->Fields(0).Value()));
    out.saldo_extrato = e.saldo->valor;
    out.tem_saldo_extrato = true;
    out.diferenca = vb::Currency::from_scaled(out.saldo_conta.scaled - out.saldo_extrato.scaled);
    return out;
}

// --- rules and mappings ------------------------------------------------------------------------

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
            MarcarResultado<std::int32_t>(codigo);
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
        MarcarResultado(Nada{});
        return true;
    });
}

}  // namespace fintaro::importacao
