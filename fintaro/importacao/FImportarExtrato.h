#pragma once
// FImportarExtrato: a bank statement (OFX or the banks' CSV) into one of the accounts. The file
// is read whole or refused whole; its lines are shown in a review grid with what saving will do
// with each (new entry, payment, transfer, already imported, ignored), changeable line by line
// in the fields under the grid; the save writes the whole batch at once and shows the account's
// balance beside the statement's. A batch of the account can be undone.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fintaro/extrato/extrato.h"
#include "fintaro/formularios/alteracoes.h"
#include "fintaro/importacao/importacao.h"
#include "fintaro/startup/altura.h"
#include "platform/com/event.h"
#include "platform/vb/form.h"

namespace pelisk {
class USButton;
class USCheckBox;
class USComboBox;
class USFlexGrid;
class USTextBoxEx;
}  // namespace pelisk
namespace vb {
class Label;
}

namespace fintaro {

// The columns of a grid of the import's screens fitted to it once its rows are in: the column
// of row numbers widens with the first rows, and what fitted the empty grid would then run past
// its right edge.
void ColunasDasLinhas(pelisk::USFlexGrid& grid);

class FImportarExtrato final : public ComAlteracoes<vb::Form> {
public:
    FImportarExtrato();
    ~FImportarExtrato() override;

    static FImportarExtrato& Obter();
    static FImportarExtrato* Instancia();
    // Shows the form modeless, owned by `dono`; with a file, reads it at once (a drop on the
    // main window).
    static void Mostrar(vb::Form* dono, const std::string& arquivo = {});
    // Files the import takes by their name (.ofx, .csv, any case).
    static bool ArquivoDeExtrato(const std::string& caminho);

    bool Carregado() const { return carregado_; }
    // Reads the file and shows its lines for review; false (and the reader's message shown)
    // when it was refused.
    bool AbrirArquivo(const std::string& caminho);
    void USBtn_Click(int Index);

    const importacao::Revisao& Revisao() const { return revisao_; }
    std::int64_t UltimoLote() const { return ultimo_lote_; }
    const std::optional<importacao::Conciliacao>& Conciliacao() const { return conciliacao_; }

    void Form_Load() override;
    void Form_Activate() override;
    void Form_KeyDown(std::int16_t& KeyCode, std::int16_t Shift) override;
    void Form_Unload(int& Cancel) override;
    void Form_Resize() override;
    // The person's choices in the review of a statement whose lines are not imported yet.
    bool TemAlteracoes() const override;
    // The import of the reviewed lines, without its confirmation and its closing message.
    bool SalvarAlteracoes() override;

    // The texts of the grid's cells and of the reconciliation.
    static std::string TextoAcao(const importacao::LinhaRevisao& linha);
    static std::string TextoMoeda(vb::Currency valor);  // "1.234,56", "-0,05"

    // Tests: the column mapping of an unknown CSV, answered in place of its form (nothing:
    // cancelled); and the batch to undo, answered in place of the list of batches (0: none).
    static inline std::function<std::optional<extrato::Mapeamento>(const std::string& bytes,
                                                                    const std::optional<extrato::Mapeamento>& atual)>
        PedirMapeamentoHook;
    static inline std::function<std::int64_t(const std::vector<importacao::Lote>&)> EscolherLoteHook;

private:
    void escolher_arquivo();
    bool mostrar_resultado(extrato::Resultado r);
    std::optional<extrato::Mapeamento> pedir_mapeamento(const std::optional<extrato::Mapeamento>& atual);
    void extrato_escolhido();
    void rever();
    void preencher_grade();
    void mostrar_linha_na_grade(std::int32_t r);
    void linha_selecionada();
    void abertas_da_linha(const importacao::LinhaRevisao& l, const importacao::LinhaRevisao& proposta);
    void acao_mudou();
    void contato_mudou();
    void categoria_mudou();
    void marcas_mudaram();
    void salvar();
    // The checks before the import's confirmation (a box says what is wrong); the lines to
    // import, 0 when none.
    int conferir();
    // The import; true when done (the reviewed lines then read as imported).
    bool gravar();
    void desfazer();
    void mostrar_conciliacao();
    void limpar_conciliacao();
    void atualizar_depois_de_gravar();
    void preencher_contatos();
    void caber_na_tela();
    std::int32_t conta() const;
    importacao::LinhaRevisao* linha_atual();

    bool carregado_ = false;
    bool preenchendo_ = false;  // the fields are being set by the program, not the user
    std::string arquivo_;
    std::string bytes_;
    std::vector<extrato::Extrato> extratos_;
    std::string formato_;
    std::optional<extrato::Mapeamento> mapeamento_;  // the mapping the file was read with
    importacao::Revisao revisao_;
    // What the review proposed for each line: the actions it may still take.
    std::vector<importacao::LinhaRevisao> propostas_;
    std::int64_t ultimo_lote_ = 0;
    std::optional<importacao::Conciliacao> conciliacao_;
    // The open rows the selected line may pay (its action list's items past the actions).
    std::vector<importacao::Aberta> abertas_;
    // Contacts and categories by key, for the grid's texts.
    std::vector<std::pair<std::int32_t, std::string>> contatos_, categorias_;

    pelisk::USFlexGrid* grid_ = nullptr;
    pelisk::USComboBox *txtConta = nullptr, *txtExtrato = nullptr, *txtAcao = nullptr, *txtContato = nullptr,
                       *txtCategoria = nullptr;
    pelisk::USCheckBox *chkCriarContato = nullptr, *chkLembrar = nullptr;
    pelisk::USTextBoxEx* txtArquivo = nullptr;
    AlturaAjustavel altura_;
    std::vector<com::ScopedConnection> conexoes_;
};

}  // namespace fintaro
