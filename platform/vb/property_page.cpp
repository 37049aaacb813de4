#include "platform/vb/property_page.h"

#include <map>

#include "platform/base/error.h"

namespace vb {

namespace {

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

void PropertyPage::set_selection(std::vector<com::Ref<Control>> sel) {
    selected_ = std::move(sel);
    PropertyPage_SelectionChanged();
}

void PropertyPage::raise_apply() { PropertyPage_ApplyChanges(); }

void PropertyPage::raise_terminate() {
    if (terminated_) return;
    terminated_ = true;
    PropertyPage_Terminate();
}

void PropertyPage::drop_files(win::DataObject& data, float x, float y) {
    std::int32_t effect = 1;
    std::int16_t button = 0, shift = 0;
    PropertyPage_OLEDragDrop(data, effect, button, shift, x, y);
}

// ---- PropertyPageSite -------------------------------------------------------------------

PropertyPageSite::PropertyPageSite(const std::vector<std::string>& page_names) {
    for (const auto& name : page_names) {
        com::Ref<PropertyPage> p = create_property_page(name);
        if (!p) vb::raise(380, "No property page named \"" + name + "\"", "PropertyPageSite");
        p->attach_site(this);
        p->Load();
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

void PropertyPageSite::apply() {
    bool any = false;
    for (auto& p : pages_) {
        if (!p->Changed()) continue;
        p->raise_apply();
        p->Changed(false);
        any = true;
    }
    if (any && on_form_changed) on_form_changed();
}

void PropertyPageSite::close() {
    if (closed_) return;
    closed_ = true;
    for (auto& p : pages_) p->raise_terminate();
    for (auto& p : pages_) {
        p->attach_site(nullptr);
        if (p->loaded()) p->Unload(UnloadMode::FormOwner);
    }
    pages_.clear();
}

}  // namespace vb
