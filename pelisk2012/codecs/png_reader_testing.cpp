/*
 * Generates PNG files from a numeric description and reads them back through libpng, so that a
 * test has both an input file and an expected picture. make_rows produces the packed samples from
 * a seeded generator; make_png calls it, hands the rows to libpng and takes the default
 * transparency key from the same rows. libpng_decode and libpng_decode_rgba share one reading
 * routine and differ in the pixel layout they give. The remaining helpers put a file together from
 * raw bytes, without checking that it is valid, or walk an existing file chunk by chunk.
 */
#include "pelisk2012/codecs/png_reader_testing.h"

#include <png.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <stdexcept>

namespace pelisk::png_testing {
namespace {

// A linear congruential generator whose state wraps modulo 2^32 by unsigned arithmetic. Its low
// bits repeat with a short period, so next() drops eight of them; the 24 left still cover the
// 65536 values of a 16-bit sample.
struct Lcg {
    std::uint32_t state;
    std::uint32_t next() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
};

int channels_of(int colour_type) {
    switch (colour_type) {
        case 2: return 3;
        case 4: return 2;
        case 6: return 4;
        default: return 1;
    }
}

// One sample value in 0 .. max for channel c of pixel (x, y).
unsigned sample_at(const PngShape& s, Lcg& rng, int x, int y, int c, unsigned max) {
    // One generator serves the whole picture, so the order of the calls decides the values. Noise
    // and Photo draw one number a sample; Sheet draws none and does not depend on the seed.
    switch (s.content) {
        case Content::Noise: return rng.next() % (max + 1);
        case Content::Photo: {
            double v = 0.5 + 0.25 * std::sin(x * 0.031 + c * 1.7) + 0.2 * std::cos(y * 0.023 + c);
            v += ((rng.next() % 9) - 4) / 255.0;
            if (v < 0) v = 0;
            if (v > 1) v = 1;
            return static_cast<unsigned>(v * max + 0.5);
        }
        case Content::Sheet: {
            const int cell = 32;
            int cx = x % cell, cy = y % cell;
            // Cells are 32 pixels square: positions 0 to 2 and 29 to 31 are margin, which leaves a
            // block of 26 pixels from 3 to 28.
            bool margin = cx < 3 || cy < 3 || cx > cell - 4 || cy > cell - 4;
            bool alpha_channel = (s.colour_type == 4 && c == 1) || (s.colour_type == 6 && c == 3);
            unsigned id = static_cast<unsigned>((x / cell) * 7 + (y / cell) * 13 + c * 5);
            if (alpha_channel) {
                if (margin) return 0;
                bool edge = cx == 3 || cy == 3 || cx == cell - 4 || cy == cell - 4;
                return edge ? max / 2 : max;
            }
            if (margin) return 0;
            return (id * 37u + static_cast<unsigned>(cx / 8)) % (max + 1);
        }
    }
    return 0;
}

}  // namespace

std::vector<std::uint8_t> make_rows(const PngShape& s) {
    const int channels = channels_of(s.colour_type);
    const int bits = channels * s.bit_depth;
    const std::size_t row_bytes = (static_cast<std::size_t>(s.width) * bits + 7) / 8;
    std::vector<std::uint8_t> rows(row_bytes * s.height, 0);
    unsigned max = (1u << s.bit_depth) - 1;
    if (s.colour_type == 3) {
        // Indices stop at the last palette entry, not at the largest value the depth can hold: 10
        // entries at 8 bits give a max of 9. make_png derives the same count for PLTE, and the two
        // must agree or pixels would point past the palette.
        unsigned entries = s.palette_entries ? s.palette_entries : (1u << s.bit_depth);
        max = entries - 1;
    }
    Lcg rng{s.seed * 2654435761u + 7};
    for (int y = 0; y < s.height; ++y) {
        std::uint8_t* row = rows.data() + row_bytes * y;
        std::size_t bit = 0;
        for (int x = 0; x < s.width; ++x) {
            for (int c = 0; c < channels; ++c) {
                unsigned v = sample_at(s, rng, x, y, c, max);
                if (s.bit_depth == 16) {
                    row[bit / 8] = static_cast<std::uint8_t>(v >> 8);
                    row[bit / 8 + 1] = static_cast<std::uint8_t>(v);
                } else if (s.bit_depth == 8) {
                    row[bit / 8] = static_cast<std::uint8_t>(v);
                } else {
                    // Samples under 8 bits fill a byte from its high end: at depth 2 the second
                    // pixel starts at bit 2, so the shift is 8 - 2 - 2 = 4. The OR relies on the
                    // zeroes the buffer was created with.
                    unsigned shift = 8 - s.bit_depth - (bit % 8);
                    row[bit / 8] |= static_cast<std::uint8_t>(v << shift);
                }
                bit += s.bit_depth;
            }
        }
    }
    return rows;
}

std::vector<std::uint8_t> make_png(const PngShape& s) {
    std::vector<std::uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("libpng could not write the fixture");
    }
    // libpng delivers the file in pieces, which are appended to out through the io pointer. The
    // empty flush function is needed: given a null one, libpng falls back to its default, which
    // treats the pointer as a FILE.
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            auto* v = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(p));
            v->insert(v->end(), data, data + n);
        },
        [](png_structp) {});
    png_set_IHDR(png, info, s.width, s.height, s.bit_depth, s.colour_type,
                 s.interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, s.level);
    if (s.filter >= 0) {
        // Indexed by PNG's filter type number, so s.filter must not exceed 4.
        static const int masks[5] = {PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_FILTER_UP, PNG_FILTER_AVG,
                                     PNG_FILTER_PAETH};
        png_set_filter(png, 0, masks[s.filter]);
    }
    const std::vector<std::uint8_t> rows = make_rows(s);
    const std::size_t row_bytes = rows.size() / s.height;
    std::vector<png_color> palette;
    std::vector<png_byte> alphas;
    if (s.colour_type == 3) {
        unsigned entries = s.palette_entries ? s.palette_entries : (1u << s.bit_depth);
        Lcg rng{s.seed + 99};
        for (unsigned i = 0; i < entries; ++i) {
            palette.push_back(png_color{static_cast<png_byte>(rng.next()), static_cast<png_byte>(rng.next()),
                                        static_cast<png_byte>(rng.next())});
        }
        png_set_PLTE(png, info, palette.data(), static_cast<int>(entries));
        if (s.trns) {
            alphas = s.palette_alpha;
            if (alphas.empty()) {
                for (unsigned i = 0; i < entries; ++i) alphas.push_back(i % 3 == 0 ? 0 : i % 3 == 1 ? 128 : 255);
            }
            png_set_tRNS(png, info, alphas.data(), static_cast<int>(alphas.size()), nullptr);
        }
    } else if (s.trns && (s.colour_type == 0 || s.colour_type == 2)) {
        png_color_16 key{};
        // Reads channel c of the top left pixel. Below 8 bits there is one channel, in the high
        // bits of the first byte: at depth 2 the byte 0x90 gives 0x90 >> 6 = 2.
        auto first_sample = [&](int c) -> std::uint16_t {
            const std::uint8_t* r = rows.data();
            if (s.bit_depth == 16) return static_cast<std::uint16_t>((r[2 * c] << 8) | r[2 * c + 1]);
            if (s.bit_depth == 8) return r[c];
            return static_cast<std::uint16_t>(r[0] >> (8 - s.bit_depth));
        };
        if (s.colour_type == 0) {
            key.gray = s.key_grey ? *s.key_grey : first_sample(0);
        } else {
            key.red = s.key_red ? *s.key_red : first_sample(0);
            key.green = s.key_green ? *s.key_green : first_sample(1);
            key.blue = s.key_blue ? *s.key_blue : first_sample(2);
        }
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    png_write_info(png, info);
    std::vector<png_bytep> pointers(s.height);
    for (int y = 0; y < s.height; ++y) {
        pointers[y] = const_cast<png_bytep>(rows.data() + row_bytes * y);
    }
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

namespace {

struct ReadSource {
    const std::vector<std::uint8_t>* data;
    std::size_t pos;
};

// Decodes to 8-bit RGBA, top row first. The outputs may already be changed when it answers false:
// the size is stored once the header is read, and rgba is sized before the pixels arrive.
bool libpng_read(const std::vector<std::uint8_t>& file, int& width, int& height,
                 std::vector<std::uint8_t>& rgba) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr,
                                             [](png_structp, png_const_charp) {});
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    ReadSource src{&file, 0};
    png_set_read_fn(png, &src, [](png_structp p, png_bytep out, png_size_t n) {
        auto* s = static_cast<ReadSource*>(png_get_io_ptr(p));
        // libpng expects exactly n bytes and the callback cannot report fewer, so a file cut short
        // has to leave through png_error, which does not return.
        if (s->data->size() - s->pos < n) png_error(p, "read past end");
        std::memcpy(out, s->data->data() + s->pos, n);
        s->pos += n;
    });
    png_read_info(png, info);
    // These calls bring each colour type to four 8-bit samples and must precede
    // png_read_update_info, which works out the row size from them. The 0xFF filler is added where
    // the expansion produced no alpha.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    width = static_cast<int>(png_get_image_width(png, info));
    height = static_cast<int>(png_get_image_height(png, info));
    if (png_get_rowbytes(png, info) != static_cast<std::size_t>(width) * 4) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    rgba.assign(static_cast<std::size_t>(width) * height * 4, 0);
    std::vector<png_bytep> pointers(height);
    for (int y = 0; y < height; ++y) pointers[y] = rgba.data() + static_cast<std::size_t>(width) * 4 * y;
    png_read_image(png, pointers.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

}  // namespace

bool libpng_decode_rgba(const std::vector<std::uint8_t>& png, std::vector<std::uint8_t>& rgba) {
    int w = 0, h = 0;
    return libpng_read(png, w, h, rgba);
}

bool libpng_decode(const std::vector<std::uint8_t>& png, int& width, int& height,
                   std::vector<std::uint8_t>& bgra) {
    std::vector<std::uint8_t> rgba;
    if (!libpng_read(png, width, height, rgba)) return false;
    // The zeroes are already the premultiplied form of a fully transparent pixel; the loop skips
    // those pixels, whatever colour they carry.
    bgra.assign(rgba.size(), 0);
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* s = rgba.data() + stride * y;
        std::uint8_t* d = bgra.data() + stride * (height - 1 - y);
        for (int x = 0; x < width; ++x, s += 4, d += 4) {
            unsigned a = s[3];
            if (a == 0) continue;
            // The division cuts and does not round: 200 at alpha 128 is 25600 / 255, stored as
            // 100.
            d[0] = static_cast<std::uint8_t>(s[2] * a / 255);
            d[1] = static_cast<std::uint8_t>(s[1] * a / 255);
            d[2] = static_cast<std::uint8_t>(s[0] * a / 255);
            d[3] = static_cast<std::uint8_t>(a);
        }
    }
    return true;
}

