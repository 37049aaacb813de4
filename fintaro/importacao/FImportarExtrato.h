#pragma once
// FImportarExtrato: a bank statement (OFX or the banks' CSV) into one of the accounts. The file
// is read off the window's thread (a bar shows how far for a large one) and taken whole or
// refused whole; the account is the one the file names, or one the person is asked for once;
// its lines are shown in a review grid with what saving will do with each (new entry, payment,
// a row typed before matched, transfer, already imported, ignored), changeable line by line in
// the fields under the grid; the account's balance as the review will leave it is shown beside
// the statement's, a difference explained in words with the offer of an adjusting entry; the
// save writes the whole batch at once. A batch of the account can be undone. Files handed over while
// a review is under way wait their turn.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fintaro/extrato/extrato.h"
#include "fintaro/formularios/alteracoes.h"
#include "fintaro/importacao/FContaExtrato.h"
#include "fintaro/importacao/aprendizado.h"
#include "fintaro/importacao/importacao.h"
#include "fintaro/startup/altura.h"
#include "platform/com/event.h"
#include "platform/vb/form.h"

namespace pelisk {
class USButton;
class USCheckBox;
class USComboBox;
class USFlexGrid;
class USProgressBar;
class USTextBoxEx;
}  // namespace pelisk
namespace vb {
class Label;
}

namespace fintaro {

class FImportarExtrato final : public ComAlteracoes<vb::Form> {
public:
    FImportarExtrato();
    ~FImportarExtrato() override;

    static FImportarExtrato& Obter();
    static FImportarExtrato* Instancia();
    // Shows the form modeless, owned by `dono`; with files (a drop on the main window, second
    // starts), they are handed to it (Receber).
    static void Mostrar(vb::Form* dono, const std::vector<std::string>& arquivos = {});
    static void Mostrar(vb::Form* dono, const std::string& arquivo) {
        Mostrar(dono, arquivo.empty() ? std::vector<std::string>{} : std::vector<std::string>{arquivo});
    }
    // Files the import takes by their name (.ofx, .qfx, .csv, .qif, any case).
    static bool ArquivoDeExtrato(const std::string& caminho);

    bool Carregado() const { return carregado_; }
    // Reads the file and shows its lines for review; false (and the reader's message shown)
    // when it was refused or the person gave no account.
    bool AbrirArquivo(const std::string& caminho);
    // Files handed over: the first read now, unless a reading or a review with lines to save is
    // under way; the others wait in the queue, said on the form, and open one after the other
    // as each is saved.
    void Receber(const std::vector<std::string>& arquivos);
    const std::deque<std::string>& Fila() const { return fila_; }
    // A reading, or a review with lines still to save.
    bool EmRevisao() const;
    bool Lendo() const { return trabalho_ != nullptr; }
    void USBtn_Click(int Index);

    // The account of the review: what the box shows, what the save's question names and where
    // the batch goes.
    std::int32_t Conta() const { return conta_; }
    const importacao::Revisao& Revisao() const { return revisao_; }
    // What the review proposes for each line of the statement (category, contact, the shop's
    // "contém" and why), kept as the person chooses.
    const std::vector<importacao::Proposta>& Propostas() const { return props_; }
    std::int64_t UltimoLote() const { return ultimo_lote_; }
    const std::optional<importacao::Conciliacao>& Conciliacao() const { return conciliacao_; }
    // The reconciliation the review will make, shown before the save (none once nothing is left
    // to save: the one made is shown).
    const std::optional<importacao::Conciliacao>& Previa() const { return previa_; }
    // The adjusting entry the person agreed to, saved with the review's lines.
    const std::optional<importacao::LinhaRevisao>& Ajuste() const { return ajuste_; }

    void Form_Load() override;
    void Form_Activate() override;
    void Form_KeyDown(std::int16_t& KeyCode, std::int16_t Shift) override;
    void Form_QueryUnload(int& Cancel, int UnloadMode) override;
    void Form_Unload(int& Cancel) override;
    void Form_Resize() override;
    // The person's choices in the review of a statement whose lines are not imported yet.
    bool TemAlteracoes() const override;
    // The import of the reviewed lines, without its confirmation and its closing message.
    bool SalvarAlteracoes() override;

