#include "fintaro/extrato/texto.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <ostream>
#include <stdexcept>

namespace fintaro::extrato {

// A block: how many texts hold it, its size, then its bytes.
struct Texto::Bloco {
    std::atomic<std::size_t> donos{1};
    std::size_t capacidade = 0;
};

namespace {

constexpr std::size_t MaiorBloco = 64 * 1024;

Texto::Bloco* novo_bloco(std::size_t capacidade) {
    void* m = ::operator new(sizeof(Texto::Bloco) + capacidade);
    auto* b = new (m) Texto::Bloco;
    b->capacidade = capacidade;
    return b;
}

char* bytes_de(Texto::Bloco* b) { return reinterpret_cast<char*>(b + 1); }

std::uint32_t tamanho(std::string_view s) {
    // A statement's text is bounded far below this (a line of 16 KiB); a text of gigabytes
    // set by code is refused as memory would be.
    if (s.size() > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("texto longo demais");
    return static_cast<std::uint32_t>(s.size());
}

}  // namespace

const char* Texto::dados(const Bloco* b) noexcept { return reinterpret_cast<const char*>(b + 1); }

void Texto::reter(Bloco* b) noexcept {
    if (b) b->donos.fetch_add(1, std::memory_order_relaxed);
}

void Texto::soltar(Bloco* b) noexcept {
    if (b && b->donos.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        b->~Bloco();
        ::operator delete(b);
    }
}

std::size_t Texto::tamanho_do_bloco() const noexcept { return b_ ? sizeof(Bloco) + b_->capacidade : 0; }

std::string Texto::juntos(std::string_view a, std::string_view b) {
    std::string s;
    s.reserve(a.size() + b.size());
    s.append(a).append(b);
    return s;
}

void Texto::atribuir(std::string_view s) {
    const std::uint32_t n = tamanho(s);
    Bloco* b = nullptr;
    if (n) {
        b = novo_bloco(n);
        std::memcpy(bytes_de(b), s.data(), n);
    }
    soltar(b_);
    b_ = b;
    de_ = 0;
    n_ = n;
}

std::ostream& operator<<(std::ostream& o, const Texto& t) { return o << t.vista(); }

Textos::~Textos() { Texto::soltar(b_); }

Texto Textos::guardar(std::string_view s) {
    const std::uint32_t n = tamanho(s);
    if (!n) return Texto();
    if (n > capacidade_ - usado_) {
        // A long text gets a block of its own and the block under way goes on being filled.
        if (n > MaiorBloco / 4) return Texto(s);
        Texto::Bloco* b = novo_bloco(std::max<std::size_t>(proximo_, n));
        Texto::soltar(b_);
        b_ = b;
        usado_ = 0;
        capacidade_ = b->capacidade;
        proximo_ = std::min(proximo_ * 2, MaiorBloco);
    }
    std::memcpy(bytes_de(b_) + usado_, s.data(), n);
    Texto t(b_, static_cast<std::uint32_t>(usado_), n);
    usado_ += n;
    return t;
}

}  // namespace fintaro::extrato
