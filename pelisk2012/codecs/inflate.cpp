#include "pelisk2012/codecs/inflate.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>

namespace pelisk {
namespace {

// A code table entry packs, from the low end: the bits to drop (8), a kind-and-extra byte
// (8) and a value (16): a literal byte, a length or distance base, or for a link into a
// second-level table its start index. The low nibble of the kind byte is the number of
// extra bits of a length or distance, or the index bits of a second-level table.
constexpr unsigned kLit = 0x80;
constexpr unsigned kEob = 0x40;
constexpr unsigned kSub = 0x20;
constexpr unsigned kBad = 0x10;

constexpr std::uint32_t entry(unsigned bits, unsigned kind, unsigned value) {
    return bits | (kind << 8) | (value << 16);
}

constexpr std::uint16_t kLengthBase[32] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,
                                           17, 19, 23, 27, 31, 35, 43, 51, 59,  67,  83,
                                           99, 115, 131, 163, 195, 227, 258, 0, 0, 0};
constexpr std::uint8_t kLengthExtra[32] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2,
                                           3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0, 0, 0, 0};
// Distance codes 30 and 31 never occur in valid data; their table entries mark them as bad
// codes (see symbol_template), as zlib does.
constexpr std::uint16_t kDistBase[32] = {1,    2,    3,    4,    5,    7,     9,     13,
                                         17,   25,   33,   49,   65,   97,    129,   193,
                                         257,  385,  513,  769,  1025, 1537,  2049,  3073,
                                         4097, 6145, 8193, 12289, 16385, 24577, 32769, 49153};
constexpr std::uint8_t kDistExtra[32] = {0, 0, 0, 0, 1, 1, 2,  2,  3,  3,  4,  4,  5,  5,  6,  6,
                                         7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14};
constexpr std::uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                               11, 4,  12, 3, 13, 2, 14, 1, 15};

enum class CodeKind { CodeLengths, LiteralLength, Distance };

// Symbols RFC 1951 gives a meaning: literal/length 0-285, distance 0-29.
constexpr unsigned kLengthSymbols = 286;
constexpr unsigned kDistanceSymbols = 30;

constexpr unsigned kLitRoot = 10;
constexpr unsigned kDistRoot = 8;
constexpr unsigned kClRoot = 7;
// Root table plus at most one second-level table per code longer than the root, each at
// most 2^(15 - root) entries.
constexpr std::size_t kLitTableSize = (1u << kLitRoot) + 288 * (1u << (15 - kLitRoot));
constexpr std::size_t kDistTableSize = (1u << kDistRoot) + 32 * (1u << (15 - kDistRoot));
constexpr std::size_t kClTableSize = 1u << kClRoot;

std::uint32_t symbol_template(CodeKind kind, unsigned s) {
    switch (kind) {
        case CodeKind::CodeLengths: return entry(0, kLit, s);
        case CodeKind::LiteralLength:
            if (s < 256) return entry(0, kLit, s);
            if (s == 256) return entry(0, kEob, 0);
            // 286 and 287 have codes in the fixed code but no meaning: a stream using them
            // is damaged.
            if (s >= kLengthSymbols) return entry(0, kBad, 0);
            return entry(0, kLengthExtra[s - 257], kLengthBase[s - 257]);
        case CodeKind::Distance:
            if (s >= kDistanceSymbols) return entry(0, kBad, 0);
            return entry(0, kDistExtra[s], kDistBase[s]);
    }
    return entry(0, kBad, 0);
}

// The low `n` bits of `code` (n <= 16) in reverse order, a byte at a time: tables are built
// for every block, and a bit at a time this was most of the building.
unsigned reverse_bits(unsigned code, unsigned n) {
    static constexpr auto byte_reversed = [] {
        std::array<std::uint8_t, 256> t{};
        for (unsigned b = 0; b < 256; ++b) {
            unsigned r = 0;
            for (unsigned i = 0; i < 8; ++i) r |= ((b >> i) & 1u) << (7 - i);
            t[b] = static_cast<std::uint8_t>(r);
        }
        return t;
    }();
    const unsigned r16 = (unsigned(byte_reversed[code & 0xFF]) << 8) | byte_reversed[(code >> 8) & 0xFF];
    return r16 >> (16 - n);
}

