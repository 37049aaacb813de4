/*
 * Fetches one URL into a local file, or only the head of its answer, while the program's messages
 * keep being served. The two head queries share one wait loop and stop there; the full download
 * then checks status, announced size and free space before it creates a temporary file beside the
 * destination. Failures leave a single-pass block by break, so closing, renaming or unlinking and
 * clearing the in-progress flag happen in one place. Cancel only sets a flag, which the loops look
 * at between rounds.
 */
#include "fintaro/maintenance/DownloadCls.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "fintaro/startup/modGlobal.h"
#include "pelisk2012/foundation/qj.h"
#include "platform/base/format.h"
#include "platform/base/numeric.h"
#include "platform/system/disk.h"
#include "platform/vb/runtime.h"

namespace fintaro {

namespace fs = std::filesystem;

namespace {

std::function<std::int64_t()>& relogio() {
    static std::function<std::int64_t()> r;
    return r;
}

// An empty relogio() means the real clock, and it is steady, so setting the system time neither
// stalls the reports nor distorts the speed.
std::int64_t agora_ms() {
    if (relogio()) return relogio()();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// 204 and 205 carry no body, so there would be nothing to save; 206 passes here and has its range
// checked by DownloadFile.
bool sucesso(long status) { return status >= 200 && status < 300 && status != 204 && status != 205; }

}  // namespace

// The clock is shared by all instances; an empty function brings the real one back.
void DownloadCls::set_clock_for_testing(std::function<std::int64_t()> ms) { relogio() = std::move(ms); }

std::string TempoRestante(double segundos) {
    double r = std::nearbyint(segundos);
    // Written as a negation so that NaN, which fails every comparison, also gives zeros. For
    // example 3725 gives "01:02:05", while 32767.5 rounds to 32768 and gives "00:00:00".
    if (!(r >= 0) || r > 32767) return "00:00:00";
    long s = static_cast<long>(r);
    char t[16];
    std::snprintf(t, sizeof t, "%02ld:%02ld:%02ld", (s / 3600) % 24, (s / 60) % 60, s % 60);
    return t;
}

DownloadCls::DownloadCls() = default;
DownloadCls::~DownloadCls() = default;

bool DownloadCls::cabecalho(net::Download& d, const std::string& url, const std::string& usuario,
                            const std::string& senha, bool faixa) {
    // A copy, so the credentials of this call do not stay in Opcoes.
    net::DownloadOptions o = Opcoes;
    o.user = usuario;
    o.password = senha;
    if (faixa) o.range_from = 0;
    if (!d.start(url, o)) return false;
    while (!d.done() && !d.headers_received()) {
        if (cancelar_) {
            d.cancel();
            return false;
        }
        d.pump(20);
        vb::DoEvents();
    }
    return d.headers_received() || d.status() != 0;
}

std::int32_t DownloadCls::GetFileSize(const std::string& strUrl, const std::string& UserName,
                                      const std::string& Password) {
    net::Download d;
    d.on_data = [](std::string_view) { return false; };  // the head is enough
    if (!cabecalho(d, strUrl, UserName, Password, false)) return 0;
    auto n = d.content_length();
    d.cancel();
    if (!n) return 0;
    // Clamped to the largest 32-bit value: a length of 3000000000 is told as 2147483647. Zero can
    // mean no answer, no announced length or an empty file.
    return static_cast<std::int32_t>(std::min<std::uint64_t>(*n, 2147483647u));
}

vb::Variant DownloadCls::DownloadHeader(const std::string& strUrl, const std::string& UserName,
                                        const std::string& Password) {
    net::Download d;
    d.on_data = [](std::string_view) { return false; };
    if (!cabecalho(d, strUrl, UserName, Password, false)) return vb::Variant(std::string());
    std::string h = d.headers_text();
    d.cancel();
    return vb::Variant(h);
}

bool DownloadCls::DownloadFile(const std::string& strUrl, const std::string& strDestination,
                               const std::string& UserName, const std::string& Password) {
    // Forgets a cancellation or failure of an earlier run, which would otherwise stop this one at
    // once.
    cancelar_ = false;
    em_andamento_ = true;
    tamanho_ = 0;
    bool relatado = false;  // an error was already told
    auto erro = [&](const std::string& texto) {
        relatado = true;
        DownloadErrors.raise(texto);
    };
    DownloadEvents.raise("Obtendo informações do arquivo...");
    vb::DoEvents();

    net::Download d;
    std::string temporario;
    int fd = -1;
    std::uint64_t recebidos = 0;
    bool falha_escrita = false, excedeu = false;
    std::string texto_escrita;
    // With ultimo at -1 the first report passes even when the clock stands at second 0.
    std::int64_t inicio = 0, ultimo = -1;
    double velocidade = 0;
    std::string total_texto;
    auto relatorio = [&] {
        if (total_texto.empty()) total_texto = Qj().QJ_FormatarBytes(tamanho_);
        std::int64_t agora = agora_ms();
        std::int64_t segundo = agora / 1000;
        // One report for each whole second of the clock: after one at 5200 ms, a call at 5900 ms
        // is skipped and one at 6010 ms goes out.
        if (segundo <= ultimo) return;
        double decorridos = std::floor(static_cast<double>(agora - inicio) / 1000.0);
        // The average since the transfer began, not the momentary speed: 8000000 bytes in 4 s give
        // 2000. Waiting for one full second also avoids a division by zero.
        if (decorridos >= 1) velocidade = std::nearbyint(static_cast<double>(recebidos) / decorridos / 1000.0);
        double faltam = (tamanho_ - static_cast<double>(recebidos)) / 1024.0;
        if (velocidade >= 1) faltam /= velocidade;
        // Negative when no length was announced, since tamanho_ is then 0, or when more arrives
        // than was announced.
        if (faltam < 0) faltam = 0;
        std::string vel = vb::Format(vb::Variant(velocidade), "###0.00") + " Kb/s";
        std::string tempo = TempoRestante(faltam);
        DownloadSpeed.raise(vel);
        DownloadTimer.raise(tempo);
        double pct = tamanho_ > 0 ? vb::round_half_even(static_cast<double>(recebidos) / tamanho_ * 100.0) : 0;
        DownloadProgress.raise(pct, "Baixando: (" + Qj().QJ_FormatarBytes(static_cast<double>(recebidos)) + " / " +
                                        total_texto + ") - " + vel + " - " + tempo);
        ultimo = segundo;
    };
    std::string antes_do_arquivo;  // bytes that came with the head, before the file was opened
    auto escrever = [&](std::string_view bytes) {
        // A block that would cross the limit is refused whole: with a limit of 1000 and 900
        // written, a block of 200 adds nothing. Reaching the limit exactly is allowed.
        if (LimiteBytes > 0 && recebidos + bytes.size() > LimiteBytes) {
            excedeu = true;
            return false;
        }
        // write may take only part of the block, so the rest is tried again and recebidos counts
        // only what was really written.
        while (!bytes.empty()) {
            ssize_t w = ::write(fd, bytes.data(), bytes.size());
            if (w < 0) {
                if (errno == EINTR) continue;
                falha_escrita = true;
                texto_escrita = std::to_string(errno) + ": " + std::strerror(errno);
                return false;
            }
            bytes.remove_prefix(static_cast<std::size_t>(w));
            recebidos += static_cast<std::uint64_t>(w);
        }
        return true;
    };
    d.on_data = [&](std::string_view bytes) {
        if (fd < 0) {
            antes_do_arquivo.append(bytes);
            return true;
        }
        return escrever(bytes);
    };

    bool completo = false;
    do {
        // The head of the answer, from the first byte (the file is always fetched whole).
        net::DownloadOptions o = Opcoes;
        o.user = UserName;
        o.password = Password;
        o.range_from = 0;
        if (!d.start(strUrl, o)) {
            // An empty address gets no message here; the general one at the end is raised instead.
            if (!strUrl.empty()) erro("Erro: " + d.error());
            break;
        }
        while (!d.done() && !d.headers_received()) {
            if (cancelar_) break;
            d.pump(20);
            vb::DoEvents();
        }
        if (cancelar_) break;
        long status = d.status();
        // A partial answer is accepted only when it states that it starts at byte 0; otherwise the
        // file would lack its beginning.
        bool faixa_ok = status != 206 || (d.content_range() && d.content_range()->first == 0);
        if (!sucesso(status) || !faixa_ok) {
            if (status == 204)
                erro("Nenhum arquivo para download.");
            else if (status == 401)
                erro("Falha na autenticação.");
            else if (status == 404)
                erro("O arquivo  " + strUrl + "  não foi encontrado no servidor.");
            else if (status == 0)
                erro(d.timed_out() ? "O servidor não respondeu no tempo limite." : "Erro ao estabelecer uma conexão com o servidor.");
            else
                erro("O servidor retornou o erro:\r\r" + d.status_line() + "\r");
            // Here the flag also marks a failure: it bars the rename below just as a cancellation
            // by the user does.
            cancelar_ = true;
            break;
        }
        // The total counts, not the length of the part: "bytes 0-999/5000" sets 5000, so the 1000
        // bytes that arrive are later found incomplete. The range was proved present by faixa_ok.
        if (status == 206 && d.content_range()->total)
            tamanho_ = static_cast<double>(*d.content_range()->total);
        else if (auto n = d.content_length())
            tamanho_ = static_cast<double>(*n);
        if (LimiteBytes > 0 && tamanho_ > static_cast<double>(LimiteBytes)) {
            erro("O arquivo anunciado pelo servidor é maior que o esperado.");
            cancelar_ = true;
            break;
        }
        fs::path destino(strDestination);
        // A bare file name has no parent, so the current folder is used. The temporary file must
        // share the destination's folder, because rename cannot cross file systems.
        fs::path pasta = destino.parent_path().empty() ? fs::path(".") : destino.parent_path();
        if (tamanho_ > 0) {
            auto livre = win::disk_free_bytes(pasta);
            // When the free space cannot be told, the download goes on and a full disk shows up as
            // a write error.
            if (livre && static_cast<double>(*livre) < tamanho_) {
                erro("Não há espaço em disco suficiente para o download deste arquivo.");
                cancelar_ = true;
                break;
            }
        }
        vb::DoEvents();
        temporario = (pasta / ("." + destino.filename().string() + ".XXXXXX")).string();
        // mkstemp writes the chosen name over the X's in place, hence the writable data().
        fd = ::mkstemp(temporario.data());
        if (fd < 0) {
            // No file was made, so the unlink at the end must find no name.
            temporario.clear();
            erro("Não foi possível escrever o arquivo no disco.\r\rErro: " + std::to_string(errno) + ": " +
                 std::strerror(errno));
            cancelar_ = true;
            break;
        }
        // Taken after the head has come, so connecting does not lower the measured speed.
        inicio = agora_ms();
        // The held bytes must go first, before another pump delivers more, or the file would be
        // out of order.
        if (!escrever(antes_do_arquivo)) d.cancel();
        antes_do_arquivo.clear();
        // The transfer: the network is served for a slice of time between two rounds of the
        // program's messages, so a fast transfer is not slowed by the pumping.
        while (!d.done()) {
            auto fatia = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
            do
                d.pump(20);
            while (!d.done() && std::chrono::steady_clock::now() < fatia);
            if (cancelar_) {
                d.cancel();
                break;
            }
            relatorio();
            vb::DoEvents();
            // Looked at again because handlers run by the report or by DoEvents may have called
            // Cancel; without this another slice would be fetched first.
            if (cancelar_) {
                d.cancel();
                break;
            }
        }
        // This and the write failure are tested before d.error(), so the user is told the real
        // cause and not that the connection was reset.
        if (excedeu) {
            erro("O servidor enviou mais que o tamanho esperado do arquivo.");
            cancelar_ = true;
            break;
        }
        if (falha_escrita) {
            erro("Não foi possível escrever o arquivo no disco.\r\rErro: " + texto_escrita);
            cancelar_ = true;
            break;
        }
        if (cancelar_) break;
        if (!d.error().empty()) {
            if (d.timed_out() && Opcoes.low_speed_bytes > 1 && recebidos > 0)
                erro("A transferência ficou mais lenta que " + std::to_string(Opcoes.low_speed_bytes) +
                     " bytes por segundo e foi interrompida.");
            else if (d.timed_out())
                erro("O servidor não respondeu no tempo limite.");
            else
                erro("A conexão com o servidor foi reiniciada.");
            break;
        }
        // Without an announced length, an end without error is the only sign of completeness.
        completo = tamanho_ > 0 ? static_cast<double>(recebidos) == tamanho_ : true;
        if (!completo) erro("A conexão com o servidor foi reiniciada.");
    } while (false);

    bool resultado = false;
    if (fd >= 0) {
        // Not synced to disk, as other downloaders do not: what is downloaded is checked by
        // its user (size and hash) before any use, and a sync would double the time.
        if (::close(fd) != 0) completo = false;
        fd = -1;
    }
    // The rename comes last and replaces an existing destination in one step; until then the old
    // file is untouched.
    if (completo && !cancelar_ && !temporario.empty() && std::rename(temporario.c_str(), strDestination.c_str()) == 0) {
        temporario.clear();
        // With no length announced, the bytes received become the size that DownloadSize returns.
        if (tamanho_ == 0) tamanho_ = static_cast<double>(recebidos);
        DownloadProgress.raise(100, "O download foi concluído com sucesso.");
        resultado = true;
    } else if (!relatado && !cancelar_) {
        // Reached, for example, when close or rename failed. A cancellation by the user raises no
        // error.
        erro("O download não foi concluído.");
    }
    if (!temporario.empty()) ::unlink(temporario.c_str());
    d.cancel();
    // Cleared before the completion event, so a handler sees the download as ended.
    em_andamento_ = false;
    if (resultado) DowloadComplete.raise();
    return resultado;
}

}  // namespace fintaro
