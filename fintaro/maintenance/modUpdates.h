#pragma once
// The program update check. At start the splash asks the update server (an https address,
// a setting; none is built in) whether a newer version was published. The reply is a text
// of "|"-separated fields: the newest version (dotted, compared part by part), its
// publication date, the package's address, its size in bytes, its SHA-256 (hex) and an
// Ed25519 signature (hex) of the first five fields joined by "|", made with the key whose
// public half is a setting. The package is checked against all of these before anything of
// it is used (the wizard), and nothing of it is ever run.
//
// Settings: Config.ini, section "Atualizações": "Endereço" (the server's base address),
// "Chave pública" (64 hex digits), "Certificados" (a file of authorities to trust; empty:
// the system's).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fintaro {

inline constexpr const char* SecaoAtualizacoes = "Atualizações";

struct PacoteAtualizacao {
    std::string versao, data, endereco;
    std::uint64_t tamanho = 0;
    std::string sha256, assinatura;
    // The text the signature covers: the first five fields joined by "|".
    std::string mensagem() const;
};

struct ConfiguracaoAtualizacoes {
    std::string endereco, chave_publica, certificados;
};
ConfiguracaoAtualizacoes LerConfiguracaoAtualizacoes();

// A dotted version's numbers; nothing when it has fewer than three or is not all digits.
std::optional<std::vector<long>> PartesVersao(std::string_view versao);
// < 0, 0, > 0 as `a` is older, equal or newer than `b` (missing parts count as 0).
int CompararVersoes(const std::vector<long>& a, const std::vector<long>& b);

// The reply's fields as a package; nothing when fields are missing or malformed.
std::optional<PacoteAtualizacao> LerResposta(std::string_view resposta);

// The request's address for the base address, application id, program version and random
// number.
std::string EnderecoVerificacao(std::string_view base, std::string_view AppId, std::string_view versao, long rnd);

// True when the server offers a newer version; the package is then kept for the wizard.
bool VerificarAtualizacao(const std::string& AppId);
const std::string& VersaoDisponivel();
const std::string& DetalhesVersao();
const std::string& EnderecoInstalador();
const PacoteAtualizacao& PacoteDisponivel();
// Forgets what the last check found (tests).
void LimparAtualizacao();

// The largest package downloaded, whatever size the update list announces.
inline constexpr std::uint64_t TetoPacote = 512ull << 20;

// Whether the package's fields carry a valid signature by `chave_publica_hex` (and announce
// a size within TetoPacote); the reason when not. Checked before anything is downloaded, so
// the download is bounded by a size the maker signed.
bool VerificarAssinatura(const PacoteAtualizacao& pacote, const std::string& chave_publica_hex, std::string& motivo);

// Where the running program is installed (the executable's folder), which an update
// replaces; the program folder ($FINTARO_HOME, the data) is another place. Tests name one.
std::string PastaInstalacao();
void DefinirPastaInstalacao(std::string pasta);  // empty: the executable's folder again
// Empty when an update may replace the files in `pasta`; otherwise why it cannot: a folder
// of the system's package manager, or one this user cannot write.
std::string MotivoSemAtualizacao(const std::string& pasta);

// Whether the bytes of `arquivo` match the package's size and SHA-256 and the package's
// fields carry a valid signature by `chave_publica_hex`; the reason when not.
bool VerificarPacote(const std::string& arquivo, const PacoteAtualizacao& pacote, const std::string& chave_publica_hex,
                     std::string& motivo);

}  // namespace fintaro