// Builds a two-level lookup table from code lengths (canonical codes, RFC 1951 3.2.2).
// Over-subscribed codes are refused; incomplete ones only where RFC 1951 allows them: a code
// with no symbols at all (any use of it fails) and a single one-bit code. The code-length
// code must be complete.
bool build_table(const std::uint8_t* lengths, unsigned n, CodeKind kind, unsigned root,
                 std::uint32_t* table, std::size_t capacity) {
    unsigned count[16] = {};
    for (unsigned s = 0; s < n; ++s) count[lengths[s]]++;
    count[0] = 0;
    unsigned max_len = 0;
    for (unsigned len = 15; len >= 1; --len) {
        if (count[len]) {
            max_len = len;
            break;
        }
    }
    int left = 1;
    for (unsigned len = 1; len <= 15; ++len) {
        left = 2 * left - static_cast<int>(count[len]);
        if (left < 0) return false;
    }
    const std::uint32_t bad = entry(0, kBad, 0);
    const unsigned root_size = 1u << root;
    // A complete code writes every entry below; only an incomplete one leaves some to mark.
    const bool complete = left == 0;
    if (!complete)
        for (unsigned i = 0; i < root_size; ++i) table[i] = bad;
    if (max_len == 0) return kind != CodeKind::CodeLengths;
    if (!complete && (kind == CodeKind::CodeLengths || max_len != 1)) return false;

    unsigned next[16] = {};
    unsigned code = 0;
    for (unsigned len = 1; len <= 15; ++len) {
        code = (code + count[len - 1]) << 1;
        next[len] = code;
    }
    std::uint16_t reversed[320];
    std::uint8_t prefix_max[1u << kLitRoot] = {};
    // The root entries that lead to a second-level table, in the order first met.
    std::uint16_t prefixes[1u << kLitRoot];
    unsigned prefix_count = 0;
    const unsigned root_mask = root_size - 1;
    for (unsigned s = 0; s < n; ++s) {
        unsigned len = lengths[s];
        if (!len) continue;
        unsigned r = reverse_bits(next[len]++, len);
        reversed[s] = static_cast<std::uint16_t>(r);
        if (len > root) {
            const unsigned p = r & root_mask;
            if (!prefix_max[p]) prefixes[prefix_count++] = static_cast<std::uint16_t>(p);
            if (prefix_max[p] < len) prefix_max[p] = static_cast<std::uint8_t>(len);
        }
    }
    std::size_t used = root_size;
    for (unsigned k = 0; k < prefix_count; ++k) {
        const unsigned p = prefixes[k];
        unsigned sub_bits = prefix_max[p] - root;
        if (used + (1u << sub_bits) > capacity) return false;
        table[p] = entry(root, kSub | sub_bits, static_cast<unsigned>(used));
        if (!complete)
            for (unsigned i = 0; i < (1u << sub_bits); ++i) table[used + i] = bad;
        used += 1u << sub_bits;
    }
    for (unsigned s = 0; s < n; ++s) {
        unsigned len = lengths[s];
        if (!len) continue;
        std::uint32_t t = symbol_template(kind, s);
        // A length or distance entry drops its extra bits with its code.
        const unsigned extra = (t >> 8) & 0xF;
        unsigned r = reversed[s];
        if (len <= root) {
            for (unsigned i = r; i < root_size; i += 1u << len) table[i] = t | (len + extra);
        } else {
            std::uint32_t link = table[r & root_mask];
            unsigned sub_bits = (link >> 8) & 0xF;
            unsigned start = link >> 16;
            unsigned rel = len - root;
            for (unsigned i = r >> root; i < (1u << sub_bits); i += 1u << rel) {
                table[start + i] = t | (rel + extra);
            }
        }
    }
    return true;
}

