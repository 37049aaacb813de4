#pragma once
// The PNG codecs reach zlib through a run-time caller, as if the library had to find
// "zlibwapi.dll" on the user's machine. Here zlib is linked into the library, so the "DLL"
// is a small table of zlib's exports; the availability switches let tests (and anyone who
// wants the fallbacks) pretend that the DLL, or one of its functions, is missing.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pelisk {

inline constexpr std::string_view kZlibDllName = "zlibwapi.dll";

// What the pretend "zlibwapi.dll" offers. All on by default; switching `library_present` off
// makes loading fail, switching a function off makes its lookup fail.
struct ZlibSwitches {
    bool library_present = true;
    bool crc32 = true;
    bool uncompress = true;
    bool compress2 = true;
};

ZlibSwitches& zlib_switches();

// Restores the switches it found when it goes out of scope (tests).
class ScopedZlibSwitches {
public:
    ScopedZlibSwitches() : saved_(zlib_switches()) {}
    explicit ScopedZlibSwitches(const ZlibSwitches& wanted) : saved_(zlib_switches()) {
        zlib_switches() = wanted;
    }
    ~ScopedZlibSwitches() { zlib_switches() = saved_; }
    ScopedZlibSwitches(const ScopedZlibSwitches&) = delete;
    ScopedZlibSwitches& operator=(const ScopedZlibSwitches&) = delete;

private:
    ZlibSwitches saved_;
};

// The test the codecs make before they bind zlib: the module loads and exports the name.
// Only the modules this library knows at run time are found ("zlibwapi.dll"); the name of
// the module is compared without regard to case, the function name exactly.
bool runtime_module_exports(std::string_view dll_name, std::string_view function_name);

// True when zlib can be used for `function_name` ("crc32", "uncompress", "compress2").
inline bool zlib_exports(std::string_view function_name) {
    return runtime_module_exports(kZlibDllName, function_name);
}

// One argument of a run-time call: a whole number or an address. On a 64-bit build an
// address needs the full pointer width, so arguments are pointer-sized.
using CallArg = std::intptr_t;

template <class T>
CallArg call_arg(T* pointer) {
    return reinterpret_cast<CallArg>(pointer);
}

// The result of a call, tagged by return kind: empty for Return Sub.
using CallResult = std::variant<std::monostate, std::uint8_t, std::int16_t, std::int32_t,
                                std::int64_t, float, double>;

// Return kinds by position (0-6), not by the enumeration's values.
enum class CallReturnKind : int {
    Byte = 0,
    Integer = 1,
    Long = 2,
    Int64 = 3,
    Single = 4,
    Double = 5,
    Sub = 6,
};

// Error numbers raised by the caller (the object-error base plus an offset).
inline constexpr std::int32_t kCallErrDllFailedLoad = static_cast<std::int32_t>(0x80040000u);
inline constexpr std::int32_t kCallErrFunctionNotFound = static_cast<std::int32_t>(0x80040001u);
inline constexpr std::int32_t kCallErrTooManyParameters = static_cast<std::int32_t>(0x80040002u);
inline constexpr std::int32_t kCallErrPointerTooManyParameters =
    static_cast<std::int32_t>(0x80040003u);
inline constexpr std::int32_t kCallErrUnknownReturnType = static_cast<std::int32_t>(0x80040004u);

struct RuntimeModule;

// The run-time function caller of the PNG codecs. It keeps one module loaded between calls
// and one function bound, so a codec that alternates crc32 and uncompress looks each up at
// every switch but loads the module only once.
class cCDECL {
public:
    cCDECL();
    ~cCDECL();
    cCDECL(const cCDECL&) = delete;
    cCDECL& operator=(const cCDECL&) = delete;

    // Kept for the interface; on this platform there is one calling convention, so it
    // changes nothing.
    bool FastCall() const { return fast_call_; }
    void FastCall(bool value) { fast_call_ = value; }

    // errno as it stood right after the latest call.
    std::int32_t LastError() const { return last_error_; }

    // Calls `function_name` ("#n" for export ordinal n) of `dll_name` with up to 16
    // arguments; `return_type` is a position 0-6 (CallReturnKind). Raises vb::Error.
    CallResult CallFunc(std::string_view dll_name, int return_type, std::string_view function_name,
                        std::span<const CallArg> args = {});
    CallResult CallFunc(std::string_view dll_name, int return_type, std::string_view function_name,
                        std::initializer_list<CallArg> args) {
        return CallFunc(dll_name, return_type, function_name,
                        std::span<const CallArg>(args.begin(), args.size()));
    }

    // Calls the function at `address` the same way; the bound name is forgotten.
    CallResult CallPointer(int return_type, void* address, std::span<const CallArg> args = {});

    // The module currently loaded ("" when none) and the bound function's name.
    const std::string& LoadedModuleName() const { return module_name_; }
    const std::string& BoundFunctionName() const { return target_name_; }
    // How many times a module was loaded and a function looked up (tests of the caching).
    int LoadCount() const { return load_count_; }
    int LookupCount() const { return lookup_count_; }

private:
    CallResult CallCommon(int return_type, std::span<const CallArg> args);

    const RuntimeModule* module_ = nullptr;
    std::string module_name_;
    std::string target_name_;
    void* target_ = nullptr;
    bool fast_call_ = false;
    std::int32_t last_error_ = 0;
    int load_count_ = 0;
    int lookup_count_ = 0;
};

// The codecs' three zlib calls, through a caller as the codecs make them. Each answers
// zlib's 32-bit result.
std::int32_t zlib_call_crc32(cCDECL& caller, const std::uint8_t* data, std::size_t count);
// `capacity` in, bytes produced out.
std::int32_t zlib_call_uncompress(cCDECL& caller, std::uint8_t* dest, std::size_t& capacity,
                                  const std::uint8_t* source, std::size_t source_count);
std::int32_t zlib_call_compress2(cCDECL& caller, std::uint8_t* dest, std::size_t& capacity,
                                 const std::uint8_t* source, std::size_t source_count);

// compress2 at level 9 fed in pieces: the same zlib stream as one compress2 call over the
// pieces laid end to end (zlib's output does not depend on how its input is cut), for a
// writer that makes its data a few rows at a time rather than holding all of it at once.
// Raises as CallFunc does when the module or an export is missing.
class ZlibDeflater {
public:
    explicit ZlibDeflater(cCDECL& caller);
    ~ZlibDeflater();
    ZlibDeflater(const ZlibDeflater&) = delete;
    ZlibDeflater& operator=(const ZlibDeflater&) = delete;

    // Compresses `count` bytes and appends what zlib gives out to `out`; `last` ends the
    // stream. Answers 0, or zlib's failure.
    std::int32_t put(const std::uint8_t* data, std::size_t count, bool last, std::vector<std::uint8_t>& out);

private:
    struct Stream;
    cCDECL& caller_;
    std::unique_ptr<Stream> stream_;
    bool open_ = false;
};

}  // namespace pelisk
