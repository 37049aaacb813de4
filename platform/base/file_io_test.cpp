/*
 * Runs the file writers and readers against real files in a scratch folder and checks contents,
 * modes, errno and the names left behind. SetUp() gives each test an empty folder and a known
 * umask; TearDown() puts the old umask back, since it belongs to the whole process and would leak
 * into later tests.
 */
#include "platform/base/file_io.h"

#include "platform/base/capped_child_testing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <set>

namespace {

namespace fs = std::filesystem;

class FileIoTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's folder;
        // what an earlier process with the same id left there is removed next.
        dir_ = fs::temp_directory_path() / ("file-io-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // With 022 in force a file asked for with 0666 comes out as 0644, whatever umask the test
        // was started under.
        old_mask_ = ::umask(022);
    }
    void TearDown() override {
        ::umask(old_mask_);
        std::error_code ec;
        // A folder without its owner's rights could not be emptied, so they are added back first;
        // a failure here is ignored.
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir_);
    }
    static mode_t mode_of(const fs::path& p) {
        struct stat st {};
        EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
        return st.st_mode & 07777;
    }
    // Every name in a folder: temporary files left behind show up here.
    static std::set<std::string> names(const fs::path& d) {
        std::set<std::string> out;
        for (const auto& e : fs::directory_iterator(d)) out.insert(e.path().filename().string());
        return out;
    }
    // The marker tells a file that cannot be read from one that is empty.
    static std::string contents(const fs::path& p) { return vb::read_file_bytes(p).value_or("<none>"); }

    fs::path dir_;
    mode_t old_mask_ = 022;
};

TEST_F(FileIoTest, NewFilesGetTheAskedModeLessTheUmask) {
    struct Case {
        mode_t umask, asked, expected;
    } cases[] = {
        {022, 0666, 0644}, {077, 0666, 0600}, {0, 0666, 0666}, {002, 0666, 0664}, {0, 0600, 0600},
    };
    // Each expected mode is asked & ~umask: 0666 under 022 gives 0644, and 0600 under 0 stays
    // 0600.
    for (const auto& c : cases) {
        fs::path file = dir_ / "new.txt";
        // Without this the later rounds would replace the file, and a replaced file keeps its mode
        // instead of taking the asked one.
        fs::remove(file);
        ::umask(c.umask);
        ASSERT_TRUE(vb::write_file_atomic(file, "abc", c.asked));
        EXPECT_EQ(mode_of(file), c.expected) << std::oct << "umask " << c.umask << " asked " << c.asked;
        EXPECT_EQ(contents(file), "abc");
    }
}

TEST_F(FileIoTest, ReplacedFilesKeepTheirMode) {
    fs::path file = dir_ / "kept.txt";
    ASSERT_TRUE(vb::write_file_atomic(file, "old", 0666));
    // 0640 is a mode that neither the first write (0644) nor the second (0600) would give a new
    // file, so finding it afterwards proves that it was carried over.
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    ::umask(077);
    ASSERT_TRUE(vb::write_file_atomic(file, "new", 0600));
    EXPECT_EQ(mode_of(file), 0640u);
    EXPECT_EQ(contents(file), "new");
    EXPECT_EQ(names(dir_), (std::set<std::string>{"kept.txt"}));
}

TEST_F(FileIoTest, ReadOnlyFilesAreRefusedAndKept) {
    // 0555 shows that execute bits do not count as permission to write. The refusal rests on the
    // mode bits, so the test holds for root too.
    for (mode_t mode : {0444, 0400, 0555}) {
        fs::path file = dir_ / "ro.txt";
        ASSERT_TRUE(vb::write_file_atomic(file, "precious", 0666));
        ASSERT_EQ(::chmod(file.c_str(), mode), 0);
        errno = 0;
        EXPECT_FALSE(vb::write_file_atomic(file, "lost?", 0666)) << std::oct << mode;
        EXPECT_EQ(errno, EACCES);
        EXPECT_EQ(contents(file), "precious");
        EXPECT_EQ(mode_of(file), mode);
        EXPECT_EQ(names(dir_), (std::set<std::string>{"ro.txt"}));
        ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
        fs::remove(file);
    }
}

