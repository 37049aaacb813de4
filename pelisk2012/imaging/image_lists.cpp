// cImageLists: the collection of image lists, its keys and positions, and its item-data
// answers to its lists.

#include <algorithm>
#include <cmath>
#include <limits>

#include "pelisk2012/imaging/cross_comm.h"
#include "pelisk2012/imaging/image_lists.h"
#include "pelisk2012/imaging/image_lists_internal.h"

namespace pelisk {

using namespace image_list_detail;
using DN = ENUM_DATA_NAMES;

cImageLists::~cImageLists() {
    // Lists still held by callers must lose their pointer to this collection before it goes.
    Clear();
}

// Gives a position from 1, or 0 when nothing matches. lists_ is in position order and keys_ in key
// order, so a key hit is carried over to its position through the identity.
std::int32_t cImageLists::FindList(const vb::Variant& Index) const {
    const IndexArgument arg = read_index(Index);
    if (arg.kind == IndexArgument::key) {
        std::int32_t at = 0;
        if (!FindListKey(*arg.text, at)) return 0;
        return IndexOfList(keys_[static_cast<std::size_t>(at - 1)].identity);
    }
    if (arg.kind == IndexArgument::none) return 0;
    return arg.number >= 1 && arg.number <= Count() ? arg.number : 0;
}

// Needs keys_ sorted by compare_keys. On a miss, position is the place, counted from 1, where the
// key has to be inserted; Add and SetListKey rely on that.
bool cImageLists::FindListKey(std::string_view key, std::int32_t& position) const {
    return binary_search_1(static_cast<std::int32_t>(keys_.size()), position, [&](std::int32_t mid) {
        return compare_keys(key, keys_[static_cast<std::size_t>(mid - 1)].key);
    });
}

std::int32_t cImageLists::IndexOfList(ListIdentity identity) const {
    for (std::size_t i = 0; i < lists_.size(); ++i) {
        if (lists_[i]->identity() == identity) return static_cast<std::int32_t>(i + 1);
    }
    return 0;
}

std::int32_t cImageLists::KeyOfList(ListIdentity identity) const {
    for (std::size_t i = keys_.size(); i > 0; --i) {
        if (keys_[i - 1].identity == identity) return static_cast<std::int32_t>(i);
    }
    return 0;
}

// An unknown key or index gives an empty reference, whereas Remove raises an error for it.
vb::Ref<cImageList> cImageLists::Item(const vb::Variant& Index) {
    const std::int32_t n = FindList(Index);
    return n ? lists_[static_cast<std::size_t>(n - 1)] : vb::Ref<cImageList>();
}

// True only when the probe reports neither GDI+ nor zlib as enabled.
bool cImageLists::CompressionNeeded() const {
    c32bppDIB probe;
    if (probe.isGDIplusEnabled()) return false;
    return !probe.isZlibEnabled();
}

void cImageLists::Clear() {
    // Callers may hold references from Add or Item, so each list is detached before the collection
    // drops its own.
    for (auto& list : lists_) list->DetachOwner();
    lists_.clear();
    keys_.clear();
}

std::int32_t cImageLists::MaxImages(std::int32_t imageWidth, std::int32_t imageHeight) const {
    return max_images_for(imageWidth, imageHeight);
}

vb::Ref<cImageList> cImageLists::Add(std::int32_t Width, std::int32_t Height, std::string Key,
                                     std::int32_t InitImageCount) {
    std::int32_t at = 0;
    // The search also fills at, the insertion place used below; keys_ must not change in between.
    if (Key.empty() || FindListKey(Key, at)) {
        vb::raise(image_list_errors::duplicated_key, text_duplicated_key, "ImageLists.Add");
    }
    if (InitImageCount < 1) InitImageCount = 1;
    std::int32_t capacity = 0;
    // An error for an unusable size counts as no capacity. InitImageCount is at least 1 by now, so
    // the caller gets the max_images error instead.
    try {
        capacity = max_images_for(Width, Height);
    } catch (const vb::Error&) {
        capacity = 0;
    }
    if (capacity < InitImageCount) {
        vb::raise(image_list_errors::max_images, text_max_images, "ImageLists.Add");
    }
    auto list = vb::make_ref<cImageList>();
    lists_.push_back(list);
    keys_.insert(keys_.begin() + (at - 1), KeyRecord{std::move(Key), list->identity()});
    // The list is entered in both vectors first, so a query it sends back during setup finds its
    // identity here.
    list->InitializeList(Width, Height, InitImageCount, this);
    return list;
}

void cImageLists::remove_at(std::int32_t p) {
    auto& list = lists_[static_cast<std::size_t>(p - 1)];
    // The key slot is looked up before the erase, because list refers into lists_ and no longer
    // names this list afterwards. p must be within 1 to Count.
    const std::int32_t k = KeyOfList(list->identity());
    list->DetachOwner();
    lists_.erase(lists_.begin() + (p - 1));
    if (k) keys_.erase(keys_.begin() + (k - 1));
}

void cImageLists::Remove(const vb::Variant& Index) {
    const std::int32_t p = FindList(Index);
    if (p == 0) {
        vb::raise(image_list_errors::invalid_key_or_index, text_invalid_key_or_index, "ImageLists.Remove");
    }
    if (Count() == 1) {
        Clear();
        return;
    }
    remove_at(p);
}

// Returns the position of the list, not the slot in keys_; 0 means the key is free or empty.
std::int32_t cImageLists::IsKeyAssigned(std::string_view Key) const {
    std::int32_t at = 0;
    if (Key.empty() || !FindListKey(Key, at)) return 0;
    return IndexOfList(keys_[static_cast<std::size_t>(at - 1)].identity);
}

// n must be a valid position, since it is not checked here.
void cImageLists::SetListKey(std::int32_t n, const std::string& key) {
    if (key.empty()) {
        vb::raise(image_list_errors::invalid_key_or_index, "Invalid Key", "ImageLists.Key");
    }
    const ListIdentity identity = lists_[static_cast<std::size_t>(n - 1)]->identity();
    const std::int32_t own = KeyOfList(identity);
    std::int32_t at = 0;
    if (FindListKey(key, at)) {
        if (at != own) {
            vb::raise(image_list_errors::duplicated_key, text_duplicated_key, "ImageLists.Key");
        }
        // The key compares equal to the list's own, so its slot stays right and only the text is
        // replaced.
        keys_[static_cast<std::size_t>(at - 1)].key = key;
        return;
    }
    if (own) keys_.erase(keys_.begin() + (own - 1));
    // Erasing the old record can shift the insertion place, so it is searched again. With keys A,
    // C, E, renaming A to D finds place 3 at first, but place 2 once A is gone.
    FindListKey(key, at);
    keys_.insert(keys_.begin() + (at - 1), KeyRecord{key, identity});
}

void cImageLists::MoveList(std::int32_t from, std::int32_t to) {
    if (from == to) return;
    if (to < 1 || to > Count()) {
        vb::raise(image_list_errors::invalid_key_or_index, "Invalid Index", "ImageLists.Index");
    }
    auto b = lists_.begin();
    // The list lands exactly on to, and those between shift by one: for A B C D, moving 1 to 3
    // gives B C A D, and moving 3 to 1 gives C A B D. keys_ needs no change, as its records hold
    // identities rather than positions.
    if (to > from) std::rotate(b + (from - 1), b + from, b + to);
    else std::rotate(b + (to - 1), b + (from - 1), b + from);
}

// The enumerator receives a reference to the collection. The position is kept in cursor_, so
// enumerations running at the same time share it.
vb::Ref<EnumVariant> cImageLists::xcom_IEnum() {
    return NewEnumerator(vb::Ref<vb::ObjectBase>(this), enum_bridge_);
}

std::intptr_t cImageLists::ClassDataLong(ENUM_DATA_NAMES DataName, ListIdentity oID) {
    switch (DataName) {
    case DN::Data_Index: return IndexOfList(oID);
    case DN::Data_GDI_Token: return token_;
    case DN::Data_Max_Image_Count: {
        const std::int32_t n = IndexOfList(oID);
        if (!n) return 0;
        const auto& list = lists_[static_cast<std::size_t>(n - 1)];
        return max_images_for(list->Width(), list->Height());
    }
    // Data_Reset puts the cursor at 0, before the first list, so the first step lands on 1. The
    // result -1 is the Visual Basic True.
    case DN::Data_Next: return ++cursor_ <= Count() ? -1 : 0;
    default: return 0;
    }
}

void cImageLists::ClassDataLong(ENUM_DATA_NAMES DataName, ListIdentity oID, std::intptr_t Value) {
    if (DataName == DN::Data_Index) {
        const std::int32_t n = IndexOfList(oID);
        if (!n) return;
        // A value that does not fit 32 bits becomes 0, which MoveList rejects as an invalid index
        // instead of acting on a truncated number.
        MoveList(n, Value < INT32_MIN || Value > INT32_MAX ? 0 : static_cast<std::int32_t>(Value));
    } else if (DataName == DN::Data_Reset) {
        cursor_ = 0;
    }
}

std::string cImageLists::ClassDataString(ENUM_DATA_NAMES DataName, ListIdentity oID) {
    if (DataName != DN::Data_Key) return {};
    const std::int32_t k = KeyOfList(oID);
    return k ? keys_[static_cast<std::size_t>(k - 1)].key : std::string();
}

void cImageLists::ClassDataString(ENUM_DATA_NAMES DataName, ListIdentity oID, const std::string& Value) {
    if (DataName != DN::Data_Key) return;
    const std::int32_t n = IndexOfList(oID);
    if (n) SetListKey(n, Value);
}

vb::Variant cImageLists::ClassDataObject(ENUM_DATA_NAMES DataName, ListIdentity) {
    // Before the first step and past the end there is no current list, and the result is an empty
    // Variant.
    if (DataName == DN::Data_Item && cursor_ >= 1 && cursor_ <= Count()) {
        return vb::Variant(lists_[static_cast<std::size_t>(cursor_ - 1)]);
    }
    return {};
}

void cImageLists::ManageGDIToken(win::HWND hWnd, win::HWND& markerWindow) {
    // Cleared first, so a null window or a session that yields no token leaves the caller with no
    // marker window. A null hWnd also leaves token_ as it was.
    markerWindow = {};
    if (!hWnd) return;
    // The image controls open and share the window's session the same way.
    auto shared = vb::make_ref<cCrossComm>();
    shared->ManageGDIToken(hWnd);
    token_ = shared->gdiToken();
    if (token_ != 0) markerWindow = gdi_session_keeper(hWnd);
}

}  // namespace pelisk
