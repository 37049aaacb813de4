#pragma once
// FormBack: the backdrop, a borderless form of one colour without a task-bar entry, made
// translucent and laid exactly over another window to dim it. It is used through its one
// default instance (form_back()), which goes when the form unloads, so the next use meets a
// fresh form whose Carregado is False again. USForm.BackInicalize and BackKill show and
// remove it.

#include <cstdint>

#include "platform/com/object.h"
#include "platform/vb/form.h"

namespace pelisk {

class FormBack : public vb::Form {
public:
    FormBack();

    // True from BackShow on.
    bool Carregado() const { return carregado_; }
    // Shows the backdrop over objParent (any object with Left, Top, Width and Height, in
    // twips; normally a form, which then owns the backdrop) in BackColor, at alpha 125.
    // Every step goes on past a failing one.
    void BackShow(com::Object* objParent, std::uint32_t BackColor);
    // Unloads the backdrop.
    void BackHide();

    const com::DispatchTable* dispatch_table() const override;

private:
    bool carregado_ = false;
};

// The default instance; made on first use.
vb::DefaultInstance<FormBack>& form_back();

}  // namespace pelisk
