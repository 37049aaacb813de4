#pragma once
// com::PropertyTable<T>: each property of a class declared once, as one row holding its
// stored key, its dispatch name and DISPID, its default, where its value lives (a member or
// an accessor pair) and what follows a change. The one row then drives the defaults of a new
// instance, ReadProperties and WriteProperties (each in the order the class stores them),
// the late-bound get and let, and the lists of the property pages.
//
// A class builds its table once (a function-local static) and keeps using its own C++
// accessors. A plain property's setter, in the class's header, is one call that hands its
// value to the table (`properties().set(*this, field_, v)`), which stores it and runs the
// class's follow-up steps (PropertyChanged, relayout, repaint, refresh) as the row says; only
// a setter that does more than that is written out, and its row names it with `let_by`.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/base/error.h"
#include "platform/base/numeric.h"
#include "platform/base/variant.h"
#include "platform/com/dispatch.h"
#include "platform/com/font.h"
#include "platform/com/picture.h"
#include "platform/com/property_bag.h"

namespace com {

// What follows a change made through a let. A class's table gives each its meaning; the
// class may add its own from `after::own` on.
namespace after {
constexpr std::uint32_t nothing = 0;
constexpr std::uint32_t changed = 1;   // PropertyChanged
constexpr std::uint32_t relayout = 2;  // measures again
constexpr std::uint32_t repaint = 4;   // draws again at once
constexpr std::uint32_t refresh = 8;   // draws again when the class allows
constexpr std::uint32_t own = 1u << 8;
}  // namespace after

// How a row's key is read and written where it differs from the plain typed read and the
// default-compared write.
namespace stored {
constexpr std::uint16_t plain = 0;
constexpr std::uint16_t always = 1;         // written without comparing with the default
constexpr std::uint16_t keep_current = 2;   // a missing key keeps the current value
constexpr std::uint16_t read_integer = 4;   // read with a 16-bit default into a wider member
constexpr std::uint16_t read_single = 8;    // read as a Single into a whole-number member
constexpr std::uint16_t absolute = 16;      // stored as the absolute value of what is read
constexpr std::uint16_t init_skipped = 32;  // a new instance does not take the default
constexpr std::uint16_t read_long = 64;     // a colour read as a plain Long (a text of digits reads)
constexpr std::uint16_t init_by_let = 128;  // a new instance takes the default through the let
}  // namespace stored

// The guard of a class that goes on past a key it cannot read or write: each runs as a step
// of its own ("resume next").
struct EachStep {
    template <class F>
    void operator()(F&& f) const {
        vb::step(std::forward<F>(f));
    }
};
inline constexpr EachStep each_step{};

// The conversions of one C++ value type: to and from a Variant (colours go as Longs of the
// same 32 bits, enumerations as Longs) and its typed read from a property bag.
template <class V, class = void>
struct PropertyValue;

// A value a Variant holds as `Held`, taken back by `As` and read from the bag by `Read` with a
// default of its own type.
template <class V, class Held, auto As, auto Read>
struct BasicPropertyValue {
    static vb::Variant to(const V& v) { return vb::Variant(static_cast<Held>(v)); }
    static V from(const vb::Variant& v) { return static_cast<V>((v.*As)()); }
    static V read(const PropertyBag& b, std::string_view k, const vb::Variant& d) { return (b.*Read)(k, from(d)); }
};

template <>
struct PropertyValue<bool> : BasicPropertyValue<bool, bool, &vb::Variant::to_bool, &PropertyBag::read_bool> {};
template <>
struct PropertyValue<std::uint32_t>
    : BasicPropertyValue<std::uint32_t, std::int32_t, &vb::Variant::to_int32, &PropertyBag::read_color> {};
template <>
struct PropertyValue<std::int32_t>
    : BasicPropertyValue<std::int32_t, std::int32_t, &vb::Variant::to_int32, &PropertyBag::read_long> {};
template <>
struct PropertyValue<std::int16_t>
    : BasicPropertyValue<std::int16_t, std::int16_t, &vb::Variant::to_int16, &PropertyBag::read_integer> {};
template <>
struct PropertyValue<std::uint8_t>
    : BasicPropertyValue<std::uint8_t, std::uint8_t, &vb::Variant::to_int32, &PropertyBag::read_byte> {};
template <>
struct PropertyValue<float> : BasicPropertyValue<float, float, &vb::Variant::to_single, &PropertyBag::read_single> {};
template <>
struct PropertyValue<double>
    : BasicPropertyValue<double, double, &vb::Variant::to_double, &PropertyBag::read_double> {};
template <>
struct PropertyValue<std::string>
    : BasicPropertyValue<std::string, std::string, &vb::Variant::to_string, &PropertyBag::read_string> {};
template <>
struct PropertyValue<Ref<Font>> {
    static vb::Variant to(const Ref<Font>& v) { return vb::Variant(v); }
    static Ref<Font> from(const vb::Variant& v) { return vb::ref_cast<Font>(v.to_object()); }
    static Ref<Font> read(const PropertyBag& b, std::string_view k, const vb::Variant& d) {
        return b.read_font(k, from(d));
    }
};
template <>
struct PropertyValue<Ref<Picture>> {
    static vb::Variant to(const Ref<Picture>& v) { return v ? vb::Variant(v) : vb::Variant::nothing(); }
    static Ref<Picture> from(const vb::Variant& v) {
        return v.is_object() ? vb::ref_cast<Picture>(v.to_object()) : nullptr;
    }
    static Ref<Picture> read(const PropertyBag& b, std::string_view k, const vb::Variant&) { return b.read_picture(k); }
};
template <>
struct PropertyValue<vb::ByteArray> {
    static vb::Variant to(const vb::ByteArray& v) { return vb::Variant(v); }
    static vb::ByteArray from(const vb::Variant& v) { return v.to_bytes(); }
    static vb::ByteArray read(const PropertyBag& b, std::string_view k, const vb::Variant&) { return b.read_bytes(k); }
};
// Any object (a holder another control names); Nothing, and any value that is no object,
// is none.
template <>
struct PropertyValue<Ref<Object>> {
    static vb::Variant to(const Ref<Object>& v) { return v ? vb::Variant(v) : vb::Variant::nothing(); }
    static Ref<Object> from(const vb::Variant& v) {
        return v.is_object() ? Ref<Object>(dynamic_cast<Object*>(v.to_object().get())) : nullptr;
    }
    static Ref<Object> read(const PropertyBag& b, std::string_view k, const vb::Variant& d) {
        return from(b.ReadProperty(k, d));
    }
};
template <class E>
struct PropertyValue<E, std::enable_if_t<std::is_enum_v<E>>> {
    static vb::Variant to(E v) { return vb::Variant(static_cast<std::int32_t>(v)); }
    static E from(const vb::Variant& v) { return static_cast<E>(v.to_int32()); }
    static E read(const PropertyBag& b, std::string_view k, const vb::Variant& d) {
        return static_cast<E>(b.read_long(k, d.to_int32()));
    }
};

template <class T>
struct PropertyRow {
    using Get = std::function<vb::Variant(const T&)>;
    using Assign = std::function<void(T&, const vb::Variant&)>;
    using Read = std::function<void(T&, const PropertyBag&, std::string_view key, const vb::Variant& fallback)>;

