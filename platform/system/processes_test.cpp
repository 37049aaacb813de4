#include "platform/system/processes.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

#include "platform/base/file_io.h"
#include "platform/system/system_testing.h"

namespace fs = std::filesystem;

namespace {

// A child process running a copy of /bin/sleep under a name of our choosing.
pid_t spawn_named(const fs::path& exe) {
    pid_t pid = ::fork();
    if (pid == 0) {
        ::execl(exe.c_str(), exe.filename().c_str(), "30", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

// Waits until the child runs the copied program (a loaded machine may take a while).
bool runs(pid_t pid, const fs::path& exe) {
    for (int i = 0; i < 1000; ++i) {
        std::error_code ec;
        auto link = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
        if (!ec && link.filename() == exe.filename()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

bool ended_by_signal(pid_t pid) {
    for (int i = 0; i < 1000; ++i) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) return WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

bool still_running(pid_t pid) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return ::waitpid(pid, nullptr, WNOHANG) == 0;
}

using win::testing::eventually;

}  // namespace

TEST(Processes, IsUserAdminMatchesTheGroups) {
    bool expect = ::geteuid() == 0;
    if (!expect) {
        int n = ::getgroups(0, nullptr);
        std::vector<gid_t> g(static_cast<std::size_t>(n));
        ::getgroups(n, g.data());
        for (const char* name : {"sudo", "wheel", "admin"})
            if (auto* gr = ::getgrnam(name))
                expect = expect || std::find(g.begin(), g.end(), gr->gr_gid) != g.end() || ::getegid() == gr->gr_gid;
    }
    EXPECT_EQ(win::IsUserAdmin(), expect);
}

TEST(Processes, NamesMatchExactlyWithoutCaseAndWithoutExe) {
    struct Case {
        const char* exe;
        const char* given;
        bool match;
    } cases[] = {
        {"mariadbd", "mariadbd", true},   {"mariadbd", "MariaDBD.EXE", true}, {"mariadbd", "mariadbd.ex", false},
        {"mysql", "sql", false},          {"mysql", "sql.exe", false},        {"a.exe", "a.exe", true},
        {"mariadbd", "", false},          {"x", ".exe", false},
    };
    for (const auto& c : cases) EXPECT_EQ(win::process_name_matches(c.exe, c.given), c.match) << c.exe << " / " << c.given;
}

TEST(Processes, KillProcessByNameEndsOnlyExactNames) {
    auto dir = win::testing::exec_folder("killtest");
    // Names of this run only, so that runs side by side do not end each other's children.
    std::string name = "pksql" + std::to_string(::getpid());
    auto target = dir / name;
    auto longer = dir / ("my" + name);  // ends in the same letters
    fs::copy_file("/bin/sleep", target, fs::copy_options::overwrite_existing);
    fs::copy_file("/bin/sleep", longer, fs::copy_options::overwrite_existing);
    pid_t a = spawn_named(target);
    pid_t b = spawn_named(longer);
    ASSERT_TRUE(runs(a, target));
    ASSERT_TRUE(runs(b, longer));

    EXPECT_TRUE(win::IsProcessRunning(name));
    EXPECT_TRUE(win::IsProcessRunning(name + ".Exe"));
    EXPECT_FALSE(win::IsProcessRunning(name.substr(2)));
    win::KillProcessByName("");
    EXPECT_TRUE(still_running(a));
    std::string upper = name;
    for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    win::KillProcessByName(upper + ".EXE");  // any case, Windows-style suffix
    EXPECT_TRUE(ended_by_signal(a));
    EXPECT_TRUE(still_running(b));  // a match on the last letters would have ended it too
    win::KillProcessByName("my" + name);
    EXPECT_TRUE(ended_by_signal(b));
    EXPECT_FALSE(win::IsProcessRunning(name));
    fs::remove_all(dir);
}

TEST(Processes, ADetachedProgramOutlivesItsStarterAndWritesItsLog) {
    win::testing::PrivateHome home;
    fs::path log = home.folder() / "out.log";
    std::string error;
    auto pid = win::spawn_detached({"sh", "-c", "pwd; echo err >&2; sleep 30"}, {home.folder(), log}, &error);
    ASSERT_TRUE(pid.has_value()) << error;
    // Not our child: the system reaps it, we cannot wait for it.
    EXPECT_EQ(::waitpid(*pid, nullptr, WNOHANG), -1);
    auto status = win::process_status(*pid);
    ASSERT_TRUE(status.has_value());
    EXPECT_GT(status->start_time, 0u);
    EXPECT_TRUE(eventually([&] {
        auto text = vb::read_file_bytes(log);
        return text && *text == home.folder().string() + "\nerr\n";
    }));
    // It runs in a session of its own, apart from our terminal and its signals.
    EXPECT_NE(::getsid(*pid), ::getsid(0));
    ::kill(*pid, SIGTERM);
    EXPECT_TRUE(eventually([&] { return !win::process_status(*pid).has_value(); }));
}

TEST(Processes, AProgramThatCannotStartIsReported) {
    win::testing::PrivateHome home;
    std::string error;
    EXPECT_FALSE(win::spawn_detached({"no-such-program-here"}, {}, &error).has_value());
    EXPECT_NE(error.find("not found"), std::string::npos) << error;
    EXPECT_FALSE(win::spawn_detached({"/bin/sh"}, {home.folder() / "missing"}, &error).has_value());
    EXPECT_NE(error.find("cannot enter"), std::string::npos) << error;
    EXPECT_FALSE(win::spawn_detached({}, {}, &error).has_value());
}

TEST(Processes, ShellOpenHandsTheTargetOverAsOneArgument) {
    auto dir = win::testing::exec_folder("xdgopen");
    fs::path out = dir / "args.txt";
    {
        std::ofstream script(dir / "xdg-open");
        script << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"" << out.string() << ".tmp\"\nmv \""
               << out.string() << ".tmp\" \"" << out.string() << "\"\n";
    }
    fs::permissions(dir / "xdg-open", fs::perms::owner_all);
    std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (dir.string() + ":" + old_path).c_str(), 1);

    struct Case {
        std::string given, received;
    } cases[] = {
        {"/tmp/meu relatório \"final\"; rm -rf x.pdf", "/tmp/meu relatório \"final\"; rm -rf x.pdf"},
        {"$(touch pwned)`id`", "$(touch pwned)`id`"},
        {"-n", "./-n"},  // never read as an option
    };
    for (const auto& c : cases) {
        fs::remove(out);
        ASSERT_TRUE(win::ShellOpen(c.given));
        ASSERT_TRUE(eventually([&] { return fs::exists(out); }));
        auto text = vb::read_file_bytes(out);
        EXPECT_EQ(text.value_or(""), "1\n" + c.received + "\n");
    }
    EXPECT_FALSE(fs::exists(dir / "pwned"));
    EXPECT_FALSE(win::ShellOpen(""));
    ::setenv("PATH", old_path.c_str(), 1);
    fs::remove_all(dir);
}

namespace {

// PATH of one folder holding an "xdg-open" of `script` (none when empty) for as long as it lives.
struct Opener {
    fs::path dir = win::testing::exec_folder("abrir");
    std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    explicit Opener(const std::string& script) {
        if (!script.empty()) {
            std::ofstream(dir / "xdg-open") << "#!/bin/sh\n" << script << "\n";
            fs::permissions(dir / "xdg-open", fs::perms::owner_all);
        }
        // The shell the script runs under is found by its full path.
        ::setenv("PATH", dir.c_str(), 1);
    }
    ~Opener() {
        ::setenv("PATH", old_path.c_str(), 1);
        fs::remove_all(dir);
    }
};

}  // namespace

// Where the desktop cannot open a folder (no xdg-open, or it finds no program for folders), the
// caller learns why, in words a user reads; an opener that started a program (or is still at it
// when the wait is over) is no failure. Waiting pumps the caller's messages.
TEST(Processes, ShellOpenFailureSaysWhyTheDesktopCouldNotOpen) {
    struct Case {
        const char* what;
        std::string script, why;
    } cases[] = {
        {"no opener", "", "não tem o programa xdg-open"},
        {"no program for folders", "exit 4", "não há nesta área de trabalho um programa que abra pastas"},
        {"a tool of the opener missing", "exit 3", "falta ao programa xdg-open uma ferramenta"},
        {"the target missing", "exit 2", "não o encontrou"},
        {"killed", "kill -9 $$", "terminou com o código 137"},
        {"opened", "exit 0", ""},
        {"still at it", "exec /bin/sleep 5", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Opener opener(c.script);
        int pumped = 0;
        const auto start = std::chrono::steady_clock::now();
        const std::string why = win::ShellOpenFailure("/tmp", std::chrono::milliseconds(1500), [&] { ++pumped; });
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
        EXPECT_EQ(why.empty(), c.why.empty()) << why;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
        if (c.script.rfind("exec", 0) == 0) EXPECT_GT(pumped, 0);
    }
    EXPECT_FALSE(win::ShellOpenFailure("", std::chrono::milliseconds(10)).empty());
}
