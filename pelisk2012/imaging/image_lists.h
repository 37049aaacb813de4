#pragma once
// The image lists: the collection cImageLists of lists, the list proxy cImageList, the image
// store cListImages (all images of one list side by side in one 32-bpp strip) and the image
// proxy cListImage.
//
// The proxies keep no data of their own: every property is one item-data request to their
// owner, naming the datum and identifying the asking proxy by its address. Owners answer by
// identity, so a proxy shows the current key, position and tag of its entry however the
// entries were moved since.
//
// Back-references (proxy → owner, store → list, list → collection) are plain pointers that
// the owner clears when it lets an entry go or ends; a proxy whose owner is gone answers 0
// or empty and ignores sets, as a proxy of a removed entry does. So no reference cycle keeps
// a list alive after its last holder let it go.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pelisk2012/foundation/library_types.h"
#include "pelisk2012/imagecore/c32bppDIB.h"
#include "pelisk2012/imaging/enumerator.h"
#include "platform/base/variant.h"
#include "platform/com/object.h"
#include "platform/gdi/gdi.h"
#include "platform/user/user.h"

namespace com {
class Picture;
}

namespace pelisk {

// The identity of a proxy in item-data requests: its address; 0 asks about the owner as a
// whole (the enumerator, or a store asking its list).
using ListIdentity = std::intptr_t;

// The library's item-data protocol as the image lists speak it.
class ImageListItemData {
public:
    virtual ~ImageListItemData() = default;
    virtual std::intptr_t ClassDataLong(ENUM_DATA_NAMES DataName, ListIdentity oID) = 0;
    virtual void ClassDataLong(ENUM_DATA_NAMES DataName, ListIdentity oID, std::intptr_t Value) = 0;
    virtual std::string ClassDataString(ENUM_DATA_NAMES DataName, ListIdentity oID) = 0;
    virtual void ClassDataString(ENUM_DATA_NAMES DataName, ListIdentity oID, const std::string& Value) = 0;
    virtual vb::Variant ClassDataObject(ENUM_DATA_NAMES DataName, ListIdentity oID) = 0;
};

// The library's enumerator speaks IItemData with 32-bit identities; it only ever asks about
// the owner as a whole (identity 0), which this bridge passes on.
class ImageListEnumBridge : public IItemData {
public:
    explicit ImageListEnumBridge(ImageListItemData* owner) : owner_(owner) {}
    std::int32_t ClassDataLong(std::int32_t DataName, std::int32_t oID) override;
    void ClassDataLong(std::int32_t DataName, std::int32_t oID, std::int32_t value) override;
    vb::Variant ClassDataObject(std::int32_t DataName, std::int32_t oID) override;

private:
    ImageListItemData* owner_;
};

class cListImages;
class cImageLists;

// One image of a list.
class cListImage : public com::Object {
public:
    // For the late-bound callers.
    const com::DispatchTable* dispatch_table() const override;
    std::string Key() const;
    void Key(const std::string& value);
    std::int32_t Index() const;
    void Index(std::int32_t value);
    std::string Tag() const;
    void Tag(const std::string& value);
    std::int32_t Width() const;
    std::int32_t Height() const;
    // No enumerator.
    vb::Ref<EnumVariant> xcom_IEnum() const { return {}; }

    // Friend: the store that answers for this image (null: no owner any more).
    void SetOwner(ImageListItemData* owner) noexcept { owner_ = owner; }
    ListIdentity identity() const noexcept { return reinterpret_cast<ListIdentity>(this); }

private:
    ImageListItemData* owner_ = nullptr;
};

// One image list: its image size and its store; everything else comes from its collection.
class cImageList : public com::Object, public ImageListItemData {
public:
    // For the late-bound callers.
    const com::DispatchTable* dispatch_table() const override;
    ~cImageList() override;

    vb::Ref<cListImages> Images() const { return images_; }
    std::string Key() const;
    void Key(const std::string& value);
    std::int32_t Index() const;
    void Index(std::int32_t value);
    std::int32_t Width() const noexcept { return width_; }
    std::int32_t Height() const noexcept { return height_; }
    std::int32_t MaxImages() const;
    vb::Ref<EnumVariant> xcom_IEnum() const { return {}; }

    // Friend: called once by the collection when it adds or imports the list.
    void InitializeList(std::int32_t Width, std::int32_t Height, std::int32_t InitImageCount,
                        ImageListItemData* owner);
    // Friend: the collection lets the list go.
    void DetachOwner() noexcept { owner_ = nullptr; }
    ListIdentity identity() const noexcept { return reinterpret_cast<ListIdentity>(this); }

