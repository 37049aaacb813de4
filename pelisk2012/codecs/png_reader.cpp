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

// Scanlines handed out from stretches of inflated data, copied into two scanline buffers in
// turn (the decoder unfilters a scanline in place, and the inflater may still read the
// stretch as its window). An inflater derived from it makes the stretches; the whole asks
// of the data what `uncompress` into a buffer of exactly the expected size asks: a
// well-formed stream that ends right after the last scanline.
class StagedLines : public PngLineSource {
public:
    explicit StagedLines(std::size_t longest) : longest_(longest) {
        try {
            lines_.reset(new std::uint8_t[2 * longest]);
        } catch (const std::bad_alloc&) {
            failed_ = true;
        }
    }
    StagedLines(const StagedLines&) = delete;
    StagedLines& operator=(const StagedLines&) = delete;

    // The stream broke down (as opposed to the decoder refusing what it gave).
    bool failed() const { return failed_; }

    std::uint8_t* next(std::size_t length) override {
        if (failed_ || length > longest_) return fail();
        std::uint8_t* line = lines_.get() + (flip_ ? longest_ : 0);
        flip_ = !flip_;
        for (std::size_t copied = 0; copied < length;) {
            if (staged_ == used_ && !stage()) return fail();
            const std::size_t take = std::min(length - copied, staged_ - used_);
            std::memcpy(line + copied, stretch_ + used_, take);
            used_ += take;
            copied += take;
        }
        return line;
    }

    // After the last scanline: the stream must end there, with nothing more.
    bool finish() {
        if (failed_ || used_ != staged_ || !end_here()) {
            fail();
            return false;
        }
        return true;
    }

protected:
    std::uint8_t* fail() {
        failed_ = true;
        return nullptr;
    }
    // Makes the next stretch: points `stretch_` at it and sets `staged_` to its size (not 0);
    // false when nothing more comes.
    virtual bool make_stretch() = 0;
    // Whether the stream ends where the last stretch did.
    virtual bool end_here() = 0;

    const std::uint8_t* stretch_ = nullptr;
    std::size_t staged_ = 0;  // bytes in the stretch

private:
    bool stage() {
        used_ = staged_ = 0;
        return make_stretch();
    }

    std::size_t longest_;
    std::unique_ptr<std::uint8_t[]> lines_;  // two scanlines
    std::size_t used_ = 0;  // bytes of the stretch handed out
    bool flip_ = false;
    bool failed_ = false;
};

// zlib's inflate run over the image data where it lies (the IDAT chunks in the file), so
// that no picture-sized buffer is made besides the image: it inflates into a small staging
// buffer (large steps keep zlib on its fast path). It also asks for the stream's checksum.
class ZlibLines final : public StagedLines {
public:
    ZlibLines(const std::vector<std::span<const std::uint8_t>>& parts, std::size_t longest)
        : StagedLines(longest), parts_(parts) {
        if (failed()) return;
        try {
            staging_.reset(new std::uint8_t[kStagingSize]);
        } catch (const std::bad_alloc&) {
            fail();
            return;
        }
        ready_ = inflateInit(&stream_) == Z_OK;
        if (!ready_) fail();
    }
    ~ZlibLines() override {
        if (ready_) inflateEnd(&stream_);
    }

private:
    bool make_stretch() override {
        stream_.next_out = staging_.get();
        stream_.avail_out = static_cast<uInt>(kStagingSize);
        while (stream_.avail_out == kStagingSize) {
            if (ended_ || !step()) return false;
        }
        stretch_ = staging_.get();
        staged_ = kStagingSize - stream_.avail_out;
        return true;
    }

