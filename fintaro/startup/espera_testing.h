#pragma once
// A statement of the program that the server takes long over, made so at will: another
// computer holds a table of the books (LOCK TABLES ... WRITE, on a link of its own straight to
// the server), and whatever of the program reads or changes that table waits on the server
// until it is let go. It is let go once a statement has waited there for `por` (the server's
// list of links shows it waiting), or after a minute.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "platform/base/error.h"
#include "platform/data/connection.h"

namespace fintaro::testing {

class TabelaTravada {
public:
    // `ao_esperar`, when given, runs (on the lock's thread) once a statement has waited for
    // `por`, before the table is let go: the network frozen at that moment, say.
    TabelaTravada(const std::string& conexao, const std::string& tabela, std::chrono::milliseconds por,
                  std::function<void()> ao_esperar = {})
        : ao_esperar_(std::move(ao_esperar)) {
        dono_->CursorLocation = ado::adUseClient;
        dono_->Open(conexao);
        olho_->CursorLocation = ado::adUseClient;
        olho_->Open(conexao);
        dono_->Execute("LOCK TABLES " + tabela + " WRITE");
        const std::string id = dono_->Execute("SELECT CONNECTION_ID()")->Fields(std::size_t{0}).Value().to_string();
        fio_ = std::thread([this, id, por] {
            const auto limite = std::chrono::steady_clock::now() + std::chrono::minutes(1);
            std::unique_lock<std::mutex> trava(mutex_);
            while (!fim_ && std::chrono::steady_clock::now() < limite) {
                try {
                    auto rs = olho_->Execute("SELECT COALESCE(MAX(TIME_MS), 0) FROM information_schema.PROCESSLIST "
                                             "WHERE STATE = 'Waiting for table metadata lock' AND ID <> " + id);
                    if (rs->Fields(std::size_t{0}).Value().to_double() >= static_cast<double>(por.count())) {
                        esperou = true;
                        break;
                    }
                } catch (const vb::Error&) {
                }
                cv_.wait_for(trava, std::chrono::milliseconds(50));
            }
            if (esperou && ao_esperar_) ao_esperar_();
            try {
                dono_->Execute("UNLOCK TABLES");
            } catch (const vb::Error&) {
            }
        });
    }
    ~TabelaTravada() {
        {
            std::lock_guard<std::mutex> trava(mutex_);
            fim_ = true;
        }
        cv_.notify_all();
        fio_.join();
    }
    TabelaTravada(const TabelaTravada&) = delete;
    TabelaTravada& operator=(const TabelaTravada&) = delete;

    // A statement of the program waited on the table for `por`.
    std::atomic<bool> esperou{false};

private:
    vb::Ref<ado::Connection> dono_{new ado::Connection()}, olho_{new ado::Connection()};
    std::function<void()> ao_esperar_;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool fim_ = false;
    std::thread fio_;
};

}  // namespace fintaro::testing
