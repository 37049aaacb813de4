#pragma once
// The categories' tree: a category may sit under another (tbl_categorias.C_CODCAT_PAI, NULL for
// one of the first level), at any depth, never under itself nor under one of its own. Every
// road that places a category (the register's save, its move by keys or by dragging, a merge,
// the restore's check) goes through the rules here, so a cycle is refused the same way
// everywhere and named.
//
// The lists and boxes show a category by its path ("Casa: Aluguel"), the tree's order: each
// category followed by its own, brothers by name.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/error.h"

namespace fintaro::categorias {

struct Categoria {
    std::int32_t codigo = 0;
    std::int32_t pai = 0;  // 0: of the first level
    std::string nome;
};

// Between the names of a path.
inline constexpr const char* Separador = ": ";

// One category as the tree lists it.
struct NoArvore {
    Categoria categoria;
    std::int32_t nivel = 0;  // 0 for the first level
    std::string caminho;     // "Casa: Aluguel"
};

// The categories (given in the order brothers take, by name) in the tree's order. A category
// whose parent is not there, or that a cycle holds (books written by hand), stands at the first
// level, so every category is listed once.
std::vector<NoArvore> Ordenar(const std::vector<Categoria>& por_nome);

// The category that a cycle holds in `lista`, the lowest key; 0 when there is none.
std::int32_t EmCiclo(const std::vector<Categoria>& lista);

// Whether placing `codigo` under `pai` (0: first level) would make a cycle: `pai` is `codigo`
// itself or one under it.
bool FormariaCiclo(const std::vector<Categoria>& lista, std::int32_t codigo, std::int32_t pai);

// The refusal of placing `codigo` under `pai`, naming both by their paths; empty when it may.
std::string RecusaDoCiclo(const std::vector<Categoria>& lista, std::int32_t codigo, std::int32_t pai);

// Whether `texto` is found in `caminho`, letter case and accents aside (what typing part of a
// path finds in a box).
bool ContemTexto(const std::string& caminho, const std::string& texto);
// How `texto` is found in `caminho`, letter case and accents aside: 3 the path begins with it,
// 2 one of its names or words does, 1 it stands inside, 0 not at all. A box takes the items
// that begin with what was typed before those that only hold it.
int ComoContem(const std::string& caminho, const std::string& texto);

// The keys of the category `valor` names (a bound "?" or a key's digits) and of every category
// under it, at any depth, as a subquery for "IN": a filter by a category takes its own. Each
// key is taken once, so even books written by hand with a cycle end.
std::string Subarvore(const std::string& valor);

// A table of every category's key and path (C_CODCAT, C_DESCRICAO "Casa: Aluguel"), for a
// join in place of tbl_categorias: the lists and reports show paths and sort by them, each
// category after the one it sits in. Categories are reached from the first level down, so the
// walk ends whatever the books hold.
inline constexpr const char CaminhosSql[] =
    "(WITH RECURSIVE caminhos_categorias (C_CODCAT, C_DESCRICAO) AS (SELECT c.C_CODCAT, CAST(c.C_DESCRICAO AS CHAR(4000)) "
    "FROM tbl_categorias c WHERE c.C_CODCAT_PAI IS NULL OR NOT EXISTS (SELECT 1 FROM tbl_categorias p WHERE p.C_CODCAT = "
    "c.C_CODCAT_PAI) UNION ALL SELECT c.C_CODCAT, CONCAT(a.C_DESCRICAO, ': ', c.C_DESCRICAO) FROM tbl_categorias c JOIN "
    "caminhos_categorias a ON c.C_CODCAT_PAI = a.C_CODCAT) SELECT C_CODCAT, C_DESCRICAO COLLATE utf8mb4_unicode_ci AS "
    "C_DESCRICAO FROM caminhos_categorias)";

// A path column (of CaminhosSql) as an ORDER BY takes it for the tree's order: each category's
// own right after it, before a name that only begins like it ("Casa", "Casa: Aluguel", then
// "Casa Nova"). The separator becomes a tab, the blank that sorts before every letter, mark and
// space, so the order is the column's own (letter case and accents aside) otherwise.
inline std::string OrdemDoCaminho(const std::string& coluna) {
    return "REPLACE(" + coluna + ", ': ', CHAR(9 USING utf8mb4))";
}

// ---- the books (ConexaoDb) ------------------------------------------------------------------

// Every category, brothers by name.
std::vector<Categoria> Ler();
// Every category with a lock on each row, inside the caller's transaction: nobody moves one
// until it ends, so two computers never close a cycle between them.
std::vector<Categoria> LerTravando();
std::vector<NoArvore> LerArvore();

// Inside the caller's transaction: the refusal of `codigo` under `pai` as the rows stand now
// (locked), naming the category; empty when it may go there.
std::string ConferirSuperior(std::int32_t codigo, std::int32_t pai);

// Places `codigo` under `pai` (0: first level) in a transaction of its own. Empty when done,
// else why not (a cycle, or a category that is gone).
std::string Mover(std::int32_t codigo, std::int32_t pai);

// What uses a category: what a merge moves and what keeps a delete from going on.
struct Uso {
    std::int64_t lancamentos = 0;  // entries (income and expense)
    std::int64_t compras_cartao = 0;  // of them, the cards' purchases and charges
    std::int64_t recorrencias = 0;  // series, by their own category or their parts'
    std::int64_t regras = 0;       // the import's rules, by their own category or their learnt split's
    std::int64_t orcamento = 0;    // budget months
    std::int64_t cartoes_iof = 0;  // cards whose IOF is charged to it
    std::int64_t filhas = 0;       // categories right under it
    std::int64_t partes = 0;       // parts of split entries
    std::int64_t importacoes = 0;  // imported lines whose undo would give an entry the category back
    // Whether something would be left naming it were it deleted: every use the list below marks
    // so (the budget goes with it, the categories under it go up a level).
    bool em_uso() const;
};

// How a column that names a category is held when the category goes.
enum class Papel : std::uint8_t {
    Linha = 0,      // a row that uses it: moved to the one kept by a merge; keeps it from a delete
    Parte = 1,      // the same, a part of a whole (`dono`): counted with its whole where the whole
                    // is in the list under the same count
    Orcamento = 2,  // the budget's months: joined with those of the one kept; deleted with it
    Somas = 3,      // sums kept by triggers: they follow the entries and parts as those move
    Superior = 4,   // the tree: the categories under it go under the one kept, or up a level
};

struct Referencia {
    const char* tabela;
    const char* coluna;
    Papel papel;
    std::int64_t Uso::*conta;            // where ContarUso counts it; nullptr: not counted
    const char* dono = nullptr;          // Papel::Parte: the whole's table
    const char* coluna_dono = nullptr;   // and its key, in both tables
};

// Every column of the books that names a category, but the category's own key: what a merge
// moves, what ContarUso counts and a delete is refused for, what an import's undo looks at before
// it takes away a category its batch made. A table added with such a column goes here; a test
// holds this list to the columns the server's structure has.
inline constexpr Referencia Referencias[] = {
    {"tbl_categorias", "C_CODCAT_PAI", Papel::Superior, &Uso::filhas},
    {"tbl_financeiro", "C_CODCAT", Papel::Linha, &Uso::lancamentos},
    {"tbl_financeiro_partes", "C_CODCAT", Papel::Parte, &Uso::partes, "tbl_financeiro_comp", "C_CODFIN_COMP"},
    {"tbl_recorrencias", "C_CODCAT", Papel::Linha, &Uso::recorrencias},
    {"tbl_recorrencias_partes", "C_CODCAT", Papel::Parte, &Uso::recorrencias, "tbl_recorrencias", "C_CODREC"},
    {"tbl_importacao_regras", "C_CODCAT", Papel::Linha, &Uso::regras},
    {"tbl_importacao_regras_partes", "C_CODCAT", Papel::Parte, &Uso::regras, "tbl_importacao_regras", "C_CODREGRA"},
    {"tbl_importacao_chaves", "C_CODCAT_ANTES", Papel::Linha, &Uso::importacoes},
    {"tbl_cartoes", "C_CODCAT_IOF", Papel::Linha, &Uso::cartoes_iof},
    {"tbl_orcamento", "C_CODCAT", Papel::Orcamento, &Uso::orcamento},
    {"tbl_orcamento_realizado", "C_CODCAT", Papel::Somas, nullptr},
};

Uso ContarUso(std::int32_t codigo);

// The condition that nothing of the list uses the category `coluna` names (a column of the
// statement's, "t.C_CODCAT"): no row of a use or a part, no budget month, no category under it.
// The kept sums aside: they are the entries' and parts', already counted.
std::string SemUso(const std::string& coluna);

// The question a merge asks first, with the counts.
std::string PerguntaMesclar(const std::string& origem, const std::string& destino, const Uso& uso);

// Moves everything of `origem` to `destino` (each column of Referencias) and deletes `origem`,
// in one transaction: the budget's kept sums follow the entries and parts; its categories go
// under `destino` (when `destino` is under `origem`, at any depth, it takes the place of
// `origem` first). A month budgeted on both: where one of them sits under the other, the one
// above already covers what the other plans, and its figure stays; else the two are summed.
// Empty when done, else why not; a failure on the way leaves nothing changed.
std::string Mesclar(std::int32_t origem, std::int32_t destino);

// A category chosen on a form that another computer deleted, or merged into another, since the
// form read it: nothing is saved, and the person chooses another.
struct CategoriaExcluida : vb::Error {
    explicit CategoriaExcluida(std::int32_t codigo);
    std::int32_t codigo;
};

// Inside the caller's transaction: each of `codigos` (0 aside) is still in the books, and stays
// so until the transaction ends (a merge or delete on another computer waits for it, or it for
// them); otherwise CategoriaExcluida for the first one gone. Without it an entry saved while
// another computer merged its category would keep the key of one that no longer exists.
void ExigirExistentes(const std::vector<std::int32_t>& codigos);

// Deletes `codigo` inside the caller's transaction: the categories under it go up to its
// parent.
void SubirFilhas(std::int32_t codigo);

}  // namespace fintaro::categorias
