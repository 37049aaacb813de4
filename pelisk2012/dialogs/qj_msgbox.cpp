// QJ.USMsgBox and QJ.USMsgBoxEx: a fresh box per call, so that a box opened while another
// waits (from a timer, say) answers its own caller.
#include "pelisk2012/dialogs/qj_msgbox.h"

#include "pelisk2012/dialogs/frmMsg.h"
#include "pelisk2012/foundation/guarded.h"
#include "pelisk2012/foundation/qj.h"
#include "platform/user/user.h"

namespace pelisk {

namespace {

std::int32_t show_box(std::string_view Prompt, USMsgBoxArgs& Args, bool markup) {
    std::int32_t answer = 0;
    step([&] {
        // The plain label reads "&&" as one "&"; the mark-up label draws the text as given.
        std::string prompt(Prompt);
        if (!(markup && prompt.find('<') != std::string::npos)) {
            std::string doubled;
            for (char c : prompt) {
                doubled += c;
                if (c == '&') doubled += '&';
            }
            prompt = std::move(doubled);
        }
        auto form = com::make_ref<frmMsg>(markup);
        answer = form->ShowBox(prompt, Args);
    });
    step([] { win::DoEvents(); });
    return answer;
}

// Loaded with the library: the boxes are there before the first call.
const bool registered = [] {
    register_message_boxes();
    return true;
}();

}  // namespace

void register_message_boxes() { register_message_box(show_box); }

}  // namespace pelisk
