// The image-list export record ("TQNR", version 2): one list as one self-contained byte
// array. The collection writes and reads the record header; the store writes and reads the
// body (list header, entry table, trailer and strip).
//
//   0  "TQNR" | 4 version | 8 A = t + 1 | 12 B = A + 3 | 16 K | 20 list key (UTF-16LE)
//   H = 20 + K: image count n | keyed-image count | width | height
//   H + 16: n entries {length word = tag bytes × 65536 + key bytes | key | tag}, or one
//           Huffman block (byte form) holding them, whose spare last byte is t
//   t: marker 3 | DelayLoaded (0 or 0xFFFF, 16 bits) | flags | strip bytes (from t + 7)
//
// A record is taken whole or not at all: every count and length is checked against the
// bytes before anything of the list changes.

#include <algorithm>
#include <cstring>
#include <limits>

#include "pelisk2012/imaging/huffman.h"
#include "pelisk2012/imaging/image_lists.h"
#include "pelisk2012/imaging/image_lists_internal.h"
#include "pelisk2012/imaging/load_save.h"
#include "platform/base/text.h"

namespace pelisk {

using namespace image_list_detail;
using DN = ENUM_DATA_NAMES;

namespace {

constexpr std::uint8_t flag_packed_entries = 4;
constexpr std::uint8_t strip_file = 0;
constexpr std::uint8_t strip_pixels = 1;
constexpr std::uint8_t strip_packed_file = 2;

std::int32_t get32(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::int32_t>(std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 |
                                     std::uint32_t(b[at + 2]) << 16 | std::uint32_t(b[at + 3]) << 24);
}
void put32(std::uint8_t* p, std::int64_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    p[0] = static_cast<std::uint8_t>(u);
    p[1] = static_cast<std::uint8_t>(u >> 8);
    p[2] = static_cast<std::uint8_t>(u >> 16);
    p[3] = static_cast<std::uint8_t>(u >> 24);
}

std::string utf16le_bytes(std::string_view utf8) {
    std::string out;
    for (char32_t c : vb::utf8_to_u32(utf8)) {
        auto unit = [&](std::uint32_t u) {
            out.push_back(static_cast<char>(u & 0xFF));
            out.push_back(static_cast<char>(u >> 8));
        };
        if (c >= 0x10000) {
            const std::uint32_t v = std::uint32_t(c) - 0x10000;
            unit(0xD800 + (v >> 10));
            unit(0xDC00 + (v & 0x3FF));
        } else {
            unit(c);
        }
    }
    return out;
}

// UTF-16LE to UTF-8; a lone surrogate becomes U+FFFD.
std::string utf8_from_utf16le(std::span<const std::uint8_t> bytes) {
    std::u32string cps;
    const std::size_t units = bytes.size() / 2;
    for (std::size_t i = 0; i < units; ++i) {
        const std::uint32_t u = bytes[2 * i] | std::uint32_t(bytes[2 * i + 1]) << 8;
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < units) {
            const std::uint32_t low = bytes[2 * i + 2] | std::uint32_t(bytes[2 * i + 3]) << 8;
            if (low >= 0xDC00 && low < 0xE000) {
                cps.push_back(static_cast<char32_t>(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00)));
                ++i;
                continue;
            }
        }
        cps.push_back(u >= 0xD800 && u < 0xE000 ? U'\uFFFD' : static_cast<char32_t>(u));
    }
    return vb::u32_to_utf8(cps);
}

// The size a PNG declares, before anything is decoded; false when the bytes are no PNG.
bool png_declared_size(std::span<const std::uint8_t> b, std::uint32_t& w, std::uint32_t& h) {
    static constexpr std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (b.size() < 24 || std::memcmp(b.data(), signature, 8) != 0 || std::memcmp(b.data() + 12, "IHDR", 4) != 0)
        return false;
    auto be = [&](std::size_t at) {
        return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 | std::uint32_t(b[at + 2]) << 8 |
               b[at + 3];
    };
    w = be(16);
    h = be(20);
    return true;
}

}  // namespace

// --- Writing ----------------------------------------------------------------------------------