    // Item-data answers to the list's store.
    std::intptr_t ClassDataLong(ENUM_DATA_NAMES DataName, ListIdentity oID) override;
    void ClassDataLong(ENUM_DATA_NAMES DataName, ListIdentity oID, std::intptr_t Value) override;
    std::string ClassDataString(ENUM_DATA_NAMES, ListIdentity) override { return {}; }
    void ClassDataString(ENUM_DATA_NAMES, ListIdentity, const std::string&) override {}
    vb::Variant ClassDataObject(ENUM_DATA_NAMES, ListIdentity) override { return {}; }

private:
    ImageListItemData* owner_ = nullptr;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    vb::Ref<cListImages> images_;
};

// The images of one list.
class cListImages : public com::Object, public ImageListItemData {
public:
    // For the late-bound callers.
    const com::DispatchTable* dispatch_table() const override;
    cListImages();
    ~cListImages() override;

    // --- Members ------------------------------------------------------------------------------
    vb::Ref<cListImage> Item(const vb::Variant& Index);
    std::int32_t Count() const noexcept { return count_; }
    bool DelayLoaded() const noexcept { return delay_loaded_; }
    void DelayLoaded(bool on) noexcept { delay_loaded_ = on; }
    void Clear();
    void Remove(const vb::Variant& Index);
    std::int32_t IsKeyAssigned(std::string_view Key);
    std::int32_t MaxImages();
    vb::Ref<EnumVariant> xcom_IEnum();

    // Adding (each returns the new image, or nothing when the picture did not load).
    vb::Ref<cListImage> AddImage_fromStream(std::vector<std::uint8_t>& inStream,
                                            const vb::Variant& Index = vb::Variant::missing(),
                                            std::string Key = {}, std::string Tag = {},
                                            std::int32_t streamStart = 0, std::int32_t streamLength = 0,
                                            std::int32_t iconBitDepth = 32, bool Scaled = true);
    vb::Ref<cListImage> AddImage_fromClipBoard(const vb::Variant& Index = vb::Variant::missing(),
                                               std::string Key = {}, std::string Tag = {},
                                               bool Scaled = true);
    vb::Ref<cListImage> AddImage_fromFile(std::string_view FileName,
                                          const vb::Variant& Index = vb::Variant::missing(),
                                          std::string Key = {}, std::string Tag = {},
                                          std::int32_t iconBitDepth = 32, bool Scaled = true);
    // The library's own resources stand for the host's: HostGlobal must be an object (any
    // non-null reference); nothing is added without one.
    vb::Ref<cListImage> AddImage_fromResource(const vb::Variant& ResIndex, const vb::Variant& ResSection,
                                              const vb::Ref<vb::ObjectBase>& HostGlobal,
                                              const vb::Variant& Index = vb::Variant::missing(),
                                              std::string Key = {}, std::string Tag = {},
                                              std::int32_t streamStart = 0, std::int32_t streamLength = 0,
                                              std::int32_t iconBitDepth = 32, bool Scaled = true);
    vb::Ref<cListImage> AddImage_fromStdPicture(const com::Picture* Picture,
                                                const vb::Variant& Index = vb::Variant::missing(),
                                                std::string Key = {}, std::string Tag = {},
                                                bool Scaled = true);
    vb::Ref<cListImage> AddImage_fromHandle(std::uint32_t handle,
                                            const vb::Variant& Index = vb::Variant::missing(),
                                            std::string Key = {}, std::string Tag = {},
                                            bool Scaled = true);

    // Drawing and icons.
    bool Render(const vb::Variant& Index, win::HDC destinationDC, std::int32_t destX = 0,
                std::int32_t destY = 0, std::int32_t destWidth = 0, std::int32_t destHeight = 0,
                std::int32_t SrcX = 0, std::int32_t SrcY = 0, std::int32_t SrcWidth = 0,
                std::int32_t SrcHeight = 0, std::int32_t Opacity = 100,
                ENUM_GRAY_SCALE_FORMULAS grayScale = ENUM_GRAY_SCALE_FORMULAS::GrayScale_None,
                float LightAdjustment = 0.0f, float Angle = 0.0f, bool CenterOnDestXY = false);
    void RenderRange(const vb::Variant& StartIndex, const vb::Variant& StopIndex,
                     win::HDC destinationDC, std::int32_t destX, std::int32_t destY,
                     std::int32_t imageWidth, std::int32_t imageHeight);
    // The caller owns the icon and destroys it.
    win::HICON ExtractIcon(const vb::Variant& Index, std::int32_t* Rtn_BitDepth = nullptr);
    win::HICON ExtractIconEx(const vb::Variant& Index, bool MirrorAxisX = false, bool MirrorAxisY = false,
                             std::int32_t Opacity = 100,
                             ENUM_GRAY_SCALE_FORMULAS grayScale = ENUM_GRAY_SCALE_FORMULAS::GrayScale_None,
                             float LightAdjustment = 0.0f, float Angle = 0.0f,
                             std::int32_t* Rtn_iconWidth = nullptr, std::int32_t* Rtn_iconHeight = nullptr,
                             std::int32_t* Rtn_BitDepth = nullptr);

