/*
 * Three linked objects answer late-bound calls through dispatch tables: a caller goes from the
 * list to its collection, from there to one image, and has that image paint itself on a device
 * context it passes in. Each table is built once, on first use, and shared by the instances of its
 * class; its handlers are given the instance they work on. The collection and its two images are
 * made together with the list, so a new list can be used at once.
 */
#pragma once
// A small image list of the shape the grid calls by name, for the grid's tests:
// ListImages(index or key) gives items with Index and Key that draw themselves; 12 x 10
// images, each a plain block of its own colour (style 2, the selected look, draws black).
#include <string>
#include <utility>
#include <vector>

#include "platform/base/convert.h"
#include "platform/base/error.h"
#include "platform/com/dispatch.h"
#include "platform/gdi/gdi.h"

namespace grid_testing {

class FakeImage : public com::Object {
public:
    FakeImage(std::int32_t i, std::string k) : index(i), key(std::move(k)) {}
    std::int32_t index;
    std::string key;
    // A COLORREF holds blue, green and red from the high byte down, so 0x0000FF is red and
    // 0x00FF00 green, in line with the keys "vermelho" and "verde".
    static win::COLORREF colour(std::int32_t i) { return i == 1 ? 0x0000FF : 0x00FF00; }
    const com::DispatchTable* dispatch_table() const override {
        static const com::DispatchTable table = [] {
            com::DispatchTable d("FakeImage");
            d.get("Index", 1, com::DispatchTable::bind<FakeImage>([](FakeImage& s, com::Args&) { return vb::Variant(s.index); }));
            d.get("Key", 2, com::DispatchTable::bind<FakeImage>([](FakeImage& s, com::Args&) { return vb::Variant(s.key); }));
            d.method("Draw", 3, com::DispatchTable::bind<FakeImage>([](FakeImage& s, com::Args& a) {
                const win::HDC dc{static_cast<std::uint32_t>(com::arg(a, 0).to_int32())};
                const int x = com::arg(a, 1).to_int32(), y = com::arg(a, 2).to_int32();
                win::HBRUSH b = win::CreateSolidBrush(com::arg(a, 3).to_int32() == 2 ? 0 : colour(s.index));
                // FillRect leaves out the right and bottom edges, so x + 12 and y + 10 fill
                // exactly 12 x 10 pixels.
                win::RECT r{x, y, x + 12, y + 10};
                win::FillRect(dc, &r, b);
                win::DeleteObject(b);
                return vb::Variant();
            }));
            return d;
        }();
        return &table;
    }
};

class FakeImages : public com::Object {
public:
    std::vector<com::Ref<FakeImage>> items{com::make_ref<FakeImage>(1, "vermelho"), com::make_ref<FakeImage>(2, "verde")};
    const com::DispatchTable* dispatch_table() const override {
        static const com::DispatchTable table = [] {
            com::DispatchTable d("FakeImages");
            d.method("Item", 0, com::DispatchTable::bind<FakeImages>([](FakeImages& s, com::Args& a) -> vb::Variant {
                const vb::Variant& v = com::arg(a, 0);
                // A value that counts as numeric is compared with Index alone, others with Key
                // alone, case included. When nothing matches, an error is raised instead of an
                // empty result.
                for (auto& it : s.items)
                    if ((vb::IsNumeric(v) && v.to_int32() == it->index) || (!vb::IsNumeric(v) && v.to_string() == it->key))
                        return vb::Variant(it);
                vb::raise(35601, "Element not found");
            }));
            return d;
        }();
        return &table;
    }
};

class FakeImageList : public com::Object {
public:
    com::Ref<FakeImages> images = com::make_ref<FakeImages>();
    const com::DispatchTable* dispatch_table() const override {
        static const com::DispatchTable table = [] {
            com::DispatchTable d("FakeImageList");
            d.get("ListImages", 1, com::DispatchTable::bind<FakeImageList>([](FakeImageList& s, com::Args&) { return vb::Variant(s.images); }));
            d.get("imageHeight", 2, com::DispatchTable::bind<FakeImageList>([](FakeImageList&, com::Args&) { return vb::Variant(10); }));
            d.get("imageWidth", 3, com::DispatchTable::bind<FakeImageList>([](FakeImageList&, com::Args&) { return vb::Variant(12); }));
            return d;
        }();
        return &table;
    }
};

}  // namespace grid_testing
