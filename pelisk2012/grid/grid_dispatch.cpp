// The late-bound face of USFlexGrid. The application reaches a few members by their fixed
// identifiers (AddItem, WindowUpdate, CheckedCount, ClearEx ...); every other member is found
// by name and carries an identifier of this table's own, counted in interface order.
#include "pelisk2012/grid/USFlexGrid.h"
#include "platform/base/error.h"
#include "platform/com/dispatch.h"
#include "platform/data/recordset.h"

namespace pelisk {

namespace {

using T = USFlexGrid;
using com::Args;
using vb::Variant;

std::int32_t i32(const Variant& v) { return v.to_int32(); }
bool boolean(const Variant& v) { return v.to_bool(); }
std::string text(const Variant& v) { return v.to_string(); }
Variant color(std::uint32_t c) { return Variant(static_cast<std::int32_t>(c)); }
std::uint32_t color_of(const Variant& v) { return static_cast<std::uint32_t>(v.to_int32()); }

// A present optional argument, or its default.
template <class F, class D>
auto opt(const Args& a, std::size_t i, F convert, D fallback) -> decltype(convert(Variant())) {
    if (i >= a.size() || a[i].is_missing()) return fallback;
    return convert(a[i]);
}

template <class F>
com::Invoker call(F f) {
    return com::DispatchTable::bind<T>([f](T& g, Args& a) -> Variant { return f(g, a); });
}

// Identifiers of members the application does not name by number.
struct Ids {
    com::DispId next = 0x60031000;
    com::DispId operator()() { return next++; }
};

// A cell property: get (row, col) and let (row, col, value), both indexes optional on get.
template <class Get, class Let>
void cell_prop(com::DispatchTable& t, Ids& id, const char* name, Get get, Let let) {
    com::DispId d = id();
    t.get(name, d, call([get](T& g, Args& a) -> Variant { return get(g, opt(a, 0, i32, -1), opt(a, 1, i32, -1)); }));
    t.let(name, d, call([let](T& g, Args& a) -> Variant {
              const Variant& v = com::arg(a, a.size() - 1);
              let(g, a.size() > 1 ? opt(a, 0, i32, -1) : -1, a.size() > 2 ? opt(a, 1, i32, -1) : -1, v);
              return {};
          }));
}

// A row property: get (row) and let (row, value).
template <class Get, class Let>
void row_prop(com::DispatchTable& t, Ids& id, const char* name, Get get, Let let) {
    com::DispId d = id();
    t.get(name, d, call([get](T& g, Args& a) -> Variant { return get(g, opt(a, 0, i32, -1)); }));
    t.let(name, d, call([let](T& g, Args& a) -> Variant {
              let(g, a.size() > 1 ? opt(a, 0, i32, -1) : -1, com::arg(a, a.size() - 1));
              return {};
          }));
}

// A column property: get (col) and let (col, value).
template <class Get, class Let>
void col_prop(com::DispatchTable& t, Ids& id, const char* name, Get get, Let let) {
    com::DispId d = id();
    t.get(name, d, call([get](T& g, Args& a) -> Variant { return get(g, com::arg(a, 0).to_int32()); }));
    t.let(name, d, call([let](T& g, Args& a) -> Variant {
              let(g, com::arg(a, 0).to_int32(), com::arg(a, a.size() - 1));
              return {};
          }));
}

}  // namespace

const com::DispatchTable* USFlexGrid::dispatch_table() const {
    static const com::DispatchTable table = [] {
        com::DispatchTable t("USFlexGrid");
        Ids id;

        // Members the application calls by number.
        t.method("AddItem", 0x6003009E, call([](T& g, Args& a) -> Variant {
                     return g.AddItem(opt(a, 0, text, std::string()), opt(a, 1, i32, -1), opt(a, 2, boolean, false),
                                      opt(a, 3, boolean, false), opt(a, 4, boolean, false), opt(a, 5, boolean, true),
                                      opt(a, 6, i32, 0));
                 }));
        t.method("FillGridFromQuery", 0x6003009B, call([](T& g, Args& a) -> Variant {
                     const Variant& rs = com::arg(a, 0);
                     auto* r = rs.is_object() ? dynamic_cast<ado::Recordset*>(rs.to_object().get()) : nullptr;
                     if (!r) vb::raise(vb::ErrorNumber::TypeMismatch);
                     g.FillGridFromQuery(*r, opt(a, 1, boolean, true), opt(a, 2, boolean, true),
                                         opt(a, 3, boolean, false));
                     return {};
                 }));
        t.method("SelectAllRows", 0x60030098, call([](T& g, Args&) -> Variant {
                     g.SelectAllRows();
                     return {};
                 }));
        t.method("UnselectAllRows", 0x60030099, call([](T& g, Args&) -> Variant {
                     g.UnselectAllRows();
                     return {};
                 }));
        t.method("CheckedCount", 0x600300A5, call([](T& g, Args&) -> Variant { return g.CheckedCount(); }));
        t.method("ColumnsForceFit", 0x600300AA, call([](T& g, Args&) -> Variant {
                     g.ColumnsForceFit();
                     return {};
                 }));
        t.method("DeleteSelected", 0x600300B7, call([](T& g, Args&) -> Variant {
                     g.DeleteSelected();
                     return {};
                 }));
        t.method("RowColSet", 0x600300EA, call([](T& g, Args& a) -> Variant {
                     g.RowColSet(opt(a, 0, i32, -1), opt(a, 1, i32, -1));
                     return {};
                 }));
        t.method("UpdateCell", 0x6003010C,
                 call([](T& g, Args& a) -> Variant { return g.UpdateCell(opt(a, 0, boolean, false)); }));
        t.method("ClearEx", 0x60030136, call([](T& g, Args& a) -> Variant {
                     g.ClearEx(opt(a, 0, boolean, true));
                     return {};
                 }));
        t.method("WindowUpdate", 0x6003013F, call([](T& g, Args& a) -> Variant {
                     g.WindowUpdate(opt(a, 0, boolean, true));
                     return {};
                 }));

        // Methods by name.
        t.method("AddColumn", id(), call([](T& g, Args& a) -> Variant {
                     return g.AddColumn(opt(a, 0, text, std::string()), opt(a, 1, [](const Variant& v) { return v.to_single(); }, 500.0f),
                                        opt(a, 2, i32, 4), opt(a, 3, i32, 0), opt(a, 4, text, std::string()),
                                        opt(a, 5, text, std::string()), opt(a, 6, i32, 4), opt(a, 7, boolean, false),
                                        opt(a, 8, i32, 0), opt(a, 9, boolean, true), opt(a, 10, boolean, false));
                 }));
        t.method("Clear", id(), call([](T& g, Args&) -> Variant {
                     g.Clear();
                     return {};
                 }));
        t.method("ClearAll", id(), call([](T& g, Args&) -> Variant {
                     g.ClearAll();
                     return {};
                 }));
        t.method("Refresh", id(), call([](T& g, Args&) -> Variant {
                     g.Refresh();
                     return {};
                 }));
        t.method("RemoveRow", id(), call([](T& g, Args& a) -> Variant {
                     g.RemoveRow(opt(a, 0, i32, -1));
                     return {};
                 }));
        t.method("SetColumnWidthAutoSize", id(), call([](T& g, Args& a) -> Variant {
                     g.SetColumnWidthAutoSize(opt(a, 0, i32, -1));
                     return {};
                 }));
        t.method("Sort", id(), call([](T& g, Args& a) -> Variant {
                     g.Sort(opt(a, 0, i32, -1), opt(a, 1, i32, -1), opt(a, 2, i32, -1), opt(a, 3, i32, -1));
                     return {};
                 }));
        t.method("FindItem", id(), call([](T& g, Args& a) -> Variant {
                     return g.FindItem(opt(a, 0, text, std::string()), opt(a, 1, i32, -1), opt(a, 2, i32, 0),
                                       opt(a, 3, boolean, false), opt(a, 4, i32, 0));
                 }));
        t.method("FilterOn", id(), call([](T& g, Args& a) -> Variant {
                     g.FilterOn(opt(a, 0, text, std::string()), opt(a, 1, i32, 0), opt(a, 2, i32, 0),
                                opt(a, 3, boolean, false), opt(a, 4, i32, 0));
                     return {};
                 }));
        t.method("FilterOff", id(), call([](T& g, Args& a) -> Variant {
                     g.FilterOff(opt(a, 0, i32, 0));
                     return {};
                 }));
        t.method("ExportGridToCsv", id(), call([](T& g, Args& a) -> Variant {
                     g.ExportGridToCsv(opt(a, 0, text, std::string()), opt(a, 1, boolean, true),
                                       opt(a, 2, boolean, false), opt(a, 3, boolean, true));
                     return {};
                 }));
        t.method("ForceCellEdit", id(), call([](T& g, Args& a) -> Variant {
                     g.ForceCellEdit(opt(a, 0, i32, -1), opt(a, 1, i32, -1), opt(a, 2, boolean, false));
                     return {};
                 }));

        // Counts and positions.
        t.get("Rows", id(), call([](T& g, Args&) -> Variant { return g.Rows(); }));
        t.get("ListCount", id(), call([](T& g, Args&) -> Variant { return g.ListCount(); }));
        t.get("Cols", id(), call([](T& g, Args&) -> Variant { return g.Cols(); }));
        t.property<T>("Row", id(), [](T& g) { return Variant(g.Row()); }, [](T& g, const Variant& v) { g.Row(i32(v)); });
        t.property<T>("Col", id(), [](T& g) { return Variant(g.Col()); }, [](T& g, const Variant& v) { g.Col(i32(v)); });
        t.property<T>("Redraw", id(), [](T& g) { return Variant(g.Redraw()); },
                      [](T& g, const Variant& v) { g.Redraw(boolean(v)); });
        t.property<T>("HeaderFormatString", id(), [](T& g) { return Variant(g.HeaderFormatString()); },
                      [](T& g, const Variant& v) { g.HeaderFormatString(text(v)); });
        t.property<T>("Caption", id(), [](T& g) { return Variant(g.Caption()); },
                      [](T& g, const Variant& v) { g.Caption(text(v)); });
        t.property<T>("MultiSelect", id(), [](T& g) { return Variant(g.MultiSelect()); },
                      [](T& g, const Variant& v) { g.MultiSelect(i32(v)); });
        t.property<T>("TotalLineShow", id(), [](T& g) { return Variant(g.TotalLineShow()); },
                      [](T& g, const Variant& v) { g.TotalLineShow(boolean(v)); });
        t.get("SelectedCount", id(), call([](T& g, Args&) -> Variant { return g.SelectedCount(); }));
        t.get("CellsChanged", id(), call([](T& g, Args&) -> Variant { return g.CellsChanged(); }));
        t.get("EditPending", id(), call([](T& g, Args&) -> Variant { return g.EditPending(); }));

        // Rows.
        row_prop(t, id, "RowData", [](T& g, std::int32_t r) { return Variant(g.RowData(r)); },
                 [](T& g, std::int32_t r, const Variant& v) { g.RowData(r, i32(v)); });
        row_prop(t, id, "RowTag", [](T& g, std::int32_t r) { return Variant(g.RowTag(r)); },
                 [](T& g, std::int32_t r, const Variant& v) { g.RowTag(r, text(v)); });
        row_prop(t, id, "RowChecked", [](T& g, std::int32_t r) { return Variant(g.RowChecked(r)); },
                 [](T& g, std::int32_t r, const Variant& v) { g.RowChecked(r, boolean(v)); });
        row_prop(t, id, "RowSelected", [](T& g, std::int32_t r) { return Variant(g.RowSelected(r)); },
                 [](T& g, std::int32_t r, const Variant& v) { g.RowSelected(r, boolean(v)); });
        row_prop(t, id, "RowLocked", [](T& g, std::int32_t r) { return Variant(g.RowLocked(r)); },
                 [](T& g, std::int32_t r, const Variant& v) { g.RowLocked(r, boolean(v)); });
        row_prop(t, id, "RowVisible", [](T& g, std::int32_t r) { return Variant(g.RowVisible(r)); },
                 [](T& g, std::int32_t r, const Variant& v) { g.RowVisible(r, boolean(v)); });

        // Cells.
        cell_prop(t, id, "CellText", [](T& g, std::int32_t r, std::int32_t c) { return Variant(g.CellText(r, c)); },
                  [](T& g, std::int32_t r, std::int32_t c, const Variant& v) { g.CellText(r, c, text(v)); });
        cell_prop(t, id, "CellValue", [](T& g, std::int32_t r, std::int32_t c) { return g.CellValue(r, c); },
                  [](T& g, std::int32_t r, std::int32_t c, const Variant& v) { g.CellValue(r, c, v); });
        cell_prop(t, id, "CellChecked", [](T& g, std::int32_t r, std::int32_t c) { return Variant(g.CellChecked(r, c)); },
                  [](T& g, std::int32_t r, std::int32_t c, const Variant& v) { g.CellChecked(r, c, boolean(v)); });
        cell_prop(t, id, "CellForeColor", [](T& g, std::int32_t r, std::int32_t c) { return color(g.CellForeColor(r, c)); },
                  [](T& g, std::int32_t r, std::int32_t c, const Variant& v) { g.CellForeColor(r, c, color_of(v)); });
        cell_prop(t, id, "CellBackColor", [](T& g, std::int32_t r, std::int32_t c) { return color(g.CellBackColor(r, c)); },
                  [](T& g, std::int32_t r, std::int32_t c, const Variant& v) { g.CellBackColor(r, c, color_of(v)); });
        cell_prop(t, id, "CellFontBold", [](T& g, std::int32_t r, std::int32_t c) { return Variant(g.CellFontBold(r, c)); },
                  [](T& g, std::int32_t r, std::int32_t c, const Variant& v) { g.CellFontBold(r, c, boolean(v)); });
        cell_prop(t, id, "CellTag", [](T& g, std::int32_t r, std::int32_t c) { return Variant(g.CellTag(r, c)); },
                  [](T& g, std::int32_t r, std::int32_t c, const Variant& v) { g.CellTag(r, c, text(v)); });

        // Columns.
        col_prop(t, id, "ColWidth", [](T& g, std::int32_t c) { return Variant(g.ColWidth(c)); },
                 [](T& g, std::int32_t c, const Variant& v) { g.ColWidth(c, v.to_single()); });
        col_prop(t, id, "ColVisible", [](T& g, std::int32_t c) { return Variant(g.ColVisible(c)); },
                 [](T& g, std::int32_t c, const Variant& v) { g.ColVisible(c, boolean(v)); });
        col_prop(t, id, "ColHeading", [](T& g, std::int32_t c) { return Variant(g.ColHeading(c)); },
                 [](T& g, std::int32_t c, const Variant& v) { g.ColHeading(c, text(v)); });
        col_prop(t, id, "ColTag", [](T& g, std::int32_t c) { return Variant(g.ColTag(c)); },
                 [](T& g, std::int32_t c, const Variant& v) { g.ColTag(c, text(v)); });
        col_prop(t, id, "ColLocked", [](T& g, std::int32_t c) { return Variant(g.ColLocked(c)); },
                 [](T& g, std::int32_t c, const Variant& v) { g.ColLocked(c, boolean(v)); });
        col_prop(t, id, "ColType", [](T& g, std::int32_t c) { return Variant(g.ColType(c)); },
                 [](T& g, std::int32_t c, const Variant& v) { g.ColType(c, i32(v)); });
        t.get("TotalColumns", id(), call([](T& g, Args& a) -> Variant { return g.TotalColumns(com::arg(a, 0).to_int32()); }));

        vb::add_extender_members(t);
        return t;
    }();
    return &table;
}

}  // namespace pelisk