struct FixedTables {
    std::uint32_t lit[kLitTableSize];
    std::uint32_t dist[kDistTableSize];
    FixedTables() {
        std::uint8_t lengths[288];
        for (unsigned s = 0; s < 288; ++s) lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
        build_table(lengths, 288, CodeKind::LiteralLength, kLitRoot, lit, kLitTableSize);
        std::uint8_t dl[32];
        for (auto& l : dl) l = 5;
        build_table(dl, 32, CodeKind::Distance, kDistRoot, dist, kDistTableSize);
    }
};

const FixedTables& fixed_tables() {
    static const FixedTables tables;
    return tables;
}

// Eight bytes at `in` put above the `count` bits the buffer holds, and `in` moved past the
// whole bytes that fit: afterwards the buffer owns 56 to 63 bits, and the bits above those are
// the input that follows (the next refill puts the same bits there again).
inline void refill_whole(const std::uint8_t*& in, std::uint64_t& buf, unsigned& count) {
    std::uint64_t v;
    std::memcpy(&v, in, 8);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
    buf |= v << count;
    in += (63 - count) >> 3;
    count |= 56;
}

// Bits come from the low end of each byte first. The input may lie in several parts, read
// one after another: `in` and `end` are the part being read, and a part's last bytes go in
// one at a time before the next part is taken up. Past the end of the last part the reader
// supplies zero bits and counts them in `pad`; having used any of them (pad > count) is a
// stream that ends inside a block.
struct BitReader {
    const std::uint8_t* in = nullptr;
    const std::uint8_t* end = nullptr;
    const std::span<const std::uint8_t>* next_part = nullptr;
    const std::span<const std::uint8_t>* parts_end = nullptr;
    std::uint64_t buf = 0;
    unsigned count = 0;
    unsigned pad = 0;

    // Afterwards the buffer owns 56 to 63 bits (a whole refill and the masks take no more).
    // The bits above `count` are either 0 or the bytes from `in` on (a whole refill's look
    // ahead), so a byte put in at `count` is or-ed over itself or over zeros.
    void refill() {
        if (end - in >= 8) {
            refill_whole(in, buf, count);
            return;
        }
        while (count < 56) {
            if (in == end) next();
            if (in < end) {
                buf |= std::uint64_t(*in++) << count;
            } else {
                pad += 8;
            }
            count += 8;
        }
    }
    // Moves on to the next part that holds bytes, if any.
    void next() {
        while (in == end && next_part != parts_end) {
            in = next_part->data();
            end = in + next_part->size();
            ++next_part;
        }
    }
    void drop(unsigned n) {
        buf >>= n;
        count -= n;
    }
    unsigned take(unsigned n) {
        unsigned v = static_cast<unsigned>(buf & ((std::uint64_t(1) << n) - 1));
        drop(n);
        return v;
    }
    bool overrun() const { return pad > count; }
};

// The extra bits of a length or distance entry, from the bit buffer as it stood before the
// entry's bits (code and extra bits together) were dropped.
inline unsigned extra_of(std::uint32_t e, std::uint64_t before) {
    const unsigned total = e & 0xFF, extra = (e >> 8) & 0xF;
    return static_cast<unsigned>((before & ((std::uint64_t(1) << total) - 1)) >> (total - extra));
}

// The next entry of `table`, its bits dropped; `before` is the buffer before that drop.
inline std::uint32_t decode_symbol(BitReader& br, const std::uint32_t* table, unsigned root_mask,
                            std::uint64_t& before) {
    std::uint32_t e = table[br.buf & root_mask];
    if (e & (kSub << 8)) {
        unsigned sub_bits = (e >> 8) & 0xF;
        br.drop(e & 0xFF);
        e = table[(e >> 16) + (br.buf & ((1u << sub_bits) - 1))];
    }
    before = br.buf;
    br.drop(e & 0xFF);
    return e;
}

