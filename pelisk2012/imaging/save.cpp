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
#include "pelisk2012/imagecore/cGDIPlus.h"
#include "pelisk2012/imaging/load_save.h"
#include "platform/base/datetime.h"
#include "platform/base/error.h"

namespace pelisk {

namespace {

// Writes an image through the codecs, to a named file or into a byte array. Each saver first
// refuses an image without a handle, and the file savers an empty name too; these then make a
// read-only target writable for as long as the writer runs. PNG and JPEG files have two writers,
// the second asked when the first fails. PNG properties live in a writer object which the image
// holds from the first property set until they are cleared, and its presence decides which PNG
// writer goes first.
constexpr std::int32_t kPngDefaultBkgColor = 4096;
constexpr std::int32_t kPngDateTimeModified = 2048;
constexpr std::int32_t kPngClearProps = -1;

// Raises Overflow instead of clamping: 255 passes, 256 and -1 do not.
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
        // A missing file, something other than a regular file, or a file with any write bit is
        // left alone and counts as usable. Only a mode such as 0444, where no one may write, goes
        // on.
        if (::stat(path_.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & 0222) != 0) return;
        mode_ = st.st_mode & 07777;
        // The change fails, for instance, for a user who does not own the file; the saver then
        // gives up before calling a writer.
        if (::chmod(path_.c_str(), mode_ | S_IWUSR) != 0) usable_ = false;
        else reset_ = true;
    }
    // Also runs when an error is raised during the save, so the old mode comes back on that path
    // too.
    ~SaveTarget() {
        if (reset_) ::chmod(path_.c_str(), mode_);
    }
    // A copy would put the mode back a second time, possibly after a successful save.
    SaveTarget(const SaveTarget&) = delete;
    SaveTarget& operator=(const SaveTarget&) = delete;
    explicit operator bool() const { return usable_; }
    // Success cancels the reset, since the path now names the new file. A failure leaves it
    // pending, so a second writer can still be tried under the same object.
    bool saved(bool ok) {
        if (ok) reset_ = false;
        return ok;
    }

private:
    std::string path_;
    // Meaningful only while reset_ is set.
    mode_t mode_ = 0;
    bool usable_ = true, reset_ = false;
};

}  // namespace

bool SaveToFile_Bitmap(c32bppDIB& image, std::string_view FileName, bool KeepPreMultipliedPixels, std::int32_t TransparentFillColor) {
    if (FileName.empty() || !image.handle()) return false;
    std::vector<std::uint8_t> unused;
    cBMPparser bmp;
    // Has to stay alive until the writer has returned, because its destructor restores the mode.
    SaveTarget target(FileName);
    if (!target) return false;
    return target.saved(bmp.SaveAsBMP(image, FileName, unused, KeepPreMultipliedPixels, TransparentFillColor));
}

bool SaveToStream_Bitmap(c32bppDIB& image, std::vector<std::uint8_t>& bytes, bool KeepPreMultipliedPixels, std::int32_t TransparentFillColor) {
    if (!image.handle()) return false;
    cBMPparser bmp;
    // The empty name sends the result into the array instead of a file; the other stream savers do
    // the same.
    return bmp.SaveAsBMP(image, {}, bytes, KeepPreMultipliedPixels, TransparentFillColor);
}

namespace {

bool write_png(c32bppDIB& image, const std::shared_ptr<cPNGwriter>& holder, vb::Ref<cGDIPlus> gdip,
               std::string_view FileName, std::vector<std::uint8_t>& bytes) {
    // Without properties GDI+ is asked first and a temporary writer takes over if it fails. With
    // them the order is reversed, because the properties are stored in the held writer.
    if (!holder) {
        if (gdip->SaveToPNG(FileName, bytes, image, image.gdiToken())) return true;
        cPNGwriter writer;
        return writer.WritePNG(image, FileName, bytes);
    }
    if (holder->WritePNG(image, FileName, bytes)) return true;
    return gdip->SaveToPNG(FileName, bytes, image, image.gdiToken());
}

}  // namespace

bool SaveToFile_PNG(c32bppDIB& image, std::string_view FileName) {
    // Tested before the target is touched, so a refused call does not change the file's mode.
    if (FileName.empty() || !image.handle()) return false;
    std::vector<std::uint8_t> unused;
    SaveTarget target(FileName);
    if (!target) return false;
    return target.saved(write_png(image, image.png_properties(), image.bridge(), FileName, unused));
}

bool SaveToStream_PNG(c32bppDIB& image, std::vector<std::uint8_t>& bytes) {
    if (!image.handle()) return false;
    return write_png(image, image.png_properties(), image.bridge(), {}, bytes);
}

