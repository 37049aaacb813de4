/*
 * Turns a cell's look into a small index that many cells can share. find_or_make searches the hash
 * map first, then takes an unused entry from the free list, and grows the pool last. It leaves the
 * count alone, so users of an index pair add_ref with release. The entries, the map, the free list
 * and its flags describe the same slots and have to change together.
 */
#include "pelisk2012/grid/grid_records.h"

#include <functional>

#include "platform/base/error.h"

namespace pelisk::grid {

std::size_t FormatPool::KeyHash::operator()(const Key& k) const noexcept {
    std::size_t h = std::hash<std::string>{}(k.font);
    auto mix = [&h](std::size_t v) { h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2); };
    mix(k.back);
    mix(k.fore);
    // Image and hand share one number: image 3 gives 7 with the hand and 6 without it.
    mix(static_cast<std::size_t>(k.image) * 2 + (k.hand ? 1 : 0));
    return h;
}

// Indices handed out earlier lose their meaning here. Entry 0 starts out listed as free, so the
// first different look overwrites it.
void FormatPool::reset() {
    ++rewrites_;
    entries_.assign(1, CellFormat{});
    listed_free_.assign(1, true);
    free_.assign(1, 0);
    by_value_.clear();
    by_value_.emplace(key_of(entries_[0]), 0);
}

const CellFormat& FormatPool::at(std::int32_t i) const {
    if (i < 0 || i >= size()) vb::raise(vb::ErrorNumber::SubscriptOutOfRange);
    return entries_[static_cast<std::size_t>(i)];
}

bool FormatPool::equal_values(std::int32_t i, const CellFormat& a) const {
    if (i < 0 || i >= size()) return false;
    const CellFormat& e = entries_[static_cast<std::size_t>(i)];
    return e.BackColor == a.BackColor && e.ForeColor == a.ForeColor && e.HandPointer == a.HandPointer &&
           e.Image == a.Image && e.FontName == a.FontName;
}

std::int32_t FormatPool::find_or_make(const CellFormat& attrs) {
    Key key = key_of(attrs);
    if (auto it = by_value_.find(key); it != by_value_.end()) return it->second;
    std::int32_t slot = -1;
    while (!free_.empty()) {
        std::int32_t f = free_.back();
        free_.pop_back();
        listed_free_[static_cast<std::size_t>(f)] = false;
        // A listed entry may be in use again, because a lookup by value hands it out without
        // unlisting it. Only a count of 0 allows rewriting.
        if (entries_[static_cast<std::size_t>(f)].RefCount == 0) {
            slot = f;
            break;
        }
    }
    if (slot < 0) {
        slot = size();
        entries_.emplace_back();
        listed_free_.push_back(false);
    } else {
        // The old values of the reused entry are found no more.
        auto old = by_value_.find(key_of(entries_[static_cast<std::size_t>(slot)]));
        if (old != by_value_.end() && old->second == slot) by_value_.erase(old);
    }
    CellFormat& e = entries_[static_cast<std::size_t>(slot)];
    e.BackColor = attrs.BackColor;
    e.ForeColor = attrs.ForeColor;
    e.FontName = attrs.FontName;
    e.HandPointer = attrs.HandPointer;
    e.Image = attrs.Image;
    ++rewrites_;
    by_value_.emplace(std::move(key), slot);
    return slot;
}

void FormatPool::add_ref(std::int32_t i) {
    if (i < 0 || i >= size()) return;
    ++entries_[static_cast<std::size_t>(i)].RefCount;
}

void FormatPool::release(std::int32_t i) {
    if (i < 0 || i >= size()) return;
    CellFormat& e = entries_[static_cast<std::size_t>(i)];
    // The flag stops an index from being listed twice when its count goes 0, 1, 0 while it is
    // still on the list.
    if (e.RefCount > 0 && --e.RefCount == 0 && !listed_free_[static_cast<std::size_t>(i)]) {
        listed_free_[static_cast<std::size_t>(i)] = true;
        free_.push_back(i);
    }
}

}  // namespace pelisk::grid