    std::string key;   // the property-bag key; empty: not stored
    std::string name;  // the late-bound name; empty: not published
    DispId dispid = 0;
    std::uint32_t after = after::nothing;
    std::uint16_t flags = stored::plain;
    InvokeKind put = InvokeKind::PropertyLet;  // PropertySet for objects; both where both are taken
    bool read_only = false;
    bool fixed_default = true;  // the default is a constant (not one the instance gives)
    Get fallback;                                // the default (read, write and new instance)
    Get get;                                     // the value as stored (and published)
    Get shown;                                   // the published value where it is not the stored one
    Get initial;                                 // a new instance's value where it is not the default
    Get written_default;                         // what the write compares with, where not the default
    Assign assign;                               // stores a value, nothing else
    Read read;                                   // the typed read of the key into the value
    Assign let;                                  // a setter of the class's own, in place of assign + after
    std::function<void(T&)> then;                // a class's own step right after PropertyChanged
    std::function<const void*(const T&)> where;  // the member's address, for the class's setters
    std::function<bool(const T&)> stored_if;     // an instance that stores the key at all
    // A second class publishing the same rows under other DISPIDs: its DISPID (none: the
    // first's), whether it has the member, and a group of rows it places apart.
    std::optional<DispId> second_dispid;
    bool in_second = true;
    int group = 0;

