/*
 * Asks the update server whether a newer version exists, keeps the package it announces, and
 * checks that package's signature, size and digest. VerificarAtualizacao reads the settings,
 * downloads one line, parses it and stores the result in a single static object that the small
 * getters read. It does not check the signature: that is left to VerificarAssinatura and
 * VerificarPacote, which take the package and the public key from their caller. Other functions
 * find the installation folder and say why it cannot be updated in place.
 */
#include "fintaro/maintenance/modUpdates.h"

#include <sodium.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <cstdio>
#include <vector>

#include "fintaro/startup/conexao.h"
#include "fintaro/startup/modGlobal.h"
#include "pelisk2012/foundation/qj.h"
#include "platform/base/program_files.h"
#include "platform/base/random.h"
#include "platform/base/text.h"
#include "platform/base/vbstring.h"
#include "platform/net/download.h"
#include "platform/vb/runtime.h"

namespace fintaro {

namespace fs = std::filesystem;

namespace {

PacoteAtualizacao& guardado() {
    static PacoteAtualizacao p;
    return p;
}

// Empty pieces are kept, so positions hold: "a||b" gives "a", "" and "b", and an empty text gives
// one empty piece.
std::vector<std::string> separar(std::string_view s, char c) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    for (;;) {
        auto i = s.find(c, pos);
        out.emplace_back(s.substr(pos, i == std::string_view::npos ? std::string_view::npos : i - pos));
        if (i == std::string_view::npos) break;
        pos = i + 1;
    }
    return out;
}

// Accepts exactly two digits per byte and nothing else. The length is compared first; on failure
// out still has tamanho bytes, so only the returned value tells.
bool hex_para_bytes(std::string_view hex, std::vector<unsigned char>& out, std::size_t tamanho) {
    out.assign(tamanho, 0);
    std::size_t lidos = 0;
    if (hex.size() != tamanho * 2) return false;
    return sodium_hex2bin(out.data(), tamanho, hex.data(), hex.size(), nullptr, &lidos, nullptr) == 0 &&
           lidos == tamanho;
}

}  // namespace

// The exact bytes the signature covers. Changing the order, the separator or the way a field is
// written makes every existing signature fail.
std::string PacoteAtualizacao::mensagem() const {
    return versao + "|" + data + "|" + endereco + "|" + std::to_string(tamanho) + "|" + sha256;
}

ConfiguracaoAtualizacoes LerConfiguracaoAtualizacoes() {
    ConfiguracaoAtualizacoes c;
    std::string ini = ArquivoConfig();
    c.endereco = vb::Trim(Qj().QJ_INILer(ini, SecaoAtualizacoes, "Endereço"));
    c.chave_publica = vb::Trim(Qj().QJ_INILer(ini, SecaoAtualizacoes, "Chave pública"));
    c.certificados = vb::Trim(Qj().QJ_INILer(ini, SecaoAtualizacoes, "Certificados"));
    while (!c.endereco.empty() && c.endereco.back() == '/') c.endereco.pop_back();
    return c;
}

// Takes three or more parts of digits alone. Nine digits at most keep stol within a 32-bit long:
// "2.10.3" gives 2, 10, 3, while "2.10" and "2..3" give nothing.
std::optional<std::vector<long>> PartesVersao(std::string_view versao) {
    std::vector<long> partes;
    for (const auto& p : separar(vb::Trim(versao), '.')) {
        if (p.empty() || p.size() > 9) return std::nullopt;
        for (char c : p)
            if (c < '0' || c > '9') return std::nullopt;
        partes.push_back(std::stol(p));
    }
    if (partes.size() < 3) return std::nullopt;
    return partes;
}

