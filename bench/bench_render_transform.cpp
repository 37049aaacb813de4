// Scaled (enlarged and reduced) and rotated renders of a 1024 x 768 premultiplied image into
// an image against pixman's transformed OVER composite of the same pixels at the same size,
// in the same run: the default way (GDI+ present, the image holding a session's token, as
// the library's controls draw) and the software way (GDI+ absent: RenderScaled or
// RenderRotated, then the software blend). The ratios to pixman are printed after the runs.

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "bench/ratio_reporter.h"
#include "pelisk2012/foundation/stand_in_libraries.h"
#include "pelisk2012/imagecore/c32bppDIB.h"
#include "pelisk2012/imagecore/mod_parsers.h"

namespace {

constexpr int k_width = 1024;
constexpr int k_height = 768;

// Fills the image with premultiplied pixels, so no colour byte may exceed its alpha: x and y stay
// below the width and height, and the third byte is half of the alpha.
void fill_source(pelisk::c32bppDIB& image) {
    image.InitializeDIB(k_width, k_height);
    for (int y = 0; y < k_height; ++y)
        for (int x = 0; x < k_width; ++x) {
            std::uint8_t* p = image.BitsPointer() + (static_cast<std::size_t>(y) * k_width + x) * 4;
            int a = (x + y) % 384;
            // Clamps the diagonal ramp into a transparent band, a partial ramp and an opaque band:
            // a sum of 63 gives 0, 200 gives 136 and 320 gives 255.
            a = a < 64 ? 0 : (a >= 320 ? 255 : a - 64);
            p[0] = static_cast<std::uint8_t>(x * a / k_width);
            p[1] = static_cast<std::uint8_t>(y * a / k_height);
            p[2] = static_cast<std::uint8_t>(a / 2);
            p[3] = static_cast<std::uint8_t>(a);
        }
    // The pixels were written straight into the buffer, so the alpha kind is set by hand.
    image.Alpha(pelisk::ENUM_ALPHA_TYPE::Alpha_Complex);
}

// One draw to time: the size drawn in pixels, the turn in degrees (0 for a purely scaled draw) and
// the filter.
struct Case {
    int w, h;
    float angle;
    bool bilinear;
};
const Case k_cases[] = {
    {1600, 1200, 0.0f, false}, {1600, 1200, 0.0f, true}, {320, 240, 0.0f, false},
    {320, 240, 0.0f, true},    {1024, 768, 30.0f, false}, {1024, 768, 30.0f, true},
};

// The text serves as the run's label and as part of the key under which Finalize finds it, so it
// must differ between cases. The suffix is fixed text for every nonzero angle.
std::string name(const Case& c) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s %dx%d%s", c.bilinear ? "bilinear" : "nearest", c.w, c.h,
                  c.angle != 0 ? " 30deg" : "");
    return buf;
}

// The destination of a turned draw is the square the diagonal needs.
int canvas_side(const Case& c) {
    // For 1024 x 768 the diagonal is 1280, so the side is 1282 with the two spare pixels. Zero
    // tells the callers to use the case's own width and height.
    return c.angle != 0 ? static_cast<int>(std::lround(std::sqrt(double(c.w) * c.w + double(c.h) * c.h))) + 2 : 0;
}

// The presence of GDI+ is set for the whole process, so it is chosen before the image exists and
// put back once the inner block has destroyed both images.
void engine(benchmark::State& state, bool through_gdiplus) {
    const Case& c = k_cases[state.range(0)];
    pelisk::set_library_present("gdiplus.dll", through_gdiplus);
    {
        pelisk::c32bppDIB image;
        fill_source(image);
        image.isAlphaBlendFriendly(false);
        image.HighQualityInterpolation(c.bilinear);
        pelisk::GdiToken token = 0;
        if (through_gdiplus) {
            token = image.CreateGDIplusToken();
            image.gdiToken(token);
        }
        const int side = canvas_side(c);
        const int dw = side ? side : c.w, dh = side ? side : c.h;
        pelisk::c32bppDIB host;
        host.InitializeDIB(dw, dh);
        // The same grey as the pixman destination. It is laid once, so later iterations blend over
        // the earlier result.
        std::memset(host.BitsPointer(), 0x60, static_cast<std::size_t>(dw) * dh * 4);
        for (auto _ : state) {
            if (c.angle != 0) {
                // The turned draw is given the middle of the square, 641, 641 for a side of 1282,
                // where the straight one is given the corner 0, 0.
                image.Render({}, dw / 2, dh / 2, c.w, c.h, 0, 0, 0, 0, 100, true, true, &host,
                             pelisk::ENUM_GRAY_SCALE_FORMULAS::GrayScale_None, 0.0f, c.angle, true);
            } else {
                image.Render({}, 0, 0, c.w, c.h, 0, 0, 0, 0, 100, true, true, &host);
            }
            benchmark::DoNotOptimize(host.BitsPointer());
        }
        // Only the default way asked for a token; in the software way it is still zero.
        if (token) image.DestroyGDIplusToken(token);
    }
    pelisk::set_library_present("gdiplus.dll", true);
    state.SetLabel(name(c));
}

