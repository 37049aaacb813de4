// Writing speed of the library's own encoders against the peer libraries, on the same
// picture in the same run: PNG against libpng (the same row filter, zlib level 9 and the
// default strategy on both sides), JPEG against libjpeg-turbo (quality 90, optimised Huffman
// tables, no subsampling; a new writer or compressor for each picture on both sides) and
// GIF against giflib (the same 8-bit picture, palette building included on both sides).
// The ratios to the peers are printed after the runs.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <vector>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include "bench/ratio_reporter.h"
#include "pelisk2012/codecs/bmp_raster.h"
#include "pelisk2012/codecs/gif_codec.h"
#include "pelisk2012/codecs/jpeg_writer.h"
#include "pelisk2012/codecs/png_writer.h"

namespace {

using pelisk::Raster;

// A photo-like picture (smooth gradients, edges, a little noise), opaque, premultiplied.
Raster photo(int w, int h, int levels = 256) {
    Raster r;
    r.allocate(w, h);
    std::uint32_t seed = 12345;
    // The seed starts from the same constant at each call and the unsigned arithmetic wraps, so
    // every run draws the same picture. The result lies between -3 and 3.
    auto noise = [&] {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 16) % 7) - 3;
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double fx = double(x) / w, fy = double(y) / h;
            double c[3] = {128 + 100 * std::sin(fx * 6 + fy * 2), 128 + 90 * std::cos(fy * 5 - fx * 1.5), 60 + 150 * fx * fy};
            // Integer division cuts the picture into tiles of 37 by 29 pixels; each tile whose
            // column and row numbers add up to a multiple of five gets a flat red and green, which
            // gives hard edges. Blue keeps its gradient.
            if ((x / 37 + y / 29) % 5 == 0) c[0] = 220, c[1] = 40;
            std::uint8_t* p = r.row(y) + 4 * x;
            for (int k = 0; k < 3; ++k) {
                int v = int(std::lround(c[k])) + noise();
                v = v < 0 ? 0 : v > 255 ? 255 : v;
                // Rounds down to a multiple of the step. With 6 levels the step is 256 / 6 = 42,
                // so 100 becomes 2 * 42 = 84.
                if (levels < 256) v = v / (256 / levels) * (256 / levels);
                // Channel 0 is red and lands in byte 2, so a pixel is stored as blue, green, red,
                // alpha.
                p[2 - k] = std::uint8_t(v);
            }
            // With full alpha, premultiplied and plain colours are the same, so the peers can be
            // given the colour bytes without dividing.
            p[3] = 255;
        }
    r.alpha = pelisk::AlphaKind::None;
    return r;
}

// Built at the first call, which each benchmark makes before its timed loop, so drawing the
// picture is not measured. The PNG and JPEG runs share it.
const Raster& picture() {
    static const Raster r = photo(512, 512);
    return r;
}

// RGB rows from the top, as the peer libraries take them.
std::vector<std::uint8_t> rgb_rows(const Raster& r) {
    std::vector<std::uint8_t> out(std::size_t(r.width) * r.height * 3);
    for (int y = 0; y < r.height; ++y) {
        // The raster keeps its bottom row first, so output row 0 comes from row height - 1.
        const std::uint8_t* s = r.row(r.height - 1 - y);
        std::uint8_t* d = &out[std::size_t(y) * r.width * 3];
        for (int x = 0; x < r.width; ++x, s += 4, d += 3) {
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
        }
    }
    return out;
}

