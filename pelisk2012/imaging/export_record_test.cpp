// The image-list export record: round trips, the byte layout, the packed entry table, keys
// on import, the strip encodings, delay loading, and damaged or hostile records.

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "pelisk2012/imaging/huffman.h"
#include "pelisk2012/imaging/image_lists.h"
#include "pelisk2012/imaging/image_lists_testing.h"
#include "pelisk2012/imaging/load_save.h"
#include "platform/base/error.h"

namespace pelisk {
namespace {

using namespace image_list_testing;
using Bytes = std::vector<std::uint8_t>;

// Little-endian, as the record is. The top byte is widened to unsigned before its shift, since
// 0x80 << 24 does not fit an int. The caller must leave four bytes from `at`.
std::int32_t read32(const Bytes& b, std::size_t at) {
    return static_cast<std::int32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t(b[at + 3]) << 24);
}
void write32(Bytes& b, std::size_t at, std::int64_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(v) >> (8 * i));
}

// Where the parts of a record are.
struct Layout {
    // Declared in the order they are computed, because strip is initialised from t. With the list
    // key "Ab" (4 bytes) and 14 bytes of entries, H = 24, t = 24 + 16 + 14 = 54 and strip = 61.
    // The header is read unchecked, so build this from an undamaged record.
    std::size_t H, t, strip;
    explicit Layout(const Bytes& r)
        : H(20 + static_cast<std::size_t>(read32(r, 16))),
          t(static_cast<std::size_t>(read32(r, 8)) - 1),
          strip(t + 7) {}
};

// A picture of its own: opaque colours from its number, a transparent corner and one
// half-transparent pixel.
vb::Ref<c32bppDIB> picture(int number, int w = 8, int h = 4) {
    // The fill changes with the number, so swapped pictures show up. number * 20 stays within a
    // byte up to 12.
    auto image = solid(w, h, {number * 20, 100, 200 - number, 255});
    put(*image, 0, 0, {0, 0, 0, 0});
    put(*image, w - 1, h - 1, {number, 40, 60, 128});
    put(*image, 1, 0, {number * 3, number * 5, number * 7, 255});
    return image;
}

struct Entry {
    std::string key, tag;
};

vb::Ref<cImageList> make_list(cImageLists& lists, const std::string& key, const std::vector<Entry>& entries,
                              int w = 8, int h = 4) {
    auto list = lists.Add(w, h, key, 1);
    int n = 0;
    for (const auto& e : entries) add(*list->Images(), *picture(++n, w, h), e.key, e.tag);
    return list;
}

Bytes record_of(cImageLists& lists, const vb::Variant& index) {
    Bytes out;
    EXPECT_TRUE(lists.ExportImageList(index, out));
    return out;
}

// The same images, keys, tags and sizes.
void expect_same_list(cImageList& a, cImageList& b) {
    auto x = a.Images(), y = b.Images();
    // ASSERT_EQ returns from this helper alone; the calling test goes on. It comes first because
    // the loop indexes both lists by one count.
    ASSERT_EQ(x->Count(), y->Count());
    EXPECT_EQ(a.Width(), b.Width());
    EXPECT_EQ(a.Height(), b.Height());
    for (int i = 1; i <= x->Count(); ++i) {
        EXPECT_EQ(x->Item(i)->Key(), y->Item(i)->Key()) << i;
        EXPECT_EQ(x->Item(i)->Tag(), y->Item(i)->Tag()) << i;
        for (int py = 0; py < a.Height(); ++py) {
            for (int px = 0; px < a.Width(); ++px) {
                const BGRA p = strip_pixel(*x, i, px, py), q = strip_pixel(*y, i, px, py);
                for (int c = 0; c < 4; ++c) {
                    // PNG keeps straight colours: a half-transparent pixel may come back one off.
                    EXPECT_NEAR(p[c], q[c], p[3] == 255 || p[3] == 0 ? 0 : 1) << i << " " << px << "," << py;
                }
            }
        }
    }
}

// Hands back the vb::Error that f raises, so that its parts can be checked one by one. If nothing
// is raised, the failure is recorded and an error numbered 0 comes back.
template <class F>
vb::Error error_of(F&& f) {
    try {
        f();
    } catch (const vb::Error& e) {
        return e;
    }
    ADD_FAILURE() << "no error raised";
    return vb::Error(0, "");
}

