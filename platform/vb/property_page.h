#pragma once
// vb::PropertyPage: a page of a control's properties, shown by a designer. Its layout is a
// form file compiled into the library (Form::form_text); the page runs its own code (user
// mode) while the controls it edits are in design mode.
//
// vb::PropertyPageSite: what the designer gives its pages: the selected controls, the
// SelectionChanged / ApplyChanges / Terminate cycle, and the notices that enable Apply and mark
// the edited form changed.
//
// Controls name their pages by class: register_property_pages("USButton", {"ppgButton"}).

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/vb/form.h"

namespace vb {

class PropertyPageSite;

class PropertyPage : public Form {
public:
    PropertyPage();
    ~PropertyPage() override;

    // ---- the page's events ------------------------------------------------------------------
    // Once, when the page has its controls (after Form_Load, where pages connect their
    // handlers): a page fills and presets its inputs here.
    virtual void PropertyPage_Initialize() {}
    virtual void PropertyPage_SelectionChanged() {}
    virtual void PropertyPage_ApplyChanges() {}
    virtual void PropertyPage_Paint() {}
    virtual void PropertyPage_Terminate() {}
    // Files dropped on the page.
    virtual void PropertyPage_OLEDragDrop(win::DataObject& Data, std::int32_t& Effect, std::int16_t& Button,
                                          std::int16_t& Shift, float& X, float& Y) {
        (void)Data, (void)Effect, (void)Button, (void)Shift, (void)X, (void)Y;
    }

    // ---- members ----------------------------------------------------------------------------
    // Setting Changed tells the site (which enables Apply) whenever the value moves.
    bool Changed() const { return changed_; }
    void Changed(bool v);
    // The selected controls: SelectedControls(0) is the first; error 9 outside.
    int SelectedCount() const { return static_cast<int>(selected_.size()); }
    Control& SelectedControls(int index) const;
    const std::vector<com::Ref<Control>>& selected() const { return selected_; }
    PropertyPageSite* site() const { return site_; }
    // An edit the page wrote into the control at once (not at apply): the site marks the
    // edited form changed, since several controls send no change notice of their own.
    void ImmediateChange();

    // ---- driven by the site -----------------------------------------------------------------
    void attach_site(PropertyPageSite* site) { site_ = site; }
    // Raises PropertyPage_Initialize once; the site does it right after loading the page.
    void raise_initialize();
    void set_selection(std::vector<com::Ref<Control>> sel);
    void raise_apply();
    void raise_terminate();
    // Hands files dropped on the page to PropertyPage_OLEDragDrop (position in twips).
    void drop_files(win::DataObject& data, float x = 0, float y = 0);
    // Files dropped from the desktop on the page's surface, or on a control of it that takes
    // none itself, reach PropertyPage_OLEDragDrop (the site does this for its pages).
    void accept_desktop_drops();
    bool terminated() const { return terminated_; }

protected:
    // The form's Initialize comes before its controls exist; the page's comes after (above).
    void Form_Initialize() final {}
    void Form_Paint() final { PropertyPage_Paint(); }

private:
    PropertyPageSite* site_ = nullptr;
    std::vector<com::Ref<Control>> selected_;
    bool changed_ = false;
    bool initialized_ = false;
    bool terminated_ = false;
};

// Page classes by name, and the pages each control class lists.
using PropertyPageFactory = std::function<com::Ref<PropertyPage>()>;
void register_property_page(const std::string& name, PropertyPageFactory factory);
// nullptr for a name no page was registered under.
com::Ref<PropertyPage> create_property_page(std::string_view name);
void register_property_pages(const std::string& control_class, std::vector<std::string> pages);
std::vector<std::string> property_pages_of(std::string_view control_class);

class PropertyPageSite {
public:
    // Makes and loads the pages (hidden); `parent`, when given, takes their windows as
    // children at (x, y) pixels.
    explicit PropertyPageSite(const std::vector<std::string>& page_names);
    ~PropertyPageSite();
    PropertyPageSite(const PropertyPageSite&) = delete;
    PropertyPageSite& operator=(const PropertyPageSite&) = delete;

    int page_count() const { return static_cast<int>(pages_.size()); }
    PropertyPage& page(int index) const { return *pages_.at(static_cast<std::size_t>(index)); }
    // Raises SelectionChanged on every page (the pages load from the first control).
    void select(std::vector<com::Ref<Control>> sel);
    const std::vector<com::Ref<Control>>& selection() const { return selection_; }
    // Any page Changed: the designer's Apply is enabled.
    bool changed() const;
    // ApplyChanges on each page that is Changed. Changed is cleared before the event, so a page
    // that cannot apply everything sets it again and keeps Apply on.
    void apply();
    // Terminate on every page, then unloads them. OK is apply() then close().
    void close();
    void ok() {
        apply();
        close();
    }

    // Apply's state may have moved.
    std::function<void()> on_changed_state;
    // The edited form has changed (an apply, or an edit a page wrote at once).
    std::function<void()> on_form_changed;

    // From the pages.
    void page_changed(PropertyPage&) {
        if (on_changed_state) on_changed_state();
    }
    void page_immediate_change(PropertyPage&) {
        if (on_form_changed) on_form_changed();
    }

private:
    std::vector<com::Ref<PropertyPage>> pages_;
    std::vector<com::Ref<Control>> selection_;
    bool closed_ = false;
};

}  // namespace vb
