#pragma once
// Laying a template out over rows: bands placed page by page (page header and column header
// at the top of each page, the page footer at its bottom, groups opened and closed as their
// keys change, the summary after the last row). The layout is two passes: the first places
// every band and works out sums and counts, the second (`Document::text`) fills in the page
// number and the page count once the number of pages is known.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/variant.h"
#include "platform/chart/chart.h"
#include "platform/report/template.h"

namespace ado {
class Recordset;
}

namespace report {

// The rows a report runs over: column names and values, as the query gave them.
struct Rows {
    std::vector<std::string> columns;
    std::vector<std::vector<vb::Variant>> values;
    // -1 when there is no such column (names without regard to case).
    int column(std::string_view name) const;
};
// Every row of an open recordset, from its first.
Rows rows_from_recordset(ado::Recordset& rs);

// One placed object, in millimetres from the page's top-left corner.
struct Item {
    ObjectKind kind = ObjectKind::Text;
    double x = 0, y = 0, w = 0, h = 0;
    std::string text;  // texts: "\x01" stands for the page number, "\x02" for the page count
    std::string face;
    double size = 9;
    bool bold = false, italic = false;
    Align align = Align::Left;
    Rgb color = 0;
    double width = 0.2;
    Rgb fill = -1;
    std::string file;  // pictures
    std::string name;  // the template object's name
    std::shared_ptr<const chart::Chart> chart;  // charts: the bars, drawn into the item's box
};

struct Page {
    std::vector<Item> items;
};

struct Document {
    double page_width = 210, page_height = 297;
    std::string template_file;  // where the page size came from, for messages
    int page_line = 0;
    std::string title;
    std::vector<Page> pages;
    // An item's text with the page number (1-based) and the page count filled in.
    std::string text(const Item& item, std::size_t page_index) const;
};

struct LayoutOptions {
    // The date and time that [DATE] and [TIME] show (serial days); 0 takes the clock's.
    double now = 0;
};

// Lays `tpl` out over `rows`. Raises vb::Error naming the template file, the object and the
// column when a text, sum, sign colour or group key reads a column the rows do not have.
Document lay_out(const Template& tpl, const Rows& rows, const LayoutOptions& options = {});

}  // namespace report
