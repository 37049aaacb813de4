// The late-bound face of USFlexGrid: every public member by name, the ones the application
// reaches by number (AddItem, WindowUpdate, CheckedCount, ClearEx, the cell members ...) at
// their fixed identifiers, every other one at an identifier of this table's own, counted in
// interface order (methods from 0x60031000, properties from 0x68031000). The stored
// properties come from their table (grid_persist.cpp). Events are bound by their
// identifiers through connect_event.
#include "pelisk2012/grid/USFlexGrid.h"
#include "platform/base/error.h"
#include "platform/com/dispatch.h"
#include "platform/com/property_table.h"
#include "platform/data/recordset.h"
#include "platform/user/clipboard_data_object.h"


namespace pelisk {

namespace {

using T = USFlexGrid;
using com::Args;
using vb::Variant;

// These one-line converters exist as named functions so that they can be handed to opt as its
// convert argument. The type a converter returns is also the type opt returns, so choosing i32,
// boolean or text fixes both the conversion and the type of the default.
std::int32_t i32(const Variant& v) { return v.to_int32(); }
bool boolean(const Variant& v) { return v.to_bool(); }
std::string text(const Variant& v) { return v.to_string(); }
// Colours are unsigned in the grid but travel as signed 32-bit integers in a Variant. The bits are
// kept, so 0x80000005 goes out as -2147483643.
Variant color(std::uint32_t c) { return Variant(static_cast<std::int32_t>(c)); }
// The inverse of color: -2147483643 comes back as 0x80000005. Going through to_int32 first is what
// lets a negative number keep its top bit.
std::uint32_t color_of(const Variant& v) { return static_cast<std::uint32_t>(v.to_int32()); }

// A present optional argument, or its default.
template <class F, class D>
auto opt(const Args& a, std::size_t i, F convert, D fallback) -> decltype(convert(Variant())) {
    // An argument can be absent in two ways: the list is too short, or the slot is there but
    // marked missing because a later argument was given. Both yield the fallback, and convert
    // never sees a missing value.
    if (i >= a.size() || a[i].is_missing()) return fallback;
    // A slot that is present is converted without any check here, so a value that does not convert
    // fails in the way Variant itself fails.
    return convert(a[i]);
}

template <class F>
com::Invoker call(F f) {
    // The callable is captured by value, since the invoker is stored in the table and outlives the
    // registering statement. The declared Variant return type lets f return a bool, an integer or
    // a string and have it wrapped here.
    return com::DispatchTable::bind<T>([f](T& g, Args& a) -> Variant { return f(g, a); });
}

// Identifiers of members the application does not name by number.
struct Ids {
    // The identifier the next call will hand out. It only ever moves forward, so the order of
    // registration decides the numbers: a member inserted in the middle shifts each later one that
    // draws from the same counter.
    com::DispId next;
    // Post-increment, so the starting value is itself used: a counter begun at 0x60031000 returns
    // 0x60031000 first and 0x60031001 next.
    com::DispId operator()() { return next++; }
};

// A cell property: get (row, col) and let (row, col, value), both indexes optional on get.
template <class Get, class Let>
void cell_prop(com::DispatchTable& t, com::DispId d, const char* name, Get get, Let let) {
    // Get and let are registered under the same name and identifier. An index left out reaches the
    // grid as -1, and it is the grid's own accessor that gives -1 its meaning.
    t.get(name, d, call([get](T& g, Args& a) -> Variant { return get(g, opt(a, 0, i32, -1), opt(a, 1, i32, -1)); }));
    t.let(name, d, call([let](T& g, Args& a) -> Variant {
              // A property let carries the assigned value behind the indexes, so it is taken from
              // the end, however many indexes were given.
              const Variant& v = com::arg(a, a.size() - 1);
              // The size tests keep the value from being read as an index. With (v) alone both
              // indexes are -1; with (5, v) the row is 5 and the column -1; with (5, 2, v) they
              // are 5 and 2. A row marked missing, as in (missing, 2, v), also becomes -1.
              let(g, a.size() > 1 ? opt(a, 0, i32, -1) : -1, a.size() > 2 ? opt(a, 1, i32, -1) : -1, v);
              return {};
          }));
}

// A row property: get (row) and let (row, value).
template <class Get, class Let>
void row_prop(com::DispatchTable& t, com::DispId d, const char* name, Get get, Let let) {
    // Only the first argument is looked at, and without it the row is -1.
    t.get(name, d, call([get](T& g, Args& a) -> Variant { return get(g, opt(a, 0, i32, -1)); }));
    t.let(name, d, call([let](T& g, Args& a) -> Variant {
              // As with cells, a lone argument is the value and not the row: (v) writes to row -1,
              // (3, v) writes to row 3.
              let(g, a.size() > 1 ? opt(a, 0, i32, -1) : -1, com::arg(a, a.size() - 1));
              return {};
          }));
}

// A column property: get (col) and let (col, value).
template <class Get, class Let>
void col_prop(com::DispatchTable& t, com::DispId d, const char* name, Get get, Let let) {
    // A column has no default, unlike a row or cell index: it is fetched with com::arg rather than
    // opt, so the caller has to name it.
    t.get(name, d, call([get](T& g, Args& a) -> Variant { return get(g, com::arg(a, 0).to_int32()); }));
    t.let(name, d, call([let](T& g, Args& a) -> Variant {
              // The column is the first argument and the value the last, so a let needs both;
              // there is no size test here to tell a lone value from a column.
              let(g, com::arg(a, 0).to_int32(), com::arg(a, a.size() - 1));
              return {};
          }));
}

// A let-only row or cell member (the value is the last argument).
template <class Let>
void row_let(com::DispatchTable& t, com::DispId d, const char* name, Let let) {
    // No get is registered under this identifier, so the member can be assigned by name but not
    // read back through the table.
    t.let(name, d, call([let](T& g, Args& a) -> Variant {
              // The same rule as in row_prop: one argument is the value for row -1, two are the
              // row and the value.
              let(g, a.size() > 1 ? opt(a, 0, i32, -1) : -1, com::arg(a, a.size() - 1));
              return {};
          }));
}

// An object argument, or Nothing.
com::Ref<com::Object> object_arg(const Variant& v) {
    // This never raises. A value that is no object gives an empty reference, and so does an object
    // that fails the cast, because the reference is then built from a null pointer. Members that
    // must reject a wrong object do their own cast and raise instead.
    return v.is_object() ? com::Ref<com::Object>(dynamic_cast<com::Object*>(v.to_object().get())) : com::Ref<com::Object>();
}

// Event arguments as a late-bound handler sees them, and what it hands back by reference.
template <class X>
Variant event_value(const X& x) {
    // A data object is not passed on: the handler finds an empty Variant in its place. The slot is
    // still filled, so the arguments after it keep their positions.
    if constexpr (std::is_same_v<X, win::DataObject>) return Variant();
    else return Variant(x);
}
// A has to be spelled out by the caller. It is the event's declared parameter type, and deducing
// it from target would lose the difference between a value and a reference.
template <class A>
void hand_back(std::remove_reference_t<A>& target, const Variant& v) {
    using X = std::remove_reference_t<A>;
    // Only a non-const lvalue reference is written back. For A = bool& the handler's value is
    // stored; for A = int or A = const std::string& nothing happens, since the raiser could not
    // see the change or must not have it. The test is made at compile time, so the conversions
    // below are not even instantiated for such types.
    if constexpr (!std::is_lvalue_reference_v<A> || std::is_const_v<X> || std::is_same_v<X, win::DataObject>) {
        (void)target, (void)v;
    } else if constexpr (std::is_same_v<X, bool>) {
        target = v.to_bool();
    } else if constexpr (std::is_same_v<X, std::int16_t>) {
        target = v.to_int16();
    } else if constexpr (std::is_same_v<X, std::int32_t>) {
        target = v.to_int32();
    } else if constexpr (std::is_same_v<X, float>) {
        target = v.to_single();
    } else {
        // Whatever type is left is assigned from a string. An event with a by-reference parameter
        // of another type needs a branch of its own above this one.
        target = v.to_string();
    }
}

// Adapts a typed event to a handler that knows only a list of Variants. The parameter types come
// from the event itself, so one template serves each event that connect_event lists.
template <class... A>
com::Connection bridge(com::Event<A...>& e, std::function<void(Args&)> handler) {
    // The handler is copied into the connected lambda and so lives as long as the connection does.
    // A parameter declared as a reference stays one here, so writing to it reaches the variable of
    // the code that raised the event.
    return e.connect([handler](A... a) {
        // The braces guarantee evaluation from left to right, so args[0] is the event's first
        // parameter, args[1] its second, and so on.
        Args args{event_value(a)...};
        // The handler gets the list itself and may change its slots, but it has to leave the
        // number of slots alone, because each is read again below. If it throws, nothing is handed
        // back.
        handler(args);
        // The index walks along with the comma fold, which runs from left to right, so each
        // parameter meets the slot it was copied into. This must come after the handler call, or
        // the old values would be written back.
        std::size_t i = 0;
        (hand_back<A>(a, args[i++]), ...);
    });
}

}  // namespace

// Each number stands for one event, and callers bind by that number alone, so existing numbers
// must not be reassigned; a new event takes a new case. The returned connection is the one the
// event gave out for the bridging lambda.
com::Connection USFlexGrid::connect_event(com::DispId dispid, std::function<void(com::Args&)> handler) {
    switch (dispid) {
        case 1: return bridge(Click, handler);
        case 2: return bridge(DblClick, handler);
        case 3: return bridge(KeyDown, handler);
        case 4: return bridge(KeyPress, handler);
        case 5: return bridge(KeyUp, handler);
        case 6: return bridge(MouseDown, handler);
        case 7: return bridge(MouseMove, handler);
        case 8: return bridge(MouseUp, handler);
        case 9: return bridge(CellButtonClick, handler);
        case 10: return bridge(CellImageClick, handler);
        case 11: return bridge(CellHandClick, handler);
        case 12: return bridge(CellClick, handler);
        case 13: return bridge(ColumnClick, handler);
        case 14: return bridge(ColumnSizeChanged, handler);
        case 15: return bridge(CustomSort, handler);
        case 16: return bridge(ColumnOrderChanged, handler);
        case 17: return bridge(OLEDragDrop, handler);
        case 18: return bridge(RowCheckedEvent, handler);
        case 19: return bridge(RowCountChanged, handler);
        case 20: return bridge(MouseEnter, handler);
        case 21: return bridge(MouseExit, handler);
        case 22: return bridge(RowColChanged, handler);
        case 23: return bridge(Scroll, handler);
        case 24: return bridge(SelectionChanged, handler);
        case 25: return bridge(SortComplete, handler);
        case 26: return bridge(EditKeyPress, handler);
        case 27: return bridge(BeforeEdit, handler);
        case 28: return bridge(AfterEdit, handler);
        case 29: return bridge(BeforeDelete, handler);
        case 30: return bridge(AfterDelete, handler);
        case 31: return bridge(BeforeInsert, handler);
        case 32: return bridge(AfterInsert, handler);
        case 33: return bridge(RequestRowData, handler);
        // Any number outside 1 to 33 raises an error at connect time, so a wrong identifier does
        // not pass for an event that never fires.
        default: vb::raise(vb::ErrorNumber::ObjectDoesntSupport, "USFlexGrid.connect_event");
    }
}

// Built on the first call and then shared by all grids. That works because the invokers hold no
// grid: each receives the instance as its first parameter when it is called.
const com::DispatchTable* USFlexGrid::dispatch_table() const {
    // Initialisation of a function-local static runs once, even if several threads arrive
    // together. The lambda captures nothing, so nothing of the grid the first call was made on can
    // end up in the table.
    static const com::DispatchTable table = [] {
        com::DispatchTable t("USFlexGrid");
        // The two counters advance independently: adding a method moves only later methods, adding
        // a property only later properties. The members given a literal number below draw from
        // neither.
        Ids id{0x60031000};    // methods
        Ids prop{0x68031000};  // properties

        // Members the application calls by number.
        t.method("AddItem", 0x6003009E, call([](T& g, Args& a) -> Variant {
                     return g.AddItem(opt(a, 0, text, std::string()), opt(a, 1, i32, -1), opt(a, 2, boolean, false),
                                      opt(a, 3, boolean, false), opt(a, 4, boolean, false), opt(a, 5, boolean, true),
                                      opt(a, 6, i32, 0));
                 }));
        t.method("FillGridFromQuery", 0x6003009B, call([](T& g, Args& a) -> Variant {
                     const Variant& rs = com::arg(a, 0);
                     // A value that is no object, an empty object reference and an object of
                     // another class all end as a null pointer here, so one test covers the three.
                     auto* r = rs.is_object() ? dynamic_cast<ado::Recordset*>(rs.to_object().get()) : nullptr;
                     // The pointer is dereferenced in the next statement, so this relies on raise
                     // leaving the function by an exception.
                     if (!r) vb::raise(vb::ErrorNumber::TypeMismatch);
                     g.FillGridFromQuery(*r, opt(a, 1, boolean, true), opt(a, 2, boolean, true),
                                         opt(a, 3, boolean, false));
                     return {};
                 }));
        t.method("SelectAllRows", 0x60030098, call([](T& g, Args&) -> Variant {
                     g.SelectAllRows();
                     // Members without a result return an empty Variant, because each invoker has
                     // to return one.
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
        // Either position may be left out and is then passed as -1, so a caller can give a column
        // without a row.
        t.method("RowColSet", 0x600300EA, call([](T& g, Args& a) -> Variant {
                     g.RowColSet(opt(a, 0, i32, -1), opt(a, 1, i32, -1));
                     return {};
                 }));
        t.method("UpdateCell", 0x6003010C,
                 call([](T& g, Args& a) -> Variant { return g.UpdateCell(opt(a, 0, boolean, false)); }));
        // Leaving the argument out means true here, whereas UpdateCell above takes an omitted flag
        // as false.
        t.method("ClearEx", 0x60030136, call([](T& g, Args& a) -> Variant {
                     g.ClearEx(opt(a, 0, boolean, true));
                     return {};
                 }));
        // The flag defaults to true, so a bare WindowUpdate call does the same as
        // WindowUpdate(True).
        t.method("WindowUpdate", 0x6003013F, call([](T& g, Args& a) -> Variant {
                     g.WindowUpdate(opt(a, 0, boolean, true));
                     return {};
                 }));
        // The grid overloads one name for both directions: two arguments read, three write. The
        // value passes through as a Variant with no conversion, unlike CellText, which turns it
        // into a string first.
        cell_prop(t, 0x6803005E, "CellValue", [](T& g, std::int32_t r, std::int32_t c) { return g.CellValue(r, c); },
                  [](T& g, std::int32_t r, std::int32_t c, const Variant& v) { g.CellValue(r, c, v); });
        cell_prop(t, 0x6803005F, "CellText", [](T& g, std::int32_t r, std::int32_t c) { return Variant(g.CellText(r, c)); },
                  [](T& g, std::int32_t r, std::int32_t c, const Variant& v) { g.CellText(r, c, text(v)); });
        // Both directions go through the colour helpers, so a colour with its top bit set survives
        // being read and assigned again.
        cell_prop(t, 0x68030067, "CellForeColor",
                  [](T& g, std::int32_t r, std::int32_t c) { return color(g.CellForeColor(r, c)); },
                  [](T& g, std::int32_t r, std::int32_t c, const Variant& v) { g.CellForeColor(r, c, color_of(v)); });
        cell_prop(t, 0x6803006C, "CellFontBold",
                  [](T& g, std::int32_t r, std::int32_t c) { return Variant(g.CellFontBold(r, c)); },
                  [](T& g, std::int32_t r, std::int32_t c, const Variant& v) { g.CellFontBold(r, c, boolean(v)); });
        cell_prop(t, 0x6803006D, "CellChecked",
                  [](T& g, std::int32_t r, std::int32_t c) { return Variant(g.CellChecked(r, c)); },
                  [](T& g, std::int32_t r, std::int32_t c, const Variant& v) { g.CellChecked(r, c, boolean(v)); });
        cell_prop(t, 0x68030070, "CellAlignment",
                  [](T& g, std::int32_t r, std::int32_t c) { return Variant(g.CellAlignment(r, c)); },
                  [](T& g, std::int32_t r, std::int32_t c, const Variant& v) { g.CellAlignment(r, c, i32(v)); });
        cell_prop(t, 0x68030127, "CellData", [](T& g, std::int32_t r, std::int32_t c) { return Variant(g.CellData(r, c)); },
                  [](T& g, std::int32_t r, std::int32_t c, const Variant& v) { g.CellData(r, c, i32(v)); });

        // The stored properties, read back as stored; a let runs the property's own procedure.
        properties().publish_as(t, [&](const auto&) -> std::optional<com::DispId> { return prop(); });

        // Methods by name.
        t.method("AddColumn", id(), call([](T& g, Args& a) -> Variant {
                     // The width is the only argument here that needs a Single, so its converter
                     // is written in place. An omitted width becomes 500.0.
                     return g.AddColumn(opt(a, 0, text, std::string()), opt(a, 1, [](const Variant& v) { return v.to_single(); }, 500.0f),
                                        opt(a, 2, i32, 4), opt(a, 3, i32, 0), opt(a, 4, text, std::string()),
                                        opt(a, 5, text, std::string()), opt(a, 6, i32, 4), opt(a, 7, boolean, false),
                                        opt(a, 8, i32, 0), opt(a, 9, boolean, true), opt(a, 10, boolean, false));
                 }));
        // The column and the control are required, the third argument is not and defaults to 15. A
        // second argument that is no object reaches the grid as an empty reference and raises
        // nothing here.
        t.method("BindControl", id(), call([](T& g, Args& a) -> Variant {
                     const Variant& c = com::arg(a, 1);
                     g.BindControl(com::arg(a, 0).to_int32(), object_arg(c),
                                   opt(a, 2, i32, 15));
                     return {};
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
        // All four arguments are optional and independent. Each one left out is passed as -1.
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
        // The first four arguments default to 0, -1, 0, -1, so a caller can skip them and give
        // only the later ones. FormatCellsAlignment uses the same four defaults.
        t.method("FormatCells", id(), call([](T& g, Args& a) -> Variant {
                     g.FormatCells(opt(a, 0, i32, 0), opt(a, 1, i32, -1), opt(a, 2, i32, 0), opt(a, 3, i32, -1),
                                   opt(a, 4, i32, 8), opt(a, 5, text, std::string()), opt(a, 6, i32, 4));
                     return {};
                 }));
        t.method("FormatCellsAlignment", id(), call([](T& g, Args& a) -> Variant {
                     g.FormatCellsAlignment(opt(a, 0, i32, 0), opt(a, 1, i32, -1), opt(a, 2, i32, 0),
                                            opt(a, 3, i32, -1), opt(a, 4, i32, 4));
                     return {};
                 }));
        t.method("SelectedClearAll", id(), call([](T& g, Args&) -> Variant {
                     g.SelectedClearAll();
                     return {};
                 }));
        t.method("SelectedCount", id(), call([](T& g, Args&) -> Variant { return g.SelectedCount(); }));
        t.method("CellsChanged", id(), call([](T& g, Args&) -> Variant { return g.CellsChanged(); }));
        t.method("VisibleWidth", id(), call([](T& g, Args&) -> Variant { return g.VisibleWidth(); }));
        t.method("VisibleHeight", id(), call([](T& g, Args&) -> Variant { return g.VisibleHeight(); }));
        // The row is required here and in RowChanged: neither falls back to -1 as the row
        // properties do.
        t.method("RowAdded", id(), call([](T& g, Args& a) -> Variant { return g.RowAdded(com::arg(a, 0).to_int32()); }));
        t.method("RowChanged", id(), call([](T& g, Args& a) -> Variant { return g.RowChanged(com::arg(a, 0).to_int32()); }));
        t.method("CellPicture", id(), call([](T& g, Args& a) -> Variant {
                     const Variant& v = com::arg(a, 0);
                     com::Ref<com::Picture> pic;
                     // The picture is the first argument, ahead of row and column. Anything that
                     // is not a picture leaves the reference empty, and the call still goes
                     // through with it.
                     if (v.is_object()) pic = com::Ref<com::Picture>(dynamic_cast<com::Picture*>(v.to_object().get()));
                     g.CellPicture(pic, opt(a, 1, i32, -1), opt(a, 2, i32, -1));
                     return {};
                 }));
        t.method("CellPictureGet", id(), call([](T& g, Args& a) -> Variant {
                     com::Ref<com::Picture> pic = g.CellPictureGet(opt(a, 0, i32, -1), opt(a, 1, i32, -1));
                     // An empty result is returned as an empty object reference, so the caller
                     // still gets a value of object type that it can compare with Nothing.
                     return pic ? Variant(pic) : Variant(com::Ref<com::Object>());
                 }));
        // The layout store: ErrDescription comes back by reference.
        using Store = void (T::*)(const std::string&, std::string&);
        // The eight members share one signature, so one invoker body serves them all. Their order
        // here fixes their identifiers, which follow one another; a new entry belongs at the end,
        // and even there it moves the methods registered after the loop.
        const std::pair<const char*, Store> stores[] = {
            {"SaveColumnWidthsToRegistry", &T::SaveColumnWidthsToRegistry},
            {"LoadColumnWidthsFromRegistry", &T::LoadColumnWidthsFromRegistry},
            {"SaveColumnOrderToRegistry", &T::SaveColumnOrderToRegistry},
            {"LoadColumnOrderFromRegistry", &T::LoadColumnOrderFromRegistry},
            {"SaveColumnWidthsToFile", &T::SaveColumnWidthsToFile},
            {"LoadColumnWidthsFromFile", &T::LoadColumnWidthsFromFile},
            {"SaveColumnOrderToFile", &T::SaveColumnOrderToFile},
            {"LoadColumnOrderFromFile", &T::LoadColumnOrderFromFile},
        };
        // The member pointer is copied into the invoker, since the array is gone once the table
        // has been built.
        for (const auto& store : stores)
            t.method(store.first, id(), call([member = store.second](T& g, Args& a) -> Variant {
                         // The text starts as whatever the caller's variable holds, so a member
                         // that does not touch it leaves the caller with the same text.
                         std::string err = a.size() > 1 ? a[1].to_string() : std::string();
                         (g.*member)(com::arg(a, 0).to_string(), err);
                         // Writing through arg_ref replaces the caller's slot with the text as the
                         // grid left it. A caller that gave only the first argument has no slot to
                         // fill, and the text is dropped.
                         if (a.size() > 1) com::arg_ref(a, 1) = Variant(err);
                         return {};
                     }));
        t.method("RestoreColumnOrder", id(), call([](T& g, Args&) -> Variant {
                     g.RestoreColumnOrder();
                     return {};
                 }));
        // A window handle arrives as a signed integer and is reinterpreted as unsigned, so a
        // handle with its top bit set, which shows as a negative number, is restored. The lambda
        // holds no state and is copied into each invoker that uses it.
        auto window = [](const Variant& v) { return win::HWND{static_cast<std::uint32_t>(v.to_int32())}; };
        t.method("TaskBar_SetProgressState", id(), call([window](T& g, Args& a) -> Variant {
                     return g.TaskBar_SetProgressState(window(com::arg(a, 0)), com::arg(a, 1).to_int32());
                 }));
        t.method("TaskBar_SetProgressValue", id(), call([window](T& g, Args& a) -> Variant {
                     return g.TaskBar_SetProgressValue(window(com::arg(a, 0)), com::arg(a, 1).to_int32());
                 }));
        // The window and the icon handle must be given; the text may be left out and is then
        // empty.
        t.method("TaskBar_SetOverlayIcon", id(), call([window](T& g, Args& a) -> Variant {
                     return g.TaskBar_SetOverlayIcon(window(com::arg(a, 0)),
                                                     win::HICON{static_cast<std::uint32_t>(com::arg(a, 1).to_int32())},
                                                     opt(a, 2, text, std::string()));
                 }));
        t.method("TaskBar_SetThumbnailClip", id(), call([window](T& g, Args& a) -> Variant {
                     return g.TaskBar_SetThumbnailClip(window(com::arg(a, 0)), com::arg(a, 1).to_int32(),
                                                       com::arg(a, 2).to_int32(), com::arg(a, 3).to_int32(),
                                                       com::arg(a, 4).to_int32());
                 }));
        t.method("TaskBar_SetThumbnailTooltip", id(), call([window](T& g, Args& a) -> Variant {
                     return g.TaskBar_SetThumbnailTooltip(window(com::arg(a, 0)), opt(a, 1, text, std::string()));
                 }));
        t.method("TaskBar_ThumbBarAddButtons", id(), call([window](T& g, Args& a) -> Variant {
                     return g.TaskBar_ThumbBarAddButtons(window(com::arg(a, 0)), com::arg(a, 1).to_int32(), {});
                 }));

        // Counts, positions and views.
        t.get("Rows", prop(), call([](T& g, Args&) -> Variant { return g.Rows(); }));
        t.get("ListCount", prop(), call([](T& g, Args&) -> Variant { return g.ListCount(); }));
        t.get("Cols", prop(), call([](T& g, Args&) -> Variant { return g.Cols(); }));
        // The same member name appears twice because it is overloaded: the parameter types of
        // publish_accessor select the reading overload for one and the assigning overload for the
        // other.
        com::publish_accessor<T>(t, "Row", prop(), &T::Row, &T::Row);
        com::publish_accessor<T>(t, "Col", prop(), &T::Col, &T::Col);
        com::publish_accessor<T>(t, "Redraw", prop(), &T::Redraw, &T::Redraw);
        t.get("EditPending", prop(), call([](T& g, Args&) -> Variant { return g.EditPending(); }));
        t.get("MouseRow", prop(), call([](T& g, Args&) -> Variant { return g.MouseRow(); }));
        t.get("MouseCol", prop(), call([](T& g, Args&) -> Variant { return g.MouseCol(); }));
        t.get("RowFirstVisible", prop(), call([](T& g, Args&) -> Variant { return g.RowFirstVisible(); }));
        t.get("RowLastVisible", prop(), call([](T& g, Args&) -> Variant { return g.RowLastVisible(); }));
        t.get("RowNumberWidth", prop(), call([](T& g, Args&) -> Variant { return g.RowNumberWidth(); }));
        t.get("VerticalScrollBarVisible", prop(), call([](T& g, Args&) -> Variant { return g.VerticalScrollBarVisible(); }));
        t.get("HorizontalScrollBarVisible", prop(),
              call([](T& g, Args&) -> Variant { return g.HorizontalScrollBarVisible(); }));
        // The device context handle goes out as a signed 32-bit integer, the same form in which
        // window handles come in.
        t.get("hDc", prop(), call([](T& g, Args&) -> Variant { return static_cast<std::int32_t>(g.hDc().id); }));
        t.get("TotalColumns", prop(), call([](T& g, Args& a) -> Variant { return g.TotalColumns(com::arg(a, 0).to_int32()); }));
        for (const char* name : {"Font", "FontHeader"}) {
            // Index 4 is the terminator of "Font" and the 'H' of "FontHeader", so this tells the
            // two names apart without a string comparison. A third name in the list would need
            // another test.
            const bool header = name[4] != '\0';
            // Drawn once and used for both registrations below; calling prop() in each would give
            // the get and the set different identifiers.
            const com::DispId d = prop();
            t.get(name, d, call([header](T& g, Args&) -> Variant { return Variant(header ? g.FontHeader() : g.Font()); }));
            // Registered with set rather than let, as a font is assigned as an object reference.
            // As in a let, the assigned value is the last argument.
            t.set(name, d, call([header](T& g, Args& a) -> Variant {
                      const Variant& v = com::arg(a, a.size() - 1);
                      auto* f = v.is_object() ? dynamic_cast<com::Font*>(v.to_object().get()) : nullptr;
                      // A font cannot be cleared this way: Nothing, or an object that is not a
                      // font, raises a type mismatch before the grid is touched. ImageList below
                      // accepts an empty reference instead.
                      if (!f) vb::raise(vb::ErrorNumber::TypeMismatch);
                      if (header) g.FontHeader(com::Ref<com::Font>(f));
                      else g.Font(com::Ref<com::Font>(f));
                      return {};
                  }));
        }
        {
            // As with the fonts, one identifier serves both the get and the set.
            const com::DispId d = prop();
            t.get("ImageList", d, call([](T& g, Args&) -> Variant { return Variant(g.ImageList()); }));
            t.set("ImageList", d, call([](T& g, Args& a) -> Variant {
                      const Variant& v = com::arg(a, a.size() - 1);
                      g.ImageList(object_arg(v));
                      return {};
                  }));
        }
        t.property<T>("ExpandRowImage", prop(), [](T& g) { return g.ExpandRowImage(); },
                      [](T& g, const Variant& v) { g.ExpandRowImage(v); });

        // Rows.
        row_prop(t, prop(), "RowData", [](T& g, std::int32_t r) { return Variant(g.RowData(r)); },
                 [](T& g, std::int32_t r, const Variant& v) { g.RowData(r, i32(v)); });
        row_prop(t, prop(), "RowTag", [](T& g, std::int32_t r) { return Variant(g.RowTag(r)); },
                 [](T& g, std::int32_t r, const Variant& v) { g.RowTag(r, text(v)); });
        row_prop(t, prop(), "RowChecked", [](T& g, std::int32_t r) { return Variant(g.RowChecked(r)); },
                 [](T& g, std::int32_t r, const Variant& v) { g.RowChecked(r, boolean(v)); });
        row_prop(t, prop(), "RowSelected", [](T& g, std::int32_t r) { return Variant(g.RowSelected(r)); },
                 [](T& g, std::int32_t r, const Variant& v) { g.RowSelected(r, boolean(v)); });
        row_prop(t, prop(), "RowLocked", [](T& g, std::int32_t r) { return Variant(g.RowLocked(r)); },
                 [](T& g, std::int32_t r, const Variant& v) { g.RowLocked(r, boolean(v)); });
        row_prop(t, prop(), "RowGroupHeader", [](T& g, std::int32_t r) { return Variant(g.RowGroupHeader(r)); },
                 [](T& g, std::int32_t r, const Variant& v) { g.RowGroupHeader(r, boolean(v)); });
        row_prop(t, prop(), "RowVisible", [](T& g, std::int32_t r) { return Variant(g.RowVisible(r)); },
                 [](T& g, std::int32_t r, const Variant& v) { g.RowVisible(r, boolean(v)); });
        // Heights are converted to Single, not to an integer, so a fractional height is not
        // rounded on its way to the grid.
        row_prop(t, prop(), "RowHeight", [](T& g, std::int32_t r) { return Variant(g.RowHeight(r)); },
                 [](T& g, std::int32_t r, const Variant& v) { g.RowHeight(r, v.to_single()); });
        row_prop(t, prop(), "RowImage", [](T& g, std::int32_t r) { return g.RowImage(r); },
                 [](T& g, std::int32_t r, const Variant& v) { g.RowImage(r, v); });
        // From here on the row members can only be assigned. To read such an attribute a caller
        // has to use a cell property, for instance CellBackColor.
        row_let(t, prop(), "RowBackColor", [](T& g, std::int32_t r, const Variant& v) { g.RowBackColor(r, color_of(v)); });
        row_let(t, prop(), "RowForeColor", [](T& g, std::int32_t r, const Variant& v) { g.RowForeColor(r, color_of(v)); });
        row_let(t, prop(), "RowFontBold", [](T& g, std::int32_t r, const Variant& v) { g.RowFontBold(r, boolean(v)); });
        row_let(t, prop(), "RowFontItalic", [](T& g, std::int32_t r, const Variant& v) { g.RowFontItalic(r, boolean(v)); });
        row_let(t, prop(), "RowFontUnderline",
                [](T& g, std::int32_t r, const Variant& v) { g.RowFontUnderline(r, boolean(v)); });
        row_let(t, prop(), "RowFontStrikethrough",
                [](T& g, std::int32_t r, const Variant& v) { g.RowFontStrikethrough(r, boolean(v)); });

        // Cells.
        cell_prop(t, prop(), "CellBackColor",
                  [](T& g, std::int32_t r, std::int32_t c) { return color(g.CellBackColor(r, c)); },
                  [](T& g, std::int32_t r, std::int32_t c, const Variant& v) { g.CellBackColor(r, c, color_of(v)); });
        cell_prop(t, prop(), "CellFontName",
                  [](T& g, std::int32_t r, std::int32_t c) { return Variant(g.CellFontName(r, c)); },
                  [](T& g, std::int32_t r, std::int32_t c, const Variant& v) { g.CellFontName(r, c, text(v)); });
        cell_prop(t, prop(), "CellHandPointer",
                  [](T& g, std::int32_t r, std::int32_t c) { return Variant(g.CellHandPointer(r, c)); },
                  [](T& g, std::int32_t r, std::int32_t c, const Variant& v) { g.CellHandPointer(r, c, boolean(v)); });
        cell_prop(t, prop(), "CellImage", [](T& g, std::int32_t r, std::int32_t c) { return g.CellImage(r, c); },
                  [](T& g, std::int32_t r, std::int32_t c, const Variant& v) { g.CellImage(r, c, v); });
        cell_prop(t, prop(), "CellFontItalic",
                  [](T& g, std::int32_t r, std::int32_t c) { return Variant(g.CellFontItalic(r, c)); },
                  [](T& g, std::int32_t r, std::int32_t c, const Variant& v) { g.CellFontItalic(r, c, boolean(v)); });
        cell_prop(t, prop(), "CellFontUnderline",
                  [](T& g, std::int32_t r, std::int32_t c) { return Variant(g.CellFontUnderline(r, c)); },
                  [](T& g, std::int32_t r, std::int32_t c, const Variant& v) { g.CellFontUnderline(r, c, boolean(v)); });
        cell_prop(t, prop(), "CellFontStrikethrough",
                  [](T& g, std::int32_t r, std::int32_t c) { return Variant(g.CellFontStrikethrough(r, c)); },
                  [](T& g, std::int32_t r, std::int32_t c, const Variant& v) {
                      g.CellFontStrikethrough(r, c, boolean(v));
                  });
        cell_prop(t, prop(), "CellWordWrap",
                  [](T& g, std::int32_t r, std::int32_t c) { return Variant(g.CellWordWrap(r, c)); },
                  [](T& g, std::int32_t r, std::int32_t c, const Variant& v) { g.CellWordWrap(r, c, boolean(v)); });
        // Not built with cell_prop because there is only a get; the two indexes default to -1 all
        // the same.
        t.get("CellChanged", prop(), call([](T& g, Args& a) -> Variant {
                  return g.CellChanged(opt(a, 0, i32, -1), opt(a, 1, i32, -1));
              }));
        cell_prop(t, prop(), "CellProgressValue",
                  [](T& g, std::int32_t r, std::int32_t c) { return Variant(g.CellProgressValue(r, c)); },
                  [](T& g, std::int32_t r, std::int32_t c, const Variant& v) { g.CellProgressValue(r, c, i32(v)); });
        cell_prop(t, prop(), "CellTag", [](T& g, std::int32_t r, std::int32_t c) { return Variant(g.CellTag(r, c)); },
                  [](T& g, std::int32_t r, std::int32_t c, const Variant& v) { g.CellTag(r, c, text(v)); });

        // Columns.
        col_prop(t, prop(), "ColAlignment", [](T& g, std::int32_t c) { return Variant(g.ColAlignment(c)); },
                 [](T& g, std::int32_t c, const Variant& v) { g.ColAlignment(c, i32(v)); });
        col_prop(t, prop(), "ColImageAlignment", [](T& g, std::int32_t c) { return Variant(g.ColImageAlignment(c)); },
                 [](T& g, std::int32_t c, const Variant& v) { g.ColImageAlignment(c, i32(v)); });
        col_prop(t, prop(), "ColFormat", [](T& g, std::int32_t c) { return Variant(g.ColFormat(c)); },
                 [](T& g, std::int32_t c, const Variant& v) { g.ColFormat(c, text(v)); });
        col_prop(t, prop(), "ColHeading", [](T& g, std::int32_t c) { return Variant(g.ColHeading(c)); },
                 [](T& g, std::int32_t c, const Variant& v) { g.ColHeading(c, text(v)); });
        col_prop(t, prop(), "ColInputFilter", [](T& g, std::int32_t c) { return Variant(g.ColInputFilter(c)); },
                 [](T& g, std::int32_t c, const Variant& v) { g.ColInputFilter(c, text(v)); });
        col_prop(t, prop(), "ColTag", [](T& g, std::int32_t c) { return Variant(g.ColTag(c)); },
                 [](T& g, std::int32_t c, const Variant& v) { g.ColTag(c, text(v)); });
        col_prop(t, prop(), "ColType", [](T& g, std::int32_t c) { return Variant(g.ColType(c)); },
                 [](T& g, std::int32_t c, const Variant& v) { g.ColType(c, i32(v)); });
        col_prop(t, prop(), "ColVisible", [](T& g, std::int32_t c) { return Variant(g.ColVisible(c)); },
                 [](T& g, std::int32_t c, const Variant& v) { g.ColVisible(c, boolean(v)); });
        col_prop(t, prop(), "ColLocked", [](T& g, std::int32_t c) { return Variant(g.ColLocked(c)); },
                 [](T& g, std::int32_t c, const Variant& v) { g.ColLocked(c, boolean(v)); });
        // Like RowHeight, the width is taken as a Single and keeps its fraction.
        col_prop(t, prop(), "ColWidth", [](T& g, std::int32_t c) { return Variant(g.ColWidth(c)); },
                 [](T& g, std::int32_t c, const Variant& v) { g.ColWidth(c, v.to_single()); });
        col_prop(t, prop(), "ColWordWrap", [](T& g, std::int32_t c) { return Variant(g.ColWordWrap(c)); },
                 [](T& g, std::int32_t c, const Variant& v) { g.ColWordWrap(c, boolean(v)); });

        // The totals line, by column index.
        col_prop(t, prop(), "TotalLineCaption", [](T& g, std::int32_t c) { return Variant(g.TotalLineCaption(c)); },
                 [](T& g, std::int32_t c, const Variant& v) { g.TotalLineCaption(c, text(v)); });
        col_prop(t, prop(), "TotalLineColAvg", [](T& g, std::int32_t c) { return Variant(g.TotalLineColAvg(c)); },
                 [](T& g, std::int32_t c, const Variant& v) { g.TotalLineColAvg(c, boolean(v)); });
        col_prop(t, prop(), "TotalLineColInvisible",
                 [](T& g, std::int32_t c) { return Variant(g.TotalLineColInvisible(c)); },
                 [](T& g, std::int32_t c, const Variant& v) { g.TotalLineColInvisible(c, boolean(v)); });
        col_prop(t, prop(), "TotalLineColAlignment",
                 [](T& g, std::int32_t c) { return Variant(g.TotalLineColAlignment(c)); },
                 [](T& g, std::int32_t c, const Variant& v) { g.TotalLineColAlignment(c, i32(v)); });
        // The one member of this group that carries a colour, so it uses color and color_of and
        // keeps the bits of a value above 0x7FFFFFFF.
        col_prop(t, prop(), "TotalLineForeColor", [](T& g, std::int32_t c) { return color(g.TotalLineForeColor(c)); },
                 [](T& g, std::int32_t c, const Variant& v) { g.TotalLineForeColor(c, color_of(v)); });

        // This receives the table but neither counter, so it does not disturb the numbering of the
        // members above.
        vb::add_extender_members(t);
        return t;
    }();
    // The table has static storage, so the pointer stays valid until the program shuts down and
    // the caller must not delete it.
    return &table;
}

}  // namespace pelisk
