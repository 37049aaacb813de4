// Image lists to and from files: export files written new (never over another) and read back
// byte for byte; form sources with their picture files and our form files imported whole or
// not at all; bad files refused with a message and the collection as it was.
#include "pelisk2012/propertypages/imagelist_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "pelisk2012/imaging/image_lists_testing.h"
#include "pelisk2012/propertypages/page_files_testing.h"
#include "platform/base/text.h"

namespace {

namespace fs = std::filesystem;
using namespace pelisk;
using pelisk::ppg::ImageListIoResult;
using image_list_testing::strip_pixel;

using page_files_testing::put32;

// A 24-bit bitmap file of one colour.
std::string bmp_file(int w, int h, std::uint8_t b, std::uint8_t g, std::uint8_t r) {
    // The colour is packed with blue in the lowest byte, then green, then red: b=0, g=0, r=255
    // gives 0xFF0000.
    return page_files_testing::bmp_file(w, h, std::uint32_t(b) | std::uint32_t(g) << 8 | std::uint32_t(r) << 16);
}

// A picture record of a binary property file: 24 bytes, the length, the picture's bytes.
std::string frx_record(const std::string& picture) {
    // The length stands at offset 24 of the record and the picture at offset 28. A place in a form
    // source points at the first of these 24 bytes, not at the picture.
    std::string s(24, '\x11');
    put32(s, static_cast<std::uint32_t>(picture.size()));
    return s + picture;
}

// Four digits are the least, not the most: 2 gives "0002", and a value above 0xFFFF simply takes
// more digits.
std::string hex4(std::size_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(v));
    return buf;
}

// The text of a form source: lines joined with CR LF, as the old designer wrote them.
std::string crlf(std::initializer_list<std::string> lines) {
    // The last line gets its CR LF too, so that results can be joined with `+` without running two
    // lines into one.
    std::string out;
    for (const auto& l : lines) out += l + "\r\n";
    return out;
}

// One image-list definition of a form source; `places` empty strings for pictures without
// a place marker.
std::string definition(const std::string& name, int w, int h, const std::vector<std::string>& pictures,
                       const std::vector<std::string>& keys = {}, bool ms = true) {
    // `ms` picks the library prefix, so one helper makes definitions for both the newer and the
    // old control library. The pieces are indented as children of a form and are meant to be
    // passed to form_source.
    std::string s = std::string("   Begin ") + (ms ? "MSComctlLib" : "ComctlLib") + ".ImageList " + name + "\r\n";
    s += "      Left            =   120\r\n      Top             =   120\r\n";
    s += "      BackColor       =   -2147483643\r\n";
    s += "      ImageWidth      =   " + std::to_string(w) + "\r\n";
    s += "      ImageHeight     =   " + std::to_string(h) + "\r\n";
    s += "      MaskColor       =   12632256\r\n      _Version        =   393216\r\n";
    s += "      BeginProperty Images {2C247F25-8591-11D1-B16A-00C0F0283628}\r\n";
    // The announced count follows the pictures passed in. The test for a wrong count has to edit
    // this text afterwards, so its spacing must stay as it is or that search finds nothing.
    s += "         NumListImages   =   " + std::to_string(pictures.size()) + "\r\n";
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        s += "         BeginProperty ListImage" + std::to_string(i + 1) + " {2C247F27-8591-11D1-B16A-00C0F0283628}\r\n";
        // The place is written as given, quotes included. That lets a test pass broken places or
        // "(None)" as easily as those made by frx().
        s += "            Picture         =   " + pictures[i] + "\r\n";
        // A picture beyond the end of `keys` gets no Key line at all, while an empty string in
        // `keys` writes Key = "". The two are different inputs to the importer.
        if (i < keys.size()) s += "            Key             =   \"" + keys[i] + "\"\r\n";
        s += "            Object.Tag             =   \"tag" + std::to_string(i + 1) + "\"\r\n";
        s += "         EndProperty\r\n";
    }
    s += "      EndProperty\r\n   End\r\n";
    return s;
}

