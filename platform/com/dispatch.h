#pragma once
// Late binding: each class publishes one dispatch table listing its members (name, DISPID,
// kind) with its GUIDs, and late-bound callers invoke members by name (without regard to
// letter case) or by DISPID, passing vb::Variant arguments in their declared order. A
// member may write into an argument to hand back a by-reference value. A name or DISPID
// that the table does not hold (for the kind asked) fails with error 438.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/variant.h"
#include "platform/com/guid.h"
#include "platform/com/object.h"

namespace com {

using DispId = std::int32_t;

// The invoke flags (their values are the automation DISPATCH_* flags).
enum class InvokeKind : int { Method = 1, PropertyGet = 2, PropertyLet = 4, PropertySet = 8 };
constexpr InvokeKind operator|(InvokeKind a, InvokeKind b) {
    return static_cast<InvokeKind>(static_cast<int>(a) | static_cast<int>(b));
}
constexpr bool has_kind(InvokeKind set, InvokeKind k) {
    return (static_cast<int>(set) & static_cast<int>(k)) != 0;
}
// What a plain late-bound read "obj.Name" or call "obj.Name(a)" asks for.
constexpr InvokeKind call_or_get = InvokeKind::Method | InvokeKind::PropertyGet;

// Arguments in declared order (not reversed); a property let/set receives the new value as
// its last argument. Members write by-reference results back into the vector.
using Args = std::vector<vb::Variant>;
using Invoker = std::function<vb::Variant(Object& self, Args& args)>;

struct Member {
    std::string name;
    DispId dispid;
    InvokeKind kind;
    Invoker invoke;
};

const vb::Variant& arg(const Args& args, std::size_t index);

class DispatchTable {
public:
    explicit DispatchTable(std::string class_name, Guid clsid = {}, Guid iid = {},
                           Guid events_iid = {});

    DispatchTable& add(std::string name, DispId id, InvokeKind kind, Invoker f);
    DispatchTable& method(std::string name, DispId id, Invoker f) {
        return add(std::move(name), id, InvokeKind::Method, std::move(f));
    }
    DispatchTable& get(std::string name, DispId id, Invoker f) {
        return add(std::move(name), id, InvokeKind::PropertyGet, std::move(f));
    }
    DispatchTable& let(std::string name, DispId id, Invoker f) {
        return add(std::move(name), id, InvokeKind::PropertyLet, std::move(f));
    }
    DispatchTable& set(std::string name, DispId id, Invoker f) {
        return add(std::move(name), id, InvokeKind::PropertySet, std::move(f));
    }

    // Typed forms: the table belongs to class T, so `self` is a T.
    template <class T, class F>
    static Invoker bind(F f) {
        return [f = std::move(f)](Object& self, Args& args) -> vb::Variant {
            return f(static_cast<T&>(self), args);
        };
    }

    // A property of class T read by `get(T&)` and written by `let(T&, const vb::Variant&)`,
    // which receives the let's last argument.
    template <class T, class Get, class Let>
    DispatchTable& property(const std::string& name, DispId id, Get get, Let let) {
        this->get(name, id, bind<T>([get](T& self, Args&) -> vb::Variant { return get(self); }));
        return this->let(name, id, bind<T>([let](T& self, Args& args) -> vb::Variant {
            let(self, arg(args, args.size() - 1));
            return {};
        }));
    }

    const Member* find(std::string_view name, InvokeKind kinds) const;
    const Member* find(DispId id, InvokeKind kinds) const;
    // GetIDsOfNames: the DISPID of a member name, any kind.
    std::optional<DispId> id_of(std::string_view name) const;

    const std::string& class_name() const { return class_name_; }
    const Guid& clsid() const { return clsid_; }
    const Guid& iid() const { return iid_; }
    const Guid& events_iid() const { return events_iid_; }
    // In the order they were added (the interface's order).
    const std::vector<Member>& members() const { return members_; }

private:
    std::string class_name_;
    Guid clsid_, iid_, events_iid_;
    std::vector<Member> members_;
};

vb::Variant invoke(Object& obj, std::string_view name, InvokeKind kinds, Args& args);
vb::Variant invoke(Object& obj, DispId id, InvokeKind kinds, Args& args);

// The runtime's late-bound forms: obj.Name(args) as a call or property read, obj.Name = v.
vb::Variant call(Object& obj, std::string_view name, Args args = {});
void let_property(Object& obj, std::string_view name, vb::Variant value);
void set_property(Object& obj, std::string_view name, vb::Variant value);

// The object in a Variant for a late-bound call: error 424 when the value is not an object,
// 91 when it is Nothing, 438 when the object has no dispatch table.
Object& object_of(const vb::Variant& v);

// Argument helpers for invokers. `arg` raises 449 (argument not optional) when the argument
// is absent or missing; `opt_arg` gives the default then.
const vb::Variant& arg(const Args& args, std::size_t index);
vb::Variant& arg_ref(Args& args, std::size_t index);
vb::Variant opt_arg(const Args& args, std::size_t index, vb::Variant fallback);
// Error 450 when the count is outside [min, max].
void expect_args(const Args& args, std::size_t min, std::size_t max);

}  // namespace com
