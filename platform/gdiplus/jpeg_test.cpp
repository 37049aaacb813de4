// The JPEG loader against files whose header claims more picture than their bytes can hold.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/base/allocation_probe_testing.h"
#include "platform/gdiplus/gdiplus.h"

#include <jpeglib.h>

namespace {

using namespace gdiplus;

enum class Coding { Baseline, Progressive, Arithmetic };

// A w x h JPEG of soft gradients, written by libjpeg with the given coding.
std::vector<std::uint8_t> make_jpeg(int w, int h, Coding coding, bool flat = false) {
    jpeg_compress_struct info;
    jpeg_error_mgr err;
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long length = 0;
    jpeg_mem_dest(&info, &buffer, &length);
    info.image_width = static_cast<JDIMENSION>(w);
    info.image_height = static_cast<JDIMENSION>(h);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 75, 1);
    if (coding == Coding::Progressive) jpeg_simple_progression(&info);
    if (coding == Coding::Arithmetic) info.arith_code = 1;
    jpeg_start_compress(&info, 1);
    std::vector<unsigned char> row(static_cast<std::size_t>(w) * 3);
    while (info.next_scanline < info.image_height) {
        const int y = static_cast<int>(info.next_scanline);
        for (int x = 0; x < w; ++x) {
            row[3 * x] = flat ? 255 : static_cast<unsigned char>(x * 255 / w);
            row[3 * x + 1] = flat ? 255 : static_cast<unsigned char>(y * 255 / h);
            row[3 * x + 2] = flat ? 255 : 128;
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&info, &r, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<std::uint8_t> out(buffer, buffer + length);
    std::free(buffer);
    return out;
}

// The same file with the frame header's size replaced.
std::vector<std::uint8_t> with_size(std::vector<std::uint8_t> jpeg, int w, int h) {
    for (std::size_t i = 2; i + 9 < jpeg.size(); ++i) {
        const std::uint8_t m = jpeg[i + 1];
        if (jpeg[i] == 0xFF && (m == 0xC0 || m == 0xC1 || m == 0xC2 || m == 0xC9 || m == 0xCA)) {
            jpeg[i + 5] = static_cast<std::uint8_t>(h >> 8);
            jpeg[i + 6] = static_cast<std::uint8_t>(h);
            jpeg[i + 7] = static_cast<std::uint8_t>(w >> 8);
            jpeg[i + 8] = static_cast<std::uint8_t>(w);
            return jpeg;
        }
    }
    ADD_FAILURE() << "no frame header";
    return jpeg;
}

class JpegBounds : public ::testing::Test {
protected:
    void SetUp() override {
        GdiplusStartupInput input;
        ASSERT_EQ(GdiplusStartup(&token_, &input, nullptr), Ok);
    }
    void TearDown() override { GdiplusShutdown(token_); }

    // The load's status, disposing of what it made; `largest` gets the largest allocation.
    Status load(const std::vector<std::uint8_t>& bytes, std::size_t* largest = nullptr) {
        GpImage* image = nullptr;
        Status status;
        {
            vb::testing::AllocationProbe probe;
            status = GdipLoadImageFromMemory(bytes, &image);
            if (largest) *largest = probe.largest();
        }
        if (image) GdipDisposeImage(image);
        return status;
    }

private:
    ULONG_PTR token_ = 0;
};

TEST_F(JpegBounds, AHeaderClaimingMoreThanTheBytesHoldIsRefusedUnallocated) {
    for (Coding coding : {Coding::Baseline, Coding::Progressive, Coding::Arithmetic}) {
        SCOPED_TRACE(static_cast<int>(coding));
        const auto small = make_jpeg(40, 30, coding);
        ASSERT_EQ(load(small), Ok);
        // A few hundred bytes claiming 16384 x 16384 pixels, whole and cut short.
        const auto lying = with_size(small, 16384, 16384);
        const std::vector<std::uint8_t> cut(lying.begin(), lying.begin() + std::ptrdiff_t(lying.size() * 2 / 3));
        for (const auto* bytes : {&lying, &cut}) {
            std::size_t largest = 0;
            EXPECT_NE(load(*bytes, &largest), Ok);
            EXPECT_LT(largest, std::size_t(1) << 20);
        }
    }
}

// A file whose bytes could hold a picture larger than a picture may be (64 megapixels) is
// refused before its pixels are allocated, as out of memory, not as a file GDI+ cannot read.
TEST_F(JpegBounds, APictureLargerThanThePixelBoundIsOutOfMemoryUnallocated) {
    const auto small = make_jpeg(40, 30, Coding::Baseline);
    for (const auto [w, h] : {std::pair{8193, 8192}, std::pair{16384, 16384}}) {
        std::vector<std::uint8_t> big = with_size(small, w, h);
        big.insert(big.end() - 2, std::size_t(1) << 20, 0);  // coded data enough for its blocks
        std::size_t largest = 0;
        EXPECT_EQ(load(big, &largest), OutOfMemory) << w << " x " << h;
        EXPECT_LT(largest, std::size_t(2) << 20);
    }
    EXPECT_EQ(load(with_size(small, 16384, 16384)), UnknownImageFormat) << "a file too short for its header is damaged";
}

TEST_F(JpegBounds, TheTightestHuffmanCodedPicturesStillLoad) {
    // One flat colour packs a Huffman-coded file tighter than anything else; it stays
    // within the bound, baseline and progressive, and a picture cut short that its bytes
    // could hold still loads as before.
    for (Coding coding : {Coding::Baseline, Coding::Progressive}) {
        const auto flat = make_jpeg(1024, 768, coding, true);
        ASSERT_EQ(load(flat), Ok) << static_cast<int>(coding) << ", " << flat.size() << " bytes";
    }
    const auto photo = make_jpeg(300, 200, Coding::Baseline);
    const std::vector<std::uint8_t> cut(photo.begin(), photo.begin() + std::ptrdiff_t(photo.size() * 3 / 4));
    EXPECT_EQ(load(cut), Ok);
}

}  // namespace