std::vector<std::uint8_t> signature() { return {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A}; }

std::vector<std::uint8_t> chunk(const std::string& type, const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> c;
    std::uint32_t n = static_cast<std::uint32_t>(data.size());
    c.push_back(n >> 24);
    c.push_back(n >> 16);
    c.push_back(n >> 8);
    c.push_back(n);
    c.insert(c.end(), type.begin(), type.end());
    c.insert(c.end(), data.begin(), data.end());
    uLong crc = ::crc32(0, c.data() + 4, static_cast<uInt>(c.size() - 4));
    c.push_back(static_cast<std::uint8_t>(crc >> 24));
    c.push_back(static_cast<std::uint8_t>(crc >> 16));
    c.push_back(static_cast<std::uint8_t>(crc >> 8));
    c.push_back(static_cast<std::uint8_t>(crc));
    return c;
}

// The last three bytes go out as compression, filter, interlace, which is PNG's order and not that
// of the parameters.
std::vector<std::uint8_t> ihdr(std::uint32_t width, std::uint32_t height, int bit_depth,
                               int colour_type, int interlace, int compression, int filter) {
    return {static_cast<std::uint8_t>(width >> 24), static_cast<std::uint8_t>(width >> 16),
            static_cast<std::uint8_t>(width >> 8), static_cast<std::uint8_t>(width),
            static_cast<std::uint8_t>(height >> 24), static_cast<std::uint8_t>(height >> 16),
            static_cast<std::uint8_t>(height >> 8), static_cast<std::uint8_t>(height),
            static_cast<std::uint8_t>(bit_depth), static_cast<std::uint8_t>(colour_type),
            static_cast<std::uint8_t>(compression), static_cast<std::uint8_t>(filter),
            static_cast<std::uint8_t>(interlace)};
}

