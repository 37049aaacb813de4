#include "platform/display/display.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/display/headless.h"

namespace {

TEST(Display, ChoiceFollowsTheEnvironment) {
    auto saved = display::replace(nullptr);
    setenv("PELISK_DISPLAY", "headless", 1);
    EXPECT_STREQ(display::current().name(), "headless");
    display::replace(nullptr);
    // Without a choice and without a display server: headless.
    unsetenv("PELISK_DISPLAY");
    std::string x = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    EXPECT_STREQ(display::current().name(), "headless");
    display::replace(nullptr);
    // sdl asked for where no display can be opened falls back to headless.
    setenv("PELISK_DISPLAY", "sdl", 1);
    setenv("DISPLAY", ":987654", 1);
    EXPECT_STREQ(display::current().name(), "headless");
    if (!x.empty()) setenv("DISPLAY", x.c_str(), 1);
    else unsetenv("DISPLAY");
    setenv("PELISK_DISPLAY", "headless", 1);
    display::replace(std::move(saved));
}

// A watcher thread's wake of the backend in use while the drawing thread replaces it (tests
// do): the replace waits for the wake in progress, so the backend it returns, which its
// caller destroys at once, is never woken once gone. The wake is held inside the backend
// until the replace either returned (the fault) or said it waits for it; then let go.
TEST(Display, AReplaceWaitsForAWakeInProgress) {
    struct Etapas {
        std::mutex m;
        std::condition_variable cv;
        bool acordando = false, trocou = false, esperando = false, destruida = false, destruida_acordando = false;
    } e;
    struct Lenta : display::HeadlessBackend {
        explicit Lenta(Etapas& e) : e_(e) {}
        ~Lenta() override {
            std::lock_guard<std::mutex> l(e_.m);
            e_.destruida_acordando = e_.acordando;
            e_.destruida = true;
        }
        void wake() override {
            // Nothing of the object read after the wait: where it was destroyed meanwhile, the
            // test tells so instead of reading freed memory.
            Etapas& e = e_;
            std::unique_lock<std::mutex> l(e.m);
            e.acordando = true;
            e.cv.notify_all();
            e.cv.wait(l, [&] { return e.trocou || e.esperando; });
            e.acordando = false;
        }
        Etapas& e_;
    };
    auto saved = display::replace(std::make_unique<Lenta>(e));
    display::testing::on_replace_waiting_for_wake([&] {
        std::lock_guard<std::mutex> l(e.m);
        e.esperando = true;
        e.cv.notify_all();
    });
    std::thread vigia([] { display::wake_current(); });
    {
        std::unique_lock<std::mutex> l(e.m);
        e.cv.wait(l, [&] { return e.acordando; });
    }
    std::thread desenho([&] {
        auto velha = display::replace(display::make_headless());
        {
            std::lock_guard<std::mutex> l(e.m);
            e.trocou = true;
            e.cv.notify_all();
        }
        velha.reset();
    });
    desenho.join();
    vigia.join();
    display::testing::on_replace_waiting_for_wake(nullptr);
    EXPECT_TRUE(e.esperando);
    EXPECT_TRUE(e.destruida);
    EXPECT_FALSE(e.destruida_acordando) << "the backend was destroyed while a wake was in it";
    // The new one is woken from then on, the old one never.
    display::wake_current();
    display::replace(std::move(saved));
}

TEST(Display, HeadlessKeepsFramesAndRunsOnAVirtualClock) {
    display::HeadlessBackend b;
    EXPECT_EQ(b.screen_rect().width(), 1920);
    EXPECT_EQ(b.screen_rect().height(), 1080);
    ASSERT_TRUE(b.create_window(7, display::WindowSetup{{10, 10, 14, 13}}));
    std::uint32_t px[12];
    for (int i = 0; i < 12; ++i) px[i] = static_cast<std::uint32_t>(i);
    b.present(7, display::FrameView{px, 4, 3, 4}, {0, 0, 4, 3});
    for (auto& p : px) p += 100;
    b.present(7, display::FrameView{px, 4, 3, 4}, {1, 1, 3, 2});  // only the dirty part
    const auto* w = b.window(7);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->frame[0], 0u);
    EXPECT_EQ(w->frame[5], 105u);
    EXPECT_EQ(w->frame[6], 106u);
    EXPECT_EQ(w->frame[7], 7u);
    // Waiting moves the clock at once; an endless wait on nothing returns at once too.
    display::Event ev;
    std::uint32_t t0 = b.now();
    EXPECT_FALSE(b.wait_event(ev, 250));
    EXPECT_EQ(b.now(), t0 + 250);
    EXPECT_FALSE(b.wait_event(ev, -1));
    // Injected input comes back in order and moves the pointer.
    display::Event move;
    move.kind = display::EventKind::MouseMove;
    move.x = 30;
    move.y = 40;
    b.post_event(move);
    display::Event key;
    key.kind = display::EventKind::KeyDown;
    key.vk = 0x41;
    b.post_event(key);
    ASSERT_TRUE(b.wait_event(ev, 0));
    EXPECT_EQ(ev.kind, display::EventKind::MouseMove);
    EXPECT_EQ(b.cursor_x(), 30);
    ASSERT_TRUE(b.wait_event(ev, 0));
    EXPECT_EQ(ev.vk, 0x41u);
    b.destroy_window(7);
    EXPECT_EQ(b.window(7), nullptr);
}

}  // namespace
