#pragma once
// ppgUSFlexGrid: the options of a USFlexGrid (nineteen Boolean members and its caption) in the
// frame "Grid properties"; the frame "Columns" holds the column editor over
// HeaderFormatString. Every input marks the page changed, also while it loads.

#include <vector>

#include "platform/com/event.h"
#include "platform/vb/property_page.h"

namespace pelisk {

class ppgUSFlexGrid : public vb::PropertyPage {
public:
    ppgUSFlexGrid();
    void Form_Load() override;
    void PropertyPage_SelectionChanged() override;
    void PropertyPage_ApplyChanges() override;

    // The members in the order the page loads and writes them (Caption between the groups).
    static const std::vector<const char*>& first_members();
    static const std::vector<const char*>& second_members();

private:
    std::vector<com::ScopedConnection> inputs_;
};

}  // namespace pelisk
