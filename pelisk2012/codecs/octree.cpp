/*
 * Reduces a grid of packed colours (red in the low byte) to a palette of at most 256 entries. Each
 * colour descends from record 1 through boxes halved per channel to a leaf that sums its pixels;
 * when there are too many leaves, `reduce` folds the deepest inner nodes, and `palette` averages
 * what remains. Nodes are vector indices with 0 meaning none, and `next` serves both the free list
 * and the per-level lists, so a node may be on only one of them.
 */
#include "pelisk2012/codecs/octree.h"

#include <cmath>
#include <new>

#include "platform/base/numeric.h"

namespace pelisk {

Octree::Octree(int levels) : levels_(levels < 1 ? 1 : levels) {
    nodes_.resize(51);  // records 1..50
    reducible_.assign(std::size_t(levels_) + 1, 0);
}

std::int32_t Octree::new_node() {
    ++node_count_;
    std::int32_t index;
    if (free_head_ == 0) {
        // With the free list empty every record so far is in use, so the count is also the highest
        // index. Growing may move the nodes: hold no reference across this call.
        index = node_count_;
        if (std::size_t(index) >= nodes_.size()) {
            const auto grown = std::int32_t(vb::round_half_even(double(node_count_) * 1.1));
            nodes_.resize(std::size_t(grown) + 1);
        }
    } else {
        index = free_head_;
        free_head_ = nodes_[index].next;
        for (auto& c : nodes_[index].child) c = 0;
    }
    return index;
}

void Octree::free_node(std::int32_t node) {
    nodes_[node].next = free_head_;
    free_head_ = node;
    // Keeps `palette` from reading the stale sums, and `insert_at` relies on `listed` being clear
    // in a reused record.
    nodes_[node].is_leaf = false;
    nodes_[node].listed = false;
    --node_count_;
}

void Octree::insert(std::int32_t rgb) {
    insert_at(1, 1, 0, 255, 0, 255, 0, 255, rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

void Octree::insert_at(std::int32_t node, int level, int rlo, int rhi, int glo, int ghi, int blo, int bhi, int r,
                       int g, int b) {
    // Halves round to even: 0..255 splits at 127.5, so 128, and 128..255 at 192. The split value
    // itself goes to the lower half.
    auto split = [](int lo, int hi) { return int(vb::round_half_even(lo / 2.0 + hi / 2.0)); };
    const int rs = split(rlo, rhi), gs = split(glo, ghi), bs = split(blo, bhi);
    int slot = 0;
    if (r <= rs) rhi = rs; else { rlo = rs; slot |= 1; }
    if (g <= gs) ghi = gs; else { glo = gs; slot |= 2; }
    if (b <= bs) bhi = bs; else { blo = bs; slot |= 4; }
    std::int32_t next = nodes_[node].child[slot];
    if (next == 0) {
        next = new_node();
        Node& n = nodes_[next];
        n.is_leaf = level == levels_;
        n.sum_red = n.sum_green = n.sum_blue = n.pixel_count = 0;
        n.next = 0;
        nodes_[node].child[slot] = next;
    }
    Node& n = nodes_[next];
    if (n.is_leaf) {
        if (n.pixel_count == 0) ++leaf_count_;
        ++n.pixel_count;
        n.sum_red += std::uint32_t(r);
        n.sum_green += std::uint32_t(g);
        n.sum_blue += std::uint32_t(b);
        return;
    }
    if (!n.listed) {
        n.next = reducible_[level];
        reducible_[level] = next;
        n.listed = true;
    }
    insert_at(next, level + 1, rlo, rhi, glo, ghi, blo, bhi, r, g, b);
}

bool Octree::reduce() {
    // Inner nodes are listed as soon as they are made, so the children of one on the deepest
    // non-empty level are all leaves and can be freed. Folding k children removes k - 1 leaves,
    // none for a single child, hence the caller's loop.
    int level = levels_;
    while (level >= 1 && reducible_[level] == 0) --level;
    if (level < 1) return false;
    const std::int32_t node = reducible_[level];
    reducible_[level] = nodes_[node].next;
    std::uint32_t r = 0, g = 0, b = 0, count = 0;
    for (auto& slot : nodes_[node].child) {
        if (!slot) continue;
        const Node& c = nodes_[slot];
        r += c.sum_red;
        g += c.sum_green;
        b += c.sum_blue;
        count += c.pixel_count;
        free_node(slot);
        --leaf_count_;
        slot = 0;
    }
    Node& n = nodes_[node];
    n.is_leaf = true;
    n.sum_red = r;
    n.sum_green = g;
    n.sum_blue = b;
    n.pixel_count = count;
    ++leaf_count_;
    return true;
}

std::vector<std::int32_t> Octree::palette() const {
    std::vector<std::int32_t> out;
    for (std::size_t i = 1; i < nodes_.size(); ++i) {
        const Node& n = nodes_[i];
        if (!n.is_leaf || n.pixel_count == 0) continue;
        out.push_back(std::int32_t(n.sum_red / n.pixel_count) | std::int32_t(n.sum_green / n.pixel_count) << 8 |
                      std::int32_t(n.sum_blue / n.pixel_count) << 16);
    }
    return out;
}

std::vector<std::int32_t> quantize_octree(std::span<const std::int32_t> grid, bool transparent, int levels,
                                          bool& fits) {
    fits = false;
    // With transparency one place is kept for the 0 appended last.
    const std::int32_t maximum = transparent ? 255 : 256;
    try {
        Octree tree(levels);
        for (std::int32_t cell : grid) {
            if (cell == -1) continue;
            tree.insert(cell);
            while (tree.leaf_count() > maximum)
                if (!tree.reduce()) break;
            if (tree.leaf_count() > maximum) return {};
        }
        auto list = tree.palette();
        if (transparent) list.push_back(0);
        fits = true;
        return list;
    } catch (const std::bad_alloc&) {
        return {};
    }
}

}  // namespace pelisk
