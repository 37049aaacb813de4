#pragma once
// The window of the program's first start. The set-up (fintaro-setup, which the program runs
// before its own windows on a folder not yet prepared) takes seconds: the database server's
// data, its first start, the database and its structure. A person who clicked the menu entry
// sees at once that the program is on its way, which step is under way and how far it is,
// instead of nothing (and clicking again).

#include <string>

#include "platform/com/object.h"
#include "platform/vb/form.h"

namespace fintaro {

class FPrimeiroUso : public vb::Form {
public:
    FPrimeiroUso();

    void Form_Load() override;

    // The step now under way and the percent of the whole done; the window paints them at once.
    void Passo(int percent, const std::string& texto);

    const std::string& passo() const { return passo_; }

private:
    std::string passo_;
};

// Opens the installer's display where there is one to show windows on (a display named, not
// PELISK_DISPLAY=headless, and SDL could open it): once per process. Its windows carry the
// program's window class ("fintaro"), the one its menu entry says (StartupWMClass), so the
// desktop's start-up feedback ends when the first of them shows.
bool AbrirTelaDoInstalador();

// The window, shown, when the installer has a display; none otherwise.
com::Ref<FPrimeiroUso> MostrarPrimeiroUso();

}  // namespace fintaro
