#pragma once
// Zip archives as the maintenance screens use them: an archive of one member packed at the
// highest level under a bare name, the listing of an archive's members, and one member's
// bytes written to a path the caller names. Every call answers a result code, 0 for
// success, that describe() tells in Portuguese.
//
// A member name is never a path here: names with "/", "\", "..", a drive or a root are
// refused, both when packing and when extracting, so nothing read from an archive can land
// outside the file the caller named.
//
// Written files appear whole or not at all: the archive and an extracted member are
// written under a temporary name beside their target and renamed once complete.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace archive {

enum Resultado : int {
    Ok = 0,
    NaoEArquivoZip = 1,    // not a zip archive (or a damaged one)
    ErroLeitura = 2,       // the archive or the source file cannot be read
    ErroEscrita = 3,       // the target cannot be written
    NomeInvalido = 4,      // a member name that is a path
    MembroAusente = 5,     // no member of that name
    DadosCorrompidos = 6,  // a member's bytes do not match their checksum
    ArquivoExiste = 7,     // the archive to make exists already
    Cancelado = 8,         // the progress callback asked to stop
    DiscoCheio = 9,        // the target's disk has no room left
    ConteudoRecusado = 10, // the member's bytes are not what the caller takes
};

// Percent done (0 to 100); answering false cancels.
using Progresso = std::function<bool(int percent)>;

struct Membro {
    std::string nome;
    std::uint64_t tamanho = 0;     // uncompressed bytes
    std::uint64_t compactado = 0;  // bytes in the archive
};

// True when `nome` is a bare file name: not empty, no "/", "\", ":", no "." or ".." alone,
// no NUL.
bool nome_simples(std::string_view nome);

// Packs the file `origem` into a new archive `destino` as its only member `membro` (a bare
// name), deflated at level 9. An existing `destino` is not replaced (ArquivoExiste). When the
// system refused a write (ErroEscrita, DiscoCheio), `erro_do_sistema` gets its error number
// (ENOENT for a folder that is gone, EROFS, EACCES ...), else 0.
int compactar(const std::filesystem::path& origem, const std::filesystem::path& destino,
              std::string_view membro, const Progresso& progresso = {}, int* erro_do_sistema = nullptr);

// The members of the archive in the archive's order.
int listar(const std::filesystem::path& arquivo, std::vector<Membro>& membros);

// Looks at a member's bytes as they come out, in order, before they are written; answering
// false stops the unpacking (ConteudoRecusado) with nothing left behind.
using Conteudo = std::function<bool(std::string_view bytes)>;

// Writes the bytes of member `membro` to `destino` (replacing it when it exists). A member
// is never written beyond the size the archive gives it (a larger one is damaged) nor when
// that size does not fit in the room left beside `destino` (DiscoCheio, before a byte is
// written): a small archive cannot fill the disk.
int extrair(const std::filesystem::path& arquivo, std::string_view membro, const std::filesystem::path& destino,
            const Progresso& progresso = {}, const Conteudo& conteudo = {});

// True when `nome` is a relative path inside a folder: parts joined by "/", each a bare
// name (no "", ".", "..", "\", ":"); a trailing "/" marks a folder.
bool caminho_confinado(std::string_view nome);

// Unpacks every member into the existing folder `pasta`, keeping their folders; members
// for which `aceitar` answers false are left out. Every name is checked first: one that
// leaves the folder refuses the whole archive (NomeInvalido) and nothing is written. The
// files written (relative paths) go to `escritos`.
int extrair_tudo(const std::filesystem::path& arquivo, const std::filesystem::path& pasta,
                 const std::function<bool(const std::string&)>& aceitar, std::vector<std::string>& escritos);

// The result code in words ("Arquivo zip inválido ou corrompido").
std::string descrever(int codigo);

}  // namespace archive
