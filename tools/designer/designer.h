#pragma once
// The form designer: a form file loaded in design mode, controls selected by clicks (Ctrl
// adds), F4 or a double click opening a modeless dialog with a tab per property page of the
// selected control and OK, Cancel and Apply; Ctrl+S saves through WriteProperties, closing
// with unsaved changes asks first.

#include <memory>
#include <string>
#include <vector>

#include "platform/com/event.h"
#include "platform/vb/form.h"
#include "platform/vb/property_page.h"

namespace designer {

// Makes every library control and its pages known.
void register_library();

class PagesDialog;

class Designer {
public:
    explicit Designer(std::string path);
    ~Designer();
    Designer(const Designer&) = delete;
    Designer& operator=(const Designer&) = delete;

    // Loads the form (design mode) and shows it.
    void open();
    vb::Form& form() { return *form_; }
    const std::string& path() const { return path_; }

    // Selection by the control's name (index for an array element); `add` keeps the
    // selection and adds to it (Ctrl). An open dialog follows the selection.
    void select(vb::Control* c, bool add = false);
    const std::vector<com::Ref<vb::Control>>& selection() const { return selection_; }
    // F4: the pages of the first selected control; false when it lists none.
    bool open_pages();
    PagesDialog* dialog() { return dialog_.get(); }
    void close_pages();

    bool changed() const { return changed_; }
    // The form has changed; the selection marks follow what moved or resized.
    void mark_changed();
    // The small squares at the corners and edge middles of each selected control (the first
    // selected solid, the others hollow); they let the mouse through.
    const std::vector<win::HWND>& selection_marks() const { return marks_; }
    void save();
    // Closing: with unsaved changes asks "Yes" save, "No" leave, "Cancel" stay. True when the
    // designer may close.
    bool query_close();
    // Saves; a failure is shown in a message box (false).
    bool save_or_tell();

    // Window messages of the form and its controls (the subclass routes them here).
    bool handle(win::HWND hwnd, win::UINT msg, win::WPARAM w, win::LPARAM l);

private:
    void watch_controls();
    void subclass_tree(win::HWND h);
    vb::Control* control_of(win::HWND h, win::POINT screen) const;
    void show_selection();
    void show_marks();
    void drop_marks();

    std::string path_;
    com::Ref<vb::Form> form_;
    std::vector<com::Ref<vb::Control>> selection_;
    std::unique_ptr<PagesDialog> dialog_;
    std::vector<com::ScopedConnection> notices_;
    std::vector<win::HWND> marks_;
    bool changed_ = false;
};

// The dialog: a tab button per page, the pages, OK, Cancel and Apply (enabled while a page is
// Changed).
class PagesDialog {
public:
    PagesDialog(Designer& designer, const std::vector<std::string>& pages, const std::string& title);
    ~PagesDialog();
    vb::PropertyPageSite& site() { return *site_; }
    vb::Form& window() { return *window_; }
    int shown_page() const { return shown_; }
    void show_page(int index);
    bool apply_enabled() const;
    void Apply();
    void OK();
    void Cancel();
    bool closed() const { return closed_; }

private:
    void close();
    Designer& designer_;
    std::unique_ptr<vb::PropertyPageSite> site_;
    com::Ref<vb::Form> window_;
    std::vector<com::ScopedConnection> clicks_;
    int shown_ = -1;
    bool closed_ = false;
};

}  // namespace designer
