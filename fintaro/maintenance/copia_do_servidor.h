#pragma once
// The copy of the books that the shared server's administrator makes every night with the
// server's own tool (`mariadb-dump … fintaro | gzip`, docs/servidor-compartilhado.md), read by
// the program so that its restore can bring it back through a computer's account. The file's
// statements are never run: only its header, the column list of each table's structure and
// the rows of its INSERT statements are read, as values; everything else the tool writes (its
// SET lines, locks, triggers, views, routines) is passed over. A file that does not end as the
// tool ends a whole copy, holds a statement the tool does not write, or a value the tool does not
// write, is refused whole with why.
//
// Pure code: no database, no window (a fuzz target holds the reader).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fintaro {

struct TabelaDaCopiaDoServidor {
    std::string nome;
    std::vector<std::string> colunas;  // as its structure lists them, in order
    // Each row's values in the order of `colunas`: the text (or bytes) a value stands for, or
    // nullopt for NULL. Numbers stay as written ("12.50"), which the server reads exactly.
    std::vector<std::vector<std::optional<std::string>>> linhas;
};

struct CopiaDoServidor {
    std::string base;  // the database its header names
    std::vector<TabelaDaCopiaDoServidor> tabelas;  // in the file's order
    const TabelaDaCopiaDoServidor* tabela(std::string_view nome) const;
};

// Whether the file's first bytes are a gzip stream or the tool's own first lines: the restore
// reads such a file as the server's copy (and every other as one of the program's backups).
bool PareceCopiaDoServidor(std::string_view inicio);

// The file's text: a gzip stream unpacked whole (refused when it was cut or its check fails),
// or the text as it is. An error text in Portuguese, empty when done; `limite`: the most bytes
// the text may unpack to.
std::string TextoDaCopiaDoServidor(std::string_view arquivo, std::string& texto,
                                   std::size_t limite = std::size_t(4) << 30);

// Reads the copy; an error text in Portuguese (what is wrong, and where), empty when read.
std::string LerCopiaDoServidor(std::string_view texto, CopiaDoServidor& copia);

}  // namespace fintaro
