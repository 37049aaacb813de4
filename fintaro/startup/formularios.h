#pragma once
// Where the program's form files are: the folder "forms" beside the executable, or
// $FINTARO_FORMS when set (tests and a build tree).

#include <string>

namespace fintaro {

std::string ArquivoFormulario(const std::string& nome);

}  // namespace fintaro

#include <vector>

#include "platform/com/object.h"

namespace fintaro {

// The default instance of a form class, as the program reaches its forms by class: made at
// first use, dropped when it unloads (so each showing starts afresh). A dropped instance is
// kept until the program ends: code of it may still be running (its own unload, a modal
// window it opened), and the few showings of a run cost little.
template <class T>
struct InstanciaPadrao {
    static com::Ref<T>& atual() {
        static com::Ref<T> f;
        return f;
    }
    static T& obter() {
        if (!atual()) atual() = com::make_ref<T>();
        return *atual();
    }
    static void soltar(T* f) {
        if (atual().get() != f) return;
        soltos().push_back(atual());
        atual() = nullptr;
    }

private:
    static std::vector<com::Ref<T>>& soltos() {
        static std::vector<com::Ref<T>> v;
        return v;
    }
};

}  // namespace fintaro
