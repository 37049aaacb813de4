/*
 * Packs bytes or an image's pixel bits into one Huffman block and turns such a block back into
 * bytes or an image. PackPixels counts the byte values, joins the lightest nodes into a tree, has
 * assign_codes turn it into bit strings, and writes table, patterns and data, the last two through
 * BitSink. UnpackPixels checks the header, rebuilds a tree from the stored patterns and walks it
 * bit by bit. The two sides share nothing but the block, so field offsets, bit order and the
 * ascending value order of the patterns must change in both together.
 */
#include "pelisk2012/imaging/huffman.h"

#include <array>
#include <cstring>
#include <new>

#include "pelisk2012/imagecore/c32bppDIB.h"

namespace pelisk {
namespace {

constexpr std::uint8_t kCoded = 0x33;
constexpr std::uint8_t kStored = 0x30;

// Leaves and inner nodes share this type: value is 0 to 255 in a leaf and stays -1 in an inner
// node. Links are indexes into the tree vector, so they survive its growth, and parent -1 marks a
// node not yet joined.
struct Node {
    int parent = -1;
    int one = -1;   // child for bit 1
    int zero = -1;  // child for bit 0
    int value = -1;
    std::uint64_t weight = 0;
};

void put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    out[at] = static_cast<std::uint8_t>(v);
    out[at + 1] = static_cast<std::uint8_t>(v >> 8);
    out[at + 2] = static_cast<std::uint8_t>(v >> 16);
    out[at + 3] = static_cast<std::uint8_t>(v >> 24);
}

std::uint32_t get32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

// Writes bits least-significant first into a zeroed buffer.
struct BitSink {
    std::uint8_t* base;
    std::size_t bit = 0;
    void put(unsigned b) {
        // A zero bit only advances the position, which is why the buffer must start zeroed. The
        // bits 1,0,1,1,0 give 1 + 4 + 8 = 0x0D.
        if (b) base[bit >> 3] |= static_cast<std::uint8_t>(1u << (bit & 7));
        ++bit;
    }
};

// The codes of a tree, root-first bits per byte value.
void assign_codes(const std::vector<Node>& tree, int node, std::vector<std::uint8_t>& path,
                  std::array<std::vector<std::uint8_t>, 256>& codes) {
    // Iterative walk: the tree can be 255 levels deep.
    struct Step {
        int node;
        int state;
    };
    // Apart from the root, each entry on the stack has one bit in path, so leaving a node drops
    // one bit. The root has none, hence the empty tests on path.
    std::vector<Step> stack{{node, 0}};
    while (!stack.empty()) {
        Step& s = stack.back();
        const Node& n = tree[static_cast<std::size_t>(s.node)];
        if (n.value >= 0) {
            codes[static_cast<std::size_t>(n.value)] = path;
            stack.pop_back();
            if (!path.empty()) path.pop_back();
            continue;
        }
        if (s.state == 0) {
            // The state is advanced before push_back, which may reallocate the stack and leave s
            // dangling.
            s.state = 1;
            path.push_back(0);
            stack.push_back({n.zero, 0});
        } else if (s.state == 1) {
            s.state = 2;
            path.push_back(1);
            stack.push_back({n.one, 0});
        } else {
            stack.pop_back();
            if (!path.empty()) path.pop_back();
        }
    }
}

}  // namespace

