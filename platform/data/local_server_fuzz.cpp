// Hostile bytes as the local server's option file (Servidor/my.ini): any option reads
// without failing, and a value the program writes with option_value after them reads back
// whole, whatever the lines before it hold.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/base/fuzz_folder_testing.h"
#include "platform/data/local_server.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const std::string value = in.ConsumeRandomLengthString(64);
    std::string text = in.ConsumeRemainingBytesAsString();
    const auto file = vb::testing::fuzz_folder("option_fuzz") / "my.ini";

    vb::testing::write_fuzz_input(file, text.data(), text.size());
    for (const char* key : {"datadir", "pid-file", "port", "socket", "tmpdir"}) ado::read_server_option(file, key);

    // The program writes paths: no line breaks or other control characters in them.
    if (value.empty() || std::any_of(value.begin(), value.end(), [](char c) { return c >= 0 && c < 0x20; })) return 0;
    text += "\n[mysqld]\nfuzz-value=" + ado::option_value(value) + "\n";
    vb::testing::write_fuzz_input(file, text.data(), text.size());
    if (ado::read_server_option(file, "fuzz_value") != value) __builtin_trap();
    return 0;
}
