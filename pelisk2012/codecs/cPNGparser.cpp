/*
 * It reads PNG data from a byte range or an open file into a c32bppDIB. Both entry points end in
 * parse, which checks the signature, offers the bytes to the registered GDI+ loader and otherwise
 * runs read_png through an adapter that decodes into the image's own memory. The loader is one
 * pointer shared by all readers.
 */
#include "pelisk2012/codecs/cPNGparser.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <vector>

#include "pelisk2012/codecs/png_reader.h"
#include "platform/base/error.h"

namespace pelisk {
namespace {

// Null until a loader is registered; while it is null, try_gdiplus declines at once.
PngGdiplusLoader gdiplus_loader = nullptr;

// Lets read_png allocate, fill and discard the image without knowing c32bppDIB. It holds a
// reference, so the image must outlive it.
class DibTarget : public PngPixelTarget {
public:
    explicit DibTarget(c32bppDIB& dib) : dib_(dib) {}
    std::uint8_t* create(std::int32_t width, std::int32_t height) override {
        if (!dib_.InitializeDIB(width, height)) return nullptr;
        return dib_.BitsPointer();
    }
    void destroy() override { dib_.DestroyDIB(); }
    void set_alpha_kind(PngAlphaKind kind) override {
        // The cast goes by number, so PngAlphaKind and ENUM_ALPHA_TYPE must keep matching values.
        dib_.Alpha(static_cast<ENUM_ALPHA_TYPE>(static_cast<int>(kind)));
        dib_.SetImageType(ENUM_IMAGE_FORMAT::Image_PNG);
    }

private:
    c32bppDIB& dib_;
};

bool try_gdiplus(std::string_view file_name, std::span<const std::uint8_t> bytes, c32bppDIB& target,
                 GdiToken& token) {
    if (!gdiplus_loader) return false;
    if (gdiplus_loader(file_name, bytes, target, token) && target.handle()) return true;
    // Clears whatever a failed attempt left, so that read_png starts from an empty target.
    target.DestroyDIB();
    return false;
}

bool parse(std::span<const std::uint8_t> data, std::string_view file_name, c32bppDIB& target,
           GdiToken& token) {
    if (!png_signature_matches(data)) return false;
    if (try_gdiplus(file_name, data, target, token)) return true;
    DibTarget dib(target);
    // The result is not looked at: the signature alone decides the answer, and the target shows
    // whether an image was made.
    read_png(data, dib);
    return true;
}

// The whole file from its start; false when it cannot be read.
bool read_whole_file(FileHandle handle, std::vector<std::uint8_t>& bytes) {
    struct stat st {};
    if (handle == kInvalidFileHandle || ::fstat(handle, &st) != 0 || st.st_size < 0) return false;
    try {
        bytes.resize(static_cast<std::size_t>(st.st_size));
    } catch (const std::bad_alloc&) {
        return false;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        // pread takes its own offset, so the file is read from byte 0 wherever the handle stands,
        // and its position does not move.
        ssize_t n = ::pread(handle, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    // Cuts the buffer to what was read, in case the file ended early.
    bytes.resize(done);
    return true;
}

}  // namespace

void set_png_gdiplus_loader(PngGdiplusLoader loader) { gdiplus_loader = loader; }

bool cPNGparser::LoadStream(std::span<const std::uint8_t> Bytes, c32bppDIB& Target, std::int32_t Start,
                            std::int32_t Length, GdiToken& gdiToken) {
    if (Start < 0 || static_cast<std::size_t>(Start) >= Bytes.size()) {
        vb::raise(vb::ErrorNumber::SubscriptOutOfRange, "cPNGparser.LoadStream");
    }
    // Subtracting avoids an overflow in Start + Length, and Start is already known to be below the
    // size. With 100 bytes and Start 90, a Length up to 10 passes.
    if (Length <= 0 || static_cast<std::size_t>(Length) > Bytes.size() - static_cast<std::size_t>(Start)) {
        return false;
    }
    return parse(Bytes.subspan(static_cast<std::size_t>(Start), static_cast<std::size_t>(Length)), "",
                 Target, gdiToken);
}

bool cPNGparser::LoadFile(FileHandle handle, std::string_view FileName, c32bppDIB& Target,
                          GdiToken& gdiToken) {
    std::vector<std::uint8_t> bytes;
    if (!read_whole_file(handle, bytes)) return false;
    if (bytes.size() <= 56) {
        // Too short to be checked; only GDI+ may still make something of it.
        return try_gdiplus(FileName, bytes, Target, gdiToken);
    }
    return parse(bytes, FileName, Target, gdiToken);
}

}  // namespace pelisk
