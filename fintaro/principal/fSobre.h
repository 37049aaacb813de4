#pragma once
// fSobre: the about box, with the program's version and a link to the maker's site. The
// address is the setting "Principal"/"Endereço do site" (none is built in); without it the
// link shows nothing and opens nothing.

#include <vector>

#include "platform/com/event.h"
#include "platform/vb/form.h"

namespace fintaro {

class fSobre : public vb::Form {
public:
    fSobre();
    ~fSobre() override;

    static fSobre& Obter();
    static fSobre* Instancia();
    // True from the load of the present instance on; a fresh instance starts False.
    static bool Carregado();
    static void Mostrar(vb::Form* dono);

    void Form_Load() override;
    void Form_Unload(int& Cancel) override;
    void Form_MouseMove(std::int16_t Button, std::int16_t Shift, float X, float Y) override;

    void lblSite_Click();
    void lblSite_MouseMove();
    void lblSite_MouseExit();

private:
    bool carregado_ = false;
    std::vector<com::ScopedConnection> conexoes_;
};

// The maker's web address (the setting), "" when not set.
std::string EnderecoSite();

}  // namespace fintaro
