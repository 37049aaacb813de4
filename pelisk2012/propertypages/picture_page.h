#pragma once
// The picture pages: ppgButton and ppgGroupBox (the 32-bpp picture of a USButton or a
// USGroupBox), ppgPictureLCD1 and ppgPictureLCD2 (the first and second picture of a
// USPictureLCD). A picture is loaded into the preview from a file, the clipboard or a drop,
// or cleared; applying writes it to the control as PNG bytes through Picture32Dib, or
// removes it with ClearPicture32Dib.

#include <cstdint>
#include <string>

#include "platform/com/event.h"
#include "platform/vb/property_page.h"

namespace pelisk {

class PicturePage : public vb::PropertyPage {
public:
    // `index` -1: the members take no index (button, group box); 0 or 1: the LCD's picture.
    PicturePage(std::string name, std::string caption, int index);
    void Form_Load() override;
    void PropertyPage_SelectionChanged() override;
    void PropertyPage_ApplyChanges() override;
    void PropertyPage_OLEDragDrop(win::DataObject& Data, std::int32_t& Effect, std::int16_t& Button,
                                  std::int16_t& Shift, float& X, float& Y) override;

    void cmdBrowse_Click();
    void cmdClipBoard_Click();
    void Command1_Click();
    bool picture_cleared() const { return m_bPictureCleared; }

private:
    void ApplyPicture();
    com::Args index_args() const;
    std::string text_;
    int index_;
    bool m_bPictureCleared = false;
    com::ScopedConnection browse_, clipboard_, clear_;
};

class ppgButton : public PicturePage {
public:
    ppgButton() : PicturePage("ppgButton", "Picture", -1) {}
};
class ppgGroupBox : public PicturePage {
public:
    ppgGroupBox() : PicturePage("ppgGroupBox", "Picture", -1) {}
};
class ppgPictureLCD1 : public PicturePage {
public:
    ppgPictureLCD1() : PicturePage("ppgPictureLCD1", "First Picture", 0) {}
};
class ppgPictureLCD2 : public PicturePage {
public:
    ppgPictureLCD2() : PicturePage("ppgPictureLCD2", "Second Picture", 1) {}
};

}  // namespace pelisk