// These cover a key without a tag, a tag without a key, and text outside ASCII. The emoji needs a
// surrogate pair in UTF-16 (D83D DE00). Two entries have a key, so the record's keyed count is 2.
const std::vector<Entry> three = {{"Um", ""}, {"", "tag 2"}, {"Ação😀", "çãõ – ü"}};

TEST(ExportRecord, ARoundTripKeepsImagesKeysTagsAndSizes) {
    auto source = vb::make_ref<cImageLists>();
    auto list = make_list(*source, "photos", three);
    const Bytes record = record_of(*source, std::string("PHOTOS"));

    auto target = vb::make_ref<cImageLists>();
    std::string key = "ignored";
    auto copy = target->ImportImageList(record, key);
    ASSERT_TRUE(copy);
    EXPECT_EQ(key, "photos");
    EXPECT_EQ(copy->Key(), "photos");
    EXPECT_EQ(copy->Index(), 1);
    // Upper-case Ç and Ã must match too, so the key comparison cannot fold ASCII letters alone.
    EXPECT_EQ(copy->Images()->IsKeyAssigned("AÇÃO😀"), 3);
    expect_same_list(*list, *copy);
    // The imported list takes new images like any other.
    add(*copy->Images(), *picture(9), "more");
    EXPECT_EQ(copy->Images()->Count(), 4);
    source->Clear();
    target->Clear();
}

TEST(ExportRecord, TheRecordIsLaidOutByteForByte) {
    auto lists = vb::make_ref<cImageLists>();
    make_list(*lists, "Ab", {{"", ""}, {"k", "tg"}});
    const Bytes r = record_of(*lists, 1);
    const Layout at(r);
    EXPECT_EQ(std::string(r.begin(), r.begin() + 4), "TQNR");
    EXPECT_EQ(read32(r, 4), 2);
    // The importer demands marker + A = B; the marker is 3, hence B = A + 3.
    EXPECT_EQ(read32(r, 12), read32(r, 8) + 3);
    EXPECT_EQ(read32(r, 16), 4);
    EXPECT_EQ(Bytes(r.begin() + 20, r.begin() + 24), (Bytes{'A', 0, 'b', 0}));
    EXPECT_EQ(read32(r, at.H), 2);       // images
    EXPECT_EQ(read32(r, at.H + 4), 1);   // keyed images
    EXPECT_EQ(read32(r, at.H + 8), 8);
    EXPECT_EQ(read32(r, at.H + 12), 4);
    EXPECT_EQ(read32(r, at.H + 16), 0);  // no key, no tag: the word alone
    EXPECT_EQ(read32(r, at.H + 20), 4 * 65536 + 2);
    EXPECT_EQ(Bytes(r.begin() + at.H + 24, r.begin() + at.H + 30), (Bytes{'k', 0, 't', 0, 'g', 0}));
    // 16 bytes of list header, a 4-byte first entry and a second of 4 + 2 + 4 = 10 bytes.
    EXPECT_EQ(at.t, at.H + 30);
    EXPECT_EQ(read32(r, at.t), 3);
    EXPECT_EQ(r[at.t + 4] | r[at.t + 5], 0);  // not delay-loaded
    EXPECT_EQ(r[at.t + 6], 0);                  // plain file bytes, entries not packed
    EXPECT_EQ(Bytes(r.begin() + at.strip, r.begin() + at.strip + 4), (Bytes{0x89, 'P', 'N', 'G'}));
    lists->Clear();
}

