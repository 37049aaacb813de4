// The text helpers and the text files, byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "pelisk2012/textinput/text_helpers.h"
#include "platform/base/capped_child_testing.h"
#include "platform/base/error.h"
#include "platform/base/file_io.h"
#include "platform/base/locale.h"

namespace {

using namespace pelisk::textinput;

TEST(TextHelpers, SplitFieldsAndLines) {
    EXPECT_TRUE(TextSplit("", ";").empty());
    EXPECT_EQ(TextSplit("a;;c", ";"), (std::vector<std::string>{"a", "", "c"}));
    EXPECT_EQ(TextSplit("abc", ""), std::vector<std::string>{"abc"});
    // Columns 0 and 4 lie outside the three pieces, while column 2 is a real piece that is empty;
    // all three answer "".
    struct Row {
        int column;
        const char* field;
    } rows[] = {{0, ""}, {1, "a"}, {2, ""}, {3, "c"}, {4, ""}};
    for (const Row& r : rows) EXPECT_EQ(TextField("a;;c", r.column, ";"), r.field) << r.column;
    EXPECT_EQ(LinesOf(""), 1);
    EXPECT_EQ(LinesOf("a\r\nb"), 2);
    EXPECT_EQ(LinesOf("a\nb"), 1);
    // The carriage return at the end survives the trimming and counts: 1 + 2 = 3.
    EXPECT_EQ(LinesOf("a\rb\r"), 3);
}

TEST(TextHelpers, NumberOfTheText) {
    // The text is read by the regional settings, so "." groups and "," separates decimals only
    // while this scope lives.
    vb::LocaleScope brazil(vb::Locale::brazil());
    EXPECT_DOUBLE_EQ(TextCdbl("R$ 1.234,56", "R$"), 1234.56);
    EXPECT_DOUBLE_EQ(TextCdbl("abc", "R$"), 0.0);
    EXPECT_DOUBLE_EQ(TextCdbl("", "R$"), 0.0);
}

TEST(TextHelpers, EmailAddresses) {
    struct Row {
        const char* address;
        bool valid;
    } rows[] = {
        {"nome@dominio.com.br", true},
        {"a@b.xyz", true},          // any top-level label of letters
        {"a@b.museum", true},
        {"nome+conta@b.com", true},  // "+" before the at sign
        {"a@b.c", false},            // one letter: the label is compared whole
        {"a@b.oop", true},           // three letters, though not a known name
        {"a@b.c0m", false},
        {"a+b@c+d.com", false},      // "+" after the at sign
        {"a@@b.com", false},         {"a@b@c.com", false},       {"a@bcom", false},
        {"a.@b.com", false},         {"a@.b.com", false},        {".a@b.com", false},
        {"a@b..com", false},         {"a@b.com.", false},        {"a b@c.com", false},
        {" a@b.com", false},         {"jo\xC3\xA3o@b.com", false}, {"a.b@com", false},
        {"", false},                 {"   ", false},
        {"a@b.abcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcd", false},  // 64 letters
        {"a@b.abcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabc", true},  // 63
    };
    // Most refused rows break one rule each, so a failure, printed with its address, points to the
    // check that changed.
    for (const Row& r : rows) EXPECT_EQ(IsValidEmail(r.address), r.valid) << r.address;
}

// Gives each test a folder of its own making and removes it afterwards, so a test may count the
// folder's entries or change its permissions without leaving anything for the next one.
class TextFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's folder.
        dir_ = std::filesystem::temp_directory_path() / ("pelisk_textfiles_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        // A test may have taken the write permission off the folder, and without it the entries
        // inside could not be removed. An error here is ignored.
        std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(dir_);
    }
    std::string bytes(const std::filesystem::path& p) { return vb::read_file_bytes(p).value_or("<none>"); }
    // Gives the number of the vb::Error raised by f, or 0 when f returns normally. Exceptions of
    // other types pass through and fail the test.
    static int error_of(auto&& f) {
        try {
            f();
        } catch (const vb::Error& e) {
            return e.number();
        }
        return 0;
    }
    std::filesystem::path dir_;
};

TEST_F(TextFiles, SaveAppendAndLoadByteForByte) {
    std::string name = (dir_ / "nota.txt").string();
    save_text_file(name, "Olá\r\nmundo");
    EXPECT_EQ(bytes(name), "Ol\xC3\xA1\r\nmundo\r\n");
    append_text_file(name, "Olá\r\nmundo");
    EXPECT_EQ(bytes(name), "Ol\xC3\xA1\r\nmundo\r\nOl\xC3\xA1\r\nmundo\r\n");
    EXPECT_EQ(load_text_file(name), "Olá\r\nmundo\r\nOlá\r\nmundo\r\n");
    // An empty text still writes its CR LF, and saving drops the two earlier texts.
    save_text_file(name, "");
    EXPECT_EQ(bytes(name), "\r\n");
    std::string fresh = (dir_ / "novo.txt").string();
    // Appending creates the file when there is none.
    append_text_file(fresh, "x");
    EXPECT_EQ(bytes(fresh), "x\r\n");
}

