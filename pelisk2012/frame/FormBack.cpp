/*
 * Prepares the backdrop in its constructor and runs load, translucency, colour, placing and
 * showing as separate guarded steps, in that order. The window handle has to exist before the
 * translucency is set, and the form is shown last, so it first appears dimmed, coloured and in
 * place. Automation callers reach the same object through a dispatch table built once on first
 * use.
 */
#include "pelisk2012/frame/FormBack.h"

#include "pelisk2012/foundation/guarded.h"
#include "pelisk2012/foundation/platform_helpers.h"
#include "platform/base/error.h"
#include "platform/com/dispatch.h"

namespace pelisk {

namespace {

constexpr std::uint8_t backdrop_alpha = 125;

}  // namespace

FormBack::FormBack() {
    Name("FormBack");
    Caption("");
    BorderStyle(0);
    ShowInTaskBar(false);
    BackColor(0);
}

void FormBack::BackShow(com::Object* objParent, std::uint32_t BackColor) {
    com::Ref<vb::Form> keep(this);
    carregado_ = true;
    step([&] {
        if (!loaded()) Load();
        SetWindowTranslucency(hWnd(), backdrop_alpha);
    });
    step([&] { vb::Form::BackColor(BackColor); });
    step([&] {
        if (!objParent) return;
        float left = com::call(*objParent, "Left").to_single();
        float top = com::call(*objParent, "Top").to_single();
        float width = com::call(*objParent, "Width").to_single();
        float height = com::call(*objParent, "Height").to_single();
        Move(left, top, width, height);
    });
    step([&] {
        // An object that is not a form, null included, raises a type mismatch that ends this step
        // alone: the backdrop is then loaded but not shown.
        auto* owner = dynamic_cast<vb::Form*>(objParent);
        if (!owner) vb::raise(vb::ErrorNumber::TypeMismatch, "FormBack.BackShow");
        Show(0, owner);
    });
}

void FormBack::BackHide() {
    com::Ref<vb::Form> keep(this);
    step([&] { Unload(); });
}

const com::DispatchTable* FormBack::dispatch_table() const {
    static const com::DispatchTable table = [this] {
        // The members of any form, and its own.
        com::DispatchTable t("FormBack");
        // The qualified call reads the base class's table. A virtual call would come back into
        // this function while its static is still being built.
        for (const com::Member& m : vb::Form::dispatch_table()->members()) t.add(m.name, m.dispid, m.kind, m.invoke);
        t.get("Carregado", 0x68030000, com::DispatchTable::bind<FormBack>([](FormBack& f, com::Args&) -> vb::Variant {
                  return f.Carregado();
              }));
        return t;
    }();
    return &table;
}

vb::DefaultInstance<FormBack>& form_back() {
    static vb::DefaultInstance<FormBack> instance;
    return instance;
}

}  // namespace pelisk
