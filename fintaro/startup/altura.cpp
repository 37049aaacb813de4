#include "fintaro/startup/altura.h"

#include <algorithm>

#include "platform/vb/control.h"
#include "platform/vb/form.h"

namespace fintaro {

namespace {
int altura_do_cliente(vb::Form& form) {
    win::RECT c{};
    win::GetClientRect(form.hWnd(), &c);
    return c.bottom - c.top;
}
}  // namespace

void AlturaAjustavel::lembrar(vb::Form& form) {
    altura_ = altura_do_cliente(form);
    lugares_.clear();
    for (auto& c : form.controls().items())
        if (c && !c->Container()) lugares_.push_back({c.get(), c->bounds()});
}

void AlturaAjustavel::caber(vb::Form& form, const std::vector<Dobra>& dobras) const {
    win::RECT wa{}, r{};
    if (!win::SystemParametersInfo(win::SPI_GETWORKAREA, 0, &wa, 0) || wa.bottom <= wa.top) return;
    win::GetWindowRect(form.hWnd(), &r);
    const int altura = r.bottom - r.top, area = wa.bottom - wa.top;
    if (altura <= area) return;
    int pode = 0;
    for (const Dobra& d : dobras) pode += d.maximo;
    form.Height(static_cast<float>(std::max(area, altura - pode) * vb::twips_per_pixel));
}

std::vector<int> AlturaAjustavel::dispor(vb::Form& form, const std::vector<Dobra>& dobras) const {
    std::vector<int> dado(dobras.size(), 0);
    if (altura_ <= 0) return dado;
    int falta = std::max(0, altura_ - altura_do_cliente(form));
    for (std::size_t i = 0; i < dobras.size() && falta > 0; ++i) {
        dado[i] = std::min(falta, dobras[i].maximo);
        falta -= dado[i];
    }
    for (const auto& [c, l] : lugares_) {
        // Only the height is laid out: a control keeps the left and width it has now (the
        // status line sizes itself to its text and is centred by the form's own code).
        const win::RECT agora = c->bounds();
        win::RECT r{agora.left, l.top, agora.right, l.bottom};
        bool alcancado = false;
        for (std::size_t i = 0; i < dobras.size(); ++i) {
            if (l.top >= dobras[i].linha) r.top -= dado[i], r.bottom -= dado[i], alcancado = true;
            else if (l.bottom > dobras[i].linha) r.bottom -= dado[i], alcancado = true;
        }
        // A control above every fold is left where it is: others may place it (the ribbon its
        // icons).
        if (alcancado && !(r == c->bounds())) c->set_bounds(r);
    }
    return dado;
}

void AlturaAjustavel::caber_pela_lista(vb::Form& form, const vb::Control* lista) const {
    const win::RECT l = projeto(lista);
    if (l.bottom <= l.top || form.WindowState() != 0) return;
    const int altura = l.bottom - l.top;
    const std::vector<Dobra> dobras{{l.top + altura / 2, altura / 2}};
    caber(form, dobras);
    dispor(form, dobras);
}

void AlturaAjustavel::caber_pelos_vaos(vb::Form& form, int folga, const std::vector<const vb::Control*>& ao_lado) const {
    win::RECT wa{}, r{};
    if (altura_ <= 0 || form.WindowState() != 0) return;
    if (!win::SystemParametersInfo(win::SPI_GETWORKAREA, 0, &wa, 0) || wa.bottom <= wa.top) return;
    win::GetWindowRect(form.hWnd(), &r);
    const int falta = (r.bottom - r.top) - (wa.bottom - wa.top);
    if (falta <= 0) return;
    std::vector<win::RECT> lugares;
    for (const auto& [c, l] : lugares_)
        if (std::find(ao_lado.begin(), ao_lado.end(), c) == ao_lado.end()) lugares.push_back(l);
    const std::vector<Dobra> dobras = vaos(lugares, altura_, falta, folga);
    caber(form, dobras);
    dispor(form, dobras);
}

std::vector<AlturaAjustavel::Dobra> AlturaAjustavel::vaos(const std::vector<win::RECT>& lugares,
                                                          int altura, int falta, int folga) {
    std::vector<std::pair<int, int>> ocupado;  // the lines each control covers, top and bottom
    for (const win::RECT& l : lugares)
        if (l.bottom > l.top && !(l.top <= 0 && l.bottom >= altura)) ocupado.push_back({l.top, l.bottom});
    std::sort(ocupado.begin(), ocupado.end());
    struct Vao {
        int linha, tamanho, dado;
    };
    std::vector<Vao> vaos;
    int fim = ocupado.empty() ? 0 : ocupado[0].second;
    for (std::size_t i = 1; i < ocupado.size(); ++i) {
        if (ocupado[i].first > fim) vaos.push_back({ocupado[i].first, ocupado[i].first - fim, 0});
        fim = std::max(fim, ocupado[i].second);
    }
    // A pixel at a time from the biggest band (the upper one of equals), so the bands even out
    // and no row comes nearer its neighbour than the others do.
    for (; falta > 0; --falta) {
        Vao* maior = nullptr;
        for (Vao& v : vaos)
            if (v.tamanho - v.dado > folga && (!maior || v.tamanho - v.dado > maior->tamanho - maior->dado)) maior = &v;
        if (!maior) break;
        ++maior->dado;
    }
    std::vector<Dobra> dobras;
    for (const Vao& v : vaos)
        if (v.dado > 0) dobras.push_back({v.linha, v.dado});
    return dobras;
}

win::RECT AlturaAjustavel::projeto(const vb::Control* c) const {
    for (const auto& [k, l] : lugares_)
        if (k == c) return l;
    return {};
}

}  // namespace fintaro
