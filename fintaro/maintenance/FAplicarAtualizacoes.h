#pragma once
// FAplicarAtualizacoes: applies "Sql/update.sql" on the open connection in five steps on
// its first activation and closes itself. The script is deleted after a run in which every
// step completed and at least one of its statements went through (or it had none); a
// script whose every statement failed stays, and the number of failures is shown.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/com/event.h"
#include "platform/vb/form.h"

namespace pelisk {
class QJ_MYSQL;
}

namespace fintaro {

class FAplicarAtualizacoes : public vb::Form {
public:
    FAplicarAtualizacoes();
    ~FAplicarAtualizacoes() override;

    // Shown modally; returns when it has unloaded itself.
    static void Mostrar();

    void Form_Load() override;
    void Form_Activate() override;
    // The run cannot be stopped: closing the window while it runs is refused, so no step is
    // left half-done behind a window that is gone.
    void Form_QueryUnload(int& Cancel, int UnloadMode) override;
    void Form_Unload(int& Cancel) override;

    // The texts lblLog showed, in order (tests).
    const std::vector<std::string>& Log() const { return log_; }
    static const std::vector<std::string>& UltimoLog();
    // Called with each message the window shows (tests).
    static std::function<void(FAplicarAtualizacoes&)>& AoMostrarMensagem();

private:
    void Aguardar();
    void MostrarMensagem(const std::string& texto);
    void executar();
    void negrito(int indice, bool sim);

    bool iniciado_ = false;
    bool executando_ = false;
    com::Ref<pelisk::QJ_MYSQL> mySql_;
    std::vector<com::ScopedConnection> conexoes_;
    std::vector<std::string> log_;
    std::int32_t total_ = 0, erros_ = 0;
};

}  // namespace fintaro