    // Modifiers, for building a table.
    PropertyRow& stored_as(std::string k) {
        key = std::move(k);
        return *this;
    }
    PropertyRow& published_as(std::string n) {
        name = std::move(n);
        return *this;
    }
    PropertyRow& not_stored() {
        key.clear();
        return *this;
    }
    PropertyRow& not_published() {
        name.clear();
        return *this;
    }
    PropertyRow& with(std::uint16_t f) {
        flags |= f;
        return *this;
    }
    PropertyRow& starts_as(vb::Variant v) {
        initial = [v](const T&) { return v; };
        return *this;
    }
    // A new instance's value where the instance gives it and it is not the default (the
    // container's font or, without one, the default font).
    PropertyRow& starts_from(Get f) {
        initial = std::move(f);
        return *this;
    }
    PropertyRow& stored_when(std::function<bool(const T&)> f) {
        stored_if = std::move(f);
        return *this;
    }
    PropertyRow& second(DispId id) {
        second_dispid = id;
        return *this;
    }
    PropertyRow& not_in_second() {
        in_second = false;
        return *this;
    }
    PropertyRow& in_group(int g) {
        group = g;
        return *this;
    }
    PropertyRow& get_only() {
        read_only = true;
        return *this;
    }
    PropertyRow& as_object() {
        put = InvokeKind::PropertySet;
        return *this;
    }
    // An object taken by a let as by a set.
    PropertyRow& let_or_set() {
        put = InvokeKind::PropertyLet | InvokeKind::PropertySet;
        return *this;
    }
    // The write compares with `d` instead of the default (a class that writes a key without
    // one compares with Empty: an empty text is then not stored).
    PropertyRow& written_against(vb::Variant d) {
        written_default = [d](const T&) { return d; };
        return *this;
    }
    PropertyRow& and_then(std::function<void(T&)> f) {
        then = std::move(f);
        return *this;
    }
    // The default as the instance sees it (an ambient value, a measured height).
    PropertyRow& default_from(Get f) {
        fallback = std::move(f);
        fixed_default = false;
        return *this;
    }
    // The published value, where it is not the stored one.
    PropertyRow& shown_by(Get f) {
        shown = std::move(f);
        return *this;
    }
    // A setter of the class's own (it does its own follow-up), for late-bound callers.
    template <class C, class A>
    PropertyRow& let_by(void (C::*f)(A)) {
        static_assert(std::is_base_of_v<C, T>);
        let = [f](T& self, const vb::Variant& v) { (self.*f)(PropertyValue<std::remove_cvref_t<A>>::from(v)); };
        return *this;
    }
    PropertyRow& let_with(Assign f) {
        let = std::move(f);
        return *this;
    }
    // A read of the key of the class's own.
    PropertyRow& read_by(Read f) {
        read = std::move(f);
        return *this;
    }
    bool stored_key() const { return !key.empty() && read; }
    // What a new instance takes.
    vb::Variant starting(const T& self) const { return initial ? initial(self) : fallback(self); }
    // What a late-bound get answers.
    vb::Variant published_value(const T& self) const { return shown ? shown(self) : get(self); }
};

template <class T>
class PropertyTable {
public:
    using Row = PropertyRow<T>;
    using Hook = std::function<void(T&, const Row&)>;

    // What an `after` flag does; the flags run in the order they were given meanings.
    PropertyTable& on(std::uint32_t flag, Hook h) {
        hooks_.push_back({flag, std::move(h)});
        return *this;
    }

    // A property kept in `field`. `name` is its key and late-bound name until told otherwise.
    template <class C, class M, class D>
    Row& member(M C::*field, std::string name, DispId id, D fallback, std::uint32_t follow = after::changed) {
        static_assert(std::is_base_of_v<C, T>);
        using P = PropertyValue<M>;
        Row& r = add<M>(std::move(name), id, follow, std::move(fallback));
        r.get = [field](const T& self) { return P::to(self.*field); };
        r.assign = [field](T& self, const vb::Variant& v) { self.*field = P::from(v); };
        r.read = [field](T& self, const PropertyBag& bag, std::string_view k, const vb::Variant& d) {
            self.*field = P::read(bag, k, d);
        };
        r.where = [field](const T& self) -> const void* { return &(self.*field); };
        return r;
    }