    // The texts of the grid's cells and of the reconciliation; a transfer names both accounts.
    std::string TextoAcao(const importacao::LinhaRevisao& linha) const;
    static std::string TextoMoeda(vb::Currency valor);  // "1.234,56", "-0,05"
    // The status line under the account, as its caption: the file being read (`lendo`, its
    // name), or the account the file names when another was chosen (`outra_conta`), the
    // review's lines, those already imported and those dated after today, what the file leaves
    // out; and the files waiting. Long names are shortened, the queue's past the first few
    // counted.
    struct Situacao {
        std::string lendo, outra_conta;
        std::size_t linhas = 0, ja = 0, compensar = 0;
        std::vector<std::string> avisos, fila;
    };
    static std::string TextoSituacao(const Situacao& e);
    // The reconciliation's captions: the account's balance after `conta` ("Saldo da conta: ",
    // "Saldo após importar: ") or the figures' own label, the statement's, the difference, and
    // the words under them: why the two differ and the next step, the adjustment `oferecido`
    // (none when they agree or it cannot mend them) or what the one agreed to (`ajustado`) does.
    struct LegendasConciliacao {
        std::string saldo_conta, saldo_extrato, diferenca, explicacao;
    };
    static LegendasConciliacao TextosConciliacao(const importacao::Conciliacao& c, const std::string& conta,
                                                 const importacao::LinhaRevisao* oferecido, bool ajustado);

    // Tests: the column mapping of an unknown CSV, answered in place of its form (nothing:
    // cancelled); the batch to undo, answered in place of the list of batches (0: none); the
    // account asked for a file that names none of the books' (0: cancelled); each turn of the
    // wait for a reading.
    static inline std::function<std::optional<extrato::Mapeamento>(const std::string& bytes,
                                                                    const std::optional<extrato::Mapeamento>& atual)>
        PedirMapeamentoHook;
    static inline std::function<std::int64_t(const std::vector<importacao::Lote>&)> EscolherLoteHook;
    static inline std::function<std::int32_t(const FContaExtrato::Pergunta&)> PedirContaHook;
    static inline std::function<void(FImportarExtrato&)> DuranteLeituraHook;
    // Tests: run on the reading's own thread before it reads (holds a reading under way).
    static inline std::function<void()> AntesDeLerHook;

    // Work off the window's thread: how far it got (0..1000) and whether it is to stop.
    struct Trabalho;

private:
    // What the review proposed for each line, as far as the actions it may still take need
    // it (the row it was matched with and how that row is shown): the line's own fields are
    // the line's, so a long statement's lines are not copied a second time.
    struct Proposto {
        importacao::Acao acao = importacao::Acao::Novo;
        std::int32_t parcela = 0, conta_par = 0;
        std::string casado;
        vb::Date data_casada;
        vb::Currency valor_casado;
    };
    // A digest of what the person may choose on the review's lines (each line's action and
    // row, contact, category, rule and its text, the statement's date taken): what the
    // question on closing compares with the review as read, without a copy of the grid.
    std::uint64_t escolhas() const;
    // The line as the review proposed it: its own fields, the proposal's action and match.
    static importacao::LinhaRevisao como_proposta(const importacao::LinhaRevisao& linha, const Proposto& p);

