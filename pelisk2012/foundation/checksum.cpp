/*
 * Computes CRC-32 and MD5 over bytes, with wrappers that first turn a UTF-8 text into Windows-1252
 * bytes. The CRC routines share one static table, so CRC32BuildTable must run before CRC32Update,
 * and the polynomial built last applies to every later update. MD5 keeps its state in an Md5
 * object that is fed by update and closed by finish.
 */
#include "pelisk2012/foundation/checksum.h"

#include <array>
#include <cstring>

#include "platform/base/text.h"

namespace pelisk {

namespace {

// The table starts as zeros and is of no use until CRC32BuildTable has filled it.
std::array<std::uint32_t, 256>& crc_table() {
    static std::array<std::uint32_t, 256> table{};
    return table;
}

// The span only points into the string, which must outlive it.
std::span<const std::uint8_t> bytes_of(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// MD5 as RFC 1321 defines it.
class Md5 {
public:
    void update(const std::uint8_t* data, std::size_t n) {
        // An empty span may carry a null pointer, which must not reach memcpy.
        if (n == 0) return;
        std::size_t index = static_cast<std::size_t>(count_ % 64);
        count_ += n;
        std::size_t i = 0;
        // With 10 bytes waiting and 200 arriving, 54 complete the buffer, two blocks are hashed
        // straight from the input, and the last 18 wait in the buffer.
        if (n >= 64 - index) {
            std::memcpy(buffer_ + index, data, 64 - index);
            transform(buffer_);
            for (i = 64 - index; i + 63 < n; i += 64) transform(data + i);
            index = 0;
        }
        std::memcpy(buffer_ + index, data + i, n - i);
    }
    // Call it once per object: the padding goes through update and changes the state.
    std::string finish() {
        // Taken before padding, because update also counts the padding bytes.
        std::uint64_t bits = count_ * 8;
        static const std::uint8_t pad[64] = {0x80};
        std::size_t index = static_cast<std::size_t>(count_ % 64);
        // Leaves exactly 8 bytes of a block for the length: 55 waiting bytes get 1 byte of
        // padding, 56 get 64 and spill into a second block.
        std::size_t pad_len = index < 56 ? 56 - index : 120 - index;
        update(pad, pad_len);
        std::uint8_t len[8];
        for (int k = 0; k < 8; ++k) len[k] = static_cast<std::uint8_t>(bits >> (8 * k));
        update(len, 8);
        static const char* hex = "0123456789abcdef";
        std::string out;
        for (std::uint32_t w : state_)
            for (int k = 0; k < 4; ++k) {
                auto b = static_cast<std::uint8_t>(w >> (8 * k));
                out += hex[b >> 4];
                out += hex[b & 15];
            }
        return out;
    }

private:
    // s must be from 1 to 31, since a shift by 32 is undefined; the table below stays within 4 to
    // 23.
    static std::uint32_t rotl(std::uint32_t x, int s) { return (x << s) | (x >> (32 - s)); }
    void transform(const std::uint8_t* block) {
        std::uint32_t x[16];
        for (int i = 0; i < 16; ++i)
            x[i] = std::uint32_t{block[i * 4]} | (std::uint32_t{block[i * 4 + 1]} << 8) |
                   (std::uint32_t{block[i * 4 + 2]} << 16) | (std::uint32_t{block[i * 4 + 3]} << 24);
        static const int s[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                  5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                  4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                  6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
        static const std::uint32_t k[64] = {
            0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
            0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
            0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
            0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
            0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
            0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
            0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
            0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
        std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
        for (int i = 0; i < 64; ++i) {
            std::uint32_t f;
            int g;
            // Each round of sixteen steps has its own mixing function and word order: steps 16, 32
            // and 48 start at words 1, 5 and 0.
            if (i < 16) {
                f = (b & c) | (~b & d);
                g = i;
            } else if (i < 32) {
                f = (b & d) | (c & ~d);
                g = (5 * i + 1) % 16;
            } else if (i < 48) {
                f = b ^ c ^ d;
                g = (3 * i + 5) % 16;
            } else {
                f = c ^ (b | ~d);
                g = (7 * i) % 16;
            }
            // The old d is saved because the shift of registers overwrites it, and b is updated
            // before a, whose old value it needs.
            std::uint32_t tmp = d;
            d = c;
            c = b;
            b = b + rotl(a + f + k[i] + x[g], s[i]);
            a = tmp;
        }
        // Adding to the state, not replacing it, chains each block to those before it.
        state_[0] += a;
        state_[1] += b;
        state_[2] += c;
        state_[3] += d;
    }

    std::uint32_t state_[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    std::uint64_t count_ = 0;
    std::uint8_t buffer_[64] = {};
};

}  // namespace

std::uint32_t CRC32BuildTable(std::uint32_t polynomial, std::uint32_t initial) {
    auto& table = crc_table();
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        // Entry 128 shifts seven times down to 1, and the eighth step leaves the polynomial
        // itself.
        for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ polynomial : c >> 1;
        table[n] = c;
    }
    // Handed back unchanged, as the register for the first CRC32Update.
    return initial;
}

std::uint32_t CRC32Update(std::span<const std::uint8_t> bytes, std::uint32_t reg) {
    const auto& table = crc_table();
    for (std::uint8_t b : bytes) reg = (reg >> 8) ^ table[(reg & 0xFF) ^ b];
    return reg;
}

// Values from 0x80000000 up come out negative: 0xCBF43926 becomes -873187034.
std::int32_t CRC32Finish(std::uint32_t reg) { return static_cast<std::int32_t>(~reg); }

std::int32_t crc32_of_text(std::string_view utf8) {
    // Kept in a local because bytes_of only views it.
    std::string bytes = vb::to_cp1252(utf8);
    std::uint32_t reg = CRC32BuildTable(0xEDB88320u, 0xFFFFFFFFu);
    reg = CRC32Update(bytes_of(bytes), reg);
    return CRC32Finish(reg);
}

std::string md5_hex(std::span<const std::uint8_t> bytes) {
    Md5 m;
    m.update(bytes.data(), bytes.size());
    return m.finish();
}

std::string MD5String(std::string_view utf8) {
    // The original stopped at 32,767 characters (a 16-bit count); any length is hashed here.
    std::string bytes = vb::to_cp1252(utf8);
    return md5_hex(bytes_of(bytes));
}

}  // namespace pelisk