bool cHuffman::PackPixels(const c32bppDIB* sourceImage, std::span<const std::uint8_t> sourceBytes,
                          std::vector<std::uint8_t>& packed) {
    // An image without a handle counts as no image: sourceBytes are then packed in byte form.
    const bool image_form = sourceImage && sourceImage->handle();
    std::span<const std::uint8_t> src = sourceBytes;
    std::uint32_t width = 0, height = 0;
    if (image_form) {
        width = static_cast<std::uint32_t>(sourceImage->Width());
        height = static_cast<std::uint32_t>(sourceImage->Height());
        src = std::span<const std::uint8_t>(
            sourceImage->BitsPointer(),
            static_cast<std::size_t>(sourceImage->scanWidth()) * sourceImage->Height());
    }
    const std::size_t s = src.size();
    // Magic, size, total length and symbol count take 4 + 4 + 4 + 2 = 14 bytes; width and height
    // add 8.
    const std::size_t header = image_form ? 22 : 14;

    std::array<std::uint64_t, 256> freq{};
    for (std::uint8_t b : src) ++freq[b];

    std::vector<Node> tree;
    // At most 256 leaves and 255 inner nodes.
    tree.reserve(511);
    for (int v = 0; v < 256; ++v) {
        if (freq[static_cast<std::size_t>(v)]) {
            Node leaf;
            leaf.value = v;
            leaf.weight = freq[static_cast<std::size_t>(v)];
            tree.push_back(leaf);
        }
    }
    const std::size_t symbols = tree.size();
    // Each pass joins the two lightest parentless nodes until one is left. For the source abc, a
    // and b (weight 1 each) are joined first, then c with that pair, giving c = 0, a = 10, b = 11.
    // The patterns travel in the block, so the decoder does not depend on how ties are broken
    // here.
    for (;;) {
        int first = -1, second = -1;
        int orphans = 0;
        for (int i = 0; i < static_cast<int>(tree.size()); ++i) {
            if (tree[static_cast<std::size_t>(i)].parent >= 0) continue;
            ++orphans;
            if (first < 0) {
                first = i;
            } else if (second < 0) {
                second = i;
            } else {
                // Replace the kept node of larger weight (the first one on a tie) when this
                // one weighs strictly less.
                std::uint64_t wf = tree[static_cast<std::size_t>(first)].weight;
                std::uint64_t ws = tree[static_cast<std::size_t>(second)].weight;
                std::uint64_t wi = tree[static_cast<std::size_t>(i)].weight;
                if (wf >= ws) {
                    if (wi < wf) first = i;
                } else if (wi < ws) {
                    second = i;
                }
            }
        }
        if (orphans <= 1) break;
        Node inner;
        inner.zero = first;
        inner.one = second;
        inner.weight = tree[static_cast<std::size_t>(first)].weight + tree[static_cast<std::size_t>(second)].weight;
        tree.push_back(inner);
        const int index = static_cast<int>(tree.size()) - 1;
        tree[static_cast<std::size_t>(first)].parent = index;
        tree[static_cast<std::size_t>(second)].parent = index;
    }

    std::array<std::vector<std::uint8_t>, 256> codes;
    std::uint64_t data_bits = 0, pattern_bits = 0;
    if (!tree.empty()) {
        std::vector<std::uint8_t> path;
        // The root is the node appended last. With a single distinct value it is also a leaf, and
        // that value gets an empty code.
        assign_codes(tree, static_cast<int>(tree.size()) - 1, path, codes);
        for (int v = 0; v < 256; ++v) {
            data_bits += freq[static_cast<std::size_t>(v)] * codes[static_cast<std::size_t>(v)].size();
            pattern_bits += codes[static_cast<std::size_t>(v)].size();
        }
    }
    const std::uint64_t data_bytes = (data_bits + 7) / 8;

    // Zero data bytes means an empty source or one distinct value, whose empty code could not be
    // decoded. Only the coded data is compared with s, not the table: abc needs one data byte and
    // is coded, although its block takes 23 bytes.
    if (data_bytes == 0 || data_bytes > s) {
        const std::size_t at = image_form ? 16 : 14;
        // At least the 17 bytes every block is checked for.
        packed.assign(at + s + 1 < 17 ? 17 : at + s + 1, 0);
        packed[0] = 0x0D;
        packed[1] = kStored;
        packed[2] = 0x45;
        packed[3] = 0x48;
        put32(packed, 4, static_cast<std::uint32_t>(s));
        if (image_form) {
            put32(packed, 8, width);
            put32(packed, 12, height);
        } else {
            put32(packed, 8, static_cast<std::uint32_t>(packed.size()));
        }
        if (s) std::memcpy(packed.data() + at, src.data(), s);
        return true;
    }

    const std::size_t pattern_bytes = static_cast<std::size_t>((pattern_bits + 7) / 8);
    const std::size_t total = header + 2 * symbols + pattern_bytes + static_cast<std::size_t>(data_bytes) + 1;
    // Zero filling serves BitSink and also leaves the last byte as the spare zero.
    packed.assign(total, 0);
    packed[0] = 0x0D;
    packed[1] = kCoded;
    packed[2] = 0x45;
    packed[3] = 0x48;
    put32(packed, 4, static_cast<std::uint32_t>(s));
    std::size_t at = 8;
    if (image_form) {
        put32(packed, 8, width);
        put32(packed, 12, height);
        at = 16;
    }
    put32(packed, at, static_cast<std::uint32_t>(total));
    // The count can be 256, which needs the second byte.
    packed[at + 4] = static_cast<std::uint8_t>(symbols);
    packed[at + 5] = static_cast<std::uint8_t>(symbols >> 8);
    std::size_t pos = header;
    for (int v = 0; v < 256; ++v) {
        if (!freq[static_cast<std::size_t>(v)]) continue;
        packed[pos++] = static_cast<std::uint8_t>(v);
        // 256 leaves give a tree at most 255 levels deep, so the length fits one byte.
        packed[pos++] = static_cast<std::uint8_t>(codes[static_cast<std::size_t>(v)].size());
    }
    BitSink patterns{packed.data() + pos};
    for (int v = 0; v < 256; ++v) {
        for (std::uint8_t b : codes[static_cast<std::size_t>(v)]) patterns.put(b);
    }
    // The data starts on a whole byte after the patterns; the decoder rounds up in the same way.
    pos += pattern_bytes;
    BitSink data{packed.data() + pos};
    for (std::uint8_t byte : src) {
        for (std::uint8_t b : codes[byte]) data.put(b);
    }
    return true;
}

