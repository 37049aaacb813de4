#pragma once
// Whole-file reading and atomic replacement. A file is replaced by writing a temporary
// file (mkstemp) in the same folder, flushing it to disk and renaming it over the old one,
// so a failed save never loses or truncates the previous file.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace vb {

// The file's bytes; nothing when it cannot be opened or read.
std::optional<std::string> read_file_bytes(const std::filesystem::path& path);

// Replaces (or creates) `path` with `bytes`. An existing file keeps its permission bits; a
// new one gets `new_file_mode`. False when any step fails; the old file is then untouched
// and no temporary file is left behind.
bool write_file_atomic(const std::filesystem::path& path, std::string_view bytes,
                       mode_t new_file_mode = 0600);

}  // namespace vb
