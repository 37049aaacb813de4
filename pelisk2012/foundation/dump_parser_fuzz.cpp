// Hostile input for the restore's reading of a backup, two ways.
//
// As one statement of a dump: read or refused; what it reads holds together (every row as
// wide as the first) and its values come out as the restore binds them: each decoded over
// its own place in the statement, in order, as RowWriter does, giving what bytes() gives and
// never more bytes than were written; whole numbers fit the integer they are bound as.
//
// As a whole file, through the checks a restore makes before it writes anything: restricted
// to a few tables (the restore window's road) and unrestricted (a script of the program's own).
// Its checksum line, when it has one, is made right for the bytes before it first, as one who
// read our code would make it, so that what lies behind the checksum is reached too. A file
// refused is refused with a message; nothing else may come out of it.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "pelisk2012/foundation/dump_parser.h"
#include "pelisk2012/foundation/qj_mysql.h"
#include "platform/base/fuzz_scratch_folder.h"

namespace {

void check_statement(std::string_view sql) {
    static pelisk::dump::Statement st;  // reused, as the restore reuses it
    std::string why;
    if (!pelisk::dump::parse(sql, st, why)) {
        if (why.empty()) __builtin_trap();
        return;
    }
    if (st.kind == pelisk::dump::Kind::Insert) {
        if (st.rows == 0 || st.width == 0 || st.values.size() != st.rows * st.width) __builtin_trap();
        if (!st.columns.empty() && st.columns.size() != st.width) __builtin_trap();
        std::vector<std::string> expected;
        for (const auto& v : st.values) {
            expected.push_back(v.bytes());
            if (expected.back().size() > v.written.size()) __builtin_trap();
            if (v.kind == pelisk::dump::Value::Kind::Number) {
                const std::string digits(v.written);
                try {
                    if (digits[0] == '-') (void)std::stoll(digits);
                    else (void)std::stoull(digits);
                } catch (...) {
                    __builtin_trap();
                }
            }
        }
        // The restore reads its statement once and writes each value over its own place in
        // that same text, so the values read later view bytes that earlier ones overwrote
        // around them.
        static pelisk::dump::Statement again;
        std::string text(sql);
        if (!pelisk::dump::parse(text, again, why) || again.values.size() != st.values.size()) __builtin_trap();
        for (std::size_t i = 0; i < again.values.size(); ++i) {
            const auto& v = again.values[i];
            if (v.kind == pelisk::dump::Value::Kind::Null) continue;
            char* const place = text.data() + (v.written.data() - text.data());
            const std::size_t n = v.decode(place);
            if (std::string_view(place, n) != expected[i]) __builtin_trap();
        }
    }
    if (st.kind == pelisk::dump::Kind::CreateTable && st.columns.empty()) __builtin_trap();
    if (sql.empty() || sql.back() != ';') __builtin_trap();
}

// The file with its checksum line made right, as Backup would have written it.
std::string summed(std::string text) {
    static const std::string lead = "--  Soma de verificação (CRC-32): ";
    const std::size_t at = text.find(lead);
    if (at == std::string::npos || text.size() - at - lead.size() < 8) return text;
    char sum[16];
    std::snprintf(sum, sizeof sum, "%08lX",
                  ::crc32_z(::crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(text.data()), at));
    return text.replace(at + lead.size(), 8, sum);
}

void check_file(std::string_view input) {
    static const std::string path = (fuzzing::scratch_folder() / "backup.sql").string();
    static pelisk::QJ_MYSQL* const restricted = [] {
        pelisk::QJ_MYSQL::set_message_pump([] {});
        auto* q = new pelisk::QJ_MYSQL();
        q->RestrictRestore({"categorias", "v", "t", "u", "tbl_contas", "tbl_contatos", "tbl_financeiro",
                            "tbl_financeiro_comp"});
        return q;
    }();
    static pelisk::QJ_MYSQL* const open = new pelisk::QJ_MYSQL();
    const std::string bytes = summed(std::string(input));
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    for (pelisk::QJ_MYSQL* q : {restricted, open}) {
        if (!q->CheckDump(path) && q->ErrDescription().empty()) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    check_statement(input);
    check_file(input);
    return 0;
}
