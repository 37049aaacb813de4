#include "fintaro/startup/livros_compartilhados.h"

#include <sodium.h>

#include <algorithm>

#include "fintaro/startup/esquema.h"
#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/data/connection.h"
#include "platform/data/recordset.h"

namespace fintaro {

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

// One statement, independent of the number of entries: the restore mark and the count of
// every change of the books (tbl_alteracoes, written by the triggers in each change's own
// transaction).
const char* const ConsultaMarcas =
    "SELECT (SELECT C_MARCA FROM tbl_restauracao WHERE C_CODIGO = 1), "
    "(SELECT CONCAT(COUNT(*), ':', IFNULL(SUM(C_CONTADOR), 0)) FROM tbl_alteracoes)";

// Each session of the program on a set of books holds one of these named locks while its link
// lives (the server lets it go with the link): every account sees which are held, also the
// others' (each computer may have an account of its own, and an account without the PROCESS
// grant sees only its own links in the process list). The name carries a digest of the
// database's name, so the books of another database on the server are not counted.
constexpr int VagasPresenca = 64;
const char* const PrefixoPresenca = "CONCAT('fintaro_', LEFT(MD5(DATABASE()), 24), '_', ";

std::string vaga(int n) { return std::string(PrefixoPresenca) + std::to_string(n) + ")"; }

// The number of the slot this program's link holds; 0 for none.
int vaga_desta_sessao = 0;

}  // namespace

void MarcarPresenca(ado::Connection& conexao) {
    try {
        if (vaga_desta_sessao > 0) {
            auto rs = conexao.Execute("SELECT IS_USED_LOCK(" + vaga(vaga_desta_sessao) + ") <=> CONNECTION_ID()");
            if (!rs->EOF_() && rs->Fields(std::size_t{0}).Value().to_int32() == 1) return;
        }
        vaga_desta_sessao = 0;
        for (int n = 1; n <= VagasPresenca; ++n) {
            auto rs = conexao.Execute("SELECT GET_LOCK(" + vaga(n) + ", 0)");
            if (!rs->EOF_() && !rs->Fields(std::size_t{0}).Value().is_null() &&
                rs->Fields(std::size_t{0}).Value().to_int32() == 1) {
                vaga_desta_sessao = n;
                return;
            }
        }
    } catch (const vb::Error&) {
        // Not counted by the others: a restore elsewhere warns of one session fewer.
    }
}

int OutrasSessoes(ado::Connection& conexao) {
    int pela_lista = 0, pelas_vagas = 0;
    try {
        auto rs = conexao.Execute(
            "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE DB = DATABASE() AND ID <> CONNECTION_ID() "
            "AND USER = SUBSTRING_INDEX(USER(), '@', 1) AND COMMAND NOT IN ('Killed', 'Daemon')");
        pela_lista = rs->EOF_() ? 0 : rs->Fields(std::size_t{0}).Value().to_int32();
    } catch (const vb::Error&) {
    }
    try {
        std::string sql = "SELECT 0";
        for (int n = 1; n <= VagasPresenca; ++n)
            sql += " + (IFNULL(IS_USED_LOCK(" + vaga(n) + "), CONNECTION_ID()) <> CONNECTION_ID())";
        auto rs = conexao.Execute(sql);
        pelas_vagas = rs->EOF_() ? 0 : rs->Fields(std::size_t{0}).Value().to_int32();
    } catch (const vb::Error&) {
    }
    // Sessions of one account show in both; those of other accounts (and of earlier versions,
    // which hold no slot) in one of them.
    return std::max(pela_lista, pelas_vagas);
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
    const std::string livros = texto(*rs, 1);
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

com::Event<>& LivrosMudaram() {
    static com::Event<> e;
    return e;
}

void PrepararMarcas(ado::Connection& conexao) {
    try {
        conexao.Execute("DELETE FROM tbl_marcas_gravacao WHERE C_DATA < NOW() - INTERVAL 7 DAY");
    } catch (const vb::Error&) {
    }
}

}  // namespace fintaro