// Puts `before` and then the definitions inside the form's Begin and End. The last line after the
// form names the ImageList type in plain code, and form_source("") is expected to be refused, so
// that mention must not count as a definition.
std::string form_source(const std::string& definitions, const std::string& before = {}) {
    return crlf({"VERSION 5.00", "Object = \"{831FDD16-0C5C-11D2-A9FC-0000F8754DA1}#2.0#0\"; \"MSCOMCTL.OCX\"",
                 "Begin VB.Form Form1", "   Caption         =   \"Form1\"", "   ClientHeight    =   3090"}) +
           before + definitions +
           crlf({"End", "Attribute VB_Name = \"Form1\"", "Attribute VB_GlobalNameSpace = False",
                 "Private m As MSComctlLib.ImageList"});
}

// Gives each test a folder and an empty collection of its own. Tests put files there through
// write() and look at what an operation left behind through names() and list_keys().
class ImageListIo : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        dir_ = fs::temp_directory_path() / ("pelisk_ppgio_" + std::to_string(::getpid()));
        // An aborted run may have left a folder under the same process id. Its files would upset
        // the checks on names() and on free "(n)" suffixes.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        lists_ = vb::make_ref<cImageLists>();
    }
    void TearDown() override {
        std::error_code ec;
        // Write access to the folder is needed to remove what is in it. The error code overload
        // keeps a failure here from throwing.
        fs::permissions(dir_, fs::perms::owner_all, ec);
        fs::remove_all(dir_);
    }
    std::string write(const std::string& name, const std::string& bytes) {
        const fs::path p = dir_ / name;
        // Makes the parent as well, so a name such as "src/Form1.frm" works without the test
        // creating "src" first.
        fs::create_directories(p.parent_path());
        // The stream is a temporary and closes at the end of this statement, so the bytes are in
        // the file before the path is handed to the code under test.
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }
    // A file that cannot be opened reads as an empty string, so a comparison with expected content
    // fails instead of throwing.
    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Lists the top level only, folders included. The set makes the comparison independent of the
    // order in which the file system returns entries.
    std::set<std::string> names() const {
        std::set<std::string> out;
        for (const auto& e : fs::directory_iterator(dir_)) out.insert(e.path().filename().string());
        return out;
    }
    // A 16 x 16 list "icons" of a red and a green image keyed "a" and "b".
    void two_images() {
        auto list = lists_->Add(16, 16, "icons", 2);
        // Colours are given as blue, green, red, alpha, so {0, 0, 255, 255} is opaque red.
        auto red = image_list_testing::solid(16, 16, {0, 0, 255, 255});
        auto green = image_list_testing::solid(16, 16, {0, 255, 0, 255});
        image_list_testing::add(*list->Images(), *red, "a", "first");
        image_list_testing::add(*list->Images(), *green, "b", "second");
    }
    std::vector<std::string> keys_of(const vb::Ref<cImageList>& list) const {
        std::vector<std::string> out;
        // Items count from 1. The Variant holds a number here and so picks by position; a Variant
        // with a string picks by key.
        for (int i = 1; i <= list->Images()->Count(); ++i) out.push_back(list->Images()->Item(vb::Variant(i))->Key());
        return out;
    }
    std::vector<std::string> list_keys() const {
        std::vector<std::string> out;
        for (int i = 1; i <= lists_->Count(); ++i) out.push_back(lists_->Item(vb::Variant(i))->Key());
        return out;
    }

    fs::path dir_;
    vb::Ref<cImageLists> lists_;
};

TEST(ImageListIoNames, FiveDigitSizes) {
    EXPECT_EQ(ppg::ExportFileBaseName(16, 16), "ImageList_00016x00016");
    EXPECT_EQ(ppg::ExportFileBaseName(48, 1024), "ImageList_00048x01024");
    // Five digits are a minimum width: 1024000 keeps its seven digits and is not cut.
    EXPECT_EQ(ppg::ExportFileBaseName(1024000, 1), "ImageList_1024000x00001");
}

