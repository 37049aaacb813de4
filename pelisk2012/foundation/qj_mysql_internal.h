#pragma once
// What the parts of QJ_MYSQL share (the backup, the restore, the script runner and the table
// maintenance each live in a file of their own): the words of a dump's frame, the message
// pump, the progress bar and a few text helpers. Not part of the library's interface.

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "pelisk2012/foundation/qj_mysql.h"
#include "platform/data/recordset.h"

namespace pelisk::qj {

inline constexpr const char* crlf = "\r\n";

// The lines that frame a dump: its header, the format it names, the checksum of every byte
// before its own line, and the footer, which is the last line. Readers that know no checksum
// pass over it as over any comment line.
inline constexpr const char* header_lead = "--  Criado por: ";
inline constexpr const char* format_lead = "--  Versão do formato: ";
inline constexpr const char* checksum_lead = "--  Soma de verificação (CRC-32): ";
inline constexpr const char* footer_lead = "--  Fim do arquivo: ";
// Dumps of the first versions have no format line (and no checksum either); a file that names
// a format must carry its checksum.
inline constexpr int current_format = 2;

// The SQL mode rows are read back in: an AUTO_INCREMENT column given 0 keeps 0 (the server
// would otherwise take the next value), and values are read as the dump writes them
// (backslash escapes, no strictness about what this server itself produced), as the
// server's own dump tools do.
inline constexpr const char* keep_zero_mode = "SET SQL_MODE='NO_AUTO_VALUE_ON_ZERO';";

// "Invalid file format": a dump that is damaged, or holds what no dump holds.
inline constexpr int invalid_file_format = 321;

// Yields to the message loop, at most about every 15 ms: the work asks often, the pump runs
// only when it is due.
void yield_now();

// Max and Value of the caller's progress bar, if it has one; a bar that refuses either is
// left as it is.
void update_progress(const QJ_MYSQL::Progress& progress, std::int64_t max, std::int64_t value);

// The error number of a failure that is no vb::Error (out of memory, most likely).
int error_number(const std::exception& e);

std::string trim(std::string_view s);
std::string upper_ascii(std::string s);
void replace_all(std::string& s, std::string_view from, std::string_view to);
std::string quoted_name(std::string_view name);
// "DD/MM/YYYY HH:MM:SS" of the current time.
std::string stamp();
std::string text_of(const ado::Field& f);
bool is_ascii_alnum(char c);

}  // namespace pelisk::qj