    // --- Friend operations ----------------------------------------------------------------------
    void InitializeImages(ImageListItemData* owner, std::int32_t Width, std::int32_t Height,
                          std::int32_t InitImageCount);
    void DetachOwner() noexcept { owner_ = nullptr; }
    // The record body (everything after the record header of `H` bytes); A and B receive the
    // trailer position + 1 and A + 3. False for an empty list or a strip that cannot be encoded.
    bool WriteListData(std::vector<std::uint8_t>& outData, std::int32_t H, std::int32_t& A,
                       std::int32_t& B, bool Compress);
    // Rebuilds the store from a record body. Either the whole record is taken or the store is
    // left as it was: false (or an error) for a record whose counts, lengths or strip do not
    // hold together.
    bool ReadListData(std::span<const std::uint8_t> inData, std::int32_t H, std::int32_t A,
                      std::int32_t Version);
    // Property-page editing support.
    void BackupImages(std::int32_t Action);
    bool HasBackup() const noexcept { return static_cast<bool>(backup_); }
    void AddImageDIB(c32bppDIB* image, std::int32_t Index, std::string Key, std::string Tag,
                     bool Scaled, std::int32_t& Mode, vb::Ref<cListImage>& Result);
    vb::Ref<c32bppDIB> ImageStrip() const { return strip_; }

    // Item-data answers to the image proxies.
    std::intptr_t ClassDataLong(ENUM_DATA_NAMES DataName, ListIdentity oID) override;
    void ClassDataLong(ENUM_DATA_NAMES DataName, ListIdentity oID, std::intptr_t Value) override;
    std::string ClassDataString(ENUM_DATA_NAMES DataName, ListIdentity oID) override;
    void ClassDataString(ENUM_DATA_NAMES DataName, ListIdentity oID, const std::string& Value) override;
    vb::Variant ClassDataObject(ENUM_DATA_NAMES DataName, ListIdentity oID) override;

    // For tests and the property page: the cells the strip holds (0 when undecoded).
    std::int32_t strip_cells() const;
    std::int32_t image_width() const noexcept { return width_; }
    std::int32_t image_height() const noexcept { return height_; }

private:
    struct ItemRecord {
        vb::Ref<cListImage> proxy;
        std::string key;  // empty: the image has no key
    };
    struct KeyRecord {
        std::string key;
        ListIdentity identity = 0;
    };
    struct IdentityRecord {
        std::int32_t position = 0;
        ListIdentity identity = 0;
    };
    // The state a backup keeps (and the record reader builds before it is taken over).
    struct Snapshot {
        std::vector<KeyRecord> keys;
        std::vector<IdentityRecord> ids;
        std::vector<std::string> tags;
        std::int32_t count = 0;
        bool delay_loaded = false;
        vb::Ref<c32bppDIB> strip;
    };

    std::int32_t FindImage(const vb::Variant& Index) const;
    bool FindImageKey(std::string_view key, std::int32_t& position) const;
    bool FindImageIdentity(ListIdentity identity, std::int32_t records, std::int32_t& position) const;
    std::int32_t IndexOfImage(ListIdentity identity) const;
    std::string KeyOfImage(ListIdentity identity) const;
    void InsertImageKey(std::string key, std::int32_t position, ListIdentity identity);
    void RemoveImageKey(std::int32_t n);
    void SetImageKey(std::int32_t n, const std::string& key);
    void MoveImage(std::int32_t n, std::int32_t m);
    void InsertImageIdentity(ListIdentity identity, std::int32_t position, std::int32_t adjustment);
    void ShiftImageIndexes(std::int32_t first, std::int32_t last, std::int32_t delta,
                           std::int32_t adjustment);
    bool PrepareStrip(std::int32_t cells, std::int32_t position, std::int32_t delta);
    void set_capacity(std::int32_t capacity);
    vb::Ref<cListImage> AddImage(c32bppDIB& picture, const vb::Variant& Index, std::string Key,
                                 std::string Tag, bool Scaled, std::int32_t strip_cells);
    win::HICON BuildIcon(const c32bppDIB& source, std::int32_t cell, std::int32_t& depth,
                         std::int32_t cx, std::int32_t cy) const;
    std::intptr_t owner_token();
    void install(Snapshot&& state);