TEST_F(ImageListIo, ExportedFileIsTheRecordAndImportsByteIdentical) {
    two_images();
    std::vector<std::uint8_t> record;
    // The record taken straight from the collection is the reference for both directions: the file
    // must equal it, and so must a later export of the imported list.
    ASSERT_TRUE(lists_->ExportImageList(vb::Variant("icons"), record));

    ImageListIoResult r = ppg::ExportImageList(*lists_, "icons", dir_.string());
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.message, "Successfully exported image list(s)");
    ASSERT_EQ(r.files, std::vector<std::string>{(dir_ / "ImageList_00016x00016.TIQ").string()});
    EXPECT_EQ(read(r.files[0]), std::string(record.begin(), record.end()));
    // With exactly one name in the folder, the temporary file used for writing cannot have been
    // left behind.
    EXPECT_EQ(names(), (std::set<std::string>{"ImageList_00016x00016.TIQ"}));

    // Read back into another collection: same keys, tags and pixels, and it exports to the
    // very same bytes.
    auto other = vb::make_ref<cImageLists>();
    ImageListIoResult in = ppg::ImportImageListFile(*other, r.files[0]);
    ASSERT_TRUE(in.ok) << in.message;
    EXPECT_EQ(in.message, "Successfully imported imagelist");
    EXPECT_EQ(in.added, 1);
    ASSERT_TRUE(in.list);
    EXPECT_EQ(in.list->Key(), "icons");
    EXPECT_EQ(keys_of(in.list), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(in.list->Images()->Item(vb::Variant(2))->Tag(), "second");
    EXPECT_EQ(strip_pixel(*in.list->Images(), 2, 5, 5), (image_list_testing::BGRA{0, 255, 0, 255}));
    std::vector<std::uint8_t> again;
    ASSERT_TRUE(other->ExportImageList(vb::Variant(1), again));
    // Comparing whole records also covers what the single checks above leave out, such as the
    // first image's tag and the other pixels.
    EXPECT_EQ(again, record);

    // Into the collection it came from: the key is made unique.
    ImageListIoResult twice = ppg::ImportImageListFile(*lists_, r.files[0]);
    ASSERT_TRUE(twice.ok);
    // The file still stores "icons", but that key is taken in this collection, so the first free
    // suffix is added.
    EXPECT_EQ(twice.list->Key(), "icons(1)");
}

TEST_F(ImageListIo, ExportTakesTheNextFreeNameWhateverTheCase) {
    two_images();
    lists_->Add(16, 16, "more", 1);
    // The list needs an image because one without images cannot be exported.
    image_list_testing::add(*lists_->Item(vb::Variant("more"))->Images(), *image_list_testing::solid(4, 4, {1, 2, 3, 255}));
    write("ImageList_00016x00016.TIQ", "kept");
    // On a file system that tells case apart, an exact comparison would find "(1)" free. The
    // export is expected to treat this lower-case name as taken.
    write("imagelist_00016x00016(1).tiq", "kept too");
    ImageListIoResult r = ppg::ExportImageLists(*lists_, {"more", "icons"}, dir_.string());
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.added, 2);
    ASSERT_EQ(r.files.size(), 2u);
    // Both lists are 16 x 16 and so share one base name. The plain name and "(1)" are taken,
    // "more" gets "(2)", and "icons" then finds that taken as well and gets "(3)".
    EXPECT_EQ(fs::path(r.files[0]).filename(), "ImageList_00016x00016(2).TIQ");
    EXPECT_EQ(fs::path(r.files[1]).filename(), "ImageList_00016x00016(3).TIQ");
    EXPECT_EQ(read((dir_ / "ImageList_00016x00016.TIQ").string()), "kept");
    EXPECT_EQ(read((dir_ / "imagelist_00016x00016(1).tiq").string()), "kept too");
    auto in = vb::make_ref<cImageLists>();
    // The files follow the order of the keys passed in, not that of the collection, where "icons"
    // comes first.
    EXPECT_EQ(ppg::ImportImageListFile(*in, r.files[0]).list->Key(), "more");
}

