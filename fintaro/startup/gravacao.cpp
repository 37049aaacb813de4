#include "fintaro/startup/gravacao.h"

#include <cstdint>
#include <thread>

#include "fintaro/startup/conexao.h"
#include "fintaro/startup/modGlobal.h"
#include "fintaro/startup/livros_compartilhados.h"
#include "fintaro/startup/modErros.h"
#include "platform/base/vbstring.h"
#include "platform/data/ado_error.h"
#include "platform/data/command.h"
#include "platform/data/connection.h"
#include "platform/data/recordset.h"

namespace fintaro {

namespace {

// This run of the program among all that save on the server: its mark's row and its lock.
const std::string& sessao() {
    static const std::string s = MarcaAleatoria();
    return s;
}

std::string trava() { return "fintaro_gravacao_" + sessao(); }

std::int64_t numero_ = 0;    // the saves of this run so far
std::int64_t em_curso_ = 0;  // the save inside GravarComReconexao; 0 outside

vb::Ref<ado::Recordset> executar(const std::string& sql, const std::vector<vb::Variant>& valores) {
    ExigirConexao("Fintaro");
    vb::Ref<ado::Command> cmd(new ado::Command);
    cmd->ActiveConnection(*ConexaoDb);
    cmd->CommandText = sql;
    return cmd->Execute(nullptr, &valores);
}

std::int64_t numero_de(ado::Recordset& rs) {
    if (rs.EOF_()) return 0;
    vb::Variant v = rs.Fields(std::size_t{0}).Value();
    return v.is_null() ? 0 : static_cast<std::int64_t>(v.to_double());
}

// The run's lock taken on the link now in use. A link of this run that the server still
// holds (one that broke on this side only) is ended first, and the lock waited for until the
// server let that link go with its transaction, committed or rolled back for good.
void tomar_trava() {
    const std::string nome = trava();
    auto rs = executar("SELECT GET_LOCK(?, 0)", {vb::Variant(nome)});
    if (numero_de(*rs) == 1) return;
    auto dono = executar("SELECT IS_USED_LOCK(?), CONNECTION_ID()", {vb::Variant(nome)});
    if (!dono->EOF_() && !dono->Fields(std::size_t{0}).Value().is_null()) {
        const std::int64_t antigo = numero_de(*dono);
        const std::int64_t meu = static_cast<std::int64_t>(dono->Fields(std::size_t{1}).Value().to_double());
        if (antigo != meu) {
            try {
                ConexaoDb->Execute("KILL CONNECTION " + std::to_string(antigo));
            } catch (const vb::Error& e) {
                // Gone already (1094), the race is won by its own ending.
                if (ErroDeConexao(e)) throw;
            }
        }
    }
    rs = executar("SELECT GET_LOCK(?, 30)", {vb::Variant(nome)});
    if (numero_de(*rs) != 1)
        throw ado::DatabaseError(static_cast<int>(ado::ErrorValue::ProviderFailure),
                                 "Lost connection to MySQL server: the earlier link still holds the save", 2013, "08S01");
}

// Books whose table of marks could not be made: the save goes on without its mark (a failed
// statement leaves the transaction open).
bool sem_tabela(const vb::Error& e) {
    auto* db = dynamic_cast<const ado::DatabaseError*>(&e);
    return db && db->native_error() == 1146;
}

// The save `numero` as the server has it: what its mark recorded when it was committed.
std::optional<std::string> gravada(std::int64_t numero) {
    vb::Ref<ado::Recordset> rs;
    try {
        rs = executar("SELECT C_GRAVACAO, C_RESULTADO FROM tbl_marcas_gravacao WHERE C_SESSAO=?",
                       {vb::Variant(sessao())});
    } catch (const vb::Error& e) {
        if (sem_tabela(e)) return std::nullopt;
        throw;
    }
    if (rs->EOF_() || numero_de(*rs) != numero) return std::nullopt;
    vb::Variant r = rs->Fields(std::size_t{1}).Value();
    return r.is_null() ? std::string() : r.to_string();
}

int silencio_ = 0;  // LeituraSilenciosa's alive
int gravando_ = 0;  // GravarComReconexao's running (the reads of a save are its own)

std::shared_ptr<const vb::Error> copia(const vb::Error& e) {
    if (auto* db = dynamic_cast<const ado::DatabaseError*>(&e)) return std::make_shared<ado::DatabaseError>(*db);
    return std::make_shared<vb::Error>(e);
}

// The thread of the windows, where a question can be put to the person.
std::thread::id linha_das_janelas_;

bool leitura_perdida(const vb::Error& e) {
    if (silencio_ > 0 || gravando_ > 0 || !FinalizarSemPerguntar.empty()) return false;
    // Work of another thread raises as before: no window of it can ask.
    if (std::this_thread::get_id() != linha_das_janelas_) return false;
    if (!PerguntarReconexao("Fintaro", "Leitura", e, Pendente::Leitura)) return false;
    // The program's own server, stopped meanwhile, is started again before the new link.
    PartirServidorLocal();
    return true;
}

}  // namespace

bool Reconectar(std::shared_ptr<const vb::Error>* falha) {
    if (falha) falha->reset();
    UltimaFalhaConexao.reset();
    bool feito = false;
    try {
        feito = ReconectarDb ? ReconectarDb() : ConectarDb(false);
    } catch (const vb::Error& e) {
        if (falha) *falha = copia(e);
        return false;
    }
    if (!feito && falha) *falha = UltimaFalhaConexao;
    return feito;
}

void InstalarLeiturasComReconexao() {
    if (ado::lost_read_handler()) return;
    linha_das_janelas_ = std::this_thread::get_id();
    ado::set_lost_read_handler(leitura_perdida);
}

LeituraSilenciosa::LeituraSilenciosa() { ++silencio_; }
LeituraSilenciosa::~LeituraSilenciosa() { --silencio_; }

bool ErroDeConexao(const vb::Error& erro) {
    if (ado::server_lost(erro)) return true;
    if (auto* db = dynamic_cast<const ado::DatabaseError*>(&erro)) {
        // Server shutdown in progress; the link killed on the server; the account refused when
        // the link was made again (ended by the server's administrator): the person is asked,
        // told why, and what is typed stays.
        if (db->native_error() == 1053 || db->native_error() == 1927 || ado::account_refused(db->native_error()))
            return true;
    }
    if (erro.number() == ErroSemConexao) return true;
    return ClassificarErro(erro.number(), erro.description()) == ClasseErro::ConexaoPerdida;
}

void MarcarGravacao(const std::string& resultado) {
    if (em_curso_ == 0) return;
    // The link that commits holds the run's lock: a repeat waits for this very link to go.
    tomar_trava();
    try {
        executar("INSERT INTO tbl_marcas_gravacao (C_SESSAO, C_GRAVACAO, C_RESULTADO, C_DATA) VALUES (?, ?, ?, NOW()) "
                 "ON DUPLICATE KEY UPDATE C_GRAVACAO=VALUES(C_GRAVACAO), C_RESULTADO=VALUES(C_RESULTADO), "
                 "C_DATA=VALUES(C_DATA)",
                 {vb::Variant(sessao()), vb::Variant(static_cast<double>(em_curso_)), vb::Variant(resultado)});
    } catch (const vb::Error& e) {
        if (!sem_tabela(e)) throw;
    }
}

std::optional<std::string> GravarComReconexao(std::string_view objeto, std::string_view procedimento,
                                              const std::function<void()>& gravar, Pendente pendente) {
    const std::int64_t numero = ++numero_;
    ++gravando_;
    struct Fim {
        ~Fim() {
            em_curso_ = 0;
            --gravando_;
        }
    } fim;
    // True once a run may have reached the server's commit: from then on the mark decides.
    bool enviada = false;
    for (;;) {
        try {
            if (enviada) {
                tomar_trava();
                if (auto r = gravada(numero)) return r;
            }
            em_curso_ = numero;
            enviada = true;
            gravar();
            em_curso_ = 0;
            return std::nullopt;
        } catch (const vb::Error& e) {
            em_curso_ = 0;
            if (!ErroDeConexao(e)) throw;
            // Asked until the link is back or the person ends the program (which does not
            // return here); a new link that fails says why in the next question.
            std::shared_ptr<const vb::Error> falha;
            for (;;) {
                if (!PerguntarReconexao(objeto, procedimento, falha ? *falha : e, pendente)) throw;
                if (Reconectar(&falha)) break;
            }
        }
    }
}

}  // namespace fintaro
