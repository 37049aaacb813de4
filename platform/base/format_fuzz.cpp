// Text from users and files reaches these readers and the formatter: none of them may
// crash or hang on any input. The first line of the input is the picture, the rest the value.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/base/convert.h"
#include "platform/base/error.h"
#include "platform/base/format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string input(reinterpret_cast<const char*>(data), size);
    std::size_t nl = input.find('\n');
    std::string picture = nl == std::string::npos ? input : input.substr(0, nl);
    std::string value = nl == std::string::npos ? std::string() : input.substr(nl + 1);
    vb::parse_number(value);
    vb::parse_date(value);
    try {
        vb::Val(value);
    } catch (const vb::Error&) {
    }
    try {
        vb::Format(vb::Variant(value), picture);
        if (auto n = vb::parse_number(value)) vb::Format(vb::Variant(*n), picture);
        vb::Format(vb::Variant(vb::Date{45356.25}), picture);
    } catch (const vb::Error&) {
    }
    return 0;
}