TEST_F(ImageListIo, ExportFailuresLeaveNoFile) {
    two_images();
    lists_->Add(8, 8, "empty", 1);
    ImageListIoResult r = ppg::ExportImageList(*lists_, "icons", (dir_ / "missing").string());
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "Failed to open that folder");

    // A list that cannot be written (no image) stops the range: the one before it stays.
    r = ppg::ExportImageLists(*lists_, {"icons", "empty", "icons"}, dir_.string());
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.added, 1);
    EXPECT_FALSE(r.message.empty());
    EXPECT_NE(r.message, "Successfully exported image list(s)");
    EXPECT_EQ(names(), (std::set<std::string>{"ImageList_00016x00016.TIQ"}));

    r = ppg::ExportImageList(*lists_, "nosuch", dir_.string());
    EXPECT_FALSE(r.ok);
    // The one file is the one left by the export above; the unknown key must not add another.
    EXPECT_EQ(names().size(), 1u);

    // The superuser is not held back by permission bits, so the refusal can only be provoked as an
    // ordinary user.
    if (::geteuid() != 0) {
        fs::create_directories(dir_ / "ro");
        // Read and execute let the folder be opened and listed but not written to. The export
        // therefore gets past the folder check and fails on creating the file, which has a message
        // of its own.
        fs::permissions(dir_ / "ro", fs::perms::owner_read | fs::perms::owner_exec);
        r = ppg::ExportImageList(*lists_, "icons", (dir_ / "ro").string());
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, "Failed to create file for icons");
        EXPECT_TRUE(fs::is_empty(dir_ / "ro"));
    }
}

TEST_F(ImageListIo, BadExportFilesAreRefusedAndAddNothing) {
    two_images();
    std::vector<std::uint8_t> good;
    lists_->ExportImageList(vb::Variant(1), good);
    const std::string record(good.begin(), good.end());
    // Overwrites as many bytes as it is given, so the record keeps its length and nothing but the
    // chosen field is wrong.
    auto patched = [&](std::size_t at, std::string bytes) {
        std::string s = record;
        s.replace(at, bytes.size(), bytes);
        return s;
    };
    std::string version3;
    put32(version3, 3);
    std::string far;
    // So close to the largest signed 32-bit value that adding 16 to it already overflows, which
    // puts the range checks on the test as well as the comparison with the file size.
    put32(far, 0x7FFFFFF0);
    struct Case {
        const char* name;
        std::string bytes;
        std::string message;
    };
    const std::string refused = "Failed to import that file. It is not in the proper format or failed permission.";
    const std::vector<Case> cases = {
        {"empty.tiq", "", refused},
        {"short.tiq", record.substr(0, 20), refused},
        {"foreign.tiq", "\x89PNG\r\n\x1a\n" + std::string(100, 'x'), refused},
        {"far.tiq", patched(8, far), refused},
        {"truncated.tiq", record.substr(0, record.size() / 2), ""},
        {"count.tiq", patched(30, far), ""},  // the image count of a list keyed "icons"
        {"version.tiq", patched(4, version3), ""},
    };
    for (const Case& c : cases) {
        ImageListIoResult r = ppg::ImportImageListFile(*lists_, write(c.name, c.bytes));
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_FALSE(r.list) << c.name;
        // An empty expected message stands for any text that is not empty. The exact wording is
        // checked only where the page's general refusal is due.
        if (!c.message.empty()) {
            EXPECT_EQ(r.message, c.message) << c.name;
        } else {
            EXPECT_FALSE(r.message.empty()) << c.name;
        }
        // The collection must still hold just "icons", so no partly read list may stay behind.
        EXPECT_EQ(lists_->Count(), 1) << c.name;
    }
    EXPECT_EQ(ppg::ImportImageListFile(*lists_, (dir_ / "none.tiq").string()).message, "Failed to open that file");
    // A folder given as the path counts as a file that cannot be opened, just like a missing one.
    EXPECT_EQ(ppg::ImportImageListFile(*lists_, dir_.string()).message, "Failed to open that file");

    // Larger than any list can be: refused from its size, without being read.
    const std::string big = write("big.tiq", record);
    // Stretches the file to 64 MiB and one byte. Its start is still the good record, and the added
    // part reads as zeros.
    ASSERT_EQ(::truncate(big.c_str(), ppg::max_export_file_bytes + 1), 0);
    // The file can be opened, so the text is that of a refused import and not "Failed to open that
    // file".
    EXPECT_EQ(ppg::ImportImageListFile(*lists_, big).message, refused);
    EXPECT_EQ(lists_->Count(), 1);
}

