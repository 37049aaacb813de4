// The proxies cImageList and cListImage, and the enumerator over an item-data owner.

#include "pelisk2012/imaging/image_lists.h"

namespace pelisk {

using DN = ENUM_DATA_NAMES;

// Turns the enumerator's plain numbers into the typed calls of the owner. owner_ is used without a
// null test, so it must be set before any of the three methods runs.
std::int32_t ImageListEnumBridge::ClassDataLong(std::int32_t DataName, std::int32_t oID) {
    return static_cast<std::int32_t>(owner_->ClassDataLong(static_cast<DN>(DataName), oID));
}
void ImageListEnumBridge::ClassDataLong(std::int32_t DataName, std::int32_t oID, std::int32_t value) {
    owner_->ClassDataLong(static_cast<DN>(DataName), oID, value);
}
vb::Variant ImageListEnumBridge::ClassDataObject(std::int32_t DataName, std::int32_t oID) {
    return owner_->ClassDataObject(static_cast<DN>(DataName), oID);
}

// --- cListImage -----------------------------------------------------------------------------

std::string cListImage::Key() const {
    // The image keeps no key, tag, position or size of its own here: each call asks the owner by
    // identity. Without an owner the getters give an empty string or 0 and the setters do nothing.
    return owner_ ? owner_->ClassDataString(DN::Data_Key, identity()) : std::string();
}
void cListImage::Key(const std::string& value) {
    if (owner_) owner_->ClassDataString(DN::Data_Key, identity(), value);
}
std::int32_t cListImage::Index() const {
    return owner_ ? static_cast<std::int32_t>(owner_->ClassDataLong(DN::Data_Index, identity())) : 0;
}
void cListImage::Index(std::int32_t value) {
    if (owner_) owner_->ClassDataLong(DN::Data_Index, identity(), value);
}
std::string cListImage::Tag() const {
    return owner_ ? owner_->ClassDataString(DN::Data_Tag, identity()) : std::string();
}
void cListImage::Tag(const std::string& value) {
    if (owner_) owner_->ClassDataString(DN::Data_Tag, identity(), value);
}
std::int32_t cListImage::Width() const {
    return owner_ ? static_cast<std::int32_t>(owner_->ClassDataLong(DN::Data_Width, identity())) : 0;
}
std::int32_t cListImage::Height() const {
    return owner_ ? static_cast<std::int32_t>(owner_->ClassDataLong(DN::Data_Height, identity())) : 0;
}

// --- cImageList -----------------------------------------------------------------------------

cImageList::~cImageList() {
    // The store may outlive its list (a caller holding Images); it must not ask a list that
    // is gone.
    if (images_) images_->DetachOwner();
}

void cImageList::InitializeList(std::int32_t Width, std::int32_t Height, std::int32_t InitImageCount,
                                ImageListItemData* owner) {
    // Sizes and owner are set before the store receives this list, so a query coming back through
    // ClassDataLong during InitializeImages already finds them.
    width_ = Width;
    height_ = Height;
    owner_ = owner;
    images_ = vb::make_ref<cListImages>();
    images_->InitializeImages(this, Width, Height, InitImageCount);
}

std::string cImageList::Key() const {
    return owner_ ? owner_->ClassDataString(DN::Data_Key, identity()) : std::string();
}
// When the owner is a cImageLists, an empty key or one held by another list raises an error.
void cImageList::Key(const std::string& value) {
    if (owner_) owner_->ClassDataString(DN::Data_Key, identity(), value);
}
std::int32_t cImageList::Index() const {
    return owner_ ? static_cast<std::int32_t>(owner_->ClassDataLong(DN::Data_Index, identity())) : 0;
}
// When the owner is a cImageLists, this moves the list to that position and shifts the lists
// between; a position outside 1 to Count raises an error.
void cImageList::Index(std::int32_t value) {
    if (owner_) owner_->ClassDataLong(DN::Data_Index, identity(), value);
}
// cImageLists works this out from the list's current Width and Height, so the answer follows a
// size change.
std::int32_t cImageList::MaxImages() const {
    return owner_ ? static_cast<std::int32_t>(owner_->ClassDataLong(DN::Data_Max_Image_Count, identity()))
                  : 0;
}

// Answers questions about the list as a whole: the size comes from its own fields whatever oID is,
// and the rest is passed up to the owner, or is 0 without one.
std::intptr_t cImageList::ClassDataLong(ENUM_DATA_NAMES DataName, ListIdentity oID) {
    switch (DataName) {
    case DN::Data_Width: return width_;
    case DN::Data_Height: return height_;
    case DN::Data_GDI_Token: return owner_ ? owner_->ClassDataLong(DataName, oID) : 0;
    case DN::Data_Max_Image_Count:
        // The owner finds lists by identity, so the list passes its own in place of oID;
        // cImageLists answers 0 for an identity it does not hold.
        return owner_ ? owner_->ClassDataLong(DataName, identity()) : 0;
    default: return 0;
    }
}

// Only the two size fields can be set; other names are ignored.
void cImageList::ClassDataLong(ENUM_DATA_NAMES DataName, ListIdentity, std::intptr_t Value) {
    if (DataName == DN::Data_Width) width_ = static_cast<std::int32_t>(Value);
    else if (DataName == DN::Data_Height) height_ = static_cast<std::int32_t>(Value);
}

}  // namespace pelisk