    bool end_here() override {
        std::uint8_t extra = 0;
        while (!ended_) {
            stream_.next_out = &extra;
            stream_.avail_out = 1;
            if (!step() || stream_.avail_out == 0) return false;
        }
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

    static constexpr std::size_t kStagingSize = 64 * 1024;
    const std::vector<std::span<const std::uint8_t>>& parts_;
    std::size_t part_ = 0;
    std::unique_ptr<std::uint8_t[]> staging_;
    z_stream stream_{};
    bool ready_ = false;
    bool ended_ = false;
};

// The library's own inflate over the same parts, into a window of the last 32 KB of output
// followed by the room for the next stretch: the window slides down when the room is used.
// Like the whole-buffer form it does not read the header bytes or the checksum.
class OwnLines final : public StagedLines {
public:
    OwnLines(const std::vector<std::span<const std::uint8_t>>& parts, std::size_t longest)
        : StagedLines(longest) {
        if (failed()) return;
        try {
            stream_ = std::make_unique<InflateStream>(parts, true);
            window_.reset(new std::uint8_t[kWindow + kStretch]);
        } catch (const std::bad_alloc&) {
            fail();
            return;
        }
        out_ = window_.get();
    }

private:
    bool make_stretch() override {
        std::uint8_t* const begin = window_.get();
        std::uint8_t* const end = begin + kWindow + kStretch;
        if (out_ == end) {
            std::memcpy(begin, end - kWindow, kWindow);
            out_ = begin + kWindow;
        }
        std::uint8_t* const from = out_;
        if (stream_->decode(begin, out_, end) == InflateStream::Status::Fault || out_ == from) return false;
        stretch_ = from;
        staged_ = static_cast<std::size_t>(out_ - from);
        return true;
    }

    bool end_here() override { return stream_->decode(window_.get(), out_, out_) == InflateStream::Status::End; }

    // The longest distance a match reaches back, and the stretch inflated between slides.
    static constexpr std::size_t kWindow = 32 * 1024;
    static constexpr std::size_t kStretch = 128 * 1024;
    std::unique_ptr<InflateStream> stream_;
    std::unique_ptr<std::uint8_t[]> window_;
    std::uint8_t* out_ = nullptr;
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

        std::span<const std::uint8_t> palette = palette_;
        std::array<std::uint8_t, 768> fallback{};
        if ((h.colour_type == 0 || h.colour_type == 3) && !have_palette_) {
            fallback = png_default_palette(h);
            palette = fallback;
        }

        // The own inflate first, streamed straight into the image, and zlib when it refuses
        // the data (or zlib first when asked, the own inflate taking over). Either gives the
        // same scanlines where both accept the data, and the own inflate is the faster.
        const bool zlib_first = zlib_ && options_.zlib_inflates_first;
        std::uint8_t* pixels = nullptr;
        for (int attempt = 0; attempt < 2; ++attempt) {
            const bool use_zlib = (attempt == 0) == zlib_first;
            if (use_zlib && !zlib_) continue;
            Outcome outcome;
            if (use_zlib) {
                ZlibLines lines(idat_, png_longest_scanline(h));
                outcome = decode_from(lines, palette, pixels);
                if (outcome == Outcome::Decoded) trace_.zlib_inflated = true;
            } else {
                trace_.own_inflate_ran = true;
                OwnLines lines(idat_, png_longest_scanline(h));
                outcome = decode_from(lines, palette, pixels);
            }
            if (outcome == Outcome::Decoded) {
                target_.set_alpha_kind(alpha_kind());
                return;
            }
            if (outcome == Outcome::PixelsRefused || outcome == Outcome::NoImage) break;
        }
        if (pixels) target_.destroy();
    }

    enum class Outcome { Decoded, PixelsRefused, StreamRefused, NoImage };

    // Decodes the scanlines of `lines` into the image, made at the first attempt; an attempt
    // after a stream that broke down starts from a cleared image again.
    Outcome decode_from(StagedLines& lines, std::span<const std::uint8_t> palette, std::uint8_t*& pixels) {
        const PngHeader& h = header_;
        if (lines.failed()) return Outcome::StreamRefused;
        if (pixels) {
            std::memset(pixels, 0, static_cast<std::size_t>(h.width) * static_cast<std::size_t>(h.height) * 4);
        } else {
            trace_.image_created = true;
            pixels = target_.create(h.width, h.height);
            if (!pixels) return Outcome::NoImage;
        }
        const bool decoded = png_decode_lines(h, palette, trns_, lines, pixels);
        if (decoded && lines.finish()) return Outcome::Decoded;
        // The stream's data was sound and the pixels were not: the other inflater would give the
        // same scanlines.
        return lines.failed() ? Outcome::StreamRefused : Outcome::PixelsRefused;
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
