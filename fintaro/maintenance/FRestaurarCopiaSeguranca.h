#pragma once
// FRestaurarCopiaSeguranca: puts a backup archive back into the database. The archive's
// member is unpacked into a folder of its own (mkdtemp) under a bare name and checked whole
// (complete, unchanged, only what the program's backup writes, on the program's tables)
// before anything changes. It is replayed into a staging database, brought up to the
// program's structure and checked there, and then swapped in for the current tables with one
// RENAME TABLE; a refusal or a failure before the swap leaves the database as it was. Then
// the engine conversion, the flush and the optimisation run. The only window of its run:
// unloading it ends the program.

#include <functional>
#include <string>
#include <vector>

#include "platform/com/event.h"
#include "platform/vb/form.h"

namespace pelisk {
class QJ_MYSQL;
}

namespace fintaro {

class FRestaurarCopiaSeguranca : public vb::Form {
public:
    FRestaurarCopiaSeguranca();
    ~FRestaurarCopiaSeguranca() override;

    static void Mostrar();
    static FRestaurarCopiaSeguranca* Instancia();
    bool Carregado() const { return carregado_; }

    void Form_Load() override;
    void Form_Activate() override;
    void Form_Unload(int& Cancel) override;

    void USBtn_Click(int Index);
    bool RestaurarDb();
    void BloquearBotoes(bool Bloquear);

    // The database steps' object while a restore runs (tests act on its events).
    pelisk::QJ_MYSQL* mySql() const { return mySql_.get(); }
    // The texts of the log, in order (tests).
    const std::vector<std::string>& Log() const { return log_; }
    // The log of the last restore, also after the window unloaded.
    static const std::vector<std::string>& UltimoLog();
    // Runs after each line of the log shows (tests act while the restore runs).
    static std::function<void(FRestaurarCopiaSeguranca&)>& AoRegistrar();
    // While the restore runs the window stays: closing it would end the program half-way.
    void Form_QueryUnload(int& Cancel, int UnloadMode) override;

private:
    bool restaurando_ = false;
    void detalhes(const std::string& caminho);
    void log(const std::string& texto);

    bool carregado_ = false;
    com::Ref<pelisk::QJ_MYSQL> mySql_;
    std::vector<com::ScopedConnection> conexoes_;
    std::vector<std::string> log_;
};

}  // namespace fintaro
