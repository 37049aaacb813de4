#pragma once
// FAplicarAtualizacoes: applies "Sql/update.sql" on the open connection in five steps on
// its first activation and closes itself. The script is deleted after a run in which every
// step completed and every statement of the script is applied; when a statement fails the
// user is told which, and the script stays for the next start.
//
// Each statement runs at most once: an applied statement is recorded in the table
// tbl_atualizacoes_aplicadas under its own text as the server reads it (the SHA-256 of the line
// with its blanks outside quotes folded, its comments gone and its letters outside quotes in
// upper case, and of which time that text stands in the script; the line is kept beside it),
// so a run that failed or was cut short goes on at the next start with what did not run, and
// the same script saved again (other line ends, another encoding, other lines around it, tabs
// or blanks elsewhere, keywords in lower case) runs none of its applied statements a second
// time. Ledgers of earlier versions are read the same way.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/com/event.h"
#include "platform/vb/form.h"

namespace ado {
class Connection;
}
namespace pelisk {
class QJ_MYSQL;
}

namespace fintaro {

// A statement of the script the server refused: its line (from 1), its text, the server's words.
struct ComandoRecusado {
    std::int32_t linha = 0;
    std::string comando;
    std::string erro;
};

struct ResultadoScript {
    std::int32_t total = 0;       // statements in the script
    std::int32_t aplicados = 0;   // applied by this run
    std::int32_t anteriores = 0;  // applied by an earlier run, skipped
    std::vector<ComandoRecusado> recusados;
};

// The ledger of applied statements (made by AplicarScriptAtualizacao when absent).
inline constexpr const char* TabelaAtualizacoesAplicadas = "tbl_atualizacoes_aplicadas";
// Makes the ledger where it is missing (and widens an old one).
void CriarRegistroAtualizacoes(ado::Connection& db);

// Applies the script on `db`, one statement per line (a line that is empty or does not start
// with a letter or digit is no statement), each statement not yet recorded for this script.
// A statement and its record are committed together, so a run killed at any point leaves
// each statement either applied and recorded or neither; a statement that changes the
// structure commits by itself, and is recorded right after. A refused statement does not
// stop the run. `progresso` hears the share of the script done (0 to 100); `aplicado` the line
// of each statement once it is recorded. A lost server, or a script that cannot be read,
// raises vb::Error: what was recorded stays recorded.
ResultadoScript AplicarScriptAtualizacao(const std::string& arquivo, ado::Connection& db,
                                         const std::function<void(std::int32_t)>& progresso = {},
                                         const std::function<void(std::int32_t)>& aplicado = {});

class FAplicarAtualizacoes : public vb::Form {
public:
    FAplicarAtualizacoes();
    ~FAplicarAtualizacoes() override;

    // Shown modally; returns when it has unloaded itself.
    static void Mostrar();

    void Form_Load() override;
    void Form_Activate() override;
    // The run cannot be stopped: closing the window while it runs is refused, so no step is
    // left half-done behind a window that is gone.
    void Form_QueryUnload(int& Cancel, int UnloadMode) override;
    void Form_Unload(int& Cancel) override;

    // The texts lblLog showed, in order (tests).
    const std::vector<std::string>& Log() const { return log_; }
    static const std::vector<std::string>& UltimoLog();
    // Called with each message the window shows (tests).
    static std::function<void(FAplicarAtualizacoes&)>& AoMostrarMensagem();

private:
    void Aguardar();
    void MostrarMensagem(const std::string& texto);
    void executar();
    void negrito(int indice, bool sim);

    bool iniciado_ = false;
    bool executando_ = false;
    com::Ref<pelisk::QJ_MYSQL> mySql_;
    std::vector<com::ScopedConnection> conexoes_;
    std::vector<std::string> log_;
};

}  // namespace fintaro
