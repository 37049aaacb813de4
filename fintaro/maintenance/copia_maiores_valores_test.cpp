// Every backup the program makes restores: the largest values each column holds (the
// largest picture of the report settings the program's server takes, every text at its full
// length in the characters that write longest, pages of 250 such rows) go through the backup
// on exit and come back whole through the restore window.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <random>

#include "fintaro/maintenance/FRestaurarCopiaSeguranca.h"
#include "fintaro/maintenance/XTelaCopiaSeguranca.h"
#include "fintaro/maintenance/maintenance_testing.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/modGlobal.h"
#include "pelisk2012/foundation/dump_format.h"
#include "pelisk2012/foundation/dump_parser.h"
#include "pelisk2012/foundation/qj_mysql.h"
#include "platform/archive/zip_archive.h"
#include "platform/data/connection.h"
#include "platform/data/private_server_testing.h"
#include "platform/data/recordset.h"
#include "platform/vb/intrinsics.h"
#include "platform/vb/runtime.h"

namespace fs = std::filesystem;
using fintaro::ConexaoDb;

namespace {

std::string valor(const std::string& sql) {
    auto rs = ConexaoDb->Execute(sql);
    return rs->EOF_() || rs->Fields(0).is_null() ? std::string() : rs->Fields(0).Value().to_string();
}

// The text of `n` characters that a dump writes longest: every byte escaped (quote,
// backslash, CR, LF, NUL) where the column counts bytes, four-byte characters where it counts
// characters, with an escaped one among them.
std::string mais_longo(const std::string& tipo, std::size_t n) {
    if (tipo == "text") {
        static const char ciclo[] = {'\'', '\\', '\r', '\n', '\0', '\x1a'};
        std::string s(n, ' ');
        for (std::size_t i = 0; i < n; ++i) s[i] = ciclo[i % sizeof ciclo];
        return s;
    }
    std::string s = "'\\";
    for (std::size_t i = 2; i < n; ++i) s += "\xF0\x9F\x98\x80";  // U+1F600
    return s;
}

class MaioresValores : public fintaro::testing::ManutencaoTest {
protected:
    // One row of `tabela` with every text column at its largest, and `outros` (column, SQL value).
    void linha(const std::string& tabela, const std::vector<std::pair<std::string, std::string>>& outros) {
        auto rs = ConexaoDb->Execute(
            "SELECT COLUMN_NAME, DATA_TYPE, CHARACTER_MAXIMUM_LENGTH FROM information_schema.COLUMNS WHERE "
            "TABLE_SCHEMA = DATABASE() AND TABLE_NAME = '" + tabela + "' AND DATA_TYPE IN ('varchar', 'text')");
        std::string colunas, valores;
        for (; !rs->EOF_(); rs->MoveNext()) {
            const std::string coluna = rs->Fields(0).Value().to_string();
            // A column given its own value takes that one (a boleto's bar code is its digits).
            if (std::any_of(outros.begin(), outros.end(), [&](const auto& o) { return o.first == coluna; })) continue;
            const std::string tipo = rs->Fields(1).Value().to_string();
            const auto n = static_cast<std::size_t>(rs->Fields(2).Value().to_double());
            colunas += (colunas.empty() ? "" : ", ") + coluna;
            valores += (valores.empty() ? "'" : ", '") + ConexaoDb->escape(mais_longo(tipo, n)) + "'";
        }
        for (const auto& [c, v] : outros) {
            colunas += ", " + c;
            valores += ", " + v;
        }
        ConexaoDb->Execute("INSERT INTO " + tabela + " (" + colunas + ") VALUES (" + valores + ")");
    }
    std::string soma(const std::string& tabelas) {
        auto rs = ConexaoDb->Execute("CHECKSUM TABLE " + tabelas + " EXTENDED");
        std::string out;
        for (; !rs->EOF_(); rs->MoveNext()) out += rs->Fields(1).Value().to_string() + " ";
        return out;
    }
};

TEST_F(MaioresValores, TheLargestValuesOfEveryColumnGoThroughTheBackupAndComeBackWhole) {
    const std::string cs = abrir_base("fintaro_maiores");
    // The server as the program runs its own: a packet of 16 MiB.
    auto& servidor = ado::testing::PrivateServer::shared();
    const std::string pacote = valor("SELECT @@GLOBAL.max_allowed_packet");
    servidor.admin("SET GLOBAL max_allowed_packet = 16777216");
    struct Volta {
        std::function<void()> f;
        ~Volta() { f(); }
    } volta{[&] { servidor.admin("SET GLOBAL max_allowed_packet = " + pacote); }};
    ConexaoDb = vb::Ref<ado::Connection>(new ado::Connection());
    ConexaoDb->CursorLocation = ado::adUseClient;
    ConexaoDb->Open(cs);
    ASSERT_EQ(valor("SELECT @@max_allowed_packet"), "16777216");
    ConexaoDb->Execute("INSERT INTO tbl_tipos_contas (C_DESCRICAO) VALUES ('Corrente')");
    ConexaoDb->Execute("INSERT INTO tbl_contas (C_NOME, C_CODTCT) VALUES ('Banco', 1)");
    // The picture: the largest the program's own server takes in one row (its packet, 16 MiB
    // as it runs), sent in pieces as a form sends a long value.
    {
        std::string foto((std::size_t(16) << 20) - (64 << 10), '\0');
        std::mt19937 g(70);
        for (auto& c : foto) c = static_cast<char>(g());
        linha("tbl_configuracoes_relatorios", {{"C_FOTO", "''"}});
        static const char* d = "0123456789abcdef";
        for (std::size_t at = 0; at < foto.size(); at += 4 << 20) {
            std::string h = "0x";
            for (std::size_t i = at; i < std::min(foto.size(), at + (4 << 20)); ++i) {
                const auto c = static_cast<unsigned char>(foto[i]);
                h += d[c >> 4], h += d[c & 15];
            }
            ConexaoDb->Execute("UPDATE tbl_configuracoes_relatorios SET C_FOTO = CONCAT(C_FOTO, " + h + ")");
        }
    }
    for (int i = 0; i < 250; ++i) {
        linha("tbl_contatos", {});
        linha("tbl_financeiro", {{"C_TIPO", "1"}, {"C_CODCTA", "1"}});
        linha("tbl_financeiro_comp", {{"C_CODFIN", std::to_string(i + 1)}, {"C_DATA", "'9999-12-31'"},
                                      {"C_VALOR", "'999999999999.99'"}, {"C_CONCLUIDO", "1"},
                                      {"C_CODIGO_BARRAS", "CONCAT('9', LPAD(" + std::to_string(i + 1) + ", 43, '0'))"},
                                      {"C_BOLETO_VEZ", "2147483647"},
                                      {"C_PIX_VEZ", std::to_string(2147483647 - i)}});
    }
    ASSERT_EQ(valor("SELECT LENGTH(C_FOTO) FROM tbl_configuracoes_relatorios"), std::to_string((16 << 20) - (64 << 10)));
    ASSERT_EQ(valor("SELECT MIN(LENGTH(C_OBSERVACOES)) FROM tbl_financeiro"), "65535");
    const std::string tabelas = "tbl_contatos, tbl_financeiro, tbl_financeiro_comp, tbl_configuracoes_relatorios";
    const std::string antes = soma(tabelas);

    // The backup on exit.
    fintaro::AdministradorWindows = true;
    fintaro::XTelaCopiaSeguranca::Mostrar();
    fintaro::XTelaCopiaSeguranca::Instancia()->USBtn_Click(0);
    ASSERT_TRUE(caixas_.empty() && mensagens_.empty()) << (mensagens_.empty() ? caixas_[0].texto : mensagens_[0].prompt);
    std::vector<fs::path> copias;
    for (const auto& e : fs::directory_iterator(pasta_ / "Backups")) copias.push_back(e.path());
    ASSERT_EQ(copias.size(), 1u);

    // No statement of it is longer, nor has more values, than a restore takes.
    {
        std::vector<archive::Membro> membros;
        ASSERT_EQ(archive::listar(copias[0], membros), archive::Ok);
        const fs::path dump = pasta_ / "dump.sql";
        ASSERT_EQ(archive::extrair(copias[0], membros[0].nome, dump), archive::Ok);
        std::ifstream in(dump, std::ios::binary);
        std::string linha_do_dump, insert;
        std::size_t paginas = 0, maior = 0;
        pelisk::dump::Statement st;
        std::string porque;
        while (std::getline(in, linha_do_dump)) {
            maior = std::max(maior, linha_do_dump.size());
            if (linha_do_dump.rfind("INSERT INTO ", 0) == 0) {
                insert = linha_do_dump;
                continue;
            }
            if (insert.empty()) continue;
            const std::string comando = insert.substr(0, insert.size() - 1) + "\n" + linha_do_dump.substr(0, linha_do_dump.size() - 1);
            insert.clear();
            EXPECT_LE(comando.size(), pelisk::dump_statement_limit);
            ASSERT_TRUE(pelisk::dump::parse(comando, st, porque)) << porque;
            EXPECT_LE(st.values.size(), pelisk::dump_values_per_statement);
            ++paginas;
        }
        EXPECT_GT(maior, std::size_t(31) << 20);  // the picture's line
        EXPECT_GE(paginas, 16u);
        fs::remove(dump);
    }

    // Other books, then the backup back through the restore window.
    ConexaoDb = vb::Ref<ado::Connection>(new ado::Connection());
    ConexaoDb->CursorLocation = ado::adUseClient;
    ConexaoDb->Open(cs);
    ConexaoDb->Execute("DELETE FROM tbl_financeiro_comp");
    ConexaoDb->Execute("UPDATE tbl_configuracoes_relatorios SET C_FOTO = NULL");
    ASSERT_NE(soma(tabelas), antes);
    resposta_caixa_ = vb::vbYes;
    vb::set_command_line("\"" + copias[0].string() + "\"");
    fintaro::FRestaurarCopiaSeguranca::Mostrar();
    auto* tela = fintaro::FRestaurarCopiaSeguranca::Instancia();
    ASSERT_TRUE(tela);
    const bool ok = tela->RestaurarDb();
    ASSERT_TRUE(ok) << (caixas_.empty() ? std::string() : caixas_.back().texto);
    EXPECT_EQ(soma(tabelas), antes);
    EXPECT_EQ(valor("SELECT COUNT(*) FROM tbl_financeiro WHERE LENGTH(C_OBSERVACOES) = 65535"), "250");
}

}  // namespace
