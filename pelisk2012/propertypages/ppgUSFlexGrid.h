#pragma once
// ppgUSFlexGrid: the options of a USFlexGrid (nineteen Boolean members and its caption) in the
// frame "Grid properties"; the frame "Columns" holds the column editor over
// HeaderFormatString, one column at a time. Every input marks the page changed, also while it
// loads.
//
// The editor never keeps a parsed copy of the columns: each action reads the definition string
// afresh from the grid and writes a whole new one back. Insert and Remove change the grid at
// once; edits of the shown column reach it on apply (SaveColumn), or before the editor steps
// to another column.

#include <string>
#include <vector>

#include "platform/com/event.h"
#include "platform/vb/property_page.h"

namespace pelisk {

class ppgUSFlexGrid : public vb::PropertyPage {
public:
    ppgUSFlexGrid();
    void Form_Load() override;
    void PropertyPage_Initialize() override;
    void PropertyPage_SelectionChanged() override;
    void PropertyPage_ApplyChanges() override;

    // The members in the order the page loads and writes them (Caption between the groups).
    static const std::vector<const char*>& first_members();
    static const std::vector<const char*>& second_members();

    // ---- the column editor ---------------------------------------------------------------
    // Loads column `index` of the grid's string into the editor; a negative index resets it.
    void ShowColumn(int index);
    // Writes the editor into the shown column. False (after telling the developer) when the
    // editor holds what the string cannot carry; nothing is written then.
    bool SaveColumn();
    // 0 insert (append the editor as a new column), 1 remove the shown column, 2 previous,
    // 3 next.
    void ButtonAction_Click(int Index);
    // The editor's eleven fields joined, with the input filter given.
    std::string ColumnString(const std::string& input_filter = {}) const;
    int current_index() const;
    int last_index() const;

private:
    // The grid being edited; null when nothing (or no grid) is selected.
    vb::Control* grid() const;
    // Tells what in the editor the string cannot carry; empty when all is well.
    std::string editor_problem() const;
    void set_indexes(int current, int last);
    std::vector<com::ScopedConnection> inputs_;
    // The shown column's inputs were edited since it was shown.
    bool column_edited_ = false;
};

}  // namespace pelisk