void BM_PngOwn(benchmark::State& state) {
    const Raster& r = picture();
    pelisk::png::Properties props;
    props.SetProperty(pelisk::png::property::FilterMethod, vb::Variant(5), {});  // Paeth
    std::size_t size = 0;
    for (auto _ : state) {
        auto bytes = pelisk::png::write(pelisk::view_of(r), &props);
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    // The size from the last pass, shown beside the time so that speed gained by weaker
    // compression can be seen.
    state.counters["bytes"] = double(size);
}
BENCHMARK(BM_PngOwn)->Unit(benchmark::kMillisecond);

// libpng calls this for each piece of output; the io pointer is the vector handed to
// png_set_write_fn.
void write_to_vector(png_structp png, png_bytep data, png_size_t n) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

void BM_PngLibpng(benchmark::State& state) {
    const Raster& r = picture();
    // Converted once outside the timed loop, so libpng is not charged for reordering the channels
    // and turning the rows over.
    const auto rows = rgb_rows(r);
    std::size_t size = 0;
    for (auto _ : state) {
        std::vector<std::uint8_t> out;
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_set_write_fn(png, &out, write_to_vector, nullptr);
        png_set_compression_level(png, 9);
        // libpng's own default for filtered rows is Z_FILTERED; ours is zlib's default.
        png_set_compression_strategy(png, Z_DEFAULT_STRATEGY);
        // A mask with a single filter leaves libpng nothing to choose between, so it does not try
        // several filters on each row.
        png_set_filter(png, 0, PNG_FILTER_PAETH);
        png_set_IHDR(png, info, std::uint32_t(r.width), std::uint32_t(r.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < r.height; ++y) png_write_row(png, &rows[std::size_t(y) * r.width * 3]);
        png_write_end(png, info);
        png_destroy_write_struct(&png, &info);
        size = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = double(size);
}
BENCHMARK(BM_PngLibpng)->Unit(benchmark::kMillisecond);

void BM_JpegOwn(benchmark::State& state) {
    const Raster& r = picture();
    std::size_t size = 0;
    for (auto _ : state) {
        // A writer for each save, as the image object makes one.
        pelisk::jpeg::Writer writer;
        auto bytes = writer.encode(pelisk::view_of(r), 90, 0);
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["bytes"] = double(size);
}
BENCHMARK(BM_JpegOwn)->Unit(benchmark::kMillisecond);

void BM_JpegLibjpegTurbo(benchmark::State& state) {
    const Raster& r = picture();
    const auto rows = rgb_rows(r);
    std::size_t size = 0;
    for (auto _ : state) {
        jpeg_compress_struct info;
        jpeg_error_mgr err;
        info.err = jpeg_std_error(&err);
        jpeg_create_compress(&info);
        // Starting from a null buffer of size 0 makes the library allocate the memory and enlarge
        // it as needed. The pointer and size are final only after jpeg_finish_compress.
        unsigned char* mem = nullptr;
        unsigned long mem_size = 0;
        jpeg_mem_dest(&info, &mem, &mem_size);
        info.image_width = JDIMENSION(r.width);
        info.image_height = JDIMENSION(r.height);
        info.input_components = 3;
        info.in_color_space = JCS_RGB;
        // Needs in_color_space already set, and overwrites quality, Huffman and sampling settings,
        // so the lines that change those have to follow it.
        jpeg_set_defaults(&info);
        jpeg_set_quality(&info, 90, TRUE);
        info.optimize_coding = TRUE;
        // The defaults for colour pictures halve the chroma in both directions; factors of 1 for
        // all three components keep it at full resolution.
        for (int c = 0; c < 3; ++c) info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
        jpeg_start_compress(&info, TRUE);
        while (info.next_scanline < info.image_height) {
            // The library takes a non-const row pointer but only reads from it. next_scanline
            // moves on with each row written, which ends the loop.
            JSAMPROW row = const_cast<JSAMPROW>(&rows[std::size_t(info.next_scanline) * r.width * 3]);
            jpeg_write_scanlines(&info, &row, 1);
        }
        jpeg_finish_compress(&info);
        jpeg_destroy_compress(&info);
        size = mem_size;
        benchmark::DoNotOptimize(mem);
        // jpeg_destroy_compress does not release the output buffer; it belongs to the caller.
        std::free(mem);
    }
    state.counters["bytes"] = double(size);
}
BENCHMARK(BM_JpegLibjpegTurbo)->Unit(benchmark::kMillisecond);

// The strongest channel value is 228 plus 3 of noise, 231, which rounds down to 210. Each channel
// therefore takes at most the six values 0, 42, 84, 126, 168 and 210, and the 216 possible colours
// fit a GIF palette of 256.
const Raster& few_colours() {
    static const Raster r = photo(512, 512, 6);  // at most 6 x 6 x 6 colours
    return r;
}

void BM_GifOwn(benchmark::State& state) {
    const Raster& r = few_colours();
    std::size_t size = 0;
    for (auto _ : state) {
        bool reduce = true;
        auto bytes = pelisk::gif::write(pelisk::view_of(r), reduce, 128);
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["bytes"] = double(size);
}
BENCHMARK(BM_GifOwn)->Unit(benchmark::kMillisecond);

void BM_GifGiflib(benchmark::State& state) {
    const Raster& r = few_colours();
    std::size_t size = 0;
    for (auto _ : state) {
        // The palette and the indexes, as our writer makes them, then giflib's encoder.
        std::unordered_map<std::uint32_t, int> index_of;
        std::vector<GifColorType> colours;
        std::vector<GifByteType> indexes(std::size_t(r.width) * r.height);
        std::size_t k = 0;
        // Walks from the last stored row to the first, since GIF wants the top row first.
        for (int y = r.height - 1; y >= 0; --y) {
            const std::uint8_t* p = r.row(y);
            for (int x = 0; x < r.width; ++x, p += 4) {
                // Packs the three colour bytes into one key and leaves alpha out, as it is the
                // same for all pixels.
                const std::uint32_t key = std::uint32_t(p[0]) | p[1] << 8 | p[2] << 16;
                auto it = index_of.find(key);
                // A colour gets the next free palette index when first met, so its index equals
                // its position in the colours vector.
                if (it == index_of.end()) {
                    it = index_of.emplace(key, int(colours.size())).first;
                    colours.push_back(GifColorType{p[2], p[1], p[0]});
                }
                indexes[k++] = GifByteType(it->second);
            }
        }
        // A GIF palette holds a power of two entries. Five colours give 3 bits and a map of 8, the
        // three spare entries filled with black; 216 colours give 8 bits and 256 entries.
        int bits = 1;
        while ((1u << bits) < colours.size()) ++bits;
        colours.resize(std::size_t(1) << bits);
        ColorMapObject* map = GifMakeMapObject(1 << bits, colours.data());
        std::vector<std::uint8_t> out;
        // giflib compares the returned count with the length it passed and takes a difference as a
        // write error. UserData is the vector given to EGifOpen.
        auto writer = [](GifFileType* f, const GifByteType* data, int n) -> int {
            auto* o = static_cast<std::vector<std::uint8_t>*>(f->UserData);
            o->insert(o->end(), data, data + n);
            return n;
        };
        int error = 0;
        GifFileType* gif = EGifOpen(&out, writer, &error);
        // Comes before the screen descriptor because that call writes the version stamp at the
        // head of the output.
        EGifSetGifVersion(gif, true);
        EGifPutScreenDesc(gif, r.width, r.height, bits, 0, map);
        // No local palette is given, so the indexes refer to the global one from the screen
        // descriptor.
        EGifPutImageDesc(gif, 0, 0, r.width, r.height, false, nullptr);
        for (int y = 0; y < r.height; ++y) EGifPutLine(gif, &indexes[std::size_t(y) * r.width], r.width);
        // Closing writes the trailer, so the size is read only afterwards. giflib made its own
        // copy of the map, which leaves this one to be freed here.
        EGifCloseFile(gif, &error);
        GifFreeMapObject(map);
        size = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = double(size);
}
BENCHMARK(BM_GifGiflib)->Unit(benchmark::kMillisecond);

class Ratios : public RatioReporter {
public:
    void Finalize() override {
        RatioReporter::Finalize();
        std::printf("\nratio to the peer (lower is better):\n");
        // Each row holds the printed label, the own encoder's benchmark and the peer's. The lookup
        // goes by these strings, so renaming a benchmark means changing it here too.
        const char* const pairs[][3] = {{"PNG", "BM_PngOwn", "BM_PngLibpng"},
                                        {"JPEG", "BM_JpegOwn", "BM_JpegLibjpegTurbo"},
                                        {"GIF", "BM_GifOwn", "BM_GifGiflib"}};
        for (const auto& p : pairs) {
            const double r = ratio(by_name, p[1], p[2]);
            // A negative ratio prints no line for its pair.
            if (r >= 0) std::printf("  %-5s %5.2fx\n", p[0], r);
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    Ratios reporter;
    return run_benchmarks(argc, argv, reporter);
}
