// The late-bound faces of the two text boxes: the properties from their table, then the
// methods and computed members in USTextBox's interface order, each with both classes'
// identifiers; USTextBoxEx's table leaves out ButtonVisible and moves the twelve side-button
// properties behind ClearControl, as its interface has them. The event interfaces are two
// small tables of names and identifiers.
#include <array>

#include "pelisk2012/textinput/USTextBox.h"
#include "platform/base/error.h"
#include "platform/com/dispatch.h"
#include "platform/com/property_table.h"
#include "platform/data/connection.h"

namespace pelisk {

namespace {

using B = USTextBoxBase;
using com::Args;
using vb::Variant;

using Getter = std::function<Variant(B&, Args&)>;

// A method, or a member computed from the text, with its identifier in each class.
struct MethodEntry {
    const char* name;
    com::DispId tb;  // USTextBox
    com::DispId ex;  // USTextBoxEx
    Getter call;     // the method itself, or the property get
    // Decides how add_method_entry registers the entry: true as a callable method, false as a
    // property get.
    bool method = true;
};

// One identifier fills both columns, so a computed member answers to the same number in either
// class; TextLen is 0x6803000E in both.
MethodEntry readonly(const char* name, com::DispId tb, Getter get) { return MethodEntry{name, tb, tb, std::move(get), false}; }
// Methods are numbered apart in the two interfaces, so both identifiers have to be given. In the
// list below the USTextBoxEx number is always 0x10 lower, as 0x60030074 against 0x60030064 for
// DestroyToolTip.
MethodEntry method(const char* name, com::DispId tb, com::DispId ex, Getter f) { return MethodEntry{name, tb, ex, std::move(f)}; }

// TextSplit's array for late-bound callers (Variants hold no arrays here): LBound, UBound,
// Count and Item(i), i from 0.
class TextPieces : public com::Object {
public:
    explicit TextPieces(std::vector<std::string> pieces) : pieces_(std::move(pieces)) {}
    const com::DispatchTable* dispatch_table() const override {
        // Built on the first call and shared by all instances. The getters capture nothing and
        // receive the object they work on as p, so one table serves every array of pieces.
        static const com::DispatchTable table = [] {
            com::DispatchTable t("TextPieces");
            auto bind = [](auto f) { return com::DispatchTable::bind<TextPieces>(std::move(f)); };
            t.get("Count", 1, bind([](TextPieces& p, Args&) { return Variant(static_cast<std::int32_t>(p.pieces_.size())); }));
            t.get("LBound", 2, bind([](TextPieces&, Args&) { return Variant(0); }));
            // The last valid index, so a loop from LBound to UBound visits every piece: three
            // pieces give 2. An empty array gives -1, below LBound, and such a loop does not run
            // at all.
            t.get("UBound", 3, bind([](TextPieces& p, Args&) { return Variant(static_cast<std::int32_t>(p.pieces_.size()) - 1); }));
            // Identifier 0 is COM's default member, which lets a late-bound caller index the
            // object directly without naming Item.
            t.get("Item", 0, bind([](TextPieces& p, Args& a) {
                      std::int32_t i = com::arg(a, 0).to_int32();
                      // Both ends are checked before the vector is indexed. With three pieces 0, 1
                      // and 2 pass, while -1 and 3 raise the subscript error.
                      if (i < 0 || static_cast<std::size_t>(i) >= p.pieces_.size())
                          vb::raise(vb::ErrorNumber::SubscriptOutOfRange);
                      return Variant(p.pieces_[static_cast<std::size_t>(i)]);
                  }));
            return t;
        }();
        return &table;
    }

private:
    std::vector<std::string> pieces_;
};

// The single list behind both dispatch tables, built on first use and kept for the run. Its order
// is the order in which add_members registers the entries, so a new entry belongs at its interface
// position, not simply at the end.
const std::vector<MethodEntry>& method_entries() {
    static const std::vector<MethodEntry> list = [] {
        std::vector<MethodEntry> l;
        // Wraps a call without a result so that it fits Getter: it runs the call and hands back an
        // empty Variant.
        auto none = [](auto f) {
            return [f](B& b, Args& a) -> Variant {
                f(b, a);
                return {};
            };
        };
        l.push_back(method("DestroyToolTip", 0x60030074, 0x60030064, none([](B& b, Args&) { b.DestroyToolTip(); })));
        l.push_back(method("CreateToolTip", 0x60030075, 0x60030065, none([](B& b, Args&) { b.CreateToolTip(); })));
        l.push_back(readonly("TextCdbl", 0x68030010, [](B& b, Args&) { return Variant(b.TextCdbl()); }));
        l.push_back(readonly("TextTrim", 0x6803000F, [](B& b, Args&) { return Variant(b.TextTrim()); }));
        l.push_back(readonly("TextLen", 0x6803000E, [](B& b, Args&) { return Variant(b.TextLen()); }));
        l.push_back(readonly("TextLenEx", 0x6803000D, [](B& b, Args&) { return Variant(b.TextLenEx()); }));
        l.push_back(readonly("TextUCase", 0x6803000C, [](B& b, Args&) { return Variant(b.TextUCase()); }));
        l.push_back(readonly("TextLCase", 0x6803000B, [](B& b, Args&) { return Variant(b.TextLCase()); }));
        // The pieces are a snapshot: TextSplit returns its vector by value and the new object
        // takes it over, so text typed later does not alter an array the caller already holds.
        l.push_back(readonly("TextSplit", 0x6803000A, [](B& b, Args& a) {
            return Variant(com::make_ref<TextPieces>(b.TextSplit(com::arg(a, 0).to_string())));
        }));
        l.push_back(readonly("TextField", 0x68030009, [](B& b, Args& a) {
            return Variant(b.TextField(com::arg(a, 0).to_int16(), com::arg(a, 1).to_string()));
        }));
        // A late-bound call does not go through the C++ default argument, so the default is
        // repeated here. It has to be kept equal to the one in the class declaration; the same
        // goes for TextDate below.
        l.push_back(readonly("TextNoMask", 0x68030008, [](B& b, Args& a) {
            return Variant(b.TextNoMask(com::opt_arg(a, 0, Variant(false)).to_bool()));
        }));
        l.push_back(readonly("TextDate", 0x68030007, [](B& b, Args& a) {
            return Variant(b.TextDate(com::opt_arg(a, 0, Variant(std::string("yyyy-mm-dd"))).to_string()));
        }));
        l.push_back(method("AppendTextFile", 0x6003007B, 0x6003006B,
                           none([](B& b, Args& a) { b.AppendTextFile(com::arg(a, 0).to_string()); })));
        l.push_back(method("SaveTextFile", 0x6003007C, 0x6003006C,
                           none([](B& b, Args& a) { b.SaveTextFile(com::arg(a, 0).to_string()); })));
        l.push_back(readonly("IsValidEmail", 0x68030006, [](B& b, Args&) { return Variant(b.IsValidEmail()); }));
        // An omitted format arrives as 1. A given number is cast to the enumeration without a
        // range check, so IsValidDate can receive values that have no enumerator.
        l.push_back(readonly("IsValidDate", 0x68030005, [](B& b, Args& a) {
            return Variant(b.IsValidDate(static_cast<ENUM_DATE_FORMAT>(com::opt_arg(a, 0, Variant(1)).to_int32())));
        }));
        l.push_back(readonly("NumberUncoded", 0x68030004, [](B& b, Args&) { return Variant(b.NumberUncoded()); }));
        l.push_back(readonly("NumbersOf", 0x68030003, [](B& b, Args&) { return Variant(b.NumbersOf()); }));
        l.push_back(readonly("ReturnNumbersOnly", 0x68030002, [](B& b, Args&) { return Variant(b.ReturnNumbersOnly()); }));
        l.push_back(readonly("LinesOf", 0x68030001, [](B& b, Args&) { return Variant(b.LinesOf()); }));
        l.push_back(method("AutoCompleteEx", 0x6003007D, 0x6003006D, none([](B& b, Args& a) {
                               b.AutoCompleteEx(static_cast<ENUM_AUTOCOMPLETEFLAGS>(com::arg(a, 0).to_int32()));
                           })));
        l.push_back(method("InitializeAutoComplete", 0x6003007E, 0x6003006E, none([](B& b, Args& a) {
                               // Stays null when the argument is not an object, is Nothing, or is
                               // an object of another type, where dynamic_cast yields null.
                               // InitializeAutoComplete is called in those cases too, with the
                               // null pointer.
                               ado::Connection* db = nullptr;
                               const Variant& v = com::arg(a, 0);
                               if (v.is_object() && !v.is_nothing())
                                   db = dynamic_cast<ado::Connection*>(v.to_object().get());
                               b.InitializeAutoComplete(db, com::arg(a, 1).to_string(), com::arg(a, 2).to_string());
                           })));
        l.push_back(method("FinalizeAutoComplete", 0x6003007F, 0x6003006F, none([](B& b, Args&) { b.FinalizeAutoComplete(); })));
        l.push_back(method("LoadTextFile", 0x60030080, 0x60030070,
                           none([](B& b, Args& a) { b.LoadTextFile(com::arg(a, 0).to_string()); })));
        l.push_back(readonly("hWnd", 0x68030000, [](B& b, Args&) { return Variant(static_cast<std::int32_t>(b.hWnd().id)); }));
        l.push_back(method("ClearControl", 0x60030085, 0x60030075, none([](B& b, Args&) { b.ClearControl(); })));
        return l;
    }();
    return list;
}

// The identifier comes as a parameter because the caller has already picked the column for its
// class.
void add_method_entry(com::DispatchTable& t, const MethodEntry& s, com::DispId id) {
    // The callable is copied into the invoker, so the table does not refer back to the list entry.
    auto invoker = com::DispatchTable::bind<B>([f = s.call](B& b, Args& a) { return f(b, a); });
    if (s.method) t.method(s.name, id, invoker);
    else t.get(s.name, id, invoker);
}

// The names must match the strings connect_event compares with, letter for letter.
constexpr std::array<TextBoxEventEntry, 10> textbox_events{{
    {"Change", 1}, {"ButtonClick", 2}, {"Click", 3}, {"DblClick", 4}, {"KeyUp", 5},
    {"KeyDown", 6}, {"KeyPress", 7}, {"MouseMove", 8}, {"MouseDown", 9}, {"MouseUp", 10},
}};
// Without ButtonClick every event after Change moves down by one: Click is 3 in the table above
// and 2 here. An identifier therefore means something only together with its class.
constexpr std::array<TextBoxEventEntry, 9> textbox_ex_events{{
    {"Change", 1}, {"Click", 2}, {"DblClick", 3}, {"KeyUp", 4}, {"KeyDown", 5},
    {"KeyPress", 6}, {"MouseMove", 7}, {"MouseDown", 8}, {"MouseUp", 9},
}};

}  // namespace

// Registers in three steps: property rows, then methods, then, for USTextBoxEx alone, the
// side-button rows held back in the first step. The order of the calls is what gives each
// interface its member order.
void USTextBoxBase::add_members(com::DispatchTable& t, bool ex) {
    // As a compile-time constant it can be read inside the lambdas below without being captured.
    constexpr int button = side_button_rows;
    const auto& props = properties();
    // The selector returns the identifier to publish a row under, or nullopt to leave it out.
    // USTextBox takes every row with its first identifier.
    props.publish_as(t, [ex](const auto& r) -> std::optional<com::DispId> {
        if (!ex) return r.dispid;
        if (!r.in_second || r.group == button) return std::nullopt;
        // A row without an identifier of its own for the second class keeps the first one.
        return r.second_dispid.value_or(r.dispid);
    });
    for (const MethodEntry& s : method_entries()) add_method_entry(t, s, ex ? s.ex : s.tb);
    // Only the group is tested here, not in_second, so any row placed in the side-button group is
    // published by USTextBoxEx.
    if (ex)
        props.publish_as(t, [](const auto& r) -> std::optional<com::DispId> {
            if (r.group != button) return std::nullopt;
            return r.second_dispid.value_or(r.dispid);
        });
    vb::add_extender_members(t);
}

// The table is built on the first call and shared by all instances; the returned pointer stays
// valid for the run. The three GUIDs belong to this class alone and differ from those of
// USTextBoxEx.
const com::DispatchTable* USTextBox::dispatch_table() const {
    static const com::DispatchTable table = [] {
        com::DispatchTable t("USTextBox", com::Guid::of("{A5FBC694-BE89-4B4A-BEDD-A40B141781B1}"),
                             com::Guid::of("{656F2C8D-AC99-412F-BFDF-8D3C3BB9A2E1}"),
                             com::Guid::of("{C35BBB45-E0D3-4113-A0CF-5C81DEA4B55D}"));
        add_members(t, false);
        return t;
    }();
    return &table;
}

const com::DispatchTable* USTextBoxEx::dispatch_table() const {
    static const com::DispatchTable table = [] {
        com::DispatchTable t("USTextBoxEx", com::Guid::of("{94C1CB21-DA39-4D92-A7B4-ED75BF102F7F}"),
                             com::Guid::of("{7D42E6F4-1BCF-4420-B4D5-59566ECD6EC7}"),
                             com::Guid::of("{A4ECD53B-AD51-49F1-8A23-FC9B819A3574}"));
        add_members(t, true);
        return t;
    }();
    return &table;
}

// The span points at a constant with static storage, so callers may keep it.
std::span<const TextBoxEventEntry> USTextBox::event_table() const { return textbox_events; }
std::span<const TextBoxEventEntry> USTextBoxEx::event_table() const { return textbox_ex_events; }

// Turns the identifier into a name through the virtual event_table, then connects by name.
// Identifier 2 thus binds ButtonClick on USTextBox but Click on USTextBoxEx. An unknown identifier
// leaves the name empty, matches no branch and reaches the error at the end.
com::Connection USTextBoxBase::connect_event(com::DispId dispid, std::function<void(com::Args&)> handler) {
    std::string name;
    for (const TextBoxEventEntry& e : event_table())
        if (e.dispid == dispid) name = e.name;
    auto plain = [handler] {
        Args a;
        handler(a);
    };
    // The handler works on Variant copies, so its changes are copied back into the references
    // afterwards. If it sets the first argument to 0, the code that raised the event sees a key of
    // 0. A handler that throws leaves both values as they were.
    auto key2 = [handler](std::int16_t& k, std::int16_t& s) {
        Args a{Variant(k), Variant(s)};
        handler(a);
        k = a[0].to_int16();
        s = a[1].to_int16();
    };
    // Same write-back for four arguments; the two coordinates travel as singles, the others as
    // 16-bit integers.
    auto mouse = [handler](std::int16_t& b, std::int16_t& s, float& x, float& y) {
        Args a{Variant(b), Variant(s), Variant(x), Variant(y)};
        handler(a);
        b = a[0].to_int16();
        s = a[1].to_int16();
        x = a[2].to_single();
        y = a[3].to_single();
    };
    if (name == "Change") return Change.connect(plain);
    if (name == "Click") return Click.connect(plain);
    if (name == "DblClick") return DblClick.connect(plain);
    // The unchecked cast holds because only USTextBox's event table contains ButtonClick, and the
    // event is a member of that class. Listing the name in another class's table would make this
    // cast invalid.
    if (name == "ButtonClick") return static_cast<USTextBox&>(*this).ButtonClick.connect(plain);
    if (name == "KeyUp") return KeyUp.connect(key2);
    if (name == "KeyDown") return KeyDown.connect(key2);
    if (name == "KeyPress")
        return KeyPress.connect([handler](std::int16_t& k) {
            Args a{Variant(k)};
            handler(a);
            k = a[0].to_int16();
        });
    if (name == "MouseMove") return MouseMove.connect(mouse);
    if (name == "MouseDown") return MouseDown.connect(mouse);
    if (name == "MouseUp") return MouseUp.connect(mouse);
    // Also reached by an event that is listed in a table but has no branch above, so a new event
    // needs both.
    vb::raise(vb::ErrorNumber::ObjectDoesntSupport, class_name() + ".connect_event");
}

}  // namespace pelisk