// ---- Form sources ----------------------------------------------------------------------------

class FormSourceImport : public ImageListIo {
protected:
    // Form1.frx with the given pictures; their places in order.
    std::vector<std::string> frx(const std::vector<std::string>& pictures, const std::string& name = "Form1.frx") {
        // Because of these two bytes the first place is 0002 and not 0000, so an importer that
        // ignored the offset would read the wrong bytes.
        std::string bytes = "\x01\x02";  // something before the first record
        std::vector<std::string> places;
        for (const auto& p : pictures) {
            // The place must be taken before the record is appended, while the size is still the
            // offset at which the record will start.
            places.push_back("\"" + name + "\":" + hex4(bytes.size()));
            bytes += frx_record(p);
        }
        write(name, bytes);
        return places;
    }
    ImageListIoResult import(const std::string& text, const std::string& name = "Form1.frm") {
        // The picture file is looked up beside the source, so frx() or write() must have put it
        // there before this call.
        return ppg::ImportFormSource(*lists_, write(name, text));
    }
};

TEST_F(FormSourceImport, OneListTwoPicturesAndASecondImport) {
    auto places = frx({bmp_file(16, 16, 0, 0, 255), bmp_file(16, 16, 0, 255, 0)});
    const std::string text = form_source(definition("ImageList1", 16, 16, places, {"a", "b"}));
    ImageListIoResult r = import(text);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.message, "Successfully imported imagelist");
    EXPECT_EQ(r.added, 1);
    ASSERT_TRUE(r.list);
    // The key comes from the image size; the control's name "ImageList1" is not used.
    EXPECT_EQ(r.list->Key(), "16x16");
    EXPECT_EQ(keys_of(r.list), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(r.list->Images()->Item(vb::Variant(1))->Tag(), "tag1");
    EXPECT_EQ(strip_pixel(*r.list->Images(), 1, 3, 3), (image_list_testing::BGRA{0, 0, 255, 255}));
    EXPECT_EQ(strip_pixel(*r.list->Images(), 2, 3, 3), (image_list_testing::BGRA{0, 255, 0, 255}));

    ImageListIoResult again = import(text);
    ASSERT_TRUE(again.ok) << again.message;
    // The picture file is still in the folder, so the same text imports again, and only the key
    // has to change.
    EXPECT_EQ(again.list->Key(), "16x16(1)");
    EXPECT_EQ(list_keys(), (std::vector<std::string>{"16x16", "16x16(1)"}));
}

TEST_F(FormSourceImport, DefinitionsAndTheirEdges) {
    auto places = frx({bmp_file(16, 16, 9, 9, 9), bmp_file(32, 32, 1, 2, 3), bmp_file(8, 8, 4, 5, 6)});
    // Lines that only look like keywords outside a definition, a definition of the old
    // control library, one whose pictures have no place (a list without images), one without
    // pictures (no list), a Windows-1252 key and an empty key.
    const std::string others = crlf({"   Begin VB.PictureBox Picture1", "      Picture         =   \"Form1.frx\":0000",
                                     "      Key = \"x\"", "   End"});
    // The picture box names offset 0000, where no record starts in this file. Taking its Picture
    // line for part of a list would make the import go wrong. The block stands both before and
    // between the definitions.
    const std::string text =
        form_source(definition("il1", 16, 16, {places[0]}, {"a\xE7\xE3o"}) + others +
                        definition("il2", 32, 32, {places[1], places[2]}, {"", "z"}, false) +
                        definition("il3", 24, 24, {"\"Form1.frx\"", "(None)"}) + definition("il4", 8, 8, {}),
                    others);
    ImageListIoResult r = import(text);
    ASSERT_TRUE(r.ok) << r.message;
    // Four definitions give three lists: il3 has pictures without a usable place and becomes an
    // empty list, while il4 has no pictures and is left out.
    EXPECT_EQ(r.added, 3);
    EXPECT_EQ(list_keys(), (std::vector<std::string>{"16x16", "32x32", "24x24"}));
    EXPECT_EQ(r.list->Key(), "24x24");
    EXPECT_EQ(r.list->Images()->Count(), 0);
    auto first = lists_->Item(vb::Variant(1));
    // The Windows-1252 bytes E7 and E3 arrive as the UTF-8 pairs C3 A7 and C3 A3.
    EXPECT_EQ(keys_of(first), (std::vector<std::string>{"a\xC3\xA7\xC3\xA3o"}));
    auto second = lists_->Item(vb::Variant(2));
    EXPECT_EQ(keys_of(second), (std::vector<std::string>{"", "z"}));
    // The 8 x 8 picture is fitted into its 32 x 32 cell, centred.
    EXPECT_EQ(strip_pixel(*second->Images(), 2, 16, 16), (image_list_testing::BGRA{4, 5, 6, 255}));
}

