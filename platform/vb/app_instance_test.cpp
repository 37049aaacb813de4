#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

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

}  // namespace