    void escolher_arquivo();
    // Another program's books (a QIF file): the order of its dates asked once when they do not
    // tell it, what it would make confirmed, then every account of it imported as one batch.
    bool abrir_livros(const std::string& caminho);
    bool esperar(const std::shared_ptr<Trabalho>& t);
    std::optional<extrato::Resultado> ler_em_segundo_plano(const extrato::Mapeamento* mapeamento);
    bool mostrar_resultado(extrato::Resultado r);
    std::optional<extrato::Mapeamento> pedir_mapeamento(const std::optional<extrato::Mapeamento>& atual);
    void extrato_escolhido();
    std::int32_t perguntar_conta(const importacao::ContaDoExtrato& info);
    void definir_conta(std::int32_t conta, bool pela_mao);
    void conta_mudou();
    bool confirmar_conta();
    std::string nome_da_conta(std::int32_t conta) const;
    void rever();
    struct Celulas {
        std::string acao, contato, categoria, lembrar, contem;
        std::uint32_t cor = 0, cor_contem = 0;
    };
    Celulas celulas(std::size_t i) const;
    void preencher_grade();
    void mostrar_linhas_na_grade(const std::vector<std::int32_t>& linhas);
    void linha_selecionada();
    void candidatas_da_linha(const importacao::LinhaRevisao& l, const Proposto& proposta);
    void acao_mudou();
    void contato_mudou();
    void categoria_mudou();
    // The selected new entry's split, in the window "Desdobrar" over the line's amount: the
    // shop learns it with the line's rule.
    void desdobrar_linha();
    void marcas_mudaram();
    void propor();
    void tomar_proposta(std::size_t i);
    void escolher(const std::vector<std::size_t>& linhas, const importacao::Escolha& e);
    std::vector<std::size_t> linhas_marcadas() const;
    void mostrar_marcadas();
    void mostrar_indices(const std::vector<std::size_t>& indices);
    void antes_de_editar(std::int32_t linha, std::int32_t coluna, bool& cancelar);
    void contem_editado(std::int32_t linha, std::int32_t coluna, std::string& texto, bool& cancelar);
    void mostrar_situacao();
    void mostrar_detalhe(const importacao::LinhaRevisao* l);
    void salvar();
    // The checks before the import's confirmation (a box says what is wrong); the lines to
    // import, 0 when none.
    int conferir();
    // The import; true when done (the reviewed lines then read as imported).
    bool gravar();
    void desfazer();
    void abrir_proximo();
    void mostrar_conciliacao();
    void mostrar_previa();
    void legendas_conciliacao(const importacao::Conciliacao& c, const std::string& conta);
    // The reconciliation of the books alone, parted at the file's first day when a review of
    // the statement is held.
    std::optional<importacao::Conciliacao> conciliacao_dos_livros();
    // The review's lines and the adjustment agreed to: what the save writes.
    importacao::Revisao a_gravar() const;
    bool guardar_resposta();
    bool perguntar_titular();
    void consentir_contatos();
    std::string sem_conta_no_arquivo() const;
    void ajustar_saldo();
    void limpar_conciliacao();
    void atualizar_depois_de_gravar();
    void preencher_contatos();
    void caber_na_tela();
    void botoes(bool habilitados);
    importacao::LinhaRevisao* linha_atual();
    std::int32_t indice_extrato() const;

    bool carregado_ = false;
    bool preenchendo_ = false;  // the line's fields are being set by the program, not the user
    bool revendo_ = false, rever_de_novo_ = false;
    std::string arquivo_;
    std::string bytes_;  // a CSV's bytes, for its columns' mapping (empty for any other kind)
    std::vector<extrato::Extrato> extratos_;
    std::string formato_;
    std::vector<std::string> avisos_;  // what the file leaves out, said under the file
    std::optional<extrato::Mapeamento> mapeamento_;  // the mapping the file was read with
    // The account: the one value the box, the question and the batch take.
    std::int32_t conta_ = 0;
    bool conta_pela_mao_ = false;              // chosen in the box after the file said or was asked
    importacao::ContaDoExtrato conta_arquivo_;  // what the file says of its account
    std::string layout_;
    bool guardar_resposta_ = false;  // the save keeps its account as the layout's answer
    importacao::Revisao revisao_;
    std::vector<Proposto> propostas_;
    // escolhas() when the review was read (or saved); nullopt before any.
    std::optional<std::uint64_t> escolhas_lembradas_;
    // The categories, contacts and shops proposed for the lines (one per line, in file order),
    // changed by the person's choices and carried to the lines of the same shop.
    std::vector<importacao::Proposta> props_;
    std::int64_t ultimo_lote_ = 0;
    std::optional<importacao::Conciliacao> conciliacao_, previa_;
    // The adjustment offered by the difference shown, and the one agreed to.
    std::optional<importacao::LinhaRevisao> ajuste_oferecido_, ajuste_;
    // The rows of the account the selected line may be (its action list's items past the actions).
    std::vector<importacao::Candidata> candidatas_;
    // Contacts and categories by key, for the grid's texts.
    std::vector<std::pair<std::int32_t, std::string>> contatos_, categorias_;
    // Files handed over while a review was under way, in the order they came.
    std::deque<std::string> fila_;
    std::shared_ptr<Trabalho> trabalho_;

    pelisk::USFlexGrid* grid_ = nullptr;
    pelisk::USComboBox *txtConta = nullptr, *txtExtrato = nullptr, *txtAcao = nullptr, *txtContato = nullptr,
                       *txtCategoria = nullptr;
    pelisk::USCheckBox *chkCriarContato = nullptr, *chkDataExtrato = nullptr;
    pelisk::USTextBoxEx* txtArquivo = nullptr;
    pelisk::USProgressBar* barra_ = nullptr;
    AlturaAjustavel altura_;
    std::vector<com::ScopedConnection> conexoes_;
};

}  // namespace fintaro
