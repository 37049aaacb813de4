/*
 * Keeps rows about to be deleted as JSON in the bin's tables and puts them back on request. An
 * Item writes its heading in tbl_lixeira when it is made, and its guardar methods copy rows into
 * tbl_lixeira_linhas with INSERT ... SELECT, so they must run while the rows are still in their
 * tables. restaurar does the reverse in one transaction: it locks the heading, checks that the
 * registers the rows point to exist, writes the rows back in the order they were kept and removes
 * the item. Table and column names go into the SQL text, values go as parameters, and the two must
 * be kept in the same order.
 */
#include "fintaro/lixeira/lixeira.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <set>

#include "fintaro/startup/conexao.h"
#include "fintaro/startup/gravacao.h"
#include "fintaro/startup/lixeira_antiga.h"
#include "fintaro/startup/modGlobal.h"
#include "platform/base/error.h"
#include "platform/data/command.h"
#include "platform/data/connection.h"
#include "platform/data/recordset.h"

namespace fintaro::lixeira {

namespace {

// A null connection stands for the program's own, ConexaoDb, which ExigirConexao is asked for
// first.
ado::Connection& ligacao(ado::Connection* c) {
    if (c) return *c;
    ExigirConexao("ADODB.Connection");
    return *ConexaoDb;
}

// Runs one statement with `valores` bound to its "?" in order. `afetadas` receives the count of
// rows affected and `chave` the key an insert was given; either may be null.
vb::Ref<ado::Recordset> executar(ado::Connection& c, const std::string& sql, const std::vector<vb::Variant>& valores = {},
                                 std::int64_t* afetadas = nullptr, std::int64_t* chave = nullptr) {
    // The clock is read only when AoExecutar is set to hear of the time.
    const auto inicio = AoExecutar ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point{};
    vb::Ref<ado::Command> cmd(new ado::Command);
    cmd->ActiveConnection(c);
    cmd->CommandText = sql;
    for (const vb::Variant& v : valores)
        cmd->Parameters().Append(cmd->CreateParameter({}, v.is_date() ? ado::adDBDate : ado::adEmpty, ado::adParamInput, 0, v));
    auto rs = cmd->Execute(afetadas);
    // Asked straight after the insert, before another statement on the connection can change it.
    if (chave) *chave = static_cast<std::int64_t>(cmd->last_insert_id());
    if (AoExecutar) AoExecutar(sql, std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count());
    return rs;
}

// A name cannot be a "?" parameter, so it must pass here before it is joined to SQL text. Only
// ASCII letters, digits and the underscore pass, up to the server's 64 characters; an empty name
// or one with a quote, a space or an accent does not.
bool identificador(std::string_view s) {
    if (s.empty() || s.size() > 64) return false;
    return std::all_of(s.begin(), s.end(), [](char ch) {
        return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '_';
    });
}

// What the SQL built below needs to know of a column: `binaria` sends its value through HEX and
// UNHEX, as JSON holds text; `chave` makes it part of the search for the row at restore; `inteira`
// allows blocks by key range and a comparison as a number.
struct Coluna {
    std::string nome;
    bool binaria = false;
    bool chave = false;  // part of the primary key
    bool inteira = false;
};

// The table's columns as the structure now has them; a name that is no table of the books is
// refused (names reach the SQL text only after this).
std::vector<Coluna> colunas(ado::Connection& c, std::string_view tabela) {
    if (!identificador(tabela)) throw vb::Error(5, "Tabela inválida para a lixeira: " + std::string(tabela), "Lixeira");
    auto rs = executar(c,
                       "SELECT COLUMN_NAME, DATA_TYPE, COLUMN_KEY FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = "
                       "DATABASE() AND TABLE_NAME = ? ORDER BY ORDINAL_POSITION",
                       {vb::Variant(std::string(tabela))});
    std::vector<Coluna> out;
    for (; !rs->EOF_(); rs->MoveNext()) {
        Coluna col;
        col.nome = rs->Fields(std::size_t{0}).Value().to_string();
        const std::string tipo = rs->Fields(std::size_t{1}).Value().to_string();
        // Searched as a part of the name, to take in varbinary, tinyblob, longblob and the like.
        col.binaria = tipo.find("binary") != std::string::npos || tipo.find("blob") != std::string::npos;
        col.chave = rs->Fields(std::size_t{2}).Value().to_string() == "PRI";
        // DATA_TYPE gives the bare type, "int" and not "int(11) unsigned", so whole names can be
        // compared.
        col.inteira = tipo == "tinyint" || tipo == "smallint" || tipo == "mediumint" || tipo == "int" || tipo == "bigint";
        if (identificador(col.nome)) out.push_back(std::move(col));
    }
    // No column found means that no such table exists in this database.
    if (out.empty()) throw vb::Error(5, "Tabela inválida para a lixeira: " + std::string(tabela), "Lixeira");
    return out;
}

// For C_NOME gives '$."C_NOME"', with the SQL quotes around it. Nothing is escaped, so the name
// must hold no quote, as those that come out of colunas do.
std::string caminho(const std::string& coluna) { return "'$.\"" + coluna + "\"'"; }

// The stored value of `col` of the bin's row aliased l, as the column takes it.
std::string valor_guardado(const Coluna& col) {
    const std::string v = "JSON_VALUE(l.C_VALORES, " + caminho(col.nome) + ")";
    return col.binaria ? "UNHEX(" + v + ")" : v;
}

// The same from a block's rows as a table aliased l, a column each.
std::string valor_do_bloco(const Coluna& col) { return col.binaria ? "UNHEX(l." + col.nome + ")" : "l." + col.nome; }
// A key's value so, of the key's own type: the row is then found by its index.
std::string chave_do_bloco(const Coluna& col) {
    return col.inteira ? "CAST(l." + col.nome + " AS SIGNED)" : valor_do_bloco(col);
}

// {3, 7, 9} gives "3,7,9". An empty list gives an empty text, and IN () is not valid SQL, so
// callers must see to it that there is at least one code.
std::string lista_de(const std::vector<std::int32_t>& codigos) {
    std::string r;
    for (std::int32_t c : codigos) r += (r.empty() ? "" : ",") + std::to_string(c);
    return r;
}

// Cuts `s` to at most `n` bytes, not characters, leaving whole UTF-8 characters. "ação" is a, C3
// A7, C3 A3, o: cut at 4 it ends in the lone lead byte C3, which goes too, and "aç" is left.
std::string texto_limitado(std::string s, std::size_t n) {
    if (s.size() <= n) return s;
    s.resize(n);
    // Not in the middle of a character.
    while (!s.empty() && (static_cast<unsigned char>(s.back()) & 0xC0) == 0x80) s.pop_back();
    if (!s.empty() && (static_cast<unsigned char>(s.back()) & 0x80)) s.pop_back();
    return s;
}

// Made on first use, so a registration that runs during static initialisation finds the map ready,
// whatever the order of the source files.
std::map<std::string, AoRestaurar>& envoltorios() {
    static std::map<std::string, AoRestaurar> m;
    return m;
}

}  // namespace

// One wrapper a table: a second registration for the same table replaces the first. restaurar
// applies it when the item holds rows of that table.
void AoRestaurarLinhas(const std::string& tabela, AoRestaurar envolver) { envoltorios()[tabela] = std::move(envolver); }

// The switch has no default, so a compiler can warn when a new Tipo is left out; a value outside
// the enum falls through to "Item".
std::string NomeDoTipo(Tipo tipo) {
    switch (tipo) {
    case Tipo::Lancamento: return "Lançamento";
    case Tipo::Parcela: return "Parcela";
    case Tipo::Transferencia: return "Transferência";
    case Tipo::Recorrencia: return "Recorrência";
    case Tipo::CompraCartao: return "Compra no cartão";
    case Tipo::Importacao: return "Importação desfeita";
    case Tipo::Cadastro: return "Cadastro";
    }
    return "Item";
}

// Reads the entry itself, so it must be called before the delete; an entry not found counts as
// Lancamento. The transfer is tested before the card, so a transfer on a card's account is still a
// Transferencia.
Tipo TipoDoLancamento(std::int32_t codfin, ado::Connection* conexao) {
    auto rs = executar(ligacao(conexao),
                       "SELECT f.C_TIPO, EXISTS (SELECT 1 FROM tbl_cartoes k WHERE k.C_CODCTA = f.C_CODCTA) FROM "
                       "tbl_financeiro f WHERE f.C_CODFIN = ?",
                       {vb::Variant(codfin)});
    if (rs->EOF_()) return Tipo::Lancamento;
    if (rs->Fields(std::size_t{0}).Value().to_int32() == 2) return Tipo::Transferencia;
    if (rs->Fields(std::size_t{1}).Value().to_int32() != 0) return Tipo::CompraCartao;
    return Tipo::Lancamento;
}

std::string NomeDoComputador() {
    // Zeroed, with the last byte never offered to gethostname, so a name cut to fit still ends in
    // a zero.
    char nome[256] = {};
    if (::gethostname(nome, sizeof nome - 1) != 0) return {};
    return nome;
}

// Writes the heading at once, because the rows kept later need its key, codigo_. With neither a
// description nor a value given, descrito_ stays false and guardar_lancamentos, guardar_parcela or
// guardar_cadastro fills them in from the rows. The limits of 100 and 255 are applied in bytes.
Item::Item(Tipo tipo, std::string descricao, std::optional<vb::Currency> valor, ado::Connection* conexao)
    : conexao_(&ligacao(conexao)), descrito_(!descricao.empty() || valor.has_value()) {
    executar(*conexao_,
             "INSERT INTO tbl_lixeira (C_DATA, C_USUARIO, C_COMPUTADOR, C_TIPO, C_DESCRICAO, C_VALOR) VALUES (NOW(), ?, ?, ?, "
             "?, ?)",
             {vb::Variant(texto_limitado(NomeUsuario, 100)), vb::Variant(texto_limitado(NomeDoComputador(), 255)),
              vb::Variant(static_cast<std::int32_t>(tipo)), vb::Variant(texto_limitado(descricao, 255)),
              valor ? vb::Variant(*valor) : vb::Variant::null()},
             nullptr, &codigo_);
}

// Copies the rows of `tabela` that meet `onde` without bringing them to the program. `onde` is SQL
// text in which the table is aliased t, with `valores` for its "?"; `volta` is stored with the
// rows and tells restaurar what to do when a row is still there. The result counts the rows
// written to the bin, so in blocks it counts blocks, not the table's rows.
std::int64_t Item::guardar(std::string_view tabela, const std::string& onde, const std::vector<vb::Variant>& valores,
                           Volta volta) {
    const auto cols = colunas(*conexao_, tabela);
    // The arguments of JSON_OBJECT: a column C_A and a binary C_B give 'C_A', t.C_A, 'C_B',
    // HEX(t.C_B). The HEX here is what valor_guardado and valor_do_bloco undo.
    std::string objeto;
    for (const Coluna& col : cols)
        objeto += (objeto.empty() ? "'" : ", '") + col.nome + "', " + (col.binaria ? "HEX(t." + col.nome + ")" : "t." + col.nome);
    // These three come first because their "?" stand in the SELECT list, ahead of those in `onde`.
    std::vector<vb::Variant> todos{vb::Variant(codigo_), vb::Variant(std::string(tabela)),
                                   vb::Variant(static_cast<std::int32_t>(volta))};
    todos.insert(todos.end(), valores.begin(), valores.end());
    // Ordered by the key, so that rows come back as they were made.
    std::string ordem;
    for (const Coluna& col : cols)
        if (col.chave) ordem += (ordem.empty() ? " ORDER BY t." : ", t.") + col.nome;
    std::int64_t n = 0;
    // Rows of Volta::NovaChave are kept one by one even in block mode: each may need a new key at
    // restore, and restaurar_bloco refuses them.
    if (em_blocos_ && volta != Volta::NovaChave) {
        // Thousands of rows: the bin's own row for each would cost as much as their delete, so
        // they go as arrays of LinhasPorBloco objects. The concatenation's limit raised for this
        // statement alone, past what a block can take: a block cut short would not read back.
        const Coluna* chave = nullptr;
        // Counted, since only a key of a single column can be cut into ranges; `chave` is then
        // that column.
        int chaves = 0;
        for (const Coluna& col : cols)
            if (col.chave) chaves++, chave = &col;
        if (chaves == 1 && chave->inteira) {
            // A key of one whole number (the books' own, from 1 up): a block is the rows of one
            // range of LinhasPorBloco keys, so no more than that, fewer where keys are missing.
            // Grouped straight from the table, the rows' objects are not first numbered and kept
            // in a temporary table of their own: that copy cost more than the objects.
            const std::string k = "t." + chave->nome, faixa = k + " DIV " + std::to_string(LinhasPorBloco);
            // DIV gives the number of a key's range: with blocks of 100, keys 100 to 199 would all
            // give 1. The rows are ordered by key inside the array and the blocks by range, so
            // reading the bin in order gives the rows in the order of their keys.
            executar(*conexao_,
                     "SET STATEMENT group_concat_max_len = 4294967295 FOR INSERT INTO tbl_lixeira_linhas (C_CODLIX, "
                     "C_TABELA, C_VOLTA, C_VALORES) SELECT ?, ?, ?, JSON_ARRAYAGG(JSON_OBJECT(" + objeto + ") ORDER BY " + k +
                         ") FROM " + std::string(tabela) + " t WHERE " + onde + " GROUP BY " + faixa + " ORDER BY " + faixa,
                     todos, &n);
            return n;
        }
        // `ordem` starts with a space, dropped here, and the rest goes inside OVER (...). A table
        // with no primary key has an empty one, and its rows are numbered in whatever order the
        // server reads them.
        const std::string por_chave = ordem.empty() ? std::string() : ordem.substr(1);
        // Any other key, of several columns or not a whole number: the rows are numbered from 0
        // and cut every LinhasPorBloco of them. The objects are already JSON text, so the array is
        // made by joining them with commas between brackets.
        executar(*conexao_,
                 "SET STATEMENT group_concat_max_len = 4294967295 FOR INSERT INTO tbl_lixeira_linhas (C_CODLIX, C_TABELA, "
                 "C_VOLTA, C_VALORES) SELECT ?, ?, ?, CONCAT('[', GROUP_CONCAT(x.o ORDER BY x.n SEPARATOR ','), ']') FROM "
                 "(SELECT ROW_NUMBER() OVER (" + por_chave + ") - 1 AS n, JSON_OBJECT(" + objeto + ") AS o FROM " +
                     std::string(tabela) + " t WHERE " + onde + ") x GROUP BY x.n DIV " + std::to_string(LinhasPorBloco) +
                     " ORDER BY x.n DIV " + std::to_string(LinhasPorBloco),
                 todos, &n);
        return n;
    }
    // Outside blocks, each row of the table becomes one bin row holding a single object; restaurar
    // tells the two forms apart by JSON_TYPE.
    executar(*conexao_,
             "INSERT INTO tbl_lixeira_linhas (C_CODLIX, C_TABELA, C_VOLTA, C_VALORES) SELECT ?, ?, ?, JSON_OBJECT(" + objeto +
                 ") FROM " +
                 std::string(tabela) + " t WHERE " + onde + ordem,
             todos, &n);
    return n;
}

// Keeps whole entries with their rows in every table of LigadasAoLancamento. They are kept table
// by table in that list's order, which is also the order they are written back in. With no codes
// it does nothing and leaves the heading as it is.
std::int64_t Item::guardar_lancamentos(const std::vector<std::int32_t>& codfins) {
    if (codfins.empty()) return 0;
    std::vector<std::int32_t> todos = codfins;
    // A card purchase's IOF and the discount of its early payment are entries the program made
    // for it, which the card drops once the purchase is gone: they come back with it.
    auto feitas = executar(*conexao_,
                           "SELECT DISTINCT d.C_CODFIN FROM tbl_cartoes_compras p JOIN tbl_financeiro_comp d ON d.C_CODFIN_COMP "
                           "= p.C_CODFIN_COMP WHERE (p.C_TIPO = 2 OR p.C_DESCONTO = 1) AND p.C_ORIGEM IN (SELECT o.C_CODFIN_COMP "
                           "FROM tbl_financeiro_comp o WHERE o.C_CODFIN IN (" + lista_de(codfins) + ")) ORDER BY d.C_CODFIN");
    for (; !feitas->EOF_(); feitas->MoveNext()) {
        const std::int32_t c = feitas->Fields(std::size_t{0}).Value().to_int32();
        // The query may find an entry that was asked for as well; it is listed once.
        if (std::find(todos.begin(), todos.end(), c) == todos.end()) todos.push_back(c);
    }
    const std::string lista = lista_de(todos);
    std::int64_t n = 0;
    for (const LigadaAoLancamento& l : LigadasAoLancamento) {
        std::string onde = l.onde;
        // Every {} in the condition becomes the list, so that IN ({}) turns into IN (3,7). The
        // search starts again from the beginning each time, which ends only because the text put
        // in holds no {} itself.
        for (std::size_t p; (p = onde.find("{}")) != std::string::npos;) onde.replace(p, 2, lista);
        n += guardar(l.tabela, onde);
    }
    if (!descrito_) {
        // The description is the history of the earliest line by date; when that is empty, the
        // name of the entry's contact; failing both, an empty text. The value is the sum over all
        // the lines, those of the IOF and discount entries included, as `lista` holds them too.
        auto rs = executar(*conexao_,
                           "SELECT COALESCE((SELECT NULLIF(d.C_HISTORICO, '') FROM tbl_financeiro_comp d WHERE d.C_CODFIN IN (" +
                               lista + ") ORDER BY d.C_DATA, d.C_CODFIN_COMP LIMIT 1), (SELECT c.C_NOME FROM tbl_financeiro f "
                               "JOIN tbl_contatos c ON c.C_CODCON = f.C_CODCON WHERE f.C_CODFIN IN (" + lista +
                               ") LIMIT 1), ''), (SELECT SUM(d.C_VALOR) FROM tbl_financeiro_comp d WHERE d.C_CODFIN IN (" +
                               lista + "))");
        // SUM over no lines is null, which leaves the item without a value rather than with zero.
        const vb::Variant soma = rs->Fields(std::size_t{1}).Value();
        descrever(rs->Fields(std::size_t{0}).Value().to_string(),
                  soma.is_null() ? std::nullopt : std::optional<vb::Currency>(soma.to_currency()));
    }
    return n;
}

// The same for entries given by a query instead of a list, for when there are too many to name.
// `consulta` is a SELECT of entry codes with `valores` for its "?", and must not hold {}, or the
// replacing below would not end. The heading's description is not touched, unlike in
// guardar_lancamentos.
std::int64_t Item::guardar_lancamentos_de(const std::string& consulta, const std::vector<vb::Variant>& valores) {
    // The card purchases' IOFs and discounts made for its entries, few, by their keys.
    std::vector<std::int32_t> feitas;
    for (auto rs = executar(*conexao_,
                            "SELECT DISTINCT d.C_CODFIN FROM tbl_cartoes_compras p JOIN tbl_financeiro_comp d ON "
                            "d.C_CODFIN_COMP = p.C_CODFIN_COMP WHERE (p.C_TIPO = 2 OR p.C_DESCONTO = 1) AND p.C_ORIGEM IN "
                            "(SELECT o.C_CODFIN_COMP FROM tbl_financeiro_comp o WHERE o.C_CODFIN IN (" + consulta +
                                ")) AND d.C_CODFIN NOT IN (" + consulta + ") ORDER BY d.C_CODFIN",
                            [&] {
                                // The query's text stands twice in the statement, in IN and in NOT
                                // IN, so its values are given twice.
                                std::vector<vb::Variant> v = valores;
                                v.insert(v.end(), valores.begin(), valores.end());
                                return v;
                            }());
         !rs->EOF_(); rs->MoveNext())
        feitas.push_back(rs->Fields(std::size_t{0}).Value().to_int32());
    std::int64_t n = 0;
    for (const LigadaAoLancamento& l : LigadasAoLancamento) {
        std::string onde = l.onde;
        std::vector<vb::Variant> v;
        for (std::size_t p; (p = onde.find("{}")) != std::string::npos;) {
            onde.replace(p, 2, consulta);
            // Once for each {} replaced: a condition that names the entries in two places needs
            // the values twice.
            v.insert(v.end(), valores.begin(), valores.end());
        }
        n += guardar(l.tabela, onde, v);
        // Kept in a second call, by plain codes and with no parameters, right after the main
        // entries' rows of the same table, so the order of the tables still holds at restore.
        if (!feitas.empty()) {
            std::string deles = l.onde;
            for (std::size_t p; (p = deles.find("{}")) != std::string::npos;) deles.replace(p, 2, lista_de(feitas));
            n += guardar(l.tabela, deles);
        }
    }
    return n;
}

// Keeps one line of an entry, given by its own code, while the entry may live on with its other
// lines. A line that is not found gives 0 and nothing is kept.
std::int64_t Item::guardar_parcela(std::int32_t codigo_comp) {
    auto rs = executar(*conexao_, "SELECT C_CODFIN, C_HISTORICO, C_VALOR FROM tbl_financeiro_comp WHERE C_CODFIN_COMP = ?",
                       {vb::Variant(codigo_comp)});
    if (rs->EOF_()) return 0;
    const std::int32_t codfin = rs->Fields(std::size_t{0}).Value().to_int32();
    if (!descrito_) descrever(rs->Fields(std::size_t{1}).Value().to_string(), rs->Fields(std::size_t{2}).Value().to_currency());
    std::int64_t n = 0;
    for (const LigadaAoLancamento& l : LigadasAoLancamento) {
        std::string onde = l.onde;
        for (std::size_t p; (p = onde.find("{}")) != std::string::npos;) onde.replace(p, 2, std::to_string(codfin));
        // A linked table takes one of three roads. With a condition of its own for a line, that
        // one is used; if its rows carry the line's code, the entry's condition is narrowed by it;
        // the entry's own row in tbl_financeiro is kept as SoSeFaltar, so a restore writes it only
        // if it has gone since. Other tables belong to the entry as a whole and are passed over.
        if (l.da_linha)
            n += guardar(l.tabela, l.da_linha, {vb::Variant(codigo_comp)});
        else if (l.da_parcela)
            n += guardar(l.tabela, "(" + onde + ") AND C_CODFIN_COMP = ?", {vb::Variant(codigo_comp)});
        else if (std::string_view(l.tabela) == "tbl_financeiro")
            n += guardar(l.tabela, onde, {}, Volta::SoSeFaltar);
    }
    return n;
}

// Keeps one row of a register under Volta::NovaChave: if its key has been given to another row by
// the time it is restored, it comes back under a new one.
std::int64_t Item::guardar_cadastro(std::string_view tabela, std::string_view coluna, std::int64_t chave) {
    // `coluna` goes into the SQL text below, and guardar checks only the table's name.
    if (!identificador(coluna)) throw vb::Error(5, "Coluna inválida para a lixeira: " + std::string(coluna), "Lixeira");
    const std::int64_t n =
        guardar(tabela, std::string(coluna) + " = ?", {vb::Variant(static_cast<long long>(chave))}, Volta::NovaChave);
    static const std::pair<const char*, const char*> nomes[] = {
        {"tbl_contas", "Conta"},     {"tbl_contatos", "Contato"},         {"tbl_categorias", "Categoria"},
        {"tbl_bancos", "Banco"},     {"tbl_tipos_contas", "Tipo de conta"}, {"tbl_usuarios", "Usuário"},
        {"tbl_feriados", "Feriado"}, {"tbl_importacao_regras", "Regra de importação"}};
    // A table missing from the list above is shown by its own name.
    std::string rotulo(tabela);
    for (const auto& [t, r] : nomes)
        if (tabela == t) rotulo = r;
    // The name is read from the JSON just kept, so one query serves all the registers: a path the
    // row does not have gives null, and COALESCE goes on to the next. A row of tbl_contas named
    // Carteira is described as "Conta: Carteira"; with no name found, the label stands alone.
    auto rs = executar(*conexao_,
                       "SELECT COALESCE(JSON_VALUE(C_VALORES, '$.C_NOME'), JSON_VALUE(C_VALORES, '$.C_DESCRICAO'), "
                       "JSON_VALUE(C_VALORES, '$.C_TEXTO'), '') FROM tbl_lixeira_linhas WHERE C_CODLIX = ? ORDER BY C_CODLIN "
                       "LIMIT 1",
                       {vb::Variant(codigo_)});
    const std::string nome = rs->EOF_() ? std::string() : rs->Fields(std::size_t{0}).Value().to_string();
    if (!descrito_) descrever(nome.empty() ? rotulo : rotulo + ": " + nome, std::nullopt);
    return n;
}

// Writes over both fields, so an empty `valor` clears the one stored, and sets descrito_ so that
// the guardar methods called later leave the text alone.
void Item::descrever(const std::string& descricao, std::optional<vb::Currency> valor) {
    executar(*conexao_, "UPDATE tbl_lixeira SET C_DESCRICAO = ?, C_VALOR = ? WHERE C_CODLIX = ?",
             {vb::Variant(texto_limitado(descricao, 255)), valor ? vb::Variant(*valor) : vb::Variant::null(),
              vb::Variant(codigo_)});
    descrito_ = true;
}

namespace {

// The order is bound to the field numbers in resumo: a column added or moved here must be moved
// there too.
constexpr const char* ColunasDoResumo = "C_CODLIX, C_DATA, C_USUARIO, C_COMPUTADOR, C_TIPO, C_DESCRICAO, C_VALOR";

// The item of the recordset's row (its columns ColunasDoResumo).
Resumo resumo(ado::Recordset& rs) {
    Resumo r;
    // Read through a double, which is exact for whole numbers up to 2^53.
    r.codigo = static_cast<std::int64_t>(rs.Fields(std::size_t{0}).Value().to_double());
    if (!rs.Fields(std::size_t{1}).Value().is_null()) r.quando = rs.Fields(std::size_t{1}).Value().to_date();
    r.usuario = rs.Fields(std::size_t{2}).Value().to_string();
    r.computador = rs.Fields(std::size_t{3}).Value().to_string();
    const std::int32_t t = rs.Fields(std::size_t{4}).Value().to_int32();
    // A number outside the known kinds is shown as Lancamento, so the cast gives no value the enum
    // lacks.
    r.tipo = t >= 0 && t <= UltimoTipo ? static_cast<Tipo>(t) : Tipo::Lancamento;
    r.descricao = rs.Fields(std::size_t{5}).Value().to_string();
    if (!rs.Fields(std::size_t{6}).Value().is_null()) r.valor = rs.Fields(std::size_t{6}).Value().to_currency();
    return r;
}

// The code alone does not prove it is the item the user saw, as another could bear it by now; the
// date, user, computer, kind and description must agree as well. The value is not compared.
bool mesmo_item(const Resumo& a, const Resumo& b) {
    return a.codigo == b.codigo && a.quando.serial == b.quando.serial && a.usuario == b.usuario &&
           a.computador == b.computador && a.tipo == b.tipo && a.descricao == b.descricao;
}

ResultadoRestauracao restaurar(std::int64_t item, const Resumo* visto, const Substituicoes& trocas, ado::Connection* conexao);

}  // namespace

std::vector<Resumo> Listar(ado::Connection* conexao) {
    // The newest first; the code settles the order of items made in the same second.
    auto rs = ligacao(conexao).Execute(std::string("SELECT ") + ColunasDoResumo +
                                       " FROM tbl_lixeira ORDER BY C_DATA DESC, C_CODLIX DESC");
    std::vector<Resumo> out;
    for (; !rs->EOF_(); rs->MoveNext()) out.push_back(resumo(*rs));
    return out;
}

// The registers (an account, a contact) that the item's rows point to and that are no longer in
// the books. An empty result means restaurar can go ahead with no replacements.
std::vector<Falta> Faltas(std::int64_t item, ado::Connection* conexao) {
    ado::Connection& c = ligacao(conexao);
    std::vector<Falta> out;
    std::set<std::pair<std::string, std::int64_t>> vistas;
    for (const Cadastro& k : CadastrosLigados) {
        // A row without this column gives null, which the test against 0 drops; 0 itself is taken
        // as no link.
        const std::string v = "CAST(JSON_VALUE(l.C_VALORES, " + caminho(k.coluna) + ") AS SIGNED)";
        // The register's own rows in the item (a contact the undone import made) count as there.
        auto rs = executar(c,
                           "SELECT DISTINCT " + v + " FROM " + LinhasGuardadas("g.C_CODLIX = ? AND g.C_TABELA <> ?") +
                               " l WHERE " + v + " <> 0 AND NOT EXISTS (SELECT 1 FROM " + k.tabela + " r WHERE r." + k.chave +
                               " = " + v + ") AND NOT EXISTS (SELECT 1 FROM " +
                               LinhasGuardadas("g.C_CODLIX = ? AND g.C_TABELA = ?") + " m WHERE CAST(JSON_VALUE(m.C_VALORES, " +
                               caminho(k.chave) + ") AS SIGNED) = " + v + ")",
                           {vb::Variant(item), vb::Variant(std::string(k.tabela)), vb::Variant(item),
                            vb::Variant(std::string(k.tabela))});
        for (; !rs->EOF_(); rs->MoveNext()) {
            const auto codigo = static_cast<std::int64_t>(rs->Fields(std::size_t{0}).Value().to_double());
            // Several columns may point to the same register: a code missing through two of them
            // is asked for once.
            if (vistas.emplace(k.tabela, codigo).second) out.push_back({k.tabela, k.rotulo, codigo});
        }
    }
    return out;
}

// With no Resumo to compare, whatever item bears this code now is restored.
ResultadoRestauracao Restaurar(std::int64_t item, const Substituicoes& trocas, ado::Connection* conexao) {
    return restaurar(item, nullptr, trocas, conexao);
}

ResultadoRestauracao Restaurar(const Resumo& visto, const Substituicoes& trocas, ado::Connection* conexao) {
    return restaurar(visto.codigo, &visto, trocas, conexao);
}

namespace {

// A block's rows back in one statement or two, in their order: those still there set back
// (Regravar), the others written; `linhas` the block as a derived table aliased l ("?" its key),
// `expressoes` each column's value from it ("?" each of `valores`), `onde` " AND t.key <=> ..."
// for each column of the table's key.
void restaurar_bloco(ado::Connection& c, const std::string& tabela, std::int64_t codigo, Volta volta,
                     const std::vector<std::string>& nomes, const std::vector<std::string>& expressoes,
                     const std::vector<vb::Variant>& valores, const std::string& onde, const std::string& linhas) {
    // Written only as the delete's rows: a register's row, which may take a new key, goes alone.
    if (volta == Volta::NovaChave) throw vb::Error(5, "Linhas da lixeira que não se leem em " + tabela, "Lixeira");
    // Three texts from the same columns: the names and the expressions for the INSERT, and "t.name
    // = expression" pairs for the UPDATE.
    std::string lista, sel, sets;
    for (std::size_t i = 0; i < nomes.size(); ++i) {
        lista += (i ? ", " : "") + nomes[i];
        sel += (i ? ", " : "") + expressoes[i];
        sets += (i ? ", t." : "t.") + nomes[i] + " = " + expressoes[i];
    }
    const vb::Variant bloco(codigo);
    // Done before the INSERT, so it touches only rows that were there already. Under SoSeFaltar
    // they are left as they are, and with no key there is nothing to find them by.
    if (!onde.empty() && volta == Volta::Regravar) {
        // The block's "?" is in the JOIN, ahead of those in SET, so its code goes first; in the
        // INSERT below the SELECT list comes before FROM and the code goes last. `onde` has no "?"
        // of its own.
        std::vector<vb::Variant> v{bloco};
        v.insert(v.end(), valores.begin(), valores.end());
        executar(c, "UPDATE " + tabela + " t JOIN " + linhas + " ON 1 = 1" + onde + " SET " + sets, v);
    }
    std::vector<vb::Variant> v = valores;
    v.push_back(bloco);
    // Leaves out the rows whose key is in the table; without a key every row of the block is
    // written.
    const std::string faltam =
        onde.empty() ? std::string() : " WHERE NOT EXISTS (SELECT 1 FROM " + tabela + " t WHERE 1 = 1" + onde + ")";
    executar(c, "INSERT INTO " + tabela + " (" + lista + ") SELECT " + sel + " FROM " + linhas + faltam + " ORDER BY l.n_lixeira",
             v);
}

// Gives back the whole item or nothing: all of it runs in one transaction, and each way out before
// the commit rolls back. `visto` may be null; otherwise the locked heading must still match it, or
// the answer is JaRestaurado, as for an item already gone.
ResultadoRestauracao restaurar(std::int64_t item, const Resumo* visto, const Substituicoes& trocas, ado::Connection* conexao) {
    ado::Connection& c = ligacao(conexao);
    c.BeginTrans();
    try {
        // The item's row locked: a second restore of it (another PC) waits here, then finds none.
        auto travado = executar(c, std::string("SELECT ") + ColunasDoResumo + " FROM tbl_lixeira WHERE C_CODLIX = ? FOR UPDATE",
                                {vb::Variant(item)});
        if (travado->EOF_() || (visto && !mesmo_item(*visto, resumo(*travado)))) {
            c.RollbackTrans();
            return ResultadoRestauracao::JaRestaurado;
        }
        // Called with the item's row locked and nothing written yet.
        if (AposTravarItem) AposTravarItem();
        // Checked under the lock. A single missing register without a replacement in `trocas` ends
        // the restore with the books and the bin as they were.
        for (const Falta& f : Faltas(item, &c))
            if (!trocas.count({f.tabela, f.codigo})) {
                c.RollbackTrans();
                return ResultadoRestauracao::FaltaCadastro;
            }
        // A block's rows all have the columns of its first.
        auto rs = executar(c, "SELECT C_CODLIN, C_TABELA, IF(JSON_TYPE(C_VALORES) = 'ARRAY', JSON_KEYS(C_VALORES, '$[0]'), "
                              "JSON_KEYS(C_VALORES)), C_VOLTA, JSON_TYPE(C_VALORES) = 'ARRAY' FROM tbl_lixeira_linhas WHERE C_CODLIX = ? "
                              "ORDER BY C_CODLIN",
                           {vb::Variant(item)});
        // One row of the bin, read into memory before any writing: `chaves` are the names of the
        // columns it holds, `bloco` tells an array of rows from a single one.
        struct Linha {
            std::int64_t codigo;
            std::string tabela;
            std::set<std::string> chaves;
            std::int32_t volta = 0;
            bool bloco = false;
        };
        std::vector<Linha> linhas;
        for (; !rs->EOF_(); rs->MoveNext()) {
            Linha l{static_cast<std::int64_t>(rs->Fields(std::size_t{0}).Value().to_double()),
                    rs->Fields(std::size_t{1}).Value().to_string(), {}, rs->Fields(std::size_t{3}).Value().to_int32(),
                    rs->Fields(std::size_t{4}).Value().to_int32() != 0};
            // ["C_A", "C_B", ...]: names of the structure, no quote inside.
            const std::string k = rs->Fields(std::size_t{2}).Value().to_string();
            // Takes what stands between each pair of quotes: in ["C_A", "C_B"] p is 1 and q is 5,
            // so substr(2, 3) gives C_A, and the next search starts after q and finds the quote at
            // 8.
            for (std::size_t p = k.find('"'); p != std::string::npos;) {
                const std::size_t q = k.find('"', p + 1);
                if (q == std::string::npos) break;
                l.chaves.insert(k.substr(p + 1, q - p - 1));
                p = k.find('"', q + 1);
            }
            linhas.push_back(std::move(l));
        }
        // Each table's columns are asked of the server once, however many rows it has in the item.
        std::map<std::string, std::vector<Coluna>> estrutura;
        // Held as a std::function so that the tables' wrappers can be put around it below before
        // it is run.
        std::function<void()> escrever = [&] {
            for (const Linha& l : linhas) {
                auto e = estrutura.find(l.tabela);
                if (e == estrutura.end()) e = estrutura.emplace(l.tabela, colunas(c, l.tabela)).first;
                std::vector<std::string> nomes, expressoes;
                std::vector<bool> de_chave;
                std::vector<vb::Variant> valores;
                std::string onde;  // the row's key, as stored
                std::string bloco;  // a block's rows as a table, one column each (aliased l)
                for (const Coluna& col : e->second) {
                    if (!l.chaves.count(col.nome)) continue;  // a column made after the delete keeps its default
                    // MEDIUMTEXT: as LONGTEXT the server's temporary copy of the block (the insert
                    // reads the table it writes) loses the bytes UNHEX makes.
                    if (l.bloco)
                        bloco += ", " + col.nome + " MEDIUMTEXT CHARACTER SET utf8mb4 PATH " + caminho(col.nome);
                    std::string x = l.bloco ? valor_do_bloco(col) : valor_guardado(col);
                    for (const Cadastro& k : CadastrosLigados)
                        if (col.nome == k.coluna && l.tabela != k.tabela) {
                            // Replaces the code of a register that is gone by the one chosen. With
                            // account 5 replaced by 9, the expression becomes CASE CAST(x AS
                            // SIGNED) WHEN ? THEN ? ELSE x END with 5 and 9 as its values, and
                            // codes without a replacement pass through ELSE. The values are added
                            // column by column, in the order their "?" will have in the statement.
                            std::string casos;
                            for (const auto& [de, para] : trocas)
                                if (de.first == k.tabela) {
                                    casos += " WHEN ? THEN ?";
                                    valores.push_back(vb::Variant(static_cast<long long>(de.second)));
                                    valores.push_back(vb::Variant(static_cast<long long>(para)));
                                }
                            if (!casos.empty()) x = "CASE CAST(" + x + " AS SIGNED)" + casos + " ELSE " + x + " END";
                        }
                    nomes.push_back(col.nome);
                    expressoes.push_back(x);
                    de_chave.push_back(col.chave);
                    // Built from the stored value, not from `x`: the row is looked for under the
                    // key it had, and no "?" enters `onde`. The <=> makes a null equal to a null.
                    if (col.chave) onde += " AND t." + col.nome + " <=> " + (l.bloco ? chave_do_bloco(col) : valor_guardado(col));
                }
                // None of the stored columns exists in the table any more, so there is nothing to
                // write.
                if (nomes.empty()) continue;
                if (l.bloco) {
                    restaurar_bloco(c, l.tabela, l.codigo, static_cast<Volta>(l.volta), nomes, expressoes, valores, onde,
                                    "(SELECT j.* FROM tbl_lixeira_linhas b, JSON_TABLE(b.C_VALORES, '$[*]' COLUMNS (n_lixeira "
                                    "FOR ORDINALITY" + bloco + ")) j WHERE b.C_CODLIN = ?) l");
                    continue;
                }
                // Locks the row when it is found, so it stays as seen until the commit. A table
                // without a primary key has an empty `onde`, and its rows are always inserted.
                const bool existe = !onde.empty() &&
                                    !executar(c, "SELECT 1 FROM " + l.tabela + " t JOIN tbl_lixeira_linhas l ON l.C_CODLIN = ?" +
                                                     onde + " FOR UPDATE",
                                              {vb::Variant(l.codigo)})
                                         ->EOF_();
                // Someone may have changed it since, and it was never meant to be set back.
                if (existe && l.volta == static_cast<std::int32_t>(Volta::SoSeFaltar)) continue;
                // A register's key given to another row since (the users' keys start again once the
                // last one goes): the row comes back under a new key rather than over that one.
                const bool nova_chave = existe && l.volta == static_cast<std::int32_t>(Volta::NovaChave);
                if (existe && !nova_chave) {
                    // Still there (a series the delete shortened): set back to what it was.
                    std::string sets;
                    for (std::size_t i = 0; i < nomes.size(); ++i) sets += (i ? ", t." : "t.") + nomes[i] + " = " + expressoes[i];
                    executar(c, "UPDATE " + l.tabela + " t JOIN tbl_lixeira_linhas l ON l.C_CODLIN = ?" + onde + " SET " + sets,
                             [&] {
                                 // The row's code is for the JOIN, which comes before SET in the
                                 // text.
                                 std::vector<vb::Variant> v{vb::Variant(l.codigo)};
                                 v.insert(v.end(), valores.begin(), valores.end());
                                 return v;
                             }());
                } else {
                    std::string lista, sel;
                    for (std::size_t i = 0; i < nomes.size(); ++i) {
                        // The key's columns are left out, so the server gives the row a new key.
                        if (nova_chave && de_chave[i]) continue;
                        lista += (lista.empty() ? "" : ", ") + nomes[i];
                        sel += (sel.empty() ? "" : ", ") + expressoes[i];
                    }
                    // Here the code goes last, as WHERE comes after the SELECT list.
                    std::vector<vb::Variant> todos = valores;
                    todos.push_back(vb::Variant(l.codigo));
                    executar(c, "INSERT INTO " + l.tabela + " (" + lista + ") SELECT " + sel +
                                    " FROM tbl_lixeira_linhas l WHERE l.C_CODLIN = ?",
                             todos);
                }
            }
        };
        // A set, so that a table's wrapper is applied once even when the item has many of its
        // rows.
        std::set<std::string> tabelas;
        for (const Linha& l : linhas) tabelas.insert(l.tabela);
        // Each wrapper receives the connection and all the writing put together so far, to call
        // when it is ready. With wrappers for tables A and B, B's ends up outermost: it runs
        // first, calls A's, and that one calls the writing of all the rows, not only those of its
        // table.
        for (const std::string& t : tabelas)
            if (auto e = envoltorios().find(t); e != envoltorios().end())
                escrever = [envolver = e->second, &c, interno = std::move(escrever)] { envolver(c, interno); };
        escrever();
        // In the same transaction as the writing, so the rows are never both in the books and in
        // the bin, nor missing from both.
        executar(c, "DELETE FROM tbl_lixeira_linhas WHERE C_CODLIX = ?", {vb::Variant(item)});
        executar(c, "DELETE FROM tbl_lixeira WHERE C_CODLIX = ?", {vb::Variant(item)});
        // Inside RestaurarComReconexao, on the program's link: the mark that tells a commit whose
        // answer was lost.
        if (&c == ConexaoDb.get()) MarcarResultado(ResultadoRestauracao::Restaurado);
        c.CommitTrans();
        return ResultadoRestauracao::Restaurado;
    } catch (...) {
        // An error of the rollback itself, likely on a lost link, is dropped so that the first
        // one, which says what went wrong, is what the caller gets.
        try {
            c.RollbackTrans();
        } catch (...) {
        }
        throw;
    }
}

}  // namespace

void Esvaziar(ado::Connection* conexao) { DescartarLixeiraAntiga(ligacao(conexao), std::nullopt); }

// Passes on the item as the user saw it, not its code alone: should the action be run again, it
// cannot restore another item in its place. No connection is given, so restaurar works on
// ConexaoDb and leaves its mark before the commit.
ResultadoRestauracao RestaurarComReconexao(const Resumo& visto, const Substituicoes& trocas) {
    return GravarComReconexao<ResultadoRestauracao>(
               "FLixeira", "Restaurar", [&] { return Restaurar(visto, trocas); }, Pendente::Acao)
        .valor();
}

void EsvaziarComReconexao() {
    // Emptying again what a lost link may have emptied already empties what is left.
    GravarComReconexao<Nada>(
        "FLixeira", "Esvaziar",
        [] {
            Esvaziar();
            return Nada{};
        },
        Pendente::Acao)
        .exigir();
}

}  // namespace fintaro::lixeira
