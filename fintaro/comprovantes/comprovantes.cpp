/*
 * Keeps receipts as rows of tbl_comprovantes, tied to an entry of tbl_financeiro, and reads,
 * lists, copies and removes them. A file on its way in passes a size check, a look at its leading
 * bytes and a clean-up of its name before one INSERT carries it whole. Functions given a
 * connection work on that link and begin no transaction; anexar_varios and remover_com_reconexao
 * use ConexaoDb instead, with a TransacaoDb inside GravarComReconexao around the same plain
 * functions. A refusal to attach or copy comes back as Portuguese text beside a zero key or an
 * empty optional.
 */
#include "fintaro/comprovantes/comprovantes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "fintaro/startup/conexao.h"
#include "fintaro/startup/gravacao.h"
#include "fintaro/startup/linha_lida.h"
#include "platform/base/file_io.h"
#include "platform/base/ini.h"
#include "platform/base/text.h"
#include "platform/base/variant.h"
#include "platform/data/command.h"
#include "platform/data/connection.h"
#include "platform/data/recordset.h"
#include "platform/system/paths.h"

namespace fintaro::comprovantes {

namespace {

// `valores` fill the ? marks by position, so the list needs one value for each mark, in the
// statement's order. `afetadas` may stay null when the caller has no use for the row count.
vb::Ref<ado::Recordset> executar(ado::Connection& db, const std::string& sql, const std::vector<vb::Variant>& valores,
                                 std::int64_t* afetadas = nullptr) {
    vb::Ref<ado::Command> cmd(new ado::Command);
    cmd->ActiveConnection(db);
    cmd->CommandText = sql;
    return cmd->Execute(afetadas, &valores);
}

// Keys and lengths pass 2^31; a double carries them exactly (below 2^53).
std::int64_t inteiro(const vb::Variant& v) { return static_cast<std::int64_t>(v.to_double()); }

}  // namespace

std::string megabytes(std::uint64_t bytes) {
    // Integer division drops the remainder, and multiplying back shows whether there was one:
    // 10485760 gives "10 MB", while 1500000 divides to 1, comes back as 1048576 and is written
    // "1500000 bytes".
    const std::uint64_t mb = bytes / (1024 * 1024);
    return mb * 1024 * 1024 == bytes ? std::to_string(mb) + " MB" : std::to_string(bytes) + " bytes";
}

std::uint64_t LimiteConfigurado() {
    const std::string t = vb::ini_read(ArquivoConfig(), "Comprovantes", "TamanhoMaximoMB", "");
    // One to four plain digits, so stoull below can neither throw nor overflow. "-3" and "2,5"
    // fall back to the default on their sign and comma.
    if (t.empty() || t.size() > 4 || !std::all_of(t.begin(), t.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
        return LimitePadrao;
    const std::uint64_t mb = std::stoull(t);
    // A receipt travels whole in one statement: past a gigabyte the server's packet refuses it.
    return mb >= 1 && mb <= 1024 ? mb * 1024 * 1024 : LimitePadrao;
}

// Compares leading signatures and nothing further, so a picture cut short still counts as its
// kind. Empty input matches none and is refused this way.
std::optional<Tipo> tipo_do_conteudo(std::string_view b) {
    if (b.size() >= 3 && b.substr(0, 3) == std::string_view("\xFF\xD8\xFF", 3)) return Tipo::Jpeg;
    if (b.size() >= 8 && b.substr(0, 8) == std::string_view("\x89PNG\r\n\x1A\n", 8)) return Tipo::Png;
    if (b.size() >= 5 && b.substr(0, 5) == "%PDF-") return Tipo::Pdf;
    return std::nullopt;
}

const char* extensao(Tipo t) {
    switch (t) {
    case Tipo::Jpeg: return ".jpg";
    case Tipo::Png: return ".png";
    case Tipo::Pdf: return ".pdf";
    }
    // Reached by a number outside the three kinds, as a cast can make; an empty text spares
    // callers a null pointer.
    return "";
}

std::string nome_seguro(std::string_view nome) {
    // Both separators count, so a Windows path is cut here too. A name ending in one, such as
    // "/etc/", leaves nothing and ends as the fallback.
    if (const auto barra = nome.find_last_of("/\\"); barra != std::string_view::npos) nome.remove_prefix(barra + 1);
    std::u32string s;
    // Filters code points, not bytes: 0x80 to 0x9F are control codes as well, and 0x2028 and
    // 0x2029 are line and paragraph separators, which could break a name over two lines.
    for (char32_t c : vb::utf8_to_u32(vb::decode_mixed_text(nome)))
        if (c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0) && c != 0x2028 && c != 0x2029) s.push_back(c);
    // 0xA0 is the no-break space, which looks like a blank but is another character.
    const auto fora = [](char32_t c) { return c == U' ' || c == U'.' || c == 0xA0; };
    while (!s.empty() && fora(s.front())) s.erase(s.begin());
    while (!s.empty() && fora(s.back())) s.pop_back();
    // Cutting the decoded text cannot split a UTF-8 sequence. The cut may expose a blank or dot at
    // the new end, hence the second trim after it, and a long name can lose its extension.
    if (s.size() > MaximoNome) s.resize(MaximoNome);
    while (!s.empty() && fora(s.back())) s.pop_back();
    return s.empty() ? std::string("comprovante") : vb::u32_to_utf8(s);
}

namespace {

// The file's bytes, up to `limite`; nothing with `erro` saying why.
std::optional<std::string> ler_arquivo(const std::filesystem::path& caminho, std::uint64_t limite, std::string& erro) {
    // Cleared so that an EFBIG left by some earlier call is not taken for this read's reason.
    errno = 0;
    std::optional<std::string> bytes = vb::read_file_bytes(caminho, limite);
    if (!bytes)
        erro = errno == EFBIG ? "O arquivo passa do tamanho permitido para um comprovante (" + megabytes(limite) + ")."
                              : "Não foi possível ler o arquivo: " + std::string(std::strerror(errno)) + ".";
    return bytes;
}

}  // namespace

Anexado anexar(ado::Connection& db, std::int32_t lancamento, const std::filesystem::path& caminho, std::uint64_t limite) {
    std::string erro;
    // The limit goes to the read itself; the size check in anexar_bytes serves bytes that did not
    // come through here.
    const std::optional<std::string> bytes = ler_arquivo(caminho, limite, erro);
    if (!bytes) return {0, erro};
    return anexar_bytes(db, lancamento, caminho.filename().string(), *bytes, limite);
}

Anexado anexar_bytes(ado::Connection& db, std::int32_t lancamento, std::string_view nome, std::string_view bytes,
                     std::uint64_t limite) {
    if (bytes.size() > limite)
        return {0, "O arquivo passa do tamanho permitido para um comprovante (" + megabytes(limite) + ")."};
    const std::optional<Tipo> tipo = tipo_do_conteudo(bytes);
    if (!tipo) return {0, "O arquivo não é uma foto JPEG ou PNG nem um PDF."};
    std::int64_t afetadas = 0;
    // The entry is looked for in the same statement: one deleted meanwhile on another PC
    // gets no receipt of nobody's.
    executar(db,
             "INSERT INTO tbl_comprovantes (C_CODFIN, C_NOME, C_TIPO, C_TAMANHO, C_DADOS, C_DATA) SELECT f.C_CODFIN, ?, ?, "
             "?, ?, NOW() FROM tbl_financeiro f WHERE f.C_CODFIN = ?",
             {vb::Variant(nome_seguro(nome)), vb::Variant(static_cast<std::int32_t>(*tipo)),
              vb::Variant(static_cast<std::int64_t>(bytes.size())),
              vb::Variant(vb::ByteArray(bytes.begin(), bytes.end())), vb::Variant(lancamento)},
             &afetadas);
    // The SELECT yields a row if the entry exists, so zero rows inserted means it is gone, without
    // the statement having failed.
    if (afetadas != 1) return {0, "O lançamento não existe mais."};
    // The server keeps this value per connection, so another PC's insert cannot change it. It must
    // be asked on the same `db`, before any other insert there.
    const vb::Variant id = db.Execute("SELECT LAST_INSERT_ID()")->Fields(0).Value();
    return {inteiro(id), {}};
}

std::int64_t anexar_varios(std::int32_t lancamento, const std::vector<std::string>& arquivos, std::uint64_t limite,
                           std::vector<Recusado>& recusados) {
    std::int64_t ultimo = 0;
    for (const std::string& arquivo : arquivos) {
        const std::filesystem::path caminho(arquivo);
        std::string erro;
        // Read once, outside the block that may be repeated, so a second try sends the same bytes
        // even if the file has changed or vanished.
        const std::optional<std::string> bytes = ler_arquivo(caminho, limite, erro);
        // A receipt is stored as an entry is: a link lost on the way is asked about with the
        // form left as it is, and "Sim" stores it once, also when only its commit's answer was
        // lost (before, the program ended at the first lost link, and a repeat would have
        // stored it twice).
        std::int64_t codigo = 0;
        // An unreadable file skips the database and reaches the end of the loop with key 0 and its
        // reason in `erro`.
        if (bytes)
            codigo = GravarComReconexao<std::int64_t>(
                         "FComprovantes", "anexar",
                         [&] {
                             TransacaoDb tx;
                             const Anexado a =
                                 anexar_bytes(*ConexaoDb, lancamento, caminho.filename().string(), *bytes, limite);
                             erro = a.erro;
                             // No row was inserted, so a refusal leaves with nothing to mark or
                             // commit.
                             if (a.codigo == 0) return std::int64_t{0};
                             // Marked before the commit: once a commit's answer is lost, it is too
                             // late to note which key was stored.
                             MarcarResultado(a.codigo);
                             tx.confirmar();
                             return a.codigo;
                         },
                         Pendente::Acao)
                         .valor();
        // A refusal does not reset `ultimo`: with three files and the last refused, the second
        // one's key is returned.
        if (codigo != 0) ultimo = codigo;
        else recusados.push_back({nome_seguro(caminho.filename().string()), erro});
    }
    return ultimo;
}

std::vector<Comprovante> listar(ado::Connection& db, std::int32_t lancamento) {
    std::vector<Comprovante> out;
    for (auto rs = executar(db,
                            "SELECT C_CODCOMP, C_CODFIN, C_NOME, C_TIPO, C_TAMANHO FROM tbl_comprovantes WHERE C_CODFIN = ? "
                            "ORDER BY C_CODCOMP",
                            {vb::Variant(lancamento)});
         !rs->EOF_(); rs->MoveNext()) {
        Comprovante c;
        c.codigo = inteiro(rs->Fields(0).Value());
        c.lancamento = rs->Fields(1).Value().to_int32();
        c.nome = rs->Fields(2).Value().to_string();
        c.tipo = static_cast<Tipo>(rs->Fields(3).Value().to_int32());
        c.tamanho = inteiro(rs->Fields(4).Value());
        out.push_back(std::move(c));
    }
    return out;
}

std::optional<std::string> conteudo(ado::Connection& db, std::int64_t codigo) {
    auto rs = executar(db, "SELECT C_DADOS FROM tbl_comprovantes WHERE C_CODCOMP = ?", {vb::Variant(codigo)});
    // A missing row gives nullopt, while a row holding no bytes gives an empty string.
    if (rs->EOF_()) return std::nullopt;
    const vb::ByteArray b = rs->Fields(0).Value().to_bytes();
    return std::string(b.begin(), b.end());
}

bool remover(ado::Connection& db, std::int64_t codigo) {
    std::int64_t afetadas = 0;
    executar(db, "DELETE FROM tbl_comprovantes WHERE C_CODCOMP = ?", {vb::Variant(codigo)}, &afetadas);
    return afetadas == 1;
}

bool remover_com_reconexao(std::int64_t codigo) {
    return GravarComReconexao<bool>(
               "FComprovantes", "remover",
               [&] {
                   TransacaoDb tx;
                   const bool removido = remover(*ConexaoDb, codigo);
                   // A `false` is marked and committed too: a receipt already gone is a valid
                   // answer here, unlike a refused attach.
                   MarcarResultado(removido);
                   tx.confirmar();
                   return removido;
               },
               Pendente::Acao)
        .valor();
}

std::optional<std::filesystem::path> copia_privada(ado::Connection& db, std::int64_t codigo, std::string& erro) {
    const std::optional<std::string> bytes = conteudo(db, codigo);
    if (!bytes) {
        erro = "O comprovante não existe mais.";
        return std::nullopt;
    }
    // Judged again from the stored bytes, not from C_TIPO, so the extension agrees with what the
    // viewer opens.
    const std::optional<Tipo> tipo = tipo_do_conteudo(*bytes);
    const auto pasta = win::private_temp_folder();
    if (!tipo || !pasta) {
        erro = !tipo ? "O comprovante guardado não é uma foto JPEG ou PNG nem um PDF."
                     : "Não foi possível criar a pasta temporária do programa.";
        return std::nullopt;
    }
    // The name is the program's own: the stored name never reaches the file system.
    std::string modelo = (*pasta / "comprovante-XXXXXX").string() + extensao(*tipo);
    // mkstemps writes the random letters over the X's inside `modelo`, which must be a writable
    // buffer, and leaves the suffix alone, 4 characters for ".png". It creates a new file and does
    // not reuse an existing one.
    const int fd = ::mkstemps(modelo.data(), static_cast<int>(std::strlen(extensao(*tipo))));
    if (fd < 0) {
        erro = "Não foi possível criar a cópia do comprovante: " + std::string(std::strerror(errno)) + ".";
        return std::nullopt;
    }
    ::fchmod(fd, 0600);
    std::size_t feito = 0;
    // write may take fewer bytes than asked, so `feito` marks where the next one starts. EINTR
    // tries again; a result of 0 counts as failure, or the loop might not end.
    while (feito < bytes->size()) {
        const ssize_t n = ::write(fd, bytes->data() + feito, bytes->size() - feito);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // The text is made before close and unlink, as either may change errno.
            erro = "Não foi possível gravar a cópia do comprovante: " + std::string(std::strerror(errno)) + ".";
            ::close(fd);
            ::unlink(modelo.c_str());
            return std::nullopt;
        }
        feito += static_cast<std::size_t>(n);
    }
    // Some file systems report a failed write at close, so the copy is not trusted until close
    // succeeds.
    if (::close(fd) != 0) {
        erro = "Não foi possível gravar a cópia do comprovante: " + std::string(std::strerror(errno)) + ".";
        ::unlink(modelo.c_str());
        return std::nullopt;
    }
    // The file stays on disk for the viewer; deleting it is left to the caller.
    return std::filesystem::path(modelo);
}

}  // namespace fintaro::comprovantes