int CompararVersoes(const std::vector<long>& a, const std::vector<long>& b) {
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        long x = i < a.size() ? a[i] : 0, y = i < b.size() ? b[i] : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

std::optional<PacoteAtualizacao> LerResposta(std::string_view resposta) {
    auto f = separar(resposta, '|');
    // The fields are version, date, address, size, SHA-256 and signature; further ones are
    // ignored.
    if (f.size() < 6) return std::nullopt;
    PacoteAtualizacao p;
    p.versao = vb::Trim(f[0]);
    p.data = f[1];
    p.endereco = vb::Trim(f[2]);
    std::string tamanho = vb::Trim(f[3]);
    // Fifteen digits fit well within 64 bits, so stoull below cannot overflow.
    if (tamanho.empty() || tamanho.size() > 15) return std::nullopt;
    for (char c : tamanho)
        if (c < '0' || c > '9') return std::nullopt;
    p.tamanho = std::stoull(tamanho);
    p.sha256 = vb::ascii_lower(vb::Trim(f[4]));
    p.assinatura = vb::ascii_lower(vb::Trim(f[5]));
    // Only the lengths are checked here, 32 and 64 bytes in hexadecimal; wrong digits are found
    // when the signature is verified.
    if (!PartesVersao(p.versao) || p.sha256.size() != 64 || p.assinatura.size() != 128) return std::nullopt;
    return p;
}

std::string EnderecoVerificacao(std::string_view base, std::string_view AppId, std::string_view versao, long rnd) {
    return std::string(base) + "/checkversion.asp?AppId=" + std::string(AppId) + "&version=" + std::string(versao) +
           "&details=true&rnd=" + std::to_string(rnd);
}

bool VerificarAtualizacao(const std::string& AppId) {
    ConfiguracaoAtualizacoes cfg = LerConfiguracaoAtualizacoes();
    // No server set, or one that is not https: no check.
    if (vb::ascii_lower(cfg.endereco).rfind("https://", 0) != 0) return false;
    vb::Randomize();
    long rnd = static_cast<long>(std::nearbyint(static_cast<double>(vb::Rnd()) * 99999.0));
    net::DownloadOptions o;
    o.https_only = true;
    o.ca_file = cfg.certificados;
    o.connect_timeout = std::chrono::seconds(15);
    o.idle_timeout = std::chrono::seconds(15);
    net::Download d;
    std::string resposta;
    d.on_data = [&](std::string_view b) {
        resposta.append(b);
        // Tested after the append, so the text may pass the limit by the last block received.
        return resposta.size() < 64 * 1024;  // a reply is a line, not a file
    };
    if (!d.start(EnderecoVerificacao(cfg.endereco, AppId, VersaoPrograma(), rnd), o)) return false;
    // A limit on the whole transfer: a server that sends a little now and then would never reach
    // the idle timeout.
    auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!d.done()) {
        d.pump(20);
        vb::DoEvents();
        // The loop still waits for done() after cancelling, and DoEvents keeps the windows
        // answering meanwhile.
        if (std::chrono::steady_clock::now() > limite) d.cancel();
    }
    if (!d.error().empty() || d.status() != 200) return false;
    auto pacote = LerResposta(resposta);
    auto nossa = PartesVersao(VersaoPrograma());
    if (!pacote || !nossa) return false;
    // LerResposta has already parsed this version, so the second parse has a value. An equal or
    // older version is no update.
    if (CompararVersoes(*nossa, *PartesVersao(pacote->versao)) >= 0) return false;
    // Reached only for a newer version; a check that fails earlier leaves the package of a
    // previous one in place.
    guardado() = *pacote;
    return true;
}

// These return references into the shared object, so a later check or LimparAtualizacao changes
// what they refer to.
const std::string& VersaoDisponivel() { return guardado().versao; }
const std::string& DetalhesVersao() { return guardado().data; }
const std::string& EnderecoInstalador() { return guardado().endereco; }
const PacoteAtualizacao& PacoteDisponivel() { return guardado(); }
void LimparAtualizacao() { guardado() = {}; }

namespace {

std::string& pasta_instalacao_definida() {
    static std::string p;
    return p;
}

}  // namespace

std::string PastaInstalacao() {
    // A folder set through DefinirPastaInstalacao wins; setting an empty one goes back to the
    // executable's folder.
    if (!pasta_instalacao_definida().empty()) return pasta_instalacao_definida();
    return vb::executable_folder().string();
}

