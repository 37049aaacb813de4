#pragma once
// cHuffman: a byte-oriented static Huffman coder (one code per byte value, the code table in
// front of the coded data). The image-list record packs its entry table with it, and reads
// strips packed by it. A packed block is self-describing; it may sit anywhere inside a
// larger buffer.
//
// Block (integers little-endian; the image form adds width and height after the size):
//   magic 0D 33 45 48 | source size s | [width | height] | total length L | symbol count n
//   | n × (value, code length) | code patterns | coded data | one spare zero byte
// The stored kind (magic 0D 30 45 48), used when coding would not shrink the data, is
//   byte form:  magic | s | L | 0 (2 bytes) | s bytes | spare zero byte
//   image form: magic | s | width | height | s bytes | spare zero byte

#include <cstdint>
#include <span>
#include <vector>

namespace pelisk {

class c32bppDIB;

class cHuffman {
public:
    // Packs the pixel bits of `sourceImage` (image form) or, without an image, all of
    // `sourceBytes` (byte form) into `packed`, which receives exactly one block. True.
    bool PackPixels(const c32bppDIB* sourceImage, std::span<const std::uint8_t> sourceBytes,
                    std::vector<std::uint8_t>& packed);

    // Unpacks the block at index `start` of `packed`: into `outImage` (image form, the image
    // made at the stored size) or, without an image, into `outBytes` (byte form, s bytes).
    // False when the block is not usable; data that end early leave the rest 0.
    bool UnpackPixels(std::span<const std::uint8_t> packed, std::int64_t start,
                      std::vector<std::uint8_t>& outBytes, c32bppDIB* outImage);
};

}  // namespace pelisk