    // A property kept behind an accessor pair of the class (`get(const T&)`, `set(T&, V)`),
    // stored as V.
    template <class V, class G, class S, class D>
    Row& accessor(std::string name, DispId id, G get, S set, D fallback, std::uint32_t follow = after::changed) {
        using P = PropertyValue<V>;
        Row& r = add<V>(std::move(name), id, follow, std::move(fallback));
        r.get = [get](const T& self) { return P::to(static_cast<V>(get(self))); };
        r.assign = [set](T& self, const vb::Variant& v) { set(self, P::from(v)); };
        r.read = [set](T& self, const PropertyBag& bag, std::string_view k, const vb::Variant& d) {
            set(self, P::read(bag, k, d));
        };
        return r;
    }

    // A late-bound property whose storing the class does itself (its key goes to the class's
    // own step of ReadProperties and WriteProperties), or none (`not_stored`). Without `get`
    // the property can only be set (a picture handed over and not kept as given).
    Row& published(std::string name, DispId id, typename Row::Get get, typename Row::Assign let = {}) {
        Row& r = add(std::move(name), id, after::nothing);
        r.get = std::move(get);
        r.let = std::move(let);
        r.read_only = !r.let;
        return r;
    }
    // The same through the class's own accessor pair, converted as a row of its type.
    template <class C, class V, class S>
    Row& published(std::string name, DispId id, V (C::*get)() const, void (C::*set)(S)) {
        static_assert(std::is_base_of_v<C, T>);
        using G = PropertyValue<std::remove_cvref_t<V>>;
        return published(
            std::move(name), id, [get](const T& self) { return G::to((self.*get)()); },
            [set](T& self, const vb::Variant& v) { (self.*set)(PropertyValue<std::remove_cvref_t<S>>::from(v)); });
    }

    // The order of ReadProperties and WriteProperties where it is not the rows' order. An entry
    // that names no stored row goes to the caller's own step.
    PropertyTable& read_order(std::vector<std::string> keys) {
        read_order_ = std::move(keys);
        resolved_[0] = {};
        return *this;
    }
    PropertyTable& write_order(std::vector<std::string> keys) {
        write_order_ = std::move(keys);
        resolved_[1] = {};
        return *this;
    }
    // Both, where the class reads and writes its keys in the same order of its own.
    PropertyTable& stored_order(const std::vector<std::string>& keys) {
        read_order_ = keys;
        write_order_ = keys;
        return *this;
    }
    // The keys a new instance takes, in their order, where it does not take every stored row's
    // (a class whose other values its construction has set).
    PropertyTable& init_order(std::vector<std::string> keys) {
        init_order_ = std::move(keys);
        return *this;
    }

    const std::vector<Row>& rows() const { return rows_; }
    const Row* find_key(std::string_view key) const {
        for (const Row& r : rows_)
            if (!r.key.empty() && same(r.key, key)) return &r;
        return nullptr;
    }
    const Row* find(std::string_view name) const {
        for (const Row& r : rows_)
            if (!r.name.empty() && same(r.name, name)) return &r;
        return nullptr;
    }

    // A new instance: every stored row takes its default, in the rows' order (or the init order's).
    template <class Guard>
    void init(T& self, Guard guard) const {
        auto take = [&](const Row& r) {
            if (r.stored_key() && !(r.flags & stored::init_skipped) && r.assign)
                guard([&] {
                    const vb::Variant v = r.starting(self);
                    if (r.flags & stored::init_by_let) let(self, r, v);
                    else r.assign(self, v);
                });
        };
        if (init_order_.empty()) {
            for (const Row& r : rows_) take(r);
            return;
        }
        for (const std::string& key : init_order_)
            if (const Row* r = find_key(key)) take(*r);
    }
    void init(T& self) const {
        init(self, [](auto&& f) { f(); });
    }
    // The defaults of the rows of `keys` alone, in that order (a class whose new instance takes
    // steps of its own between them).
    template <class Guard>
    void init_keys(T& self, const std::vector<std::string>& keys, Guard guard) const {
        for (const std::string& key : keys)
            if (const Row* r = find_key(key); r && r->stored_key() && r->assign)
                guard([&] { r->assign(self, r->starting(self)); });
    }