bool cListImages::WriteListData(std::vector<std::uint8_t>& outData, std::int32_t H, std::int32_t& A,
                                std::int32_t& B, bool Compress) {
    if (count_ == 0) return false;
    std::vector<std::uint8_t> strip_bytes;
    std::uint8_t flags = strip_file;
    if (!strip_->GetOrginalFormat(strip_bytes)) {
        if (!PrepareStrip(count_, 0, 0)) return false;
        if (!SaveToStream_PNG(*strip_, strip_bytes) || strip_bytes.empty()) {
            // Without a PNG encoder the pixels themselves are packed, when allowed.
            if (!Compress) return false;
            cHuffman coder;
            if (!coder.PackPixels(strip_.get(), {}, strip_bytes) || strip_bytes.empty()) return false;
            flags = strip_pixels;
        }
    }

    // The entry table.
    std::vector<std::uint8_t> entries;
    std::int64_t text_bytes = 0;
    std::int32_t keyed = 0;
    for (std::int32_t i = 0; i < count_; ++i) {
        const std::string key = utf16le_bytes(items_[static_cast<std::size_t>(i)].key);
        const std::string tag = utf16le_bytes(tags_[static_cast<std::size_t>(i)]);
        // The word holds the key's byte count in 16 bits and the tag's in the 15 bits above:
        // longer texts cannot be written without corrupting the record.
        if (key.size() > 0xFFFF || tag.size() > 0x7FFF) vb::raise(vb::ErrorNumber::Overflow);
        if (!key.empty()) ++keyed;
        std::uint8_t word[4];
        put32(word, std::int64_t(tag.size()) * 65536 + std::int64_t(key.size()));
        entries.insert(entries.end(), word, word + 4);
        entries.insert(entries.end(), key.begin(), key.end());
        entries.insert(entries.end(), tag.begin(), tag.end());
        text_bytes += static_cast<std::int64_t>(key.size() + tag.size());
    }

    std::vector<std::uint8_t> packed;
    if (text_bytes > 1024) {
        flags |= flag_packed_entries;
        cHuffman coder;
        if (!coder.PackPixels(nullptr, entries, packed) || packed.empty()) return false;
    }
    const std::size_t table = packed.empty() ? entries.size() : packed.size();
    const std::size_t t = static_cast<std::size_t>(H) + 16 + (packed.empty() ? table : table - 1);
    const std::size_t total = t + 7 + strip_bytes.size() + (packed.empty() ? 0 : 1);
    if (total > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()) - 8) {
        vb::raise(vb::ErrorNumber::Overflow);
    }
    outData.assign(total, 0);
    std::uint8_t* p = outData.data();
    put32(p + H, count_);
    put32(p + H + 4, keyed);
    put32(p + H + 8, width_);
    put32(p + H + 12, height_);
    if (packed.empty()) std::copy(entries.begin(), entries.end(), p + H + 16);
    else std::copy(packed.begin(), packed.end(), p + H + 16);
    put32(p + t, 3);
    const std::uint16_t delay = delay_loaded_ ? 0xFFFF : 0;
    p[t + 4] = static_cast<std::uint8_t>(delay);
    p[t + 5] = static_cast<std::uint8_t>(delay >> 8);
    p[t + 6] = flags;
    std::copy(strip_bytes.begin(), strip_bytes.end(), p + t + 7);
    A = static_cast<std::int32_t>(t + 1);
    B = A + 3;
    return true;
}

bool cImageLists::ExportImageList(const vb::Variant& Index, std::vector<std::uint8_t>& outData) {
    const std::int32_t n = FindList(Index);
    if (n == 0) {
        vb::raise(image_list_errors::invalid_key_or_index, text_invalid_key_or_index,
                  "ImageLists.ExportImageList");
    }
    const auto& list = lists_[static_cast<std::size_t>(n - 1)];
    const std::int32_t k = KeyOfList(list->identity());
    const std::string key = utf16le_bytes(k ? keys_[static_cast<std::size_t>(k - 1)].key : std::string());
    if (key.size() > 0x7FFFFFF) vb::raise(vb::ErrorNumber::Overflow, "ImageLists.ExportImageList");
    const auto H = static_cast<std::int32_t>(20 + key.size());
    std::vector<std::uint8_t> record;
    std::int32_t A = 0, B = 0;
    bool ok = false;
    try {
        ok = list->Images()->WriteListData(record, H, A, B, compression_);
    } catch (const vb::Error& e) {
        vb::raise(e.number(), e.description(), "ImageLists.ExportImageList");
    }
    if (!ok) {
        vb::raise(image_list_errors::export_failed, text_export_failed, "ImageLists.ExportImageList");
    }
    std::memcpy(record.data(), "TQNR", 4);
    put32(record.data() + 4, 2);
    put32(record.data() + 8, A);
    put32(record.data() + 12, B);
    put32(record.data() + 16, static_cast<std::int64_t>(key.size()));
    std::copy(key.begin(), key.end(), record.data() + 20);
    outData = std::move(record);
    return true;
}

// --- Reading -----------------------------------------------------------------------------------