TEST_F(TextFiles, AnOldWindows1252FileIsRead) {
    std::string name = (dir_ / "antigo.txt").string();
    // The byte E1 followed by a blank is not valid UTF-8, so the text is read as Windows-1252. The
    // "c" and "a" are written as \x63 and \x61 because a hex escape takes in every hex digit after
    // it, and plain letters would join \xFA.
    std::ofstream(name, std::ios::binary) << "Ol\xE1 a\xE7\xFA\x63\x61r\r\n";
    EXPECT_EQ(load_text_file(name), "Olá açúcar\r\n");
    // A byte-order mark at the start is dropped from the loaded text.
    std::ofstream(name, std::ios::binary) << "\xEF\xBB\xBFsem marca";
    EXPECT_EQ(load_text_file(name), "sem marca");
}

TEST_F(TextFiles, BackslashesAreFolders) {
    std::filesystem::create_directories(dir_ / "sub");
    save_text_file(dir_.string() + "\\sub\\a.txt", "x");
    EXPECT_EQ(bytes(dir_ / "sub" / "a.txt"), "x\r\n");
}

TEST_F(TextFiles, FailuresAreRaisedAndKeepTheOldFile) {
    std::string missing_folder = (dir_ / "nao" / "existe.txt").string();
    EXPECT_EQ(error_of([&] { save_text_file(missing_folder, "x"); }), 76);
    EXPECT_EQ(error_of([&] { append_text_file(missing_folder, "x"); }), 76);
    // A failed save or append must not create the missing folder on its way.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "nao"));
    EXPECT_EQ(error_of([&] { load_text_file((dir_ / "nada.txt").string()); }), 53);
    EXPECT_EQ(error_of([&] { load_text_file("C:\\nada.txt"); }), 53);
    // A folder exists but is no text file, so it gives 75 and not 53.
    EXPECT_EQ(error_of([&] { load_text_file(dir_.string()); }), 75);
    // Root passes over permission bits, so the refusal below could not be seen.
    if (::geteuid() != 0) {
        std::string name = (dir_ / "fixo.txt").string();
        save_text_file(name, "antes");
        // The folder loses its write permission, not the file: saving puts a new file in the
        // folder, so it fails with 70 although the old file itself could be written.
        std::filesystem::permissions(dir_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        EXPECT_EQ(error_of([&] { save_text_file(name, "depois"); }), 70);
        EXPECT_EQ(bytes(name), "antes\r\n");
    }
}

TEST_F(TextFiles, SavingReplacesAtomically) {
    std::string name = (dir_ / "troca.txt").string();
    save_text_file(name, "antes");
    // Holds the permissions before the second save; the new file must come out with the same ones.
    auto inode = std::filesystem::status(name).permissions();
    struct stat before{};
    ::stat(name.c_str(), &before);
    save_text_file(name, "depois");
    struct stat after{};
    ::stat(name.c_str(), &after);
    EXPECT_NE(before.st_ino, after.st_ino);  // a new file renamed over the old one
    EXPECT_EQ(std::filesystem::status(name).permissions(), inode);
    EXPECT_EQ(bytes(name), "depois\r\n");
    // The saved file is the folder's only entry, so no temporary file stays behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), std::filesystem::directory_iterator()), 1);
}

}  // namespace

namespace {

// A device that never ends and a pipe nobody writes to are no text files: refused at once
// with "Path/File access error", never read until memory is gone nor waited on.
TEST_F(TextFiles, SpecialFilesAreRefused) {
    const std::string fifo = (dir_ / "cano").string();
    // Opening a pipe for a plain read waits until someone opens it for writing, which nobody does
    // here.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& name : {std::string("/dev/zero"), fifo}) {
        // The load runs in a capped child, so a regression ends that child and not the whole test
        // run. The error number comes back as the outcome's code.
        auto outcome = vb::testing::run_capped(
            [&] { return error_of([&] { load_text_file(name); }); }, std::size_t(256) << 20, 20);
        EXPECT_TRUE(outcome.exited) << name << ": " << outcome.describe();
        EXPECT_EQ(outcome.code, 75) << name;
    }
}

// A file larger than the memory left: "Out of memory" (a sparse file of 256 MiB read by a
// process allowed 128 MiB).
TEST_F(TextFiles, AFileLargerThanTheMemoryLeftIsOutOfMemory) {
    if (!vb::testing::memory_is_capped) GTEST_SKIP() << "this build cannot cap a child's memory";
    const std::string big = (dir_ / "grande.txt").string();
    {
        // The block closes the stream at once; it only creates the empty file, which resize_file
        // needs to exist.
        std::ofstream f(big, std::ios::binary);
    }
    // 256 << 20 is 268,435,456 bytes, twice the child's allowance, reached without writing them.
    std::filesystem::resize_file(big, std::uintmax_t(256) << 20);
    auto outcome = vb::testing::run_capped([&] { return error_of([&] { load_text_file(big); }); },
                                           std::size_t(128) << 20, 20);
    EXPECT_TRUE(outcome.exited) << outcome.describe();
    // 7 is the number of "Out of memory", raised where load_text_file catches bad_alloc.
    EXPECT_EQ(outcome.code, 7);
}

}  // namespace
