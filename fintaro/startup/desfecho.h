#pragma once
// What became of a write (or a read) on the lost link's road, as one value, in the manner of
// LLVM's Expected<T>: done, with what it gave (a key, whether a row was there...); refused, with
// the reason (the server refused a statement: a full disk, a value too long, a lock...); or
// given up by the person, who answered "Não" to the lost link's question (the program ends
// then; only a test that catches the end sees it come back).

#include <exception>
#include <optional>
#include <utility>

#include "platform/base/error.h"

namespace fintaro {

// A value for work that gives none but its being done.
struct Nada {
    bool operator==(const Nada&) const = default;
};

template <class T>
class Desfecho {
public:
    static Desfecho feito(T valor) {
        Desfecho d;
        d.valor_.emplace(std::move(valor));
        return d;
    }
    // From inside a handler of `motivo` (the exception being handled is kept whole, so that it
    // is raised again as it was: a server's error keeps its number).
    static Desfecho recusado(const vb::Error& motivo) {
        Desfecho d;
        d.excecao_ = std::current_exception();
        d.motivo_ = &motivo;
        return d;
    }
    static Desfecho desistido(const vb::Error& perda) {
        Desfecho d = recusado(perda);
        d.desistido_ = true;
        return d;
    }

    bool ok() const { return valor_.has_value(); }
    explicit operator bool() const { return ok(); }
    bool foi_recusado() const { return !ok() && !desistido_; }
    bool foi_desistido() const { return desistido_; }

    // Done only.
    const T& operator*() const& { return *valor_; }
    T& operator*() & { return *valor_; }
    const T* operator->() const { return &*valor_; }
    // Refused: the server's refusal; given up: the lost link asked about.
    const vb::Error& motivo() const { return *motivo_; }

    // The value; a refusal or a give-up raised again as it came, for a caller whose routine
    // hands its errors to the error handler as before.
    T valor() && {
        exigir();
        return std::move(*valor_);
    }
    // Raises as valor() does when not done.
    void exigir() const {
        if (ok()) return;
        if (excecao_) std::rethrow_exception(excecao_);
        throw *motivo_;
    }

private:
    Desfecho() = default;
    std::optional<T> valor_;
    std::exception_ptr excecao_;          // keeps *motivo_ alive
    const vb::Error* motivo_ = nullptr;
    bool desistido_ = false;
};

}  // namespace fintaro
