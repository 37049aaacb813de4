/*
 * Drives cCDECL against the real zlib behind the pretend DLL: results, caching counts, raised
 * errors and the switches. The expected 0xCBF43926 is the well-known CRC-32 of the digits 1 to 9.
 * Tests make their own callers, since the bound module, function and counters live there, while
 * the switches are shared by the process and must be put back.
 */
#include "pelisk2012/foundation/zlib_binding.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>

#include "pelisk2012/foundation/stand_in_libraries.h"
#include "platform/base/error.h"

namespace pelisk {
namespace {

// Listed as single characters so there is no closing zero and sizeof is 9, the length the calls
// pass.
const std::uint8_t kCheck[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};

// Runs `f` and answers the vb::Error it raised.
template <class F>
vb::Error raised(F f) {
    try {
        f();
    } catch (const vb::Error& e) {
        return e;
    }
    // Reached when f raised nothing. The placeholder error lets the caller's later checks run, and
    // its number 0 matches none of the expected codes.
    ADD_FAILURE() << "nothing raised";
    return vb::Error(0, "");
}

TEST(ZlibBinding, CallsZlibThroughTheCaller) {
    cCDECL caller;
    // The helper answers a signed 32-bit number, here -873187034, so it is cast back before the
    // comparison.
    EXPECT_EQ(static_cast<std::uint32_t>(zlib_call_crc32(caller, kCheck, sizeof kCheck)), 0xCBF43926u);
    std::string text(5000, 'a');
    std::vector<std::uint8_t> packed(6000);
    std::size_t packed_size = packed.size();
    // packed_size goes in as 6000 and comes out as the compressed length, which the uncompress
    // calls below need as their source count.
    ASSERT_EQ(zlib_call_compress2(caller, packed.data(), packed_size,
                                  reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
              Z_OK);
    std::vector<std::uint8_t> back(5000);
    std::size_t back_size = back.size();
    ASSERT_EQ(zlib_call_uncompress(caller, back.data(), back_size, packed.data(), packed_size), Z_OK);
    EXPECT_EQ(back_size, 5000u);
    EXPECT_EQ(std::string(back.begin(), back.end()), text);
    // A destination too small is zlib's non-zero status, not an error of the caller.
    std::size_t tiny = 10;
    EXPECT_NE(zlib_call_uncompress(caller, back.data(), tiny, packed.data(), packed_size), Z_OK);
}

TEST(ZlibBinding, ModuleLoadsOnceAndFunctionsAreLookedUpOnEachSwitch) {
    cCDECL caller;
    caller.CallFunc("zlibwapi.dll", 2, "crc32", {0, call_arg(kCheck), 9});
    // Upper case still matches the loaded module, so neither counter moves.
    caller.CallFunc("ZLIBWAPI.DLL", 2, "crc32", {0, call_arg(kCheck), 9});
    EXPECT_EQ(caller.LoadCount(), 1);
    EXPECT_EQ(caller.LookupCount(), 1);
    // The function name is compared exactly: CRC32 is another name, and not exported.
    vb::Error e = raised([&] { caller.CallFunc("zlibwapi.dll", 2, "CRC32", {}); });
    EXPECT_EQ(e.number(), kCallErrFunctionNotFound);
    EXPECT_EQ(e.source(), "cCallFunc2.CallFunc");
    EXPECT_EQ(e.description(), "Function not found");
    EXPECT_EQ(caller.BoundFunctionName(), "crc32");
    caller.CallFunc("zlibwapi.dll", 2, "adler32", {1, call_arg(kCheck), 9});
    caller.CallFunc("zlibwapi.dll", 2, "crc32", {0, call_arg(kCheck), 9});
    // The four lookups are the first crc32, the failed CRC32, adler32, and crc32 again, because
    // just one function is kept bound.
    EXPECT_EQ(caller.LookupCount(), 4);
    EXPECT_EQ(caller.LoadCount(), 1);
}

TEST(ZlibBinding, OrdinalsNoArgumentsAndReturnKinds) {
    cCDECL caller;
    // Ordinal 5 of the module's export table is crc32.
    auto r = caller.CallFunc("zlibwapi.dll", 2, "#5", {0, call_arg(kCheck), 9});
    EXPECT_EQ(static_cast<std::uint32_t>(std::get<std::int32_t>(r)), 0xCBF43926u);
    // zlibVersion answers an address, so kind 3 is asked for; kind 2 would cut it to 32 bits.
    auto version = caller.CallFunc("zlibwapi.dll", 3, "zlibVersion");
    const char* text = reinterpret_cast<const char*>(std::get<std::int64_t>(version));
    EXPECT_STREQ(text, zlibVersion());
    EXPECT_TRUE(std::holds_alternative<std::monostate>(caller.CallFunc("zlibwapi.dll", 6, "zlibVersion")));
    EXPECT_TRUE(std::holds_alternative<std::uint8_t>(caller.CallFunc("zlibwapi.dll", 0, "zlibVersion")));
    for (int bad : {7, 9, -1}) {
        // The kind is tested in CallCommon, after the function was found, which is why the error
        // names another source.
        vb::Error e = raised([&] { caller.CallFunc("zlibwapi.dll", bad, "zlibVersion"); });
        EXPECT_EQ(e.number(), kCallErrUnknownReturnType);
        EXPECT_EQ(e.source(), "cCallFunc2.CallCommon");
    }
}

TEST(ZlibBinding, ArgumentCountLimit) {
    cCDECL caller;
    std::vector<CallArg> sixteen(16, 0);
    // crc32 reads the first three arguments; the thirteen zeros behind them go unused.
    sixteen[1] = call_arg(kCheck);
    sixteen[2] = 9;
    auto r = caller.CallFunc("zlibwapi.dll", 2, "crc32", sixteen);
    EXPECT_EQ(static_cast<std::uint32_t>(std::get<std::int32_t>(r)), 0xCBF43926u);
    std::vector<CallArg> seventeen(17, 0);
    cCDECL fresh;
    vb::Error e = raised([&] { fresh.CallFunc("zlibwapi.dll", 2, "adler32", seventeen); });
    EXPECT_EQ(e.number(), kCallErrTooManyParameters);
    EXPECT_EQ(e.description(), "Too many parameters");
    // The module was loaded and the function bound before the count was tested.
    EXPECT_EQ(fresh.LoadedModuleName(), "zlibwapi.dll");
    EXPECT_EQ(fresh.BoundFunctionName(), "adler32");
    // Refused before the binding is touched; the accepted call below is the one that clears the
    // name.
    vb::Error p = raised([&] { fresh.CallPointer(2, reinterpret_cast<void*>(&::adler32), seventeen); });
    EXPECT_EQ(p.number(), kCallErrPointerTooManyParameters);
    EXPECT_EQ(p.source(), "cCallFunc2.CallPointer");
    auto q = fresh.CallPointer(2, reinterpret_cast<void*>(&::crc32), std::vector<CallArg>{0, call_arg(kCheck), 9});
    EXPECT_EQ(static_cast<std::uint32_t>(std::get<std::int32_t>(q)), 0xCBF43926u);
    EXPECT_EQ(fresh.BoundFunctionName(), "");
}

TEST(ZlibBinding, FailedLoadKeepsTheEarlierModule) {
    cCDECL caller;
    caller.CallFunc("zlibwapi.dll", 2, "crc32", {0, call_arg(kCheck), 9});
    // load_module answers null before CallFunc changes a field, so the earlier binding survives.
    vb::Error e = raised([&] { caller.CallFunc("nosuch.dll", 2, "crc32", {}); });
    EXPECT_EQ(e.number(), static_cast<std::int32_t>(0x80040000u));
    EXPECT_EQ(e.source(), "cCallFunc2.CallFunc");
    EXPECT_EQ(e.description(), "DLL failed load");
    EXPECT_EQ(caller.LoadedModuleName(), "zlibwapi.dll");
    EXPECT_EQ(caller.BoundFunctionName(), "crc32");
}

TEST(ZlibBinding, SwitchesTakeTheAbsentPaths) {
    EXPECT_TRUE(zlib_exports("uncompress"));
    {
        ScopedZlibSwitches off(ZlibSwitches{.library_present = false});
        EXPECT_FALSE(zlib_exports("crc32"));
        // Made while the switch is off, so it has to load; a caller already holding the module
        // would not ask again.
        cCDECL caller;
        vb::Error e = raised([&] { caller.CallFunc("zlibwapi.dll", 2, "crc32", {}); });
        EXPECT_EQ(e.number(), kCallErrDllFailedLoad);
    }
    {
        // The members not named keep their default of true, so just compress2 goes missing.
        ScopedZlibSwitches no_compress(ZlibSwitches{.compress2 = false});
        EXPECT_FALSE(zlib_exports("compress2"));
        EXPECT_TRUE(zlib_exports("uncompress"));
    }
    // The image engine's own switch for the library counts too.
    set_library_present("zlibwapi.dll", false);
    EXPECT_FALSE(zlib_exports("uncompress"));
    // No scoped object restores this switch, so it is put back by hand for later tests; EXPECT
    // rather than ASSERT above lets execution get here.
    set_library_present("zlibwapi.dll", true);
    EXPECT_TRUE(zlib_exports("uncompress"));
    EXPECT_FALSE(runtime_module_exports("zlibwapi.dll", "nosuch"));
    EXPECT_FALSE(runtime_module_exports("other.dll", "crc32"));
}

}  // namespace
}  // namespace pelisk
