/*
 * Finds a member in an object's dispatch table by name or DISPID and runs its invoker, reporting
 * failures as numbered vb errors. The call and property helpers pack their arguments, choose the
 * kinds to accept and go through invoke by name. Invokers use the argument helpers to check and
 * read what they were passed, and object_of gets a callable object out of a Variant.
 */
#include "platform/com/dispatch.h"

#include "platform/base/error.h"
#include "platform/base/text.h"

namespace com {

namespace {

// An object without a table fails with the same error as an unknown member.
const DispatchTable& table_of(Object& obj) {
    const DispatchTable* t = obj.dispatch_table();
    if (!t) vb::raise(vb::ErrorNumber::ObjectDoesntSupport);
    return *t;
}

}  // namespace

DispatchTable::DispatchTable(std::string class_name, Guid clsid, Guid iid, Guid events_iid)
    : class_name_(std::move(class_name)), clsid_(clsid), iid_(iid), events_iid_(events_iid) {}

// Duplicates are not rejected; lookups return the earliest match. Adding a member may move the
// stored ones, so pointers from find do not survive it.
DispatchTable& DispatchTable::add(std::string name, DispId id, InvokeKind kind, Invoker f) {
    members_.push_back(Member{std::move(name), id, kind, std::move(f)});
    return *this;
}

// kinds is a mask: call_or_get is 1 | 2 = 3, which accepts a get (2) but passes over a let (4) of
// the same name.
const Member* DispatchTable::find(std::string_view name, InvokeKind kinds) const {
    for (const Member& m : members_)
        if (has_kind(kinds, m.kind) && vb::ascii_iequal(m.name, name)) return &m;
    return nullptr;
}

const Member* DispatchTable::find(DispId id, InvokeKind kinds) const {
    for (const Member& m : members_)
        if (m.dispid == id && has_kind(kinds, m.kind)) return &m;
    return nullptr;
}

std::optional<DispId> DispatchTable::id_of(std::string_view name) const {
    for (const Member& m : members_)
        if (vb::ascii_iequal(m.name, name)) return m.dispid;
    return std::nullopt;
}

// Writes the member makes to args reach the caller. An entry with an empty invoker fails like an
// unknown name.
vb::Variant invoke(Object& obj, std::string_view name, InvokeKind kinds, Args& args) {
    const Member* m = table_of(obj).find(name, kinds);
    if (!m || !m->invoke) vb::raise(vb::ErrorNumber::ObjectDoesntSupport);
    // Keep the object alive through the call even if the member drops the last outside
    // reference to it.
    Ref<Object> keep(&obj);
    obj.check_callable();
    return m->invoke(obj, args);
}

vb::Variant invoke(Object& obj, DispId id, InvokeKind kinds, Args& args) {
    const Member* m = table_of(obj).find(id, kinds);
    if (!m || !m->invoke) vb::raise(vb::ErrorNumber::ObjectDoesntSupport);
    Ref<Object> keep(&obj);
    // Runs after the lookup, so an unknown DISPID gives 438 before this check is reached.
    obj.check_callable();
    return m->invoke(obj, args);
}

// Takes args by value, so by-reference results are dropped with the copy; use invoke to get them
// back.
vb::Variant call(Object& obj, std::string_view name, Args args) {
    return invoke(obj, name, call_or_get, args);
}

void let_property(Object& obj, std::string_view name, vb::Variant value) {
    Args args{std::move(value)};
    invoke(obj, name, InvokeKind::PropertyLet, args);
}

void set_property(Object& obj, std::string_view name, vb::Variant value) {
    Args args{std::move(value)};
    invoke(obj, name, InvokeKind::PropertySet, args);
}

// Returns a reference that holds no count: the local Ref is released on return, so the Variant or
// another owner must keep the object alive.
Object& object_of(const vb::Variant& v) {
    if (!v.is_object()) vb::raise(vb::ErrorNumber::ObjectRequired);
    vb::Ref<vb::ObjectBase> o = v.to_object();
    if (!o) vb::raise(vb::ErrorNumber::ObjectVariableNotSet);
    auto* obj = dynamic_cast<Object*>(o.get());
    if (!obj) vb::raise(vb::ErrorNumber::ObjectDoesntSupport);
    return *obj;
}

const vb::Variant& arg(const Args& args, std::size_t index) {
    if (index >= args.size() || args[index].is_missing())
        vb::raise(vb::ErrorNumber::ArgumentNotOptional);
    return args[index];
}

// The reference points into args and is valid only until the vector is resized or destroyed.
vb::Variant& arg_ref(Args& args, std::size_t index) {
    if (index >= args.size() || args[index].is_missing())
        vb::raise(vb::ErrorNumber::ArgumentNotOptional);
    return args[index];
}

// Returns by value because fallback is a local copy that a reference would outlive.
vb::Variant opt_arg(const Args& args, std::size_t index, vb::Variant fallback) {
    if (index >= args.size() || args[index].is_missing()) return fallback;
    return args[index];
}

// Both bounds are inclusive, and missing arguments are counted, so arg must still check each
// required one.
void expect_args(const Args& args, std::size_t min, std::size_t max) {
    if (args.size() < min || args.size() > max) vb::raise(vb::ErrorNumber::WrongNumberOfArguments);
}

}  // namespace com
