#pragma once
// CallInterfaceMethod: a call of an interface method the library has no other declaration
// for. Here the interface is a C++ class and the method is named by a member pointer, so the
// call is typed: the arguments are checked by the compiler and the method's own result (its
// HRESULT) comes back unchanged.

#include <utility>

#include "platform/base/error.h"

namespace pelisk {

// Error 5 (invalid procedure call or argument) when the interface pointer or the method is
// null; nothing is called then.
template <class Itf, class R, class... Params, class... Args>
R CallInterfaceMethod(Itf* itf, R (Itf::*method)(Params...), Args&&... args) {
    if (!itf || !method) vb::raise(vb::ErrorNumber::InvalidProcedureCall, "CallInterfaceMethod");
    return (itf->*method)(std::forward<Args>(args)...);
}

}  // namespace pelisk
