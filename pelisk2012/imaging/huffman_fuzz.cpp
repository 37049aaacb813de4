// libFuzzer target for the Huffman unpacker: any bytes, read in byte form and in image
// form, must be refused or decoded without reading outside them; and what the packer
// makes of the same bytes must unpack to them again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "pelisk2012/imagecore/c32bppDIB.h"
#include "pelisk2012/imaging/huffman.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pelisk;
    std::span<const std::uint8_t> bytes(data, size);
    cHuffman h;
    std::vector<std::uint8_t> out;
    h.UnpackPixels(bytes, 0, out, nullptr);
    c32bppDIB image;
    h.UnpackPixels(bytes, size > 3 ? 3 : 0, out, &image);
    if (size) {
        std::vector<std::uint8_t> packed;
        h.PackPixels(nullptr, bytes, packed);
        std::vector<std::uint8_t> back;
        if (!h.UnpackPixels(packed, 0, back, nullptr) || back != std::vector<std::uint8_t>(data, data + size)) {
            std::abort();
        }
    }
    return 0;
}
