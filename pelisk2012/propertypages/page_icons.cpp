/*
 * Finds an icon in the library's resources, decodes it and puts it on a button. A missing name and
 * bytes refused with vb::Error both end as an empty picture.
 */
#include "pelisk2012/propertypages/page_icons.h"

#include "pelisk2012/propertypages/picture_loader.h"
#include "pelisk2012/resources/resources.h"
#include "platform/base/error.h"

namespace pelisk {

com::Ref<com::Picture> page_icon(std::string_view name) {
    auto bytes = resources::find("PPGICON", name);
    if (bytes.empty()) return com::make_ref<com::Picture>();
    register_page_picture_readers();
    try {
        return com::Picture::from_bytes(vb::ByteArray(bytes.begin(), bytes.end()));
    } catch (const vb::Error&) {
        return com::make_ref<com::Picture>();
    }
}

void set_button_icon(vb::CommandButton& button, std::string_view name) {
    // A command button shows its picture only in the graphical style, 1.
    button.Style(1);
    button.Picture(page_icon(name));
}

}  // namespace pelisk
