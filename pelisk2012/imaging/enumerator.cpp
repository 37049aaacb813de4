/*
 * Walks a collection for a caller by turning its steps into numbered data calls on the owner.
 * NewEnumerator rewinds the cursor, Next steps it and then reads the item it stands on, and Skip
 * steps without reading.
 */
#include "pelisk2012/imaging/enumerator.h"

namespace pelisk {

namespace {

const com::Guid& iid_unknown() {
    static const com::Guid g = com::Guid::of("{00000000-0000-0000-C000-000000000046}");
    return g;
}
const com::Guid& iid_enum_variant() {
    static const com::Guid g = com::Guid::of("{00020404-0000-0000-C000-000000000046}");
    return g;
}

}  // namespace

vb::Ref<EnumVariant> NewEnumerator(vb::Ref<vb::ObjectBase> keep_alive, IItemData& owner) {
    owner.ClassDataLong(kDataReset, 0, 0);
    return vb::make_ref<EnumVariant>(std::move(keep_alive), &owner);
}

HRESULT EnumVariant::Next(std::uint32_t count, vb::Variant* elements, std::uint32_t* fetched) {
    // The arguments are tested before the step, so a call that can deliver nothing leaves the
    // cursor where it was.
    if (count == 0 || !elements || owner_->ClassDataLong(kDataNext, 0) == 0) {
        if (fetched) *fetched = 0;
        return kS_FALSE;
    }
    elements[0] = owner_->ClassDataObject(kDataItem, 0);
    if (fetched) *fetched = 1;
    return kS_OK;
}

HRESULT EnumVariant::Skip(std::uint32_t count) {
    // If the owner answers 0 on the third step, Skip(3) has still moved the cursor twice.
    for (std::uint32_t i = 0; i < count; ++i)
        if (owner_->ClassDataLong(kDataNext, 0) == 0) return kS_FALSE;
    return kS_OK;
}

HRESULT EnumVariant::Reset() {
    owner_->ClassDataLong(kDataReset, 0, 0);
    return kS_OK;
}

HRESULT EnumVariant::Clone(vb::Ref<EnumVariant>& out) {
    out = vb::Ref<EnumVariant>(this);
    return kS_OK;
}

HRESULT EnumVariant::QueryInterface(const com::Guid& iid, vb::Ref<EnumVariant>& out) {
    if (iid == iid_unknown() || iid == iid_enum_variant()) {
        out = vb::Ref<EnumVariant>(this);
        return kS_OK;
    }
    out = nullptr;
    return kE_NOINTERFACE;
}

}  // namespace pelisk
