/*
 * Walks a GIF's blocks with one shared cursor, ReadPos, which the byte readers advance and
 * ParseGif sometimes sets directly. A graphic control extension fills a pending record, and the
 * next image descriptor completes it and stores it in Frames. FillPow2 must run before ParseGif,
 * since colour table sizes come from Pow2. Faults during the walk are thrown to ParseGif, which
 * catches them and keeps the images already stored.
 */
#include "pelisk2012/imagecontrols/gif_frames.h"

#include <algorithm>
#include <cctype>

namespace pelisk::gifanim {

namespace {

// Any failure inside a parse ends it where it stands (the images before it are kept).
struct ParseStop {};

// Folds only the bytes, so `text` must already be in the case that `upper` selects. Lengths must
// match exactly.
bool equals_folded(const std::vector<std::uint8_t>& bytes, std::string_view text, bool upper) {
    if (bytes.size() != text.size()) return false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const int c = upper ? std::toupper(bytes[i]) : std::tolower(bytes[i]);
        if (c != static_cast<unsigned char>(text[i])) return false;
    }
    return true;
}

}  // namespace

void FrameStore::FillPow2() {
    for (std::size_t i = 0; i < Pow2.size(); ++i) Pow2[i] = 1 << i;
}

// This also zeroes Pow2, so FillPow2 has to run again before the next parse; otherwise every table
// would read as having no entries.
void FrameStore::clear_parsed() {
    Frames.clear();
    BlockTable.clear();
    Palettes = {};
    CachedPalettes = {};
    Pow2 = {};
}

std::uint8_t FrameStore::ReadGifByte() {
    if (ReadPos < 1 || ReadPos > size()) throw EndOfFile{};
    return at(ReadPos++);
}

// Low byte first: 0x2C, 0x01 gives 300. Both bytes must exist, or it throws with the cursor
// unmoved.
std::uint32_t FrameStore::ReadGifWord() {
    if (ReadPos < 1 || ReadPos + 1 > size()) throw EndOfFile{};
    const std::uint32_t v = at(ReadPos) | (std::uint32_t(at(ReadPos + 1)) << 8);
    ReadPos += 2;
    return v;
}

void FrameStore::ReadGifBlock(std::int32_t n) {
    // A block of no bytes cannot be sized: like every fault inside a parse, it ends it.
    if (n <= 0) throw ParseStop{};
    ScratchBytes.assign(static_cast<std::size_t>(n), 0);
    // Short data do not throw here: ScratchBytes stays all zeros and the cursor does not move, so
    // a file under 6 bytes simply fails the signature test.
    if (ReadPos < 1 || ReadPos + n - 1 > size()) return;
    std::copy_n(GifBytes.begin() + (ReadPos - 1), n, ScratchBytes.begin());
    ReadPos += n;
}

// Hops from length byte to length byte. With 2, a, b, 0 at position 10 it goes to 13, finds the
// zero and ends at 14. A length reaching past the data leaves the cursor beyond the end, where the
// next byte read throws.
void FrameStore::SkipGifSubBlocks() {
    while (ReadPos >= 1 && ReadPos <= size()) {
        const std::uint8_t n = at(ReadPos);
        if (n == 0) break;
        ReadPos += n + 1;
    }
    ReadPos += 1;
}

// `bits` must be 1 to 8. The whole table is checked against the data first, so a truncated one
// adds no entry to ColorTables.
void FrameStore::ReadColorTable(std::int32_t table, std::int32_t bits) {
    const std::int32_t n = Pow2[static_cast<std::size_t>(bits)];
    if (ReadPos < 1 || ReadPos + std::int64_t(n) * 3 - 1 > size()) throw EndOfFile{};
    if (Palettes.ColorTables.size() < static_cast<std::size_t>(table) + 1) {
        ColorTable empty{};
        // Skipped slots are filled with zeros: without a global table the first local one is still
        // number 1, and slot 0 has a count of 0.
        Palettes.ColorTables.resize(static_cast<std::size_t>(table) + 1, empty);
    }
    ColorTable& t = this->table(table);
    for (std::int32_t k = 0; k < n; ++k) {
        t[static_cast<std::size_t>(k)] = at(ReadPos) * 65536 + at(ReadPos + 1) * 256 + at(ReadPos + 2);
        ReadPos += 3;
    }
    t[256] = n;
}

