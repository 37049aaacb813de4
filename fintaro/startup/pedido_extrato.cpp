#include "fintaro/startup/pedido_extrato.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <optional>

#include "platform/base/text.h"
#include "platform/base/vbstring.h"

namespace fintaro {

namespace {

// The longest path a request may hold; anything longer is no request of ours.
constexpr std::size_t TamanhoMaximo = 8192;
// A request being written: its name starts with this, and it is never taken.
constexpr std::string_view Provisorio = ".novo-";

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

// The folder of requests, made when missing: the user's own, a folder and no link, open to no
// one else. -1 when it is none of that.
int abrir_pasta(const std::string& pasta, bool criar) {
    if (criar && ::mkdir(pasta.c_str(), 0700) != 0 && errno != EEXIST) return -1;
    const int fd = ::open(pasta.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A request's name: the time it was left, in nanoseconds of twenty digits, the process and a
// count, so that names sort in the order the requests came.
std::string nome_do_pedido() {
    static std::atomic<unsigned> contador{0};
    timespec agora{};
    ::clock_gettime(CLOCK_REALTIME, &agora);
    char b[80];
    std::snprintf(b, sizeof b, "%020llu-%d-%u",
                  static_cast<unsigned long long>(agora.tv_sec) * 1000000000ull + static_cast<unsigned long long>(agora.tv_nsec),
                  static_cast<int>(::getpid()), contador++);
    return b;
}

// The path a request file holds, when it is one to act on.
std::optional<std::string> ler_pedido(int pasta, const char* nome, std::chrono::seconds validade) {
    const int fd = ::openat(pasta, nome, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return std::nullopt;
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
    if (!aceito || !PedidoAceitavel(texto)) return std::nullopt;
    return texto;
}

}  // namespace

namespace {
// The type a file's name ends in, lower case. Blanks after the type ("extrato.ofx ", which a
// download or a rename may leave) keep it the type: the file is still read by its content, and
// is the one the name gives.
std::string tipo_do_nome(const std::string& arquivo) {
    std::string_view nome = arquivo;
    while (!nome.empty() && (nome.back() == ' ' || nome.back() == '\t')) nome.remove_suffix(1);
    return vb::ascii_lower(nome.size() > 4 ? nome.substr(nome.size() - 4) : std::string_view());
}
}  // namespace

bool NomeDeExtrato(const std::string& arquivo) {
    const std::string fim = tipo_do_nome(arquivo);
    // .qfx: the OFX statements that banks give for Quicken, read as OFX. (Not .ofc: no reader of
    // that older format exists.)
    return fim == ".ofx" || fim == ".qfx" || fim == ".csv" || fim == ".qif";
}

bool NomeDeLivros(const std::string& arquivo) { return tipo_do_nome(arquivo) == ".qif"; }

std::string ExtratoDoComando(std::string_view comando) {
    std::string arquivo = vb::Trim(std::string(comando));
    if (arquivo.size() >= 2 && arquivo.front() == '"' && arquivo.back() == '"') arquivo = arquivo.substr(1, arquivo.size() - 2);
    if (!NomeDeExtrato(arquivo)) return {};
    std::error_code ec;
    if (!std::filesystem::is_regular_file(arquivo, ec)) return {};
    return arquivo;
}

std::string PastaPedidosExtrato(const std::string& pasta_programa) { return pasta_programa + "/.extrato-pedidos"; }

bool PedidoAceitavel(const std::string& arquivo) {
    if (arquivo.empty() || arquivo.front() != '/' || arquivo.size() > TamanhoMaximo ||
        arquivo.find_first_of(std::string_view("\n\r\0", 3)) != std::string::npos || !NomeDeExtrato(arquivo))
        return false;
    std::error_code ec;
    return std::filesystem::is_regular_file(arquivo, ec) && ::access(arquivo.c_str(), R_OK) == 0;
}

bool PedirExtrato(const std::string& pasta_programa, const std::string& arquivo) {
    std::error_code ec;
    const std::string absoluto = std::filesystem::absolute(arquivo, ec).lexically_normal().string();
    // What the running one would refuse is refused here, where the person is told.
    if (ec || !PedidoAceitavel(absoluto)) return false;
    const int pasta = abrir_pasta(PastaPedidosExtrato(pasta_programa), true);
    if (pasta < 0) return false;
    const std::string nome = nome_do_pedido();
    const std::string provisorio = std::string(Provisorio) + nome;
    bool feito = false;
    const int fd = ::openat(pasta, provisorio.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
        const bool gravado = ::fchmod(fd, 0600) == 0 && gravar_tudo(fd, absoluto) && ::fsync(fd) == 0;
        const bool fechado = ::close(fd) == 0;
        // Taken under its final name only whole.
        feito = gravado && fechado && ::renameat(pasta, provisorio.c_str(), pasta, nome.c_str()) == 0;
        if (!feito) ::unlinkat(pasta, provisorio.c_str(), 0);
    }
    ::close(pasta);
    return feito;
}

std::vector<std::string> TomarPedidosExtrato(const std::string& pasta_programa, std::chrono::seconds validade,
                                             std::size_t maximo, bool* restam) {
    std::vector<std::string> out;
    if (restam) *restam = false;
    const int pasta = abrir_pasta(PastaPedidosExtrato(pasta_programa), false);
    if (pasta < 0) {
        // A link or a file in the folder's place is no folder of ours: it goes (the link only,
        // never what it names).
        struct stat st {};
        const std::string p = PastaPedidosExtrato(pasta_programa);
        if (::lstat(p.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) ::unlink(p.c_str());
        return out;
    }
    std::vector<std::string> nomes;
    if (DIR* d = ::fdopendir(::dup(pasta))) {
        while (const dirent* e = ::readdir(d)) {
            const std::string n = e->d_name;
            if (n == "." || n == "..") continue;
            // A request still being written is left to its writer (or, left behind, to age out).
            if (n.starts_with(Provisorio)) {
                struct stat st {};
                if (::fstatat(pasta, n.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                    std::time(nullptr) - st.st_mtime > validade.count())
                    ::unlinkat(pasta, n.c_str(), 0);
                continue;
            }
            nomes.push_back(n);
        }
        ::closedir(d);
    }
    // Only the oldest `maximo` are ordered and taken: the others wait, in the folder.
    if (nomes.size() > maximo) {
        std::nth_element(nomes.begin(), nomes.begin() + static_cast<std::ptrdiff_t>(maximo), nomes.end());
        nomes.resize(maximo);
        if (restam) *restam = true;
    }
    std::sort(nomes.begin(), nomes.end());
    for (const std::string& n : nomes) {
        // A folder in the folder is no request either; it goes when empty.
        struct stat st {};
        if (::fstatat(pasta, n.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
            ::unlinkat(pasta, n.c_str(), AT_REMOVEDIR);
            continue;
        }
        std::optional<std::string> arquivo = ler_pedido(pasta, n.c_str(), validade);
        // Taken once: whatever it held, the request is gone before it is acted on.
        ::unlinkat(pasta, n.c_str(), 0);
        if (arquivo) out.push_back(std::move(*arquivo));
    }
    ::close(pasta);
    return out;
}

}  // namespace fintaro
