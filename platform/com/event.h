#pragma once
// com::Event<Args...>: an event a class raises to its listeners, synchronously, in the
// order they connected. By-reference arguments are references (Event<int&> lets a handler
// change the value the source then reads).
//
// Raising is re-entrant and safe against what handlers may do meanwhile: a handler may
// disconnect itself or others (they are not called afterwards), connect new handlers (they
// are called from the next raise on), raise the event again, or destroy the object that owns
// the event (the raise then stops after the running handler returns).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace com {

namespace detail {
struct EventStateBase {
    virtual ~EventStateBase() = default;
    virtual void disconnect(std::uint64_t id) = 0;
    virtual bool has(std::uint64_t id) const = 0;
};
}  // namespace detail

// A handle on one connection; disconnecting it after the event is gone does nothing.
class Connection {
public:
    Connection() = default;
    Connection(std::weak_ptr<detail::EventStateBase> state, std::uint64_t id)
        : state_(std::move(state)), id_(id) {}
    void disconnect() {
        if (auto s = state_.lock()) s->disconnect(id_);
        state_.reset();
    }
    bool connected() const {
        auto s = state_.lock();
        return s && s->has(id_);
    }

private:
    std::weak_ptr<detail::EventStateBase> state_;
    std::uint64_t id_ = 0;
};

// Disconnects when it goes out of scope.
class ScopedConnection {
public:
    ScopedConnection() = default;
    ScopedConnection(Connection c) : c_(std::move(c)) {}
    ScopedConnection(ScopedConnection&& o) noexcept : c_(std::exchange(o.c_, Connection())) {}
    ScopedConnection& operator=(ScopedConnection&& o) noexcept {
        if (this != &o) {
            c_.disconnect();
            c_ = std::exchange(o.c_, Connection());
        }
        return *this;
    }
    ~ScopedConnection() { c_.disconnect(); }
    void disconnect() { c_.disconnect(); }

private:
    Connection c_;
};

template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    Event() : state_(std::make_shared<State>()) {}
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    ~Event() {
        // Handlers still running keep the state alive; they see it closed.
        state_->closed = true;
        for (auto& s : state_->slots) s.handler.reset();
        state_->compact_if_idle();
    }

    Connection connect(Handler h) {
        std::uint64_t id = ++state_->next_id;
        state_->slots.push_back(Slot{id, std::make_shared<Handler>(std::move(h))});
        return Connection(state_, id);
    }

    void disconnect_all() {
        for (auto& s : state_->slots) s.handler.reset();
        state_->compact_if_idle();
    }

    std::size_t handler_count() const {
        std::size_t n = 0;
        for (auto& s : state_->slots)
            if (s.handler) ++n;
        return n;
    }

    void raise(Args... args) {
        std::shared_ptr<State> keep = state_;  // survives the owner's destruction
        std::size_t count = keep->slots.size();  // handlers connected meanwhile wait
        ++keep->depth;
        struct Leave {
            State& s;
            ~Leave() {
                --s.depth;
                s.compact_if_idle();
            }
        } leave{*keep};
        for (std::size_t i = 0; i < count && !keep->closed; ++i) {
            // Copy the handler's pointer: it stays alive while it runs even if it is
            // disconnected meanwhile.
            std::shared_ptr<Handler> h = keep->slots[i].handler;
            if (h) (*h)(args...);
        }
    }

private:
    struct Slot {
        std::uint64_t id;
        std::shared_ptr<Handler> handler;
    };
    struct State : detail::EventStateBase {
        std::vector<Slot> slots;
        std::uint64_t next_id = 0;
        int depth = 0;
        bool closed = false;
        void disconnect(std::uint64_t id) override {
            for (auto& s : slots)
                if (s.id == id) s.handler.reset();
            compact_if_idle();
        }
        bool has(std::uint64_t id) const override {
            for (auto& s : slots)
                if (s.id == id && s.handler) return true;
            return false;
        }
        void compact_if_idle() {
            if (depth > 0) return;
            std::erase_if(slots, [](const Slot& s) { return !s.handler; });
        }
    };
    std::shared_ptr<State> state_;
};

}  // namespace com