inline std::uint32_t decode_symbol(BitReader& br, const std::uint32_t* table, unsigned root_mask) {
    std::uint32_t e = table[br.buf & root_mask];
    if (e & (kSub << 8)) {
        unsigned sub_bits = (e >> 8) & 0xF;
        br.drop(e & 0xFF);
        e = table[(e >> 16) + (br.buf & ((1u << sub_bits) - 1))];
    }
    br.drop(e & 0xFF);
    return e;
}

bool read_dynamic_codes(BitReader& br, std::uint32_t* lit, std::uint32_t* dist) {
    br.refill();
    unsigned hlit = br.take(5) + 257;
    unsigned hdist = br.take(5) + 1;
    unsigned hclen = br.take(4) + 4;
    // Lengths for symbols that can never be used make the block invalid.
    if (hlit > kLengthSymbols || hdist > kDistanceSymbols) return false;
    std::uint8_t cl_lengths[19] = {};
    for (unsigned i = 0; i < hclen; ++i) {
        br.refill();
        cl_lengths[kCodeLengthOrder[i]] = static_cast<std::uint8_t>(br.take(3));
    }
    if (br.overrun()) return false;
    std::uint32_t cl_table[kClTableSize];
    if (!build_table(cl_lengths, 19, CodeKind::CodeLengths, kClRoot, cl_table, kClTableSize)) {
        return false;
    }
    std::uint8_t lengths[320] = {};
    const unsigned total = hlit + hdist;
    unsigned i = 0;
    while (i < total) {
        br.refill();
        std::uint32_t e = decode_symbol(br, cl_table, kClTableSize - 1);
        if (e & (kBad << 8)) return false;
        unsigned sym = e >> 16;
        if (sym < 16) {
            lengths[i++] = static_cast<std::uint8_t>(sym);
        } else {
            unsigned value = 0;
            unsigned repeat;
            if (sym == 16) {
                if (i == 0) return false;
                value = lengths[i - 1];
                repeat = 3 + br.take(2);
            } else if (sym == 17) {
                repeat = 3 + br.take(3);
            } else {
                repeat = 11 + br.take(7);
            }
            if (repeat > total - i) return false;
            for (unsigned k = 0; k < repeat; ++k) lengths[i++] = static_cast<std::uint8_t>(value);
        }
        if (br.overrun()) return false;
    }
    // Without an end-of-block code the block could never end.
    if (lengths[256] == 0) return false;
    if (!build_table(lengths, hlit, CodeKind::LiteralLength, kLitRoot, lit, kLitTableSize)) {
        return false;
    }
    return build_table(lengths + hlit, hdist, CodeKind::Distance, kDistRoot, dist, kDistTableSize);
}

// The copy of a match of `length` bytes from `distance` back, where the output has room for
// the longest match and 16 bytes more: copies run in 8-byte steps and may write up to 7
// bytes past the match, which the next symbols overwrite (or the end clears).
inline void copy_match(std::uint8_t* out, std::size_t distance, unsigned length) {
    std::uint8_t* const stop = out + length;
    const std::uint8_t* src = out - distance;
    if (distance >= 8) {
        do {
            std::memcpy(out, src, 8);
            out += 8;
            src += 8;
        } while (out < stop);
    } else if (distance == 1) {
        std::memset(out, *src, length);
    } else {
        // A short distance repeats a pattern: after its first 8 bytes, made one at a time,
        // each byte equals the one a whole number of patterns (at least 8 bytes) back, so
        // the rest goes in 8-byte steps from there.
        for (int k = 0; k < 8; ++k) out[k] = src[k];
        const std::size_t period = distance * ((8 + distance - 1) / distance);
        out += 8;
        src = out - period;
        while (out < stop) {
            std::memcpy(out, src, 8);
            out += 8;
            src += 8;
        }
    }
}

enum class Step { MoreRoomNeeded, EndOfBlock, Fault };

// Output room that lets a symbol go without checks: the longest match and the copies' overrun.
constexpr std::size_t kFastRoom = 258 + 16;