TEST(ExportRecord, EntryTablesOver1024BytesArePackedAndReadBack) {
    for (std::size_t tag_chars : {std::size_t(512 - 1), std::size_t(512)}) {
        // Key "k" (2 bytes) plus the tag: 1024 bytes stay plain, 1026 are packed.
        auto lists = vb::make_ref<cImageLists>();
        // The threshold counts key and tag bytes and leaves out the length words, so the plain
        // table is 1024 + 2 × 4 = 1032 bytes long.
        auto list = make_list(*lists, "L", {{"k", std::string(tag_chars, 'x')}, {"", ""}});
        const Bytes r = record_of(*lists, 1);
        const Layout at(r);
        const bool packed = (r[at.t + 6] & 4) != 0;
        EXPECT_EQ(packed, tag_chars == 512);
        if (packed) {
            // A packed block shares its last byte with the trailer: the marker at t overwrites it.
            // So t = H + 16 + P - 1, and P follows by turning that round.
            const std::size_t P = at.t - at.H - 16 + 1;
            EXPECT_EQ(Bytes(r.begin() + at.H + 16, r.begin() + at.H + 20), (Bytes{0x0D, 0x33, 0x45, 0x48}));
            EXPECT_EQ(static_cast<std::size_t>(read32(r, at.H + 16 + 8)), P);
            // Packing adds a spare byte at the end of the record, left at zero.
            EXPECT_EQ(r.back(), 0);
            std::vector<std::uint8_t> png;
            ASSERT_TRUE(SaveToStream_PNG(*list->Images()->ImageStrip(), png));
            EXPECT_EQ(r.size(), at.H + 16 + P + 7 + png.size());
        }
        // The strip runs to the record's end, so the picture reader also receives the spare byte
        // after the PNG and must put up with it.
        auto target = vb::make_ref<cImageLists>();
        std::string key;
        auto copy = target->ImportImageList(r, key);
        ASSERT_TRUE(copy);
        expect_same_list(*list, *copy);
        lists->Clear();
        target->Clear();
    }
}

TEST(ExportRecord, ImportedKeysThatAreTakenGetANumberedSuffix) {
    auto lists = vb::make_ref<cImageLists>();
    make_list(*lists, "photos", three);
    const Bytes r = record_of(*lists, 1);
    std::string key;
    EXPECT_TRUE(lists->ImportImageList(r, key));
    EXPECT_EQ(key, "photos(1)");
    // "photos" and "photos(1)" are both taken now, so the counter goes on to 2. The suffix is put
    // on the stored key, not on the last try, which would give "photos(1)(2)".
    EXPECT_TRUE(lists->ImportImageList(r, key));
    EXPECT_EQ(key, "photos(2)");
    EXPECT_EQ(lists->Count(), 3);
    EXPECT_EQ(lists->IsKeyAssigned("PHOTOS(2)"), 3);

    auto icons = vb::make_ref<cImageLists>();
    make_list(*icons, "ICONS", {{"", ""}});
    auto other = vb::make_ref<cImageLists>();
    other->Add(8, 4, "Icons");
    // "Icons" blocks "ICONS" because keys match regardless of case; the suffix goes on the
    // record's own spelling.
    EXPECT_TRUE(other->ImportImageList(record_of(*icons, 1), key));
    EXPECT_EQ(key, "ICONS(1)");
    lists->Clear();
    icons->Clear();
    other->Clear();
}

TEST(ExportRecord, ExportRefusesUnknownListsAndEmptyLists) {
    auto lists = vb::make_ref<cImageLists>();
    lists->Add(8, 8, "empty");
    // Marks the output: the export builds its record in a local vector and moves it out last, so a
    // refused export must leave these bytes alone.
    Bytes out{1, 2, 3};
    // WriteListData answers false for a list with no images, and the collection turns that into
    // error 1976.
    auto e = error_of([&] { lists->ExportImageList(1, out); });
    EXPECT_EQ(e.number(), 1976);
    EXPECT_EQ(e.description(), "Error exporting image list. Ensure enough disk space and valid write-permissions");
    EXPECT_EQ(e.source(), "ImageLists.ExportImageList");
    e = error_of([&] { lists->ExportImageList(std::string("none"), out); });
    EXPECT_EQ(e.number(), 1962);
    EXPECT_EQ(e.source(), "ImageLists.ExportImageList");
    EXPECT_EQ(out, (Bytes{1, 2, 3}));
    lists->Clear();
}