// Returns 0 for a wrong signature or an image without colours, even if earlier images were already
// stored, so callers must go by the result and not by Frames.
std::int32_t FrameStore::ParseGif() {
    BlockTable.assign(10, GifBlock{});
    ReadPos = 1;
    std::int32_t count = 0;
    GifFrame r{};
    bool global_table = false;
    try {
        ReadGifBlock(6);
        if (!equals_folded(ScratchBytes, "gif89a", false) && !equals_folded(ScratchBytes, "gif87a", false)) return 0;
        // The screen size at positions 7 to 10 is passed over, because the animation's size comes
        // from the frames' extents. Position 11 holds the flags and 14 follows the descriptor.
        ReadPos = 11;
        const std::uint8_t flags = ReadGifByte();
        ReadPos = 14;
        if (flags & 0x80) {
            Palettes.CurrentTable = 0;
            ReadColorTable(0, (flags & 7) + 1);
            global_table = true;
        }
        for (bool more = true; more;) {
            const std::uint8_t b = ReadGifByte();
            switch (b) {
            case 0x00:  // stray zero bytes between blocks
                break;
            case 0x21: {
                const std::uint8_t label = ReadGifByte();
                if (label == 0xFF) {
                    const std::uint8_t n = ReadGifByte();
                    ReadGifBlock(n);
                    if (equals_folded(ScratchBytes, "NETSCAPE2.0", true)) {
                        const std::uint8_t s = ReadGifByte();
                        if (s == 3) {
                            ++ReadPos;  // the sub-block's first byte, whatever it holds
                            GifInfo.Loops = static_cast<std::int32_t>(ReadGifWord());
                        } else {
                            // Steps back onto the length byte so that SkipGifSubBlocks can start
                            // from it.
                            --ReadPos;
                        }
                    }
                    SkipGifSubBlocks();
                } else if (label == 0xF9) {
                    // Starting afresh means that a second extension before the same image replaces
                    // the first.
                    r = GifFrame{};
                    // The cursor is already past the label, so two back is the "!".
                    r.StripX = static_cast<std::int32_t>(ReadPos - 2);
                    ReadGifByte();  // the block size, whatever it says
                    const std::uint8_t packed = ReadGifByte();
                    // Keeps two of the field's three bits, so 4 to 7 become 0 to 3; packed 0x09
                    // gives 2.
                    r.Disposal = static_cast<std::uint8_t>((packed / 4) & 3);
                    // The first image has no earlier picture to restore.
                    if (r.Disposal == 3 && count == 0) r.Disposal = 0;
                    r.Delay = static_cast<std::int32_t>(ReadGifWord()) * 10;
                    r.HasTransparency = packed & 1;
                    // Both branches end at StripX + 7, the extension's usual terminator; without
                    // transparency the index byte is skipped and TransparentIndex stays 0.
                    if (r.HasTransparency == 1) r.TransparentIndex = ReadGifByte();
                    else ReadPos = std::int64_t(r.StripX) + 7;
                    SkipGifSubBlocks();
                } else {
                    SkipGifSubBlocks();
                }
                break;
            }
            case 0x2C: {
                // `count` is not raised yet, so this is the next image's slot, which the spare
                // entry in BlockTable guarantees.
                GifBlock& start_entry = BlockTable[static_cast<std::size_t>(count)];
                start_entry.Start = static_cast<std::int32_t>(ReadPos - 1);
                // Positions start at 1, so 0 means that no control extension came before this
                // image.
                if (r.StripX == 0) r.StripX = start_entry.Start;
                r.Left = static_cast<std::int32_t>(ReadGifWord());
                r.Top = static_cast<std::int32_t>(ReadGifWord());
                r.Width = static_cast<std::int32_t>(ReadGifWord());
                r.Height = static_cast<std::int32_t>(ReadGifWord());
                const std::uint8_t packed = ReadGifByte();
                if (packed & 0x80) {
                    r.ColorTableIndex = Palettes.CurrentTable + 1;
                    ReadColorTable(r.ColorTableIndex, (packed & 7) + 1);
                    // Advanced only after the table was read, so a truncated table does not use up
                    // a number.
                    Palettes.CurrentTable = r.ColorTableIndex;
                } else if (!global_table) {
                    return 0;  // an image with no colours at all: the whole file fails
                }
                ReadGifByte();  // the LZW minimum code size (the decoder reads it)
                SkipGifSubBlocks();
                if (count == max_gif_frames) throw ParseStop{};
                ++count;
                GifBlock& entry = block(count);
                // Beyond the data by at most 257 bytes when the sub-blocks run past its end.
                entry.Length = static_cast<std::int32_t>(std::min<std::int64_t>(ReadPos - entry.Start, 0x7FFFFFFF));
                if (entry.Length >= 3) {
                    Frames.resize(static_cast<std::size_t>(count));
                    // Keeps the spare slot: the tenth image grows 10 entries to 15. The resize may
                    // move the entries, so `entry` must not be used after it.
                    if (count == static_cast<std::int32_t>(BlockTable.size())) BlockTable.resize(BlockTable.size() + 5);
                    frame(count) = r;
                    // These only grow, so GifInfo has to start at zero for each new file. Left 10
                    // and Width 20 need a width of 30.
                    GifInfo.Width = std::max(GifInfo.Width, r.Left + r.Width);
                    GifInfo.Height = std::max(GifInfo.Height, r.Top + r.Height);
                } else {
                    --count;
                }
                // A control extension applies to one image only.
                r = GifFrame{};
                break;
            }
            default:  // the trailer, or a byte that starts no known block
                more = false;
                break;
            }
        }
    } catch (const EndOfFile&) {
    } catch (const ParseStop&) {
    } catch (const std::bad_alloc&) {
    }
    // `count` rises before Frames grows, so a failed allocation in between can leave it one ahead;
    // the added record holds defaults.
    if (count > 0 && count > frame_count()) Frames.resize(static_cast<std::size_t>(count));
    return count;
}

// Judges by lead bytes alone and expects valid UTF-8: U+00FF is C3 BF and passes, U+0100 is C4 80
// and fails.
bool IsNarrowName(std::string_view utf8) {
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) continue;
        // Two-byte sequences lead with 0xC2 or 0xC3 up to U+00FF; anything else is above it.
        if (c == 0xC2 || c == 0xC3) {
            ++i;
            continue;
        }
        return false;
    }
    return true;
}

}  // namespace pelisk::gifanim