// The pixman images borrow the pixels of the DIB and of the vector, so both must outlive them.
void pixman(benchmark::State& state) {
    const Case& c = k_cases[state.range(0)];
    pelisk::c32bppDIB image;
    fill_source(image);
    const int side = canvas_side(c);
    const int dw = side ? side : c.w, dh = side ? side : c.h;
    std::vector<std::uint32_t> dst(static_cast<std::size_t>(dw) * dh, 0x60606060u);
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, k_width, k_height,
                                                   reinterpret_cast<std::uint32_t*>(image.BitsPointer()), k_width * 4);
    pixman_image_t* out = pixman_image_create_bits(PIXMAN_a8r8g8b8, dw, dh, dst.data(), dw * 4);
    // Destination to source: scale, and for a turn, about the destination's centre.
    pixman_transform_t t;
    pixman_transform_init_identity(&t);
    // Source pixels per destination pixel: 0.64 when enlarging to 1600 x 1200, 3.2 when reducing
    // to 320 x 240.
    const double sx = double(k_width) / c.w, sy = double(k_height) / c.h;
    if (c.angle != 0) {
        const double r = c.angle * 3.14159265358979 / 180.0;
        // Each call applies its step after those already in the matrix. The centre 641, 641 goes
        // to 0, 0, stays there through turn and scale, and ends at the source's centre 512, 384.
        // The sine is negated because the map runs backwards, from destination to source.
        pixman_transform_translate(&t, nullptr, pixman_double_to_fixed(-dw / 2.0), pixman_double_to_fixed(-dh / 2.0));
        pixman_transform_rotate(&t, nullptr, pixman_double_to_fixed(std::cos(r)), pixman_double_to_fixed(-std::sin(r)));
        pixman_transform_scale(&t, nullptr, pixman_double_to_fixed(sx), pixman_double_to_fixed(sy));
        pixman_transform_translate(&t, nullptr, pixman_double_to_fixed(k_width / 2.0), pixman_double_to_fixed(k_height / 2.0));
    } else {
        pixman_transform_init_scale(&t, pixman_double_to_fixed(sx), pixman_double_to_fixed(sy));
    }
    pixman_image_set_transform(src, &t);
    pixman_image_set_filter(src, c.bilinear ? PIXMAN_FILTER_BILINEAR : PIXMAN_FILTER_NEAREST, nullptr, 0);
    for (auto _ : state) {
        // Destination pixels that map outside the source read as transparent, so the corners
        // around a turned image keep their grey.
        pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, out, 0, 0, 0, 0, 0, 0, dw, dh);
        benchmark::DoNotOptimize(dst.data());
    }
    pixman_image_unref(src);
    pixman_image_unref(out);
    state.SetLabel(name(c));
}

class Ratios : public RatioReporter {
public:
    void Finalize() override {
        RatioReporter::Finalize();
        std::printf("\nratio to pixman (lower is better):\n");
        for (const Case& c : k_cases) {
            const std::string n = name(c);
            // A case whose pixman run was filtered out has nothing to be compared with.
            if (!by_label.count("pixman " + n)) continue;
            std::printf("  %-28s", n.c_str());
            for (const char* way : {"default", "software"}) {
                const double r = ratio(by_label, std::string(way) + " " + n, "pixman " + n);
                // A negative ratio is not printed, so a way without a result leaves no entry.
                if (r >= 0) std::printf("  %s %5.2fx", way, r);
            }
            std::printf("\n");
        }
    }
};

void default_way(benchmark::State& state) { engine(state, true); }
void software(benchmark::State& state) { engine(state, false); }

// Each case's ways one after another, so that they meet the same load of the machine.
void register_cases() {
    for (int i = 0; i < static_cast<int>(std::size(k_cases)); ++i) {
        // The argument is the index into k_cases, and the three names must match the prefixes
        // Finalize looks up.
        benchmark::RegisterBenchmark("default", default_way)->Arg(i)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("software", software)->Arg(i)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("pixman", pixman)->Arg(i)->Unit(benchmark::kMillisecond);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // The cases are registered at run time, so this must precede the run.
    register_cases();
    Ratios reporter;
    return run_benchmarks(argc, argv, reporter);
}
