// Saving: which writer is asked first, the fall-backs, and the PNG properties an image keeps.
//
// Every writer replaces its file atomically, so the old file is not deleted beforehand: a
// save that fails keeps the previous file.

#include <sys/stat.h>

#include "pelisk2012/codecs/cBMPparser.h"
#include "pelisk2012/codecs/cGIFparser.h"
#include "pelisk2012/codecs/cJPGWriter.h"
#include "pelisk2012/codecs/cPNGwriter.h"
#include "pelisk2012/codecs/cTGAparser.h"
#include "pelisk2012/imaging/c32bppDIB.h"
#include "pelisk2012/imaging/cGDIPlus.h"
#include "platform/base/datetime.h"
#include "platform/base/error.h"

namespace pelisk {

namespace {

constexpr std::int32_t kPngDefaultBkgColor = 4096;
constexpr std::int32_t kPngDateTimeModified = 2048;
constexpr std::int32_t kPngClearProps = -1;

std::uint8_t tolerance_byte(std::int32_t v) {
    if (v < 0 || v > 255) vb::raise(vb::ErrorNumber::Overflow);
    return static_cast<std::uint8_t>(v);
}

// The file members replace a read-only target (its attributes are reset first), where the
// writers on their own refuse one. It is given its mode back when the save fails.
class SaveTarget {
public:
    explicit SaveTarget(std::string_view file_name) : path_(file_name) {
        struct stat st {};
        if (::stat(path_.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & 0222) != 0) return;
        mode_ = st.st_mode & 07777;
        if (::chmod(path_.c_str(), mode_ | S_IWUSR) != 0) usable_ = false;
        else reset_ = true;
    }
    ~SaveTarget() {
        if (reset_) ::chmod(path_.c_str(), mode_);
    }
    SaveTarget(const SaveTarget&) = delete;
    SaveTarget& operator=(const SaveTarget&) = delete;
    explicit operator bool() const { return usable_; }
    bool saved(bool ok) {
        if (ok) reset_ = false;
        return ok;
    }

private:
    std::string path_;
    mode_t mode_ = 0;
    bool usable_ = true, reset_ = false;
};

}  // namespace

bool c32bppDIB::SaveToFile_Bitmap(std::string_view FileName, bool KeepPreMultipliedPixels,
                                  std::int32_t TransparentFillColor) {
    if (FileName.empty() || !dib_) return false;
    std::vector<std::uint8_t> unused;
    cBMPparser bmp;
    SaveTarget target(FileName);
    if (!target) return false;
    return target.saved(bmp.SaveAsBMP(*this, FileName, unused, KeepPreMultipliedPixels, TransparentFillColor));
}

bool c32bppDIB::SaveToStream_Bitmap(std::vector<std::uint8_t>& bytes, bool KeepPreMultipliedPixels,
                                    std::int32_t TransparentFillColor) {
    if (!dib_) return false;
    cBMPparser bmp;
    return bmp.SaveAsBMP(*this, {}, bytes, KeepPreMultipliedPixels, TransparentFillColor);
}

namespace {

bool write_png(c32bppDIB& image, const std::shared_ptr<cPNGwriter>& holder, vb::Ref<cGDIPlus> gdip,
               std::string_view FileName, std::vector<std::uint8_t>& bytes) {
    if (!holder) {
        if (gdip->SaveToPNG(FileName, bytes, image, image.gdiToken())) return true;
        cPNGwriter writer;
        return writer.WritePNG(image, FileName, bytes);
    }
    if (holder->WritePNG(image, FileName, bytes)) return true;
    return gdip->SaveToPNG(FileName, bytes, image, image.gdiToken());
}

}  // namespace

bool c32bppDIB::SaveToFile_PNG(std::string_view FileName) {
    if (FileName.empty() || !dib_) return false;
    std::vector<std::uint8_t> unused;
    SaveTarget target(FileName);
    if (!target) return false;
    return target.saved(write_png(*this, png_properties_, bridge(), FileName, unused));
}

bool c32bppDIB::SaveToStream_PNG(std::vector<std::uint8_t>& bytes) {
    if (!dib_) return false;
    return write_png(*this, png_properties_, bridge(), {}, bytes);
}

bool c32bppDIB::SaveToFile_JPG(std::string_view FileName, std::int32_t Quality,
                               std::int32_t TransparentFillColor) {
    if (FileName.empty() || !dib_) return false;
    std::vector<std::uint8_t> bytes;
    SaveTarget target(FileName);
    if (!target) return false;
    if (target.saved(bridge()->SaveToJPG(FileName, bytes, *this, Quality, TransparentFillColor, gdi_token_)))
        return true;
    cJPGWriter writer;
    return target.saved(writer.WriteJPG(FileName, bytes, this, tolerance_byte(Quality), TransparentFillColor));
}

bool c32bppDIB::SaveToStream_JPG(std::vector<std::uint8_t>& bytes, std::int32_t Quality) {
    if (!dib_) return false;
    // Translucent pixels go onto white, as the file member's default fill does.
    return bridge()->SaveToJPG({}, bytes, *this, Quality, 0xFFFFFF, gdi_token_);
}

bool c32bppDIB::SaveToFile_GIF(std::string_view FileName, bool UseAdaptivePalette,
                               std::int32_t OpaquenessTolerance) {
    if (FileName.empty() || !dib_) return false;
    std::vector<std::uint8_t> unused;
    bool adaptive = UseAdaptivePalette;
    std::uint8_t tolerance = tolerance_byte(OpaquenessTolerance);
    cGIFparser gif;
    SaveTarget target(FileName);
    if (!target) return false;
    return target.saved(gif.SaveAsGIF(*this, FileName, unused, adaptive, tolerance));
}

bool c32bppDIB::SaveToStream_GIF(std::vector<std::uint8_t>& bytes, bool UseAdaptivePalette,
                                 std::int32_t OpaquenessTolerance) {
    if (!dib_) return false;
    bool adaptive = UseAdaptivePalette;
    std::uint8_t tolerance = tolerance_byte(OpaquenessTolerance);
    cGIFparser gif;
    return gif.SaveAsGIF(*this, {}, bytes, adaptive, tolerance);
}

bool c32bppDIB::SaveToFile_TGA(std::string_view FileName, bool Compress, bool ReduceBitDepth,
                               bool AllowPreMultipliedPixels) {
    if (FileName.empty() || !dib_) return false;
    std::vector<std::uint8_t> unused;
    cTGAparser tga;
    SaveTarget target(FileName);
    if (!target) return false;
    return target.saved(tga.SaveAsTGA(FileName, unused, this, AllowPreMultipliedPixels, Compress, ReduceBitDepth));
}

bool c32bppDIB::SaveToStream_TGA(std::vector<std::uint8_t>& bytes, bool Compress, bool ReduceBitDepth,
                                 bool AllowPreMultipliedPixels) {
    if (!dib_) return false;
    cTGAparser tga;
    return tga.SaveAsTGA({}, bytes, this, AllowPreMultipliedPixels, Compress, ReduceBitDepth);
}

bool c32bppDIB::PngPropertySet(std::int32_t Property, const std::optional<vb::Variant>& Value,
                               std::string_view Keyword) {
    if (Property == kPngClearProps) {
        png_properties_.reset();
        return true;
    }
    if (Value) {
        if (!png_properties_) png_properties_ = std::make_shared<cPNGwriter>();
        return png_properties_->SetProperty(Property, *Value, Keyword);
    }
    if (!png_properties_) return false;
    return png_properties_->RemoveProperty(Property, Keyword);
}

vb::Variant c32bppDIB::PngPropertyGet(std::int32_t Property, std::string_view Keyword) const {
    if (png_properties_) return png_properties_->GetProperty(Property, Keyword);
    if (Property == kPngDefaultBkgColor) return vb::Variant(-1);
    if (Property == kPngDateTimeModified) return vb::Variant(vb::Date{0.0});
    return vb::Variant(std::string());
}

}  // namespace pelisk
