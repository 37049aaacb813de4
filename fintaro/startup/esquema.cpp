#include "fintaro/startup/esquema.h"

#include <sodium.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <regex>

#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/data/connection.h"
#include "platform/data/recordset.h"

namespace fintaro {

extern const char* const texto_estrutura_sql;

std::string_view ScriptEstrutura() { return texto_estrutura_sql; }

std::vector<std::string> DividirScript(std::string_view texto) {
    std::vector<std::string> out;
    std::string atual;
    char aspa = 0;
    auto fechar = [&] {
        std::size_t b = atual.find_first_not_of(" \t\r\n");
        if (b != std::string::npos) {
            std::size_t e = atual.find_last_not_of(" \t\r\n");
            out.push_back(atual.substr(b, e - b + 1));
        }
        atual.clear();
    };
    // A ';' followed by END, ELSE or ELSEIF closes a statement inside a compound one (a
    // trigger's "IF ... THEN ...; ELSE ...; END IF"), not the script's statement: no statement
    // starts with those words.
    auto dentro_de_composta = [&](std::size_t p) {
        while (p < texto.size() && (texto[p] == ' ' || texto[p] == '\t' || texto[p] == '\r' || texto[p] == '\n')) ++p;
        std::size_t fim = p;
        while (fim < texto.size() && (std::isalnum(static_cast<unsigned char>(texto[fim])) || texto[fim] == '_')) ++fim;
        const std::string_view palavra = texto.substr(p, fim - p);
        return vb::ascii_iequal(palavra, "END") || vb::ascii_iequal(palavra, "ELSE") || vb::ascii_iequal(palavra, "ELSEIF");
    };
    for (std::size_t i = 0; i < texto.size(); ++i) {
        char c = texto[i];
        if (aspa) {
            atual += c;
            if (c == '\\' && i + 1 < texto.size()) {
                atual += texto[++i];
            } else if (c == aspa) {
                aspa = 0;
            }
            continue;
        }
        if (c == '\'' || c == '"' || c == '`') {
            aspa = c;
            atual += c;
        } else if (c == '#' || (c == '-' && i + 1 < texto.size() && texto[i + 1] == '-')) {
            // A comment ends with its line, whichever line end the file was saved with.
            while (i < texto.size() && texto[i] != '\n' && texto[i] != '\r') ++i;
            atual += '\n';
        } else if (c == ';' && !dentro_de_composta(i + 1)) {
            fechar();
        } else {
            atual += c;
        }
    }
    fechar();
    return out;
}

namespace {

constexpr std::string_view InicioVisao = "CREATE OR REPLACE VIEW ";
constexpr std::string_view InicioGatilho = "CREATE TRIGGER IF NOT EXISTS ";
constexpr std::string_view InicioTabelaSaldos = "CREATE TABLE IF NOT EXISTS tbl_saldos_contas ";
constexpr std::string_view InicioTabelaRealizado = "CREATE TABLE IF NOT EXISTS tbl_orcamento_realizado ";
constexpr std::string_view VisaoSaldos = "SALDOCONTAS";
constexpr std::string_view VisaoPagos = "SALDOCONTAS_PAGOS";
// The key of no account that marks the kept balances as waiting for a rebuild: the balances
// view joins the accounts to the table, so the row shows nowhere.
constexpr std::string_view ContaDaMarca = "-2147483648";

std::string_view aparado(std::string_view s) {
    const std::size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string_view::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// The name of the view a statement makes (empty: it makes none).
std::string_view visao_de(std::string_view sql) {
    if (!sql.starts_with(InicioVisao)) return {};
    sql.remove_prefix(InicioVisao.size());
    return sql.substr(0, sql.find_first_of(" \t\r\n"));
}

// A trigger of the structure script: "CREATE TRIGGER IF NOT EXISTS <name> <timing> <event>
// ON <table> FOR EACH ROW <statement>".
struct Gatilho {
    std::string sql, nome, momento, evento, tabela, corpo;
};

std::vector<Gatilho> gatilhos_do_script() {
    std::vector<Gatilho> out;
    for (std::string& sql : DividirScript(ScriptEstrutura())) {
        if (!sql.starts_with(InicioGatilho)) continue;
        Gatilho g;
        std::string_view resto = std::string_view(sql).substr(InicioGatilho.size());
        auto palavra = [&] {
            resto = aparado(resto);
            const std::size_t fim = std::min(resto.find_first_of(" \t\r\n"), resto.size());
            std::string p(resto.substr(0, fim));
            resto.remove_prefix(fim);
            return p;
        };
        g.nome = palavra();
        g.momento = palavra();
        g.evento = palavra();
        palavra();  // ON
        g.tabela = palavra();
        for (int i = 0; i < 3; ++i) palavra();  // FOR EACH ROW
        g.corpo = std::string(aparado(resto));
        g.sql = std::move(sql);
        out.push_back(std::move(g));
    }
    return out;
}

std::string declaracao(std::string_view inicio) {
    for (std::string& sql : DividirScript(ScriptEstrutura()))
        if (sql.starts_with(inicio)) return std::move(sql);
    throw vb::Error(vb::ErrorNumber::InvalidProcedureCall, "O script de estrutura não tem: " + std::string(inicio),
                    "esquema");
}

// The balances' own triggers and those of the budget's sums (the others only count changes).
bool de_saldos(const Gatilho& g) { return g.nome.starts_with("trg_saldos_"); }

}  // namespace

std::string ComoPapel(ado::Connection& conexao, std::string sql) {
    const bool gatilho = sql.starts_with("CREATE TRIGGER "), visao = sql.starts_with(InicioVisao);
    if (!gatilho && !visao) return sql;
    auto rs = conexao.Execute("SELECT CURRENT_ROLE()");
    if (rs->EOF_() || rs->Fields(std::size_t{0}).Value().is_null()) return sql;
    const std::size_t p = gatilho ? std::string_view("CREATE ").size() : std::string_view("CREATE OR REPLACE ").size();
    sql.insert(p, "DEFINER=CURRENT_ROLE ");
    return sql;
}

void ExecutarScript(ado::Connection& conexao, std::string_view texto, bool gatilhos) {
    for (std::string& sql : DividirScript(texto))
        if (gatilhos || !sql.starts_with(InicioGatilho)) conexao.Execute(ComoPapel(conexao, std::move(sql)));
}

namespace {

// A column the script widens (ALTER TABLE t MODIFY COLUMN c VARCHAR(n) ...) that is that wide
// already: nothing to change, and no lock taken on a table another program may be using.
bool largura_que_ja_tem(ado::Connection& conexao, const std::string& sql) {
    static const std::regex modifica(R"(^ALTER TABLE (\w+) MODIFY COLUMN (\w+) VARCHAR\((\d+)\))", std::regex::icase);
    std::smatch m;
    if (!std::regex_search(sql, m, modifica)) return false;
    auto rs = conexao.Execute("SELECT CHARACTER_MAXIMUM_LENGTH FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = "
                              "DATABASE() AND TABLE_NAME = '" + m[1].str() + "' AND COLUMN_NAME = '" + m[2].str() + "'");
    return !rs->EOF_() && rs->Fields(0).Value().to_int32() >= std::stoi(m[3].str());
}

}  // namespace

void CriarTabelasQueFaltam(ado::Connection& conexao) {
    for (const std::string& sql : DividirScript(ScriptEstrutura())) {
        const std::string c = vb::ascii_upper(sql.substr(0, 40));
        // Columns added since are made by their ALTER TABLE ... ADD COLUMN IF NOT EXISTS, and
        // those widened since by their ALTER TABLE ... MODIFY COLUMN.
        const std::string maiusculas = vb::ascii_upper(sql);
        const bool colunas = c.starts_with("ALTER TABLE ") && (maiusculas.find("ADD COLUMN IF NOT EXISTS") != std::string::npos ||
                                                                maiusculas.find(" MODIFY COLUMN ") != std::string::npos);
        if (!colunas && !c.starts_with("CREATE TABLE IF NOT EXISTS ") && !c.starts_with("CREATE INDEX IF NOT EXISTS ") &&
            !c.starts_with("CREATE UNIQUE INDEX IF NOT EXISTS "))
            continue;
        if (sql.starts_with(InicioTabelaSaldos)) continue;
        try {
            if (largura_que_ja_tem(conexao, sql)) continue;
            conexao.Execute(sql);
        } catch (const vb::Error&) {
            // Without that table only its own feature fails; the books open all the same.
        }
    }
}

void SubstituirVisoes(ado::Connection& conexao, bool saldos_mantidos) {
    for (std::string& sql : DividirScript(ScriptEstrutura())) {
        const std::string_view visao = visao_de(sql);
        if (visao.empty()) continue;
        if (visao == VisaoSaldos && !saldos_mantidos) {
            static constexpr std::string_view mantidos = " tbl_saldos_contas ";
            const std::size_t p = sql.find(mantidos);
            if (p == std::string::npos)
                throw vb::Error(vb::ErrorNumber::InvalidProcedureCall, "A visão SALDOCONTAS não lê tbl_saldos_contas",
                                "esquema");
            sql.replace(p, mantidos.size(), " " + std::string(VisaoPagos) + " ");
        }
        conexao.Execute(ComoPapel(conexao, std::move(sql)));
    }
}

namespace {

// The budget's sums of every category and month made again from every row (but those of the
// accounts left out of the budget), in the caller's transaction.
void refazer_realizado(ado::Connection& conexao) {
    conexao.Execute("DELETE FROM tbl_orcamento_realizado");
    conexao.Execute("INSERT INTO tbl_orcamento_realizado (C_TIPO, C_CODCAT, C_ANO, C_MES, C_VALOR) SELECT f.C_TIPO, "
                    "COALESCE(f.C_CODCAT, 0), YEAR(d.C_DATA), MONTH(d.C_DATA), SUM(d.C_VALOR) FROM tbl_financeiro f JOIN "
                    "tbl_financeiro_comp d ON d.C_CODFIN = f.C_CODFIN WHERE f.C_TIPO IN (0, 1) AND d.C_DATA IS NOT NULL "
                    "AND NOT EXISTS (SELECT 1 FROM tbl_contas c WHERE c.C_CODCTA = f.C_CODCTA AND c.C_FORA_ORCAMENTO = 1) "
                    "GROUP BY f.C_TIPO, COALESCE(f.C_CODCAT, 0), YEAR(d.C_DATA), MONTH(d.C_DATA)");
    // Each part of a row moves its amount from the entry's category to its own, as the
    // parts' triggers do.
    conexao.Execute("INSERT INTO tbl_orcamento_realizado (C_TIPO, C_CODCAT, C_ANO, C_MES, C_VALOR) SELECT f.C_TIPO, "
                    "IF(k.C_LADO = 1, p.C_CODCAT, COALESCE(f.C_CODCAT, 0)), YEAR(d.C_DATA), MONTH(d.C_DATA), "
                    "SUM(IF(k.C_LADO = 1, p.C_VALOR, -p.C_VALOR)) FROM tbl_financeiro_partes p JOIN tbl_financeiro_comp d "
                    "ON d.C_CODFIN_COMP = p.C_CODFIN_COMP JOIN tbl_financeiro f ON f.C_CODFIN = d.C_CODFIN JOIN (SELECT 1 "
                    "AS C_LADO UNION ALL SELECT 2) k WHERE f.C_TIPO IN (0, 1) AND d.C_DATA IS NOT NULL AND NOT EXISTS "
                    "(SELECT 1 FROM tbl_contas c WHERE c.C_CODCTA = f.C_CODCTA AND c.C_FORA_ORCAMENTO = 1) GROUP BY "
                    "f.C_TIPO, IF(k.C_LADO = 1, p.C_CODCAT, COALESCE(f.C_CODCAT, 0)), YEAR(d.C_DATA), MONTH(d.C_DATA) "
                    "ON DUPLICATE KEY UPDATE C_VALOR = C_VALOR + VALUES(C_VALOR)");
}

}  // namespace

void EmTransacao(ado::Connection& conexao, const std::function<void()>& fazer) {
    conexao.BeginTrans();
    try {
        fazer();
        conexao.CommitTrans();
    } catch (const vb::Error&) {
        try {
            conexao.RollbackTrans();
        } catch (const vb::Error&) {
            // A link lost meanwhile took the transaction with it.
        }
        throw;
    }
}

void ReconstruirSaldos(ado::Connection& conexao) {
    EmTransacao(conexao, [&] {
        conexao.Execute("DELETE FROM tbl_saldos_contas");
        conexao.Execute("INSERT INTO tbl_saldos_contas (C_CODCTA, C_SALDO) SELECT C_CODCTA, C_SALDO FROM " +
                        std::string(VisaoPagos));
        // The budget's sums are kept by triggers of the same kind: they are made again with
        // the balances, whenever those are.
        refazer_realizado(conexao);
    });
}

std::string DeclaracaoSaldosParaRefazer() {
    return "INSERT IGNORE INTO tbl_saldos_contas (C_CODCTA, C_SALDO) VALUES (" + std::string(ContaDaMarca) + ", 0)";
}

void MarcarSaldosParaRefazer(ado::Connection& conexao) { conexao.Execute(DeclaracaoSaldosParaRefazer()); }

void ManterSaldos(ado::Connection& conexao, bool reconstruir) {
    // The triggers read an entry's rows through this index by its name: without it (books of
    // an earlier version opened by an account that may not make indexes) they would refuse
    // every save, so the figures are then summed from the rows instead.
    if (conexao
            .Execute("SELECT 1 FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = "
                     "'tbl_financeiro_comp' AND INDEX_NAME = 'ix_financeiro_comp_cab_situacao'")
            ->EOF_())
        throw vb::Error(vb::ErrorNumber::InvalidProcedureCall, "Falta o índice ix_financeiro_comp_cab_situacao", "esquema");
    struct Existente {
        std::string momento, evento, tabela, corpo, definidor;
    };
    std::map<std::string, Existente> existentes;
    for (auto rs = conexao.Execute("SELECT TRIGGER_NAME, ACTION_TIMING, EVENT_MANIPULATION, EVENT_OBJECT_TABLE, "
                                   "ACTION_STATEMENT, DEFINER FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = "
                                   "DATABASE()");
         !rs->EOF_(); rs->MoveNext()) {
        // An account that may not make triggers reads neither their text nor their definer.
        auto texto = [&](std::size_t i) {
            const vb::Variant v = rs->Fields(i).Value();
            return v.is_null() ? std::string() : v.to_string();
        };
        existentes[texto(0)] = {texto(1), texto(2), texto(3), std::string(aparado(texto(4))), texto(5)};
    }
    // On books whose computers each have an account, given the books by a role: a trigger made
    // as an account (one shared by every computer before, say) stops working for all once that
    // account is ended, so it is made again as the role.
    std::string papel;
    if (auto rs = conexao.Execute("SELECT CURRENT_ROLE()"); !rs->EOF_() && !rs->Fields(std::size_t{0}).Value().is_null())
        papel = rs->Fields(std::size_t{0}).Value().to_string() + "@";
    // Books whose structure carries this version's mark have this version's triggers (an
    // account that may only write rows reads no trigger's text).
    const bool em_dia = EstruturaEmDia(conexao);
    std::vector<Gatilho> refazer;
    for (Gatilho& g : gatilhos_do_script()) {
        if (em_dia) break;
        auto e = existentes.find(g.nome);
        if (e == existentes.end() || !vb::ascii_iequal(e->second.momento, g.momento) ||
            !vb::ascii_iequal(e->second.evento, g.evento) || e->second.tabela != g.tabela || e->second.corpo != g.corpo ||
            (!papel.empty() && e->second.definidor != papel))
            refazer.push_back(std::move(g));
    }
    const bool tabela = !conexao
                             .Execute("SELECT 1 FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() AND "
                                      "TABLE_NAME = 'tbl_saldos_contas'")
                             ->EOF_();
    // The budget's sums: a table its triggers write into is there before them, and one made
    // now is filled from the full sum with the balances.
    const bool realizado = !conexao
                                .Execute("SELECT 1 FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() AND "
                                         "TABLE_NAME = 'tbl_orcamento_realizado'")
                                ->EOF_();
    if (!realizado) conexao.Execute(declaracao(InicioTabelaRealizado));
    bool marcada = false;
    if (tabela) {
        marcada = !conexao.Execute("SELECT 1 FROM tbl_saldos_contas WHERE C_CODCTA = " + std::string(ContaDaMarca))
                       ->EOF_();
        // Once the triggers are made again nothing else would tell the next start that the
        // table still waits for its rebuild, were the server to die before it.
        const bool saldos = std::any_of(refazer.begin(), refazer.end(), de_saldos);
        if ((saldos || !realizado) && !marcada) {
            MarcarSaldosParaRefazer(conexao);
            marcada = true;
        }
    }
    for (const Gatilho& g : refazer) {
        if (existentes.count(g.nome)) conexao.Execute("DROP TRIGGER IF EXISTS " + g.nome);
        conexao.Execute(ComoPapel(conexao, g.sql));
    }
    if (tabela && !marcada && !reconstruir) return;
    // The full sum the table is made from, as this version writes it.
    if (!em_dia)
        for (std::string& sql : DividirScript(ScriptEstrutura()))
            if (visao_de(sql) == VisaoPagos) conexao.Execute(ComoPapel(conexao, std::move(sql)));
    // Made after the triggers, it is made whole from the full sum.
    if (!tabela) {
        conexao.Execute(declaracao(InicioTabelaSaldos));
        EmTransacao(conexao, [&] { refazer_realizado(conexao); });
    } else {
        ReconstruirSaldos(conexao);
    }
}

bool SomasMantidas(ado::Connection& conexao) {
    std::string nomes;
    std::size_t n = 0;
    for (const Gatilho& g : gatilhos_do_script()) {
        if (!de_saldos(g)) continue;
        nomes += std::string(nomes.empty() ? "'" : ", '") + g.nome + "'";
        ++n;
    }
    auto rs = conexao.Execute("SELECT (SELECT COUNT(*) FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = DATABASE() "
                              "AND TRIGGER_NAME IN (" + nomes + ")) AS C_GATILHOS, EXISTS (SELECT 1 FROM tbl_saldos_contas "
                              "WHERE C_CODCTA = " + std::string(ContaDaMarca) + ") AS C_MARCADA");
    return rs->Fields(0).Value().to_int32() == static_cast<std::int32_t>(n) && rs->Fields(1).Value().to_int32() == 0;
}

void RemoverGatilhos(ado::Connection& conexao) {
    for (const Gatilho& g : gatilhos_do_script()) conexao.Execute("DROP TRIGGER IF EXISTS " + g.nome);
}

bool GarantirSaldos(ado::Connection& conexao, bool reconstruir) {
    bool mantidos = false;
    try {
        ManterSaldos(conexao, reconstruir);
        mantidos = true;
    } catch (const vb::Error&) {
        // Not to be trusted now: without its triggers the next start makes the table again.
        try {
            RemoverGatilhos(conexao);
        } catch (const vb::Error&) {
        }
    }
    bool em_dia = false;
    try {
        em_dia = mantidos && EstruturaEmDia(conexao);
    } catch (const vb::Error&) {
    }
    // The views of a structure that carries this version's mark are this version's.
    if (em_dia) return true;
    try {
        SubstituirVisoes(conexao, mantidos);
    } catch (const vb::Error&) {
        // An account without the right to change views keeps the view it has.
        return false;
    }
    return mantidos;
}

std::string NomeDoGatilho(std::string_view sql) {
    static constexpr std::string_view inicio = "CREATE TRIGGER ";
    if (!sql.starts_with(inicio)) return {};
    sql.remove_prefix(inicio.size());
    static constexpr std::string_view se = "IF NOT EXISTS ";
    if (sql.starts_with(se)) sql.remove_prefix(se.size());
    sql = aparado(sql);
    return std::string(sql.substr(0, std::min(sql.find_first_of(" \t\r\n"), sql.size())));
}

namespace {

constexpr std::string_view PrefixoMarca = "Fintaro estrutura ";

// The comment of tbl_alteracoes where the link reads it; empty without the table.
std::string comentario_da_marca(ado::Connection& conexao) {
    auto rs = conexao.Execute("SELECT TABLE_COMMENT FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() AND "
                              "TABLE_NAME = 'tbl_alteracoes'");
    if (rs->EOF_() || rs->Fields(std::size_t{0}).Value().is_null()) return {};
    return rs->Fields(std::size_t{0}).Value().to_string();
}

}  // namespace

std::string MarcaDaEstrutura() {
    static const std::string marca = [] {
        // The statements as the server gets them: a comment's change moves nothing.
        crypto_generichash_state h;
        crypto_generichash_init(&h, nullptr, 0, 16);
        for (const std::string& sql : DividirScript(ScriptEstrutura())) {
            crypto_generichash_update(&h, reinterpret_cast<const unsigned char*>(sql.data()), sql.size());
            crypto_generichash_update(&h, reinterpret_cast<const unsigned char*>("\0"), 1);
        }
        unsigned char d[16];
        crypto_generichash_final(&h, d, sizeof d);
        static const char* hex = "0123456789abcdef";
        std::string t(PrefixoMarca);
        for (unsigned char c : d) {
            t += hex[c >> 4];
            t += hex[c & 15];
        }
        return t;
    }();
    return marca;
}

std::string DeclaracaoMarcaEstrutura() { return "ALTER TABLE tbl_alteracoes COMMENT = '" + MarcaDaEstrutura() + "'"; }

bool EstruturaEmDia(ado::Connection& conexao) { return comentario_da_marca(conexao) == MarcaDaEstrutura(); }

bool EstruturaSomenteLeitura(ado::Connection& conexao) {
    return !conexao
                .Execute("SELECT 1 FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = DATABASE() AND "
                         "ACTION_STATEMENT IS NULL LIMIT 1")
                ->EOF_();
}

void MarcarEstrutura(ado::Connection& conexao) {
    try {
        // The program's own server (its account holds no role) needs no mark: its program
        // makes the structure at each start.
        auto rs = conexao.Execute("SELECT CURRENT_ROLE()");
        if (rs->EOF_() || rs->Fields(std::size_t{0}).Value().is_null()) return;
        if (!EstruturaEmDia(conexao)) conexao.Execute(DeclaracaoMarcaEstrutura());
    } catch (const vb::Error&) {
        // The next start of that account tries again.
    }
}

namespace {

// The amount columns and the type the structure gives them.
struct ColunaValor {
    const char* tabela;
    const char* coluna;
};
constexpr ColunaValor ColunasValor[] = {{"tbl_contas", "C_LIMITE"}, {"tbl_financeiro_comp", "C_VALOR"}};
constexpr const char* TipoValor = "DECIMAL(14,2) NOT NULL DEFAULT 0";

}  // namespace

bool MigrarValoresExatos(ado::Connection& conexao) {
    std::vector<const ColunaValor*> pendentes;
    for (const ColunaValor& c : ColunasValor) {
        auto rs = conexao.Execute(std::string("SELECT DATA_TYPE FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = "
                                              "DATABASE() AND TABLE_NAME = '") +
                                  c.tabela + "' AND COLUMN_NAME = '" + c.coluna + "'");
        if (rs->EOF_()) continue;
        const std::string tipo = rs->Fields(0).Value().to_string();
        if (tipo == "double" || tipo == "float") pendentes.push_back(&c);
    }
    if (pendentes.empty()) return false;
    auto novo = [](const ColunaValor* c) { return std::string(c->tabela) + "_exato"; };
    auto velho = [](const ColunaValor* c) { return std::string(c->tabela) + "_dupla"; };
    auto descartar = [&] {
        for (const ColunaValor* c : pendentes) {
            try {
                conexao.Execute("DROP TABLE IF EXISTS " + novo(c) + ", " + velho(c));
            } catch (const vb::Error&) {
            }
        }
    };
    std::string renomear;
    try {
        for (const ColunaValor* c : pendentes) {
            conexao.Execute("DROP TABLE IF EXISTS " + novo(c) + ", " + velho(c));
            conexao.Execute("CREATE TABLE " + novo(c) + " LIKE " + c->tabela);
            conexao.Execute("ALTER TABLE " + novo(c) + " MODIFY " + c->coluna + " " + TipoValor);
            // A double turns into the decimal through its shortest text, so 50.1 stored as
            // 50.100000000000001 is 50.10 again; a value between cents rounds half away from zero.
            conexao.Execute("INSERT INTO " + novo(c) + " SELECT * FROM " + c->tabela);
            auto ai = conexao.Execute(std::string("SELECT AUTO_INCREMENT FROM information_schema.TABLES WHERE "
                                                  "TABLE_SCHEMA = DATABASE() AND TABLE_NAME = '") +
                                      c->tabela + "'");
            // Keys of rows deleted at the end are not handed out again.
            if (!ai->EOF_() && !ai->Fields(0).Value().is_null())
                conexao.Execute("ALTER TABLE " + novo(c) + " AUTO_INCREMENT = " + ai->Fields(0).Value().to_string());
            renomear += std::string(renomear.empty() ? "" : ", ") + c->tabela + " TO " + velho(c) + ", " + novo(c) +
                        " TO " + c->tabela;
        }
        conexao.Execute("RENAME TABLE " + renomear);
    } catch (const vb::Error&) {
        descartar();
        throw;
    }
    descartar();
    return true;
}

}  // namespace fintaro
