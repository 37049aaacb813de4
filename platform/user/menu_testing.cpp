/*
 * Lets a test see and drive a popup menu while its modal loop blocks the caller. The level and
 * item queries pass through to wm, so they describe the menu open at that moment and belong inside
 * a step. Steps are queued before the menu is opened, and a timer then runs them from within the
 * menu's loop.
 */
#include "platform/user/menu_testing.h"

#include <memory>

#include "platform/user/menu_internal.h"

namespace win::testing {

std::vector<HWND> menu_levels() { return wm::menu_windows(); }

RECT menu_item_rect(int level, int item) { return wm::menu_item_rect(level, item); }

POINT menu_item_centre(int level, int item) {
    RECT r = wm::menu_item_rect(level, item);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

int menu_hot_item(int level) { return wm::menu_hot_item(level); }

std::vector<std::string> menu_level_items(int level) {
    std::vector<std::string> out;
    for (const wm::MenuItem& item : wm::menu_items(wm::menu_of_level(level))) {
        if (item.flags & MF_SEPARATOR) {
            out.emplace_back("[-]");
            continue;
        }
        std::string s = item.text;
        // Marks add up in this fixed order, so the sample's 13 reads "Sai&r[grey]"; MF_DISABLED by
        // itself adds none.
        if (item.flags & MF_GRAYED) s += "[grey]";
        if (item.flags & MF_CHECKED) s += "[check]";
        if (item.flags & MF_POPUP) s += "[>]";
        out.push_back(s);
    }
    return out;
}

HMENU sample_menu() {
    HMENU m = CreatePopupMenu();
    HMENU sub = CreatePopupMenu();
    AppendMenu(sub, MF_STRING, 21, "&PDF");
    AppendMenu(sub, MF_STRING, 22, "Pl&anilha");
    AppendMenu(m, MF_STRING, 11, "&Abrir");
    AppendMenu(m, MF_STRING | MF_CHECKED, 12, "&Salvar");
    // The separator takes a position too, which puts "&Exportar" at item 4, counting from 0.
    AppendMenu(m, MF_SEPARATOR, 0, nullptr);
    AppendMenu(m, MF_GRAYED | MF_DISABLED, 13, "Sai&r");
    AppendMenu(m, MF_POPUP, sub.id, "&Exportar");
    return m;
}

void run_steps(std::vector<std::function<void()>> steps, UINT interval_ms) {
    std::vector<std::function<bool()>> once;
    once.reserve(steps.size());
    // Returning true means a plain step is never repeated.
    for (auto& step : steps) once.push_back([step = std::move(step)] {
        step();
        return true;
    });
    run_steps_until(std::move(once), interval_ms);
}

void run_steps_until(std::vector<std::function<bool()>> steps, UINT interval_ms) {
    // Shared because the timer callback outlives this call and its copies must advance one
    // position.
    auto queue = std::make_shared<std::vector<std::function<bool()>>>(std::move(steps));
    auto next = std::make_shared<std::size_t>(0);
    SetTimer(HWND{}, 0, interval_ms, [queue, next](HWND, UINT, UINT_PTR id, DWORD) {
        // Also ends the timer for an empty list, at its first tick.
        if (*next >= queue->size()) {
            KillTimer(HWND{}, id);
            return;
        }
        // A step runs from a copy (it may end the modal loop that holds the timer); one that
        // asks to run again keeps its place and the timer.
        const std::size_t at = (*next)++;
        std::function<bool()> step = (*queue)[at];
        if (!step()) *next = at;
        else if (*next >= queue->size()) KillTimer(HWND{}, id);
    });
}

}  // namespace win::testing