// The symbols of a Huffman block while at least 8 input bytes are left and the output has
// kFastRoom bytes, without the per-symbol checks of the careful loop, which takes over near
// either end. The bit reader's state is held in locals (a byte store could otherwise alias
// it). Each refill loads 8 whole bytes, so all 64 bits of the buffer are input, not only the
// `count` it owns to: the next table entry is looked up before the refill that follows, off
// the critical path, and one refill covers a length-distance pair (at most 48 bits) or two
// root literals (at most 20). A second literal taken without a branch (stored in any case, counted
// only for a literal) was faster on palette pictures and much slower on photos.
Step fast_symbols(BitReader& br, const std::uint32_t* lit, const std::uint32_t* dist,
                  const std::uint8_t* out_begin, std::uint8_t*& out_ref, std::uint8_t* out_end) {
    constexpr unsigned lit_mask = (1u << kLitRoot) - 1, dist_mask = (1u << kDistRoot) - 1;
    constexpr std::uint32_t lit_flag = kLit << 8, sub_flag = kSub << 8;
    std::uint8_t* out = out_ref;
    const std::uint8_t* in = br.in;
    const std::uint8_t* const in_stop = br.end - 8;
    std::uint64_t buf = br.buf;
    unsigned count = br.count;
    auto refill = [&] { refill_whole(in, buf, count); };
    auto drop = [&](unsigned n) {
        buf >>= n;
        count -= n;
    };
    // The entry of a sub-table link's code, its root bits dropped.
    auto resolve = [&](const std::uint32_t* table, std::uint32_t e) {
        drop(e & 0xFF);
        return table[(e >> 16) + (buf & ((1u << ((e >> 8) & 0xF)) - 1))];
    };
    Step step = Step::MoreRoomNeeded;
    if (in <= in_stop) {
        refill();
        std::uint32_t e = lit[buf & lit_mask];
        while (in <= in_stop && static_cast<std::size_t>(out_end - out) >= kFastRoom) {
            refill();
            if (e & lit_flag) {
                drop(e & 0xFF);
                *out++ = static_cast<std::uint8_t>(e >> 16);
                e = lit[buf & lit_mask];
                if (e & lit_flag) {
                    drop(e & 0xFF);
                    *out++ = static_cast<std::uint8_t>(e >> 16);
                    e = lit[buf & lit_mask];
                }
                continue;
            }
            if (e & sub_flag) {
                e = resolve(lit, e);
                if (e & lit_flag) {
                    drop(e & 0xFF);
                    *out++ = static_cast<std::uint8_t>(e >> 16);
                    e = lit[buf & lit_mask];
                    continue;
                }
            }
            if (e & ((kEob | kBad) << 8)) {
                drop(e & 0xFF);
                step = (e & (kEob << 8)) ? Step::EndOfBlock : Step::Fault;
                break;
            }
            const unsigned length = (e >> 16) + extra_of(e, buf);
            drop(e & 0xFF);
            e = dist[buf & dist_mask];
            if (e & sub_flag) e = resolve(dist, e);
            if (e & ((kBad | kLit | kEob) << 8)) {
                step = Step::Fault;
                break;
            }
            const std::size_t distance = (e >> 16) + extra_of(e, buf);
            drop(e & 0xFF);
            if (distance > static_cast<std::size_t>(out - out_begin)) {
                step = Step::Fault;
                break;
            }
            e = lit[buf & lit_mask];
            copy_match(out, distance, length);
            out += length;
        }
    }
    // The bits past `count` are input the careful loop's refill puts back in place.
    br.in = in;
    br.buf = buf & ((std::uint64_t(1) << count) - 1);
    br.count = count;
    out_ref = out;
    return step;
}

// A match's bytes one at a time: near the end of the room, where the 8-byte steps have no
// space to overrun.
inline void copy_match_exact(std::uint8_t* out, std::size_t distance, std::size_t length) {
    const std::uint8_t* src = out - distance;
    if (distance == 1) {
        std::memset(out, *src, length);
    } else {
        for (std::size_t k = 0; k < length; ++k) out[k] = src[k];
    }
}

}  // namespace

