#pragma once
// The main window's place until the main window itself is part of the program: a plain
// window that records the schema version when it loads and closes the connection (and every
// other form) when it closes.

#include "platform/vb/form.h"

namespace fintaro {

class TPrincipal : public vb::Form {
public:
    TPrincipal();
    static void Mostrar();
    static bool Carregado();
    static TPrincipal* Instancia();

    void Form_Load() override;
    void Form_Unload(int& Cancel) override;
};

}  // namespace fintaro