    // A constructed instance, before its container is known: the constant defaults.
    void reset(T& self) const {
        for (const Row& r : rows_)
            if (r.stored_key() && r.fixed_default && !(r.flags & stored::init_skipped) && r.assign)
                r.assign(self, r.starting(self));
    }

    // ReadProperties. `other(key)` reads an entry of the order that has no stored row; each
    // entry runs inside `guard` (a class that goes on past a key it cannot read).
    template <class Other, class Guard>
    void read(T& self, const PropertyBag& bag, Other other, Guard guard) const {
        each_stored(read_order_, self, other, guard, [&](const Row& r) { read_row(self, bag, r); });
    }
    template <class Other>
    void read(T& self, const PropertyBag& bag, Other other) const {
        read(self, bag, other, [](auto&& f) { f(); });
    }
    void read(T& self, const PropertyBag& bag) const {
        read(self, bag, [](const std::string&) {});
    }
    // Every key a row, each a step of its own.
    void read(T& self, const PropertyBag& bag, EachStep guard) const {
        read(self, bag, [](const std::string&) {}, guard);
    }
    void read_row(T& self, const PropertyBag& bag, const Row& r) const {
        vb::Variant d = (r.flags & stored::keep_current) ? r.get(self) : r.fallback(self);
        if (r.flags & stored::read_integer) {
            r.assign(self, vb::Variant(bag.read_integer(r.key, d.to_int16())));
        } else if (r.flags & stored::read_long) {
            r.assign(self, vb::Variant(bag.read_long(r.key, d.to_int32())));
        } else if (r.flags & stored::read_single) {
            r.assign(self, vb::Variant(vb::to_int32(bag.read_single(r.key, d.to_single()))));
        } else {
            r.read(self, bag, r.key, d);
        }
        if (r.flags & stored::absolute) {
            const std::int32_t v = r.get(self).to_int32();
            if (v < 0) r.assign(self, vb::Variant(-v));
        }
    }

    // WriteProperties. `other(key)` writes an entry of the order that has no stored row.
    template <class Other, class Guard>
    void write(const T& self, PropertyBag& bag, Other other, Guard guard) const {
        each_stored(write_order_, self, other, guard, [&](const Row& r) { write_row(self, bag, r); });
    }
    template <class Other>
    void write(const T& self, PropertyBag& bag, Other other) const {
        write(self, bag, other, [](auto&& f) { f(); });
    }
    void write(const T& self, PropertyBag& bag) const {
        write(self, bag, [](const std::string&) {});
    }
    void write(const T& self, PropertyBag& bag, EachStep guard) const {
        write(self, bag, [](const std::string&) {}, guard);
    }
    void write_row(const T& self, PropertyBag& bag, const Row& r) const {
        if (r.flags & stored::always) bag.put(r.key, r.get(self));
        else bag.WriteProperty(r.key, r.get(self), r.written_default ? r.written_default(self) : r.fallback(self));
    }

    // The late-bound get and let (or set) of every published row, in the rows' order.
    void publish(DispatchTable& t) const {
        for (const Row& r : rows_) publish(t, r);
    }
    void publish(DispatchTable& t, std::string_view name) const {
        if (const Row* r = find(name)) publish(t, *r);
    }
    // The rows of one group (`in_group`), where the interface lists them between members of
    // other kinds.
    void publish_group(DispatchTable& t, int group) const {
        for (const Row& r : rows_)
            if (r.group == group) publish(t, r);
    }
    // With DISPIDs the caller gives (a class counting its own, a second class of other numbers);
    // a row `id` answers nothing for is left out.
    template <class Id>
    void publish_as(DispatchTable& t, Id id) const {
        for (const Row& r : rows_)
            if (!r.name.empty())
                if (const std::optional<DispId> d = id(r)) publish(t, r, *d);
    }
    void publish(DispatchTable& t, const Row& r) const { publish(t, r, r.dispid); }
    void publish(DispatchTable& t, const Row& r, DispId dispid) const {
        if (r.name.empty()) return;
        const Row* row = &r;
        const PropertyTable* table = this;
        if (r.get || r.shown)
            t.get(r.name, dispid, [row](Object& self, Args&) { return row->published_value(static_cast<T&>(self)); });
        if (r.read_only) return;
        for (InvokeKind k : {InvokeKind::PropertyLet, InvokeKind::PropertySet})
            if (has_kind(r.put, k))
                t.add(r.name, dispid, k, [row, table](Object& self, Args& args) -> vb::Variant {
                    table->let(static_cast<T&>(self), *row, arg(args, args.size() - 1));
                    return {};
                });
    }

