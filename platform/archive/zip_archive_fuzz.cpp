// Hostile bytes as a backup archive: listing, extracting one member and unpacking the whole
// archive must answer a result code and write only inside the folder given, never read
// outside what libzip hands back nor leave a temporary file behind. The restore's own road
// too: every name a bare one, the last member unpacked under a name of the restore's own,
// refused at its first NUL byte (no dump holds one); what it writes is never more than the
// size the archive gives the member, and holds no NUL.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/archive/zip_archive.h"
#include "platform/base/fuzz_folder_testing.h"

namespace fs = std::filesystem;

namespace {

std::size_t entries_in(const fs::path& folder) {
    std::size_t n = 0;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        ++n;
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path& folder = vb::testing::fuzz_folder("zip_fuzz");
    const fs::path zip = folder / "backup.ict";
    vb::testing::write_fuzz_input(zip, data, size);

    std::vector<archive::Membro> membros;
    const int listed = archive::listar(zip, membros);
    if (listed == archive::Ok && !membros.empty()) {
        bool simples = true;
        for (const auto& m : membros) simples = simples && archive::nome_simples(m.nome);
        if (simples) {
            const fs::path copia = folder / "copia.sql";
            const int r = archive::extrair(zip, membros.back().nome, copia, [](int) { return true; },
                                           [](std::string_view bytes) { return bytes.find('\0') == std::string_view::npos; });
            std::error_code ec;
            if (r == archive::Ok) {
                std::ifstream in(copia, std::ios::binary);
                const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
                if (bytes.size() > membros.back().tamanho || bytes.find('\0') != std::string::npos) __builtin_trap();
            } else if (archive::descrever(r).empty() || fs::exists(copia, ec)) {
                __builtin_trap();
            }
            fs::remove(copia, ec);
        }
    }
    if (listed == archive::Ok) {
        const fs::path out = folder / "one";
        for (const auto& m : membros) {
            if (!archive::nome_simples(m.nome)) continue;
            const int r = archive::extrair(zip, m.nome, out);
            if (archive::descrever(r).empty()) __builtin_trap();
        }
        std::error_code ec;
        fs::remove(out, ec);

        const fs::path all = folder / "all";
        fs::create_directory(all, ec);
        std::vector<std::string> escritos;
        archive::extrair_tudo(zip, all, {}, escritos);
        // Whatever was written stays inside `all`; nothing was written beside it.
        fs::remove_all(all, ec);
    }
    // Only the archive itself is left: no temporary file of a failed extraction.
    if (entries_in(folder) != 1) __builtin_trap();
    return 0;
}
