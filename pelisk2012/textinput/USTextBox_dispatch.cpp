// The late-bound faces of the two text boxes. One list of members in USTextBox's interface
// order carries both classes' identifiers; USTextBoxEx's table leaves out ButtonVisible and
// moves the twelve side-button properties behind ClearControl, as its interface has them.
// The event interfaces are two small tables of names and identifiers.
#include <array>

#include "pelisk2012/textinput/USTextBox.h"
#include "platform/base/error.h"
#include "platform/com/dispatch.h"
#include "platform/data/connection.h"

namespace pelisk {

namespace {

using B = USTextBoxBase;
using com::Args;
using vb::Variant;

using Getter = std::function<Variant(B&, Args&)>;
using Setter = std::function<void(B&, const Variant&)>;

struct MemberEntry {
    const char* name;
    com::DispId tb;  // USTextBox
    com::DispId ex;  // USTextBoxEx; 0 with `none` for a member it lacks
    Getter get;      // property get, or the method itself when `method`
    Setter let;      // property let
    bool object = false;  // the setter is a Set (fonts, pictures)
    bool method = false;
    bool button = false;  // one of the twelve side-button properties
    bool none_in_ex = false;
};

std::int32_t i32(const Variant& v) { return v.to_int32(); }
Variant col(std::uint32_t c) { return Variant(static_cast<std::int32_t>(c)); }
std::uint32_t ucol(const Variant& v) { return static_cast<std::uint32_t>(v.to_int32()); }

com::Ref<com::Font> font_of(const Variant& v) {
    if (v.is_nothing() || !v.is_object()) return nullptr;
    return vb::ref_cast<com::Font>(v.to_object());
}
com::Ref<com::Picture> picture_of(const Variant& v) {
    if (v.is_nothing() || !v.is_object()) return nullptr;
    return vb::ref_cast<com::Picture>(v.to_object());
}
Variant obj(const com::Ref<com::Font>& f) { return f ? Variant(f) : Variant::nothing(); }
Variant obj(const com::Ref<com::Picture>& p) { return p ? Variant(p) : Variant::nothing(); }

MemberEntry prop(const char* name, com::DispId tb, com::DispId ex, std::function<Variant(B&)> get, Setter let) {
    MemberEntry s{name, tb, ex, [get](B& b, Args&) { return get(b); }, std::move(let)};
    return s;
}
MemberEntry object_prop(const char* name, com::DispId tb, com::DispId ex, std::function<Variant(B&)> get, Setter set) {
    MemberEntry s = prop(name, tb, ex, std::move(get), std::move(set));
    s.object = true;
    return s;
}
MemberEntry readonly(const char* name, com::DispId tb, Getter get) { return MemberEntry{name, tb, tb, std::move(get), nullptr}; }
MemberEntry method(const char* name, com::DispId tb, com::DispId ex, Getter f) {
    MemberEntry s{name, tb, ex, std::move(f), nullptr};
    s.method = true;
    return s;
}
MemberEntry button(MemberEntry s) {
    s.button = true;
    return s;
}

// TextSplit's array for late-bound callers (Variants hold no arrays here): LBound, UBound,
// Count and Item(i), i from 0.
class TextPieces : public com::Object {
public:
    explicit TextPieces(std::vector<std::string> pieces) : pieces_(std::move(pieces)) {}
    const com::DispatchTable* dispatch_table() const override {
        static const com::DispatchTable table = [] {
            com::DispatchTable t("TextPieces");
            auto bind = [](auto f) { return com::DispatchTable::bind<TextPieces>(std::move(f)); };
            t.get("Count", 1, bind([](TextPieces& p, Args&) { return Variant(static_cast<std::int32_t>(p.pieces_.size())); }));
            t.get("LBound", 2, bind([](TextPieces&, Args&) { return Variant(0); }));
            t.get("UBound", 3, bind([](TextPieces& p, Args&) { return Variant(static_cast<std::int32_t>(p.pieces_.size()) - 1); }));
            t.get("Item", 0, bind([](TextPieces& p, Args& a) {
                      std::int32_t i = com::arg(a, 0).to_int32();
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

const std::vector<MemberEntry>& member_entries() {
    static const std::vector<MemberEntry> list = [] {
        std::vector<MemberEntry> l;
        l.push_back(prop("Theme", 0x68030055, 0x68030048, [](B& b) { return Variant(static_cast<std::int32_t>(b.Theme())); },
                         [](B& b, const Variant& v) { b.Theme(static_cast<ENUM_THEME>(i32(v))); }));
        l.push_back(prop("AllowNegativeNumber", 0x68030054, 0x68030047, [](B& b) { return Variant(b.AllowNegativeNumber()); },
                         [](B& b, const Variant& v) { b.AllowNegativeNumber(v.to_bool()); }));
        l.push_back(prop("ToolTipBackColor", 0x68030053, 0x68030046, [](B& b) { return col(b.ToolTipBackColor()); },
                         [](B& b, const Variant& v) { b.ToolTipBackColor(ucol(v)); }));
        l.push_back(prop("ToolTipForeColor", 0x68030052, 0x68030045, [](B& b) { return col(b.ToolTipForeColor()); },
                         [](B& b, const Variant& v) { b.ToolTipForeColor(ucol(v)); }));
        l.push_back(prop("ToolTipIcon", 0x68030051, 0x68030044, [](B& b) { return Variant(static_cast<std::int32_t>(b.ToolTipIcon())); },
                         [](B& b, const Variant& v) { b.ToolTipIcon(static_cast<ENUM_TOOLTIP_ICON>(i32(v))); }));
        l.push_back(prop("ToolTipCentered", 0x68030050, 0x68030043, [](B& b) { return Variant(b.ToolTipCentered()); },
                         [](B& b, const Variant& v) { b.ToolTipCentered(v.to_bool()); }));
        l.push_back(prop("ToolTipVisibleTime", 0x6803004F, 0x68030042, [](B& b) { return Variant(b.ToolTipVisibleTime()); },
                         [](B& b, const Variant& v) { b.ToolTipVisibleTime(i32(v)); }));
        l.push_back(prop("ToolDelayTime", 0x6803004E, 0x68030041, [](B& b) { return Variant(b.ToolDelayTime()); },
                         [](B& b, const Variant& v) { b.ToolDelayTime(i32(v)); }));
        l.push_back(prop("ToolTipStyle", 0x6803004D, 0x68030040, [](B& b) { return Variant(static_cast<std::int32_t>(b.ToolTipStyle())); },
                         [](B& b, const Variant& v) { b.ToolTipStyle(static_cast<ENUM_TOOLTIP_STYLE>(i32(v))); }));
        l.push_back(prop("ToolTipTitle", 0x6803004C, 0x6803003F, [](B& b) { return Variant(b.ToolTipTitle()); },
                         [](B& b, const Variant& v) { b.ToolTipTitle(v.to_string()); }));
        l.push_back(prop("ToolTipDescription", 0x6803004B, 0x6803003E, [](B& b) { return Variant(b.ToolTipDescription()); },
                         [](B& b, const Variant& v) { b.ToolTipDescription(v.to_string()); }));
        MemberEntry visible = prop("ButtonVisible", 0x6803004A, 0,
                            [](B& b) { return Variant(static_cast<USTextBox&>(b).ButtonVisible()); },
                            [](B& b, const Variant& v) { static_cast<USTextBox&>(b).ButtonVisible(v.to_bool()); });
        visible.none_in_ex = true;
        l.push_back(visible);
        l.push_back(button(prop("ButtonHandPointer", 0x68030049, 0x68030081, [](B& b) { return Variant(b.ButtonHandPointer()); },
                                [](B& b, const Variant& v) { b.ButtonHandPointer(v.to_bool()); })));
        l.push_back(button(prop("ButtonEnabled", 0x68030048, 0x68030080, [](B& b) { return Variant(b.ButtonEnabled()); },
                                [](B& b, const Variant& v) { b.ButtonEnabled(v.to_bool()); })));
        l.push_back(button(prop("ButtonCaption", 0x68030047, 0x6803007F, [](B& b) { return Variant(b.ButtonCaption()); },
                                [](B& b, const Variant& v) { b.ButtonCaption(v.to_string()); })));
        l.push_back(button(prop("ButtonForeColor", 0x68030046, 0x6803007E, [](B& b) { return col(b.ButtonForeColor()); },
                                [](B& b, const Variant& v) { b.ButtonForeColor(ucol(v)); })));
        l.push_back(button(prop("ButtonPictureAlignment", 0x68030045, 0x6803007D,
                                [](B& b) { return Variant(static_cast<std::int32_t>(b.ButtonPictureAlignment())); },
                                [](B& b, const Variant& v) { b.ButtonPictureAlignment(static_cast<ENUM_PIC_ALIGNMENTS>(i32(v))); })));
        l.push_back(button(object_prop("ButtonFont", 0x68030044, 0x6803007C, [](B& b) { return obj(b.ButtonFont()); },
                                       [](B& b, const Variant& v) { b.ButtonFont(font_of(v)); })));
        l.push_back(button(object_prop("ButtonPicture", 0x68030043, 0x6803007B, [](B& b) { return obj(b.ButtonPicture()); },
                                       [](B& b, const Variant& v) { b.ButtonPicture(picture_of(v)); })));
        l.push_back(button(object_prop("ButtonPictureOver", 0x68030042, 0x6803007A, [](B& b) { return obj(b.ButtonPictureOver()); },
                                       [](B& b, const Variant& v) { b.ButtonPictureOver(picture_of(v)); })));
        l.push_back(button(prop("ButtonPictureSize", 0x68030041, 0x68030079,
                                [](B& b) { return Variant(static_cast<std::int32_t>(b.ButtonPictureSize())); },
                                [](B& b, const Variant& v) { b.ButtonPictureSize(static_cast<ENUM_PICTURE_SIZES>(i32(v))); })));
        l.push_back(button(prop("ButtonPictureSizeX", 0x68030040, 0x68030078, [](B& b) { return Variant(b.ButtonPictureSizeX()); },
                                [](B& b, const Variant& v) { b.ButtonPictureSizeX(i32(v)); })));
        l.push_back(button(prop("ButtonPictureSizeY", 0x6803003F, 0x68030077, [](B& b) { return Variant(b.ButtonPictureSizeY()); },
                                [](B& b, const Variant& v) { b.ButtonPictureSizeY(i32(v)); })));
        l.push_back(button(prop("ButtonGradientColors", 0x6803003E, 0x68030076,
                                [](B& b) { return Variant(static_cast<std::int32_t>(b.ButtonGradientColors())); },
                                [](B& b, const Variant& v) { b.ButtonGradientColors(static_cast<ENUM_GRADIENT_COLORS>(i32(v))); })));
        auto same = [&](const char* name, com::DispId id, std::function<Variant(B&)> get, Setter let) {
            l.push_back(prop(name, id, id, std::move(get), std::move(let)));
        };
        same("CurrencyChar", 0x6803003D, [](B& b) { return Variant(b.CurrencyChar()); },
             [](B& b, const Variant& v) { b.CurrencyChar(v.to_string()); });
        same("TextCase", 0x6803003C, [](B& b) { return Variant(static_cast<std::int32_t>(b.TextCase())); },
             [](B& b, const Variant& v) { b.TextCase(static_cast<ENUM_TEXT_CASE>(i32(v))); });
        same("NumberOnly", 0x6803003B, [](B& b) { return Variant(b.NumberOnly()); },
             [](B& b, const Variant& v) { b.NumberOnly(v.to_bool()); });
        same("CoinIntSingularText", 0x6803003A, [](B& b) { return Variant(b.CoinIntSingularText()); },
             [](B& b, const Variant& v) { b.CoinIntSingularText(v.to_string()); });
        same("CoinIntPluralText", 0x68030039, [](B& b) { return Variant(b.CoinIntPluralText()); },
             [](B& b, const Variant& v) { b.CoinIntPluralText(v.to_string()); });
        same("CoinDecSingularText", 0x68030038, [](B& b) { return Variant(b.CoinDecSingularText()); },
             [](B& b, const Variant& v) { b.CoinDecSingularText(v.to_string()); });
        same("CoinDecPluralText", 0x68030037, [](B& b) { return Variant(b.CoinDecPluralText()); },
             [](B& b, const Variant& v) { b.CoinDecPluralText(v.to_string()); });
        for (int n = 1; n <= 4; ++n) {
            static const char* names[] = {"AditionalTag1", "AditionalTag2", "AditionalTag3", "AditionalTag4"};
            same(names[n - 1], 0x68030036 - (n - 1), [n](B& b) { return Variant(b.AditionalTag(n)); },
                 [n](B& b, const Variant& v) { b.AditionalTag(n, v.to_string()); });
        }
        same("Alignment", 0x68030032, [](B& b) { return Variant(b.Alignment()); },
             [](B& b, const Variant& v) { b.Alignment(i32(v)); });
        same("AutoFormatCurrency", 0x68030031, [](B& b) { return Variant(b.AutoFormatCurrency()); },
             [](B& b, const Variant& v) { b.AutoFormatCurrency(v.to_bool()); });
        same("DecimalSimbol", 0x68030030, [](B& b) { return Variant(b.DecimalSimbol()); },
             [](B& b, const Variant& v) { b.DecimalSimbol(v.to_string()); });
        same("AutoFormatDate", 0x6803002F, [](B& b) { return Variant(b.AutoFormatDate()); },
             [](B& b, const Variant& v) { b.AutoFormatDate(v.to_bool()); });
        same("AutoSelect", 0x6803002E, [](B& b) { return Variant(b.AutoSelect()); },
             [](B& b, const Variant& v) { b.AutoSelect(v.to_bool()); });
        same("BackColor", 0x6803002D, [](B& b) { return col(b.BackColor()); }, [](B& b, const Variant& v) { b.BackColor(ucol(v)); });
        same("BackColorDisabled", 0x6803002C, [](B& b) { return col(b.BackColorDisabled()); },
             [](B& b, const Variant& v) { b.BackColorDisabled(ucol(v)); });
        same("BackColorOver", 0x6803002B, [](B& b) { return col(b.BackColorOver()); },
             [](B& b, const Variant& v) { b.BackColorOver(ucol(v)); });
        same("BorderColor", 0x6803002A, [](B& b) { return col(b.BorderColor()); },
             [](B& b, const Variant& v) { b.BorderColor(ucol(v)); });
        same("BorderColorDisabled", 0x68030029, [](B& b) { return col(b.BorderColorDisabled()); },
             [](B& b, const Variant& v) { b.BorderColorDisabled(ucol(v)); });
        same("BorderColorOver", 0x68030028, [](B& b) { return col(b.BorderColorOver()); },
             [](B& b, const Variant& v) { b.BorderColorOver(ucol(v)); });
        same("DataField", 0x68030027, [](B& b) { return Variant(b.DataField()); },
             [](B& b, const Variant& v) { b.DataField(v.to_string()); });
        same("Decimals", 0x68030026, [](B& b) { return Variant(b.Decimals()); },
             [](B& b, const Variant& v) { b.Decimals(v.to_string()); });
        same("Enabled", 0x68030025, [](B& b) { return Variant(b.Enabled()); }, [](B& b, const Variant& v) { b.Enabled(v.to_bool()); });
        auto same_object = [&](const char* name, com::DispId id, std::function<Variant(B&)> get, Setter set) {
            l.push_back(object_prop(name, id, id, std::move(get), std::move(set)));
        };
        same_object("Font", 0x68030024, [](B& b) { return obj(b.Font()); }, [](B& b, const Variant& v) { b.Font(font_of(v)); });
        same_object("FontDisabled", 0x68030023, [](B& b) { return obj(b.FontDisabled()); },
                    [](B& b, const Variant& v) { b.FontDisabled(font_of(v)); });
        same_object("FontOver", 0x68030022, [](B& b) { return obj(b.FontOver()); },
                    [](B& b, const Variant& v) { b.FontOver(font_of(v)); });
        same("ForeColor", 0x68030021, [](B& b) { return col(b.ForeColor()); }, [](B& b, const Variant& v) { b.ForeColor(ucol(v)); });
        same("ForeColorDisabled", 0x68030020, [](B& b) { return col(b.ForeColorDisabled()); },
             [](B& b, const Variant& v) { b.ForeColorDisabled(ucol(v)); });
        same("ForeColorOver", 0x6803001F, [](B& b) { return col(b.ForeColorOver()); },
             [](B& b, const Variant& v) { b.ForeColorOver(ucol(v)); });
        same("FormatType", 0x6803001E, [](B& b) { return Variant(static_cast<std::int32_t>(b.FormatType())); },
             [](B& b, const Variant& v) { b.FormatType(static_cast<ENUM_FORMAT_TYPE>(i32(v))); });
        same("FormatDate", 0x6803001D, [](B& b) { return Variant(b.FormatDate()); },
             [](B& b, const Variant& v) { b.FormatDate(v.to_string()); });
        same("Locked", 0x6803001C, [](B& b) { return Variant(b.Locked()); }, [](B& b, const Variant& v) { b.Locked(v.to_bool()); });
        same("Mask", 0x6803001B, [](B& b) { return Variant(b.Mask()); }, [](B& b, const Variant& v) { b.Mask(v.to_string()); });
        same("MaskType", 0x6803001A, [](B& b) { return Variant(static_cast<std::int32_t>(b.MaskType())); },
             [](B& b, const Variant& v) { b.MaskType(static_cast<ENUM_MASK_TYPE>(i32(v))); });
        same("MaxLength", 0x68030019, [](B& b) { return Variant(b.MaxLength()); }, [](B& b, const Variant& v) { b.MaxLength(i32(v)); });
        same("Multiline", 0x68030018, [](B& b) { return Variant(b.Multiline()); },
             [](B& b, const Variant& v) { b.Multiline(v.to_bool()); });
        same("PasswordChar", 0x68030017, [](B& b) { return Variant(b.PasswordChar()); },
             [](B& b, const Variant& v) { b.PasswordChar(v.to_string()); });
        same("Required", 0x68030016, [](B& b) { return Variant(b.Required()); }, [](B& b, const Variant& v) { b.Required(v.to_bool()); });
        same("RequiredColor", 0x68030015, [](B& b) { return col(b.RequiredColor()); },
             [](B& b, const Variant& v) { b.RequiredColor(ucol(v)); });
        same("SelLength", 0x68030014, [](B& b) { return Variant(b.SelLength()); }, [](B& b, const Variant& v) { b.SelLength(i32(v)); });
        same("SelStart", 0x68030013, [](B& b) { return Variant(b.SelStart()); }, [](B& b, const Variant& v) { b.SelStart(i32(v)); });
        same("SelText", 0x68030012, [](B& b) { return Variant(b.SelText()); }, [](B& b, const Variant& v) { b.SelText(v.to_string()); });
        same("Text", 0, [](B& b) { return Variant(b.Text()); }, [](B& b, const Variant& v) { b.Text(v.to_string()); });
        l.push_back(readonly("Value", 0x68030011, [](B& b, Args&) { return Variant(b.Value()); }));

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
        l.push_back(readonly("TextSplit", 0x6803000A, [](B& b, Args& a) {
            return Variant(com::make_ref<TextPieces>(b.TextSplit(com::arg(a, 0).to_string())));
        }));
        l.push_back(readonly("TextField", 0x68030009, [](B& b, Args& a) {
            return Variant(b.TextField(com::arg(a, 0).to_int16(), com::arg(a, 1).to_string()));
        }));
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

void add_member_entry(com::DispatchTable& t, const MemberEntry& s, com::DispId id) {
    auto bind = [](auto f) { return com::DispatchTable::bind<B>(std::move(f)); };
    if (s.method) {
        t.method(s.name, id, bind([f = s.get](B& b, Args& a) { return f(b, a); }));
        return;
    }
    t.get(s.name, id, bind([f = s.get](B& b, Args& a) { return f(b, a); }));
    if (!s.let) return;
    auto setter = bind([f = s.let](B& b, Args& a) -> Variant {
        f(b, com::arg(a, a.empty() ? 0 : a.size() - 1));
        return {};
    });
    if (s.object) t.set(s.name, id, setter);
    else t.let(s.name, id, setter);
}

constexpr std::array<TextBoxEventEntry, 10> textbox_events{{
    {"Change", 1}, {"ButtonClick", 2}, {"Click", 3}, {"DblClick", 4}, {"KeyUp", 5},
    {"KeyDown", 6}, {"KeyPress", 7}, {"MouseMove", 8}, {"MouseDown", 9}, {"MouseUp", 10},
}};
constexpr std::array<TextBoxEventEntry, 9> textbox_ex_events{{
    {"Change", 1}, {"Click", 2}, {"DblClick", 3}, {"KeyUp", 4}, {"KeyDown", 5},
    {"KeyPress", 6}, {"MouseMove", 7}, {"MouseDown", 8}, {"MouseUp", 9},
}};

}  // namespace

void USTextBoxBase::add_members(com::DispatchTable& t, bool ex) {
    for (const MemberEntry& s : member_entries()) {
        if (ex && (s.none_in_ex || s.button)) continue;
        add_member_entry(t, s, ex ? s.ex : s.tb);
    }
    if (ex)
        for (const MemberEntry& s : member_entries())
            if (s.button) add_member_entry(t, s, s.ex);
    vb::add_extender_members(t);
}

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

std::span<const TextBoxEventEntry> USTextBox::event_table() const { return textbox_events; }
std::span<const TextBoxEventEntry> USTextBoxEx::event_table() const { return textbox_ex_events; }

com::Connection USTextBoxBase::connect_event(com::DispId dispid, std::function<void(com::Args&)> handler) {
    std::string name;
    for (const TextBoxEventEntry& e : event_table())
        if (e.dispid == dispid) name = e.name;
    auto plain = [handler] {
        Args a;
        handler(a);
    };
    auto key2 = [handler](std::int16_t& k, std::int16_t& s) {
        Args a{Variant(k), Variant(s)};
        handler(a);
        k = a[0].to_int16();
        s = a[1].to_int16();
    };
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
    vb::raise(vb::ErrorNumber::ObjectDoesntSupport, class_name() + ".connect_event");
}

}  // namespace pelisk