bool cListImages::ReadListData(std::span<const std::uint8_t> in, std::int32_t H, std::int32_t A,
                               std::int32_t Version) {
    const std::int64_t N = static_cast<std::int64_t>(in.size());
    if (H < 20 || std::int64_t(H) + 16 > N) return false;
    const std::int32_t n = get32(in, static_cast<std::size_t>(H));
    const std::int32_t keyed = get32(in, static_cast<std::size_t>(H) + 4);
    const std::int32_t W = get32(in, static_cast<std::size_t>(H) + 8);
    const std::int32_t Hh = get32(in, static_cast<std::size_t>(H) + 12);
    if (W <= 0 || Hh <= 0 || std::int64_t(W) * Hh > 1024000) return false;
    const std::int32_t capacity = max_images_for(W, Hh);
    if (n < 0 || n > capacity || keyed < 0 || keyed > n) return false;

    const std::int64_t t = std::int64_t(A) - 1;
    if (t < std::int64_t(H) + 16 || t + 7 > N) return false;
    const std::uint8_t flags = Version == 2 ? in[static_cast<std::size_t>(t) + 6] : 0;
    const std::uint8_t strip_kind = flags & ~flag_packed_entries;
    if (strip_kind != strip_file && strip_kind != strip_pixels && strip_kind != strip_packed_file) return false;

    // The entry table: from the record up to the trailer, or unpacked from a block that
    // ends on the trailer's first byte.
    std::vector<std::uint8_t> unpacked;
    std::span<const std::uint8_t> table = in.subspan(static_cast<std::size_t>(H) + 16,
                                                     static_cast<std::size_t>(t - H - 16));
    cHuffman coder;
    if (flags & flag_packed_entries) {
        if (!coder.UnpackPixels(in.first(static_cast<std::size_t>(t) + 1), std::int64_t(H) + 16, unpacked,
                                nullptr)) {
            return false;
        }
        table = unpacked;
    }
    // Each entry takes at least its 4-byte word.
    if (std::int64_t(n) * 4 > static_cast<std::int64_t>(table.size())) return false;

    Snapshot state;
    state.count = n;
    state.tags.resize(static_cast<std::size_t>(n));
    std::vector<std::string> image_keys(static_cast<std::size_t>(n));
    std::size_t at = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        if (at + 4 > table.size()) return false;
        const auto word = static_cast<std::uint32_t>(get32(table, at));
        at += 4;
        const std::size_t k = word & 0xFFFF;
        const std::size_t g = word >> 16;
        if ((k | g) & 1 || g > 0x7FFF || at + k + g > table.size()) return false;
        image_keys[static_cast<std::size_t>(i)] = utf8_from_utf16le(table.subspan(at, k));
        state.tags[static_cast<std::size_t>(i)] = utf8_from_utf16le(table.subspan(at + k, g));
        at += k + g;
    }
    std::int32_t keys_found = 0;
    for (const auto& key : image_keys) keys_found += key.empty() ? 0 : 1;
    if (keys_found != keyed) return false;

    const bool delay = (in[static_cast<std::size_t>(t) + 4] | in[static_cast<std::size_t>(t) + 5]) != 0;
    const std::int64_t strip_at = t + std::int64_t(get32(in, static_cast<std::size_t>(t))) + 4;
    if (strip_at < t + (Version == 2 ? 7 : 6) || strip_at >= N) return false;
    std::span<const std::uint8_t> strip_bytes = in.subspan(static_cast<std::size_t>(strip_at));

    std::vector<std::uint8_t> file;
    if (strip_kind == strip_packed_file) {
        if (!coder.UnpackPixels(strip_bytes, 0, file, nullptr) || file.empty()) return false;
    } else if (strip_kind == strip_file) {
        file.assign(strip_bytes.begin(), strip_bytes.end());
    }

    // The strip must hold a cell for every image, at the list's height; a strip far wider
    // than its images is not one this list wrote.
    const std::int64_t max_width = (std::int64_t(n) + 3) * W;
    auto strip_fits = [&](std::int64_t w, std::int64_t h) {
        return h == Hh && w >= std::int64_t(n) * W && w <= max_width;
    };
    std::uint32_t declared_w = 0, declared_h = 0;
    const bool declared = !file.empty() && png_declared_size(file, declared_w, declared_h);
    if (declared && !strip_fits(declared_w, declared_h)) return false;

    auto strip = vb::make_ref<c32bppDIB>();
    strip->gdiToken(owner_token());
    strip->KeepGDIplusActive(true);
    if (strip_kind == strip_pixels) {
        if (!coder.UnpackPixels(strip_bytes, 0, file, strip.get()) || !strip_fits(strip->Width(), strip->Height())) {
            return false;
        }
    } else if (delay && declared) {
        // Kept undecoded until the first use (the store decodes it then, and reports a
        // strip that does not decode); its PNG header has shown that it fits the list.
        strip->SetOriginalBytes(std::move(file));
    } else {
        // Bytes whose size no header tells are decoded now, delay-loaded or not, so that a
        // record whose pictures are not pictures is refused here.
        if (!LoadPicture_Stream(*strip, file, 32, 32, 0, 0, false, 32) || !strip->handle() ||
            !strip_fits(strip->Width(), strip->Height())) {
            return false;
        }
    }

    // Everything holds together: the store takes the record over.
    state.delay_loaded = delay;
    state.strip = strip;
    Clear();
    width_ = W;
    height_ = Hh;
    set_capacity(n);
    for (std::int32_t i = 0; i < n; ++i) {
        auto proxy = vb::make_ref<cListImage>();
        items_[static_cast<std::size_t>(i)] = ItemRecord{proxy, {}};
        tags_[static_cast<std::size_t>(i)] = std::move(state.tags[static_cast<std::size_t>(i)]);
        InsertImageIdentity(proxy->identity(), i + 1, 0);
    }
    count_ = n;
    for (std::int32_t i = 0; i < n; ++i) {
        auto& key = image_keys[static_cast<std::size_t>(i)];
        if (key.empty()) continue;
        std::int32_t key_at = 0;
        if (FindImageKey(key, key_at)) {
            // Two images of one record under one key: the record is damaged.
            Clear();
            return false;
        }
        items_[static_cast<std::size_t>(i)].key = key;
        InsertImageKey(std::move(key), key_at, items_[static_cast<std::size_t>(i)].proxy->identity());
    }
    for (auto& item : items_) {
        if (item.proxy) item.proxy->SetOwner(this);
    }
    delay_loaded_ = delay;
    strip_ = strip;
    if (owner_) {
        owner_->ClassDataLong(DN::Data_Height, 0, Hh);
        owner_->ClassDataLong(DN::Data_Width, 0, W);
    }
    return true;
}

