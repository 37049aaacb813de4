/*
 * Keeps two process-wide registries, page factories by name and page names by control class, and
 * runs the pages built from them. A site makes its pages through the factories, hands them each
 * selection, applies the changed ones and finally terminates and unloads them. Pages report back
 * through their site pointer, which is set before loading and cleared before unloading. Desktop
 * file drops arrive through a window procedure placed in front of the page window's own, which
 * finds its page by window id.
 */
#include "platform/vb/property_page.h"

#include <map>
#include <unordered_map>

#include "platform/base/error.h"
#include "platform/user/clipboard.h"

namespace vb {

namespace {

// Built on the first call, so a registration made during static initialization finds the map ready
// whatever the order of the source files. std::less<> lets find take a string_view without making
// a string.
std::map<std::string, PropertyPageFactory, std::less<>>& page_registry() {
    static std::map<std::string, PropertyPageFactory, std::less<>> r;
    return r;
}

std::map<std::string, std::vector<std::string>, std::less<>>& control_pages() {
    static std::map<std::string, std::vector<std::string>, std::less<>> r;
    return r;
}

}  // namespace

void register_property_page(const std::string& name, PropertyPageFactory factory) {
    page_registry()[name] = std::move(factory);
}

com::Ref<PropertyPage> create_property_page(std::string_view name) {
    auto it = page_registry().find(name);
    if (it == page_registry().end()) return nullptr;
    return it->second();
}

void register_property_pages(const std::string& control_class, std::vector<std::string> pages) {
    control_pages()[control_class] = std::move(pages);
}

std::vector<std::string> property_pages_of(std::string_view control_class) {
    auto it = control_pages().find(control_class);
    return it == control_pages().end() ? std::vector<std::string>{} : it->second;
}

// ---- PropertyPage -----------------------------------------------------------------------

PropertyPage::PropertyPage() {
    BorderStyle(0);
    ShowInTaskBar(false);
}

PropertyPage::~PropertyPage() = default;

// Only a real move is reported: Changed(true) twice in a row notifies the site once.
void PropertyPage::Changed(bool v) {
    if (v == changed_) return;
    changed_ = v;
    if (site_) site_->page_changed(*this);
}

Control& PropertyPage::SelectedControls(int index) const {
    if (index < 0 || index >= SelectedCount())
        vb::raise(vb::ErrorNumber::SubscriptOutOfRange, "PropertyPage.SelectedControls");
    return *selected_[static_cast<std::size_t>(index)];
}

void PropertyPage::ImmediateChange() {
    if (site_) site_->page_immediate_change(*this);
}

// The new selection is stored before the event, so the handler already reads it through
// SelectedControls. It may be empty, and then SelectedControls(0) raises error 9.
void PropertyPage::set_selection(std::vector<com::Ref<Control>> sel) {
    selected_ = std::move(sel);
    PropertyPage_SelectionChanged();
}

void PropertyPage::raise_apply() { PropertyPage_ApplyChanges(); }

void PropertyPage::raise_initialize() {
    // The flag is set before the event, so a call made from inside the handler does not raise it
    // again.
    if (initialized_) return;
    initialized_ = true;
    PropertyPage_Initialize();
}

void PropertyPage::raise_terminate() {
    if (terminated_) return;
    terminated_ = true;
    PropertyPage_Terminate();
}

namespace {

struct DropTarget {
    PropertyPage* page;
    win::WNDPROC old;
};
std::unordered_map<std::uint32_t, DropTarget>& drop_targets() {
    static std::unordered_map<std::uint32_t, DropTarget> m;
    return m;
}

win::LRESULT drop_proc(win::HWND h, win::UINT msg, win::WPARAM w, win::LPARAM l) {
    auto it = drop_targets().find(h.id);
    if (it == drop_targets().end()) return win::DefWindowProc(h, msg, w, l);
    // A copy, because the erase below destroys the entry while t.old is still needed to pass
    // WM_NCDESTROY on.
    DropTarget t = it->second;
    if (msg == win::WM_NCDESTROY) drop_targets().erase(it);
    if (msg != win::WM_DROPFILES) return win::CallWindowProc(t.old, h, msg, w, l);
    // The names first: a control of the page that takes drops itself gets them, and the
    // block is gone after that.
    win::POINT p{};
    std::vector<std::string> names = dropped_file_names(win::HDROP{static_cast<std::uint32_t>(w)}, &p);
    // Holds the page alive should a drop handler release the other references to it.
    com::Ref<PropertyPage> keep(t.page);
    if (deliver_dropped_files(t.page, nullptr, w) || names.empty()) return 0;
    auto data = win::DataObject::from_files(std::move(names), true, p);
    keep->drop_files(*data, pixels_to_units(p.x, ScaleMode::Twips), pixels_to_units(p.y, ScaleMode::Twips));
    return 0;
}

}  // namespace

void PropertyPage::accept_desktop_drops() {
    // A second hooking would store drop_proc as its own predecessor, and CallWindowProc would then
    // recurse without end.
    if (!hWnd() || drop_targets().count(hWnd().id)) return;
    auto old = reinterpret_cast<win::WNDPROC>(win::GetWindowLong(hWnd(), win::GWL_WNDPROC));
    // Stored before the procedure is swapped: without an entry, drop_proc would send messages to
    // DefWindowProc instead of the page's own procedure.
    drop_targets()[hWnd().id] = DropTarget{this, old};
    win::SetWindowLong(hWnd(), win::GWL_WNDPROC, reinterpret_cast<win::LONG_PTR>(&drop_proc));
    win::DragAcceptFiles(hWnd(), win::TRUE);
}

void PropertyPage::drop_files(win::DataObject& data, float x, float y) {
    // Locals that only satisfy the event's reference parameters; what the handler writes to them
    // is dropped on return.
    std::int32_t effect = 1;
    std::int16_t button = 0, shift = 0;
    PropertyPage_OLEDragDrop(data, effect, button, shift, x, y);
}

// ---- PropertyPageSite -------------------------------------------------------------------

PropertyPageSite::PropertyPageSite(const std::vector<std::string>& page_names) {
    for (const auto& name : page_names) {
        com::Ref<PropertyPage> p = create_property_page(name);
        if (!p) vb::raise(vb::ErrorNumber::InvalidPropertyValue, "No property page named \"" + name + "\"", "PropertyPageSite");
        // Attached first so that code run by Load can already reach site(). The drop hook comes
        // after Load because it does nothing without a window.
        p->attach_site(this);
        p->Load();
        p->accept_desktop_drops();
        p->raise_initialize();
        // What Initialize presets is no edit: a page has nothing to apply before it has shown
        // a selection (and a page left Changed here would never tell the designer again).
        p->Changed(false);
        pages_.push_back(std::move(p));
    }
}

PropertyPageSite::~PropertyPageSite() { close(); }

void PropertyPageSite::select(std::vector<com::Ref<Control>> sel) {
    selection_ = std::move(sel);
    for (auto& p : pages_) p->set_selection(selection_);
}

bool PropertyPageSite::changed() const {
    for (auto& p : pages_)
        if (p->Changed()) return true;
    return false;
}

// With pages 0 and 2 of three changed, two ApplyChanges run but on_form_changed is called once,
// after both.
void PropertyPageSite::apply() {
    bool any = false;
    for (auto& p : pages_) {
        if (!p->Changed()) continue;
        p->Changed(false);
        p->raise_apply();
        any = true;
    }
    if (any && on_form_changed) on_form_changed();
}

void PropertyPageSite::close() {
    if (closed_) return;
    closed_ = true;
    // Every page gets Terminate while all are still loaded and attached; only then does the second
    // loop take them down.
    for (auto& p : pages_) p->raise_terminate();
    for (auto& p : pages_) {
        p->attach_site(nullptr);
        if (p->loaded()) p->Unload(UnloadMode::FormOwner);
    }
    pages_.clear();
}

}  // namespace vb
