#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "platform/vb/runtime.h"

namespace {

TEST(CommandLine, ArgumentsJoinWithQuotedBlanks) {
    struct Case {
        std::vector<const char*> argv;
        const char* text;
    } cases[] = {
        {{"fintaro"}, ""},
        {{"fintaro", "/config"}, "/config"},
        {{"fintaro", "/restore", "x"}, "/restore x"},
        {{"fintaro", "/home/ana/Backups/Backup (01.02.2024 10.00.00).ict"},
         "\"/home/ana/Backups/Backup (01.02.2024 10.00.00).ict\""},
    };
    for (const auto& c : cases) {
        vb::set_command_line("stale");
        // Only the text is set here: the lock is taken once per process, by the children below.
        std::string text;
        pid_t pid = ::fork();
        if (pid == 0) {
            vb::start_program(static_cast<int>(c.argv.size()), c.argv.data());
            ::_exit(vb::Command() == c.text ? 0 : 1);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.text;
    }
}

// A child that starts the program and reports App.PrevInstance by its exit code; with
// `hold` it keeps running until the pipe closes.
pid_t start_instance(int hold_pipe_read = -1, int ready_pipe_write = -1, std::vector<int> close_fds = {}) {
    pid_t pid = ::fork();
    if (pid == 0) {
        for (int fd : close_fds) ::close(fd);
        const char* argv[] = {"prog"};
        vb::start_program(1, argv);
        if (ready_pipe_write >= 0) {
            char c = vb::App().PrevInstance ? 'y' : 'n';
            (void)!::write(ready_pipe_write, &c, 1);
        }
        if (hold_pipe_read >= 0) {
            char c;
            (void)!::read(hold_pipe_read, &c, 1);
        }
        ::_exit(vb::App().PrevInstance ? 1 : 0);
    }
    return pid;
}

int exit_code(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(PrevInstance, SeesEveryOtherRunningInstanceOfTheSameProgramFolder) {
    auto runtime = std::filesystem::temp_directory_path() / ("prev-instance-" + std::to_string(::getpid()));
    std::filesystem::create_directories(runtime);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    ::setenv("FINTARO_HOME", (runtime / "home1").c_str(), 1);

    EXPECT_EQ(exit_code(start_instance()), 0);  // alone

    int hold[2], ready[2];
    ASSERT_EQ(::pipe(hold), 0);
    ASSERT_EQ(::pipe(ready), 0);
    pid_t first = start_instance(hold[0], ready[1], {hold[1]});
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    EXPECT_EQ(c, 'n');
    int hold2[2];
    ASSERT_EQ(::pipe(hold2), 0);
    pid_t second = start_instance(hold2[0], ready[1], {hold[1], hold2[1]});
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    EXPECT_EQ(c, 'y');
    // The first ends; the second still runs, so a third sees it.
    ::close(hold[1]);
    EXPECT_EQ(exit_code(first), 0);
    EXPECT_EQ(exit_code(start_instance(-1, -1, {hold2[1]})), 1);

    // Another program folder is another installation.
    ::setenv("FINTARO_HOME", (runtime / "home2").c_str(), 1);
    EXPECT_EQ(exit_code(start_instance(-1, -1, {hold2[1]})), 0);

    ::close(hold2[1]);
    EXPECT_EQ(exit_code(second), 1);
    ::setenv("FINTARO_HOME", (runtime / "home1").c_str(), 1);
    EXPECT_EQ(exit_code(start_instance()), 0);
    ::unsetenv("FINTARO_HOME");
    std::filesystem::remove_all(runtime);
}

// Without a runtime folder the lock goes to a folder of ours in the temporary folder, where
// every user may create things: one that another user made first (or a link to one) is not
// used, else that user could hold the lock and keep the program from starting.
TEST(PrevInstance, ALockFolderInTheTemporaryFolderThatIsNotOursIsNotUsed) {
    namespace fs = std::filesystem;
    auto tmp = fs::temp_directory_path() / ("prev-instance-tmp-" + std::to_string(::getpid()));
    fs::create_directories(tmp / "elsewhere");
    ::chmod((tmp / "elsewhere").c_str(), 0777);
    ::unsetenv("XDG_RUNTIME_DIR");
    ::setenv("TMPDIR", tmp.c_str(), 1);
    ::setenv("FINTARO_HOME", (tmp / "home").c_str(), 1);
    const fs::path folder = tmp / ("pelisk-" + std::to_string(::getuid()));

    struct Case {
        const char* what;
        std::function<bool()> plant;  // false: this machine cannot make the case
    } cases[] = {
        {"a link to another folder", [&] { return ::symlink((tmp / "elsewhere").c_str(), folder.c_str()) == 0; }},
        {"another user's folder", [&] {
             return ::mkdir(folder.c_str(), 0777) == 0 && ::chmod(folder.c_str(), 0777) == 0 &&
                    ::chown(folder.c_str(), 65534, 65534) == 0;
         }},
    };
    for (const auto& c : cases) {
        std::error_code ec;
        fs::remove_all(folder, ec);
        if (!c.plant()) continue;
        EXPECT_EQ(exit_code(start_instance()), 0) << c.what;
        EXPECT_TRUE(fs::is_empty(tmp / "elsewhere")) << c.what;
        EXPECT_TRUE(fs::is_empty(fs::canonical(folder))) << c.what;
    }

    // A folder of its own there works as the runtime folder does.
    fs::remove_all(folder);
    int hold[2], ready[2];
    ASSERT_EQ(::pipe(hold), 0);
    ASSERT_EQ(::pipe(ready), 0);
    pid_t first = start_instance(hold[0], ready[1], {hold[1]});
    char r = 0;
    ASSERT_EQ(::read(ready[0], &r, 1), 1);
    EXPECT_EQ(exit_code(start_instance(-1, -1, {hold[1]})), 1);
    ::close(hold[1]);
    EXPECT_EQ(exit_code(first), 0);
    struct stat st {};
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    ::unsetenv("FINTARO_HOME");
    ::unsetenv("TMPDIR");
    fs::remove_all(tmp);
}

}  // namespace
