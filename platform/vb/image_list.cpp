/*
 * Keeps equally sized pictures in one platform image list and hands them out through small wrapper
 * objects. ImageList owns the handle, while the collection and its items hold a counted reference
 * to it and, for an item, a 1-based index; counts, drawing and icon extraction therefore ask the
 * handle afresh. Pictures go in through add, then a caller goes from ListImages to Item to Draw or
 * ExtractIcon. The dispatch tables offer late-bound callers the same path, but not add.
 */
#include "platform/vb/image_list.h"

#include <cmath>

#include "platform/base/error.h"

namespace vb {

// The list starts with room for 4 images and grows by 4. The mask plane is what lets add drop a
// colour out of a bitmap.
ImageList::ImageList(int image_width, int image_height)
    : handle_(win::ImageList_Create(image_width, image_height, win::ILC_COLOR32 | win::ILC_MASK, 4, 4)),
      width_(image_width),
      height_(image_height) {}

// Wrappers hold a reference to this object, so the handle stays valid for as long as a collection
// or item is still in use.
ImageList::~ImageList() { win::ImageList_Destroy(handle_); }

// Each call makes a new collection object over the same list; two of them show the same images.
Ref<vb::ListImages> ImageList::ListImages() { return make_ref<vb::ListImages>(Ref<ImageList>(this)); }

std::int32_t ImageList::add(const com::Picture& picture, bool use_mask, std::uint32_t mask_colour) {
    // Success is judged by the count before and after, not by what the calls return, so an empty
    // picture and a failed call both give 0. With 3 images before and 4 after, the result is 4,
    // the new image's 1-based index.
    int before = win::ImageList_GetImageCount(handle_);
    if (picture.bitmap()) {
        if (use_mask) win::ImageList_AddMasked(handle_, picture.bitmap(), mask_colour);
        else win::ImageList_Add(handle_, picture.bitmap(), win::HBITMAP{});
    } else if (picture.icon()) {
        // Index -1 appends the icon instead of replacing an image.
        win::ImageList_ReplaceIcon(handle_, -1, picture.icon());
    }
    int after = win::ImageList_GetImageCount(handle_);
    return after > before ? before + 1 : 0;
}

std::int32_t ListImages::Count() const { return win::ImageList_GetImageCount(owner_->handle()); }

Ref<ListImage> ListImages::Item(std::int32_t index) const {
    // With 3 images, 1 to 3 pass while 0 and 4 raise the error. The check is made when the item is
    // fetched, not again when it is drawn.
    if (index < 1 || index > Count()) throw Error(35600, "Index out of bounds");
    return make_ref<ListImage>(owner_, index);
}

void ListImage::Draw(win::HDC dc, float x, float y, std::int32_t style) const {
    // The platform counts images from 0, hence index_ - 1. Positions round to the nearest pixel:
    // 100 twips / 15 is 6.67, so pixel 7.
    win::ImageList_Draw(owner_->handle(), index_ - 1, dc, static_cast<int>(std::lround(x / 15.0f)),
                        static_cast<int>(std::lround(y / 15.0f)), static_cast<win::UINT>(style));
}

Ref<com::Picture> ListImage::ExtractIcon() const {
    return com::Picture::from_icon(win::ImageList_GetIcon(owner_->handle(), index_ - 1, 0));
}

const com::DispatchTable* ImageList::dispatch_table() const {
    // Built once, on the first call, and shared by all instances; the bound functions get the
    // instance as p.
    static const com::DispatchTable table = [] {
        using T = com::DispatchTable;
        using P = ImageList;
        T t("ImageList");
        auto pb = [](auto f) { return T::bind<P>(f); };
        t.get("ListImages", 0x60030000, pb([](P& p, com::Args&) -> Variant { return Variant(p.ListImages()); }));
        t.get("hImageList", 0x60030001, pb([](P& p, com::Args&) -> Variant { return p.hImageList(); }));
        t.get("ImageWidth", 0x60030002, pb([](P& p, com::Args&) -> Variant { return p.ImageWidth(); }));
        t.get("ImageHeight", 0x60030003, pb([](P& p, com::Args&) -> Variant { return p.ImageHeight(); }));
        return t;
    }();
    return &table;
}

const com::DispatchTable* ListImages::dispatch_table() const {
    static const com::DispatchTable table = [] {
        using T = com::DispatchTable;
        using P = ListImages;
        T t("ListImages");
        auto pb = [](auto f) { return T::bind<P>(f); };
        t.get("Count", 0x60030000, pb([](P& p, com::Args&) -> Variant { return p.Count(); }));
        // Id 0 marks the default member in COM automation, so a caller can index the collection
        // without naming Item.
        t.method("Item", 0x0, pb([](P& p, com::Args& a) -> Variant { return Variant(p.Item(com::arg(a, 0).to_int32())); }));
        return t;
    }();
    return &table;
}

const com::DispatchTable* ListImage::dispatch_table() const {
    static const com::DispatchTable table = [] {
        using T = com::DispatchTable;
        using P = ListImage;
        T t("ListImage");
        auto pb = [](auto f) { return T::bind<P>(f); };
        t.get("Index", 0x60030000, pb([](P& p, com::Args&) -> Variant { return p.Index(); }));
        t.method("Draw", 0x60030001, pb([](P& p, com::Args& a) -> Variant {
            // Only the device context is needed; x, y and style left out count as 0.
            p.Draw(win::HDC{static_cast<std::uint32_t>(com::arg(a, 0).to_int32())},
                   static_cast<float>(com::opt_arg(a, 1, 0).to_double()), static_cast<float>(com::opt_arg(a, 2, 0).to_double()),
                   com::opt_arg(a, 3, 0).to_int32());
            return {};
        }));
        t.method("ExtractIcon", 0x60030002, pb([](P& p, com::Args&) -> Variant { return Variant(p.ExtractIcon()); }));
        return t;
    }();
    return &table;
}

}  // namespace vb
