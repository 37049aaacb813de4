#pragma once
// vb::ImageList: the image-list object a host hands to the controls that take one: a list
// of equally sized pictures over a platform image-list handle. Late-bound callers use
// ListImages (Count, Item(i) with Draw in twips and ExtractIcon), hImageList, ImageWidth and
// ImageHeight.

#include <cstdint>

#include "platform/com/dispatch.h"
#include "platform/com/picture.h"
#include "platform/user/imagelist.h"

namespace vb {

class ImageList;

class ListImage : public com::Object {
public:
    ListImage(Ref<ImageList> owner, std::int32_t index) : owner_(std::move(owner)), index_(index) {}
    const com::DispatchTable* dispatch_table() const override;
    std::int32_t Index() const { return index_; }
    // Draws at (x, y) given in twips, 15 to the pixel; style as the image-list drawing takes it.
    void Draw(win::HDC dc, float x, float y, std::int32_t style = 0) const;
    // A picture owning a new icon of the image.
    Ref<com::Picture> ExtractIcon() const;

private:
    Ref<ImageList> owner_;
    std::int32_t index_;
};

class ListImages : public com::Object {
public:
    explicit ListImages(Ref<ImageList> owner) : owner_(std::move(owner)) {}
    const com::DispatchTable* dispatch_table() const override;
    std::int32_t Count() const;
    // 1-based; error 35600 ("Index out of bounds") outside.
    Ref<ListImage> Item(std::int32_t index) const;

private:
    Ref<ImageList> owner_;
};

class ImageList : public com::Object {
public:
    ImageList(int image_width, int image_height);
    ~ImageList() override;
    const com::DispatchTable* dispatch_table() const override;

    Ref<vb::ListImages> ListImages();
    std::int32_t hImageList() const { return static_cast<std::int32_t>(handle_.id); }
    win::HIMAGELIST handle() const { return handle_; }
    std::int32_t ImageWidth() const { return width_; }
    std::int32_t ImageHeight() const { return height_; }
    // Adds a picture (a bitmap: the pixels of `mask_colour` drop out when `use_mask`; an icon:
    // its own transparency). The new image's 1-based index, 0 when nothing was added.
    std::int32_t add(const com::Picture& picture, bool use_mask = false, std::uint32_t mask_colour = 0xC0C0C0);

private:
    win::HIMAGELIST handle_;
    std::int32_t width_, height_;
};

}  // namespace vb