TEST_F(FormSourceImport, LongControlBlocksBeforeTheLists) {
    std::string filler;
    // Puts 1200 lines of other controls ahead of the only definition, which must be found however
    // far down it stands.
    for (int i = 0; i < 400; ++i)
        filler += crlf({"   Begin VB.Label Label" + std::to_string(i), "      Caption = \"x\"", "   End"});
    auto places = frx({bmp_file(16, 16, 1, 1, 1)});
    ImageListIoResult r = import(form_source(definition("il", 16, 16, places, {"k"}), filler));
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(keys_of(r.list), std::vector<std::string>{"k"});
}

TEST_F(FormSourceImport, BadSourcesAndPictureFilesAddNothing) {
    lists_->Add(16, 16, "kept", 1);
    const std::string good = bmp_file(16, 16, 1, 2, 3);
    std::string negative = std::string(24, '\0');
    // As a signed 32-bit number this length is -16. It must be refused before it is used as a
    // size.
    put32(negative, 0xFFFFFFF0u);
    negative += good;
    std::string huge = std::string(24, '\0');
    put32(huge, 0x7FFFFFFFu);
    huge += good;
    std::string zero = std::string(24, '\0');
    put32(zero, 0);
    const std::string refused = "Failed to import that file. It is not in the proper format or failed permission.";
    struct Case {
        const char* what;
        std::string frx;            // Form1.frx's bytes: a good record at 0, then these
        std::string second_place;   // the place line of the second definition's picture
        std::string message_part;
    };
    const std::string rec = frx_record(good);
    // The damaged record follows directly on the good one, so the size of the good record is its
    // offset.
    const std::string at_second = "\"Form1.frx\":" + hex4(rec.size());
    const std::vector<Case> cases = {
        {"short length", rec + frx_record(good).substr(0, 100), at_second, "damaged length"},
        {"negative length", rec + negative, at_second, "damaged length"},
        {"huge length", rec + huge, at_second, "damaged length"},
        {"zero length", rec + zero, at_second, "damaged length"},
        {"place past the end", rec, "\"Form1.frx\":FFFFFF", "past its end"},
        {"record cut in its header", rec + std::string(10, '\0'), at_second, "past its end"},
        {"not a picture", rec + frx_record(std::string(200, 'q')), at_second, "not a picture"},
        {"place without digits", rec, "\"Form1.frx\":", "place is not valid"},
    };
    for (const Case& c : cases) {
        write("Form1.frx", c.frx);
        // The first definition is sound in each case and the second fails. Finding only "kept"
        // afterwards shows that il1 was not added on its own.
        const std::string text = form_source(definition("il1", 16, 16, {"\"Form1.frx\":0000"}, {"a"}) +
                                             definition("il2", 16, 16, {c.second_place}, {"b"}));
        ImageListIoResult r = import(text);
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_NE(r.message.find(c.message_part), std::string::npos) << c.what << ": " << r.message;
        EXPECT_EQ(list_keys(), std::vector<std::string>{"kept"}) << c.what;
    }

    // Texts that hold no definition, or define more pictures than they announce, or a key
    // used twice in one list.
    write("Form1.frx", rec + rec);
    const std::string two = "\"Form1.frx\":" + hex4(rec.size());
    std::string more = definition("il", 16, 16, {"\"Form1.frx\":0000", two}, {"a", "b"});
    // Both strings are 21 characters long, so only the digit changes: the definition now announces
    // one picture and holds two.
    more.replace(more.find("NumListImages   =   2"), 21, "NumListImages   =   1");
    // Apart from the sources without a definition, these cover one standing after the form's End,
    // keys "a" and "A" that clash because case does not count, and a width of zero.
    const std::vector<std::pair<std::string, std::string>> texts = {
        {"VERSION 5.00\r\nAttribute VB_Name = \"x\"\r\n", refused},
        {form_source(""), refused},
        {crlf({"Begin VB.Form F", "End"}) + definition("il", 16, 16, {"\"Form1.frx\":0000"}), refused},
        {form_source(more), "more pictures"},
        {form_source(definition("il", 16, 16, {"\"Form1.frx\":0000", two}, {"a", "A"})), "Duplicated Key"},
        {form_source(definition("il", 0, 16, {"\"Form1.frx\":0000"}, {"a"})), "Maximum number of images"},
    };
    for (const auto& [text, part] : texts) {
        ImageListIoResult r = import(text);
        EXPECT_FALSE(r.ok) << text;
        EXPECT_NE(r.message.find(part), std::string::npos) << r.message;
        EXPECT_EQ(list_keys(), std::vector<std::string>{"kept"});
    }
}

