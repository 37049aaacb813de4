#pragma once
// The frame of the five entry forms: members, button bar 0 to 12, loading and saving
// skeletons, delete with the move to a neighbour of the type, clearing, navigation by type,
// the balloons of txtData and txtValor, and the refresh of the statement and the main window
// on unload. Each form gives its profile and its own fields, checks and rows.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fintaro/entries/lancamentos.h"
#include "fintaro/entries/partes.h"
#include "fintaro/entries/pix_copia_e_cola.h"
#include "fintaro/formularios/alcance.h"
#include "fintaro/formularios/alteracoes.h"
#include "fintaro/startup/altura.h"
#include "platform/com/event.h"
#include "platform/vb/form.h"

namespace ado {
class Recordset;
}
namespace pelisk {
class USComboBox;
class USTextBoxEx;
class USCheckBox;
class USFlexGrid;
}  // namespace pelisk

namespace fintaro {

class PassosDeCarga;
class ExtensaoLancamento;

// Registers the control classes the entry screens' form files use beyond the program's.
void RegistrarControlesLancamentos();

// What a new entry's save asks before the form clears for the next one; the entry's word
// ("despesa") and "?" follow.
inline constexpr const char* PerguntaCadastrarNova = "Alterações efetuadas com sucesso. Você deseja cadastrar uma nova ";

class FLancamento : public ComAlteracoes<vb::Form> {
public:
    struct Perfil {
        const char* nome;       // "FLanDespesasS"
        std::int32_t tipo;      // C_TIPO
        const char* palavra;    // "despesa"
        int grupo_contato;      // 2 suppliers, 1 clients, 0 none
        const char* texto_contato;
        int ultimo_botao;       // 12, 15 or 10
    };

    explicit FLancamento(const Perfil& perfil);
    ~FLancamento() override;

    bool Carregado() const { return carregado_; }
    std::int32_t CodigoAtual() const { return codigo_atual_; }
    bool Alterado() const { return alterado_; }
    bool ExibirFormulario() const { return exibir_formulario_; }
    const Perfil& perfil() const { return perfil_; }

    // Loads entry `Codigo`; with `ExibirFormulario` the form shows itself modeless owned by
    // `FormularioPai` and closes after a save or a delete.
    void CarregarTbl(std::int32_t Codigo, bool ExibirFormulario, vb::Form* FormularioPai);
    void USBtn_Click(int Index);
    // "Histórico": the entry's changes; one undone there reads the entry again.
    void btnHistorico_Click();
    // The entry's receipts; one not saved yet is saved first.
    void btnComprovantes_Click();
    // Files dropped on the form: attached to the entry (saved first), then its receipts shown.
    void comprovantes_soltos(const std::vector<std::string>& arquivos);

    void Form_Load() override;
    void Form_Activate() override;
    void Form_KeyDown(std::int16_t& KeyCode, std::int16_t Shift) override;
    void Form_Unload(int& Cancel) override;
    // The entry saved as the form holds it (an open due date of a recurring bill through its
    // scope question), without "Confirma as alterações?" and without what follows a save.
    bool SalvarAlteracoes() override;
    // Also a split changed since the entry was read, cleared or saved.
    bool TemAlteracoes() const override;

protected:
    // Reads entry `Codigo` into the form (the steps of CarregarTbl after the showing).
    void ler_lancamento(std::int32_t Codigo, PassosDeCarga& passo);
    // The form's own parts.
    // The entry `Codigo` whose header row `cab` is, field by field: each field is one step of
    // `passo`, so one that cannot be read leaves its control as it was and the load goes on.
    // `parcelas` holds the entry's detail rows (null when they could not be read). By default
    // the header and the first detail row (transfer form).
    virtual void carregar_lancamento(ado::Recordset& cab, ado::Recordset* parcelas, std::int32_t Codigo,
                                     PassosDeCarga& passo);
    // The header's boxes: account, contact and category (transfer form: its two accounts).
    virtual void carregar_combos(ado::Recordset& cab, PassosDeCarga& passo);
    virtual bool verificar_combos();
    virtual bool verificar_proprios() = 0;  // own checks and questions; false stops the save
    virtual CabecalhoLancamento montar_cabecalho();
    virtual std::vector<ParcelaLancamento> montar_parcelas() = 0;
    virtual GravacaoParcelas gravacao() const { return GravacaoParcelas::PrimeiraDoLancamento; }
    virtual void parcelas_gravadas(const std::vector<ParcelaLancamento>& parcelas) { (void)parcelas; }
    virtual void esquecer_chaves_das_parcelas() {}
    virtual void limpar_extra() {}
    virtual void botao_proprio(int Index);  // buttons 7 to 12 of the income and expense forms
    virtual void soltar_instancia() = 0;
    virtual void preencher_combos();
    void encher_contatos();
    // The contact list read again (another computer may have added one), the contact chosen
    // and everything typed kept.
    void contatos_de_novo();
    virtual pelisk::USComboBox* primeiro_combo() const { return txtConta; }
    virtual void atualizar_principal();