TEST(ExportRecord, OtherVersionsAndNonRecords) {
    auto lists = vb::make_ref<cImageLists>();
    make_list(*lists, "photos", three);
    const Bytes good = record_of(*lists, 1);
    auto target = vb::make_ref<cImageLists>();
    std::string key;

    Bytes wrong_magic = good;
    wrong_magic[0] = 'X';
    Bytes bad_marker = good;
    write32(bad_marker, 12, read32(good, 12) + 1);
    Bytes marker_outside = good;
    // A equal to the record's size puts the marker's last three bytes past the end; the bound on A
    // must stop it before the marker is read.
    write32(marker_outside, 8, static_cast<std::int64_t>(good.size()));
    for (const Bytes& not_a_record : {Bytes(good.begin(), good.begin() + 20), Bytes(21, 0), wrong_magic, bad_marker,
                                      marker_outside, Bytes{}}) {
        EXPECT_FALSE(target->ImportImageList(not_a_record, key));
    }
    Bytes v3 = good;
    // The version is looked at after the marker, so a record that is sound otherwise raises an
    // error in place of the quiet refusal above.
    write32(v3, 4, 3);
    auto e = error_of([&] { target->ImportImageList(v3, key); });
    EXPECT_EQ(e.number(), 1974);
    EXPECT_EQ(e.description(), "Invalid ImageList Version. Update your ImageList classes/control");
    EXPECT_EQ(e.source(), "ImageLists.ImportImageList");
    EXPECT_EQ(target->Count(), 0);

    // Version 1 has no flags byte; the strip still starts after the marker's distance.
    Bytes v1 = good;
    // Below version 2 the reader takes the flags as 0, which is what this record's byte holds
    // anyway. The strip is found at t + 3 + 4 = t + 7.
    write32(v1, 4, 1);
    auto copy = target->ImportImageList(v1, key);
    ASSERT_TRUE(copy);
    expect_same_list(*lists->Item(1), *copy);
    lists->Clear();
    target->Clear();
}

TEST(ExportRecord, DelayLoadedListsKeepTheirStripUndecodedUntilUsed) {
    auto lists = vb::make_ref<cImageLists>();
    auto list = make_list(*lists, "photos", three);
    list->Images()->DelayLoaded(true);
    const Bytes r = record_of(*lists, 1);
    EXPECT_EQ(r[Layout(r).t + 4], 0xFF);

    auto target = vb::make_ref<cImageLists>();
    std::string key;
    auto copy = target->ImportImageList(r, key);
    ASSERT_TRUE(copy);
    auto images = copy->Images();
    EXPECT_TRUE(images->DelayLoaded());
    EXPECT_FALSE(images->ImageStrip()->handle());
    // Count and keys come from the entry table, so asking for them must not decode the strip.
    EXPECT_EQ(images->Count(), 3);
    EXPECT_EQ(images->Item(1)->Key(), "Um");
    EXPECT_EQ(record_of(*target, 1), r);  // the kept bytes go out unchanged
    EXPECT_FALSE(images->ImageStrip()->handle());

    Surface canvas(8, 4, 32);
    EXPECT_TRUE(images->Render(2, canvas.dc));
    EXPECT_TRUE(images->ImageStrip()->handle());
    // Picture 2 is filled with 2 × 20, 100 and 200 - 2; (3, 2) lies clear of its three special
    // pixels.
    EXPECT_EQ(canvas.get(3, 2), (std::array<int, 3>{40, 100, 198}));
    expect_same_list(*list, *copy);
    lists->Clear();
    target->Clear();
}

TEST(ExportRecord, ADelayLoadedStripIsNotDecodedOnImport) {
    // A strip whose PNG header fits the list but whose image data is damaged: a delay-loaded
    // import takes it without decoding it (and would have refused it, had it decoded it);
    // the first use then finds it and says so, the list keeping its entries.
    auto lists = vb::make_ref<cImageLists>();
    make_list(*lists, "photos", three)->Images()->DelayLoaded(true);
    Bytes r = record_of(*lists, 1);
    const Layout at(r);
    ASSERT_GT(r.size(), at.strip + 40);
    // A PNG begins with an 8-byte signature and a 25-byte IHDR chunk; with the next chunk's length
    // and type that makes 41 bytes, so its data starts there. The closing IEND chunk takes 12. The
    // size in IHDR stays whole and passes the check against the list.
    for (std::size_t i = at.strip + 41; i < r.size() - 12; ++i) r[i] ^= 0x55;  // IDAT data, not IEND

    auto target = vb::make_ref<cImageLists>();
    std::string key;
    auto copy = target->ImportImageList(r, key);
    ASSERT_TRUE(copy);
    auto images = copy->Images();
    EXPECT_EQ(images->Count(), 3);
    EXPECT_FALSE(images->ImageStrip()->handle());
    Surface canvas(8, 4, 32);
    try {
        images->Render(1, canvas.dc);
        ADD_FAILURE() << "the damaged strip was drawn";
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.number(), 1977);
    }
    EXPECT_EQ(images->Count(), 3);

    // The same record not delay-loaded is refused on import, as before.
    r[at.t + 4] = r[at.t + 5] = 0;
    // With the delay word cleared, the strip is decoded during the import, which fails and raises.
    // The count of 1 below is the list taken before.
    EXPECT_THROW(target->ImportImageList(r, key), vb::Error);
    EXPECT_EQ(target->Count(), 1);
    lists->Clear();
    target->Clear();
}