std::vector<std::uint8_t> zlib_compress(const std::vector<std::uint8_t>& data, int level, int strategy,
                                        bool raw) {
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, raw ? -15 : 15, 8, strategy) != Z_OK) {
        throw std::runtime_error("deflateInit2 failed");
    }
    // deflateBound needs the initialised stream and gives enough room for one deflate call with
    // Z_FINISH to complete.
    std::vector<std::uint8_t> out(deflateBound(&z, static_cast<uLong>(data.size())) + 16);
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    if (rc != Z_STREAM_END) throw std::runtime_error("deflate failed");
    return out;
}

std::vector<std::uint8_t> png_of(const std::vector<std::vector<std::uint8_t>>& chunks) {
    std::vector<std::uint8_t> file = signature();
    for (const auto& c : chunks) file.insert(file.end(), c.begin(), c.end());
    return file;
}

// Walks by the length fields, starting after the 8 signature bytes, which are not compared. A
// chunk takes at least twelve bytes: length, type and CRC of four each. One whose length runs past
// the end is still listed, as the last.
std::vector<ChunkInfo> chunks_of(const std::vector<std::uint8_t>& png) {
    std::vector<ChunkInfo> list;
    std::size_t pos = 8;
    while (pos + 12 <= png.size()) {
        std::uint32_t n = (std::uint32_t(png[pos]) << 24) | (std::uint32_t(png[pos + 1]) << 16) |
                          (std::uint32_t(png[pos + 2]) << 8) | png[pos + 3];
        list.push_back({pos, n, std::string(reinterpret_cast<const char*>(png.data() + pos + 4), 4)});
        pos += 12 + static_cast<std::size_t>(n);
    }
    return list;
}

void break_crc(std::vector<std::uint8_t>& png, const std::string& type) {
    for (const auto& c : chunks_of(png)) {
        if (c.type == type) {
            // The stored CRC follows the 8 bytes of length and type and the data: for an IHDR at
            // offset 8 with 13 data bytes it starts at byte 29. Type and data stay as they were,
            // so the two no longer match.
            png[c.offset + 8 + c.length] ^= 0x01;
            return;
        }
    }
    throw std::runtime_error("no such chunk");
}

}  // namespace pelisk::png_testing
