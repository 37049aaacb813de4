/*
 * Looks up zlib functions by DLL and export name in a built-in table and calls them through
 * untyped pointers. CallFunc reuses the loaded module and bound function when the names match,
 * otherwise goes through load_module and find_export; CallCommon then picks the function type from
 * the return kind. The zlib_call helpers and ZlibDeflater build on CallFunc: zlib's own failures
 * come back as status numbers, a missing export as a raised vb::Error. The switches are one shared
 * object, consulted at load and lookup, not at each call.
 */
#include "pelisk2012/foundation/zlib_binding.h"

#include <zlib.h>

#include <cerrno>
#include <charconv>
#include <type_traits>
#include <utility>

#include "pelisk2012/foundation/stand_in_libraries.h"
#include "platform/base/error.h"
#include "platform/base/text.h"

namespace pelisk {

struct RuntimeExport {
    std::string_view name;
    void* address;
    bool ZlibSwitches::*present;  // null: always there while the module loads
};

struct RuntimeModule {
    std::string_view name;
    std::span<const RuntimeExport> exports;  // ordinal n is entry n - 1
};

namespace {

// Row order is part of the contract: "#3" means compress2 because that is the third row, so a new
// export goes at the end.
const RuntimeExport zlib_exports_table[] = {
    {"adler32", reinterpret_cast<void*>(&::adler32), nullptr},
    {"compress", reinterpret_cast<void*>(&::compress), nullptr},
    {"compress2", reinterpret_cast<void*>(&::compress2), &ZlibSwitches::compress2},
    {"compressBound", reinterpret_cast<void*>(&::compressBound), nullptr},
    {"crc32", reinterpret_cast<void*>(&::crc32), &ZlibSwitches::crc32},
    {"uncompress", reinterpret_cast<void*>(&::uncompress), &ZlibSwitches::uncompress},
    {"zlibVersion", reinterpret_cast<void*>(&::zlibVersion), nullptr},
    // After the first seven, so their ordinals stay as they were.
    {"deflateInit_", reinterpret_cast<void*>(&::deflateInit_), nullptr},
    {"deflate", reinterpret_cast<void*>(&::deflate), nullptr},
    {"deflateEnd", reinterpret_cast<void*>(&::deflateEnd), nullptr},
};

const RuntimeModule known_modules[] = {
    {kZlibDllName, zlib_exports_table},
};

// A module loads while the image engine's probe reports it present (the engine's own
// switch) and our switch leaves it on.
const RuntimeModule* load_module(std::string_view dll_name) {
    if (!zlib_switches().library_present) return nullptr;
    for (const auto& m : known_modules) {
        if (!vb::ascii_iequal(m.name, dll_name)) continue;
        for (const auto& e : m.exports) {
            // One reported export is enough to count the module as loaded. The per-function
            // switches are not looked at here, so with compress2 switched off the load still
            // succeeds and the lookup fails instead.
            if (DllExportsFunction(m.name, e.name)) return &m;
        }
        return nullptr;
    }
    return nullptr;
}

void* find_export(const RuntimeModule& module, std::string_view function_name) {
    const RuntimeExport* found = nullptr;
    if (!function_name.empty() && function_name.front() == '#') {
        std::string_view digits = function_name.substr(1);
        unsigned long ordinal = 0;
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), ordinal);
        // The whole tail must be a number from 1 to the table size. "#5" gives entry 4, crc32;
        // "#", "#0", "#5x" and, with ten rows, "#11" give null.
        if (ec != std::errc() || end != digits.data() + digits.size() || ordinal < 1 ||
            ordinal > module.exports.size()) {
            return nullptr;
        }
        found = &module.exports[ordinal - 1];
    } else {
        for (const auto& e : module.exports) {
            if (e.name == function_name) {
                found = &e;
                break;
            }
        }
    }
    if (!found) return nullptr;
    // Names and ordinals meet the same tests, so switching crc32 off hides "#5" as well.
    if (found->present && !(zlib_switches().*(found->present))) return nullptr;
    if (!DllExportsFunction(module.name, found->name)) return nullptr;
    return found->address;
}

constexpr std::size_t kMaxArgs = 16;

// Every argument is passed as a pointer-sized integer; on this ABI an integer or address
// parameter of the callee reads the same register or stack slot whatever its declared
// width, so one pointer type per argument count serves every integer function.
template <class R, std::size_t... I>
R call_with(void* fn, const CallArg* a, std::index_sequence<I...>) {
    using F = R (*)(decltype((void)I, CallArg{})...);
    return reinterpret_cast<F>(fn)(a[I]...);
}

