/*
 * Supplies codec tests with pictures, files and comparisons. Pictures come in two layouts, the
 * bottom-up premultiplied Raster and the top-down straight Rgba, and to_rgba and from_rgba convert
 * between them by flipping rows, swapping red with blue and undoing or applying alpha.
 * magick_decode also yields Rgba, so a writer's output can be set against its source with the two
 * difference functions. Premultiplying truncates, so a round trip through partial alpha need not
 * be exact.
 */
#include "pelisk2012/codecs/bmp_raster_testing.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <unistd.h>

namespace pelisk::testing {

TempFolder::TempFolder() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "pelisk-codecs-XXXXXX").string();
    // mkdtemp overwrites the X characters in place, so it needs a writable, zero-terminated
    // buffer.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!::mkdtemp(buf.data())) std::abort();
    path_ = buf.data();
}

TempFolder::~TempFolder() {
    // Taking an error code keeps remove_all from throwing out of the destructor over a file it
    // cannot delete.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::vector<std::uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

bool run(const std::string& command) {
    const std::string quiet = command + " >/dev/null 2>&1";
    return std::system(quiet.c_str()) == 0;
}

bool have_magick() {
    // The static runs the command once per process; later calls reuse the answer.
    static const bool present = run("convert -version");
    return present;
}

Rgba magick_decode(const std::string& path) {
    Rgba out;
    const std::string size_cmd = "identify -format '%w %h\\n' '" + path + "' 2>/dev/null";
    FILE* p = ::popen(size_cmd.c_str(), "r");
    if (!p) return out;
    int w = 0, h = 0;
    const int got = std::fscanf(p, "%d %d", &w, &h);
    ::pclose(p);
    if (got != 2 || w <= 0 || h <= 0) return out;
    const std::string cmd = "convert '" + path + "' -auto-orient -depth 8 rgba:- 2>/dev/null";
    p = ::popen(cmd.c_str(), "r");
    if (!p) return out;
    std::vector<std::uint8_t> px(std::size_t(w) * h * 4);
    const std::size_t n = std::fread(px.data(), 1, px.size(), p);
    ::pclose(p);
    // A short read means the conversion failed, and out is still empty because its fields are set
    // only after this check.
    if (n != px.size()) return out;
    out.width = w;
    out.height = h;
    out.px = std::move(px);
    return out;
}

Rgba to_rgba(const Raster& r) {
    Rgba out;
    out.width = r.width;
    out.height = r.height;
    out.px.resize(std::size_t(r.width) * r.height * 4);
    for (int y = 0; y < r.height; ++y) {
        const std::uint8_t* s = r.row(r.height - 1 - y);
        std::uint8_t* d = &out.px[std::size_t(y) * r.width * 4];
        for (int x = 0; x < r.width; ++x, s += 4, d += 4) {
            const unsigned a = s[3];
            // Alpha 0 is handled apart to avoid dividing by zero, and the cap covers colours above
            // their alpha. Colour 100 at alpha 128 gives (25500 + 64) / 128 = 199, so an original
            // 200 comes back one lower.
            auto un = [a](unsigned c) { return std::uint8_t(a == 0 ? 0 : a == 255 ? c : std::min(255u, (c * 255 + a / 2) / a)); };
            d[0] = un(s[2]);
            d[1] = un(s[1]);
            d[2] = un(s[0]);
            d[3] = std::uint8_t(a);
        }
    }
    return out;
}

Raster from_rgba(const Rgba& image) {
    Raster r;
    r.allocate(image.width, image.height);
    for (int y = 0; y < image.height; ++y) {
        const std::uint8_t* s = &image.px[std::size_t(y) * image.width * 4];
        std::uint8_t* d = r.row(image.height - 1 - y);
        for (int x = 0; x < image.width; ++x, s += 4, d += 4) {
            const unsigned a = s[3];
            d[0] = std::uint8_t(s[2] * a / 255);
            d[1] = std::uint8_t(s[1] * a / 255);
            d[2] = std::uint8_t(s[0] * a / 255);
            d[3] = std::uint8_t(a);
        }
    }
    // allocate has set the kind to Simple, so the real one is scanned once the pixels are in
    // place.
    r.alpha = scan_alpha_kind(view_of(r));
    r.format = image_format::Bitmap;
    return r;
}

Raster photo_like(int width, int height, bool with_alpha) {
    Rgba img;
    img.width = width;
    img.height = height;
    img.px.resize(std::size_t(width) * height * 4);
    // The fixed seed repeats the same noise on every run, but the distribution's mapping is left
    // to the standard library, so another library may give other pixels.
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> noise(-3, 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double fx = double(x) / width, fy = double(y) / height;
            double r = 128 + 100 * std::sin(fx * 6.0 + fy * 2.0);
            double g = 128 + 90 * std::cos(fy * 5.0 - fx * 1.5);
            double b = 60 + 150 * fx * fy;
            // The picture is cut into 37 x 29 blocks, and each block whose column and row numbers
            // add up to a multiple of 5 gets a strong red: x = 0 and x = 185 in the top row, but
            // not x = 40.
            if ((x / 37 + y / 29) % 5 == 0) r = 220, g = 40;  // a few hard edges
            auto clamp = [](double v) { return std::uint8_t(v < 0 ? 0 : v > 255 ? 255 : std::lround(v)); };
            std::uint8_t* p = &img.px[(std::size_t(y) * width + x) * 4];
            p[0] = clamp(r + noise(rng));
            p[1] = clamp(g + noise(rng));
            p[2] = clamp(b + noise(rng));
            // Alpha stays at 255 over roughly the left fifth, then falls towards 51 at the right
            // edge, so no pixel is fully transparent.
            p[3] = with_alpha ? std::uint8_t(std::min(255.0, 255.0 * (1.2 - fx))) : 255;
        }
    }
    return from_rgba(img);
}

std::uint64_t hash_of(const std::vector<std::uint8_t>& bytes) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    // Unsigned wrap-around is part of the hash, and the XOR must come before the multiplication;
    // empty input returns the starting value.
    for (std::uint8_t b : bytes) h = (h ^ b) * 0x100000001b3ull;
    return h;
}

int max_difference(const Rgba& a, const Rgba& b) {
    // Two empty pictures pass this check and give 0, so a test must first make sure that its
    // decodes succeeded.
    if (a.width != b.width || a.height != b.height || a.px.size() != b.px.size()) return 255;
    int m = 0;
    for (std::size_t i = 0; i < a.px.size(); ++i) m = std::max(m, std::abs(int(a.px[i]) - int(b.px[i])));
    return m;
}

int max_visible_difference(const Rgba& a, const Rgba& b) {
    if (a.width != b.width || a.height != b.height || a.px.size() != b.px.size()) return 255;
    int m = 0;
    for (std::size_t i = 0; i < a.px.size(); i += 4) {
        const int aa = a.px[i + 3], ba = b.px[i + 3];
        // Alpha is compared unscaled, so a change in transparency counts even where the colours
        // are black.
        m = std::max(m, std::abs(aa - ba));
        // At alpha 1, colours 10 and 200 scale to 0 and 1 and so differ by only 1, where
        // max_difference would report 190.
        for (int c = 0; c < 3; ++c)
            m = std::max(m, std::abs((a.px[i + c] * aa + 127) / 255 - (b.px[i + c] * ba + 127) / 255));
    }
    return m;
}

}  // namespace pelisk::testing
