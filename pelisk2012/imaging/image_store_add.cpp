// cListImages: adding images, and the editing support of the image-list property page
// (backup and restore of a whole list, adding ready-made images, reserving and removing
// strip cells).

#include <algorithm>
#include <utility>

#include "pelisk2012/imaging/image_lists.h"
#include "pelisk2012/imaging/image_lists_internal.h"
#include "pelisk2012/imaging/load_save.h"

namespace pelisk {

using namespace image_list_detail;
using DN = ENUM_DATA_NAMES;

// Adds pictures to the list, and can save the whole list and bring it back. The loaders decode
// their source into a local picture and hand it to AddImage, which makes room in the strip and the
// tables, records a new proxy and draws the picture into its cell. AddImageDIB splits that work
// for a caller that reserves several cells first and fills them afterwards. The order inside
// AddImage matters: the limit and key checks come first, then the strip, then the entries, so a
// refused picture leaves the existing images in place.
vb::Ref<cListImage> cListImages::AddImage(c32bppDIB& picture, const vb::Variant& Index, std::string Key,
                                          std::string Tag, bool Scaled, std::int32_t cells) {
    if (count_ + 1 > max_images_for(width_, height_)) {
        vb::raise(image_list_errors::max_images, text_max_images, "Images.Add");
    }
    std::int32_t key_at = 0;
    if (!Key.empty() && FindImageKey(Key, key_at)) {
        vb::raise(image_list_errors::duplicated_key, text_duplicated_key, "Images.Add");
    }
    // This must come before PrepareStrip, which sizes a new strip from capacity_. The first image
    // thus gets a strip of three cells; the fourth takes the tables to six slots but widens the
    // strip only to four cells.
    if (capacity_ == 0) set_capacity(3);
    else if (count_ == capacity_) set_capacity(count_ + 3);

    const std::int32_t new_count = count_ + 1;
    // An index or key that finds nothing means append; one that matches puts the new picture in
    // front of that image.
    std::int32_t p = FindImage(Index);
    if (p == 0) p = new_count;
    // The cells first: a strip that cannot grow leaves the list as it was.
    if (cells != 0 && !PrepareStrip(new_count, p, cells)) {
        vb::raise(image_list_errors::low_resources, text_low_resources, "Images");
    }
    auto proxy = vb::make_ref<cListImage>();
    count_ = new_count;
    if (p < count_) {
        // Inserting at 2 in a list of three moves positions 2 and 3 to 3 and 4, and each rotation
        // brings the blank fourth slot to place 2. The new identity is recorded after the shift,
        // or it could be moved as well.
        ShiftImageIndexes(p, count_ - 1, +1, -1);
        std::rotate(items_.begin() + (p - 1), items_.begin() + (count_ - 1), items_.begin() + count_);
        std::rotate(tags_.begin() + (p - 1), tags_.begin() + (count_ - 1), tags_.begin() + count_);
    }
    items_[static_cast<std::size_t>(p - 1)] = ItemRecord{proxy, Key};
    tags_[static_cast<std::size_t>(p - 1)] = std::move(Tag);
    // key_at is where the duplicate check found the key missing, and keys_ has not changed since,
    // so it is still the right place.
    if (!Key.empty()) InsertImageKey(std::move(Key), key_at, proxy->identity());
    InsertImageIdentity(proxy->identity(), p, -1);

    // Unscaled, the picture is stretched over the whole cell. Scaled, the size from ScaleImage is
    // centred: 32 by 16 in a 32 by 32 cell is drawn at dy 8.
    std::int32_t w = width_, h = height_, dx = 0, dy = 0;
    if (Scaled) {
        picture.ScaleImage(width_, height_, w, h, ENUM_SCALE_OPTIONS::Scale_To_Size);
        dx = (width_ - w) / 2;
        dy = (height_ - h) / 2;
    }
    if (strip_->handle() && picture.handle() && w > 0 && h > 0) {
        picture.Render(win::HDC{}, (p - 1) * width_ + dx, dy, w, h, 0, 0, 0, 0, 100, true, true,
                       strip_.get(), ENUM_GRAY_SCALE_FORMULAS::GrayScale_None, 0.0f, 0.0f, false);
        // The strip draws as what it now holds: at least the cleared parts of the cell are
        // transparent, and the picture may bring partial transparency.
        const auto kind = std::max({strip_->Alpha(), picture.Alpha(), ENUM_ALPHA_TYPE::Alpha_Simple});
        strip_->Alpha(kind);
    }
    proxy->SetOwner(this);
    return proxy;
}

vb::Ref<cListImage> cListImages::AddImage_fromStream(std::vector<std::uint8_t>& inStream,
                                                     const vb::Variant& Index, std::string Key,
                                                     std::string Tag, std::int32_t streamStart,
                                                     std::int32_t streamLength, std::int32_t iconBitDepth,
                                                     bool Scaled) {
    c32bppDIB picture;
    // The loaders share this pattern: a source that cannot be read gives an empty reference and
    // leaves the list alone, while errors raised by AddImage reach the caller. The 1 asks AddImage
    // to open a single cleared cell.
    if (!LoadPicture_Stream(picture, inStream, width_, height_, streamStart, streamLength, false, iconBitDepth) ||
        !picture.handle()) {
        return {};
    }
    return AddImage(picture, Index, std::move(Key), std::move(Tag), Scaled, 1);
}

vb::Ref<cListImage> cListImages::AddImage_fromClipBoard(const vb::Variant& Index, std::string Key,
                                                        std::string Tag, bool Scaled) {
    c32bppDIB picture;
    if (!LoadPicture_ClipBoard(picture) || !picture.handle()) return {};
    return AddImage(picture, Index, std::move(Key), std::move(Tag), Scaled, 1);
}

vb::Ref<cListImage> cListImages::AddImage_fromFile(std::string_view FileName, const vb::Variant& Index,
                                                   std::string Key, std::string Tag,
                                                   std::int32_t iconBitDepth, bool Scaled) {
    c32bppDIB picture;
    if (!LoadPicture_File(picture, FileName, width_, height_, false, iconBitDepth) || !picture.handle()) {
        return {};
    }
    return AddImage(picture, Index, std::move(Key), std::move(Tag), Scaled, 1);
}

vb::Ref<cListImage> cListImages::AddImage_fromResource(const vb::Variant& ResIndex,
                                                       const vb::Variant& ResSection,
                                                       const vb::Ref<vb::ObjectBase>& HostGlobal,
                                                       const vb::Variant& Index, std::string Key,
                                                       std::string Tag, std::int32_t streamStart,
                                                       std::int32_t streamLength, std::int32_t iconBitDepth,
                                                       bool Scaled) {
    if (!HostGlobal) return {};
    c32bppDIB picture;
    if (!LoadPicture_Resource(picture, ResIndex, ResSection, width_, height_, streamStart, streamLength,
                                      iconBitDepth) ||
        !picture.handle()) {
        return {};
    }
    return AddImage(picture, Index, std::move(Key), std::move(Tag), Scaled, 1);
}

vb::Ref<cListImage> cListImages::AddImage_fromStdPicture(const com::Picture* Picture,
                                                         const vb::Variant& Index, std::string Key,
                                                         std::string Tag, bool Scaled) {
    c32bppDIB picture;
    if (!Picture || !LoadPicture_StdPicture(picture, Picture) || !picture.handle()) return {};
    return AddImage(picture, Index, std::move(Key), std::move(Tag), Scaled, 1);
}

vb::Ref<cListImage> cListImages::AddImage_fromHandle(std::uint32_t handle, const vb::Variant& Index,
                                                     std::string Key, std::string Tag, bool Scaled) {
    c32bppDIB picture;
    if (!LoadPicture_ByHandle(picture, handle) || !picture.handle()) return {};
    return AddImage(picture, Index, std::move(Key), std::move(Tag), Scaled, 1);
}

// --- Property-page editing support ------------------------------------------------------------

void cListImages::AddImageDIB(c32bppDIB* image, std::int32_t Index, std::string Key, std::string Tag,
                              bool Scaled, std::int32_t& Mode, vb::Ref<cListImage>& Result) {
    Result = nullptr;
    // Mode 1 opens a cell and adds the picture, 0 adds it into a cell reserved before, 2 or more
    // reserves that many cells, and a negative value removes cells ending at Index. The last two
    // change the strip but make no entries and remove none.
    if (Mode == 0 || Mode == 1) {
        if (!image) return;
        Result = AddImage(*image, vb::Variant(Index), std::move(Key), std::move(Tag), Scaled, Mode);
    } else if (Mode >= 2) {
        // An empty list needs capacity before PrepareStrip can make a new strip. The two extra
        // slots are spares.
        if (capacity_ == 0) set_capacity(Mode + 2);
        PrepareStrip(count_ + Mode, Index, Mode);
    } else {
        PrepareStrip(count_, Index, Mode);
    }
}

void cListImages::BackupImages(std::int32_t Action) {
    // Action 1 takes a backup, 2 restores it and uses it up, and other values discard it. A second
    // 1 keeps the first backup, so a restore goes back to the earlier state.
    if (Action == 1) {
        if (backup_) return;
        auto copy = vb::make_ref<cListImages>();
        auto strip = vb::make_ref<c32bppDIB>();
        // Encoded bytes are copied if the strip still has them, which spares decoding; otherwise
        // the pixels are copied. If the pixel copy cannot be made, no backup is recorded.
        std::vector<std::uint8_t> kept;
        if (strip_->GetOrginalFormat(kept)) {
            strip->SetOriginalBytes(std::move(kept));
        } else if (strip_->handle()) {
            if (!strip->InitializeDIB(strip_->Width(), strip_->Height())) return;
            std::copy_n(strip_->BitsPointer(),
                        static_cast<std::size_t>(strip_->scanWidth()) * static_cast<std::size_t>(strip_->Height()),
                        strip->BitsPointer());
            strip->SetImageType(strip_->ImageType());
            strip->Alpha(strip_->Alpha());
        }
        copy->strip_ = strip;
        copy->keys_ = keys_;
        copy->ids_ = ids_;
        copy->tags_ = tags_;
        copy->count_ = count_;
        copy->delay_loaded_ = delay_loaded_;
        copy->width_ = width_;
        copy->height_ = height_;
        backup_ = copy;
        return;
    }
    if (Action != 2) {
        backup_ = nullptr;
        return;
    }
    if (!backup_) return;
    auto b = std::move(backup_);
    const std::int32_t c0 = count_;
    keys_ = b->keys_;
    // The saved map speaks of the identities at backup time, which the rebuilt ids_ may not, so it
    // is kept to translate the saved keys.
    const auto restored_ids = b->ids_;
    count_ = b->count_;
    delay_loaded_ = b->delay_loaded_;
    // The backup hands its strip over; it must not destroy it when it goes.
    strip_ = std::exchange(b->strip_, vb::make_ref<c32bppDIB>());
    // With five images now and three saved, slots 4 and 5 are detached and dropped; with two now
    // and three saved, slot 3 gets a new proxy. Proxies in the remaining slots are kept and stand
    // for whatever image is restored there.
    if (count_ != c0) {
        for (std::int32_t i = count_; i < c0 && i < static_cast<std::int32_t>(items_.size()); ++i) {
            if (items_[static_cast<std::size_t>(i)].proxy) items_[static_cast<std::size_t>(i)].proxy->SetOwner(nullptr);
        }
        items_.resize(static_cast<std::size_t>(count_));
        capacity_ = count_;
        for (std::int32_t i = c0; i < count_; ++i) {
            auto proxy = vb::make_ref<cListImage>();
            proxy->SetOwner(this);
            items_[static_cast<std::size_t>(i)].proxy = proxy;
        }
    }
    tags_ = b->tags_;
    tags_.resize(static_cast<std::size_t>(capacity_));
    for (auto& item : items_) item.key.clear();
    // Keys follow their images by position: the restored map tells each key's position, and
    // the proxy now at that position takes the key over.
    auto position_of = [&](ListIdentity id) -> std::int32_t {
        for (const auto& r : restored_ids) {
            if (r.identity == id) return r.position;
        }
        return 0;
    };
    // Say a saved key belonged to identity 7 at position 2, and slot 2 now holds proxy 12: the key
    // record is rewritten to 12 and the item takes the key. keys_ stays sorted, since its order
    // depends on the key text alone.
    for (auto& k : keys_) {
        const std::int32_t p = position_of(k.identity);
        if (p < 1 || p > count_) continue;
        auto& item = items_[static_cast<std::size_t>(p - 1)];
        k.identity = item.proxy->identity();
        item.key = k.key;
    }
    ids_.clear();
    for (std::int32_t i = 1; i <= count_; ++i) {
        InsertImageIdentity(items_[static_cast<std::size_t>(i - 1)].proxy->identity(), i, 0);
    }
    if (count_ > 0) {
        strip_->gdiToken(owner_token());
        strip_->KeepGDIplusActive(true);
    }
}

}  // namespace pelisk
