#pragma once
// What the picture pages share: the picture area (the frame Shape1 with the preview
// USAlphaImage1 kept centred in it), the open-image dialog, the clipboard picture test and
// file list, the full names of dropped files, and the fitting of the preview into its frame.

#include <functional>
#include <string>
#include <vector>

#include "platform/user/clipboard_data_object.h"
#include "platform/vb/property_page.h"

namespace pelisk {

class USAlphaImage;

// The picture area's lines of a page's form text (Shape1 and USAlphaImage1).
extern const char* const picture_area_layout;

// The form-text block of one of the source buttons beside the picture area (left 3000, 1605 x
// 480 twips, Verdana 8.25 pt).
std::string source_button_layout(const char* name, const char* caption, int top, int tab_index, bool bold = false);

// The preview of a page with the picture area.
USAlphaImage& page_preview(vb::PropertyPage& page);

// The chosen path, or an empty text when cancelled.
std::string ShowOpenImageDialog(vb::PropertyPage& page);
// True when the clipboard offers a bitmap, a DIB or a metafile.
bool clipboard_has_picture();
// The clipboard's file list (positions from 0 here); its count, 0 when none.
int GetClipboardFileNames(std::vector<std::string>& names);
// The drop data's file list in full names (our drops already carry them; a drop whose
// CF_HDROP block holds wide names gives its list again from that block).
void RestoreDroppedFileNames(win::DataObject& data);
// Centres the preview in Shape1, shrunk to fit inside it less 2 pixels.
void FitPreview(vb::PropertyPage& page);
// The preview's size in pixels: the wanted icon size of its loads.
void preview_icon_size(vb::PropertyPage& page, std::int32_t& cx, std::int32_t& cy);

}  // namespace pelisk
