#pragma once
// A fixed form of the program taller than the work area (a 1024x600 screen) is made as tall as
// the work area and lays its controls out for that height from the places they were designed
// at, so its bottom row (buttons, totals, the status bar) stays on the screen. The height comes
// out at folds: a fold is a line of the design that only controls able to give height cross
// (a grid, a chart, the window's frame); the controls wholly below it move up and those across
// it shrink. The folds give in order, each at most what it can, until the cut is met; what they
// cannot give leaves the form taller than the work area. At the designed height nothing moves.
// Only tops and bottoms are laid out: lefts and widths stay as the form's code left them.
// Everything is in pixels: the form's scale may change while it runs.

#include <utility>
#include <vector>

#include "platform/user/user.h"

namespace vb {
class Control;
class Form;
}  // namespace vb

namespace fintaro {

class AlturaAjustavel {
public:
    struct Dobra {
        int linha;   // the line of the design, pixels from the top of the form's client area
        int maximo;  // the most height it gives
    };

    // Remembers the form's design: its client height and the places of its own controls
    // (those the form holds itself). Call in Form_Load, before anything moves them.
    void lembrar(vb::Form& form);
    // The form made no taller than the work area, nor shorter than its folds can make it.
    void caber(vb::Form& form, const std::vector<Dobra>& dobras) const;
    // Lays the controls out for the form's present height; what each fold gave, in order.
    std::vector<int> dispor(vb::Form& form, const std::vector<Dobra>& dobras) const;
    // The form fitted by one list alone: its middle is the fold, and it gives down to half its
    // height (a statement, a search list, the instalments of an entry). Nothing for a control
    // it does not know or a form not in its normal state.
    void caber_pela_lista(vb::Form& form, const vb::Control* lista) const;
    // The form fitted by the empty bands between its rows of controls, for a form of one-line
    // fields with nothing that can give height: the biggest bands give first, a pixel at a
    // time, until each keeps at least `folga` pixels or the cut is met. Nothing for a form not
    // in its normal state. The controls `ao_lado` (a list beside the rows of fields, as tall as
    // several of them) are no row of their own: the bands are those of the other controls, and a
    // list across a band gives its height with it.
    void caber_pelos_vaos(vb::Form& form, int folga = 4, const std::vector<const vb::Control*>& ao_lado = {}) const;
    // The folds the empty bands of a design give to take `falta` pixels from it, top to
    // bottom: a band is a stretch of lines that no control crosses but the frame (a control as
    // tall as the design); each fold is the line below its band.
    static std::vector<Dobra> vaos(const std::vector<win::RECT>& lugares, int altura, int falta,
                                   int folga);
    // Where the design had a control, in pixels of the form (empty for one it does not know).
    win::RECT projeto(const vb::Control* c) const;

private:
    int altura_ = 0;
    std::vector<std::pair<vb::Control*, win::RECT>> lugares_;
};

}  // namespace fintaro
