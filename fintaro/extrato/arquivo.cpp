// A statement file read from the disk for the readers: whole, or refused with the reason in
// Portuguese, whatever the path names (a folder, a device, a link, a file that fails mid-way,
// a file of /proc whose size says 0) and however much memory is left.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>

#include "fintaro/extrato/extrato.h"
#include "fintaro/extrato/leitura.h"

namespace fintaro::extrato {

namespace {

std::string motivo_do_sistema(int e) {
    switch (e) {
    case ENOENT: return "o arquivo não existe";
    case EACCES:
    case EPERM: return "sem permissão para ler o arquivo";
    case EISDIR: return "é uma pasta, não um arquivo";
    case ELOOP: return "ligações simbólicas demais (ou em círculo) no caminho";
    case ENAMETOOLONG: return "caminho longo demais";
    case ENOTDIR: return "uma parte do caminho não é uma pasta";
    case EIO: return "erro de leitura no disco";
    case ENOMEM: return "memória insuficiente";
    default: return "erro " + std::to_string(e) + " do sistema";
    }
}

Resultado recusado(std::string motivo) {
    Resultado r;
    r.erro = Erro{0, std::move(motivo)};
    return r;
}

struct Descritor {
    int fd = -1;
    ~Descritor() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

Resultado ler_arquivo(const std::string& caminho, const Opcoes& opcoes) {
    try {
        Descritor d;
        // Never blocks on a pipe or a device: those are refused before a byte is read.
        d.fd = ::open(caminho.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (d.fd < 0) return recusado("Não foi possível abrir o arquivo: " + motivo_do_sistema(errno) + ".");
        struct stat st {};
        if (::fstat(d.fd, &st) != 0) return recusado("Não foi possível ler o arquivo: " + motivo_do_sistema(errno) + ".");
        if (S_ISDIR(st.st_mode)) return recusado("Não foi possível ler o arquivo: é uma pasta, não um arquivo.");
        if (!S_ISREG(st.st_mode))
            return recusado("Não foi possível ler o arquivo: não é um arquivo comum (um dispositivo ou um canal).");
        const auto tamanho = static_cast<std::uint64_t>(st.st_size);
        const std::string grande = "O arquivo é grande demais para ser um extrato (mais de " +
                                   std::to_string(MaximoBytesArquivo >> 20) + " MiB).";
        if (tamanho > MaximoBytesArquivo) return recusado(grande);
        std::string bytes;
        // A file of /proc says 0 and holds more: read until the end, within the bound.
        bytes.reserve(static_cast<std::size_t>(tamanho));
        static constexpr std::size_t Bloco = std::size_t{1} << 16;
        char bloco[Bloco];
        std::uint64_t total = tamanho, avisado = 0;
        while (true) {
            if (opcoes.cancelar && opcoes.cancelar->load(std::memory_order_relaxed)) {
                Resultado r = recusado("A leitura do arquivo foi cancelada.");
                r.cancelado = true;
                return r;
            }
            const ssize_t n = ::read(d.fd, bloco, Bloco);
            if (n < 0) {
                if (errno == EINTR) continue;
                return recusado("Não foi possível ler o arquivo: " + motivo_do_sistema(errno) + ".");
            }
            if (n == 0) break;
            if (bytes.size() + static_cast<std::size_t>(n) > MaximoBytesArquivo) return recusado(grande);
            bytes.append(bloco, static_cast<std::size_t>(n));
            total = std::max<std::uint64_t>(total, bytes.size());
            if (opcoes.progresso && bytes.size() - avisado >= (std::size_t{1} << 20)) {
                avisado = bytes.size();
                opcoes.progresso(bytes.size(), 2 * total);
            }
        }
        ::close(d.fd);
        d.fd = -1;
        return detalhe::ler_em(bytes, opcoes, bytes.size(), 2 * std::max<std::uint64_t>(bytes.size(), 1));
    } catch (const std::bad_alloc&) {
        return recusado("Memória insuficiente para ler o arquivo.");
    }
}

}  // namespace fintaro::extrato
