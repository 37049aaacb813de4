#include "platform/base/work_folder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "platform/base/test_folder_testing.h"

namespace fs = std::filesystem;

namespace {

class WorkFolders : public ::testing::Test {
protected:
    void SetUp() override {
        base_ = vb::testing::test_folder("work_folder_test");
        fs::remove_all(base_);
        fs::create_directories(base_);
    }
    void TearDown() override { fs::remove_all(base_); }
    fs::path base_;
};

// A child that makes a work folder, puts a file in it, tells the parent and waits to be killed.
pid_t work_in_child(const fs::path& base, int& ready_fd) {
    int p[2];
    EXPECT_EQ(::pipe(p), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(p[0]);
        vb::WorkFolder w(base, "job.");
        std::ofstream(w.path() / "dump.sql") << "every row";
        (void)!::write(p[1], "x", 1);
        for (;;) ::pause();
    }
    ::close(p[1]);
    char c;
    EXPECT_EQ(::read(p[0], &c, 1), 1);
    ready_fd = p[0];
    return pid;
}

TEST_F(WorkFolders, ACutWorkIsRemovedAndOnlyThat) {
    int fd = -1;
    const pid_t running = work_in_child(base_, fd);
    ::close(fd);
    const pid_t killed = work_in_child(base_, fd);
    ::close(fd);
    ::kill(killed, SIGKILL);
    ::waitpid(killed, nullptr, 0);

    // Neither a work folder of this process, nor other names, nor a folder being set up.
    vb::WorkFolder mine(base_, "job.");
    fs::create_directories(base_ / "job.semtrava");
    fs::create_directories(base_ / "outro.abc");
    std::ofstream(base_ / "job.arquivo") << "x";
    ASSERT_EQ(std::distance(fs::directory_iterator(base_), fs::directory_iterator()), 6);

    std::vector<fs::path> heard;
    EXPECT_EQ(vb::remove_cut_work_folders(base_, "job.", [&](const fs::path& p) {
                  heard.push_back(p);
                  EXPECT_TRUE(fs::exists(p / "dump.sql"));
              }),
              1);
    EXPECT_EQ(heard.size(), 1u);
    EXPECT_EQ(std::distance(fs::directory_iterator(base_), fs::directory_iterator()), 5);
    EXPECT_TRUE(fs::exists(mine.path()));

    ::kill(running, SIGKILL);
    ::waitpid(running, nullptr, 0);
    EXPECT_EQ(vb::remove_cut_work_folders(base_, "job."), 1);
    EXPECT_TRUE(fs::exists(mine.path()));
    // A work that ends takes its folder along.
    { vb::WorkFolder other(base_, "job."); }
    EXPECT_EQ(std::distance(fs::directory_iterator(base_), fs::directory_iterator()), 4);
}

TEST_F(WorkFolders, AFolderKeptForTheProcessStaysLockedUntilItEnds) {
    pid_t pid = ::fork();
    if (pid == 0) {
        vb::WorkFolder w(base_, "proc-");
        w.keep_for_process();
        ::_exit(vb::remove_cut_work_folders(base_, "proc-") == 0 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The process is gone: its folder is a cut work's now.
    EXPECT_EQ(vb::remove_cut_work_folders(base_, "proc-"), 1);
    EXPECT_TRUE(fs::is_empty(base_));
}

}  // namespace
