/*
 * Fills the two tables through which property pages are found: one leads from a page name to a
 * function that makes the page, the other from a control class name to the names of its pages. The
 * names are the sole link between the two, so a name listed for a control must be spelled as it
 * was registered. The preview's image class and the picture readers are set up first.
 */
#include "pelisk2012/propertypages/property_pages.h"

#include "pelisk2012/imagecontrols/USAlphaImage.h"
#include "pelisk2012/propertypages/picture_loader.h"
#include "pelisk2012/propertypages/picture_page.h"
#include "pelisk2012/propertypages/ppgAlphaImage.h"
#include "pelisk2012/propertypages/ppgImageList.h"
#include "pelisk2012/propertypages/ppgLabel.h"
#include "pelisk2012/propertypages/ppgTab.h"
#include "pelisk2012/propertypages/ppgToolbar.h"
#include "pelisk2012/propertypages/ppgUSFlexGrid.h"
#include "platform/vb/property_page.h"

namespace pelisk {

namespace {

// Registers T under the given name. The function stored makes a new T on each call, so page sites
// do not share a page.
template <class T>
void page(const char* name) {
    vb::register_property_page(name, [] { return com::Ref<vb::PropertyPage>(com::make_ref<T>()); });
}

}  // namespace

void register_property_pages() {
    // The preview of the picture pages, and the pictures the pages load.
    USAlphaImage::register_class();
    register_page_picture_readers();
    page<ppgLabel>("ppgLabel");
    page<ppgButton>("ppgButton");
    page<ppgGroupBox>("ppgGroupBox");
    page<ppgPictureLCD1>("ppgPictureLCD1");
    page<ppgPictureLCD2>("ppgPictureLCD2");
    page<ppgAlphaImage>("ppgAlphaImage");
    page<ppgUSFlexGrid>("ppgUSFlexGrid");
    page<ppgImageList>("ppgImageList");
    page<ppgTab>("ppgTab");
    page<ppgToolbar>("ppgToolbar");
    vb::register_property_pages("USLabel", {"ppgLabel"});
    vb::register_property_pages("USButton", {"ppgButton"});
    vb::register_property_pages("USGroupBox", {"ppgGroupBox"});
    vb::register_property_pages("USFlexGrid", {"ppgUSFlexGrid"});
    vb::register_property_pages("USAlphaImage", {"ppgAlphaImage"});
    // The order of the list is the order in which the pages are reported for the control.
    vb::register_property_pages("USPictureLCD", {"ppgPictureLCD1", "ppgPictureLCD2"});
    vb::register_property_pages("USImageList", {"ppgImageList"});
    vb::register_property_pages("USTab", {"ppgTab"});
    vb::register_property_pages("USToolBar", {"ppgToolbar"});
}

}  // namespace pelisk