TEST(ExportRecord, PackedStripsInBothFormsAreRead) {
    auto lists = vb::make_ref<cImageLists>();
    auto list = make_list(*lists, "photos", three);
    const Bytes good = record_of(*lists, 1);
    const Layout at(good);
    cHuffman coder;

    Bytes packed_file;
    ASSERT_TRUE(coder.PackPixels(nullptr, std::span(good).subspan(at.strip), packed_file));
    // Everything up to the strip is kept, so A, B and t stay valid and the flags byte alone has to
    // tell the new form.
    Bytes form2(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(at.strip));
    form2.insert(form2.end(), packed_file.begin(), packed_file.end());
    form2[at.t + 6] = 2;

    Bytes packed_pixels;
    ASSERT_TRUE(coder.PackPixels(list->Images()->ImageStrip().get(), {}, packed_pixels));
    Bytes form1(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(at.strip));
    form1.insert(form1.end(), packed_pixels.begin(), packed_pixels.end());
    form1[at.t + 6] = 1;

    for (const Bytes* r : {&form1, &form2}) {
        auto target = vb::make_ref<cImageLists>();
        std::string key;
        auto copy = target->ImportImageList(*r, key);
        ASSERT_TRUE(copy);
        expect_same_list(*list, *copy);
        target->Clear();
    }
    lists->Clear();
}

// --- Damaged and hostile records ------------------------------------------------------------------

class HostileRecord : public ::testing::Test {
protected:
    // The target already owns a list, so that a failed import which disturbed the collection would
    // show.
    void SetUp() override {
        source = vb::make_ref<cImageLists>();
        original = make_list(*source, "photos", three);
        good = record_of(*source, 1);
        target = vb::make_ref<cImageLists>();
        kept = make_list(*target, "kept", {{"a", "b"}, {"c", "d"}});
    }
    void TearDown() override {
        source->Clear();
        target->Clear();
    }
    // The import fails whole: no new list, the old one untouched.
    void expect_refused(const Bytes& r, const std::string& what) {
        std::string key = "before";
        vb::Ref<cImageList> added;
        // A refusal may come as an empty reference or as an error, depending on which check fails;
        // an error must name the importer as its source.
        try {
            added = target->ImportImageList(r, key);
        } catch (const vb::Error& e) {
            EXPECT_EQ(e.source(), "ImageLists.ImportImageList") << what;
        }
        EXPECT_FALSE(added) << what;
        // Key is assigned last in the import, so a refusal must leave it as it was.
        EXPECT_EQ(key, "before") << what;
        EXPECT_EQ(target->Count(), 1) << what;
        EXPECT_EQ(target->Item(1)->Key(), "kept") << what;
        EXPECT_EQ(target->Item(1)->Images()->Count(), 2) << what;
        EXPECT_EQ(target->IsKeyAssigned("photos"), 0) << what;
    }

    vb::Ref<cImageLists> source, target;
    vb::Ref<cImageList> original, kept;
    Bytes good;
};

