#pragma once
// FRestaurarCopiaSeguranca: puts a backup archive back into the database. The archive's
// member is unpacked into a folder of its own (mkdtemp) under a bare name. A staging database
// gets the program's own structure script; the backup's rows are read by the program (the
// whole file checked first: complete, unchanged, only what the program's backup writes, on the
// program's tables) and inserted with bound values - nothing of the file reaches the server as
// SQL. Rows of a file of the first versions that break the program's rules are set right there
// (and told at the end), the schema version is checked, and then the staging tables are swapped
// in for the current ones with one RENAME TABLE; a refusal, a failure or a cancel before the swap
// leaves the database as it was. Then the engine conversion, the flush and the optimisation run. The
// only window of its run: unloading it ends the program.

#include <functional>
#include <string>
#include <vector>

#include "platform/com/event.h"
#include "platform/vb/form.h"

namespace pelisk {
class QJ_MYSQL;
}

namespace fintaro {

// Which backups hold a table's section.
enum class SecaoDaCopia {
    Livros,     // every backup the program ever wrote, those of the first versions too
    Sempre,     // every backup that names its format (those of the first versions may lack it)
    Posterior,  // added in a later version: the backups of every version before lack it, and
                // restore it empty
};

struct TabelaDaCopia {
    const char* nome;
    SecaoDaCopia secao;
};

// Every table a backup of the program writes, and which backups hold its section: a backup
// without the section of a table they must hold was cut, and is refused. A table added to the
// structure goes at the end of the list, one line, as Posterior. A test holds the list against
// the structure script (a table there missing here would be restored empty from every backup
// without a word).
inline constexpr TabelaDaCopia TabelasDaCopia[] = {
    {"tbl_contas", SecaoDaCopia::Livros},
    {"tbl_contatos", SecaoDaCopia::Livros},
    {"tbl_financeiro", SecaoDaCopia::Livros},
    {"tbl_financeiro_comp", SecaoDaCopia::Livros},
    {"tbl_bancos", SecaoDaCopia::Sempre},
    {"tbl_categorias", SecaoDaCopia::Sempre},
    {"tbl_tipos_contas", SecaoDaCopia::Sempre},
    {"tbl_usuarios", SecaoDaCopia::Sempre},
    {"tbl_configuracoes_relatorios", SecaoDaCopia::Sempre},
    {"tbl_versao", SecaoDaCopia::Sempre},
    {"tbl_atualizacoes_aplicadas", SecaoDaCopia::Posterior},
    {"tbl_saldos_contas", SecaoDaCopia::Posterior},
    {"tbl_recorrencias", SecaoDaCopia::Posterior},
    {"tbl_recorrencias_ocorrencias", SecaoDaCopia::Posterior},
    {"tbl_feriados", SecaoDaCopia::Posterior},
    {"tbl_marcas_gravacao", SecaoDaCopia::Posterior},
    {"tbl_restauracao", SecaoDaCopia::Posterior},
    {"tbl_importacao_lotes", SecaoDaCopia::Posterior},
    {"tbl_importacao_chaves", SecaoDaCopia::Posterior},
    {"tbl_importacao_regras", SecaoDaCopia::Posterior},
    {"tbl_importacao_mapeamentos", SecaoDaCopia::Posterior},
    {"tbl_alteracoes", SecaoDaCopia::Posterior},
    {"tbl_importacao_layouts", SecaoDaCopia::Posterior},
    {"tbl_orcamento", SecaoDaCopia::Posterior},
    {"tbl_orcamento_realizado", SecaoDaCopia::Posterior},
    {"tbl_importacao_ajustes", SecaoDaCopia::Posterior},
    {"tbl_importacao_contas", SecaoDaCopia::Posterior},
    {"tbl_recorrencias_excecoes", SecaoDaCopia::Posterior},
    {"tbl_cartoes", SecaoDaCopia::Posterior},
    {"tbl_cartoes_faturas", SecaoDaCopia::Posterior},
    {"tbl_cartoes_compras", SecaoDaCopia::Posterior},
    {"tbl_cartoes_linhas", SecaoDaCopia::Posterior},
    {"tbl_cartoes_pagamentos", SecaoDaCopia::Posterior},
    {"tbl_importacao_titulares", SecaoDaCopia::Posterior},
    {"tbl_financeiro_partes", SecaoDaCopia::Posterior},
    {"tbl_lixeira", SecaoDaCopia::Posterior},
    {"tbl_lixeira_linhas", SecaoDaCopia::Posterior},
    {"tbl_financeiro_historico", SecaoDaCopia::Posterior},
    {"tbl_importacao_criados", SecaoDaCopia::Posterior},
    {"tbl_comprovantes", SecaoDaCopia::Posterior},
    {"tbl_recorrencias_partes", SecaoDaCopia::Posterior},
    {"tbl_importacao_regras_partes", SecaoDaCopia::Posterior},
    {"tbl_etiquetas", SecaoDaCopia::Posterior},
    {"tbl_financeiro_etiquetas", SecaoDaCopia::Posterior},
    {"tbl_financeiro_partes_etiquetas", SecaoDaCopia::Posterior},
    {"tbl_recorrencias_etiquetas", SecaoDaCopia::Posterior},
};

// The tables and views a restore takes: those the structure script makes, and the record of
// the update scripts applied.
std::vector<std::string> ObjetosDoPrograma();

class FRestaurarCopiaSeguranca : public vb::Form {
public:
    FRestaurarCopiaSeguranca();
    ~FRestaurarCopiaSeguranca() override;

    static void Mostrar();
    static FRestaurarCopiaSeguranca* Instancia();
    bool Carregado() const { return carregado_; }

    void Form_Load() override;
    void Form_Activate() override;
    void Form_Unload(int& Cancel) override;

    void USBtn_Click(int Index);
    bool RestaurarDb();
    void BloquearBotoes(bool Bloquear);
    // Stops the restore under way ("&Encerrar" reads "&Cancelar" while it runs); nothing
    // changes.
    void Cancelar();

    // The database steps' object while a restore runs (tests act on its events).
    pelisk::QJ_MYSQL* mySql() const { return mySql_.get(); }
    // The texts of the log, in order (tests).
    const std::vector<std::string>& Log() const { return log_; }
    // The log of the last restore, also after the window unloaded.
    static const std::vector<std::string>& UltimoLog();
    // Runs after each line of the log shows (tests act while the restore runs).
    static std::function<void(FRestaurarCopiaSeguranca&)>& AoRegistrar();
    // Runs the moment the swap is done, before the structure is made on the restored tables
    // (tests stop the server there).
    static std::function<void()>& AposTroca();
    // While the restore runs the window stays: closing it would end the program half-way.
    void Form_QueryUnload(int& Cancel, int UnloadMode) override;

private:
    struct Passos;  // the steps of RestaurarDb
    bool restaurando_ = false;
    bool cancelado_ = false;
    bool sem_volta_ = false;  // the swap began: too late to cancel
    bool encerrar_ = false;  // the session ended while the restore ran
    void detalhes(const std::string& caminho);
    void log(const std::string& texto);

    bool carregado_ = false;
    com::Ref<pelisk::QJ_MYSQL> mySql_;
    std::vector<com::ScopedConnection> conexoes_;
    std::vector<std::string> log_;
};

// What a restore cut short left behind (killed, or the machine stopped): its unpacked copy in
// the temporary folder and its staging databases. Run at every start once connected.
void LimparRestauracaoInterrompida();

}  // namespace fintaro
