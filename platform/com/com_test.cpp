/*
 * Exercises reference counting, late-bound dispatch, GUID parsing and event delivery through
 * GoogleTest. Counter serves as the shared fixture: its dispatch table offers a property and three
 * methods, and its event lets handlers act while a member is still running. Several tests assert
 * running totals or call sequences, so statements within a test depend on the ones before them.
 * The lifetime tests drop the last reference from inside a handler and then check what was called
 * and when the object died.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/error.h"
#include "platform/com/dispatch.h"
#include "platform/com/event.h"
#include "platform/com/object.h"

namespace {

// Counts Counter destructor runs across the whole program, so a test that asserts on it must zero
// it first; other tests destroy Counters too.
int g_destroyed = 0;

class Counter : public com::Object {
public:
    ~Counter() override { ++g_destroyed; }
    int value = 0;
    std::string caption = "x";
    com::Event<int, bool&> Changed;

    const com::DispatchTable* dispatch_table() const override {
        // Built on the first call and shared by all Counters, so the invokers capture nothing and
        // take the instance as a parameter.
        static const com::DispatchTable table = [] {
            using T = com::DispatchTable;
            T t("Counter", com::Guid::of("{0B15728C-FA52-482F-A30F-B4EE22C79E40}"),
                com::Guid::of("{9C3936A5-15D9-4A06-B02E-C6CA897017AC}"));
            // The get and the let share one name and one DISPID; only the kind tells them apart,
            // and each takes its own entry in the table.
            t.get("Value", 0x68030000, T::bind<Counter>([](Counter& c, com::Args&) -> vb::Variant { return c.value; }));
            t.let("Value", 0x68030000, T::bind<Counter>([](Counter& c, com::Args& a) -> vb::Variant {
                c.value = com::arg(a, 0).to_int32();
                return {};
            }));
            t.method("Add", 0x60030001, T::bind<Counter>([](Counter& c, com::Args& a) -> vb::Variant {
                com::expect_args(a, 1, 2);
                // The second argument is an optional factor that defaults to 1, so Add(3) adds 3
                // and Add(3, 2) adds 6.
                c.value += com::arg(a, 0).to_int32() * com::opt_arg(a, 1, 1).to_int32();
                return c.value;
            }));
            // Hands back by reference: doubles its argument.
            t.method("Twice", 0x60030002, T::bind<Counter>([](Counter&, com::Args& a) -> vb::Variant {
                // A reference into the argument vector is needed here: assigning to a copy would
                // leave the caller's value unchanged.
                auto& v = com::arg_ref(a, 0);
                v = v.to_int32() * 2;
                return {};
            }));
            t.method("Poke", 0x60030003, T::bind<Counter>([](Counter& c, com::Args&) -> vb::Variant {
                bool cancel = false;
                c.Changed.raise(1, cancel);
                // Reads a field after the handlers have run, so the object must outlive whatever
                // they release.
                return c.value;
            }));
            return t;
        }();
        return &table;
    }
};

TEST(Ref, CountsAndReleases) {
    g_destroyed = 0;
    {
        com::Ref<Counter> a = com::make_ref<Counter>();
        EXPECT_EQ(a->ref_count(), 1);
        com::Ref<com::Object> b = a;
        EXPECT_EQ(a->ref_count(), 2);
        com::Ref<Counter> c = com::ref_cast<Counter>(b);
        EXPECT_TRUE(c);
        EXPECT_EQ(a->ref_count(), 3);
        // The Variant holds a reference of its own, which takes the count from 3 to 4.
        vb::Variant v(a);
        EXPECT_TRUE(v.is_object());
        EXPECT_EQ(a->ref_count(), 4);
        // A Ref made from the raw pointer shares the count.
        com::Ref<Counter> d(a.get());
        EXPECT_EQ(a->ref_count(), 5);
    }
    // Five holders leave scope at the brace, yet the destructor must run exactly once.
    EXPECT_EQ(g_destroyed, 1);
}

TEST(Dispatch, ByNameAnyCaseAndByDispId) {
    auto c = com::make_ref<Counter>();
    com::let_property(*c, "vALUE", 5);
    EXPECT_EQ(com::call(*c, "value").to_int32(), 5);
    EXPECT_EQ(com::call(*c, "ADD", {3}).to_int32(), 8);
    // The value carries over from the call above: 8 + 3 * 2 = 14. The DISPID call below then adds
    // 1 * 1 for 15.
    EXPECT_EQ(com::call(*c, "Add", {3, 2}).to_int32(), 14);
    com::Args args{1};
    EXPECT_EQ(com::invoke(*c, 0x60030001, com::InvokeKind::Method, args).to_int32(), 15);
    const auto* table = c->dispatch_table();
    EXPECT_EQ(table->id_of("twice"), 0x60030002);
    EXPECT_EQ(table->clsid().to_string(), "{0B15728C-FA52-482F-A30F-B4EE22C79E40}");
    // Value fills two entries, one per kind, beside Add, Twice and Poke.
    EXPECT_EQ(table->members().size(), 5u);
}

TEST(Dispatch, ByReferenceArgumentsComeBack) {
    auto c = com::make_ref<Counter>();
    com::Args args{21};
    // Uses invoke because it takes the vector by reference; call works on its own copy, so the
    // doubled 21 would be lost.
    com::invoke(*c, "Twice", com::InvokeKind::Method, args);
    EXPECT_EQ(args[0].to_int32(), 42);
}

TEST(Dispatch, Errors) {
    auto c = com::make_ref<Counter>();
    // Returns the number of the vb::Error that f throws, or 0 when it throws nothing; an exception
    // of another type escapes and fails the test.
    auto number = [&](auto f) {
        try {
            f();
        } catch (const vb::Error& e) {
            return e.number();
        }
        return 0;
    };
    EXPECT_EQ(number([&] { com::call(*c, "Nope"); }), 438);
    // A property get is not a let.
    EXPECT_EQ(number([&] { com::set_property(*c, "Value", 1); }), 438);
    EXPECT_EQ(number([&] { com::call(*c, "Add"); }), 450);
    // A missing Variant still counts towards the size, so it passes expect_args(1, 2) and is
    // rejected by arg with 449 instead of 450.
    EXPECT_EQ(number([&] { com::call(*c, "Add", {vb::Variant::missing()}); }), 449);
    EXPECT_EQ(number([&] { com::object_of(vb::Variant(5)); }), 424);
    EXPECT_EQ(number([&] { com::object_of(vb::Variant::nothing()); }), 91);
    auto plain = com::make_ref<com::Object>();
    EXPECT_EQ(number([&] { com::call(*plain, "Value"); }), 438);
    EXPECT_EQ(number([&] { com::call(*c, "Add", {"abc"}); }), 13);
}

TEST(Guid, ParsesAndPrints) {
    auto g = com::Guid::parse("{9c3936a5-15d9-4a06-b02e-c6ca897017ac}");
    ASSERT_TRUE(g);
    EXPECT_EQ(g->data1, 0x9C3936A5u);
    EXPECT_EQ(g->to_string(), "{9C3936A5-15D9-4A06-B02E-C6CA897017AC}");
    // Braces are optional on input, while to_string writes them, in upper case.
    EXPECT_EQ(com::Guid::parse("9C3936A5-15D9-4A06-B02E-C6CA897017AC"), g);
    // The last group is one digit short here; on the next line it has the right length but ends in
    // G, which is not a hex digit.
    EXPECT_FALSE(com::Guid::parse("{9C3936A5-15D9-4A06-B02E-C6CA897017A}"));
    EXPECT_FALSE(com::Guid::parse("{9C3936A5-15D9-4A06-B02E-C6CA897017AG}"));
}

TEST(Event, RaisesInOrderWithReferences) {
    com::Event<int, bool&> e;
    std::vector<int> seen;
    e.connect([&](int v, bool& cancel) { seen.push_back(v); });
    e.connect([&](int v, bool& cancel) {
        seen.push_back(v * 10);
        cancel = true;
    });
    bool cancel = false;
    e.raise(3, cancel);
    EXPECT_EQ(seen, (std::vector<int>{3, 30}));
    EXPECT_TRUE(cancel);
}

TEST(Event, HandlerDisconnectsItselfAndOthersDuringRaise) {
    com::Event<> e;
    std::vector<int> seen;
    com::Connection second;
    com::Connection first;
    // Both connections are declared beforehand so that the lambda can capture them by reference;
    // they are filled in before the first raise.
    first = e.connect([&] {
        seen.push_back(1);
        first.disconnect();
        second.disconnect();
    });
    second = e.connect([&] { seen.push_back(2); });
    e.connect([&] { seen.push_back(3); });
    e.raise();
    e.raise();
    // The first raise gives 1 and 3, since the second handler is disconnected before its turn; the
    // next raise gives only 3.
    EXPECT_EQ(seen, (std::vector<int>{1, 3, 3}));
    EXPECT_FALSE(first.connected());
    EXPECT_EQ(e.handler_count(), 1u);
}

TEST(Event, HandlersConnectedDuringRaiseWaitForTheNext) {
    com::Event<> e;
    int late = 0;
    // Each raise connects one more handler. The second raise starts with two slots, so late
    // becomes 1 and the handler added during it waits.
    e.connect([&] { e.connect([&] { ++late; }); });
    e.raise();
    EXPECT_EQ(late, 0);
    e.raise();
    EXPECT_EQ(late, 1);
}

TEST(Event, SourceDestroyedDuringRaiseStopsSafely) {
    g_destroyed = 0;
    // The heap-held Ref is the only owner, so a handler can destroy the Counter by resetting the
    // holder.
    auto holder = std::make_unique<com::Ref<Counter>>(com::make_ref<Counter>());
    Counter* c = holder->get();
    std::vector<int> seen;
    c->Changed.connect([&](int v, bool&) {
        seen.push_back(v);
        holder.reset();  // drops the last reference: the source dies here
    });
    c->Changed.connect([&](int v, bool&) { seen.push_back(v + 1); });
    bool cancel = false;
    // After this call c dangles and must not be used; raise itself finishes on the event state it
    // holds.
    c->Changed.raise(7, cancel);
    EXPECT_EQ(seen, std::vector<int>{7});
    EXPECT_EQ(g_destroyed, 1);
}

TEST(Event, ConnectionOutlivesEvent) {
    com::Connection conn;
    {
        com::Event<int> e;
        conn = e.connect([](int) {});
        EXPECT_TRUE(conn.connected());
    }
    EXPECT_FALSE(conn.connected());
    conn.disconnect();  // nothing to do, no crash
    com::Event<int> e2;
    int n = 0;
    {
        com::ScopedConnection scoped = e2.connect([&](int) { ++n; });
        e2.raise(1);
    }
    e2.raise(1);
    EXPECT_EQ(n, 1);
}

TEST(Event, HandlerErrorPropagatesAndLeavesTheEventUsable) {
    com::Event<> e;
    int calls = 0;
    com::Connection c = e.connect([&] {
        ++calls;
        throw vb::Error(5, "x");
    });
    // Unwinding still lowers the raise depth, so the event is idle again and the disconnect below
    // can erase the slot.
    EXPECT_THROW(e.raise(), vb::Error);
    c.disconnect();
    EXPECT_EQ(e.handler_count(), 0u);
    e.raise();
    EXPECT_EQ(calls, 1);
}

TEST(Dispatch, ObjectStaysAliveThroughItsOwnCall) {
    g_destroyed = 0;
    auto holder = std::make_unique<com::Ref<Counter>>(com::make_ref<Counter>());
    // A plain reference adds nothing to the count, so the holder remains the sole owner until
    // invoke takes its own reference.
    Counter& c = **holder;
    // A handler run from inside a late-bound call drops the caller's only reference; the
    // member still reads its fields after raising.
    c.Changed.connect([&](int, bool&) { holder.reset(); });
    EXPECT_EQ(com::call(c, "Poke").to_int32(), 0);
    EXPECT_EQ(g_destroyed, 1);
}

TEST(Event, ReentrantRaise) {
    com::Event<int> e;
    std::vector<int> seen;
    e.connect([&](int depth) {
        seen.push_back(depth);
        // Raises from inside the handler, so three raises nest before the outermost returns,
        // recording 0, 1 and 2.
        if (depth < 2) e.raise(depth + 1);
    });
    e.raise(0);
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));
}

}  // namespace
