/*
 * Defines write and fwrite over the C library's: each asks no_disco_cheio where its descriptor
 * points, then fails or passes the call on. EncherDiscoEm and EsvaziarDisco steer both through one
 * shared path, empty when no folder is full. The check runs at each call, so files already open
 * fail too.
 */
#include "fintaro/startup/disco_cheio_arquivo_testing.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {
char disco_cheio[512];

bool no_disco_cheio(int fd) {
    if (!disco_cheio[0] || fd < 0) return false;
    char link[64], caminho[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, caminho, sizeof caminho);
    const std::size_t tamanho = std::strlen(disco_cheio);
    // readlink adds no terminator, so n bounds the comparison; the slash keeps /tmp/ab/x out when
    // the folder is /tmp/a.
    return n > static_cast<ssize_t>(tamanho) && std::memcmp(caminho, disco_cheio, tamanho) == 0 &&
           caminho[tamanho] == '/';
}

template <class F>
F original(const char* nome) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, nome));
}
using Write = ssize_t (*)(int, const void*, size_t);
using FWrite = size_t (*)(const void*, size_t, size_t, FILE*);
Write write_original = original<Write>("write");
FWrite fwrite_original = original<FWrite>("fwrite");
}  // namespace

extern "C" ssize_t write(int fd, const void* bytes, size_t n) {
    if (no_disco_cheio(fd)) {
        errno = ENOSPC;
        return -1;
    }
    // Another initializer may write before write_original is set.
    if (!write_original) write_original = original<Write>("write");
    return write_original(fd, bytes, n);
}

extern "C" size_t fwrite(const void* bytes, size_t tamanho, size_t n, FILE* f) {
    if (no_disco_cheio(::fileno(f))) {
        errno = ENOSPC;
        return 0;
    }
    if (!fwrite_original) fwrite_original = original<FWrite>("fwrite");
    return fwrite_original(bytes, tamanho, n, f);
}

namespace fintaro::testing {

void EncherDiscoEm(const std::filesystem::path& pasta) {
    // Resolved, since /proc gives link-free paths.
    std::snprintf(disco_cheio, sizeof disco_cheio, "%s", std::filesystem::weakly_canonical(pasta).c_str());
}

void EsvaziarDisco() { disco_cheio[0] = 0; }

}  // namespace fintaro::testing
