/*
 * Gathers a menu's items from its form's flat list of controls, stores their properties, and shows
 * them as a popup. PopupMenu has build() turn the tree that items() finds into a native menu, with
 * a numbered list of the items that can be chosen. The number the native menu returns leads back
 * through that list to the item whose Click is raised. References are held meanwhile, because code
 * that runs while the menu is open may unload things.
 */
#include "platform/vb/menu.h"

#include <map>

#include "platform/base/error.h"
#include "platform/user/menu.h"
#include "platform/vb/form.h"
#include "platform/vb/intrinsics.h"

namespace vb {

std::vector<Menu*> Menu::items() const {
    std::vector<Menu*> out;
    if (!host()) return out;
    // Elements of one array stand together where its first element stands, by index.
    std::map<std::string, std::map<int, Menu*>> arrays;
    // For controls in the order F(1), Edit, F(0), this holds "F" and "", and the result is F(0),
    // F(1), Edit.
    std::vector<std::string> order;  // "" for a single menu, else the array's name
    std::vector<Menu*> singles;
    for (const auto& c : host()->controls().items()) {
        auto* m = dynamic_cast<Menu*>(c.get());
        // Direct children only; deeper levels come from calling items() on the child.
        if (!m || !m->alive() || m->Container() != this) continue;
        // A negative index marks a menu that is not an element of a control array.
        if (m->Index() < 0) {
            order.emplace_back();
            singles.push_back(m);
            continue;
        }
        auto& elements = arrays[m->Name()];
        if (elements.empty()) order.push_back(m->Name());
        // The map sorts by index, whatever order the elements were loaded in.
        elements[m->Index()] = m;
    }
    std::size_t single = 0;
    for (const std::string& name : order) {
        if (name.empty()) {
            // Each empty name was pushed together with one entry of singles, so the counter cannot
            // run past the end.
            out.push_back(singles[single++]);
            continue;
        }
        for (auto& [index, m] : arrays[name]) out.push_back(m);
    }
    return out;
}

void Menu::read_properties(com::PropertyBag& bag) {
    caption_ = bag.read_string("Caption", "");
    Enabled(bag.read_bool("Enabled", true));
    checked_ = bag.read_bool("Checked", false);
}

void Menu::write_properties(com::PropertyBag& bag) {
    bag.WriteProperty("Caption", caption_, "");
    bag.WriteProperty("Enabled", Control::Enabled(), true);
    bag.WriteProperty("Checked", checked_, false);
}

// The extender members are not added here, so a menu offers just the names below; Name and Index
// can only be read.
const com::DispatchTable* Menu::dispatch_table() const {
    static const com::DispatchTable table = [] {
        using T = com::DispatchTable;
        T t("Menu");
        auto mn = [](auto f) { return T::bind<Menu>(f); };
        t.get("Name", 0x80010000, mn([](Menu& m, com::Args&) -> vb::Variant { return m.Name(); }));
        t.get("Index", 0x80010001, mn([](Menu& m, com::Args&) -> vb::Variant { return static_cast<std::int16_t>(m.Index()); }));
        t.property<Menu>("Caption", 0x80010002, [](Menu& m) -> vb::Variant { return m.Caption(); },
                         [](Menu& m, const vb::Variant& v) { m.Caption(v.to_string()); });
        t.property<Menu>("Enabled", 0x80010003, [](Menu& m) -> vb::Variant { return m.Enabled(); },
                         [](Menu& m, const vb::Variant& v) { m.Enabled(v.to_bool()); });
        t.property<Menu>("Visible", 0x80010004, [](Menu& m) -> vb::Variant { return m.Visible(); },
                         [](Menu& m, const vb::Variant& v) { m.Visible(v.to_bool()); });
        t.property<Menu>("Checked", 0x80010005, [](Menu& m) -> vb::Variant { return m.Checked(); },
                         [](Menu& m, const vb::Variant& v) { m.Checked(v.to_bool()); });
        t.property<Menu>("Tag", 0x80010006, [](Menu& m) -> vb::Variant { return m.Tag; },
                         [](Menu& m, const vb::Variant& v) { m.Tag = v.to_string(); });
        return t;
    }();
    return &table;
}

namespace {

// Appends the visible items of `menu` to `popup`; `chosen` maps command ids to the items.
void build(const Menu& menu, win::HMENU popup, std::vector<com::Ref<Menu>>& chosen) {
    for (Menu* item : menu.items()) {
        // A hidden item takes its whole submenu with it and uses up no id.
        if (!item->Visible()) continue;
        if (item->is_separator()) {
            win::AppendMenu(popup, win::MF_SEPARATOR, 0, nullptr);
            continue;
        }
        win::UINT flags = (item->Enabled() ? 0 : win::MF_GRAYED) | (item->Checked() ? win::MF_CHECKED : 0);
        std::vector<Menu*> sub = item->items();
        // An item with children only opens its submenu. It gets no entry in chosen, so it never
        // raises Click from here.
        if (!sub.empty()) {
            win::HMENU child = win::CreatePopupMenu();
            build(*item, child, chosen);
            // Once appended, the child belongs to popup and is destroyed along with it.
            win::AppendMenu(popup, flags | win::MF_POPUP, child.id, item->Caption().c_str());
            continue;
        }
        // Stored first, so that the new size is the id: ids start at 1 and leave 0 for no choice.
        // The list is shared through the recursion, so Open, Recent with A and B inside, and Exit
        // give 1 to 4 for Open, A, B, Exit.
        chosen.emplace_back(item);
        win::AppendMenu(popup, flags, chosen.size(), item->Caption().c_str());
    }
}

}  // namespace

void Form::PopupMenu(Menu& menu, int flags, std::optional<float> x, std::optional<float> y) {
    if (!hwnd_ || !user_mode_ || !menu.alive()) return;
    // The menu must belong to this form, whose window owns the popup.
    if (menu.Parent() != this) vb::raise(vb::ErrorNumber::InvalidProcedureCall, "PopupMenu");
    com::Ref<Menu> keep(&menu);
    std::vector<com::Ref<Menu>> chosen;
    win::HMENU popup = win::CreatePopupMenu();
    build(menu, popup, chosen);
    win::POINT at{};
    // The cursor's place is the default for each coordinate separately, so giving only x keeps the
    // cursor's y.
    win::GetCursorPos(&at);
    if (x || y) {
        win::POINT origin{0, 0};
        win::ClientToScreen(hwnd_, &origin);
        if (x) at.x = origin.x + units_to_pixels(*x, scale_mode_);
        if (y) at.y = origin.y + units_to_pixels(*y, scale_mode_);
    }
    // Other bits are dropped, so a caller cannot change how the choice is returned.
    const win::UINT tpm = static_cast<win::UINT>(flags) & (win::TPM_RIGHTBUTTON | win::TPM_CENTERALIGN | win::TPM_RIGHTALIGN);
    win::UINT_PTR id = 0;
    if (win::GetMenuItemCount(popup) > 0)
        id = static_cast<win::UINT_PTR>(win::TrackPopupMenuEx(popup, tpm | win::TPM_RETURNCMD, at.x, at.y, hwnd_, nullptr));
    // The ids stay usable after this, since chosen holds the items themselves and not the native
    // menu.
    win::DestroyMenu(popup);
    if (id == 0 || id > chosen.size()) return;
    Menu& item = *chosen[id - 1];
    // The form may have gone, or the item been unloaded, while the menu was open.
    if (item.alive() && hwnd_) item.Click.raise();
}

}  // namespace vb