bool cHuffman::UnpackPixels(std::span<const std::uint8_t> packed, std::int64_t start,
                            std::vector<std::uint8_t>& outBytes, c32bppDIB* outImage) {
    // A start equal to the size passes here and is refused by the 17-byte check below.
    if (start < 0 || static_cast<std::uint64_t>(start) > packed.size()) return false;
    const std::size_t avail = packed.size() - static_cast<std::size_t>(start);
    if (avail < 17) return false;
    const std::uint8_t* b = packed.data() + start;
    if (b[0] != 0x0D || b[2] != 0x45 || b[3] != 0x48 || (b[1] != kCoded && b[1] != kStored)) return false;
    const bool image_form = outImage != nullptr;
    // Kept in 64 bits so that sums and products with it do not wrap at 32.
    const std::uint64_t s = get32(b + 4);
    std::uint32_t width = 0, height = 0;
    if (image_form) {
        width = get32(b + 8);
        height = get32(b + 12);
    }

    // The output: the image at the stored size (its pixel bytes must be s), or s bytes.
    auto make_output = [&](std::uint8_t*& out) -> bool {
        if (image_form) {
            const std::uint64_t bytes = std::uint64_t(width) * height * 4;
            // With both sides at most 0x7FFFFFFF the product stays below 2^64, so a wrapped value
            // cannot pass for s.
            if (width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu || bytes != s) {
                return false;
            }
            if (!outImage->InitializeDIB(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height))) {
                return false;
            }
            out = outImage->BitsPointer();
        } else {
            try {
                outBytes.assign(static_cast<std::size_t>(s), 0);
            } catch (const std::bad_alloc&) {
                return false;
            }
            out = outBytes.data();
        }
        return true;
    };

    if (b[1] == kStored) {
        const std::size_t at = image_form ? 16 : 14;
        if (s > avail || at + s > avail) return false;
        std::uint8_t* out = nullptr;
        if (!make_output(out)) return false;
        if (s) std::memcpy(out, b + at, static_cast<std::size_t>(s));
        return true;
    }

    const std::size_t header = image_form ? 22 : 14;
    if (avail < header + 1) return false;  // the image form's header alone is 22 bytes
    // The length sits 6 bytes and the count 2 bytes before the end of the header in both forms: at
    // 8 and 12, or at 16 and 20.
    const std::uint64_t length = get32(b + header - 6);
    const unsigned n = b[header - 2] | (b[header - 1] << 8);
    // From here on length, not avail, bounds the reads, because other bytes may follow the block.
    if (length > avail || length < header + 1) return false;
    if (n < 1 || n > 256) return false;
    if (header + 2 * n > length) return false;
    // Every output byte takes at least one bit of data, so a size beyond what the block
    // could hold is refused before anything is allocated for it.
    if (s > length * 8) return false;

    std::array<unsigned, 256> lengths{};
    for (unsigned i = 0; i < n; ++i) {
        unsigned len = b[header + 2 * i + 1];
        // A zero length would make the root a leaf, and below it also means that the value is
        // absent.
        if (len == 0) return false;
        // Patterns are read in ascending value order whatever the order of the table, and a value
        // listed twice keeps its last length.
        lengths[b[header + 2 * i]] = len;
    }
    std::size_t pos = header + 2 * n;
    std::size_t bit = 0;
    auto read_bit = [&](unsigned& v) -> bool {
        const std::size_t byte = pos + (bit >> 3);
        if (byte >= length) return false;
        v = (b[byte] >> (bit & 7)) & 1u;
        ++bit;
        return true;
    };

    // Decoding tree: node 0 is the root.
    struct DNode {
        int child[2] = {-1, -1};
        int value = -1;
    };
    std::vector<DNode> tree(1);
    tree.reserve(512);
    for (unsigned v = 0; v < 256; ++v) {
        if (!lengths[v]) continue;
        int node = 0;
        for (unsigned k = 0; k < lengths[v]; ++k) {
            unsigned bitv = 0;
            if (!read_bit(bitv)) return false;
            if (tree[static_cast<std::size_t>(node)].value >= 0) return false;  // leaf before the end
            int next = tree[static_cast<std::size_t>(node)].child[bitv];
            if (next < 0) {
                // A full tree for 256 values has 511 nodes, so the limit never refuses a block
                // from PackPixels. It caps the growth caused by codes that leave branches unused.
                if (tree.size() >= 512) return false;
                tree.emplace_back();
                next = static_cast<int>(tree.size()) - 1;
                tree[static_cast<std::size_t>(node)].child[bitv] = next;
            }
            node = next;
        }
        DNode& leaf = tree[static_cast<std::size_t>(node)];
        // A node already holding a value means a duplicate code, and one with children means this
        // code is a prefix of an earlier one.
        if (leaf.value >= 0 || leaf.child[0] >= 0 || leaf.child[1] >= 0) return false;
        leaf.value = static_cast<int>(v);
    }
    pos += (bit + 7) >> 3;

    std::uint8_t* out = nullptr;
    // The output is made only after the whole code table has passed, so a bad table leaves the
    // caller's output untouched.
    if (!make_output(out)) return false;
    std::uint64_t produced = 0;
    int node = 0;
    // For abc the data byte 0x0D yields the bits 1,0 then 1,1 then 0: a, b, c. Then produced
    // equals s, which keeps the padding bits and the spare byte from being decoded as more output.
    for (std::size_t i = pos; i < length && produced < s; ++i) {
        const unsigned byte = b[i];
        for (unsigned k = 0; k < 8 && produced < s; ++k) {
            node = tree[static_cast<std::size_t>(node)].child[(byte >> k) & 1u];
            if (node < 0) return true;  // a path the code does not have: the data end here
            if (tree[static_cast<std::size_t>(node)].value >= 0) {
                out[produced++] = static_cast<std::uint8_t>(tree[static_cast<std::size_t>(node)].value);
                node = 0;
            }
        }
    }
    return true;
}

}  // namespace pelisk
