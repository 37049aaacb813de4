#pragma once
// Octree colour reduction for the GIF writer: colours go in pixel by pixel; whenever the
// leaves outnumber the palette, the newest branch of the deepest level is merged; at the
// end every leaf gives one palette colour, the average of its pixels.

#include <cstdint>
#include <span>
#include <vector>

namespace pelisk {

class Octree {
public:
    // `levels`: the depth at which nodes are leaves (0 counts as 1).
    explicit Octree(int levels);

    // Adds one colour (red in the low byte, then green, then blue).
    void insert(std::int32_t rgb);
    // Merges the newest interior node of the deepest level; false when there is none.
    bool reduce();
    std::int32_t leaf_count() const { return leaf_count_; }
    // The leaves' average colours (truncated), in node-table order.
    std::vector<std::int32_t> palette() const;

private:
    struct Node {
        bool is_leaf = false;
        bool listed = false;
        std::uint32_t sum_red = 0, sum_green = 0, sum_blue = 0, pixel_count = 0;
        std::int32_t child[8] = {};
        std::int32_t next = 0;
    };
    void insert_at(std::int32_t node, int level, int rlo, int rhi, int glo, int ghi, int blo, int bhi, int r,
                   int g, int b);
    std::int32_t new_node();
    void free_node(std::int32_t node);

    std::vector<Node> nodes_;  // index 0 unused; node 1 is the root
    std::int32_t node_count_ = 1;
    std::int32_t free_head_ = 0;
    std::int32_t leaf_count_ = 0;
    int levels_;
    std::vector<std::int32_t> reducible_;  // per level 1..levels
};

// The colour grid (cells RGB, or -1 for transparent) reduced to at most 255 colours when
// `transparent`, else 256. With transparency one more entry (0) is appended last, for the
// transparent index. Sets `fits` (false only when the tree cannot be built).
std::vector<std::int32_t> quantize_octree(std::span<const std::int32_t> grid, bool transparent, int levels,
                                          bool& fits);

}  // namespace pelisk
