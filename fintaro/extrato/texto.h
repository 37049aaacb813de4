#pragma once
// The texts of a statement's lines. A long statement has tens of thousands of short texts (a
// description, an identifier); each in a string of its own costs a string's header and an
// allocation besides its bytes, more than the file's line it came from. So a reading writes
// them one after the other into a few blocks it shares among its lines, and a line holds a
// piece of a block: copying a line copies no text. A text set by code gets a block of its own.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

namespace fintaro::extrato {

class Textos;

// An immutable UTF-8 text read like a std::string (it converts to std::string and to
// std::string_view, compares with them and joins with them by "+"); assigning a text gives it
// a block of its own. Copies share the block, which lives as long as a text in it does; the
// count of its holders is atomic, so a reading's result may be handed to another thread.
class Texto {
public:
    Texto() noexcept = default;
    explicit Texto(std::string_view s) { atribuir(s); }
    Texto(const Texto& o) noexcept : b_(o.b_), de_(o.de_), n_(o.n_) { reter(b_); }
    Texto(Texto&& o) noexcept : b_(o.b_), de_(o.de_), n_(o.n_) {
        o.b_ = nullptr;
        o.de_ = o.n_ = 0;
    }
    Texto& operator=(const Texto& o) noexcept {
        Texto c(o);
        trocar(c);
        return *this;
    }
    Texto& operator=(Texto&& o) noexcept {
        Texto c(std::move(o));
        trocar(c);
        return *this;
    }
    ~Texto() { soltar(b_); }

    Texto& operator=(std::string_view s) {
        atribuir(s);
        return *this;
    }
    Texto& operator=(const std::string& s) { return *this = std::string_view(s); }
    Texto& operator=(const char* s) { return *this = std::string_view(s); }

    std::string_view vista() const noexcept { return {b_ ? dados(b_) + de_ : "", n_}; }
    operator std::string_view() const noexcept { return vista(); }
    operator std::string() const { return std::string(vista()); }
    std::string str() const { return std::string(vista()); }

    const char* data() const noexcept { return vista().data(); }
    std::size_t size() const noexcept { return n_; }
    std::size_t length() const noexcept { return n_; }
    bool empty() const noexcept { return n_ == 0; }
    char operator[](std::size_t i) const noexcept { return vista()[i]; }
    void clear() noexcept { *this = Texto(); }
    std::size_t find(std::string_view s, std::size_t de = 0) const noexcept { return vista().find(s, de); }
    std::size_t find(char c, std::size_t de = 0) const noexcept { return vista().find(c, de); }
    std::size_t rfind(std::string_view s, std::size_t de = std::string_view::npos) const noexcept {
        return vista().rfind(s, de);
    }
    bool starts_with(std::string_view s) const noexcept { return vista().starts_with(s); }
    bool ends_with(std::string_view s) const noexcept { return vista().ends_with(s); }
    std::string substr(std::size_t de, std::size_t n = std::string_view::npos) const {
        return std::string(vista().substr(de, n));
    }

    // The block the text lies in and its size, for a count of what a reading's lines hold
    // (each block once); none for an empty text.
    const void* bloco() const noexcept { return b_; }
    std::size_t tamanho_do_bloco() const noexcept;

    friend bool operator==(const Texto& a, const Texto& b) noexcept { return a.vista() == b.vista(); }
    friend bool operator==(const Texto& a, std::string_view b) noexcept { return a.vista() == b; }
    friend auto operator<=>(const Texto& a, const Texto& b) noexcept { return a.vista() <=> b.vista(); }
    friend auto operator<=>(const Texto& a, std::string_view b) noexcept { return a.vista() <=> b; }

    friend std::string operator+(const std::string& a, const Texto& b) { return juntos(a, b.vista()); }
    friend std::string operator+(std::string&& a, const Texto& b) { return std::move(a.append(b.vista())); }
    friend std::string operator+(const char* a, const Texto& b) { return juntos(a, b.vista()); }
    friend std::string operator+(const Texto& a, const std::string& b) { return juntos(a.vista(), b); }
    friend std::string operator+(const Texto& a, const char* b) { return juntos(a.vista(), b); }
    friend std::string operator+(const Texto& a, char b) { return juntos(a.vista(), std::string_view(&b, 1)); }
    friend std::ostream& operator<<(std::ostream& o, const Texto& t);

    struct Bloco;  // kept to texto.cpp

private:
    friend class Textos;
    Texto(Bloco* b, std::uint32_t de, std::uint32_t n) noexcept : b_(b), de_(de), n_(n) { reter(b_); }
    static const char* dados(const Bloco* b) noexcept;
    static void reter(Bloco* b) noexcept;
    static void soltar(Bloco* b) noexcept;
    static std::string juntos(std::string_view a, std::string_view b);
    void atribuir(std::string_view s);
    void trocar(Texto& o) noexcept {
        std::swap(b_, o.b_);
        std::swap(de_, o.de_);
        std::swap(n_, o.n_);
    }

    Bloco* b_ = nullptr;
    std::uint32_t de_ = 0, n_ = 0;
};

// The blocks a reading writes its lines' texts into, one after the other: blocks of 4 KiB
// doubling up to 64 KiB, so a short statement takes little and a long one a few large blocks;
// a text too long for what is left of a block gets a new block (or one of its own when it is
// long), and the rest of the old one stays unused. Not for several threads at once.
class Textos {
public:
    Textos() = default;
    Textos(const Textos&) = delete;
    Textos& operator=(const Textos&) = delete;
    ~Textos();
    Texto guardar(std::string_view s);

private:
    Texto::Bloco* b_ = nullptr;
    std::size_t usado_ = 0, capacidade_ = 0, proximo_ = 4096;
};

}  // namespace fintaro::extrato
