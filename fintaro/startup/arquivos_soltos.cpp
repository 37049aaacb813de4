/*
 * Lets a form receive files dropped on it by replacing its window procedure. A table keyed by
 * window id keeps the form, the previous procedure and the callback; drops go to the callback, and
 * other messages pass on to the previous procedure.
 */
#include "fintaro/startup/arquivos_soltos.h"

#include <unordered_map>

#include "platform/com/object.h"
#include "platform/user/clipboard.h"
#include "platform/user/user.h"
#include "platform/vb/control.h"
#include "platform/vb/form.h"

namespace fintaro {

namespace {

struct Soltura {
    vb::Form* janela;
    win::WNDPROC anterior;
    std::function<void(const std::vector<std::string>&)> tomar;
};

std::unordered_map<std::uint32_t, Soltura>& solturas() {
    static std::unordered_map<std::uint32_t, Soltura> m;
    return m;
}

win::LRESULT proc_soltura(win::HWND h, win::UINT msg, win::WPARAM w, win::LPARAM l) {
    auto it = solturas().find(h.id);
    if (it == solturas().end()) return win::DefWindowProc(h, msg, w, l);
    // Copied because the erase below ends the table entry while its previous procedure is still
    // needed.
    Soltura s = it->second;
    if (msg == win::WM_NCDESTROY) solturas().erase(it);
    if (msg != win::WM_DROPFILES) return win::CallWindowProc(s.anterior, h, msg, w, l);
    win::HDROP drop{static_cast<std::uint32_t>(w)};
    std::vector<std::string> nomes = vb::dropped_file_names(drop, nullptr);
    // The names are read first, since DragFinish frees the drop handle.
    win::DragFinish(drop);
    // The window lives through its own answer, which may unload it.
    com::Ref<vb::Form> manter(s.janela);
    s.tomar(nomes);
    return 0;
}

}  // namespace

void AceitarArquivosSoltos(vb::Form& janela, std::function<void(const std::vector<std::string>&)> tomar) {
    const win::HWND h = janela.hWnd();
    // A second call for the same window changes nothing: the first callback stays.
    if (!h || solturas().count(h.id)) return;
    auto anterior = reinterpret_cast<win::WNDPROC>(win::GetWindowLong(h, win::GWL_WNDPROC));
    // Stored before the procedure is swapped, so proc_soltura finds its entry from the first
    // message.
    solturas()[h.id] = Soltura{&janela, anterior, std::move(tomar)};
    win::SetWindowLong(h, win::GWL_WNDPROC, reinterpret_cast<win::LONG_PTR>(&proc_soltura));
    win::DragAcceptFiles(h, win::TRUE);
}

}  // namespace fintaro