TEST_F(FormSourceImport, PictureFileOnlyByItsNameBesideTheSource) {
    const std::string good = frx_record(bmp_file(16, 16, 1, 2, 3));
    write("secret.frx", good);  // one folder above the source
    // The source sits in "src" with a picture file of another name, while the good "secret.frx" is
    // one level up. Following the folder part of the name would find a valid picture, and the
    // import would succeed where it must fail.
    write("src/Other.FRX", good);
    // Folders in the name count for nothing: only src/secret.frx would do, and there is none.
    for (const char* named : {"..\\secret.frx", "../secret.frx", "/work/secret.frx", "..frx"}) {
        const std::string text = form_source(definition("il", 16, 16, {std::string("\"") + named + "\":0000"}, {"a"}));
        ImageListIoResult r = import(text, "src/Form1.frm");
        EXPECT_FALSE(r.ok) << named;
        EXPECT_NE(r.message.find("cannot be opened"), std::string::npos) << r.message;
        EXPECT_EQ(lists_->Count(), 0) << named;
    }
    // A name that differs only in letter case is the same file on the system it comes from.
    ImageListIoResult r = import(form_source(definition("il", 16, 16, {"\"other.frx\":0000"}, {"a"})), "src/Form1.frm");
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.list->Images()->Count(), 1);
}

// ---- Form files ------------------------------------------------------------------------------

