#pragma once
// The main window's stand-in where the main window itself is not linked in (the start-up's
// own tests): a plain window that records the schema version when it loads and closes the
// connection (and every other form) when it closes.

#include "platform/vb/form.h"

namespace fintaro {

class PrincipalProvisorio : public vb::Form {
public:
    PrincipalProvisorio();
    static void Mostrar();
    static bool Carregado();
    static PrincipalProvisorio* Instancia();

    void Form_Load() override;
    void Form_Unload(int& Cancel) override;
};

}  // namespace fintaro
