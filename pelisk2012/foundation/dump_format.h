#pragma once
// What a dump written by QJ_MYSQL::Backup is bound by, shared by the writer and its readers:
// Backup never writes past these bounds, and Restore takes everything within them,
// whatever server either of them runs against.

#include <cstddef>

namespace pelisk {

// The longest statement of a dump, its lines and line breaks included; a page of rows is one
// line. It holds one row of the largest values a server with a 32 MiB packet stores (binary
// values are written as two hexadecimal digits a byte, texts at worst escaped byte by byte);
// Backup refuses a row longer than this instead of writing a file Restore would refuse.
inline constexpr std::size_t dump_statement_limit = std::size_t(64) << 20;

// A page of rows ends once its line reaches this length, so that a page's values are a
// packet any server takes; a longer row is a page of its own.
inline constexpr std::size_t dump_page_target = std::size_t(4) << 20;

// The most values of one INSERT: rows are read back with every value bound to a placeholder
// of one prepared statement, and the server takes no more placeholders than this.
inline constexpr std::size_t dump_values_per_statement = 65535;

}  // namespace pelisk