    ImageListItemData* owner_ = nullptr;
    vb::Ref<cListImages> backup_;
    std::vector<ItemRecord> items_;  // capacity_ records; positions 1 … count_ used
    std::vector<KeyRecord> keys_;    // sorted by key, case ignored
    std::vector<IdentityRecord> ids_;  // count_ records, sorted by identity
    std::vector<std::string> tags_;  // capacity_ records
    std::int32_t capacity_ = 0;      // 0: no item table
    std::int32_t count_ = 0;
    vb::Ref<c32bppDIB> strip_;
    vb::Ref<c32bppDIB> cell_;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    bool delay_loaded_ = false;
    std::int32_t cursor_ = 0;
    ImageListEnumBridge enum_bridge_{this};
};

// The collection of image lists.
class cImageLists : public com::Object, public ImageListItemData {
public:
    // For the late-bound callers.
    const com::DispatchTable* dispatch_table() const override;
    cImageLists() = default;
    ~cImageLists() override;

    vb::Ref<cImageList> Item(const vb::Variant& Index);
    bool Compression() const noexcept { return compression_; }
    void Compression(bool on) noexcept { compression_ = on; }
    bool CompressionNeeded() const;
    std::int32_t Count() const noexcept { return static_cast<std::int32_t>(lists_.size()); }
    std::int32_t Version() const noexcept { return 2; }
    void Clear();
    void Remove(const vb::Variant& Index);
    std::int32_t MaxImages(std::int32_t imageWidth, std::int32_t imageHeight) const;
    vb::Ref<cImageList> Add(std::int32_t Width, std::int32_t Height, std::string Key,
                            std::int32_t InitImageCount = 1);
    std::int32_t IsKeyAssigned(std::string_view Key) const;
    // A new list from an export record, appended; nothing (no error) when the bytes are not a
    // record. Key receives the key the list was added under.
    vb::Ref<cImageList> ImportImageList(std::span<const std::uint8_t> inData, std::string& Key);
    // The record of one list; outData holds exactly the record.
    bool ExportImageList(const vb::Variant& Index, std::vector<std::uint8_t>& outData);
    vb::Ref<EnumVariant> xcom_IEnum();
    // The number of images in an image file and their sizes: arraySizes holds 4 values per
    // image (width, height, bit depth, colour count), image i at 4 × i.
    std::int32_t ImageSizesFromStream(std::vector<std::uint8_t>& inStream,
                                      std::vector<std::int32_t>& arraySizes);

    // Friend, for the image-list holder control: finds or opens the one GDI+ session of the
    // window's top-level window, whose token the lists then hand their strips; markerWindow
    // receives the hidden window that keeps the session (0 without one).
    void ManageGDIToken(win::HWND hWnd, win::HWND& markerWindow);
    std::intptr_t gdi_token() const noexcept { return token_; }

    std::intptr_t ClassDataLong(ENUM_DATA_NAMES DataName, ListIdentity oID) override;
    void ClassDataLong(ENUM_DATA_NAMES DataName, ListIdentity oID, std::intptr_t Value) override;
    std::string ClassDataString(ENUM_DATA_NAMES DataName, ListIdentity oID) override;
    void ClassDataString(ENUM_DATA_NAMES DataName, ListIdentity oID, const std::string& Value) override;
    vb::Variant ClassDataObject(ENUM_DATA_NAMES DataName, ListIdentity oID) override;

private:
    struct KeyRecord {
        std::string key;
        ListIdentity identity = 0;
    };
    std::int32_t FindList(const vb::Variant& Index) const;
    bool FindListKey(std::string_view key, std::int32_t& position) const;
    std::int32_t IndexOfList(ListIdentity identity) const;
    std::int32_t KeyOfList(ListIdentity identity) const;
    void SetListKey(std::int32_t n, const std::string& key);
    void MoveList(std::int32_t from, std::int32_t to);
    void remove_at(std::int32_t position);

    std::vector<vb::Ref<cImageList>> lists_;
    std::vector<KeyRecord> keys_;
    std::intptr_t token_ = 0;
    std::int32_t cursor_ = 0;
    bool compression_ = true;
    ImageListEnumBridge enum_bridge_{this};
};

// The record's error texts.
namespace image_list_errors {
inline constexpr int invalid_key_or_index = 1962;
inline constexpr int duplicated_key = 1963;
inline constexpr int max_images = 1973;
inline constexpr int bad_version = 1974;
inline constexpr int import_failed = 1975;
inline constexpr int export_failed = 1976;
inline constexpr int low_resources = 1977;
}  // namespace image_list_errors

}  // namespace pelisk
