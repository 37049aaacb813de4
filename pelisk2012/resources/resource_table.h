#pragma once
// The table the build generates from the files in data/ (see CMakeLists.txt).

namespace pelisk::resources::detail {

struct ResourceEntry {
    const char* type;
    int id;
    const unsigned char* begin;
    const unsigned char* end;
    // A named resource's name (id 0 then); null for a resource known by its number.
    const char* name = nullptr;
};

// Ends with an entry whose type is null.
extern const ResourceEntry resource_entries[];

}  // namespace pelisk::resources::detail
