#pragma once
// com::Object: the root of the library's public classes and controls. It is reference
// counted (com::Ref<T>) and may publish a dispatch table, through which late-bound callers
// reach its members by name or DISPID (see dispatch.h).

#include "platform/base/object_base.h"

namespace com {

class DispatchTable;

template <class T>
using Ref = vb::Ref<T>;

using vb::make_ref;
using vb::ref_cast;

class Object : public vb::ObjectBase {
public:
    // The class's dispatch table; nullptr for an object that late-bound callers cannot
    // reach (every call then fails with error 438).
    virtual const DispatchTable* dispatch_table() const { return nullptr; }
    // Asked before every late-bound call: an object that can no longer serve one (a control
    // whose form was unloaded) raises the error here.
    virtual void check_callable() const {}
};

// A Ref to an object from inside one of its members.
template <class T>
Ref<T> ref_of(T* p) {
    return Ref<T>(p);
}

// Held at the entry of a member that may run waiting messages (a repaint, DoEvents, a box)
// or the program's handlers (an event): one of them may drop the last other reference (a
// form unloaded with its controls), and the member goes on with its object until it returns.
// An object that no Ref holds yet (being made) or any more (being destroyed) is not held.
template <class T>
Ref<T> hold(T* self) {
    return self && self->ref_count() > 0 ? Ref<T>(self) : Ref<T>();
}

}  // namespace com