TEST_F(FileIoTest, SymbolicLinksStayAndTheirTargetIsReplaced) {
    fs::create_directories(dir_ / "real");
    fs::create_directories(dir_ / "links");
    fs::path target = dir_ / "real" / "data.txt";
    ASSERT_TRUE(vb::write_file_atomic(target, "one", 0666));
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    fs::create_symlink("../real/data.txt", dir_ / "links" / "relative");  // relative to the link
    // An absolute link to a relative one, so a write through it has two links to follow.
    fs::create_symlink(dir_ / "links" / "relative", dir_ / "links" / "chained");
    fs::create_symlink("../real/fresh.txt", dir_ / "links" / "dangling");

    ASSERT_TRUE(vb::write_file_atomic(dir_ / "links" / "relative", "two", 0666));
    EXPECT_EQ(contents(target), "two");
    ASSERT_TRUE(vb::write_file_atomic(dir_ / "links" / "chained", "three", 0666));
    EXPECT_EQ(contents(target), "three");
    // A file created anew would have 0644 here; 0640 survived both replacements.
    EXPECT_EQ(mode_of(target), 0640u);
    // A link to a file not made yet makes that file.
    ASSERT_TRUE(vb::write_file_atomic(dir_ / "links" / "dangling", "four", 0666));
    EXPECT_EQ(contents(dir_ / "real" / "fresh.txt"), "four");

    for (const char* link : {"relative", "chained", "dangling"})
        EXPECT_TRUE(fs::is_symlink(dir_ / "links" / link)) << link;
    // The temporary file is made beside the final target, not beside the link, so both folders are
    // checked for leftovers.
    EXPECT_EQ(names(dir_ / "links"), (std::set<std::string>{"chained", "dangling", "relative"}));
    EXPECT_EQ(names(dir_ / "real"), (std::set<std::string>{"data.txt", "fresh.txt"}));

    // A link to a read-only file is refused like the file itself; links that loop fail.
    ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
    EXPECT_FALSE(vb::write_file_atomic(dir_ / "links" / "chained", "five", 0666));
    EXPECT_EQ(contents(target), "three");
    // Two links that name each other never reach a file, so following them must stop with ELOOP.
    fs::create_symlink("loop2", dir_ / "links" / "loop1");
    fs::create_symlink("loop1", dir_ / "links" / "loop2");
    errno = 0;
    EXPECT_FALSE(vb::write_file_atomic(dir_ / "links" / "loop1", "x", 0666));
    EXPECT_EQ(errno, ELOOP);
}

TEST_F(FileIoTest, WhatCannotBeWrittenFailsAndLeavesNothing) {
    errno = 0;
    EXPECT_FALSE(vb::write_file_atomic(dir_, "x", 0666));  // a folder
    EXPECT_EQ(errno, EISDIR);
    // Here it is the temporary file that cannot be made, as its folder does not exist; missing
    // folders are not created.
    EXPECT_FALSE(vb::write_file_atomic(dir_ / "no" / "such" / "file", "x", 0666));
    EXPECT_FALSE(vb::write_file_atomic("", "x", 0666));
    EXPECT_TRUE(names(dir_).empty());
}

