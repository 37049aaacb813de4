/*
 * Gathers the control types of the pelisk library and this program's own PanelX in a single
 * function, which calls the static register_class of each in turn and keeps no state or result.
 */
#include "fintaro/startup/controles.h"

#include "fintaro/startup/PanelX.h"
#include "pelisk2012/buttons/USButton.h"
#include "pelisk2012/buttons/USCheckBox.h"
#include "pelisk2012/buttons/USOptionButton.h"
#include "pelisk2012/frame/USForm.h"
#include "pelisk2012/frame/USLabel.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "pelisk2012/imagecontrols/USAnimatedImage.h"
#include "pelisk2012/lists/USComboBox.h"
#include "pelisk2012/lists/USListBox.h"
#include "pelisk2012/smallcontrols/USCalendar.h"
#include "pelisk2012/systray/USSysTray.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "pelisk2012/toolbartree/USTreeView.h"

namespace fintaro {

// The list is written by hand: a further control type needs its header included above and its own
// call here. No call is guarded, so an exception from one would leave the types after it
// unregistered by this run.
void RegistrarControles() {
    pelisk::USForm::register_class();
    pelisk::USButton::register_class();
    pelisk::USCheckBox::register_class();
    pelisk::USOptionButton::register_class();
    pelisk::USLabel::register_class();
    pelisk::USComboBox::register_class();
    pelisk::USListBox::register_class();
    pelisk::USTextBox::register_class();
    // Registered apart from USTextBox, as each type has its own call.
    pelisk::USTextBoxEx::register_class();
    pelisk::USAnimatedImage::register_class();
    pelisk::USCalendar::register_class();
    pelisk::USSysTray::register_class();
    PanelX::register_class();
    pelisk::USFlexGrid::register_class();
    pelisk::USTreeView::register_class();
}

}  // namespace fintaro
