#pragma once
// ppgAlphaImage: the image of a USAlphaImage. The preview keeps the source's own bytes; a line
// describes the loaded image, or, for an icon or cursor with entries, a list picks the entry
// the control shall show. Applying hands the bytes and the entry to the control's SetStream,
// or calls its ClearImage.

#include <cstdint>
#include <string>

#include "platform/com/event.h"
#include "platform/vb/property_page.h"

namespace pelisk {

class ppgAlphaImage : public vb::PropertyPage {
public:
    ppgAlphaImage();
    void Form_Load() override;
    void PropertyPage_SelectionChanged() override;
    void PropertyPage_ApplyChanges() override;
    void PropertyPage_OLEDragDrop(win::DataObject& Data, std::int32_t& Effect, std::int16_t& Button,
                                  std::int16_t& Shift, float& X, float& Y) override;

    void cmdBrowse_Click();
    void cmdClipBoard_Click();
    void Command1_Click();
    void cboIcon_Click();

    // The text of an icon entry in the list and the format line of an image.
    static std::string entry_text(std::int32_t width, std::int32_t height, std::int32_t depth, std::int32_t colors);
    static std::string format_line(std::int32_t width, std::int32_t height, int image_type, int alpha);

private:
    void ResetPreview();
    bool ShowImageFormat();
    void GetSelectedIconSize(std::int32_t& width, std::int32_t& height, std::int32_t& depth);
    // Loads a file at the wanted icon size, then lists its entries or fits the preview.
    void load_file(const std::string& path);
    com::Ref<vb::Control> m_SelectedControl;
    com::ScopedConnection browse_, clipboard_, clear_, icon_;
};

}  // namespace pelisk
