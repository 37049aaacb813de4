#pragma once
// IAPP_BitMapTiler: fills a rectangle of any device context with copies of one picture laid
// edge to edge; the origin offsets shift the pattern so that a background scrolls with its
// content. It keeps its own copy of the picture in a memory device context, so tiling is a
// series of plain block copies. Every failure is silent.

#include <cstdint>
#include <string>

#include "platform/com/picture.h"
#include "platform/gdi/gdi.h"

namespace pelisk {

class IAPP_BitMapTiler : public com::Object {
public:
    IAPP_BitMapTiler() = default;
    ~IAPP_BitMapTiler() override;

    std::int32_t BitmapHeight() const { return height_; }
    std::int32_t BitmapWidth() const { return width_; }
    const std::string& FileName() const { return file_name_; }
    void FileName(const std::string& name);
    com::Ref<com::Picture> Palette() const { return picture_; }
    com::Ref<com::Picture> Picture() const { return picture_; }
    void Picture(const com::Ref<com::Picture>& picture);
    std::int32_t PicturehDc() const { return static_cast<std::int32_t>(mem_dc_.id); }
    void TileArea(win::HDC& lngHdc, std::int32_t X, std::int32_t Y, std::int32_t lngWidth, std::int32_t lngHeight);
    std::int32_t XOriginOffset() const { return x_offset_; }
    void XOriginOffset(std::int32_t v) { x_offset_ = v; }
    std::int32_t YOriginOffset() const { return y_offset_; }
    void YOriginOffset(std::int32_t v) { y_offset_ = v; }

    // The last failure the tiler kept quiet about (tests).
    int last_failure() const { return last_failure_; }

private:
    void Cleanup();
    bool MakeTile();
    bool EnsurePicture();
    void Fail(int code, const std::string& text);

    com::Ref<com::Picture> picture_;
    std::string file_name_;
    win::HDC mem_dc_;
    win::HBITMAP tile_;
    win::HGDIOBJ displaced_;
    std::int32_t width_ = 0, height_ = 0;
    std::int32_t x_offset_ = 0, y_offset_ = 0;
    int last_failure_ = -1;
};

}  // namespace pelisk
