#pragma once
// The bin ("Lixeira"): whatever a person deletes (an entry, an instalment, a series' bills, a
// card purchase, an import's batch, a register's row) is kept whole in tbl_lixeira as one item,
// each of its rows with its table's name and every value, written in the transaction of the
// delete itself. "Restaurar" writes those rows back as they were (same keys; a row that is
// still there, a series the delete shortened, is set back to its stored values), balances and
// budgets following through the triggers. Nothing here knows one table from another: the
// roads say which rows go, the structure says which columns they have.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/currency.h"
#include "platform/base/datetime.h"
#include "platform/base/variant.h"

namespace ado {
class Connection;
}

namespace fintaro::lixeira {

// What an item is, as the list names it. Stored: new kinds go at the end.
enum class Tipo : std::int32_t {
    Lancamento = 0,
    Parcela = 1,
    Transferencia = 2,
    Recorrencia = 3,
    CompraCartao = 4,
    Importacao = 5,
    Cadastro = 6,
};
inline constexpr std::int32_t UltimoTipo = 6;
std::string NomeDoTipo(Tipo tipo);
// What the bin calls entry `codfin`: a transfer, a card's purchase, or an entry.
Tipo TipoDoLancamento(std::int32_t codfin, ado::Connection* conexao = nullptr);

// The rows that go with entries deleted: each line a table and which of its rows hang on the
// entries (the program's own condition, "{}" standing for the list of C_CODFIN). A table linked
// to the entries later is one line here.
struct LigadaAoLancamento {
    const char* tabela;
    const char* onde;
    // Its rows hang on one row of the entry (C_CODFIN_COMP): an instalment deleted alone
    // takes its own.
    bool da_parcela = false;
    // Which of its rows hang on one row, "?" standing for the row's key, where the table has no
    // C_CODFIN_COMP of its own to say it.
    const char* da_linha = nullptr;
};
inline constexpr LigadaAoLancamento LigadasAoLancamento[] = {
    {"tbl_financeiro", "C_CODFIN IN ({})"},
    {"tbl_financeiro_comp", "C_CODFIN IN ({})", true},
    {"tbl_cartoes_compras", "C_CODFIN_COMP IN (SELECT d.C_CODFIN_COMP FROM tbl_financeiro_comp d WHERE d.C_CODFIN IN ({}))",
     true},
    // After the rows: a part's budget move counts only where its row is there.
    {"tbl_financeiro_partes",
     "C_CODFIN_COMP IN (SELECT d.C_CODFIN_COMP FROM tbl_financeiro_comp d WHERE d.C_CODFIN IN ({}))", true},
    // After what they name: an entry's tags, and its parts' (their delete takes them along).
    {"tbl_financeiro_etiquetas", "C_CODFIN IN ({})"},
    {"tbl_financeiro_partes_etiquetas",
     "C_CODPAR IN (SELECT p.C_CODPAR FROM tbl_financeiro_partes p JOIN tbl_financeiro_comp d ON d.C_CODFIN_COMP = "
     "p.C_CODFIN_COMP WHERE d.C_CODFIN IN ({}))",
     true, "C_CODPAR IN (SELECT p.C_CODPAR FROM tbl_financeiro_partes p WHERE p.C_CODFIN_COMP = ?)"},
};

// The registers an item's rows point at, by column: where one is gone at the restore the
// person chooses another of the same register.
struct Cadastro {
    const char* coluna;   // the column of the item's rows that holds the key
    const char* tabela;   // the register
    const char* chave;    // its key column
    const char* rotulo;   // its name for the person
};
inline constexpr Cadastro CadastrosLigados[] = {
    {"C_CODCTA", "tbl_contas", "C_CODCTA", "Conta"},
    {"C_CODCTA_DEST", "tbl_contas", "C_CODCTA", "Conta"},
    {"C_CODCON", "tbl_contatos", "C_CODCON", "Contato"},
    {"C_CODCAT", "tbl_categorias", "C_CODCAT", "Categoria"},
};

// What the restore does with a kept row whose key is taken by then. Stored.
enum class Volta : std::int32_t {
    Regravar = 0,    // the row is set back to its kept values (a series the delete shortened)
    SoSeFaltar = 1,  // the row there is left as it is (the header of an instalment deleted alone)
    NovaChave = 2,   // the row comes back under a new key (a register's key given to another since)
};

// An item being filled by a delete, inside the caller's transaction on `conexao` (ConexaoDb
// when none is given). Rows go in the order they are kept, and come back in that order: a
// header before its rows.
class Item {
public:
    Item(Tipo tipo, std::string descricao = {}, std::optional<vb::Currency> valor = std::nullopt,
         ado::Connection* conexao = nullptr);
    std::int64_t codigo() const { return codigo_; }
    // Keeps the rows of `tabela` (a table of the structure) that `onde` selects (the program's
    // own condition on the table's columns, "?" for each of `valores`); returns how many rows of
    // the bin it wrote (a block counting one).
    std::int64_t guardar(std::string_view tabela, const std::string& onde, const std::vector<vb::Variant>& valores = {},
                         Volta volta = Volta::Regravar);
    // Entries whole with every table linked to them (LigadasAoLancamento). With no description
    // or amount given, the item takes the first row's text and the rows' sum.
    std::int64_t guardar_lancamentos(const std::vector<std::int32_t>& codfins);
    // The same for the entries a query of the program's own selects (their C_CODFIN, "?" for
    // each of `valores`): each table's rows in one statement over it, for a batch of thousands
    // of entries (an import undone) instead of a list of their keys. The item is described.
    std::int64_t guardar_lancamentos_de(const std::string& consulta, const std::vector<vb::Variant>& valores);
    // One row of an entry (an instalment) with what hangs on it; its header goes along to
    // come back only where it is gone by then.
    std::int64_t guardar_parcela(std::int32_t codigo_comp);
    // A register's row (`coluna` its key): described by its register and name.
    std::int64_t guardar_cadastro(std::string_view tabela, std::string_view coluna, std::int64_t chave);
    void descrever(const std::string& descricao, std::optional<vb::Currency> valor);
    // From here on each statement's rows go as blocks (a row of the bin holding an array of up to
    // LinhasPorBloco rows, in their order) rather than a row of the bin each: an import undone
    // keeps tens of thousands. A register's row, which may come back under a new key, still
    // goes alone.
    void em_blocos() { em_blocos_ = true; }

private:
    ado::Connection* conexao_;
    std::int64_t codigo_ = 0;
    bool descrito_ = false;
    bool em_blocos_ = false;
};

// Rows a block holds at most: some hundred kilobytes of text, well within what the server and a
// backup take in one value.
inline constexpr int LinhasPorBloco = 500;


// One item as the list shows it.
struct Resumo {
    std::int64_t codigo = 0;
    vb::Date quando{};
    std::string usuario;
    std::string computador;
    Tipo tipo = Tipo::Lancamento;
    std::string descricao;
    std::optional<vb::Currency> valor;
};
// Every item, the latest first.
std::vector<Resumo> Listar(ado::Connection* conexao = nullptr);

// A register an item points at that is no longer there: the person chooses another.
struct Falta {
    std::string tabela;   // the register
    std::string rotulo;   // "Conta", "Contato", "Categoria"
    std::int64_t codigo = 0;
};
std::vector<Falta> Faltas(std::int64_t item, ado::Connection* conexao = nullptr);

// (register, key gone) -> the key the person chose instead.
using Substituicoes = std::map<std::pair<std::string, std::int64_t>, std::int64_t>;

enum class ResultadoRestauracao {
    Restaurado,
    JaRestaurado,  // another PC restored or emptied it first: nothing written
    FaltaCadastro, // a register it points at is gone and no other was given: nothing written
};
// Writes the item's rows back and takes the item out of the bin, in one transaction. Raises
// vb::Error where the server refuses a row (the transaction rolled back).
ResultadoRestauracao Restaurar(std::int64_t item, const Substituicoes& trocas = {}, ado::Connection* conexao = nullptr);
// The item as a list showed it: restored only while its key still holds that item (when, who,
// where, kind and description). A list read before a backup's restore on another PC may show a
// key the bin has since given to another item: that one is not restored in its place
// (JaRestaurado).
ResultadoRestauracao Restaurar(const Resumo& visto, const Substituicoes& trocas = {}, ado::Connection* conexao = nullptr);

// What the rows of one table need done around their coming back, in the restore's
// transaction on `conexao`: `escrever` writes the item's rows back. A register whose rows
// change what others show (the holidays move the bills on the calendar) sets one.
using AoRestaurar = std::function<void(ado::Connection& conexao, const std::function<void()>& escrever)>;
void AoRestaurarLinhas(const std::string& tabela, AoRestaurar envolver);

// Empties the bin, every item (those older than the setting leave at a start:
// startup/lixeira_antiga.h).
void Esvaziar(ado::Connection* conexao = nullptr);

// The restore as the bin's window runs it, on the program's link: a link lost on the way is
// asked about and the restore made again, or found committed by its mark (its answer lost) and
// told as done; so it is done once. The server's refusal is raised as by Restaurar.
ResultadoRestauracao RestaurarComReconexao(const Resumo& visto, const Substituicoes& trocas = {});
// Esvaziar the same way.
void EsvaziarComReconexao();

// Benchmarks: each statement the bin sends, with its wall time (round trip included).
inline std::function<void(const std::string& texto, double segundos)> AoExecutar;

// Tests: runs once a restore has locked its item, before it writes.
inline std::function<void()> AposTravarItem;

// This PC's name as the items record it.
std::string NomeDoComputador();

}  // namespace fintaro::lixeira
