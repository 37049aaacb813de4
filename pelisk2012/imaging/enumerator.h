#pragma once
// One enumerator for the library's collections: it knows nothing of their items and asks its
// owner, through IItemData, to reset a cursor, to step it and to hand over the current item.
// The cursor is the owner's, so every enumerator of one owner shares it.

#include <cstdint>
#include <string>

#include "platform/base/object_base.h"
#include "platform/base/variant.h"
#include "platform/com/guid.h"

namespace pelisk {


// The data channel of the image-list classes. The interface's own bodies answer 0, "" and
// Empty and ignore lets.
class IItemData {
public:
    virtual ~IItemData() = default;
    virtual std::int32_t ClassDataLong(std::int32_t DataName, std::int32_t oID) { return 0; }
    virtual void ClassDataLong(std::int32_t DataName, std::int32_t oID, std::int32_t value) {}
    virtual std::string ClassDataString(std::int32_t DataName, std::int32_t oID) { return {}; }
    virtual void ClassDataString(std::int32_t DataName, std::int32_t oID, const std::string& value) {}
    virtual vb::Variant ClassDataObject(std::int32_t DataName, std::int32_t oID) { return {}; }
};

inline constexpr std::int32_t kDataReset = 7;
inline constexpr std::int32_t kDataNext = 8;
inline constexpr std::int32_t kDataItem = 9;

using HRESULT = std::int32_t;
inline constexpr HRESULT kS_OK = 0;
inline constexpr HRESULT kS_FALSE = 1;
inline constexpr HRESULT kE_NOINTERFACE = static_cast<HRESULT>(0x80004002u);

// IEnumVARIANT over an IItemData owner, which it keeps alive.
class EnumVariant : public vb::ObjectBase {
public:
    explicit EnumVariant(vb::Ref<vb::ObjectBase> keep_alive, IItemData* owner)
        : keep_(std::move(keep_alive)), owner_(owner) {}

    // At most one element a call, whatever `count` asks.
    HRESULT Next(std::uint32_t count, vb::Variant* elements, std::uint32_t* fetched);
    HRESULT Skip(std::uint32_t count);
    HRESULT Reset();
    // The same object, one more reference (the cursor is the owner's anyway).
    HRESULT Clone(vb::Ref<EnumVariant>& out);
    // IUnknown and IEnumVARIANT only.
    HRESULT QueryInterface(const com::Guid& iid, vb::Ref<EnumVariant>& out);

private:
    vb::Ref<vb::ObjectBase> keep_;
    IItemData* owner_;
};

// A new enumerator over `owner` (which must be the object `keep_alive` holds, or live as
// long as the enumerator); the owner's cursor is reset first.
vb::Ref<EnumVariant> NewEnumerator(vb::Ref<vb::ObjectBase> keep_alive, IItemData& owner);

}  // namespace pelisk
