// cListImages: the tables, the strip and its cells, look-ups, keys, moves and removals, and
// the item-data answers to the image proxies.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "pelisk2012/imaging/image_lists.h"
#include "pelisk2012/imaging/image_lists_internal.h"
#include "pelisk2012/imaging/load_save.h"

namespace pelisk {

using namespace image_list_detail;
using DN = ENUM_DATA_NAMES;

// Keeps equally sized pictures side by side in one 32-bit strip, with tables that must stay in
// step with its cells. items_ and tags_ are slots in list order, ids_ maps an identity to a
// position and is sorted by identity, and keys_ maps a key to an identity and is sorted by key. A
// key is thus resolved through its identity, and a move rewrites positions without touching keys_.
// PrepareStrip has to run before the strip's bits are used, since the pixels may be absent or
// still held as encoded bytes. Image proxies call back through the ClassData methods with their
// identity.
cListImages::cListImages() : strip_(vb::make_ref<c32bppDIB>()) {}

cListImages::~cListImages() {
    Clear();
}

void cListImages::InitializeImages(ImageListItemData* owner, std::int32_t Width, std::int32_t Height,
                                   std::int32_t InitImageCount) {
    owner_ = owner;
    if (InitImageCount > 0) set_capacity(InitImageCount);
    width_ = Width;
    height_ = Height;
}

// Slots past count_ are blank spares, while keys_ and ids_ hold records of real images only. The
// strip is not resized here, so its cell count may differ from capacity_.
void cListImages::set_capacity(std::int32_t capacity) {
    items_.resize(static_cast<std::size_t>(capacity));
    tags_.resize(static_cast<std::size_t>(capacity));
    capacity_ = capacity;
}

std::int32_t cListImages::strip_cells() const {
    if (!strip_->handle() || width_ <= 0) return 0;
    return strip_->Width() / width_;
}

std::intptr_t cListImages::owner_token() {
    return owner_ ? owner_->ClassDataLong(DN::Data_GDI_Token, 0) : 0;
}

// --- Look-ups ---------------------------------------------------------------------------------

std::int32_t cListImages::FindImage(const vb::Variant& Index) const {
    // Answers a 1-based position, or 0 for no match. A key takes two binary searches, keys_ for
    // the identity and ids_ for the position; a number is checked against count_, so spare slots
    // cannot be reached.
    const IndexArgument arg = read_index(Index);
    if (arg.kind == IndexArgument::key) {
        std::int32_t at = 0;
        if (!FindImageKey(*arg.text, at)) return 0;
        return IndexOfImage(keys_[static_cast<std::size_t>(at - 1)].identity);
    }
    if (arg.kind == IndexArgument::none) return 0;
    return arg.number >= 1 && arg.number <= count_ ? arg.number : 0;
}

// On a miss, position is the 1-based place where the key belongs, which InsertImageKey relies on
// to keep keys_ sorted.
bool cListImages::FindImageKey(std::string_view key, std::int32_t& position) const {
    return binary_search_1(static_cast<std::int32_t>(keys_.size()), position, [&](std::int32_t mid) {
        return compare_keys(key, keys_[static_cast<std::size_t>(mid - 1)].key);
    });
}

bool cListImages::FindImageIdentity(ListIdentity identity, std::int32_t records,
                                    std::int32_t& position) const {
    records = std::min<std::int32_t>(records, static_cast<std::int32_t>(ids_.size()));
    return binary_search_1(records, position, [&](std::int32_t mid) {
        const ListIdentity other = ids_[static_cast<std::size_t>(mid - 1)].identity;
        return identity < other ? -1 : identity > other ? 1 : 0;
    });
}

std::int32_t cListImages::IndexOfImage(ListIdentity identity) const {
    std::int32_t at = 0;
    if (!FindImageIdentity(identity, count_, at)) return 0;
    return ids_[static_cast<std::size_t>(at - 1)].position;
}

std::string cListImages::KeyOfImage(ListIdentity identity) const {
    const std::int32_t n = IndexOfImage(identity);
    if (n == 0) return {};
    return items_[static_cast<std::size_t>(n - 1)].key;
}

vb::Ref<cListImage> cListImages::Item(const vb::Variant& Index) {
    const std::int32_t n = FindImage(Index);
    if (n == 0) return {};
    return items_[static_cast<std::size_t>(n - 1)].proxy;
}

std::int32_t cListImages::IsKeyAssigned(std::string_view Key) {
    // The answer is the position of the image holding the key, not a plain yes. Images without a
    // key have no record in keys_.
    if (Key.empty()) return 0;
    std::int32_t at = 0;
    if (!FindImageKey(Key, at)) return 0;
    return IndexOfImage(keys_[static_cast<std::size_t>(at - 1)].identity);
}

std::int32_t cListImages::MaxImages() {
    return owner_ ? static_cast<std::int32_t>(owner_->ClassDataLong(DN::Data_Max_Image_Count, 0)) : 0;
}

vb::Ref<EnumVariant> cListImages::xcom_IEnum() {
    return NewEnumerator(vb::Ref<vb::ObjectBase>(this), enum_bridge_);
}

// --- Keys -------------------------------------------------------------------------------------

void cListImages::InsertImageKey(std::string key, std::int32_t position, ListIdentity identity) {
    // Position 0 asks for a search here. Any other value must come from a failed FindImageKey on
    // an unchanged table, or the sort order breaks and later searches miss keys.
    if (position == 0) FindImageKey(key, position);
    keys_.insert(keys_.begin() + (position - 1), KeyRecord{std::move(key), identity});
}

// Takes image n's key record out of the key table.
void cListImages::RemoveImageKey(std::int32_t n) {
    // The key stays in the item record, so the caller has to overwrite it, as SetImageKey does, or
    // drop the record, as Remove does.
    auto& item = items_[static_cast<std::size_t>(n - 1)];
    if (item.key.empty()) return;
    std::int32_t at = 0;
    if (FindImageKey(item.key, at)) keys_.erase(keys_.begin() + (at - 1));
    if (keys_.empty()) keys_.shrink_to_fit();
}

void cListImages::SetImageKey(std::int32_t n, const std::string& key) {
    auto& item = items_[static_cast<std::size_t>(n - 1)];
    std::int32_t p_old = 0;
    if (!item.key.empty()) FindImageKey(item.key, p_old);
    if (!key.empty()) {
        std::int32_t p_new = 0;
        if (FindImageKey(key, p_new)) {
            if (p_new != p_old) {
                vb::raise(image_list_errors::duplicated_key, text_duplicated_key, "Images.Key");
            }
            // The new key matched this image's own record, so it sorts in the same place and can
            // be replaced without moving the record.
            keys_[static_cast<std::size_t>(p_new - 1)].key = key;
            item.key = key;
            return;
        }
    } else if (item.key.empty()) {
        return;
    }
    // The insert passes 0 to search afresh, because the removal can shift the place: among a, c
    // and d, the key e belongs at 4, but once a is gone it belongs at 3.
    RemoveImageKey(n);
    item.key = key;
    if (!key.empty()) InsertImageKey(key, 0, item.proxy->identity());
}

// --- Positions ----------------------------------------------------------------------------------

void cListImages::InsertImageIdentity(ListIdentity identity, std::int32_t position, std::int32_t) {
    std::int32_t at = 0;
    FindImageIdentity(identity, static_cast<std::int32_t>(ids_.size()), at);
    ids_.insert(ids_.begin() + (at - 1), IdentityRecord{position, identity});
}

// One pass over the identity map: every image at first … last moves by delta.
void cListImages::ShiftImageIndexes(std::int32_t first, std::int32_t last, std::int32_t delta,
                                    std::int32_t) {
    for (auto& r : ids_) {
        if (r.position >= first && r.position <= last) r.position += delta;
    }
}

void cListImages::MoveImage(std::int32_t n, std::int32_t m) {
    if (m == n) return;
    if (m < 1 || m > count_) {
        vb::raise(image_list_errors::invalid_key_or_index, text_invalid_key_or_index, "Images.Index");
    }
    if (!PrepareStrip(0, 0, 0)) return;
    const ListIdentity moved = items_[static_cast<std::size_t>(n - 1)].proxy->identity();
    std::int32_t id_at = 0;
    // The record is found before the shift and changed last. Its position n lies outside both
    // shifted ranges, so the pass over the neighbours leaves it alone.
    FindImageIdentity(moved, count_, id_at);

    const std::size_t cell_bytes = static_cast<std::size_t>(width_) * 4;
    const std::size_t scan = static_cast<std::size_t>(strip_->scanWidth());
    std::uint8_t* bits = strip_->BitsPointer();
    std::vector<std::uint8_t> buffer(cell_bytes * static_cast<std::size_t>(height_));
    for (std::int32_t r = 0; r < height_; ++r) {
        std::memcpy(buffer.data() + r * cell_bytes, bits + r * scan + (n - 1) * cell_bytes, cell_bytes);
    }
    auto items_at = items_.begin();
    auto tags_at = tags_.begin();
    // Moving 2 to 4 takes images 3 and 4 to positions 2 and 3: the identity map drops them by one,
    // the rotations carry their slots along, and two cells slide left in every row. The ranges can
    // overlap, hence memmove.
    if (m > n) {
        ShiftImageIndexes(n + 1, m, -1, 0);
        std::rotate(items_at + (n - 1), items_at + n, items_at + m);
        std::rotate(tags_at + (n - 1), tags_at + n, tags_at + m);
        for (std::int32_t r = 0; r < height_; ++r) {
            std::uint8_t* row = bits + r * scan;
            std::memmove(row + (n - 1) * cell_bytes, row + n * cell_bytes, (m - n) * cell_bytes);
        }
    } else {
        ShiftImageIndexes(m, n - 1, +1, 0);
        std::rotate(items_at + (m - 1), items_at + (n - 1), items_at + n);
        std::rotate(tags_at + (m - 1), tags_at + (n - 1), tags_at + n);
        for (std::int32_t r = 0; r < height_; ++r) {
            std::uint8_t* row = bits + r * scan;
            std::memmove(row + m * cell_bytes, row + (m - 1) * cell_bytes, (n - m) * cell_bytes);
        }
    }
    for (std::int32_t r = 0; r < height_; ++r) {
        std::memcpy(bits + r * scan + (m - 1) * cell_bytes, buffer.data() + r * cell_bytes, cell_bytes);
    }
    ids_[static_cast<std::size_t>(id_at - 1)].position = m;
}

// --- The strip ------------------------------------------------------------------------------------

bool cListImages::PrepareStrip(std::int32_t cells, std::int32_t position, std::int32_t delta) {
    // Makes the pixels available, then fits the strip to cells and opens or closes a gap. With
    // cells 0 only the first part runs; with position 0 the strip becomes exactly cells wide;
    // otherwise it is widened if needed but not narrowed. A positive delta clears that many cells
    // from position on, a negative one removes that many ending at position. Apart from the
    // emptying on failure, the tables are left to the caller.
    if (strip_->ImageType() == ENUM_IMAGE_FORMAT::Image_Error || !strip_->handle()) {
        std::vector<std::uint8_t> kept;
        const bool has_bytes = strip_->GetOrginalFormat(kept);
        bool ok = false;
        if (has_bytes) {
            ok = LoadPicture_FromOrignalFormat(*strip_, 32, 32, 32) && strip_->handle() &&
                 strip_->Height() == height_ && strip_->Width() / std::max(width_, 1) >= count_;
            if (ok) {
                // From here on the pixels are the only copy. Bytes left behind would go stale with
                // the next edit, and BackupImages prefers them to the pixels.
                strip_->SetOriginalBytes({});
            } else {
                // Kept images that no longer decode are not swapped for blank cells: the list
                // keeps its bytes and its entries, and the caller hears of it.
                strip_->DestroyDIB();
                strip_->SetOriginalBytes(std::move(kept));
                vb::raise(image_list_errors::low_resources, text_low_resources, "Images");
            }
        } else if (capacity_ > 0 && width_ > 0 && height_ > 0) {
            // A new strip gets one cell per unit of capacity, so capacity 3 and width 16 give 48
            // pixels. The product is formed in 64 bits and checked before it is narrowed.
            const std::int64_t w = std::int64_t(capacity_) * width_;
            ok = w <= std::numeric_limits<std::int32_t>::max() &&
                 strip_->InitializeDIB(static_cast<std::int32_t>(w), height_);
        }
        if (!ok) {
            Clear();
            vb::raise(image_list_errors::low_resources, text_low_resources, "Images");
        }
    }
    if (cells == 0) return true;
    if (width_ <= 0 || height_ <= 0) return false;

    const std::int32_t have = strip_->Width() / width_;
    const std::size_t cell_bytes = static_cast<std::size_t>(width_) * 4;

    // A strip of `cells` cells holding the first cells of the present one.
    auto resize_to = [&](std::int32_t want) -> bool {
        // The work goes into a separate DIB that is swapped in at the end, so a failure leaves the
        // present strip as it was. Rows are copied singly because the two scan widths differ.
        const std::int64_t w = std::int64_t(want) * width_;
        if (want <= 0 || w > std::numeric_limits<std::int32_t>::max()) return false;
        c32bppDIB fresh;
        if (!fresh.InitializeDIB(static_cast<std::int32_t>(w), height_)) return false;
        const std::size_t keep = static_cast<std::size_t>(std::min(have, want)) * cell_bytes;
        const std::size_t old_scan = static_cast<std::size_t>(strip_->scanWidth());
        const std::size_t new_scan = static_cast<std::size_t>(fresh.scanWidth());
        for (std::int32_t r = 0; r < height_; ++r) {
            std::memcpy(fresh.BitsPointer() + r * new_scan, strip_->BitsPointer() + r * old_scan, keep);
        }
        fresh.SetImageType(strip_->ImageType());
        fresh.Alpha(strip_->Alpha());
        strip_->SwapDIBs(&fresh);
        return true;
    };

    if (position == 0) {
        if (have == cells) return true;
        return resize_to(cells);
    }
    if (have < cells && !resize_to(cells)) return false;
    const std::int32_t total = std::max(have, cells);
    if (position < 1 || position > total) return false;
    const std::size_t scan = static_cast<std::size_t>(strip_->scanWidth());
    std::uint8_t* bits = strip_->BitsPointer();
    if (delta > 0) {
        // In 4 cells, position 2 and delta 1 move cells 2 and 3 to 3 and 4 and clear cell 2. The
        // last delta cells are overwritten, so they must be spare.
        if (position + delta > total + 1) return false;
        const std::int32_t moving = total - delta - position + 1;  // cells position … total - delta
        for (std::int32_t r = 0; r < height_; ++r) {
            std::uint8_t* row = bits + r * scan;
            if (moving > 0) {
                std::memmove(row + (position - 1 + delta) * cell_bytes, row + (position - 1) * cell_bytes,
                             static_cast<std::size_t>(moving) * cell_bytes);
            }
            std::memset(row + (position - 1) * cell_bytes, 0, static_cast<std::size_t>(delta) * cell_bytes);
        }
    } else if (delta < 0) {
        // In 4 cells, position 3 and delta -2 move cell 4 to cell 2. The width stays, and the
        // cells freed at the right keep their old pixels until a gap is opened over them.
        const std::int32_t gone = -delta;
        if (gone > position) return false;
        const std::int32_t moving = total - position;  // cells position + 1 … total
        for (std::int32_t r = 0; r < height_ && moving > 0; ++r) {
            std::uint8_t* row = bits + r * scan;
            std::memmove(row + (position - gone) * cell_bytes, row + position * cell_bytes,
                         static_cast<std::size_t>(moving) * cell_bytes);
        }
    }
    return true;
}

// --- Removing -------------------------------------------------------------------------------------

void cListImages::Clear() {
    // Proxies may be held elsewhere, so they are detached before their records go. width_ and
    // height_ survive, and the next AddImage starts over with a new strip.
    for (auto& item : items_) {
        if (item.proxy) item.proxy->SetOwner(nullptr);
    }
    items_.clear();
    items_.shrink_to_fit();
    tags_.clear();
    keys_.clear();
    ids_.clear();
    capacity_ = 0;
    count_ = 0;
    strip_->DestroyDIB();
    strip_->SetOriginalBytes({});
}

void cListImages::Remove(const vb::Variant& Index) {
    if (count_ == 0) return;
    const std::int32_t n = FindImage(Index);
    if (n == 0) return;
    if (count_ == 1) {
        Clear();
        return;
    }
    auto& item = items_[static_cast<std::size_t>(n - 1)];
    std::int32_t id_at = 0;
    FindImageIdentity(item.proxy->identity(), count_, id_at);
    // The strip comes first because this step can fail; a false result leaves the tables
    // untouched.
    if (!PrepareStrip(count_, n, -1)) return;
    RemoveImageKey(n);
    ids_.erase(ids_.begin() + (id_at - 1));
    // count_ still has its old value here, so the last image is shifted too.
    ShiftImageIndexes(n + 1, count_, -1, 0);
    item.proxy->SetOwner(nullptr);
    items_.erase(items_.begin() + (n - 1));
    items_.emplace_back();
    tags_.erase(tags_.begin() + (n - 1));
    tags_.emplace_back();
    --count_;
    // Up to three spare slots are kept: with capacity 6, going down to 3 images changes nothing,
    // while 2 images cut the tables to 2. The strip keeps its width.
    if (capacity_ - count_ > 3) set_capacity(count_);
}

// --- Item data --------------------------------------------------------------------------------------

std::intptr_t cListImages::ClassDataLong(ENUM_DATA_NAMES DataName, ListIdentity oID) {
    switch (DataName) {
    case DN::Data_Index: return IndexOfImage(oID);
    case DN::Data_Width: return width_;
    case DN::Data_Height: return height_;
    // Data_Reset, Data_Next and Data_Item together walk the list: reset puts cursor_ before the
    // first image, next steps and answers -1, Visual Basic's True, while an image is there, and
    // item returns the one at the cursor.
    case DN::Data_Next: return ++cursor_ <= count_ ? -1 : 0;
    default: return 0;
    }
}

void cListImages::ClassDataLong(ENUM_DATA_NAMES DataName, ListIdentity oID, std::intptr_t Value) {
    if (DataName == DN::Data_Index) {
        const std::int32_t n = IndexOfImage(oID);
        if (n == 0) return;
        const std::intptr_t m = Value;
        // A value outside 32 bits becomes 0, which MoveImage refuses with an error. A plain cast
        // would turn 4294967298 into 2 and move the image there.
        MoveImage(n, m < INT32_MIN || m > INT32_MAX ? 0 : static_cast<std::int32_t>(m));
    } else if (DataName == DN::Data_Reset) {
        cursor_ = 0;
    }
}

std::string cListImages::ClassDataString(ENUM_DATA_NAMES DataName, ListIdentity oID) {
    if (DataName == DN::Data_Key) return KeyOfImage(oID);
    if (DataName == DN::Data_Tag) {
        const std::int32_t n = IndexOfImage(oID);
        return n ? tags_[static_cast<std::size_t>(n - 1)] : std::string();
    }
    return {};
}

void cListImages::ClassDataString(ENUM_DATA_NAMES DataName, ListIdentity oID, const std::string& Value) {
    const std::int32_t n = IndexOfImage(oID);
    if (n == 0) return;
    if (DataName == DN::Data_Key) SetImageKey(n, Value);
    else if (DataName == DN::Data_Tag) tags_[static_cast<std::size_t>(n - 1)] = Value;
}

vb::Variant cListImages::ClassDataObject(ENUM_DATA_NAMES DataName, ListIdentity) {
    if (DataName == DN::Data_Item && cursor_ >= 1 && cursor_ <= count_) {
        return vb::Variant(items_[static_cast<std::size_t>(cursor_ - 1)].proxy);
    }
    return {};
}

}  // namespace pelisk
