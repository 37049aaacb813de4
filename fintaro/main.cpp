// fintaro: the finance manager. Main takes one of the three roads of the command line; the
// program runs while a form is loaded.
#include "fintaro/startup/modGlobal.h"
#include "pelisk2012/buttons/USButton.h"
#include "pelisk2012/buttons/USCheckBox.h"
#include "pelisk2012/buttons/USOptionButton.h"
#include "pelisk2012/frame/USForm.h"
#include "pelisk2012/frame/USLabel.h"
#include "pelisk2012/lists/USComboBox.h"
#include "pelisk2012/lists/USListBox.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "fintaro/startup/PanelX.h"
#include "platform/vb/form.h"
#include "platform/vb/runtime.h"

int main(int argc, char** argv) {
    vb::App().Title = fintaro::NomeProduto;
    vb::App().Major = 1;
    vb::App().Minor = 0;
    vb::App().Revision = 0;
    vb::start_program(argc, argv);
    pelisk::USForm::register_class();
    pelisk::USButton::register_class();
    pelisk::USCheckBox::register_class();
    pelisk::USOptionButton::register_class();
    pelisk::USLabel::register_class();
    pelisk::USComboBox::register_class();
    pelisk::USListBox::register_class();
    pelisk::USTextBox::register_class();
    pelisk::USTextBoxEx::register_class();
    fintaro::PanelX::register_class();
    fintaro::Main();
    // The program runs while a form is loaded.
    while (vb::DoEvents() > 0) win::WaitMessage();
    return 0;
}
