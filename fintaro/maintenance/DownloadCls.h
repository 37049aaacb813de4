#pragma once
// DownloadCls: downloads one file over HTTP(S) into a local file, reporting progress,
// speed, remaining time, errors and completion through its events, on the user-interface
// thread (the waits pump the program's messages). A download counts only when a 2xx answer
// delivered every announced byte (all of them up to the end when no length was announced)
// into a fresh file, written under a temporary name and renamed over the destination: a
// file already there never counts, and a failed download leaves it as it was. Reports come
// at most once a second on a monotonic clock; connect and idle time-outs end a silent
// transfer.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/base/variant.h"
#include "platform/com/event.h"
#include "platform/com/object.h"
#include "platform/net/download.h"

namespace fintaro {

class DownloadCls : public com::Object {
public:
    DownloadCls();
    ~DownloadCls() override;

    void Cancel() { cancelar_ = true; }
    bool DownloadInProgress() const { return em_andamento_; }
    double DownloadSize() const { return tamanho_; }
    void DownloadSize(double Valor) { tamanho_ = Valor; }

    std::int32_t GetFileSize(const std::string& strUrl, const std::string& UserName = {},
                             const std::string& Password = {});
    vb::Variant DownloadHeader(const std::string& strUrl, const std::string& UserName = {},
                               const std::string& Password = {});
    bool DownloadFile(const std::string& strUrl, const std::string& strDestination, const std::string& UserName = {},
                      const std::string& Password = {});

    com::Event<std::string> DownloadErrors;
    com::Event<std::string> DownloadEvents;
    com::Event<std::string> DownloadTimer;
    com::Event<std::string> DownloadSpeed;
    com::Event<double, std::string> DownloadProgress;
    com::Event<> DowloadComplete;

    // The transfer's settings: time-outs and the lowest speed, the authorities to trust,
    // https only.
    net::DownloadOptions Opcoes;
    // The most bytes the file may have (0: no bound): a longer announced length is refused
    // before anything is written, and a transfer that goes beyond it is stopped.
    std::uint64_t LimiteBytes = 0;

    // The monotonic clock of the reports, in milliseconds (tests replace it).
    static void set_clock_for_testing(std::function<std::int64_t()> ms);

private:
    // Starts a GET and waits for the answer's head; false when none came.
    bool cabecalho(net::Download& d, const std::string& url, const std::string& usuario, const std::string& senha,
                   bool faixa);

    bool cancelar_ = false;
    bool em_andamento_ = false;
    double tamanho_ = 0;
};

// "hh:mm:ss" of a count of seconds; "00:00:00" beyond 32767.
std::string TempoRestante(double segundos);

}  // namespace fintaro