// Turns the run-time argument count into a compile-time one, since each count needs its own
// function type. args must hold at most kMaxArgs entries; CallFunc and CallPointer test this
// first, because the copy below has no check of its own.
template <class R>
R call_n(void* fn, std::span<const CallArg> args) {
    CallArg a[kMaxArgs] = {};
    for (std::size_t i = 0; i < args.size(); ++i) a[i] = args[i];
    switch (args.size()) {
#define PELISK_CALL_CASE(n) \
    case n: return call_with<R>(fn, a, std::make_index_sequence<n>{});
        PELISK_CALL_CASE(0) PELISK_CALL_CASE(1) PELISK_CALL_CASE(2) PELISK_CALL_CASE(3)
        PELISK_CALL_CASE(4) PELISK_CALL_CASE(5) PELISK_CALL_CASE(6) PELISK_CALL_CASE(7)
        PELISK_CALL_CASE(8) PELISK_CALL_CASE(9) PELISK_CALL_CASE(10) PELISK_CALL_CASE(11)
        PELISK_CALL_CASE(12) PELISK_CALL_CASE(13) PELISK_CALL_CASE(14) PELISK_CALL_CASE(15)
        PELISK_CALL_CASE(16)
#undef PELISK_CALL_CASE
    }
    if constexpr (std::is_void_v<R>) {
        return;
    } else {
        return R{};
    }
}

}  // namespace

ZlibSwitches& zlib_switches() {
    static ZlibSwitches switches;
    return switches;
}

bool runtime_module_exports(std::string_view dll_name, std::string_view function_name) {
    const RuntimeModule* m = load_module(dll_name);
    return m && find_export(*m, function_name) != nullptr;
}

cCDECL::cCDECL() = default;
cCDECL::~cCDECL() = default;

CallResult cCDECL::CallFunc(std::string_view dll_name, int return_type,
                            std::string_view function_name, std::span<const CallArg> args) {
    bool module_changed = false;
    if (!module_ || !vb::ascii_iequal(dll_name, module_name_)) {
        const RuntimeModule* loaded = load_module(dll_name);
        // Raised before any field changes, so a failed load leaves the earlier module and function
        // bound.
        if (!loaded) vb::raise(kCallErrDllFailedLoad, "DLL failed load", "cCallFunc2.CallFunc");
        ++load_count_;
        module_ = loaded;
        module_name_ = std::string(dll_name);
        module_changed = true;
        // A function of the module just left must not stay callable.
        target_name_.clear();
        target_ = nullptr;
    }
    // After a module change target_ is null and stays so if the lookup fails, so the next call
    // tries again. Within the same module a failed lookup leaves the earlier function bound.
    if (module_changed || function_name != target_name_ || !target_) {
        ++lookup_count_;
        void* address = find_export(*module_, function_name);
        if (!address) vb::raise(kCallErrFunctionNotFound, "Function not found", "cCallFunc2.CallFunc");
        target_ = address;
        target_name_ = std::string(function_name);
    }
    // Tested after binding, so a call refused for 17 arguments still leaves the module loaded and
    // the name bound.
    if (args.size() > kMaxArgs) {
        vb::raise(kCallErrTooManyParameters, "Too many parameters", "cCallFunc2.CallFunc");
    }
    return CallCommon(return_type, args);
}

CallResult cCDECL::CallPointer(int return_type, void* address, std::span<const CallArg> args) {
    if (args.size() > kMaxArgs) {
        vb::raise(kCallErrPointerTooManyParameters, "Too many parameters", "cCallFunc2.CallPointer");
    }
    // With the name cleared, the next CallFunc for a named function looks it up again instead of
    // calling this address.
    target_name_.clear();
    target_ = address;
    return CallCommon(return_type, args);
}

CallResult cCDECL::CallCommon(int return_type, std::span<const CallArg> args) {
    // Cleared first, so last_error_ does not pick up a value left by earlier code. A rejected
    // return type raises before last_error_ is written, which then keeps its previous value.
    errno = 0;
    if (return_type < 0 || return_type > 6) {
        vb::raise(kCallErrUnknownReturnType, "Unknown return type", "cCallFunc2.CallCommon");
    }
    CallResult result;
    // The integer kinds fetch 64 bits and keep the low ones: 0x1234 as Byte gives 0x34, and a crc
    // of 0xCBF43926 as Long comes out as -873187034. Float and double need function types of their
    // own because the ABI may return them in a different register. Sub leaves the result at
    // monostate.
    switch (static_cast<CallReturnKind>(return_type)) {
        case CallReturnKind::Byte:
            result = static_cast<std::uint8_t>(call_n<std::uint64_t>(target_, args));
            break;
        case CallReturnKind::Integer:
            result = static_cast<std::int16_t>(call_n<std::uint64_t>(target_, args));
            break;
        case CallReturnKind::Long:
            result = static_cast<std::int32_t>(call_n<std::uint64_t>(target_, args));
            break;
        case CallReturnKind::Int64:
            result = static_cast<std::int64_t>(call_n<std::uint64_t>(target_, args));
            break;
        case CallReturnKind::Single: result = call_n<float>(target_, args); break;
        case CallReturnKind::Double: result = call_n<double>(target_, args); break;
        case CallReturnKind::Sub: call_n<void>(target_, args); break;
    }
    last_error_ = errno;
    return result;
}

