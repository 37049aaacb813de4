// Two starts of the program at once on an X server with no window manager: the second finds
// the first still starting, without a window. It waits for the first one's window and asks it
// forward instead of showing a box that the first one's window would cover when it maps.
// Each start is a fresh process of this test program (the role in PELISK_INSTANCE_ROLE), so
// that each has an X connection and a program lock of its own.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/display/display.h"
#include "platform/user/user_testing.h"
#include "platform/vb/form.h"
#include "platform/vb/runtime.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
namespace t = win::testing;
using namespace std::chrono_literals;

const char* window_text = R"(PeliskForm 1
Begin Form FPrincipal
    Caption = "Fintaro"
    ClientWidth = 6000
    ClientHeight = 4500
    Left = 600
    Top = 600
    BackColor = &HC0C0C0
End
)";

const char* role() {
    const char* r = std::getenv("PELISK_INSTANCE_ROLE");
    return r ? r : "";
}

// This test program again as one start of the program, in the role given.
pid_t start(const std::string& role_name, const fs::path& folder) {
    const std::string exe = fs::read_symlink("/proc/self/exe").string();
    const std::string filter = "--gtest_filter=InstanceXvfbRole.*";
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("PELISK_INSTANCE_ROLE=", 0) != 0 && std::string(*e).rfind("FINTARO_HOME=", 0) != 0)
            env.emplace_back(*e);
    env.push_back("PELISK_INSTANCE_ROLE=" + role_name);
    env.push_back("FINTARO_HOME=" + folder.string());
    std::vector<char*> argv{const_cast<char*>(exe.c_str()), const_cast<char*>(filter.c_str()), nullptr};
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
    return pid;
}

// The exit code of a start, or -1 when it did not end within the limit (it is then ended).
int ended(pid_t pid, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(50ms);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A program folder of the test's own, the user's alone as the lock wants it.
fs::path program_folder(const std::string& name) {
    const fs::path folder = fs::temp_directory_path() / (name + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
    return folder;
}

bool file_there(const fs::path& p, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!fs::exists(p))
        if (std::chrono::steady_clock::now() > end) return false;
        else std::this_thread::sleep_for(20ms);
    return true;
}

// The roles. "first": takes the lock, says so, is slow to show its window (as a start that
// reads its settings first), then shows it and runs until told to end. "late-less": takes the
// lock and ends without a window. "second": takes the lock after them and asks the first
// forward, waiting; its exit code tells what it found (0 found, 1 not found, 2 not a second
// start at all).
TEST(InstanceXvfbRole, Run) {
    const std::string r = role();
    if (r.empty()) GTEST_SKIP() << "run by InstanceXvfb only";
    const fs::path folder = std::getenv("FINTARO_HOME");
    const char* argv[] = {"fintaro"};
    vb::start_program(1, argv);
    if (r == "second") {
        if (!vb::App().PrevInstance) ::_exit(2);
        display::replace(display::make_sdl());
        ::_exit(vb::bring_previous_instance_forward(20s) ? 0 : 1);
    }
    std::ofstream(folder / "locked").put('1');
    if (r == "windowless") {
        std::this_thread::sleep_for(1s);
        ::_exit(0);
    }
    auto sdl = display::make_sdl();
    if (!sdl) ::_exit(3);
    display::replace(std::move(sdl));
    std::this_thread::sleep_for(1500ms);
    auto form = com::make_ref<vb::Form>();
    form->form_text("FPrincipal", window_text);
    form->Show();
    t::pump_until([&] { return fs::exists(folder / "end"); }, 60000);
    form->Unload();
    ::_exit(0);
}

TEST(InstanceXvfb, ASecondStartWaitsForTheFirstOnesWindowAndEnds) {
    if (!t::x_server_reachable()) GTEST_SKIP() << "no X server reachable";
    const fs::path folder = program_folder("instance-xvfb-");

    const pid_t first = start("first", folder);
    ASSERT_GT(first, 0);
    ASSERT_TRUE(file_there(folder / "locked", 30s)) << "the first start never took its lock";
    const pid_t second = start("second", folder);
    ASSERT_GT(second, 0);
    EXPECT_EQ(ended(second, 60s), 0) << "the second start did not find the first one's window";
    std::ofstream(folder / "end").put('1');
    EXPECT_EQ(ended(first, 60s), 0);
    fs::remove_all(folder);
}

// A first start that ends without ever showing a window: the second stops waiting as soon as
// it is gone, well before its limit.
TEST(InstanceXvfb, ASecondStartStopsWaitingWhenTheFirstEnds) {
    if (!t::x_server_reachable()) GTEST_SKIP() << "no X server reachable";
    const fs::path folder = program_folder("instance-xvfb-w-");

    const pid_t first = start("windowless", folder);
    ASSERT_GT(first, 0);
    ASSERT_TRUE(file_there(folder / "locked", 30s));
    const auto began = std::chrono::steady_clock::now();
    const pid_t second = start("second", folder);
    ASSERT_GT(second, 0);
    EXPECT_EQ(ended(second, 60s), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - began, 15s);
    EXPECT_EQ(ended(first, 30s), 0);
    fs::remove_all(folder);
}

}  // namespace
