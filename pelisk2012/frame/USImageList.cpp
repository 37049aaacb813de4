#include "pelisk2012/frame/USImageList.h"

#include <algorithm>
#include <vector>

#include "pelisk2012/foundation/guarded.h"
#include "pelisk2012/resources/resources.h"
#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/com/dispatch.h"
#include "platform/com/property_table.h"

namespace pelisk {

namespace {

std::string record_key(std::int32_t n) { return "Img" + std::to_string(n); }

}  // namespace

USImageList::USImageList() = default;
USImageList::~USImageList() = default;

void USImageList::register_class() {
    vb::register_control("USImageList", [] { return com::Ref<vb::Control>(com::make_ref<USImageList>()); });
}

void USImageList::UserControl_Initialize() {
    lists_ = vb::make_ref<cImageLists>();
    ScaleMode(vb::ScaleMode::Pixels);
    CanGetFocus(false);
    vb::UserControl::BackColor(0x80000005u);  // the window background
}

void USImageList::manage_gdi_token() {
    step([&] {
        win::HWND marker;
        lists_->ManageGDIToken(ContainerHwnd(), marker);
    });
}

void USImageList::UserControl_InitProperties() { manage_gdi_token(); }

const com::PropertyTable<USImageList>& USImageList::properties() {
    static const com::PropertyTable<USImageList> table = [] {
        using P = USImageList;
        com::PropertyTable<P> t;
        // The lists' count, read before their records ("Img"n, the holder's own step) and
        // written after them. Not published: the lists are reached through ImageLists.
        t.accessor<std::int32_t>(
             "Count", 0, [](const P& p) { return p.lists_ ? p.lists_->Count() : 0; },
             [](P& p, std::int32_t v) { p.stored_count_ = v; }, 0, com::after::nothing)
            .not_published();
        t.read_order({"Count", "Img"});
        t.write_order({"Img", "Count"});
        return t;
    }();
    return table;
}

void USImageList::UserControl_ReadProperties(com::PropertyBag& bag) {
    run_mode_ = Ambient().UserMode;
    manage_gdi_token();
    stored_count_ = 0;
    properties().read(*this, bag, [&](const std::string&) { read_records(bag); }, com::each_step);
}

void USImageList::read_records(const com::PropertyBag& bag) {
    const std::int32_t count = stored_count_;
    // The records the bag holds, up to the stored count, in their order: a damaged count (two
    // billion) costs what the file holds, not a look-up for every record it names.
    std::vector<std::int32_t> numbers;
    for (const auto& entry : bag.entries()) {
        const std::string& name = entry.first;
        if (name.size() < 4 || name.size() > 13 || !vb::ascii_iequal(name.substr(0, 3), "Img")) continue;
        std::int64_t n = 0;
        bool digits = true;
        for (std::size_t i = 3; i < name.size() && digits; ++i) {
            digits = name[i] >= '0' && name[i] <= '9';
            n = n * 10 + (name[i] - '0');
        }
        if (digits && n >= 1 && n <= count) numbers.push_back(static_cast<std::int32_t>(n));
    }
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    for (std::int32_t n : numbers) {
        // Each record on its own: a damaged one takes no other with it.
        step([&] {
            vb::ByteArray bytes = bag.read_bytes(record_key(n));
            std::string key;
            lists_->ImportImageList(bytes, key);
        });
    }
}

void USImageList::UserControl_WriteProperties(com::PropertyBag& bag) {
    // A list that cannot be written fails the save (no step guards the records).
    properties().write(*this, bag, [&](const std::string&) { write_records(bag); });
}

void USImageList::write_records(com::PropertyBag& bag) {
    const std::int32_t count = lists_->Count();
    for (std::int32_t i = 1; i <= count; ++i) {
        std::vector<std::uint8_t> bytes;
        bool ok = false;
        std::string why;
        try {
            ok = lists_->ExportImageList(vb::Variant(i), bytes);
        } catch (const vb::Error& e) {
            why = e.description();
        }
        if (!ok) {
            std::string name;
            step([&] { name = lists_->Item(vb::Variant(i))->Key(); });
            std::string list = name.empty() ? "number " + std::to_string(i) : "\"" + name + "\"";
            vb::raise(image_list_errors::export_failed,
                      "the image list " + list + " of " + display_name() + " cannot be saved" +
                          (why.empty() ? std::string() : ": " + why),
                      display_name());
        }
        bag.put(record_key(i), vb::ByteArray(bytes.begin(), bytes.end()));
    }
}

void USImageList::UserControl_Show() {
    // Nothing of it shows on a running form.
    if (run_mode_) step([&] { Visible(false); });
}

void USImageList::UserControl_Resize() {
    // The designer cannot size it: it springs back (to the whole pixels nearest the size).
    const int side = vb::units_to_pixels(image_list_size_twips, vb::ScaleMode::Twips);
    win::RECT b = bounds();
    if (b.right - b.left != side || b.bottom - b.top != side) {
        set_bounds({b.left, b.top, b.left + side, b.top + side});
        return;
    }
    step([&] { draw_face(); });
}

void USImageList::draw_face() {
    Cls();
    if (!resources::draw_bitmap(hDC(), image_list_face_bitmap_id, 0, 0)) return;
    vb::UserControl::Refresh();
}

void USImageList::UserControl_Terminate() {
    if (!lists_) return;
    const std::int32_t count = lists_->Count();
    // An index past the shrinking end removes nothing; Clear takes what remains.
    for (std::int32_t i = 1; i <= count; ++i) step([&] { lists_->Remove(vb::Variant(i)); });
    step([&] { lists_->Clear(); });
    lists_ = nullptr;
}

const com::DispatchTable* USImageList::dispatch_table() const {
    static const com::DispatchTable table = [] {
        com::DispatchTable t("USImageList", com::Guid::of("{98D3109F-61EF-43E5-ADC3-5585B1A9C5BF}"),
                             com::Guid::of("{3F265D64-DF6B-4378-A298-D9B22556523D}"),
                             com::Guid::of("{F4ADBAB3-2A82-47B8-9482-9ACABB1588A8}"));
        t.get("ImageLists", 0x68030001, com::DispatchTable::bind<USImageList>([](USImageList& c, com::Args& a) -> vb::Variant {
                  vb::Ref<cImageLists> lists = c.ImageLists();
                  if (!lists) vb::raise(vb::ErrorNumber::ObjectVariableNotSet, "USImageList.ImageLists");
                  // An argument goes to the collection's default member.
                  if (a.empty()) return vb::Variant(lists);
                  return com::call(*lists, "Item", {a[0]});
              }));
        vb::add_extender_members(t);
        return t;
    }();
    return &table;
}

}  // namespace pelisk
