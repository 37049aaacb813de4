#pragma once
// The library's property pages, which the designer shows for its controls. register_pages
// makes each page known by name and tells which pages each control lists.

namespace pelisk {

void register_property_pages();

}  // namespace pelisk
