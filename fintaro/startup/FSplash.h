#pragma once
// FSplash: the first window of every session. Its first activation asks for a program update,
// connects, and a timer tick later opens the login, or the main window while no user exists.

#include <string>

#include "platform/vb/form.h"

namespace vb {
class TimerControl;
}

namespace fintaro {

class FSplash : public vb::Form {
public:
    FSplash();
    ~FSplash() override;

    // The default instance: a new one for each showing, released when it unloads.
    static void Mostrar();
    static FSplash* Instancia();
    // True once the start-up work of the shown instance has begun.
    static bool Carregado();
    static void Esconder();
    static void Reexibir();

    bool carregado() const { return carregado_; }

    void Form_Load() override;
    void Form_Activate() override;
    void Form_Unload(int& Cancel) override;

    // The timer's tick (public for tests on the virtual clock).
    void TI_Timer();

private:
    bool carregado_ = false;
    vb::TimerControl* TI = nullptr;
    std::vector<com::ScopedConnection> conexoes_;
};

}  // namespace fintaro
