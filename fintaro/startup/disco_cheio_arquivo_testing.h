#pragma once
// A disk with no room left for the files the program writes: while a folder is named here,
// every write into a file below it fails with ENOSPC. The program's own writes (write) and
// the libraries' (fwrite) come here before the C library's, so a test sees what a save does
// when the disk fills on the way, without a disk of its own.

#include <filesystem>

namespace fintaro::testing {

// From now on, writes into files below `pasta` fail as on a full disk.
void EncherDiscoEm(const std::filesystem::path& pasta);
// Writes go through again.
void EsvaziarDisco();

// The disk below `pasta` full while it lives.
struct DiscoCheio {
    explicit DiscoCheio(const std::filesystem::path& pasta) { EncherDiscoEm(pasta); }
    ~DiscoCheio() { EsvaziarDisco(); }
    DiscoCheio(const DiscoCheio&) = delete;
    DiscoCheio& operator=(const DiscoCheio&) = delete;
};

}  // namespace fintaro::testing