struct InflateStream::State {
    enum class Mode { ZlibHeader, BlockHeader, Stored, Codes, Done, Failed };
    Mode mode = Mode::BlockHeader;
    BitReader br;
    bool last_block = false;
    std::size_t stored_left = 0;  // bytes of the stored block still to copy
    std::size_t match_left = 0;   // bytes of a match cut short by the end of the room
    std::size_t match_distance = 0;
    const std::uint32_t* lit = nullptr;
    const std::uint32_t* dist = nullptr;
    std::uint32_t lit_dynamic[kLitTableSize];
    std::uint32_t dist_dynamic[kDistTableSize];

    Status fail() {
        mode = Mode::Failed;
        return Status::Fault;
    }

    Status run(const std::uint8_t* window, std::uint8_t*& out, std::uint8_t* out_end);
    bool block_header();
    bool stored(std::uint8_t*& out, std::uint8_t* out_end);
    Step codes(const std::uint8_t* window, std::uint8_t*& out, std::uint8_t* out_end);
};

// Reads a block's header, and for a stored block its lengths, for a dynamic one its codes.
bool InflateStream::State::block_header() {
    br.refill();
    last_block = br.take(1) != 0;
    const unsigned type = br.take(2);
    if (br.overrun() || type == 3) return false;
    if (type == 0) {
        // The lengths start at the next byte boundary: the bits held end on one.
        br.drop(br.count & 7);
        br.refill();
        const unsigned len = br.take(16);
        const unsigned nlen = br.take(16);
        if (br.overrun() || len != (~nlen & 0xFFFFu)) return false;
        stored_left = len;
        mode = Mode::Stored;
        return true;
    }
    if (type == 1) {
        lit = fixed_tables().lit;
        dist = fixed_tables().dist;
    } else {
        if (!read_dynamic_codes(br, lit_dynamic, dist_dynamic)) return false;
        lit = lit_dynamic;
        dist = dist_dynamic;
    }
    mode = Mode::Codes;
    return true;
}

// Copies what is left of a stored block while there is room: first the whole bytes the bit
// buffer holds, then straight from the input. False when the input ends first.
bool InflateStream::State::stored(std::uint8_t*& out, std::uint8_t* out_end) {
    while (stored_left && out != out_end) {
        if (br.count) {
            if (br.count <= br.pad) return false;
            *out++ = static_cast<std::uint8_t>(br.take(8));
            --stored_left;
            continue;
        }
        // The buffer is empty: its look-ahead bits are the bytes about to be copied.
        br.buf = 0;
        br.next();
        if (br.in == br.end) return false;
        const std::size_t n = std::min({stored_left, static_cast<std::size_t>(out_end - out),
                                        static_cast<std::size_t>(br.end - br.in)});
        std::memcpy(out, br.in, n);
        out += n;
        br.in += n;
        stored_left -= n;
    }
    return true;
}

