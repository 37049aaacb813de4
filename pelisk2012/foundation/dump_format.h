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

// What a dump holds besides its statements: its header, a few comment lines around each table
// and view, blank lines between them, its checksum and footer (a few hundred lines in all).
// A file of far more is none that Backup wrote: it is refused once it passes either bound
// (an archive of blank lines unpacks a thousand times its size).
inline constexpr std::size_t dump_outside_lines = 20000;
inline constexpr std::size_t dump_outside_bytes = std::size_t(1) << 20;

}  // namespace pelisk
