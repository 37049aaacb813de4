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
        // The file is looked over once, in blocks, and not kept: then its reader reads it again
        // through a window over it, so a long statement is never held whole besides its lines.
        // A file smaller than its first bytes is simply kept.
        static constexpr std::size_t Inicio = 4096 + 3;
        std::string bytes;
        bool janela = false, vazio = true;
        std::optional<std::uint64_t> nulo;
        static constexpr std::size_t Bloco = std::size_t{1} << 16;
        char bloco[Bloco];
        std::uint64_t total = tamanho, avisado = 0, lidos = 0;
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
            const std::string_view lido(bloco, static_cast<std::size_t>(n));
            if (lidos + lido.size() > MaximoBytesArquivo) return recusado(grande);
            if (!janela && bytes.size() + lido.size() >= Inicio) {
                // The first bytes are kept for the kind of file they say.
                janela = true;
                const std::size_t antes = bytes.size();
                bytes.append(lido.substr(0, Inicio - antes));
                const std::string_view t = std::string_view(bytes).substr(bytes.starts_with("\xEF\xBB\xBF") ? 3 : 0);
                vazio = detalhe::apara(t).empty();
                if (const std::size_t z = bytes.find('\0'); z != std::string::npos) nulo = z;
                const std::string_view resto = lido.substr(Inicio - antes);
                if (vazio) vazio = detalhe::apara(resto).empty();
                if (!nulo) {
                    if (const std::size_t z = resto.find('\0'); z != std::string_view::npos) nulo = Inicio + z;
                }
            } else if (janela) {
                // Only what the checks before a file is read need of it: blank throughout, and
                // where its first zero byte is.
                if (vazio) vazio = detalhe::apara(lido).empty();
                if (!nulo) {
                    if (const std::size_t z = lido.find('\0'); z != std::string_view::npos) nulo = lidos + z;
                }
            } else {
                bytes.append(lido);
            }
            lidos += lido.size();
            total = std::max<std::uint64_t>(total, lidos);
            if (opcoes.progresso && lidos - avisado >= (std::size_t{1} << 20)) {
                avisado = lidos;
                opcoes.progresso(lidos, 2 * total);
            }
        }
        if (!janela)
            return detalhe::ler_em(bytes, opcoes, bytes.size(), 2 * std::max<std::uint64_t>(bytes.size(), 1));
        // Read again through windows, from after its byte-order mark.
        const bool bom = bytes.starts_with("\xEF\xBB\xBF");
        std::optional<int> linha_nulo;
        if (nulo) {
            // Rare: the zero byte's line counted on a second look.
            detalhe::Janela j(d.fd, bom ? 3 : 0, lidos);
            const std::uint64_t alvo = *nulo - (bom ? 3 : 0);
            while (alvo - j.inicio() >= j.texto().size() && !j.no_fim()) j.avancar(j.texto().size(), Bloco);
            linha_nulo = j.linha(static_cast<std::size_t>(alvo - j.inicio()));
        }
        detalhe::Fonte fonte;
        fonte.fd = d.fd;
        fonte.de = bom ? 3 : 0;
        fonte.total = lidos - fonte.de;
        return detalhe::ler_fonte(fonte, bytes, vazio, linha_nulo, opcoes, lidos, 2 * std::max<std::uint64_t>(lidos, 1));
    } catch (const detalhe::FalhaDeLeitura& f) {
        if (f.grande) return recusado("O arquivo é grande demais para ser um extrato (mais de " +
                                      std::to_string(MaximoBytesArquivo >> 20) + " MiB).");
        return recusado("Não foi possível ler o arquivo: " + motivo_do_sistema(f.erro) + ".");
    } catch (const std::bad_alloc&) {
        return recusado("Memória insuficiente para ler o arquivo.");
    }
}

}  // namespace fintaro::extrato
