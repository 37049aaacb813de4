#include "platform/gdi/handles.h"

#include <unordered_map>

namespace win::detail {
namespace {

struct Table {
    std::unordered_map<std::uint32_t, std::unique_ptr<GdiObject>> objects;
    std::uint32_t next_id = 0x100;  // small values stay free: FillRect reads them as system colours
};

// Never destroyed: objects still alive at exit (a DC kept by some cache) must not run
// their destructors against a table that is already gone.
Table& table() {
    static Table* t = new Table;
    return *t;
}

}  // namespace

std::uint32_t register_object(std::unique_ptr<GdiObject> object) {
    if (!object) return 0;
    Table& t = table();
    if (t.next_id == 0xFFFFFFFFu) return 0;
    const std::uint32_t id = t.next_id++;
    t.objects.emplace(id, std::move(object));
    return id;
}

GdiObject* find_object(std::uint32_t id) {
    if (id == 0) return nullptr;
    Table& t = table();
    auto it = t.objects.find(id);
    return it == t.objects.end() ? nullptr : it->second.get();
}

GdiObject* find_object(std::uint32_t id, DWORD kind) {
    GdiObject* o = find_object(id);
    return o && o->kind() == kind ? o : nullptr;
}

bool destroy_object(std::uint32_t id) {
    Table& t = table();
    auto it = t.objects.find(id);
    if (it == t.objects.end()) return false;
    // Moved out first: a destructor may release other objects and touch the table.
    std::unique_ptr<GdiObject> doomed = std::move(it->second);
    t.objects.erase(it);
    doomed.reset();
    return true;
}

void retain_selected(std::uint32_t id) {
    if (GdiObject* o = find_object(id)) ++o->selected_in;
}

void release_selected(std::uint32_t id) {
    GdiObject* o = find_object(id);
    if (!o) return;
    if (o->selected_in > 0) --o->selected_in;
    if (o->selected_in == 0 && o->delete_pending) destroy_object(id);
}

std::size_t live_object_count() { return table().objects.size(); }

}  // namespace win::detail