TEST_F(HostileRecord, CountsAndLengthsBeyondTheDataAreRefused) {
    const Layout at(good);
    // For instance, keyed count 3 passes the bound of three images but not the recount, which
    // finds two keys. Width 9 asks for a strip of at least 3 × 9 = 27 pixels. A tag length of
    // 0x7FFE is even and in range, so the bound on the table must catch it.
    struct Patch {
        const char* what;
        std::size_t offset;
        std::int64_t value;
    } patches[] = {
        {"huge image count", at.H, 0x7FFFFFFF},
        {"negative image count", at.H, -1},
        {"one image more", at.H, 4},
        {"keyed count too high", at.H + 4, 3},
        {"keyed count above the images", at.H + 4, 9},
        {"zero width", at.H + 8, 0},
        {"negative height", at.H + 12, -4},
        {"giant cells", at.H + 8, 100000},
        {"other height", at.H + 12, 5},
        {"narrower strip cells", at.H + 8, 9},
        {"key past the end", at.H + 16, 0xFFFE},
        {"odd key length", at.H + 16, 3},
        {"tag length past the end", at.H + 16, 0x7FFE0004},
        {"list key past the end", 16, 0x7FFFFFF0},
        {"trailer inside the entries", 8, static_cast<std::int64_t>(at.H + 10)},
        {"strip past the end", at.t, 0x7FFFFF00},
    };
    for (const auto& p : patches) {
        Bytes r = good;
        write32(r, p.offset, p.value);
        // The header must satisfy marker + A = B, so B is rebuilt from the patched value;
        // otherwise that mismatch alone would refuse the record.
        if (p.offset == 8) write32(r, 12, p.value + read32(r, static_cast<std::size_t>(p.value) - 1));
        if (p.offset == at.t) write32(r, 12, read32(r, 8) + p.value);
        expect_refused(r, p.what);
    }
}

TEST_F(HostileRecord, StripsThatDoNotHoldTheImagesAreRefused) {
    const Layout at(good);
    Bytes garbage(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(at.strip));
    // No PNG header declares a size here, so the reader decodes on import, even with the delay
    // word set below, and the garbage is found at once.
    garbage.resize(garbage.size() + 300, 0x5A);
    expect_refused(garbage, "garbage strip");

    Bytes delay_garbage = garbage;
    delay_garbage[at.t + 4] = delay_garbage[at.t + 5] = 0xFF;
    expect_refused(delay_garbage, "garbage strip, delay-loaded");

    // The record ends at t + 7, just where the strip should start; at least one strip byte is
    // required.
    Bytes no_strip(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(at.strip));
    expect_refused(no_strip, "no strip");

    Bytes unknown_kind = good;
    unknown_kind[at.t + 6] = 3;
    expect_refused(unknown_kind, "unknown strip kind");

    Bytes bad_pack = good;
    bad_pack[at.t + 6] = 2;
    expect_refused(bad_pack, "file bytes flagged as packed");

    // A strip one image short: the record of a two-image list claiming three.
    auto two = vb::make_ref<cImageLists>();
    make_list(*two, "two", {{"x", ""}, {"", ""}});
    Bytes short_strip = record_of(*two, 1);
    const Layout at2(short_strip);
    // The count is raised to 3 and a zero word, an entry with no key and no tag, is slipped in
    // before the trailer; A and B move by the same 4 bytes. The table then agrees with the counts,
    // which leaves the strip at fault: three cells need 3 × 8 = 24 pixels.
    write32(short_strip, at2.H, 3);
    Bytes entries_tail(short_strip.begin() + static_cast<std::ptrdiff_t>(at2.t), short_strip.end());
    short_strip.resize(at2.t);
    short_strip.insert(short_strip.end(), {0, 0, 0, 0});
    short_strip.insert(short_strip.end(), entries_tail.begin(), entries_tail.end());
    write32(short_strip, 8, read32(short_strip, 8) + 4);
    write32(short_strip, 12, read32(short_strip, 12) + 4);
    expect_refused(short_strip, "strip one image short");
    two->Clear();
}

TEST_F(HostileRecord, DuplicateKeysAndDamagedPackedTablesAreRefused) {
    auto lists = vb::make_ref<cImageLists>();
    make_list(*lists, "dups", {{"ab", ""}, {"cd", ""}});
    Bytes dup = record_of(*lists, 1);
    const Layout at(dup);
    // Second key "cd" becomes "AB".
    dup[at.H + 16 + 4 + 4 + 4] = 'A';
    dup[at.H + 16 + 4 + 4 + 6] = 'B';
    expect_refused(dup, "two images with one key");

    auto long_tags = vb::make_ref<cImageLists>();
    make_list(*long_tags, "long", {{"k", std::string(700, 'y')}});
    const Bytes packed = record_of(*long_tags, 1);
    const Layout pat(packed);
    ASSERT_TRUE(packed[pat.t + 6] & 4);
    Bytes broken_magic = packed;
    broken_magic[pat.H + 17] = 0x31;
    expect_refused(broken_magic, "packed table with a bad magic");
    Bytes huge_size = packed;
    write32(huge_size, pat.H + 16 + 4, 0x7FFFFFFF);
    expect_refused(huge_size, "packed table claiming 2 GB");
    Bytes long_block = packed;
    // The unpacker is given the bytes up to and including t, so a block that claims 40 more must
    // be found too long.
    write32(long_block, pat.H + 16 + 8, read32(packed, pat.H + 16 + 8) + 40);
    expect_refused(long_block, "packed table running into the strip");
    lists->Clear();
    long_tags->Clear();
}