bool SaveToFile_JPG(c32bppDIB& image, std::string_view FileName, std::int32_t Quality, std::int32_t TransparentFillColor) {
    if (FileName.empty() || !image.handle()) return false;
    std::vector<std::uint8_t> bytes;
    SaveTarget target(FileName);
    if (!target) return false;
    // A failure here keeps the target writable for the second writer below.
    if (target.saved(image.bridge()->SaveToJPG(FileName, bytes, image, Quality, TransparentFillColor, image.gdiToken())))
        return true;
    cJPGWriter writer;
    // Quality is checked for the range 0 to 255 only at this point, so 300 raises Overflow only
    // once GDI+ has failed. The target's destructor then restores the mode.
    return target.saved(writer.WriteJPG(FileName, bytes, &image, tolerance_byte(Quality), TransparentFillColor));
}

bool SaveToStream_JPG(c32bppDIB& image, std::vector<std::uint8_t>& bytes, std::int32_t Quality) {
    if (!image.handle()) return false;
    // Translucent pixels go onto white, as the file member's default fill does.
    return image.bridge()->SaveToJPG({}, bytes, image, Quality, 0xFFFFFF, image.gdiToken());
}

bool SaveToFile_GIF(c32bppDIB& image, std::string_view FileName, bool UseAdaptivePalette, std::int32_t OpaquenessTolerance) {
    if (FileName.empty() || !image.handle()) return false;
    std::vector<std::uint8_t> unused;
    bool adaptive = UseAdaptivePalette;
    // Converted before the target is opened up, so a tolerance out of range raises its error with
    // the file untouched.
    std::uint8_t tolerance = tolerance_byte(OpaquenessTolerance);
    cGIFparser gif;
    SaveTarget target(FileName);
    if (!target) return false;
    return target.saved(gif.SaveAsGIF(image, FileName, unused, adaptive, tolerance));
}

bool SaveToStream_GIF(c32bppDIB& image, std::vector<std::uint8_t>& bytes, bool UseAdaptivePalette, std::int32_t OpaquenessTolerance) {
    if (!image.handle()) return false;
    bool adaptive = UseAdaptivePalette;
    std::uint8_t tolerance = tolerance_byte(OpaquenessTolerance);
    cGIFparser gif;
    return gif.SaveAsGIF(image, {}, bytes, adaptive, tolerance);
}

bool SaveToFile_TGA(c32bppDIB& image, std::string_view FileName, bool Compress, bool ReduceBitDepth, bool AllowPreMultipliedPixels) {
    if (FileName.empty() || !image.handle()) return false;
    std::vector<std::uint8_t> unused;
    cTGAparser tga;
    SaveTarget target(FileName);
    if (!target) return false;
    // The codec takes the premultiplied flag before the two others, while this function takes it
    // last. All three are bool, so a swap would compile without complaint.
    return target.saved(tga.SaveAsTGA(FileName, unused, &image, AllowPreMultipliedPixels, Compress, ReduceBitDepth));
}

bool SaveToStream_TGA(c32bppDIB& image, std::vector<std::uint8_t>& bytes, bool Compress, bool ReduceBitDepth, bool AllowPreMultipliedPixels) {
    if (!image.handle()) return false;
    cTGAparser tga;
    return tga.SaveAsTGA({}, bytes, &image, AllowPreMultipliedPixels, Compress, ReduceBitDepth);
}

bool PngPropertySet(c32bppDIB& image, std::int32_t Property, const std::optional<vb::Variant>& Value, std::string_view Keyword) {
    // Tested first, so a value passed along with -1 is ignored. Succeeds even if no property was
    // set.
    if (Property == kPngClearProps) {
        image.png_properties().reset();
        return true;
    }
    if (Value) {
        // Created on the first set and kept even if SetProperty then returns false, so later PNG
        // saves ask this writer before GDI+.
        if (!image.png_properties()) image.png_properties() = std::make_shared<cPNGwriter>();
        return image.png_properties()->SetProperty(Property, *Value, Keyword);
    }
    // Nothing was ever set or all was cleared, so there is nothing to remove.
    if (!image.png_properties()) return false;
    return image.png_properties()->RemoveProperty(Property, Keyword);
}

vb::Variant PngPropertyGet(const c32bppDIB& image, std::int32_t Property, std::string_view Keyword) {
    // The lines below answer for an image without a property writer, each with the type the
    // property would have: a number, a date or, for the rest, an empty text.
    if (image.png_properties()) return image.png_properties()->GetProperty(Property, Keyword);
    if (Property == kPngDefaultBkgColor) return vb::Variant(-1);
    if (Property == kPngDateTimeModified) return vb::Variant(vb::Date{0.0});
    return vb::Variant(std::string());
}

}  // namespace pelisk
