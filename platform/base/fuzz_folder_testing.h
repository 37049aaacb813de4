#pragma once
// For the fuzz targets of readers that take a file's path: one private folder for the life
// of the fuzzing process (in memory by default; FUZZ_TMPDIR names another place), and the
// input written whole as a file there.

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace vb::testing {

// Removed with what it holds when the fuzzer ends normally; a crash leaves it to be looked at.
struct FuzzFolder {
    std::filesystem::path path;
    ~FuzzFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

inline const std::filesystem::path& fuzz_folder(std::string_view prefix) {
    static const FuzzFolder folder{[&] {
        const char* base = std::getenv("FUZZ_TMPDIR");
        std::string tmpl = std::string(base ? base : "/dev/shm") + "/" + std::string(prefix) + "_XXXXXX";
        if (!::mkdtemp(tmpl.data())) std::abort();
        return std::filesystem::path(tmpl);
    }()};
    return folder.path;
}

inline void write_fuzz_input(const std::filesystem::path& file, const void* data, std::size_t size) {
    FILE* f = std::fopen(file.c_str(), "wb");
    if (!f || (size && std::fwrite(data, 1, size, f) != size) || std::fclose(f) != 0) std::abort();
}

}  // namespace vb::testing
