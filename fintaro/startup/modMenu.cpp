/*
 * Builds a popup menu from text elements, shows it, waits for a choice and gives back its number.
 * Both public functions go through one helper and differ only in where the menu opens. The helper
 * hands Rotina its work and its cleanup as two lambdas, which share the menu handle.
 */
#include "fintaro/startup/modMenu.h"

#include "fintaro/startup/modErros.h"
#include "platform/base/error.h"
#include "platform/base/vbstring.h"
#include "platform/user/menu.h"

namespace fintaro {

namespace {

// The menu lives only inside one call: created, filled, tracked, destroyed.
std::int32_t mostrar(win::HWND hWnd, bool no_cursor, std::int32_t X, std::int32_t Y,
                     const std::vector<std::string>& itens, const char* procedimento) {
    // Declared outside the lambdas so that the cleanup can reach it; while it is null there is
    // nothing to destroy.
    win::HMENU menu{};
    return Rotina(
        "modMenu", std::string(procedimento) + "(" + std::to_string(hWnd.id) + ")", 1,
        [&](std::int32_t& passo) {
            menu = win::CreatePopupMenu();
            passo = 2;
            for (std::size_t i = 0; i < itens.size(); ++i) {
                const std::string& item = itens[i];
                const auto barra = item.find('|');
                if (barra == std::string::npos) vb::raise(vb::ErrorNumber::SubscriptOutOfRange, "modMenu");
                const std::string legenda = item.substr(0, barra);
                const auto fim = item.find('|', barra + 1);
                // The kind ends at a second bar, if there is one, and what follows is ignored: in
                // "Abrir|texto|x" the bars are at 5 and 11, so 11 - 5 - 1 = 5 characters give
                // "TEXTO".
                const std::string tipo =
                    vb::UCase(item.substr(barra + 1, fim == std::string::npos ? std::string::npos : fim - barra - 1));
                // Starting at 1 keeps 0 free for a menu closed without a choice.
                const auto numero = static_cast<win::UINT_PTR>(i + 1);
                if (tipo == "TEXTO")
                    win::AppendMenu(menu, win::MF_STRING, numero, legenda.c_str());
                else if (tipo == "DESABILITADO")
                    win::AppendMenu(menu, win::MF_GRAYED | win::MF_DISABLED, numero, legenda.c_str());
                else if (tipo == "SEPARADOR")
                    win::AppendMenu(menu, win::MF_SEPARATOR, numero, nullptr);
            }
            passo = 3;
            if (no_cursor) {
                win::POINT p{};
                win::GetCursorPos(&p);
                X = p.x;
                Y = p.y;
            }
            passo = 4;
            // TPM_RETURNCMD makes the call return the chosen number instead of sending hWnd a
            // WM_COMMAND.
            const auto escolhido = static_cast<std::int32_t>(
                win::TrackPopupMenuEx(menu, win::TPM_RETURNCMD | win::TPM_RIGHTBUTTON, X, Y, hWnd, nullptr));
            passo = 5;
            win::DestroyMenu(menu);
            return escolhido;
        },
        [&] {
            if (menu) win::DestroyMenu(menu);
        });
}

}  // namespace

std::int32_t CriarMenu(win::HWND hWnd, const std::vector<std::string>& itens) {
    return mostrar(hWnd, true, 0, 0, itens, "CriarMenu");
}

std::int32_t CriarMenuEx(win::HWND hWnd, std::int32_t X, std::int32_t Y, const std::vector<std::string>& itens) {
    return mostrar(hWnd, false, X, Y, itens, "CriarMenuEx");
}

}  // namespace fintaro