// The symbols of a Huffman block until its end, a fault, or the end of the room. A symbol
// that needs room when there is none is left unread; a match longer than the room left is
// copied as far as it goes and finished by the next call.
Step InflateStream::State::codes(const std::uint8_t* window, std::uint8_t*& out, std::uint8_t* out_end) {
    if (match_left) {
        const std::size_t n = std::min(match_left, static_cast<std::size_t>(out_end - out));
        copy_match_exact(out, match_distance, n);
        out += n;
        match_left -= n;
        if (match_left) return Step::MoreRoomNeeded;
    }
    for (;;) {
        const Step step = fast_symbols(br, lit, dist, window, out, out_end);
        if (step != Step::MoreRoomNeeded) return step;
        br.refill();
        const BitReader before_symbol = br;
        std::uint64_t before;
        std::uint32_t e = decode_symbol(br, lit, (1u << kLitRoot) - 1, before);
        unsigned kind = (e >> 8) & 0xFF;
        if (kind & kEob) return br.overrun() ? Step::Fault : Step::EndOfBlock;
        if (kind & kBad) return Step::Fault;
        if (out == out_end) {
            br = before_symbol;
            return Step::MoreRoomNeeded;
        }
        if (kind & kLit) {
            if (br.overrun()) return Step::Fault;
            *out++ = static_cast<std::uint8_t>(e >> 16);
            continue;
        }
        const std::size_t length = (e >> 16) + extra_of(e, before);
        e = decode_symbol(br, dist, (1u << kDistRoot) - 1, before);
        kind = (e >> 8) & 0xFF;
        if (kind & (kBad | kLit | kEob)) return Step::Fault;
        const std::size_t distance = (e >> 16) + extra_of(e, before);
        if (br.overrun()) return Step::Fault;
        if (distance > static_cast<std::size_t>(out - window)) return Step::Fault;
        const std::size_t room = static_cast<std::size_t>(out_end - out);
        if (length > room) {
            copy_match_exact(out, distance, room);
            out = out_end;
            match_left = length - room;
            match_distance = distance;
            return Step::MoreRoomNeeded;
        }
        copy_match_exact(out, distance, length);
        out += length;
    }
}

InflateStream::Status InflateStream::State::run(const std::uint8_t* window, std::uint8_t*& out,
                                                std::uint8_t* out_end) {
    for (;;) {
        switch (mode) {
            case Mode::ZlibHeader:
                // The two header bytes are skipped unchecked.
                br.refill();
                br.drop(16);
                if (br.overrun()) return fail();
                mode = Mode::BlockHeader;
                break;
            case Mode::BlockHeader:
                if (!block_header()) return fail();
                break;
            case Mode::Stored:
                if (!stored(out, out_end)) return fail();
                if (stored_left) return Status::Full;
                mode = last_block ? Mode::Done : Mode::BlockHeader;
                break;
            case Mode::Codes: {
                const Step step = codes(window, out, out_end);
                if (step == Step::Fault) return fail();
                if (step == Step::MoreRoomNeeded) return Status::Full;
                mode = last_block ? Mode::Done : Mode::BlockHeader;
                break;
            }
            case Mode::Done: return Status::End;
            case Mode::Failed: return Status::Fault;
        }
    }
}

InflateStream::InflateStream(std::span<const std::span<const std::uint8_t>> parts, bool zlib_header)
    : state_(std::make_unique<State>()) {
    BitReader& br = state_->br;
    br.next_part = parts.data();
    br.parts_end = parts.data() + parts.size();
    br.next();
    state_->mode = zlib_header ? State::Mode::ZlibHeader : State::Mode::BlockHeader;
}

InflateStream::~InflateStream() = default;

InflateStream::Status InflateStream::decode(const std::uint8_t* window, std::uint8_t*& out,
                                            std::uint8_t* out_end) {
    return state_->run(window, out, out_end);
}

namespace {

InflateResult inflate_whole(std::span<const std::uint8_t> input, bool zlib_header,
                            std::span<std::uint8_t> output) {
    const std::span<const std::uint8_t> parts[1] = {input};
    InflateStream stream(parts, zlib_header);
    std::uint8_t* const begin = output.data();
    std::uint8_t* const end = begin + output.size();
    std::uint8_t* out = begin;
    const bool ok = stream.decode(begin, out, end) == InflateStream::Status::End;
    // The eight-byte copies may have run up to 7 bytes past the last byte produced; those
    // bytes were 0 for callers that hand in a cleared buffer, and stay so.
    const std::size_t tail = static_cast<std::size_t>(end - out);
    if (tail) std::memset(out, 0, tail < 8 ? tail : 8);
    return InflateResult{ok, static_cast<std::size_t>(out - begin)};
}

}  // namespace

InflateResult inflate_raw(std::span<const std::uint8_t> input, std::span<std::uint8_t> output) {
    return inflate_whole(input, false, output);
}

InflateResult inflate_zlib(std::span<const std::uint8_t> input, std::span<std::uint8_t> output) {
    return inflate_whole(input, true, output);
}

}  // namespace pelisk
