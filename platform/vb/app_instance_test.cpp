#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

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

std::string lock_name() { return "." + vb::App().EXEName() + ".lock"; }

// The lock lives in the program folder itself: the same for every session of the user (with
// a runtime folder of its own, or none, as under su or cron), whatever another user planted in
// the temporary folder where the lock once went.
TEST(PrevInstance, TheLockIsTheProgramFoldersWhateverTheSession) {
    namespace fs = std::filesystem;
    auto tmp = fs::temp_directory_path() / ("prev-instance-session-" + std::to_string(::getpid()));
    fs::create_directories(tmp / "run-a");
    fs::create_directories(tmp / "run-b");
    const fs::path home = tmp / "Minhas Finanças";
    ::setenv("FINTARO_HOME", home.c_str(), 1);
    ::setenv("TMPDIR", tmp.c_str(), 1);
    // Planted by someone else where the lock once went: a link, or (as root) another user's folder.
    const fs::path planted = tmp / ("pelisk-" + std::to_string(::getuid()));
    if (::mkdir(planted.c_str(), 0777) == 0) {
        ::chmod(planted.c_str(), 0777);
        (void)!::chown(planted.c_str(), 65534, 65534);
    }

    ::setenv("XDG_RUNTIME_DIR", (tmp / "run-a").c_str(), 1);
    int hold[2], ready[2];
    ASSERT_EQ(::pipe(hold), 0);
    ASSERT_EQ(::pipe(ready), 0);
    pid_t first = start_instance(hold[0], ready[1], {hold[1]});
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    EXPECT_EQ(c, 'n');
    // The folder, missing until now, was made the user's alone; the lock is a file of it.
    struct stat st {};
    ASSERT_EQ(::stat(home.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::lstat((home / lock_name()).c_str(), &st), 0) << "the lock is not in the program folder";
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Started again without a runtime folder, or with another one: the first is seen.
    ::unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(exit_code(start_instance(-1, -1, {hold[1]})), 1) << "without XDG_RUNTIME_DIR";
    ::setenv("XDG_RUNTIME_DIR", (tmp / "run-b").c_str(), 1);
    EXPECT_EQ(exit_code(start_instance(-1, -1, {hold[1]})), 1) << "with another runtime folder";
    ::close(hold[1]);
    EXPECT_EQ(exit_code(first), 0);
    EXPECT_EQ(exit_code(start_instance()), 0);
    EXPECT_TRUE(fs::is_empty(tmp / "run-a"));
    EXPECT_TRUE(fs::is_empty(tmp / "run-b"));

    ::unsetenv("FINTARO_HOME");
    ::unsetenv("TMPDIR");
    fs::remove_all(tmp);
}

// A program folder where the lock cannot be the user's alone gives no lock, and the program
// is told why (it then refuses to start): not a folder, another user's, open to others'
// writing, or a lock "file" that is a link or no plain file of the user's.
TEST(PrevInstance, AFolderThatIsNotTheUsersAloneGivesNoLock) {
    namespace fs = std::filesystem;
    using S = vb::AppObject::InstanceLockState;
    auto tmp = fs::temp_directory_path() / ("prev-instance-folder-" + std::to_string(::getpid()));
    const fs::path home = tmp / "home", elsewhere = tmp / "elsewhere";
    struct Case {
        const char* what;
        std::function<bool()> plant;  // false: this machine cannot make the case
        S expected;
    } cases[] = {
        {"a plain folder of ours", [&] { return ::mkdir(home.c_str(), 0755) == 0; }, S::Held},
        {"open to the group's writing", [&] { return ::mkdir(home.c_str(), 0775) == 0 && ::chmod(home.c_str(), 0775) == 0; },
         S::FolderOpenToOthers},
        {"open to everyone's writing", [&] { return ::mkdir(home.c_str(), 0777) == 0 && ::chmod(home.c_str(), 0777) == 0; },
         S::FolderOpenToOthers},
        {"another user's", [&] { return ::mkdir(home.c_str(), 0755) == 0 && ::chown(home.c_str(), 65534, 65534) == 0; },
         S::FolderNotOurs},
        {"a file", [&] { return bool(std::ofstream(home.string())); }, S::NoLockFile},
        {"a lock that links elsewhere",
         [&] {
             return ::mkdir(home.c_str(), 0700) == 0 && ::symlink((elsewhere / "x").c_str(), (home / lock_name()).c_str()) == 0;
         },
         S::NoLockFile},
        {"a lock that is a folder", [&] { return ::mkdir(home.c_str(), 0700) == 0 && ::mkdir((home / lock_name()).c_str(), 0700) == 0; },
         S::NoLockFile},
    };
    ::unsetenv("XDG_RUNTIME_DIR");
    ::setenv("FINTARO_HOME", home.c_str(), 1);
    for (const auto& c : cases) {
        fs::remove_all(tmp);
        fs::create_directories(elsewhere);
        if (!c.plant()) continue;
        pid_t pid = ::fork();
        if (pid == 0) {
            const char* argv[] = {"prog"};
            vb::start_program(1, argv);
            ::_exit(static_cast<int>(vb::App().InstanceLock));
        }
        EXPECT_EQ(exit_code(pid), static_cast<int>(c.expected)) << c.what;
        EXPECT_TRUE(fs::is_empty(elsewhere)) << c.what;
    }
    ::unsetenv("FINTARO_HOME");
    fs::remove_all(tmp);
}

// A program folder the system will not let be written gives no lock, and the program is told
// the system's reason, also when the lock file is there already: a read-only disk, a folder
// and file the user may not write, a folder that cannot be made on a read-only disk. Each in a
// child with a file system of its own (a tmpfs in a mount namespace); skipped where this
// machine lets no process mount one.
TEST(PrevInstance, AFolderTheSystemWillNotWriteTellsWhy) {
    namespace fs = std::filesystem;
    using S = vb::AppObject::InstanceLockState;
    const fs::path tmp = fs::temp_directory_path() / ("prev-instance-ro-" + std::to_string(::getpid()));
    const fs::path disk = tmp / "disk";
    struct Case {
        const char* what;
        const char* folder;  // below the disk
        bool read_only;
        uid_t user;          // the user the program runs as (0: this one)
        int error;
    } cases[] = {
        {"a read-only disk, the lock file there", "home", true, 0, EROFS},
        {"a folder and lock the user may not write", "home", false, 65534, EACCES},
        {"a folder to make on a read-only disk", "missing/home", true, 0, EROFS},
    };
    for (const auto& c : cases) {
        if (c.user != 0 && ::geteuid() != 0) continue;  // only root can be another user
        fs::remove_all(tmp);
        fs::create_directories(disk);
        int report[2];
        ASSERT_EQ(::pipe(report), 0);
        pid_t pid = ::fork();
        if (pid == 0) {
            ::close(report[0]);
            auto say = [&](const std::string& text) {
                (void)!::write(report[1], text.data(), text.size());
                ::_exit(0);
            };
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=1m,mode=0755") != 0)
                say("SKIP");
            const fs::path home = disk / c.folder;
            if (std::string(c.folder) == "home") {
                fs::create_directories(home);
                ::chmod(home.c_str(), 0700);
                std::ofstream(home / lock_name()) << "";
                ::chmod((home / lock_name()).c_str(), 0600);
            }
            if (c.read_only && ::mount(nullptr, disk.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, "size=1m,mode=0755") != 0)
                say("no read-only remount");
            if (c.user != 0) {
                (void)!::chown(home.c_str(), c.user, c.user);
                (void)!::chown((home / lock_name()).c_str(), c.user, c.user);
                ::chmod((home / lock_name()).c_str(), 0400);
                ::chmod(home.c_str(), 0500);
                if (::setgid(c.user) != 0 || ::setuid(c.user) != 0) say("no other user");
            }
            ::setenv("FINTARO_HOME", home.c_str(), 1);
            const char* argv[] = {"prog"};
            vb::start_program(1, argv);
            say(std::to_string(static_cast<int>(vb::App().InstanceLock)) + " " + std::to_string(vb::App().InstanceLockError));
        }
        ::close(report[1]);
        std::string got;
        char buf[256];
        for (ssize_t n; (n = ::read(report[0], buf, sizeof buf)) > 0;) got.append(buf, static_cast<std::size_t>(n));
        ::close(report[0]);
        EXPECT_EQ(exit_code(pid), 0) << c.what;
        if (got == "SKIP") GTEST_SKIP() << "this machine lets no process mount a file system of its own";
        EXPECT_EQ(got, std::to_string(static_cast<int>(S::NoLockFile)) + " " + std::to_string(c.error)) << c.what;
    }
    fs::remove_all(tmp);
}

}  // namespace
