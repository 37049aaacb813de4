// A statement's line: its keys, made from its fields when the reader made it, kept as texts
// once set or copied.
#include <charconv>
#include <cstring>
#include <new>

#include "fintaro/extrato/extrato.h"
#include "fintaro/extrato/leitura.h"

namespace fintaro::extrato {

// The key and the earlier key as texts, shared by the copies of a line.
struct Lancamento::Proprias {
    // The count starts at 1 for the line that makes the block; copia adds one per sharing copy and
    // soltar takes one away.
    std::atomic<std::size_t> donos{1};
    std::size_t chave = 0, anterior = 0;
    // The text lies in the same allocation, right behind the struct: the key, then the earlier
    // key, with no terminator between or after them.
    const char* bytes() const { return reinterpret_cast<const char*>(this + 1); }
};

namespace {

// Number 0 means not numbered yet and leaves the text alone; 12 appends "#12".
std::string numerada(std::string base, std::uint32_t n) {
    if (n) {
        char b[16] = {'#'};
        const auto fim = std::to_chars(b + 1, b + sizeof b, n).ptr;
        base.append(b, fim);
    }
    return base;
}

}  // namespace

void Lancamento::soltar(std::uint64_t chaves) noexcept {
    // An odd value is a field-made key packed into the integer, and zero is no key: neither owns
    // memory. A block's address is even by its alignment, which is what tells them apart.
    if (!chaves || (chaves & 1)) return;
    auto* p = reinterpret_cast<Proprias*>(static_cast<std::uintptr_t>(chaves));
    if (p->donos.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        p->~Proprias();
        ::operator delete(p);
    }
}

std::uint64_t Lancamento::copia(const Lancamento& o) {
    if (!o.chaves_) return 0;
    if (o.dos_campos()) {
        // A field-made key becomes text here, so the copy keeps its key even if its fields change
        // later. The temporary builds the block, then gives it up by being zeroed, or its
        // destructor would free it.
        Lancamento l;
        l.guardar(o.chave(), o.chave_anterior());
        const std::uint64_t c = l.chaves_;
        l.chaves_ = 0;
        return c;
    }
    // Relaxed is enough: o already holds a share, so the block cannot go away meanwhile.
    reinterpret_cast<Proprias*>(static_cast<std::uintptr_t>(o.chaves_))->donos.fetch_add(1, std::memory_order_relaxed);
    return o.chaves_;
}

Lancamento::Lancamento(const Lancamento& o)
    : data(o.data), valor(o.valor), descricao(o.descricao), documento(o.documento), linha(o.linha),
      chaves_(copia(o)) {}

// A field-made key can move as it is, because the fields it is built from move with it.
Lancamento::Lancamento(Lancamento&& o) noexcept
    : data(o.data), valor(o.valor), descricao(std::move(o.descricao)), documento(std::move(o.documento)),
      linha(o.linha), chaves_(o.chaves_) {
    o.chaves_ = 0;
}

Lancamento& Lancamento::operator=(const Lancamento& o) {
    if (this == &o) return *this;
    const std::uint64_t c = copia(o);
    data = o.data;
    valor = o.valor;
    descricao = o.descricao;
    documento = o.documento;
    linha = o.linha;
    soltar(chaves_);
    chaves_ = c;
    return *this;
}

Lancamento& Lancamento::operator=(Lancamento&& o) noexcept {
    // Without this test a self-move would release its own block and end with no key.
    if (this == &o) return *this;
    data = o.data;
    valor = o.valor;
    descricao = std::move(o.descricao);
    documento = std::move(o.documento);
    linha = o.linha;
    soltar(chaves_);
    chaves_ = o.chaves_;
    o.chaves_ = 0;
    return *this;
}

Lancamento::~Lancamento() { soltar(chaves_); }

std::string Lancamento::base(std::string* anterior) const {
    std::string a;
    std::string k = pelo_documento() ? detalhe::chave_fitid(documento, valor, anterior ? &a : nullptr)
                                     : detalhe::chave_linha(data, valor, descricao, anterior ? &a : nullptr);
    // The helpers fill `a` only when the text was cut, so empty means both keys have the same
    // base.
    if (anterior) *anterior = a.empty() ? k : std::move(a);
    return k;
}

std::string Lancamento::chave() const {
    if (!chaves_) return {};
    // Rebuilt from the current fields on each call, so changing valor, say, changes the key.
    if (dos_campos()) return numerada(base(nullptr), numero());
    const auto* p = reinterpret_cast<const Proprias*>(static_cast<std::uintptr_t>(chaves_));
    return std::string(p->bytes(), p->chave);
}

std::string Lancamento::chave_anterior() const {
    if (!chaves_) return {};
    if (dos_campos()) {
        std::string a;
        const std::string k = numerada(base(&a), numero());
        a = numerada(std::move(a), numero_anterior());
        return a == k ? std::string() : a;
    }
    const auto* p = reinterpret_cast<const Proprias*>(static_cast<std::uintptr_t>(chaves_));
    return std::string(p->bytes() + p->chave, p->anterior);
}

void Lancamento::guardar(std::string_view chave, std::string_view anterior) {
    std::uint64_t c = 0;
    if (!chave.empty() || !anterior.empty()) {
        void* m = ::operator new(sizeof(Proprias) + chave.size() + anterior.size());
        auto* p = new (m) Proprias;
        p->chave = chave.size();
        p->anterior = anterior.size();
        char* b = reinterpret_cast<char*>(p + 1);
        if (!chave.empty()) std::memcpy(b, chave.data(), chave.size());
        if (!anterior.empty()) std::memcpy(b + chave.size(), anterior.data(), anterior.size());
        c = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p));
    }
    // Released only once the new block is filled, so the arguments may view the old one.
    soltar(chaves_);
    chaves_ = c;
}

// The earlier key is read out first; afterwards both are texts and no longer follow the fields.
void Lancamento::definir_chave(std::string_view chave) { guardar(chave, chave_anterior()); }

void Lancamento::definir_chave_anterior(std::string_view anterior) { guardar(chave(), anterior); }

void Lancamento::chave_dos_campos(bool pelo_documento) {
    soltar(chaves_);
    // Bit 0 marks a field-made key, bit 1 that it comes from documento. Both numbers start at 0.
    chaves_ = pelo_documento ? 3 : 1;
}

// Only for a field-made key: on a block's address this would overwrite the pointer. The numbers
// take 31 bits each, n from bit 2 and anterior from bit 33, so 3 with numbers 2 and 0 becomes 3 +
// 8 = 11.
void Lancamento::numerar(std::uint32_t n, std::uint32_t anterior) noexcept {
    chaves_ = (chaves_ & 3) | (static_cast<std::uint64_t>(n & 0x7FFFFFFF) << 2) |
              (static_cast<std::uint64_t>(anterior & 0x7FFFFFFF) << 33);
}

static_assert(sizeof(std::uintptr_t) <= sizeof(std::uint64_t));

}  // namespace fintaro::extrato