    void Sair() override { USBtn_Click(4); }
    // The entry `Codigo` shown in place of the one the form holds (the previous or next of the
    // type, one found by Localizar), once the question about the changes typed, if any, lets it.
    void mudar_para(std::int32_t Codigo);
    // Salvar: the checks, the confirmation ("Confirma as alterações?", or for an open due date
    // of a recurring bill its scope question), the write, and what follows a save (the form
    // opened for one entry closes; a new entry offers another; else it went well).
    void SalvarTbl();
    // The checks of the boxes; false after a balloon on the box that is wrong.
    bool conferir();
    // Whether the entry shown is an open due date of a recurring bill (saved and deleted
    // through its series); nullopt when that could not be read (reported).
    std::optional<bool> ocorrencia_aberta(AcaoNaOcorrencia acao, bool paga_agora);
    // The write of what the form holds (`ocorrencia`: through its series, after its scope
    // question). True when saved (`novo`: a new entry); the form then remembers its fields as
    // saved and shows the entry as it is stored.
    bool gravar(bool ocorrencia, bool& novo);
    bool gravar_ocorrencia(const CabecalhoLancamento& cab, const ParcelaLancamento& parcela, const std::vector<Parte>& partes,
                           const std::optional<std::vector<std::string>>& etiquetas);
    void avisar_gravado(const CabecalhoLancamento& cab, const std::vector<ParcelaLancamento>& parcelas);
    // A change through the recurring bill's series; its refusals told in a box. True when done.
    bool pela_serie(const char* procedimento, const std::function<void()>& acao);
    void depois_de_salvar(bool novo);
    // Excluir: its confirmation (for an open due date of a recurring bill, its scope
    // question), the delete, then the neighbour of the type (or the form closes when it was
    // opened for that entry).
    void ExcluirTbl();
    void LimparCampos();
    // The entry shown read again as it now stands (after another user changed it); the form
    // stays opened as it was.
    void mostrar_atual();
    // Continuar editando, after another user's change: the entry read again as it now stands,
    // then every field the person changed put back as the person left it.
    void continuar_sobre_outro();
    // A list of the form's own (the instalments) as it stands, to be put back after the entry
    // was read again; empty when the form keeps none.
    virtual std::function<void()> guardar_grade(pelisk::USFlexGrid& grade) {
        (void)grade;
        return {};
    }

    // The entry's key in a combo: selected, or added marked inactive when the list lacks it,
    // so that a save keeps the entry's own key.
    static void selecionar_chave(pelisk::USComboBox& combo, std::int32_t chave, const char* tabela);
    // The header's key, boxes and remarks.
    void carregar_cabecalho(ado::Recordset& cab, PassosDeCarga& passo);
    // The entry's first detail row into the entry boxes (single and transfer forms); none
    // leaves them as they were.
    void carregar_parcela_unica(ado::Recordset* parcelas, PassosDeCarga& passo);
    // A key column of the header into its box; Null leaves the box as it was.
    static void carregar_chave(pelisk::USComboBox* combo, ado::Recordset& cab, const char* coluna, const char* tabela,
                               PassosDeCarga& passo);
    ParcelaLancamento parcela_dos_campos() const;
    // The date and the amount of the entry boxes: a date the form can store as typed ("Data
    // inválida." on the date box otherwise) and an amount above zero ("Informe o valor." on the
    // amount box otherwise: amounts are stored without sign, the entry's type gives it).
    bool data_e_valor_validos();

    vb::Control& botao(int i) const;
    template <class T>
    T* achar(const char* nome) const {
        return dynamic_cast<T*>(controls().find(nome));
    }

    Perfil perfil_;
    bool carregado_ = false;
    bool alterado_ = false;
    bool exibir_formulario_ = false;
    bool ao_fechar_ = false;  // saved by the question of a form closing
    // The entry asked for was handed to another window, which keeps the focus.
    bool entregue_ = false;
    std::int32_t codigo_atual_ = 0;
    // The Pix code a payment was made from, bound where the form file has the box (the single
    // expense form for its entry, the instalment one for the row being typed).
    PixCopiaECola pix_;
    // False when the entry is not stored (and the person was told) after the offer to save.
    bool salvo_para_comprovantes();
    // The entry shown as it was read: a save or a delete expects to find it so.
    LancamentoLido lido_;
    // The person chose to keep editing over another user's change: lido_ is that user's entry,
    // and the next save's confirmation says it replaces it.
    bool sobre_outro_ = false;

    pelisk::USComboBox* txtConta = nullptr;
    pelisk::USComboBox* txtContato = nullptr;
    pelisk::USComboBox* txtCategoria = nullptr;
    pelisk::USTextBoxEx* txtData = nullptr;
    pelisk::USTextBoxEx* txtValor = nullptr;
    pelisk::USTextBoxEx* txtDocumento = nullptr;
    pelisk::USTextBoxEx* txtHistorico = nullptr;
    pelisk::USTextBoxEx* txtObservacoes = nullptr;
    // The entry's tags (income and expense forms), names with a comma between them.
    pelisk::USTextBoxEx* txtEtiquetas = nullptr;
    pelisk::USCheckBox* txtConcluido = nullptr;
    std::vector<com::ScopedConnection> conexoes_;
    AlturaAjustavel altura_;
    // What another module adds to the form (CriarExtensaoLancamento), where it added something.
    std::unique_ptr<ExtensaoLancamento> extensao_;
    void criar_extensao();

    // The entry's split (income and expenses): its parts as the window "Desdobrar" shows the
    // whole (the shares of an instalment entry's rows summed back), and each stored row's parts
    // as read, which a save expects to find so.
    std::vector<Parte> partes_;
    std::map<std::int32_t, std::vector<Parte>> partes_lidas_;
    void abrir_desdobramento();
    void ler_partes(std::int32_t Codigo);
    void mostrar_desdobramento();
    // The parts of each of `parcelas`, to the cent; false after a balloon when the parts do not
    // add up to the entry's amount.
    bool partes_por_parcela(const std::vector<ParcelaLancamento>& parcelas, std::vector<std::vector<Parte>>& out);
};

// Opens the entry in the form its type and mode choose (statement, main window): 0/0
// FLanReceitasS, 0/1 FLanReceitas, 1/0 FLanDespesasS, 1/1 FLanDespesas, 2 FLanTransferencias.
void AbrirLancamento(std::int32_t codigo, std::int32_t tipo, std::int32_t modo, vb::Form* dono);

}  // namespace fintaro
