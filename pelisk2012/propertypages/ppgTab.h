#pragma once
// ppgTab: the "General" page of a USTab. The tab count, style, heights, focus rectangle and
// the size and alignment of tab pictures, and for the control's active tab its caption,
// enabled state and picture. "<" and ">" switch the control's own active tab and load the
// page from it.
//
// Tab style, picture size and alignment go to the control when picked, a tab's picture when
// inserted or removed; the rest on apply. Edits not yet applied are applied before another
// tab shows, so that switching tabs never loses them.

#include "platform/com/event.h"
#include "platform/com/picture.h"
#include "platform/vb/property_page.h"

namespace pelisk {

class ppgTab : public vb::PropertyPage {
public:
    ppgTab();
    void Form_Load() override;
    void PropertyPage_SelectionChanged() override;
    void PropertyPage_ApplyChanges() override;

    void cmdNext_Click();
    void cmdPrevious_Click();
    void cmdAssignPic_Click();
    void cmdRemovePic_Click();

    // The picture drawn over a solid rectangle of `mask_color` (an OLE colour) of the
    // picture's own size: an opaque bitmap whose transparent pixels have the mask colour.
    static com::Ref<com::Picture> Flatten(const com::Picture& picture, std::uint32_t mask_color);

private:
    void LoadProperties();
    void SaveGeneralProperties();
    void SaveTabProperties();
    bool ValidateInput();
    void PositionPreview();
    void Navigate(int by);
    // A field edited by the developer (not while the page fills itself).
    void edited();
    void picked(const char* member, const char* combo);

    bool m_bLoading = false;
    std::vector<com::ScopedConnection> connections_;
};

}  // namespace pelisk
