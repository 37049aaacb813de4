// Two starts of the program at once on an X server with no window manager: the second finds
// the first still starting, without a window. It waits for the first one's window and asks it
// forward instead of showing a box that the first one's window would cover when it maps.
// Each start is a fresh process of this test program (the role in PELISK_INSTANCE_ROLE), so
// that each has an X connection and a program lock of its own.
#include <gtest/gtest.h>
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
#include "platform/vb/instance_testing.h"
#include "platform/vb/runtime.h"

namespace {

namespace fs = std::filesystem;
namespace t = win::testing;
using vb::testing::ended;
using vb::testing::file_there;
using vb::testing::program_folder;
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

// This test program again as one start of the program, in the role given.
pid_t start_in_role(const std::string& role, const fs::path& folder) {
    return vb::testing::start_in_role("InstanceXvfbRole.*", role, folder);
}

const char* role() {
    const char* r = std::getenv("PELISK_INSTANCE_ROLE");
    return r ? r : "";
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
        std::ofstream(folder / "second found the first").put('1');
        display::replace(display::make_sdl());
        ::_exit(vb::bring_previous_instance_forward(20s) ? 0 : 1);
    }
    std::ofstream(folder / "locked").put('1');
    if (r == "windowless") {
        // Gone only once the second start has found it there (a second start slow to come up,
        // on a loaded machine, would otherwise find no first one at all), and a moment later,
        // while the second waits for a window.
        for (int i = 0; i < 600 && !fs::exists(folder / "second found the first"); ++i)
            std::this_thread::sleep_for(100ms);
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

    const pid_t first = start_in_role("first", folder);
    ASSERT_GT(first, 0);
    ASSERT_TRUE(file_there(folder / "locked", 30s)) << "the first start never took its lock";
    const pid_t second = start_in_role("second", folder);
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

    const pid_t first = start_in_role("windowless", folder);
    ASSERT_GT(first, 0);
    ASSERT_TRUE(file_there(folder / "locked", 30s));
    const auto began = std::chrono::steady_clock::now();
    const pid_t second = start_in_role("second", folder);
    ASSERT_GT(second, 0);
    EXPECT_EQ(ended(second, 60s), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - began, 15s);
    EXPECT_EQ(ended(first, 30s), 0);
    fs::remove_all(folder);
}

}  // namespace