    // A let by the row (late-bound callers, property pages).
    void let(T& self, const Row& r, const vb::Variant& v) const {
        const auto keep = held(self);
        if (r.let) return r.let(self, v);
        r.assign(self, v);
        follow(self, r);
    }
    void let(T& self, std::string_view name, const vb::Variant& v) const {
        if (const Row* r = find(name)) let(self, *r, v);
    }
    vb::Variant get(const T& self, std::string_view name) const {
        const Row* r = find(name);
        if (!r || !(r->get || r->shown)) return vb::Variant();
        return r->published_value(self);
    }

    // The class's own C++ setter of a plain property, written in its header as this one call:
    // stores the value (an enumeration into the whole number that holds it) and does what the
    // row of `field` says.
    template <class M, class V>
        requires(!std::is_array_v<M>)
    void set(T& self, M& field, V&& value) const {
        field = static_cast<M>(std::forward<V>(value));
        for (const Row& r : rows_)
            if (r.where && r.where(self) == static_cast<const void*>(&field)) return follow(self, r);
    }
    // The same for a row of an accessor pair, by its name.
    template <class V>
    void set(T& self, std::string_view name, const V& value) const {
        const Row* r = find(name);
        if (!r || !r->assign) vb::raise(vb::ErrorNumber::ObjectDoesntSupport, std::string(name));
        r->assign(self, PropertyValue<V>::to(value));
        follow(self, *r);
    }

    // The steps after a change: the flags' meanings in their order, the row's own step right
    // after PropertyChanged.
    void follow(T& self, const Row& r) const {
        // Each step may repaint, and a repaint runs the waiting messages.
        const auto keep = held(self);
        bool then_done = false;
        for (const auto& [flag, hook] : hooks_) {
            if (r.after & flag) hook(self, r);
            if (flag == after::changed && r.then) {
                r.then(self);
                then_done = true;
            }
        }
        if (r.then && !then_done) r.then(self);
    }

private:
    static auto held(T& self) {
        if constexpr (std::is_base_of_v<vb::ObjectBase, T>) return hold(&self);
        else return 0;
    }
    Row& add(std::string name, DispId id, std::uint32_t follow) {
        Row r;
        r.key = name;
        r.name = std::move(name);
        r.dispid = id;
        r.after = follow;
        rows_.push_back(std::move(r));
        return rows_.back();
    }
    // A row of a value of type V with its default; objects are taken by a set.
    template <class V, class D>
    Row& add(std::string name, DispId id, std::uint32_t follow, D fallback) {
        Row& r = add(std::move(name), id, follow);
        r.fixed_default = !std::is_invocable_v<D, const T&>;
        r.fallback = constant(std::move(fallback));
        if constexpr (std::is_same_v<V, Ref<Font>> || std::is_same_v<V, Ref<Picture>>) r.put = InvokeKind::PropertySet;
        return r;
    }
    template <class D>
    static typename Row::Get constant(D d) {
        if constexpr (std::is_invocable_v<D, const T&>) {
            return [d](const T& self) { return vb::Variant(d(self)); };
        } else {
            vb::Variant v = to_variant(std::move(d));
            return [v](const T&) { return v; };
        }
    }
    template <class D>
    static vb::Variant to_variant(D d) {
        if constexpr (std::is_same_v<D, std::uint32_t>) return PropertyValue<std::uint32_t>::to(d);
        else if constexpr (std::is_enum_v<D>) return vb::Variant(static_cast<std::int32_t>(d));
        else return vb::Variant(std::move(d));
    }
    // Each entry of the order inside `guard`: `f(row)` for a stored row the instance stores,
    // `other(key)` for an entry with no stored row.
    template <class Other, class Guard, class F>
    void each_stored(const std::vector<std::string>& order, const T& self, Other& other, Guard& guard, F f) const {
        const std::vector<int>& at = rows_of(order);
        std::size_t i = 0;
        walk(order, [&](const std::string& key) {
            const int k = at[i++];
            guard([&] {
                const Row* r = k < 0 ? nullptr : &rows_[static_cast<std::size_t>(k)];
                if (!r || !r->read) return other(key);
                if (r->stored_if && !r->stored_if(self)) return;
                f(*r);
            });
        });
    }
    // The row of each key that `walk(order)` visits (-1 where no row stores it), found once:
    // a form's load reads every control's keys, and searching the rows by name for each key
    // took a sixth of the load of a form of buttons.
    struct Resolved {
        const std::vector<std::string>* order = nullptr;
        std::size_t rows = 0, keys = 0;
        std::vector<int> at;
    };
    const std::vector<int>& rows_of(const std::vector<std::string>& order) const {
        Resolved& r = resolved_[&order == &write_order_ ? 1 : 0];
        if (r.order != &order || r.rows != rows_.size() || r.keys != order.size()) {
            r = Resolved{&order, rows_.size(), order.size(), {}};
            walk(order, [&](const std::string& key) {
                const Row* row = find_key(key);
                r.at.push_back(row ? static_cast<int>(row - rows_.data()) : -1);
            });
        }
        return r.at;
    }
    template <class F>
    void walk(const std::vector<std::string>& order, F f) const {
        if (!order.empty()) {
            for (const std::string& k : order) f(k);
            return;
        }
        for (const Row& r : rows_)
            if (!r.key.empty()) f(r.key);
    }
    static bool same(std::string_view a, std::string_view b) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        return a.size() == b.size() &&
               std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
    }

