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
// The file is read as it comes, a piece at a time, gzip unpacked on the way: what the reader
// holds is the statement it is in, never the file, so a copy of any size is read in the same
// memory. A caller that wants the rows takes them a statement's worth at a time.
//
// Pure code: no database, no window (a fuzz target holds the reader).

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fintaro {

// A row's values in the order of its table's columns: the text (or bytes) a value stands for,
// or nullopt for NULL. Numbers stay as written ("12.50"), which the server reads exactly.
using LinhaDaCopia = std::vector<std::optional<std::string>>;

struct TabelaDaCopiaDoServidor {
    std::string nome;
    std::vector<std::string> colunas;  // as its structure lists them, in order
    // The rows kept (every one, when the whole text is read at once; those the caller keeps,
    // when it is read as it comes).
    std::vector<LinhaDaCopia> linhas;
    std::size_t lidas = 0;  // rows read so far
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

// The file's bytes as they come: up to `n` into `destino`, 0 at its end, -1 when it cannot be
// read (errno says why).
using FonteDaCopia = std::function<long long(char* destino, std::size_t n)>;
// The rows of one statement of `tabela`, as soon as it is read; they may be moved from (or kept
// in tabela.linhas). A text returned stops the reading with it as the error.
using LinhasDaCopia = std::function<std::string(TabelaDaCopiaDoServidor& tabela, std::vector<LinhaDaCopia>& linhas)>;

// The file's bytes (gzip or the text) read as they come, to their end, with the refusals of
// the two above; the rows handed to `linhas` statement by statement (copia.tabelas gets each
// table's name and columns). A statement longer than `maior_comando` is refused (the tool
// writes none: its longest is the server's packet). When the file is refused, rows handed
// over before may belong to no whole copy: whoever took them drops them.
std::string LerCopiaDoServidor(const FonteDaCopia& fonte, CopiaDoServidor& copia, const LinhasDaCopia& linhas,
                               std::size_t maior_comando = std::size_t(256) << 20);
// A file read a piece at a time.
FonteDaCopia FonteDoArquivo(int fd);

}  // namespace fintaro
