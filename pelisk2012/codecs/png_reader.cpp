#include "pelisk2012/codecs/png_reader.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <optional>

#include <zlib.h>

#include "pelisk2012/codecs/inflate.h"
#include "pelisk2012/codecs/png_pixels.h"
#include "pelisk2012/foundation/zlib_binding.h"
#include "platform/base/error.h"

namespace pelisk {

std::uint8_t* PngPixelBuffer::create(std::int32_t w, std::int32_t h) {
    destroy();
    if (w <= 0 || h <= 0) return nullptr;
    try {
        pixels.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 0);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    width = w;
    height = h;
    return pixels.data();
}

void PngPixelBuffer::destroy() {
    pixels.clear();
    pixels.shrink_to_fit();
    width = height = 0;
    alpha_kind = PngAlphaKind::None;
}

bool png_signature_matches(std::span<const std::uint8_t> data) {
    static constexpr std::uint8_t signature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    return data.size() >= 8 && std::memcmp(data.data(), signature, 8) == 0;
}

namespace {

// No deflate stream yields more than 1032 bytes for each byte it holds (a 258-byte match
// coded in two bits), so image data that would need more cannot be complete.
constexpr std::int64_t kMaxInflateRatio = 1032;

std::uint32_t be32(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

bool is_type(const std::uint8_t* t, const char (&name)[5]) { return std::memcmp(t, name, 4) == 0; }

// zlib's inflate run over the image data where it lies (the IDAT chunks in the file), so
// that no picture-sized buffer is made besides the image: it inflates into a small staging
// buffer (large steps keep zlib on its fast path) and hands out the scanlines from there in
// two scanline buffers in turn. It asks of the data what `uncompress` into a buffer of
// exactly the expected size asks: a well-formed stream that ends, with its checksum, right
// after the last scanline.
class ZlibLines final : public PngLineSource {
public:
    ZlibLines(const std::vector<std::span<const std::uint8_t>>& parts, std::size_t longest)
        : parts_(parts), longest_(longest) {
        try {
            lines_.reset(new std::uint8_t[2 * longest + staging_size_]);
        } catch (const std::bad_alloc&) {
            return;
        }
        staging_ = lines_.get() + 2 * longest;
        ready_ = inflateInit(&stream_) == Z_OK;
    }
    ~ZlibLines() override {
        if (ready_) inflateEnd(&stream_);
    }
    ZlibLines(const ZlibLines&) = delete;
    ZlibLines& operator=(const ZlibLines&) = delete;

    bool ready() const { return ready_; }
    // The stream broke down (as opposed to the decoder refusing what it gave).
    bool failed() const { return failed_; }

    std::uint8_t* next(std::size_t length) override {
        if (!ready_ || failed_ || length > longest_) return fail();
        std::uint8_t* line = lines_.get() + (flip_ ? longest_ : 0);
        flip_ = !flip_;
        for (std::size_t copied = 0; copied < length;) {
            if (staged_ == used_ && !refill()) return fail();
            const std::size_t take = std::min(length - copied, staged_ - used_);
            std::memcpy(line + copied, staging_ + used_, take);
            used_ += take;
            copied += take;
        }
        return line;
    }

    // After the last scanline: the stream must end there, checksum read, with nothing more.
    bool finish() {
        if (!ready_ || failed_ || used_ != staged_) {
            fail();
            return false;
        }
        std::uint8_t extra = 0;
        while (!ended_) {
            stream_.next_out = &extra;
            stream_.avail_out = 1;
            if (!step() || stream_.avail_out == 0) {
                fail();
                return false;
            }
        }
        return true;
    }

private:
    std::uint8_t* fail() {
        failed_ = true;
        return nullptr;
    }

    // Inflates the next stretch into the staging buffer; false when nothing more comes.
    bool refill() {
        used_ = staged_ = 0;
        stream_.next_out = staging_;
        stream_.avail_out = static_cast<uInt>(staging_size_);
        while (stream_.avail_out == staging_size_) {
            if (ended_ || !step()) return false;
        }
        staged_ = staging_size_ - stream_.avail_out;
        return true;
    }

    // One call of inflate, fed with the next part when the last is used up.
    bool step() {
        if (stream_.avail_in == 0) {
            if (part_ == parts_.size()) return false;
            const std::span<const std::uint8_t> data = parts_[part_++];
            stream_.next_in = const_cast<Bytef*>(data.data());
            stream_.avail_in = static_cast<uInt>(data.size());
        }
        const int rc = inflate(&stream_, Z_NO_FLUSH);
        if (rc == Z_STREAM_END) ended_ = true;
        return rc == Z_OK || rc == Z_STREAM_END;
    }

    const std::vector<std::span<const std::uint8_t>>& parts_;
    std::size_t part_ = 0;
    std::size_t longest_;
    static constexpr std::size_t staging_size_ = 64 * 1024;
    std::unique_ptr<std::uint8_t[]> lines_;  // two scanlines, then the staging buffer
    std::uint8_t* staging_ = nullptr;
    std::size_t staged_ = 0;  // bytes inflated into the staging buffer
    std::size_t used_ = 0;    // of those, bytes handed out
    bool flip_ = false;
    z_stream stream_{};
    bool ready_ = false;
    bool ended_ = false;
    bool failed_ = false;
};

class Reader {
public:
    Reader(std::span<const std::uint8_t> data, PngPixelTarget& target, const PngReadOptions& options,
           PngReadTrace& trace)
        : data_(data), target_(target), options_(options), trace_(trace) {}

    void run() {
        if (zlib_exports("uncompress")) {
            zlib_.emplace();
            trace_.zlib_bound = true;
        }
        if (!walk_chunks()) return;
        if (idat_size_ == 0 || !have_header_) return;
        decode_image();
    }

private:
    // CRC of a chunk's type and data against the stored value; unchecked (passes) without
    // zlib or with a stored CRC of 0.
    bool crc_matches(const std::uint8_t* type, std::uint32_t length, std::uint32_t stored) {
        if (!zlib_ || stored == 0) return true;
        std::uint32_t computed = 0;
        try {
            computed = static_cast<std::uint32_t>(zlib_call_crc32(*zlib_, type, length + 4u));
        } catch (const vb::Error&) {
            return true;  // zlib without crc32: the check cannot be made
        }
        bool ok = computed != 0 && computed == stored;
        if (!ok) trace_.crc_failed = true;
        return ok;
    }

    // Walks the chunks; false when the walk failed (no image).
    bool walk_chunks() {
        const std::size_t size = data_.size();
        std::size_t pos = 8;
        for (;;) {
            if (size - pos < 4) return false;
            const std::uint32_t length = be32(data_.data() + pos);
            if (length > 0x7FFFFFFFu) return false;
            if (static_cast<std::uint64_t>(length) + 12 > size - pos) return false;
            const std::uint8_t* type = data_.data() + pos + 4;
            const std::uint8_t* body = type + 4;
            const std::uint32_t stored = zlib_ ? be32(body + length) : 0;
            pos += static_cast<std::size_t>(length) + 12;
            if (length == 0) {
                if (is_type(type, "IEND")) return true;
                continue;
            }
            if (is_type(type, "IHDR")) {
                if (!crc_matches(type, length, stored) || !read_ihdr(body, length)) return false;
            } else if (is_type(type, "PLTE")) {
                if (!read_plte(type, body, length, stored)) return false;
            } else if (is_type(type, "tRNS")) {
                read_trns(type, body, length, stored);
            } else if (is_type(type, "IDAT")) {
                if (!crc_matches(type, length, stored)) return false;
                // The data is read where it lies, chunk after chunk.
                try {
                    idat_.emplace_back(body, length);
                } catch (const std::bad_alloc&) {
                    return false;
                }
                idat_size_ += length;
            } else if (is_type(type, "IEND")) {
                return true;
            }
        }
    }

    bool read_ihdr(const std::uint8_t* d, std::uint32_t length) {
        if (length < 13) return false;
        PngHeader h;
        h.width = static_cast<std::int32_t>(be32(d));
        h.height = static_cast<std::int32_t>(be32(d + 4));
        h.bit_depth = d[8];
        h.colour_type = d[9];
        h.interlace = d[12];
        if (h.width < 1 || h.height < 1) return false;
        switch (h.bit_depth) {
            case 1: case 2: case 4: case 8: case 16: break;
            default: return false;
        }
        switch (h.colour_type) {
            case 0: case 2: case 3: case 4: case 6: break;
            default: return false;
        }
        if (d[10] != 0 || d[11] != 0 || h.interlace > 1) return false;
        const std::int64_t pixels = static_cast<std::int64_t>(h.width) * h.height;
        if (pixels > std::numeric_limits<std::int32_t>::max() / 32) return false;
        if (options_.max_pixels > 0 && pixels > options_.max_pixels) return false;
        std::int64_t expected = 0;
        if (!png_inflated_size(h, expected)) return false;
        header_ = h;
        expected_ = expected;
        have_header_ = true;
        trace_.header_accepted = true;
        return true;
    }

    bool read_plte(const std::uint8_t* type, const std::uint8_t* d, std::uint32_t length,
                   std::uint32_t stored) {
        if (header_.colour_type == 0 || header_.colour_type == 4) return true;
        if (!crc_matches(type, length, stored)) return false;
        if (length % 3 != 0) return false;
        palette_.assign(d, d + length);
        have_palette_ = true;
        return true;
    }

    void read_trns(const std::uint8_t* type, const std::uint8_t* d, std::uint32_t length,
                   std::uint32_t stored) {
        if (header_.colour_type == 4 || header_.colour_type == 6) return;
        if (!crc_matches(type, length, stored)) return;
        PngTransparency t;
        switch (header_.colour_type) {
            case 0:
                if (length < 2) break;
                t.grey = static_cast<std::uint16_t>((d[0] << 8) | d[1]);
                t.present = true;
                break;
            case 2:
                if (length < 6) break;
                t.red = static_cast<std::uint16_t>((d[0] << 8) | d[1]);
                t.green = static_cast<std::uint16_t>((d[2] << 8) | d[3]);
                t.blue = static_cast<std::uint16_t>((d[4] << 8) | d[5]);
                t.present = true;
                break;
            case 3:
                t.palette_alpha.fill(255);
                std::memcpy(t.palette_alpha.data(), d, length < 256 ? length : 256);
                t.present = true;
                break;
            default: break;
        }
        trns_ = t;
    }

    // The library's own inflate over all the image data at once: it must give exactly the
    // scanlines the header describes.
    bool own_inflate(std::uint8_t* out, std::size_t expected) {
        trace_.own_inflate_ran = true;
        std::vector<std::uint8_t> joined;
        try {
            joined.reserve(idat_size_);
        } catch (const std::bad_alloc&) {
            return false;
        }
        for (const auto& part : idat_) joined.insert(joined.end(), part.begin(), part.end());
        InflateResult r = inflate_zlib(joined, std::span<std::uint8_t>(out, expected));
        return r.ok && r.produced == expected;
    }

    PngAlphaKind alpha_kind() const {
        switch (header_.colour_type) {
            case 4:
            case 6: return PngAlphaKind::Complex;
            case 3: {
                if (!trns_.present) return PngAlphaKind::None;
                // A palette whose tRNS gives partial alphas is not simple transparency.
                std::size_t entries = palette_.size() / 3;
                if (!have_palette_ || entries > 256) entries = 256;
                for (std::size_t i = 0; i < entries; ++i) {
                    std::uint8_t a = trns_.palette_alpha[i];
                    if (a != 0 && a != 255) return PngAlphaKind::Complex;
                }
                return PngAlphaKind::Simple;
            }
            default: return trns_.present ? PngAlphaKind::Simple : PngAlphaKind::None;
        }
    }

    void decode_image() {
        const PngHeader& h = header_;
        if (!png_decodable(h)) return;
        if (expected_ > static_cast<std::int64_t>(idat_size_) * kMaxInflateRatio + 64) return;
        const std::size_t expected = static_cast<std::size_t>(expected_);

        std::span<const std::uint8_t> palette = palette_;
        std::array<std::uint8_t, 768> fallback{};
        if ((h.colour_type == 0 || h.colour_type == 3) && !have_palette_) {
            fallback = png_default_palette(h);
            palette = fallback;
        }

        // zlib first, streamed straight into the image; the own inflate when zlib is absent
        // or refuses the data.
        std::uint8_t* pixels = nullptr;
        if (zlib_) {
            ZlibLines lines(idat_, png_longest_scanline(h));
            if (lines.ready()) {
                trace_.image_created = true;
                pixels = target_.create(h.width, h.height);
                if (!pixels) return;
                const bool decoded = png_decode_lines(h, palette, trns_, lines, pixels);
                if (decoded && lines.finish()) {
                    trace_.zlib_inflated = true;
                    target_.set_alpha_kind(alpha_kind());
                    return;
                }
                if (!lines.failed()) {
                    // zlib's data was sound; the pixels were not.
                    target_.destroy();
                    return;
                }
            }
        }

        std::unique_ptr<std::uint8_t[]> inflated;
        try {
            inflated = std::make_unique_for_overwrite<std::uint8_t[]>(expected);
        } catch (const std::bad_alloc&) {
            if (pixels) target_.destroy();
            return;
        }
        if (!own_inflate(inflated.get(), expected)) {
            if (pixels) target_.destroy();
            return;
        }
        idat_ = {};
        if (pixels) {
            // What zlib's broken stream left behind goes; the image starts cleared again.
            std::memset(pixels, 0, static_cast<std::size_t>(h.width) * static_cast<std::size_t>(h.height) * 4);
        } else {
            trace_.image_created = true;
            pixels = target_.create(h.width, h.height);
            if (!pixels) return;
        }
        if (!png_decode_pixels(h, palette, trns_, std::span<std::uint8_t>(inflated.get(), expected),
                               pixels)) {
            target_.destroy();
            return;
        }
        target_.set_alpha_kind(alpha_kind());
    }

    std::span<const std::uint8_t> data_;
    PngPixelTarget& target_;
    const PngReadOptions& options_;
    PngReadTrace& trace_;
    std::optional<cCDECL> zlib_;
    std::vector<std::span<const std::uint8_t>> idat_;
    std::size_t idat_size_ = 0;
    PngHeader header_;
    bool have_header_ = false;
    std::int64_t expected_ = 0;
    std::vector<std::uint8_t> palette_;
    bool have_palette_ = false;
    PngTransparency trns_;
};

}  // namespace

bool read_png(std::span<const std::uint8_t> data, PngPixelTarget& target,
              const PngReadOptions& options, PngReadTrace* trace) {
    if (!png_signature_matches(data)) return false;
    PngReadTrace local;
    Reader reader(data, target, options, trace ? *trace : local);
    reader.run();
    return true;
}

}  // namespace pelisk
