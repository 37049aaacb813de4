#include "pelisk2012/codecs/inflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "pelisk2012/codecs/png_reader_testing.h"

namespace pelisk {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Raw DEFLATE (no wrapper) by zlib with the given settings.
Bytes zlib_deflate_raw(const Bytes& data, int level, int strategy = Z_DEFAULT_STRATEGY) {
    return png_testing::zlib_compress(data, level, strategy, true);
}

// zlib's own raw inflate: true with the output when it reaches the stream's end.
bool zlib_inflate_raw(const Bytes& in, std::size_t capacity, Bytes& out) {
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK) return false;
    out.assign(capacity, 0);
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    int rc = inflate(&z, Z_FINISH);
    out.resize(z.total_out);
    inflateEnd(&z);
    return rc == Z_STREAM_END;
}

Bytes with_header(const Bytes& raw) {
    Bytes s = {0x78, 0x9C};
    s.insert(s.end(), raw.begin(), raw.end());
    return s;
}

Bytes sample_data(std::size_t n, unsigned seed) {
    Bytes d(n);
    std::uint32_t x = seed;
    for (std::size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        // Runs, repeats and noise, so every kind of symbol shows up.
        if ((x >> 20) % 4 == 0 && i >= 300) {
            d[i] = d[i - 1 - (x >> 8) % 300];
        } else if ((x >> 20) % 4 == 1 && i > 0) {
            d[i] = d[i - 1];
        } else {
            d[i] = static_cast<std::uint8_t>(x >> 16);
        }
    }
    return d;
}

TEST(Inflate, DecodesWhatZlibWritesAtEveryLevelAndStrategy) {
    const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
    for (std::size_t n : {0u, 1u, 2u, 100u, 5000u, 70000u, 300000u}) {
        Bytes data = sample_data(n, static_cast<unsigned>(n));
        for (int level = 0; level <= 9; ++level) {
            for (int strategy : strategies) {
                Bytes raw = zlib_deflate_raw(data, level, strategy);
                Bytes out(n, 0);
                InflateResult r = inflate_zlib(with_header(raw), out);
                ASSERT_TRUE(r.ok) << n << " level " << level << " strategy " << strategy;
                ASSERT_EQ(r.produced, n);
                ASSERT_EQ(out, data);
            }
        }
    }
}

TEST(Inflate, EveryTruncationFails) {
    Bytes data = sample_data(3000, 5);
    for (int strategy : {Z_DEFAULT_STRATEGY, Z_FIXED}) {
        for (int level : {0, 6}) {
            Bytes raw = zlib_deflate_raw(data, level, strategy);
            for (std::size_t cut = 0; cut < raw.size(); ++cut) {
                Bytes part(raw.begin(), raw.begin() + cut);
                Bytes out(data.size(), 0);
                EXPECT_FALSE(inflate_raw(part, out).ok) << cut << " of " << raw.size();
            }
        }
    }
}

