#include "fintaro/maintenance/FAplicarAtualizacoes.h"

#include <sodium.h>

#include <chrono>
#include <optional>
#include <map>
#include <thread>

#include "fintaro/maintenance/comum.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/esquema.h"
#include "fintaro/startup/formularios.h"
#include "fintaro/startup/mensagens.h"
#include "fintaro/startup/modGlobal.h"
#include "pelisk2012/foundation/qj.h"
#include "pelisk2012/foundation/qj_mysql.h"
#include "pelisk2012/frame/USLabel.h"
#include "pelisk2012/imagecontrols/USAnimatedImage.h"
#include "pelisk2012/smallcontrols/USProgressBar.h"
#include "platform/base/error.h"
#include "platform/base/line_reader.h"
#include "platform/base/text.h"
#include "platform/data/ado_error.h"
#include "platform/data/connection.h"
#include "platform/data/recordset.h"
#include "platform/user/user.h"
#include "platform/vb/intrinsics.h"
#include "platform/vb/runtime.h"

namespace fintaro {

using Padrao = InstanciaPadrao<FAplicarAtualizacoes>;

namespace {
std::vector<std::string>& ultimo_log() {
    static std::vector<std::string> v;
    return v;
}

// The key of a statement in the ledger: the SHA-256, in hexadecimal, of its text as the server
// reads it (como_o_servidor_le, of the line as the reader gives it: UTF-8 whatever the file's
// encoding) and of which time that text stands in the script, so the same statement saved
// again with other line ends, another encoding or other blanks has the same key.
std::string chave_do_comando(const std::string& comando, std::int32_t vez) {
    if (sodium_init() < 0) throw vb::Error(vb::ErrorNumber::InternalError, "libsodium", "FAplicarAtualizacoes");
    const std::string texto = comando + '\n' + std::to_string(vez);
    unsigned char h[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(h, reinterpret_cast<const unsigned char*>(texto.data()), texto.size());
    char hex[crypto_hash_sha256_BYTES * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, h, sizeof h);
    return hex;
}

// Whether the whole file is UTF-8 (else an older Windows-1252 one); the reader is left at the
// start.
bool script_utf8(vb::LineReader& in) {
    bool utf8 = true;
    in.set_legacy(false);
    std::string_view linha;
    while (utf8 && in.next_raw(linha))
        if (!vb::is_valid_utf8(linha)) utf8 = false;
    in.rewind();
    in.set_legacy(!utf8);
    return utf8;
}

std::string aparar(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return std::string(s.substr(b, e - b));
}

bool letra_ou_digito(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool branco(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// Characters that make one word with their neighbours (names, numbers, "@var", "t.col").
bool de_palavra(unsigned char c) {
    return letra_ou_digito(static_cast<char>(c)) || c == '_' || c == '$' || c == '@' || c == '.' || c >= 0x80;
}

// The statement as the server reads it, for the ledger: an editor that re-indents the script,
// puts a tab for a blank or a blank before ";", or writes the keywords in lower case changes
// nothing the server sees, and must not make an applied statement run again. Outside quotes
// every run of blanks goes where it cannot join or part two tokens, comments go (save those the
// server runs, "/*!...*/"), and letters are upper case; quoted text stays byte for byte. Names
// are upper case too: those the server tells by letter case (tables) the program has in one
// case only, so a name in the other case names nothing.
std::string como_o_servidor_le(std::string_view s) {
    enum class Tipo { Nenhum, Palavra, Aspas, Sinal };
    std::string out;
    Tipo anterior = Tipo::Nenhum;
    char ultimo = 0;
    bool separado = false;
    auto por = [&](Tipo tipo, std::string_view texto) {
        // A blank matters between two words or quoted texts ("x '41'" is not "x'41'") and
        // between two signs that could make one ("< =" is not "<="), save brackets, commas and ";".
        if (separado && anterior != Tipo::Nenhum && (tipo == Tipo::Sinal) == (anterior == Tipo::Sinal)) {
            const std::string_view soltos = "(),;";
            if (tipo != Tipo::Sinal || (soltos.find(ultimo) == soltos.npos && soltos.find(texto[0]) == soltos.npos))
                out += ' ';
        }
        out += texto;
        anterior = tipo;
        ultimo = texto.back();
        separado = false;
    };
    std::size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (branco(c)) {
            separado = true;
            ++i;
        } else if (c == '#' || (c == '-' && i + 1 < s.size() && s[i + 1] == '-' &&
                                (i + 2 == s.size() || branco(s[i + 2]) || static_cast<unsigned char>(s[i + 2]) < 0x20))) {
            break;  // a comment to the end of the line
        } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
            std::size_t fim = s.find("*/", i + 2);
            fim = fim == std::string_view::npos ? s.size() : fim + 2;
            const std::string_view corpo = s.substr(i, fim - i);
            if (corpo.starts_with("/*!") || corpo.starts_with("/*M!"))
                por(Tipo::Palavra, corpo);
            else
                separado = true;
            i = fim;
        } else if (c == '\'' || c == '"' || c == '`') {
            std::size_t j = i + 1;
            while (j < s.size()) {
                if (s[j] == '\\' && c != '`' && j + 1 < s.size()) {
                    j += 2;
                } else if (s[j] == c) {
                    if (j + 1 < s.size() && s[j + 1] == c) {
                        j += 2;
                    } else {
                        ++j;
                        break;
                    }
                } else {
                    ++j;
                }
            }
            por(Tipo::Aspas, s.substr(i, j - i));
            i = j;
        } else if (de_palavra(static_cast<unsigned char>(c))) {
            std::size_t j = i;
            while (j < s.size() && de_palavra(static_cast<unsigned char>(s[j]))) ++j;
            por(Tipo::Palavra, vb::ascii_upper(std::string(s.substr(i, j - i))));
            i = j;
        } else {
            por(Tipo::Sinal, s.substr(i, 1));
            ++i;
        }
    }
    return out;
}

// The server's own words, without the driver's bracketed prefix.
std::string palavras_do_servidor(const std::string& descricao) {
    std::size_t fim = descricao.rfind(']');
    return fim == std::string::npos ? descricao : descricao.substr(fim + 1);
}

}  // namespace

void CriarRegistroAtualizacoes(ado::Connection& db) {
    db.Execute(std::string("CREATE TABLE IF NOT EXISTS ") + TabelaAtualizacoesAplicadas +
               " (C_SCRIPT CHAR(64) NOT NULL, C_LINHA INT NOT NULL, C_COMANDO LONGTEXT NOT NULL,"
               " C_APLICADO_EM DATETIME NOT NULL, PRIMARY KEY (C_SCRIPT, C_LINHA))"
               " ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci");
    // A ledger made with a TEXT column could not record a statement of more than 64 KB, so
    // such a statement was refused at every start though the server had taken it.
    auto tipo = db.Execute(std::string("SELECT DATA_TYPE FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE()"
                                       " AND TABLE_NAME = '") +
                           TabelaAtualizacoesAplicadas + "' AND COLUMN_NAME = 'C_COMANDO'");
    if (!tipo->EOF_() && vb::ascii_lower(tipo->Fields(0).Value().to_string()) != "longtext")
        db.Execute(std::string("ALTER TABLE ") + TabelaAtualizacoesAplicadas + " MODIFY C_COMANDO LONGTEXT NOT NULL");
}

ResultadoScript AplicarScriptAtualizacao(const std::string& arquivo, ado::Connection& db,
                                         const std::function<void(std::int32_t)>& progresso,
                                         const std::function<void(std::int32_t)>& aplicado) {
    ResultadoScript r;
    std::optional<vb::LineReader> aberto;
    try {
        aberto.emplace(arquivo);
    } catch (const vb::Error& e) {
        if (e.number() == static_cast<int>(vb::ErrorNumber::FileNotFound))
            throw vb::Error(e.number(), "Arquivo não encontrado: " + arquivo);
        throw;
    }
    vb::LineReader& in = *aberto;
    script_utf8(in);
    CriarRegistroAtualizacoes(db);
    // What ran already, by each statement's own text as the server reads it and not by the file
    // it came in: the k-th time a text stands in the script it runs when fewer than k of it are
    // in the ledger. Rows of earlier versions (keyed by the file's checksum and the line, or by
    // the text as it was typed) count by their text read the same way.
    std::map<std::string, std::int32_t> feitos;
    for (auto rs = db.Execute(std::string("SELECT C_COMANDO FROM ") + TabelaAtualizacoesAplicadas); !rs->EOF_();
         rs->MoveNext())
        ++feitos[como_o_servidor_le(rs->Fields(0).Value().to_string())];
    std::map<std::string, std::int32_t> vistos;
    bool marcada = false;
    std::string linha;
    for (std::int32_t numero = 1; in.next(linha); ++numero) {
        if (progresso && in.length() > 0)
            progresso(static_cast<std::int32_t>(static_cast<double>(in.offset()) * 100.0 /
                                                static_cast<double>(in.length())));
        const std::string comando = aparar(linha);
        if (comando.empty() || !letra_ou_digito(comando[0])) continue;
        ++r.total;
        const std::string lido = como_o_servidor_le(comando);
        const std::int32_t vez = ++vistos[lido];
        auto feito = feitos.find(lido);
        if (feito != feitos.end() && feito->second >= vez) {
            ++r.anteriores;
            continue;
        }
        if (!marcada) {
            // Before the first statement that may change rows where no trigger sees it: a
            // server that dies before the rebuild below leaves it to the next start.
            marcada = true;
            try {
                MarcarSaldosParaRefazer(db);
            } catch (const vb::Error&) {
                // Books without kept balances (or a server lost, which the statement tells).
            }
        }
        try {
            db.BeginTrans();
            db.Execute(comando);
            db.Execute(std::string("INSERT INTO ") + TabelaAtualizacoesAplicadas +
                       " (C_SCRIPT, C_LINHA, C_COMANDO, C_APLICADO_EM) VALUES ('" + chave_do_comando(lido, vez) +
                       "', " + std::to_string(numero) + ", '" + db.escape(comando) + "', NOW())");
            db.CommitTrans();
        } catch (const vb::Error& e) {
            try {
                db.RollbackTrans();
            } catch (const vb::Error&) {
            }
            // A lost server is no refused statement: nothing after it can run.
            if (ado::server_lost(e)) throw;
            r.recusados.push_back({numero, comando, palavras_do_servidor(e.description())});
            continue;
        }
        ++r.aplicados;
        if (aplicado) aplicado(numero);
    }
    // A script may change rows where no trigger sees it (TRUNCATE, a table made again): the
    // kept balances are made again from the full sum after any statement ran.
    if (r.aplicados > 0) GarantirSaldos(db, true);
    if (progresso) progresso(100);
    return r;
}

FAplicarAtualizacoes::FAplicarAtualizacoes() {
    Name("FAplicarAtualizacoes");
    form_file(ArquivoFormulario("FAplicarAtualizacoes"));
}

FAplicarAtualizacoes::~FAplicarAtualizacoes() = default;

const std::vector<std::string>& FAplicarAtualizacoes::UltimoLog() { return ultimo_log(); }

std::function<void(FAplicarAtualizacoes&)>& FAplicarAtualizacoes::AoMostrarMensagem() {
    static std::function<void(FAplicarAtualizacoes&)> f;
    return f;
}

void FAplicarAtualizacoes::Mostrar() {
    com::Ref<FAplicarAtualizacoes> f(&Padrao::obter());
    f->Show(1);
}

void FAplicarAtualizacoes::Form_Load() { ultimo_log().clear(); }

void FAplicarAtualizacoes::Form_QueryUnload(int& Cancel, int UnloadMode) {
    (void)UnloadMode;
    if (executando_) Cancel = 1;
}

void FAplicarAtualizacoes::Form_Unload(int& Cancel) {
    (void)Cancel;
    conexoes_.clear();
    mySql_ = nullptr;
    Padrao::soltar(this);
}

void FAplicarAtualizacoes::Aguardar() {
    for (int i = 0; i < 101; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        vb::DoEvents();
    }
}

void FAplicarAtualizacoes::MostrarMensagem(const std::string& texto) {
    log_.push_back(texto);
    ultimo_log().push_back(texto);
    if (AoMostrarMensagem()) AoMostrarMensagem()(*this);
    auto* l = dynamic_cast<pelisk::USLabel*>(controls().find("lblLog"));
    if (!l) return;
    win::LockWindowUpdate(hWnd());
    l->Caption(texto);
    win::LockWindowUpdate(win::HWND{});
}

void FAplicarAtualizacoes::negrito(int indice, bool sim) {
    if (auto* l = dynamic_cast<vb::Label*>(controls().find("lblInfo", indice))) {
        if (auto f = l->Font()) {
            f->Bold(sim);
            l->Font(f);
        }
    }
}

void FAplicarAtualizacoes::Form_Activate() {
    if (iniciado_) return;
    iniciado_ = true;
    com::Ref<FAplicarAtualizacoes> manter(this);
    executando_ = true;
    try {
        executar();
    } catch (const vb::Error& e) {
        // The run stops here; the script stays for the next start, and the user is told.
        try {
            MsgBoxEx("<b>Atenção</b>: Finalizado com erros.<br><br>" + e.description(), vb::vbExclamation);
        } catch (const vb::Error&) {
        }
    }
    executando_ = false;
    mySql_ = nullptr;
    Unload();
}

void FAplicarAtualizacoes::executar() {
    mySql_ = com::make_ref<pelisk::QJ_MYSQL>();
    com::Ref<pelisk::QJ_MYSQL> mysql = mySql_;
    conexoes_.emplace_back(mysql->Status.connect([this](const std::string& m) { MostrarMensagem(m); }));
    auto barra = [&](int i) { return dynamic_cast<pelisk::USProgressBar*>(controls().find("PB", i)); };
    auto progresso = [&](int i) {
        auto* b = barra(i);
        return b ? com::Ref<com::Object>(b) : com::Ref<com::Object>();
    };
    const std::string aguarde = "As atualizações estão sendo aplicadas, por favor aguarde...";
    Aguardar();

    if (auto* b = barra(0)) b->Value(100);
    negrito(0, false);
    negrito(1, true);
    MostrarMensagem(aguarde);
    Aguardar();

    std::string script = PastaProgramaManutencao() + "/Sql/update.sql";
    if (!ConexaoDb) throw vb::Error(ErroSemConexao, "Não há conexão com a base de dados.", Name());
    MostrarMensagem("Atualizando base de dados...");
    if (auto* b = barra(1)) b->Max(100);
    ResultadoScript resultado = AplicarScriptAtualizacao(script, *ConexaoDb, [&](std::int32_t feito) {
        if (auto* b = barra(1)) b->Value(feito);
        vb::DoEvents();
    });
    negrito(1, false);
    negrito(2, true);
    MostrarMensagem(aguarde);
    Aguardar();

    mysql->AlterTablesEngine(*ConexaoDb, pelisk::MYSQL_TABLE_ENGINE::INNODB, progresso(2));
    negrito(2, false);
    negrito(3, true);
    MostrarMensagem(aguarde);
    Aguardar();

    mysql->Flush(*ConexaoDb, pelisk::MYSQL_FLUSH::FLUSH_HOSTS);
    mysql->Flush(*ConexaoDb, pelisk::MYSQL_FLUSH::FLUSH_LOGS);
    mysql->Flush(*ConexaoDb, pelisk::MYSQL_FLUSH::FLUSH_TABLES);
    mysql->Flush(*ConexaoDb, pelisk::MYSQL_FLUSH::FLUSH_QUERY_CACHE);
    mysql->OptimizeTables(*ConexaoDb, progresso(3));
    if (auto* b = barra(4)) b->Value(100);
    negrito(3, false);
    negrito(4, true);
    MostrarMensagem("Finalizando o assistente...");
    Aguardar();

    if (auto* a = dynamic_cast<pelisk::USAnimatedImage*>(controls().find("USAnimatedImage1"))) a->Action(0);

    bool falhou = false;
    for (int i = 0; i <= 4; ++i)
        if (auto* b = barra(i); !b || b->Value() == 0) falhou = true;
    // A script with a refused statement is not done: it stays, and the next start runs only
    // what is not recorded as applied.
    if (falhou || !resultado.recusados.empty()) {
        std::string texto = "<b>Atenção</b>: Finalizado com erros.";
        if (!resultado.recusados.empty()) {
            texto += "<br><br>" + std::to_string(resultado.recusados.size()) + " de " +
                     std::to_string(resultado.total) + " comando(s) da atualização falharam:";
            constexpr std::size_t mostrados = 10;
            for (std::size_t i = 0; i < resultado.recusados.size() && i < mostrados; ++i) {
                const ComandoRecusado& c = resultado.recusados[i];
                std::string comando = c.comando.size() > 120 ? c.comando.substr(0, 117) + "..." : c.comando;
                texto += "<br>Linha " + std::to_string(c.linha) + ": " + comando + " (" + c.erro + ")";
            }
            if (resultado.recusados.size() > mostrados)
                texto += "<br>e mais " + std::to_string(resultado.recusados.size() - mostrados) + ".";
            texto += "<br><br>O arquivo de atualização foi mantido: na próxima inicialização serão aplicados "
                     "somente os comandos que ainda não foram aplicados.";
        }
        MsgBoxEx(texto, vb::vbExclamation);
    } else {
        MostrarMensagem("Finalizado...");
        Qj().QJ_ApagarArquivo(script);
    }
}

}  // namespace fintaro
