/*
 * Keeps the records and their selection flags in two vectors of equal length, whose last entry is
 * the spare, and compares, sorts and searches the items' values. The constructor's clear sets up
 * that spare, and the changing methods keep it, so neither vector is empty. Sorting and
 * compare_items share one reduction of values to keys, while searching works on the text form that
 * item_text gives.
 */
#include "pelisk2012/lists/list_items.h"

#include <algorithm>

#include "platform/base/vbstring.h"

namespace pelisk {

void ListItemStore::append(ListBoxItem item) {
    // With records A, B and the spare, appending C overwrites the spare and adds a new one: A, B,
    // C, spare. The flags grow by one as well, to stay the same length.
    items_.back() = std::move(item);
    items_.emplace_back();
    flags_.push_back(0);
}

void ListItemStore::remove(std::int32_t index) {
    // The index is not checked. It must be an item's, because erasing at count() would take away
    // the spare.
    items_.erase(items_.begin() + index);
    flags_.erase(flags_.begin() + index);
}

void ListItemStore::clear() {
    items_.clear();
    items_.emplace_back();
    flags_.assign(1, 0);
}

void ListItemStore::clear_flags() { flags_.assign(items_.size(), 0); }

std::int32_t ListItemStore::selected_count() const {
    // Stopping one short of the end leaves out the spare's flag.
    return static_cast<std::int32_t>(std::count(flags_.begin(), flags_.end() - 1, char(1)));
}

std::string item_text(const vb::Variant& value) {
    try {
        return value.to_string();
    } catch (...) {
        return {};  // a value without a text form (Null, an object) shows nothing
    }
}

namespace {

// A value reduced to what the comparison looks at. A text key views the value's own string
// (or, for values that only convert to text, a string kept by the caller).
struct SortKey {
    enum Kind : int { Empty = 0, Number = 1, Text = 2 } kind = Empty;
    double number = 0;
    std::string_view text;
};

// The key may view the text inside v or inside converted, so both must outlive it and stay
// unchanged.
SortKey key_of(const vb::Variant& v, std::string& converted) {
    SortKey k;
    if (v.is_empty()) return k;
    if (v.is_number() || v.is_boolean() || v.is_date()) {
        k.kind = SortKey::Number;
        try {
            // If the conversion throws, the number stays 0 and the value is ordered as 0.
            k.number = v.to_double();
        } catch (...) {
        }
        return k;
    }
    k.kind = SortKey::Text;
    if (const std::string* s = v.get_if<std::string>()) {
        k.text = *s;
    } else {
        converted = item_text(v);
        k.text = converted;
    }
    return k;
}

int sign(double d) { return d < 0 ? -1 : d > 0 ? 1 : 0; }

int compare_keys(const SortKey& a, const SortKey& b) {
    if (a.kind == SortKey::Number && b.kind == SortKey::Number) return sign(a.number - b.number);
    if (a.kind == SortKey::Text && b.kind == SortKey::Text) {
        // Compares character codes, so letter case counts: "Z" comes before "a".
        int c = a.text.compare(b.text);
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    if (a.kind == SortKey::Empty && b.kind == SortKey::Empty) return 0;
    // An empty value is below 5, equal to 0 and above -2; beside text it is lower unless the text
    // is empty too.
    if (a.kind == SortKey::Empty) return b.kind == SortKey::Number ? sign(0 - b.number) : (b.text.empty() ? 0 : -1);
    // Swaps the sides and turns the sign; the second call has the empty value first, so it goes no
    // deeper.
    if (b.kind == SortKey::Empty) return -compare_keys(b, a);
    return a.kind == SortKey::Number ? -1 : 1;  // a number below a text
}

}  // namespace

int compare_items(const vb::Variant& a, const vb::Variant& b) {
    std::string ta, tb;
    return compare_keys(key_of(a, ta), key_of(b, tb));
}

void ListItemStore::sort(bool descending) {
    const std::int32_t n = count();
    if (n <= 1) return;
    // The keys sit beside their record numbers, so the sort moves small pairs in one array;
    // the records themselves move once, at the end.
    struct Entry {
        SortKey key;
        std::int32_t index;
    };
    std::vector<Entry> entries(static_cast<std::size_t>(n));
    // Sized once and never grown, because keys may view these strings and a reallocation could
    // move them.
    std::vector<std::string> converted(static_cast<std::size_t>(n));
    bool all_text = true;
    for (std::int32_t i = 0; i < n; ++i) {
        const auto at = static_cast<std::size_t>(i);
        entries[at] = Entry{key_of(items_[at].Item, converted[at]), i};
        // When every value is text, the sort can compare the views directly without looking at
        // kinds each time.
        all_text = all_text && entries[at].key.kind == SortKey::Text;
    }
    // Each ordering passed in is strict, giving false for equal keys as std::sort requires;
    // descending therefore uses > 0 and not a negated ascending test.
    auto by = [&](auto less) { std::sort(entries.begin(), entries.end(), less); };
    if (all_text && descending)
        by([](const Entry& a, const Entry& b) { return b.key.text < a.key.text; });
    else if (all_text)
        by([](const Entry& a, const Entry& b) { return a.key.text < b.key.text; });
    else if (descending)
        by([](const Entry& a, const Entry& b) { return compare_keys(a.key, b.key) > 0; });
    else
        by([](const Entry& a, const Entry& b) { return compare_keys(a.key, b.key) < 0; });
    // Records move only after sorting, since text keys view strings inside them. Flags keep their
    // positions: b (selected), a becomes a (selected), b. The spare is put back last.
    std::vector<ListBoxItem> sorted;
    sorted.reserve(items_.size());
    for (const Entry& e : entries) sorted.push_back(std::move(items_[static_cast<std::size_t>(e.index)]));
    sorted.push_back(std::move(items_.back()));
    items_ = std::move(sorted);
}

std::int32_t ListItemStore::find_first(std::string_view find, std::int32_t start, bool whole) const {
    const std::int32_t n = count();
    if (find.empty() || n == 0) return -1;
    for (std::int32_t i = std::max(start, 0); i < n; ++i) {
        std::string text = item_text(items_[static_cast<std::size_t>(i)].Item);
        // Over "Pineapple" and "Apple", "APP" from 0 finds item 0 and from 1 finds item 1; with
        // whole set, only "Apple" in that exact case finds item 1. An item without a text form
        // reads as empty and matches nothing.
        if (whole ? text == find : vb::InStr(text, find, vb::CompareMethod::Text) > 0) return i;
    }
    return -1;
}

}  // namespace pelisk