class FormFileImport : public ImageListIo {
protected:
    // A form file with USImageList blocks, each holding the records given, and its side file.
    std::string form(const std::vector<std::vector<std::string>>& holders, const std::string& name = "FImagens") {
        // Builds the form text and its side file together. The text refers to a record by its
        // number in the side file, so both must count records in the same order.
        std::string text = "PeliskForm 1\n# made by the test\nBegin Form FImagens\n";
        std::string side = "PFXS";
        put32(side, 1);
        // Runs on across the holders and is not reset: holders with two records and one record use
        // Bytes(0), Bytes(1) and Bytes(2).
        std::uint32_t entries = 0;
        std::string body;
        for (std::size_t h = 0; h < holders.size(); ++h) {
            text += "    Begin Pelisk2012.USImageList iml(" + std::to_string(h) + ")\n";
            text += "        Count = " + std::to_string(holders[h].size()) + "\n";
            for (std::size_t i = 0; i < holders[h].size(); ++i) {
                // Img names count from 1 within their holder, while the entry number counts from 0
                // over the whole form.
                text += "        Img" + std::to_string(i + 1) + " = Bytes(" + std::to_string(entries++) + ")\n";
                put32(body, static_cast<std::uint32_t>(holders[h][i].size()));
                body += holders[h][i];
            }
            text += "    End\n";
        }
        text += "    Begin Label lbl\n        Caption = \"x\"\n    End\nEnd\n";
        // The number of entries comes before the entries themselves but is known only after the
        // loop, which is why they are gathered in `body` first.
        put32(side, entries);
        write(name + ".formx", side + body);
        return write(name + ".form", text);
    }
    std::string record_of(const std::string& key) {
        // Uses a collection of its own, so making a record leaves the lists under test untouched.
        auto source = vb::make_ref<cImageLists>();
        auto list = source->Add(16, 16, key, 1);
        image_list_testing::add(*list->Images(), *image_list_testing::solid(16, 16, {7, 8, 9, 255}), key + "-img");
        std::vector<std::uint8_t> bytes;
        source->ExportImageList(vb::Variant(1), bytes);
        return std::string(bytes.begin(), bytes.end());
    }
};

TEST_F(FormFileImport, EveryRecordOfEveryHolderTwice) {
    const std::string path = form({{record_of("tools"), record_of("menu")}, {record_of("tools")}});
    ImageListIoResult r = ppg::ImportFormSource(*lists_, path);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.added, 3);
    EXPECT_EQ(list_keys(), (std::vector<std::string>{"tools", "menu", "tools(1)"}));
    EXPECT_EQ(r.list->Key(), "tools(1)");
    EXPECT_EQ(keys_of(r.list), std::vector<std::string>{"tools-img"});

    r = ppg::ImportFormSource(*lists_, path);
    ASSERT_TRUE(r.ok) << r.message;
    // Each record takes the first free suffix in turn: "tools" and "tools(1)" are taken, so the
    // first becomes "tools(2)", "menu" becomes "menu(1)", and the last becomes "tools(3)".
    EXPECT_EQ(list_keys(), (std::vector<std::string>{"tools", "menu", "tools(1)", "tools(2)", "menu(1)", "tools(3)"}));
}

TEST_F(FormFileImport, DamagedOrMissingRecordsAddNothing) {
    lists_->Add(8, 8, "kept", 1);
    std::string damaged = record_of("b");
    // Cutting the end off leaves the start of the record intact, so the damage lies in its later
    // part.
    damaged.resize(damaged.size() - 30);
    struct Case {
        std::string path;
        std::string message_part;
    };
    std::vector<Case> cases;
    // The sound record "a" comes before the damaged one and must not stay in the collection
    // either. Each form has its own name because the files are all written before the loop imports
    // the first.
    cases.push_back({form({{record_of("a"), damaged}}, "F1"), ""});
    cases.push_back({form({{record_of("a")}, {"TQNR-not-a-record-at-all"}}, "F2"), "is damaged"});
    cases.push_back({form({}, "F3"), "not in the proper format"});
    // A holder that counts more records than it has.
    const std::string counted = form({{record_of("a")}}, "F4");
    {
        std::string text = read(counted);
        // The holder now announces two records but has only Img1, and the message is expected to
        // name both the absent entry and its holder.
        text.replace(text.find("Count = 1"), 9, "Count = 2");
        write("F4.form", text);
    }
    cases.push_back({counted, "Img2 of iml(0) is missing"});
    // The first line alone marks this as a form file, so the complaint is about the open block and
    // not the general refusal.
    cases.push_back({write("broken.form", "PeliskForm 1\nBegin Form F\n"), "not closed"});
    for (const Case& c : cases) {
        ImageListIoResult r = ppg::ImportFormSource(*lists_, c.path);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.message.empty());
        if (!c.message_part.empty()) {
            EXPECT_NE(r.message.find(c.message_part), std::string::npos) << r.message;
        }
        EXPECT_EQ(list_keys(), std::vector<std::string>{"kept"});
    }
}

}  // namespace
