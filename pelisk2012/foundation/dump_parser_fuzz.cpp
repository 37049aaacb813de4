// Hostile statements for the dump parser of the restore: each is read as one statement of a
// dump or refused; what it reads must hold together (every row as wide as the first).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "pelisk2012/foundation/dump_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static pelisk::dump::Statement st;  // reused, as the restore reuses it
    std::string why;
    const std::string_view sql(reinterpret_cast<const char*>(data), size);
    if (pelisk::dump::parse(sql, st, why)) {
        if (st.kind == pelisk::dump::Kind::Insert) {
            if (st.rows == 0 || st.width == 0 || st.values.size() != st.rows * st.width) __builtin_trap();
            if (!st.columns.empty() && st.columns.size() != st.width) __builtin_trap();
        }
        if (st.kind == pelisk::dump::Kind::CreateTable && st.columns.empty()) __builtin_trap();
        if (sql.empty() || sql.back() != ';') __builtin_trap();
    } else if (why.empty()) {
        __builtin_trap();
    }
    return 0;
}
