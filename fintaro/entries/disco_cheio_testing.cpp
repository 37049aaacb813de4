/*
 * Runs a test step against a MariaDB server whose data sits on a 160 MB disk, and fills that disk
 * on request. The step and the fill both reach the server through the global ConexaoDb, so
 * EncherDisco works only inside the step. It takes the free space with a plain file first, then
 * uses up the room left inside the table's own pages with inserts.
 */
#include "fintaro/entries/disco_cheio_testing.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <exception>

#include "fintaro/startup/conexao.h"
#include "fintaro/startup/esquema.h"
#include "fintaro/startup/startup_testing.h"
#include "platform/base/error.h"
#include "platform/data/connection.h"
#include "platform/data/private_server_testing.h"

namespace fintaro::testing {

namespace fs = std::filesystem;

std::string ComServidorEmDiscoProprio(const std::function<std::string(const fs::path& base)>& passo) {
    return NumDiscoProprio("size=160m", {}, [&](const fs::path& base) -> std::string {
        try {
            // The server's folder goes under TMPDIR: on the small disk.
            ::setenv("TMPDIR", base.c_str(), 1);
            ado::testing::PrivateServer servidor("innodb_log_file_size=8M");
            vb::Ref<ado::Connection> c(new ado::Connection());
            c->CursorLocation = ado::adUseClient;
            c->Open(servidor.fresh_database("fintaro_disco"));
            ExecutarScript(*c, ScriptEstrutura());
            // Set only once the structure exists, since the step's queries go through it.
            ConexaoDb = c;
            const std::string relato = passo(base);
            ConexaoDb = nullptr;
            c->Close();
            return relato;
        } catch (const vb::Error& e) {
            return "an error: " + e.description();
        } catch (const std::exception& e) {
            return std::string("an error: ") + e.what();
        }
    });
}

bool EncherDisco(const fs::path& base) {
    const int fd = ::open((base / "outro arquivo").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // 64 KiB blocks fill quickly; single bytes then take the remainder smaller than a block.
    for (std::size_t bloco : {std::size_t{1} << 16, std::size_t{1}}) {
        const std::string bytes(bloco, 'x');
        while (fd >= 0 && ::write(fd, bytes.data(), bytes.size()) > 0) {
        }
    }
    if (fd >= 0) ::close(fd);
    // Batches ever smaller, down to one row that no longer fits; then rows shorter than any a
    // save writes, so that not even its row finds room in a page.
    bool cheia = false;
    // The first size alone may try 400 x 2000 = 800,000 rows of 255 characters, about 204 MB, more
    // than the disk holds.
    for (int lote : {2000, 100, 10, 1}) {
        for (int i = 0; i < 400; ++i) {
            try {
                ConexaoDb->Execute("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_HISTORICO, C_VALOR) SELECT 0, "
                                   "REPEAT('z', 255), 1 FROM seq_1_to_" + std::to_string(lote));
            } catch (const vb::Error&) {
                // A failed larger batch leaves this false; only a single row refused counts as
                // full.
                cheia = lote == 1;
                break;
            }
        }
    }
    for (int i = 0; cheia && i < 5000; ++i) {
        try {
            ConexaoDb->Execute("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_HISTORICO, C_VALOR) VALUES (0, '', 1)");
        } catch (const vb::Error&) {
            break;
        }
    }
    return cheia;
}

}  // namespace fintaro::testing
