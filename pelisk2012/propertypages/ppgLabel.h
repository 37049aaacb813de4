#pragma once
// ppgLabel: the caption of a USLabel in a large multi-line box, so that long captions with
// mark-up and line breaks are comfortable to type.

#include "platform/com/event.h"
#include "platform/vb/property_page.h"

namespace pelisk {

class ppgLabel : public vb::PropertyPage {
public:
    ppgLabel();
    void Form_Load() override;
    void PropertyPage_SelectionChanged() override;
    void PropertyPage_ApplyChanges() override;

private:
    com::ScopedConnection change_;
};

}  // namespace pelisk