TEST_F(FileIoTest, PieceByPieceWritesReplaceOnlyAtCommit) {
    fs::path file = dir_ / "stream.txt";
    ASSERT_TRUE(vb::write_file_atomic(file, "before", 0666));
    {
        vb::AtomicFile out;
        ASSERT_TRUE(out.open(file));
        ASSERT_TRUE(out.write("half "));
        // The piece already written sits in the temporary file, so readers of the name still get
        // the old content.
        EXPECT_EQ(contents(file), "before");
    }  // dropped without commit
    EXPECT_EQ(contents(file), "before");
    EXPECT_EQ(names(dir_), (std::set<std::string>{"stream.txt"}));

    vb::AtomicFile out;
    ASSERT_TRUE(out.open(file));
    ASSERT_TRUE(out.write("after, "));
    ASSERT_TRUE(out.write("in two pieces"));
    ASSERT_TRUE(out.commit());
    EXPECT_FALSE(out.is_open());
    EXPECT_EQ(contents(file), "after, in two pieces");
    // open() was given no mode and its default is 0600, but the file existed and keeps the 0644 it
    // was created with.
    EXPECT_EQ(mode_of(file), 0644u);
    EXPECT_EQ(names(dir_), (std::set<std::string>{"stream.txt"}));
}

TEST_F(FileIoTest, CommitNewCreatesButNeverReplaces) {
    fs::path file = dir_ / "new.bin";
    vb::AtomicFile out;
    ASSERT_TRUE(out.open(file, 0666));
    ASSERT_TRUE(out.write("first"));
    ASSERT_TRUE(out.commit_new());
    EXPECT_EQ(contents(file), "first");
    EXPECT_EQ(mode_of(file), 0644u);

    // Names taken once the file was opened: a file, and a link to nowhere, which must not
    // be followed. Nothing is replaced or made, and no temporary file stays.
    fs::path link = dir_ / "link.bin";
    // Both names are still free at open() and are taken before commit_new(), so a check made when
    // opening would miss them; the commit itself has to refuse.
    for (const fs::path& name : {dir_ / "late.bin", link}) {
        vb::AtomicFile again;
        ASSERT_TRUE(again.open(name));
        ASSERT_TRUE(again.write("second"));
        if (name == link) fs::create_symlink(dir_ / "elsewhere.bin", link);
        else ASSERT_TRUE(vb::write_file_atomic(name, "there first", 0666));
        errno = 0;
        EXPECT_FALSE(again.commit_new());
        EXPECT_EQ(errno, EEXIST);
    }
    EXPECT_EQ(contents(dir_ / "late.bin"), "there first");
    // Had the link been followed, the content would have landed under this name.
    EXPECT_FALSE(fs::exists(dir_ / "elsewhere.bin"));
    EXPECT_EQ(names(dir_), (std::set<std::string>{"new.bin", "late.bin", "link.bin"}));
}

}  // namespace

namespace {

// Readers of named files take regular files only, never wait for a pipe's writer and stop at
// their bound; each case runs in a capped child, so a reader that blocks or reads without end
// fails the test instead of hanging it.
TEST_F(FileIoTest, ReadersTakeRegularFilesOnlyAndStopAtTheirBound) {
    // Nobody opens this pipe for writing, so a plain blocking open of it would wait for good.
    const fs::path fifo = dir_ / "cano";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_TRUE(vb::write_file_atomic(dir_ / "dez", "0123456789"));
    struct Case {
        fs::path path;
        std::uint64_t bound;
        int error;  // 0: read whole
    } cases[] = {{"/dev/zero", UINT64_MAX, EINVAL}, {fifo, UINT64_MAX, EINVAL}, {dir_, UINT64_MAX, EISDIR},
                 {dir_ / "dez", 9, EFBIG},          {dir_ / "dez", 10, 0},     {dir_ / "nada", 10, ENOENT}};
    for (const Case& c : cases) {
        auto outcome = vb::testing::run_capped(
            [&] {
                // The child answers through its return value: 0 for the right bytes, 99 for wrong
                // ones, otherwise the errno of the failed read, which is compared with the case's
                // error.
                errno = 0;
                auto bytes = vb::read_file_bytes(c.path, c.bound);
                if (bytes) return *bytes == "0123456789" ? 0 : 99;
                return errno;
            },
            std::size_t(256) << 20, 20);
        EXPECT_TRUE(outcome.exited) << c.path << ": " << outcome.describe();
        EXPECT_EQ(outcome.code, c.error) << c.path;
    }
}

}  // namespace
