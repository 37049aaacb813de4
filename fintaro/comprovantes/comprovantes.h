#pragma once
// Receipts ("comprovantes") attached to an entry: JPEG or PNG photos and PDF boletos or notas,
// kept in tbl_comprovantes with the entry's header row. A file is judged by its bytes, not by
// its name; its name is kept only to be shown and to give the private copy its extension, so
// no name from outside decides where a file is written. Lists never read the bytes.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ado {
class Connection;
}

namespace fintaro::comprovantes {

enum class Tipo : int { Jpeg = 1, Png = 2, Pdf = 3 };

// The size allowed when the settings name none.
inline constexpr std::uint64_t LimitePadrao = 10ull * 1024 * 1024;
// The size allowed: Config.ini, [Comprovantes] "TamanhoMaximoMB", a whole number of megabytes
// from 1 to 1024; LimitePadrao when unset or anything else.
std::uint64_t LimiteConfigurado();
// A limit as the messages say it: "10 MB", or its bytes when not whole megabytes.
std::string megabytes(std::uint64_t bytes);
// The longest name kept, in characters.
inline constexpr std::size_t MaximoNome = 120;

// What the bytes are; nothing for any other kind of file.
std::optional<Tipo> tipo_do_conteudo(std::string_view bytes);
// The extension a copy of that kind gets (".jpg", ".png", ".pdf").
const char* extensao(Tipo t);

// A file's name fit to keep and show: its last component only (after "/" or "\"), control
// characters dropped, bytes that are no UTF-8 read as Windows-1252, blanks and dots at the
// ends dropped, at most MaximoNome characters; "comprovante" when nothing is left.
std::string nome_seguro(std::string_view nome);

struct Comprovante {
    std::int64_t codigo = 0;
    std::int32_t lancamento = 0;  // C_CODFIN
    std::string nome;
    Tipo tipo = Tipo::Pdf;
    std::int64_t tamanho = 0;
};

struct Anexado {
    std::int64_t codigo = 0;  // 0: refused, `erro` says why in Portuguese
    std::string erro;
};

// Attaches the file at `caminho` to entry `lancamento`: refused when it cannot be read, is
// past `limite` bytes, is empty or not a JPEG, PNG or PDF, or the entry is gone.
Anexado anexar(ado::Connection& db, std::int32_t lancamento, const std::filesystem::path& caminho,
               std::uint64_t limite = LimitePadrao);
// The same for bytes in hand (a picture pasted), under the name given.
Anexado anexar_bytes(ado::Connection& db, std::int32_t lancamento, std::string_view nome, std::string_view bytes,
                     std::uint64_t limite = LimitePadrao);

struct Recusado {
    std::string nome;  // as nome_seguro gives it
    std::string erro;
};
// Attaches each file in turn (a drop brings several) through the program's link, each as a save
// of its own on the lost link's road (gravacao.h): asked about, stored once. Returns the key of
// the last one kept (0: none), those refused in `recusados`.
std::int64_t anexar_varios(std::int32_t lancamento, const std::vector<std::string>& arquivos, std::uint64_t limite,
                           std::vector<Recusado>& recusados);

// The entry's receipts, first attached first; their bytes are not read.
std::vector<Comprovante> listar(ado::Connection& db, std::int32_t lancamento);
// The receipt's bytes; nothing when it is gone.
std::optional<std::string> conteudo(ado::Connection& db, std::int64_t codigo);
// False when it was gone already.
bool remover(ado::Connection& db, std::int64_t codigo);
// The same through the program's link, on the lost link's road (asked about, done once).
bool remover_com_reconexao(std::int64_t codigo);

// A private copy to open with the desktop's viewer: a new file of a random name in the
// program's private temporary folder (0600), with the kind's extension. Nothing when the
// receipt is gone or the copy cannot be written (`erro` says why).
std::optional<std::filesystem::path> copia_privada(ado::Connection& db, std::int64_t codigo, std::string& erro);

}  // namespace fintaro::comprovantes
