#pragma once
// The handle table behind every GDI handle. One table for all kinds: an id is handed out
// once and never again, so a stale handle can only miss, never reach a newer object.
//
// A module that owns an object kind (the font code owns OBJ_FONT) derives from GdiObject,
// registers its objects with `register_object` and looks them up with `lookup<T>`;
// DeleteObject and GetObject dispatch to the object's virtual members, so they need no
// knowledge of the derived type.

#include <cstdint>
#include <memory>

#include "platform/gdi/gdi.h"

namespace win::detail {

// Kind tags: the Windows OBJ_* values; icons (a USER object on Windows) get their own.
inline constexpr DWORD OBJ_ICON_KIND = 100;

class GdiObject {
public:
    explicit GdiObject(DWORD kind) : kind_(kind) {}
    virtual ~GdiObject() = default;
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;

    DWORD kind() const { return kind_; }

    // GetObject: copy the record into out (size bytes available); with out null return
    // the size needed. 0 when the size is too small for the record.
    virtual int get_object(int size, void* out) const { return 0; }

    // Stock objects are never deleted (DeleteObject answers TRUE and does nothing).
    bool stock = false;
    // How many DCs hold this object selected. A selected bitmap cannot be deleted; a
    // selected pen, brush or font is deleted when the last DC lets it go.
    int selected_in = 0;
    bool delete_pending = false;

private:
    DWORD kind_;
};

// Takes ownership and returns the new id (never 0, never reused). 0 when the id space is
// exhausted.
std::uint32_t register_object(std::unique_ptr<GdiObject> object);

// The live object of an id, or null (0, stale or deleted).
GdiObject* find_object(std::uint32_t id);

// The live object of an id when it is of `kind`, else null.
GdiObject* find_object(std::uint32_t id, DWORD kind);

template <class T>
T* lookup(std::uint32_t id, DWORD kind) {
    return static_cast<T*>(find_object(id, kind));
}

// Removes and destroys the object; false when the id is not live.
bool destroy_object(std::uint32_t id);

// Bookkeeping of selections; release_selected destroys a pending-deletion object when the
// last selection ends.
void retain_selected(std::uint32_t id);
void release_selected(std::uint32_t id);

// How many objects are live (tests use it to check that nothing leaks).
std::size_t live_object_count();

}  // namespace win::detail
