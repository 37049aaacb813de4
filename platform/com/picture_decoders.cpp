/*
 * Keeps one process-wide list of named readers and hands picture bytes to each in turn until one
 * accepts them.
 */
#include "platform/com/picture_decoders.h"

#include <utility>

namespace com {

namespace {
std::vector<std::pair<std::string, PictureDecoder>>& decoders() {
    static std::vector<std::pair<std::string, PictureDecoder>> d;
    return d;
}
}  // namespace

void register_picture_decoder(std::string name, PictureDecoder decoder) {
    for (auto& [n, d] : decoders())
        if (n == name) {
            d = std::move(decoder);
            return;
        }
    decoders().emplace_back(std::move(name), std::move(decoder));
}

bool decode_picture(std::span<const std::uint8_t> bytes, DecodedPicture& out) {
    for (auto& [name, d] : decoders()) {
        // Each reader gets a fresh picture, so what a refusing one left half filled reaches
        // neither the next reader nor `out`.
        DecodedPicture p;
        if (d && d(bytes, p)) {
            out = std::move(p);
            return true;
        }
    }
    return false;
}

}  // namespace com