    std::vector<Row> rows_;
    std::vector<std::pair<std::uint32_t, Hook>> hooks_;
    std::vector<std::string> read_order_, write_order_, init_order_;
    mutable Resolved resolved_[2];
};

// A late-bound property of class T that no table row stores (a font's part, a member of an
// object that is not a control), converted as a row of its type would be: read by `get`,
// let through `set`.
template <class T, class C, class V, class S>
DispatchTable& publish_accessor(DispatchTable& t, const std::string& name, DispId id, V (C::*get)() const,
                                void (C::*set)(S)) {
    static_assert(std::is_base_of_v<C, T>);
    return t.property<T>(
        name, id, [get](T& self) { return PropertyValue<std::remove_cvref_t<V>>::to((self.*get)()); },
        [set](T& self, const vb::Variant& v) { (self.*set)(PropertyValue<std::remove_cvref_t<S>>::from(v)); });
}

// The same for a property kept in a plain member.
template <class T, class C, class M>
DispatchTable& publish_member(DispatchTable& t, const std::string& name, DispId id, M C::*field) {
    static_assert(std::is_base_of_v<C, T>);
    return t.property<T>(
        name, id, [field](T& self) { return PropertyValue<M>::to(self.*field); },
        [field](T& self, const vb::Variant& v) { self.*field = PropertyValue<M>::from(v); });
}

// A late-bound property of one item of class T (a button of a bar, a panel), by its index (the
// first argument): read by `get(index)`, let through `set(index, value)`, converted as a row of
// its type would be.
template <class T, class C, class I, class V, class S>
DispatchTable& publish_indexed(DispatchTable& t, const std::string& name, DispId id, V (C::*get)(I) const,
                               void (C::*set)(I, S)) {
    static_assert(std::is_base_of_v<C, T>);
    using Index = PropertyValue<I>;
    t.get(name, id, DispatchTable::bind<T>([get](T& self, Args& a) -> vb::Variant {
        return PropertyValue<std::remove_cvref_t<V>>::to((self.*get)(Index::from(arg(a, 0))));
    }));
    return t.let(name, id, DispatchTable::bind<T>([set](T& self, Args& a) -> vb::Variant {
        (self.*set)(Index::from(arg(a, 0)), PropertyValue<std::remove_cvref_t<S>>::from(arg(a, a.size() - 1)));
        return {};
    }));
}

}  // namespace com