TEST_F(HostileRecord, EveryTruncationFailsWholeOrKeepsEveryImage) {
    // Cuts go byte by byte through the first 200 bytes, which take in this record's header, table
    // and trailer, then in steps of seven.
    for (std::size_t n = 0; n < good.size(); n += (n < 200 ? 1 : 7)) {
        const Bytes r(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
        std::string key;
        vb::Ref<cImageList> added;
        try {
            added = target->ImportImageList(r, key);
        } catch (const vb::Error&) {
        }
        if (added) {
            // Only the very end (the PNG's closing chunk) may go: every picture is whole.
            expect_same_list(*original, *added);
            // The import went to position 2, behind "kept"; removing it restores the count for the
            // next cut.
            target->Remove(2);
        }
        ASSERT_EQ(target->Count(), 1) << n;
    }
}

TEST_F(HostileRecord, RandomDamageNeverCrashesOrAddsBlankImages) {
    std::mt19937 random(6);
    for (int round = 0; round < 300; ++round) {
        Bytes r = good;
        const int flips = 1 + static_cast<int>(random() % 4);
        // A random byte may equal the old one, so an accepted import is no failure in itself.
        for (int i = 0; i < flips; ++i) r[random() % r.size()] = static_cast<std::uint8_t>(random());
        std::string key;
        vb::Ref<cImageList> added;
        try {
            added = target->ImportImageList(r, key);
        } catch (const vb::Error&) {
        }
        if (added) {
            auto images = added->Images();
            EXPECT_EQ(images->Count(), 3);
            // A strip that came delay-loaded is decoded whole at its first use, or refused
            // then with an error; never replaced by blank cells.
            bool refused = false;
            try {
                Surface canvas(8, 4, 32);
                images->Render(1, canvas.dc);
            } catch (const vb::Error& e) {
                // The source list was not delay-loaded, but damage to either byte of the delay
                // word turns it on. That is the one way a strip can get here undecoded, its
                // declared PNG size having fitted.
                EXPECT_TRUE(images->DelayLoaded());
                EXPECT_EQ(e.number(), 1977);
                refused = true;
            }
            EXPECT_EQ(images->Count(), 3);
            if (!refused) EXPECT_GE(images->ImageStrip()->Width(), 3 * added->Width());
            // Imports go to the end of the collection, so the last list is the new one.
            target->Remove(target->Count());
        }
        ASSERT_EQ(target->Count(), 1);
    }
}

// --- Image sizes of a file ------------------------------------------------------------------------

TEST(ImageSizesFromStream, CountsThePicturesOfAFile) {
    auto lists = vb::make_ref<cImageLists>();
    Bytes png;
    ASSERT_TRUE(SaveToStream_PNG(*picture(1, 7, 5), png));
    std::vector<std::int32_t> sizes;
    // With no icon sizes to report, the result falls back to one entry: the picture's own width
    // and height and two zeros.
    EXPECT_EQ(lists->ImageSizesFromStream(png, sizes), 1);
    EXPECT_EQ(sizes, (std::vector<std::int32_t>{7, 5, 0, 0}));
    Bytes noise(200);
    std::mt19937 random(1);
    for (auto& b : noise) b = static_cast<std::uint8_t>(random());
    // The output is cleared before the bytes are tried, so the 7 × 5 from above must be gone.
    EXPECT_EQ(lists->ImageSizesFromStream(noise, sizes), 0);
    EXPECT_TRUE(sizes.empty());
}

}  // namespace
}  // namespace pelisk
