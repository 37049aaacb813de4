#include "fintaro/startup/livros_compartilhados.h"

#include <sodium.h>

#include "fintaro/startup/esquema.h"
#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/data/connection.h"
#include "platform/data/recordset.h"

namespace fintaro {

namespace {

}  // namespace

std::string MarcaAleatoria() {
    unsigned char b[16];
    if (sodium_init() < 0) vb::raise(vb::ErrorNumber::OutOfMemory);
    randombytes_buf(b, sizeof b);
    static const char* hex = "0123456789abcdef";
    std::string t;
    for (unsigned char c : b) {
        t += hex[c >> 4];
        t += hex[c & 15];
    }
    return t;
}

namespace {

std::string texto(ado::Recordset& rs, std::size_t i) {
    vb::Variant v = rs.Fields(i).Value();
    return v.is_null() ? std::string() : v.to_string();
}

// One statement, independent of the number of entries: the restore mark, the accounts with
// their kept balances (a row each), and the newest entry row by its key.
const char* const ConsultaMarcas =
    "SELECT (SELECT C_MARCA FROM tbl_restauracao WHERE C_CODIGO = 1), "
    "(SELECT CONCAT(COUNT(*), ':', IFNULL(SUM(CRC32(x.t)), 0), ':', IFNULL(BIT_XOR(CRC32(x.t)), 0)) FROM "
    "(SELECT CONCAT_WS('|', c.C_CODCTA, c.C_NOME, c.C_LIMITE, IFNULL(s.C_SALDO, 0)) AS t FROM tbl_contas c "
    "LEFT JOIN tbl_saldos_contas s ON s.C_CODCTA = c.C_CODCTA) x), "
    "(SELECT IFNULL(MAX(C_CODFIN_COMP), 0) FROM tbl_financeiro_comp), "
    "(SELECT IFNULL(MAX(C_CODFIN), 0) FROM tbl_financeiro)";

}  // namespace

int OutrasSessoes(ado::Connection& conexao) {
    try {
        auto rs = conexao.Execute(
            "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE DB = DATABASE() AND ID <> CONNECTION_ID() "
            "AND USER = SUBSTRING_INDEX(USER(), '@', 1) AND COMMAND NOT IN ('Killed', 'Daemon')");
        return rs->EOF_() ? 0 : rs->Fields(std::size_t{0}).Value().to_int32();
    } catch (const vb::Error&) {
        return 0;
    }
}

std::string GravarMarcaRestauracao(ado::Connection& conexao, const std::string& tabela) {
    const std::string marca = MarcaAleatoria();
    conexao.Execute("REPLACE INTO " + tabela + " (C_CODIGO, C_MARCA, C_DATA) VALUES (1, '" + marca + "', NOW())");
    return marca;
}

void MarcarRestauracao(ado::Connection& conexao) { MarcasDestaSessao().restauracao_vista(GravarMarcaRestauracao(conexao)); }

MudancasLivros MarcasLivros::ler(ado::Connection& conexao) {
    auto rs = conexao.Execute(ConsultaMarcas);
    const std::string restauracao = texto(*rs, 0);
    const std::string livros = texto(*rs, 1) + "/" + texto(*rs, 2) + "/" + texto(*rs, 3);
    MudancasLivros m;
    if (lidas_) {
        m.restaurados = restauracao != restauracao_;
        m.alterados = m.restaurados || livros != livros_;
    }
    lidas_ = true;
    restauracao_ = restauracao;
    livros_ = livros;
    return m;
}

MarcasLivros& MarcasDestaSessao() {
    static MarcasLivros m;
    return m;
}

void PrepararMarcas(ado::Connection& conexao) {
    try {
        conexao.Execute("DELETE FROM tbl_marcas_gravacao WHERE C_DATA < NOW() - INTERVAL 7 DAY");
    } catch (const vb::Error&) {
    }
}

}  // namespace fintaro
