#pragma once
// Picture objects made from image file bytes, remembering the bytes they were made from, so
// that a GIF handed out as a picture can be taken back as the same file (the animated
// image's AnimatedGIF property goes both ways).
//
// This is the library's own stand-in until the platform's picture loader keeps file bytes
// itself: the picture is decoded by the image engine's loader chain, and its bytes are kept
// beside it, by its handle, for as long as the picture lives.

#include <cstdint>
#include <vector>

#include "platform/com/picture.h"

namespace pelisk {

// A picture of the first `length` bytes (a GIF, PNG, BMP, icon or TGA file); none when
// they do not decode.
com::Ref<com::Picture> PictureFromBytes(const std::vector<std::uint8_t>& bytes, std::int32_t length);
// The file bytes a picture was made from by PictureFromBytes; false (and `bytes` emptied)
// for any other picture.
bool picture_file_bytes(const com::Picture& picture, std::vector<std::uint8_t>& bytes);

}  // namespace pelisk