TEST(Inflate, AgreesWithZlibOnEveryDamagedStream) {
    // Damaged streams of every block kind: where zlib reaches the end, ours gives the same
    // bytes; where zlib refuses, ours refuses too. Never out of bounds (the sanitizer builds
    // watch that).
    Bytes data = sample_data(4000, 11);
    const Bytes streams[] = {zlib_deflate_raw(data, 6), zlib_deflate_raw(data, 6, Z_FIXED),
                             zlib_deflate_raw(data, 1, Z_HUFFMAN_ONLY), zlib_deflate_raw(data, 0)};
    std::uint32_t x = 1;
    int accepted = 0, refused = 0;
    for (const Bytes& raw : streams) {
        for (int trial = 0; trial < 4000; ++trial) {
            Bytes bad = raw;
            for (int k = 0; k < 1 + trial % 3; ++k) {
                x = x * 1664525u + 1013904223u;
                bad[(x >> 8) % bad.size()] ^= static_cast<std::uint8_t>(1u << ((x >> 4) % 8));
            }
            Bytes expected;
            const bool zlib_ok = zlib_inflate_raw(bad, data.size() + 64, expected);
            Bytes out(data.size() + 64, 0);
            const InflateResult r = inflate_raw(bad, out);
            ASSERT_EQ(r.ok, zlib_ok) << "stream " << (&raw - streams) << " trial " << trial;
            if (!zlib_ok) {
                ++refused;
                continue;
            }
            ++accepted;
            ASSERT_EQ(r.produced, expected.size());
            ASSERT_TRUE(std::equal(expected.begin(), expected.end(), out.begin()));
        }
    }
    EXPECT_GT(accepted, 0);
    EXPECT_GT(refused, 0);

    // Short random streams reach the rare codes (286, 287, distance 30 and 31, lengths
    // declared for them) far more often than flipped bits in a real stream do.
    std::mt19937 random(1);
    accepted = refused = 0;
    for (int trial = 0; trial < 300000; ++trial) {
        Bytes stream(1 + random() % 12);
        for (auto& b : stream) b = static_cast<std::uint8_t>(random());
        Bytes expected;
        const bool zlib_ok = zlib_inflate_raw(stream, 4096, expected);
        Bytes out(4096, 0);
        const InflateResult r = inflate_raw(stream, out);
        ASSERT_EQ(r.ok, zlib_ok) << "random stream " << trial;
        if (!zlib_ok) {
            ++refused;
            continue;
        }
        ++accepted;
        ASSERT_EQ(r.produced, expected.size());
        ASSERT_TRUE(std::equal(expected.begin(), expected.end(), out.begin()));
    }
    EXPECT_GT(accepted, 0);
    EXPECT_GT(refused, 0);
}

// Writes DEFLATE bits, lowest first.
class BitWriter {
public:
    void bits(unsigned value, unsigned n) {
        for (unsigned i = 0; i < n; ++i) put((value >> i) & 1);
    }
    // A Huffman code: its bits from the most significant one.
    void code(unsigned value, unsigned n) {
        for (unsigned i = n; i-- > 0;) put((value >> i) & 1);
    }
    Bytes done() { return bytes_; }

private:
    void put(unsigned bit) {
        if (count_ % 8 == 0) bytes_.push_back(0);
        bytes_.back() |= static_cast<std::uint8_t>(bit << (count_ % 8));
        ++count_;
    }
    Bytes bytes_;
    unsigned count_ = 0;
};

// Canonical codes for a list of lengths.
std::vector<unsigned> canonical(const std::vector<unsigned>& lengths) {
    unsigned count[16] = {};
    for (unsigned l : lengths) count[l]++;
    count[0] = 0;
    unsigned next[16] = {};
    unsigned code = 0;
    for (unsigned b = 1; b < 16; ++b) {
        code = (code + count[b - 1]) << 1;
        next[b] = code;
    }
    std::vector<unsigned> codes(lengths.size());
    for (std::size_t s = 0; s < lengths.size(); ++s) {
        if (lengths[s]) codes[s] = next[lengths[s]]++;
    }
    return codes;
}

// Writes a dynamic block header for the literal/length and distance lengths. The
// code-length code gives lengths 0-15 four bits each (a complete code).
void dynamic_header(BitWriter& w, bool final_block, const std::vector<unsigned>& lit,
                    const std::vector<unsigned>& dist) {
    w.bits(final_block, 1);
    w.bits(2, 2);
    w.bits(static_cast<unsigned>(lit.size() - 257), 5);
    w.bits(static_cast<unsigned>(dist.size() - 1), 5);
    w.bits(19 - 4, 4);
    const unsigned order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    std::vector<unsigned> cl(19, 0);
    for (unsigned s = 0; s < 16; ++s) cl[s] = 4;
    for (unsigned i = 0; i < 19; ++i) w.bits(cl[order[i]], 3);
    std::vector<unsigned> cl_codes = canonical(cl);
    for (unsigned l : lit) w.code(cl_codes[l], 4);
    for (unsigned l : dist) w.code(cl_codes[l], 4);
}