vb::Ref<cImageList> cImageLists::ImportImageList(std::span<const std::uint8_t> in, std::string& Key) {
    const std::int64_t N = static_cast<std::int64_t>(in.size());
    if (N < 21 || std::memcmp(in.data(), "TQNR", 4) != 0) return {};
    const std::int64_t A = get32(in, 8);
    const std::int64_t B = get32(in, 12);
    if (N < B + 2 || A - 1 < 0 || A + 3 > N) return {};
    if (get32(in, static_cast<std::size_t>(A - 1)) + A != B) return {};
    const std::int32_t version = get32(in, 4);
    if (version < 0 || version > 2) {
        vb::raise(image_list_errors::bad_version, text_bad_version, "ImageLists.ImportImageList");
    }
    const std::int64_t K = get32(in, 16);
    if (K < 0 || 20 + K > N || (K & 1)) return {};
    const std::string stored = utf8_from_utf16le(in.subspan(20, static_cast<std::size_t>(K)));
    std::string key = stored;
    std::int32_t at = 0;
    for (std::int64_t m = 1; !lists_.empty() && FindListKey(key, at); ++m) {
        key = stored + "(" + std::to_string(m) + ")";
    }

    // The list is built aside and joins the collection only once its body has been read.
    auto list = vb::make_ref<cImageList>();
    list->InitializeList(0, 0, 0, this);
    bool ok = false;
    try {
        ok = list->Images()->ReadListData(in, static_cast<std::int32_t>(20 + K), static_cast<std::int32_t>(A),
                                          version);
    } catch (const vb::Error& e) {
        list->DetachOwner();
        vb::raise(e.number(), e.description(), "ImageLists.ImportImageList");
    } catch (const std::bad_alloc&) {
        list->DetachOwner();
        vb::raise(vb::ErrorNumber::OutOfMemory, "ImageLists.ImportImageList");
    }
    if (!ok) {
        list->DetachOwner();
        vb::raise(image_list_errors::import_failed, text_import_failed, "ImageLists.ImportImageList");
    }
    FindListKey(key, at);
    lists_.push_back(list);
    keys_.insert(keys_.begin() + (at - 1), KeyRecord{key, list->identity()});
    Key = key;
    return list;
}

std::int32_t cImageLists::ImageSizesFromStream(std::vector<std::uint8_t>& inStream,
                                               std::vector<std::int32_t>& arraySizes) {
    arraySizes.clear();
    c32bppDIB probe;
    bool loaded = false;
    try {
        loaded = LoadPicture_Stream(probe, inStream, 32, 32, 0, 0, true, 32) && probe.handle();
    } catch (const vb::Error&) {
        loaded = false;
    }
    if (!loaded) return 0;
    std::vector<std::int32_t> sizes;
    const std::int32_t m = SourceIconSizes(probe, sizes);
    if (m > 0) {
        arraySizes = std::move(sizes);
        return m;
    }
    arraySizes = {probe.Width(), probe.Height(), 0, 0};
    return 1;
}

}  // namespace pelisk