void DefinirPastaInstalacao(std::string pasta) { pasta_instalacao_definida() = std::move(pasta); }

// An empty result means the folder can be updated. The path is normalised first, so
// "/usr/lib/../local/x" counts as "/usr/local/x", which is not treated as the system's.
std::string MotivoSemAtualizacao(const std::string& pasta) {
    std::string p = fs::path(pasta).lexically_normal().string();
    bool do_sistema = (p.rfind("/usr/", 0) == 0 && p.rfind("/usr/local/", 0) != 0) || p.rfind("/opt/", 0) == 0 ||
                      p.rfind("/snap/", 0) == 0;
    if (pasta.empty() || do_sistema || ::access(pasta.c_str(), W_OK) != 0)
        return std::string("Esta instalação do ") + NomeProduto + " (" + (pasta.empty() ? "?" : pasta) +
               ") é atualizada pelo gerenciador de pacotes do sistema ou pelo administrador: instale a versão nova "
               "por ele.";
    return {};
}

bool VerificarAssinatura(const PacoteAtualizacao& pacote, const std::string& chave_publica_hex, std::string& motivo) {
    // Zero or more is success: sodium_init returns 1 when the library was already initialised.
    if (sodium_init() < 0) {
        motivo = "A verificação de assinaturas não está disponível.";
        return false;
    }
    std::vector<unsigned char> chave, assinatura, esperado;
    if (!hex_para_bytes(chave_publica_hex, chave, crypto_sign_PUBLICKEYBYTES)) {
        motivo = "A chave pública de atualizações não está configurada.";
        return false;
    }
    if (!hex_para_bytes(pacote.assinatura, assinatura, crypto_sign_BYTES) ||
        !hex_para_bytes(pacote.sha256, esperado, crypto_hash_sha256_BYTES)) {
        motivo = "A assinatura do pacote é inválida.";
        return false;
    }
    std::string msg = pacote.mensagem();
    if (crypto_sign_verify_detached(assinatura.data(), reinterpret_cast<const unsigned char*>(msg.data()), msg.size(),
                                    chave.data()) != 0) {
        motivo = "A assinatura do pacote é inválida.";
        return false;
    }
    // Looked at after the signature, which covers the size, so the number compared is the one that
    // was signed.
    if (pacote.tamanho > TetoPacote) {
        motivo = "O pacote anunciado é grande demais.";
        return false;
    }
    return true;
}

bool VerificarPacote(const std::string& arquivo, const PacoteAtualizacao& pacote, const std::string& chave_publica_hex,
                     std::string& motivo) {
    if (!VerificarAssinatura(pacote, chave_publica_hex, motivo)) return false;
    std::vector<unsigned char> esperado;
    // The result needs no test: VerificarAssinatura has just decoded the same text.
    hex_para_bytes(pacote.sha256, esperado, crypto_hash_sha256_BYTES);
    FILE* f = std::fopen(arquivo.c_str(), "rb");
    if (!f) {
        motivo = "O pacote baixado não pôde ser lido.";
        return false;
    }
    crypto_hash_sha256_state st;
    crypto_hash_sha256_init(&st);
    std::vector<unsigned char> buf(1 << 16);
    std::uint64_t total = 0;
    // Reads in blocks of 64 KB, so memory does not grow with the package. A read error ends the
    // loop like the end of the file and shows up as a wrong size.
    for (std::size_t n; (n = std::fread(buf.data(), 1, buf.size(), f)) > 0;) {
        crypto_hash_sha256_update(&st, buf.data(), n);
        total += n;
    }
    std::fclose(f);
    unsigned char obtido[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&st, obtido);
    // The size comes first so that a download cut short is told as such, not as a wrong digest.
    if (total != pacote.tamanho) {
        motivo = "O tamanho do pacote baixado não confere.";
        return false;
    }
    if (sodium_memcmp(obtido, esperado.data(), sizeof obtido) != 0) {
        motivo = "O resumo SHA-256 do pacote baixado não confere.";
        return false;
    }
    return true;
}

}  // namespace fintaro