Bytes inflate_all(const Bytes& raw, std::size_t capacity, bool& ok) {
    Bytes out(capacity, 0);
    InflateResult r = inflate_raw(raw, out);
    ok = r.ok;
    out.resize(r.produced);
    return out;
}

TEST(Inflate, SingleOneBitDistanceCodeIsAccepted) {
    // Literals 'a', 'b', end of block and length symbol 257, two bits each; one distance
    // code of one bit: incomplete, and allowed by RFC 1951.
    std::vector<unsigned> lit(258, 0);
    lit['a'] = lit['b'] = lit[256] = lit[257] = 2;
    std::vector<unsigned> dist = {1};
    std::vector<unsigned> lc = canonical(lit);
    BitWriter w;
    dynamic_header(w, true, lit, dist);
    w.code(lc['a'], 2);
    w.code(lc[257], 2);  // length 3
    w.code(0, 1);        // distance 1
    w.code(lc['b'], 2);
    w.code(lc[256], 2);
    bool ok = false;
    Bytes out = inflate_all(w.done(), 10, ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(std::string(out.begin(), out.end()), "aaaab");
    Bytes check;
    EXPECT_TRUE(zlib_inflate_raw(w.done(), 10, check));
}

TEST(Inflate, BlockWithoutDistanceCodesIsAccepted) {
    std::vector<unsigned> lit(257, 0);
    lit['a'] = 1;
    lit['b'] = lit[256] = 2;
    std::vector<unsigned> lc = canonical(lit);
    BitWriter w;
    dynamic_header(w, true, lit, {0});
    w.code(lc['a'], 1);
    w.code(lc['b'], 2);
    w.code(lc[256], 2);
    bool ok = false;
    Bytes out = inflate_all(w.done(), 10, ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(std::string(out.begin(), out.end()), "ab");
}

TEST(Inflate, BadCodesFail) {
    struct Case {
        const char* name;
        std::vector<unsigned> lit;
        std::vector<unsigned> dist;
    };
    std::vector<unsigned> over(257, 0);
    over['a'] = over['b'] = over['c'] = over[256] = 1;
    std::vector<unsigned> incomplete(257, 0);
    incomplete['a'] = incomplete[256] = 2;
    std::vector<unsigned> no_end(257, 0);
    no_end['a'] = no_end['b'] = 1;
    std::vector<unsigned> fine(257, 0);
    fine['a'] = fine[256] = 1;
    const Case cases[] = {
        {"over-subscribed literals", over, {1}},
        {"incomplete literals", incomplete, {1}},
        {"no end-of-block code", no_end, {1}},
        {"over-subscribed distances", fine, {1, 1, 1}},
        {"incomplete distances of two codes", fine, {2, 2}},
    };
    for (const Case& c : cases) {
        BitWriter w;
        dynamic_header(w, true, c.lit, c.dist);
        w.bits(0, 16);
        bool ok = true;
        inflate_all(w.done(), 10, ok);
        EXPECT_FALSE(ok) << c.name;
    }
}

TEST(Inflate, RepeatRules) {
    // Code 16 first, and a repeat past HLIT + HDIST, both fail.
    for (int variant = 0; variant < 2; ++variant) {
        BitWriter w;
        w.bits(1, 1);
        w.bits(2, 2);
        w.bits(0, 5);   // HLIT 257
        w.bits(0, 5);   // HDIST 1
        w.bits(15, 4);  // HCLEN 19
        const unsigned order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
        // Code-length code: 16, 17, 18 and 0 with two bits each.
        for (unsigned i = 0; i < 19; ++i) {
            unsigned s = order[i];
            w.bits(s == 16 || s == 17 || s == 18 || s == 0 ? 2 : 0, 3);
        }
        // Canonical: 0 -> 00, 16 -> 01, 17 -> 10, 18 -> 11.
        if (variant == 0) {
            w.code(1, 2);  // 16 with nothing before it
            w.bits(0, 2);
        } else {
            for (int k = 0; k < 2; ++k) {
                w.code(3, 2);  // 18: 138 zeros
                w.bits(127, 7);
            }
            w.code(2, 2);  // 17: 3 + 7 = 10 zeros; 276 + 10 > 258
            w.bits(7, 3);
        }
        w.bits(0, 16);
        bool ok = true;
        inflate_all(w.done(), 10, ok);
        EXPECT_FALSE(ok) << variant;
    }
}

TEST(Inflate, StoredBlocks) {
    Bytes one = {0x01, 0x03, 0x00, 0xFC, 0xFF, 'x', 'y', 'z'};
    bool ok = false;
    Bytes out = inflate_all(one, 3, ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(std::string(out.begin(), out.end()), "xyz");
    Bytes bad_nlen = {0x01, 0x03, 0x00, 0xFC, 0xFE, 'x', 'y', 'z'};
    inflate_all(bad_nlen, 3, ok);
    EXPECT_FALSE(ok);
    Bytes past_input = {0x01, 0x05, 0x00, 0xFA, 0xFF, 'x', 'y', 'z'};
    inflate_all(past_input, 10, ok);
    EXPECT_FALSE(ok);
    inflate_all(one, 2, ok);  // past the output
    EXPECT_FALSE(ok);
}

TEST(Inflate, FixedAndDynamicBlocksInOneStream) {
    Bytes a = sample_data(2000, 1), b = sample_data(2000, 2);
    z_stream z{};
    ASSERT_EQ(deflateInit2(&z, 6, Z_DEFLATED, -15, 9, Z_FIXED), Z_OK);
    Bytes raw(10000);
    z.next_out = raw.data();
    z.avail_out = static_cast<uInt>(raw.size());
    z.next_in = a.data();
    z.avail_in = static_cast<uInt>(a.size());
    ASSERT_EQ(deflate(&z, Z_FULL_FLUSH), Z_OK);
    ASSERT_EQ(deflateParams(&z, 6, Z_DEFAULT_STRATEGY), Z_OK);
    z.next_in = b.data();
    z.avail_in = static_cast<uInt>(b.size());
    ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    raw.resize(z.total_out);
    deflateEnd(&z);
    bool ok = false;
    Bytes out = inflate_all(raw, 4000, ok);
    EXPECT_TRUE(ok);
    Bytes both = a;
    both.insert(both.end(), b.begin(), b.end());
    EXPECT_EQ(out, both);
}

TEST(Inflate, LongestMatchAndRunOfOne) {
    // 'q' then symbol 285 (length 258) at distance 1, in a fixed block.
    BitWriter w;
    w.bits(1, 1);
    w.bits(1, 2);
    w.code(0x30 + 'q', 8);
    w.code(0xC5, 8);  // 285: codes 280-287 are 8 bits from 0xC0
    w.code(0, 5);     // distance code 0: distance 1
    w.code(0, 7);     // end of block
    bool ok = false;
    Bytes out = inflate_all(w.done(), 259, ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(out, Bytes(259, 'q'));
}

TEST(Inflate, ShortDistancesRepeatTheirPattern) {
    // Runs of pixels 2 to 7 bytes wide (the matches pictures are made of), of every length
    // from 1 to 300, between stretches of noise: each pattern copy goes 8 bytes at a time
    // from a whole number of patterns back.
    for (std::size_t period = 2; period <= 7; ++period) {
        Bytes data;
        std::uint32_t x = static_cast<std::uint32_t>(period);
        for (std::size_t run = 1; run <= 300; ++run) {
            for (std::size_t k = 0; k < period; ++k) {
                x = x * 1103515245u + 12345u;
                data.push_back(static_cast<std::uint8_t>(x >> 16));
            }
            for (std::size_t k = 0; k < run; ++k) {
                const std::uint8_t repeated = data[data.size() - period];
                data.push_back(repeated);
            }
        }
        for (int level : {1, 9}) {
            Bytes out(data.size() + 3, 0xEE);
            InflateResult r = inflate_zlib(with_header(zlib_deflate_raw(data, level)), out);
            ASSERT_TRUE(r.ok) << period;
            ASSERT_EQ(r.produced, data.size());
            EXPECT_EQ(Bytes(out.begin(), out.begin() + std::ptrdiff_t(data.size())), data) << period << " level " << level;
            EXPECT_EQ(Bytes(out.end() - 3, out.end()), Bytes(3, 0)) << "the bytes past the end are cleared";
        }
    }
}

TEST(Inflate, OutputLimits) {
    Bytes data = sample_data(1000, 3);
    Bytes stream = with_header(zlib_deflate_raw(data, 6));
    Bytes small(999, 0);
    EXPECT_FALSE(inflate_zlib(stream, small).ok);
    Bytes large(1100, 0);
    InflateResult r = inflate_zlib(stream, large);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.produced, 1000u);
    EXPECT_TRUE(std::all_of(large.begin() + 1000, large.end(), [](std::uint8_t b) { return b == 0; }));
}

TEST(Inflate, HeaderAndChecksumAreNotRead) {
    Bytes data = sample_data(500, 9);
    Bytes stream = {0x00, 0x00};
    Bytes raw = zlib_deflate_raw(data, 6);
    stream.insert(stream.end(), raw.begin(), raw.end());
    stream.insert(stream.end(), {0xDE, 0xAD, 0xBE, 0xEF});
    Bytes out(500, 0);
    EXPECT_TRUE(inflate_zlib(stream, out).ok);
    EXPECT_EQ(out, data);
    EXPECT_FALSE(inflate_zlib(Bytes{0x78}, out).ok);
}

TEST(Inflate, SymbolsWithoutMeaningAreRefusedAsZlibRefusesThem) {
    struct Case {
        const char* name;
        Bytes stream;
    };
    std::vector<Case> cases;
    // Fixed blocks: 'q' 'q' 'q', then the symbol under test, a distance of 1, end of block.
    for (unsigned symbol : {286u, 287u}) {
        BitWriter w;
        w.bits(1, 1);
        w.bits(1, 2);
        for (int k = 0; k < 3; ++k) w.code(0x30 + 'q', 8);
        w.code(0xC0 + (symbol - 280), 8);  // 280-287: 8 bits from 0xC0
        w.code(0, 5);
        w.code(0, 7);
        cases.push_back({symbol == 286 ? "fixed 286" : "fixed 287", w.done()});
    }
    for (unsigned distance_code : {30u, 31u}) {
        BitWriter w;
        w.bits(1, 1);
        w.bits(1, 2);
        for (int k = 0; k < 3; ++k) w.code(0x30 + 'q', 8);
        w.code(0x01, 7);  // 257: length 3
        w.code(distance_code, 5);
        w.bits(0, 14);
        w.code(0, 7);
        cases.push_back({distance_code == 30 ? "fixed distance 30" : "fixed distance 31", w.done()});
    }
    // Dynamic blocks declaring 287 or 288 literal/length codes, or 31 or 32 distance codes,
    // that use only meaningful ones.
    for (int variant = 0; variant < 4; ++variant) {
        std::vector<unsigned> lit(variant < 2 ? 287 + variant : 257, 0);
        lit['a'] = 1;
        lit[256] = 1;
        std::vector<unsigned> dist(variant < 2 ? 1 : 31 + (variant - 2), 0);
        dist[0] = 1;
        std::vector<unsigned> lc = canonical(lit);
        BitWriter w;
        dynamic_header(w, true, lit, dist);
        w.code(lc['a'], 1);
        w.code(lc[256], 1);
        static const char* names[] = {"HLIT 287", "HLIT 288", "HDIST 31", "HDIST 32"};
        cases.push_back({names[variant], w.done()});
    }
    for (const Case& c : cases) {
        Bytes check;
        EXPECT_FALSE(zlib_inflate_raw(c.stream, 64, check)) << c.name;
        bool ok = true;
        inflate_all(c.stream, 64, ok);
        EXPECT_FALSE(ok) << c.name;
    }
}

TEST(Inflate, DistanceBeforeTheStartAndBadBlockType) {
    BitWriter far;
    far.bits(1, 1);
    far.bits(1, 2);
    far.code(0x30 + 'q', 8);
    far.code(0x01, 7);  // 257: length 3
    far.code(1, 5);     // distance 2, one byte produced so far
    far.code(0, 7);
    bool ok = true;
    inflate_all(far.done(), 10, ok);
    EXPECT_FALSE(ok);
    inflate_all(Bytes{0x07, 0, 0, 0}, 10, ok);  // BTYPE 3
    EXPECT_FALSE(ok);
}

// ---- A stretch at a time ------------------------------------------------------------------

// The stream decoded as the PNG reader decodes it: its input cut into parts of `part` bytes,
// its output made `stretch` bytes at a time behind a window of the last 32 KB, which slides
// down when the room is used. `ok` when the stream ends within `capacity` bytes.
Bytes inflate_in_pieces(const Bytes& raw, std::size_t part, std::size_t stretch, std::size_t capacity,
                        bool& ok) {
    std::vector<std::span<const std::uint8_t>> parts;
    for (std::size_t i = 0; i < raw.size(); i += part) parts.emplace_back(raw.data() + i, std::min(part, raw.size() - i));
    InflateStream stream(parts, false);
    constexpr std::size_t kWindow = 32768;
    Bytes buffer(kWindow + stretch), out;
    std::uint8_t* at = buffer.data();
    std::uint8_t* const end = buffer.data() + buffer.size();
    for (;;) {
        if (at == end) {
            // A stretch shorter than the window slides the window onto itself.
            std::memmove(buffer.data(), end - kWindow, kWindow);
            at = buffer.data() + kWindow;
        }
        std::uint8_t* const from = at;
        const InflateStream::Status status = stream.decode(buffer.data(), at, end);
        out.insert(out.end(), from, at);
        if (status != InflateStream::Status::Full || out.size() > capacity) {
            ok = status == InflateStream::Status::End && out.size() <= capacity;
            return out;
        }
        if (at != end) {
            ADD_FAILURE() << "Full with room left";
            ok = false;
            return out;
        }
    }
}

// Noise whose second half repeats the first from 32,500 bytes back (the farthest zlib looks).
Bytes far_repeats(std::size_t n) {
    Bytes d = sample_data(n, 77);
    for (std::size_t i = 32500; i < n; ++i)
        if (i % 1000 != 0) d[i] = d[i - 32500];
    return d;
}

// Whatever the whole-buffer inflate makes of a stream, whole or damaged, the stream in pieces
// makes the same: each cut of the input and of the output, the window sliding under matches.
TEST(InflateStream, PiecesGiveTheWholeBuffersResult) {
    struct Sample {
        Bytes data;
        std::vector<std::size_t> stretches;
    };
    const Sample samples[] = {
        {Bytes{}, {1, 300}},
        {sample_data(1, 1), {1, 300}},
        {sample_data(5000, 2), {1, 7, 300, 65536}},
        {far_repeats(90000), {300, 65536}},
    };
    const std::pair<int, int> settings[] = {{0, Z_DEFAULT_STRATEGY}, {1, Z_HUFFMAN_ONLY}, {6, Z_DEFAULT_STRATEGY},
                                            {9, Z_DEFAULT_STRATEGY}, {6, Z_FIXED}, {6, Z_RLE}};
    std::uint32_t x = 5;
    for (const Sample& sample : samples) {
        for (const auto& [level, strategy] : settings) {
            const Bytes raw = zlib_deflate_raw(sample.data, level, strategy);
            std::vector<Bytes> streams = {raw};
            // Damaged copies: a flipped bit, and the stream cut short.
            for (int k = 0; k < 6; ++k) {
                Bytes bad = raw;
                x = x * 1664525u + 1013904223u;
                bad[(x >> 8) % bad.size()] ^= static_cast<std::uint8_t>(1u << ((x >> 4) % 8));
                streams.push_back(bad);
                streams.emplace_back(raw.begin(), raw.begin() + std::ptrdiff_t((x >> 12) % raw.size()));
            }
            for (const Bytes& stream : streams) {
                const std::size_t capacity = sample.data.size();
                Bytes whole(capacity, 0);
                const InflateResult expected = inflate_raw(stream, whole);
                for (std::size_t part : {std::size_t{1}, std::size_t{7}, std::size_t{4096}, stream.size() + 1}) {
                    for (std::size_t stretch : sample.stretches) {
                        SCOPED_TRACE(testing::Message() << sample.data.size() << " bytes, level " << level << " strategy "
                                                        << strategy << ", stream " << (&stream - streams.data())
                                                        << ", parts of " << part << ", stretch " << stretch);
                        bool ok = false;
                        const Bytes out = inflate_in_pieces(stream, part, stretch, capacity, ok);
                        ASSERT_EQ(ok, expected.ok);
                        if (ok) {
                            ASSERT_EQ(out, Bytes(whole.begin(), whole.begin() + std::ptrdiff_t(expected.produced)));
                        }
                    }
                }
            }
        }
    }
}

TEST(InflateStream, MatchReachingTheFarEndOfTheWindow) {
    // 32,768 stored bytes, then a fixed block copying 258 of them from 32,768 back: the
    // window must hold the whole 32 KB after every slide.
    const Bytes noise = sample_data(32768, 4);
    Bytes raw = {0x00, 0x00, 0x80, 0xFF, 0x7F};  // stored, not final, 32,768 bytes
    raw.insert(raw.end(), noise.begin(), noise.end());
    BitWriter w;
    w.bits(1, 1);
    w.bits(1, 2);
    w.code(0xC5, 8);            // 285: length 258
    w.code(29, 5);              // distance code 29: 24,577 and 13 extra bits
    w.bits(32768 - 24577, 13);
    w.code(0, 7);
    const Bytes fixed = w.done();
    raw.insert(raw.end(), fixed.begin(), fixed.end());
    Bytes expected = noise;
    expected.insert(expected.end(), noise.begin(), noise.begin() + 258);
    for (std::size_t stretch : {1u, 100u, 258u, 40000u}) {
        bool ok = false;
        EXPECT_EQ(inflate_in_pieces(raw, 5, stretch, expected.size(), ok), expected) << stretch;
        EXPECT_TRUE(ok) << stretch;
    }
}

TEST(InflateStream, StopsAtTheEndOfTheRoomAndAnswersEndOnlyWhenTheStreamEnds) {
    const Bytes data = sample_data(3000, 8);
    const Bytes raw = zlib_deflate_raw(data, 6);
    const std::span<const std::uint8_t> parts[] = {raw};
    Bytes out(data.size());
    {
        // Room for all of it: the block's end needs none, so the stream is read to its end.
        InflateStream stream(parts, false);
        std::uint8_t* at = out.data();
        EXPECT_EQ(stream.decode(out.data(), at, out.data() + out.size()), InflateStream::Status::End);
        EXPECT_EQ(at, out.data() + out.size());
        EXPECT_EQ(out, data);
        EXPECT_EQ(stream.decode(out.data(), at, at), InflateStream::Status::End);
    }
    {
        // One byte short: Full, and with no more room Full again, nothing written.
        InflateStream stream(parts, false);
        std::uint8_t* at = out.data();
        EXPECT_EQ(stream.decode(out.data(), at, out.data() + out.size() - 1), InflateStream::Status::Full);
        std::uint8_t* const stop = at;
        EXPECT_EQ(stream.decode(out.data(), at, at), InflateStream::Status::Full);
        EXPECT_EQ(at, stop);
        EXPECT_EQ(stream.decode(out.data(), at, out.data() + out.size()), InflateStream::Status::End);
        EXPECT_EQ(out, data);
    }
}

}  // namespace
}  // namespace pelisk