std::int32_t zlib_call_crc32(cCDECL& caller, const std::uint8_t* data, std::size_t count) {
    CallResult r = caller.CallFunc(kZlibDllName, int(CallReturnKind::Long), "crc32",
                                   {0, call_arg(data), static_cast<CallArg>(count)});
    return std::get<std::int32_t>(r);
}

std::int32_t zlib_call_uncompress(cCDECL& caller, std::uint8_t* dest, std::size_t& capacity,
                                  const std::uint8_t* source, std::size_t source_count) {
    // zlib reads the capacity from a uLongf and writes the size back there; its width may differ
    // from size_t, so a local of zlib's type stands between.
    uLongf length = static_cast<uLongf>(capacity);
    CallResult r = caller.CallFunc(kZlibDllName, int(CallReturnKind::Long), "uncompress",
                                   {call_arg(dest), call_arg(&length), call_arg(source),
                                    static_cast<CallArg>(source_count)});
    capacity = static_cast<std::size_t>(length);
    return std::get<std::int32_t>(r);
}

std::int32_t zlib_call_compress2(cCDECL& caller, std::uint8_t* dest, std::size_t& capacity,
                                 const std::uint8_t* source, std::size_t source_count) {
    uLongf length = static_cast<uLongf>(capacity);
    CallResult r = caller.CallFunc(kZlibDllName, int(CallReturnKind::Long), "compress2",
                                   {call_arg(dest), call_arg(&length), call_arg(source),
                                    static_cast<CallArg>(source_count), 9});
    capacity = static_cast<std::size_t>(length);
    return std::get<std::int32_t>(r);
}

struct ZlibDeflater::Stream : z_stream {};

// The zeroed fields make zlib use its default allocators. deflateInit is a macro in zlib.h, so the
// real export is called with the version text and structure size the macro would add. If CallFunc
// raises, the destructor does not run and stream_ is simply freed; if zlib refuses, open_ stays
// false and put answers Z_STREAM_ERROR.
ZlibDeflater::ZlibDeflater(cCDECL& caller) : caller_(caller), stream_(new Stream{}) {
    const char* version = ZLIB_VERSION;
    CallResult r = caller_.CallFunc(kZlibDllName, int(CallReturnKind::Long), "deflateInit_",
                                    {call_arg(static_cast<z_stream*>(stream_.get())), 9, call_arg(version),
                                     static_cast<CallArg>(sizeof(z_stream))});
    open_ = std::get<std::int32_t>(r) == Z_OK;
}

// deflateEnd must run while stream_ still exists, and the caller, held by reference, must outlive
// this object. An exception may not leave a destructor, hence the catch.
ZlibDeflater::~ZlibDeflater() {
    if (!open_) return;
    try {
        caller_.CallFunc(kZlibDllName, int(CallReturnKind::Long), "deflateEnd",
                         {call_arg(static_cast<z_stream*>(stream_.get()))});
    } catch (...) {
        // The export was there when the stream began; nothing more can be done here.
    }
}

std::int32_t ZlibDeflater::put(const std::uint8_t* data, std::size_t count, bool last, std::vector<std::uint8_t>& out) {
    if (!open_) return Z_STREAM_ERROR;
    z_stream& z = *stream_;
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(count);
    const int flush = last ? Z_FINISH : Z_NO_FLUSH;
    constexpr std::size_t room = 1 << 15;
    for (;;) {
        // Straight after the vector's end (room the caller has mostly reserved), so the
        // compressed bytes are written once, where they stay.
        const std::size_t before = out.size();
        out.resize(before + room);
        // The resize may move the vector, so next_out is worked out afresh each round, while zlib
        // itself advances next_in and avail_in.
        z.next_out = out.data() + before;
        z.avail_out = static_cast<uInt>(room);
        CallResult r = caller_.CallFunc(kZlibDllName, int(CallReturnKind::Long), "deflate",
                                        {call_arg(static_cast<z_stream*>(&z)), flush});
        const std::int32_t status = std::get<std::int32_t>(r);
        const bool full = z.avail_out == 0;
        // If out held 100 bytes and zlib leaves 32000 of the 32768 unused, 768 were written and
        // out is cut to 868.
        out.resize(before + (room - z.avail_out));
        // With last set the loop runs on until Z_STREAM_END, answered as 0 like any other success.
        // Without it, a full buffer means output may still be waiting, so another round follows.
        if (status == Z_STREAM_END) return Z_OK;
        if (status != Z_OK) return status;
        if (!full && !last) return Z_OK;  // every byte taken in
    }
}

}  // namespace pelisk
