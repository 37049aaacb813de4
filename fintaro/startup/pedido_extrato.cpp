#include "fintaro/startup/pedido_extrato.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>

#include "platform/base/text.h"
#include "platform/base/vbstring.h"

namespace fintaro {

namespace {

// The longest path the request may hold; anything longer is no request of ours.
constexpr std::size_t TamanhoMaximo = 8192;

bool extrato_legivel(const std::string& arquivo) {
    std::error_code ec;
    return NomeDeExtrato(arquivo) && std::filesystem::is_regular_file(arquivo, ec) &&
           ::access(arquivo.c_str(), R_OK) == 0;
}

bool gravar_tudo(int fd, const std::string& texto) {
    std::size_t feito = 0;
    while (feito < texto.size()) {
        const ssize_t n = ::write(fd, texto.data() + feito, texto.size() - feito);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        feito += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

std::string ExtratoDoComando(std::string_view comando) {
    std::string arquivo = vb::Trim(std::string(comando));
    if (arquivo.size() >= 2 && arquivo.front() == '"' && arquivo.back() == '"') arquivo = arquivo.substr(1, arquivo.size() - 2);
    if (!NomeDeExtrato(arquivo)) return {};
    std::error_code ec;
    if (!std::filesystem::is_regular_file(arquivo, ec)) return {};
    return arquivo;
}

bool NomeDeExtrato(const std::string& arquivo) {
    const std::string fim = vb::ascii_lower(arquivo.size() > 4 ? arquivo.substr(arquivo.size() - 4) : std::string());
    // .qfx: the OFX statements that banks give for Quicken, read as OFX. (Not .ofc: no reader of
    // that older format exists.)
    return fim == ".ofx" || fim == ".qfx" || fim == ".csv";
}

std::string ArquivoPedidoExtrato(const std::string& pasta_programa) { return pasta_programa + "/.extrato-pedido"; }

bool PedirExtrato(const std::string& pasta_programa, const std::string& arquivo) {
    std::error_code ec;
    const std::string absoluto = std::filesystem::absolute(arquivo, ec).lexically_normal().string();
    if (ec || absoluto.size() > TamanhoMaximo || absoluto.find('\0') != std::string::npos) return false;
    const std::string destino = ArquivoPedidoExtrato(pasta_programa);
    const std::string provisorio = destino + "." + std::to_string(::getpid());
    ::unlink(provisorio.c_str());
    const int fd = ::open(provisorio.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    const bool gravado = ::fchmod(fd, 0600) == 0 && gravar_tudo(fd, absoluto) && ::fsync(fd) == 0;
    const bool fechado = ::close(fd) == 0;
    if (!gravado || !fechado || ::rename(provisorio.c_str(), destino.c_str()) != 0) {
        ::unlink(provisorio.c_str());
        return false;
    }
    return true;
}

std::optional<std::string> TomarPedidoExtrato(const std::string& pasta_programa, std::chrono::seconds validade) {
    const std::string pedido = ArquivoPedidoExtrato(pasta_programa);
    const int fd = ::open(pedido.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        // A link in its place is no request: it goes (the link only, never what it names).
        if (errno == ELOOP) ::unlink(pedido.c_str());
        return std::nullopt;
    }
    struct stat st {};
    std::string texto;
    bool aceito = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && !(st.st_mode & 077) &&
                  st.st_size > 0 && static_cast<std::size_t>(st.st_size) <= TamanhoMaximo;
    if (aceito) {
        const std::time_t agora = std::time(nullptr);
        aceito = st.st_mtime <= agora + 5 && agora - st.st_mtime <= validade.count();
    }
    if (aceito) {
        texto.resize(static_cast<std::size_t>(st.st_size));
        std::size_t lido = 0;
        while (lido < texto.size()) {
            const ssize_t n = ::read(fd, texto.data() + lido, texto.size() - lido);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            lido += static_cast<std::size_t>(n);
        }
        aceito = lido == texto.size();
    }
    ::close(fd);
    // Taken once: whatever it held, the request is gone before it is acted on.
    ::unlink(pedido.c_str());
    if (!aceito || texto.empty() || texto.front() != '/' || texto.find('\0') != std::string::npos ||
        texto.find('\n') != std::string::npos || !extrato_legivel(texto))
        return std::nullopt;
    return texto;
}

}  // namespace fintaro
