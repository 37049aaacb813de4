/*
 * Turns the fields of the report filter forms into SQL, probes whether it finds rows and hands
 * title and query to ReportConfig. A click goes through USBtn_Click to Pesquisar, which asks the
 * derived class for Consulta, Titulo and Ordem; the pick buttons go to escolher, which puts a key
 * chosen in a search list into a combo box. Statement and list forms each vary by one enum value
 * fixed at construction, which decides the controls that are filled and read. A statement's
 * grouping has to be set by Preparar before the form loads, because the caption is built from it
 * then. Unloading a form releases its default instance.
 */
#include "fintaro/reports/FFiltros.h"

#include "fintaro/registers/listas.h"
#include "fintaro/reports/relatorios.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/formularios.h"
#include "fintaro/startup/mensagens.h"
#include "fintaro/startup/modCombo.h"
#include "fintaro/startup/modErros.h"
#include "fintaro/startup/modGlobal.h"
#include "pelisk2012/buttons/USButton.h"
#include "pelisk2012/buttons/USCheckBox.h"
#include "pelisk2012/buttons/USOptionButton.h"
#include "pelisk2012/frame/USForm.h"
#include "pelisk2012/lists/USComboBox.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/base/error.h"
#include "platform/base/vbstring.h"
#include "platform/data/connection.h"
#include "platform/data/recordset.h"
#include "platform/vb/runtime.h"

namespace fintaro {

namespace {

// A missing box and an empty one both give an empty string, so one reading routine serves forms
// that lack some of the controls.
std::string texto(pelisk::USTextBoxEx* t) { return t && t->TextLenEx() != 0 ? t->TextTrim() : std::string(); }
// The typed characters without the mask's literals (a box without a mask: its whole text).
std::string sem_mascara(pelisk::USTextBoxEx* t) { return t ? vb::Trim(t->TextNoMask()) : std::string(); }
// A missing combo box counts as key 0, the key a freshly loaded filter has on its "-" entry.
std::int32_t chave(pelisk::USComboBox* c) { return c ? c->CurrentItemData() : 0; }

// Picks a key from a list and selects it in the combo box; nothing when the list is open.
template <class Lista, class... A>
void escolher_em(pelisk::USComboBox* combo, A... a) {
    // Carregado is asked of the class, not of a form made here: without this return, the Soltar
    // below would let go of a list that is on the screen for someone else.
    if (Lista::Carregado()) return;
    std::int32_t k = Lista::Selecionar(a...);
    // Released whether or not a row was chosen; otherwise the next click could find Carregado
    // still true and do nothing.
    Lista::Soltar();
    // Closing the list without a choice gives no positive key, and the combo keeps its selection.
    // A key the combo does not hold, such as that of an inactive account, leaves it unchanged too.
    if (k > 0 && combo) setItemIndexByData(*combo, k);
}

// The base class stores this as its release function and knows only FFiltroRelatorio. The downcast
// holds because each concrete class passes the version made for itself.
template <class T>
void soltar_padrao(FFiltroRelatorio* f) {
    InstanciaPadrao<T>::soltar(static_cast<T*>(f));
}

}  // namespace

// ---- common ---------------------------------------------------------------------------------

FFiltroRelatorio::FFiltroRelatorio(const char* nome, std::function<void(FFiltroRelatorio*)> soltar)
    : nome_(nome), soltar_(std::move(soltar)) {
    // One name does two jobs, Name of the form and key to its form file, so renaming a concrete
    // class also changes the file that is looked up.
    Name(nome);
    form_file(ArquivoFormulario(nome));
}

// Wires USBtn 0 to quantos - 1 and passes over indexes the form does not have. The handlers
// capture this, so their connections are kept in conexoes_ and end with the form.
void FFiltroRelatorio::ligar_botoes(int quantos) {
    for (int i = 0; i < quantos; ++i)
        if (auto* b = controle<pelisk::USButton>("USBtn", i)) conexoes_.emplace_back(b->Click.connect([this, i] { USBtn_Click(i); }));
}

// The caller may have left a busy pointer while the form was loading; activation ends it.
void FFiltroRelatorio::Form_Activate() { vb::Screen().MousePointer = vb::vbDefault; }

void FFiltroRelatorio::Form_KeyDown(std::int16_t& KeyCode, std::int16_t Shift) {
    (void)Shift;
    EnterComoTab(*this, KeyCode);
}

void FFiltroRelatorio::Form_Unload(int& Cancel) {
    (void)Cancel;
    // Handlers that point at this form are cut before the form can be released.
    conexoes_.clear();
    // Stays last: it can drop the last reference to the form, and code after it could run on a
    // destroyed object.
    if (soltar_) soltar_(this);
}

// The result is filled from inside the lambda, so leaving it early keeps linhas false and
// relatorio at its default.
ResultadoPesquisa FFiltroRelatorio::Pesquisar(bool Exportar, const std::string& CaminhoPdf) {
    ResultadoPesquisa r;
    const std::string flag = Exportar ? "True" : "False";
    Rotina(nome_, "Pesquisar(" + flag + "," + flag + "," + CaminhoPdf + ")", [&] {
        // Has to come before Execute, which dereferences ConexaoDb.
        ExigirConexao(nome_);
        std::string sql = Consulta();
        bool vazio = true;
        {
            // The inner block limits the hourglass to the probe: Volta's destructor restores the
            // pointer before a message or report appears, and also when Execute throws.
            vb::Screen().MousePointer = vb::vbArrowHourglass;
            struct Volta {
                ~Volta() { vb::Screen().MousePointer = vb::vbDefault; }
            } volta;
            // Run only to learn whether there is a row. ReportConfig gets the SQL text and not
            // this recordset, which is closed at once.
            auto rs = ConexaoDb->Execute(sql);
            // A newly opened recordset that has rows stands on the first of them, so either flag
            // means there are none.
            vazio = rs->BOF() || rs->EOF_();
            rs->Close();
        }
        if (vazio) {
            MsgBoxEx(MensagemSemRegistros(), vb::vbExclamation);
            return;
        }
        r.linhas = true;
        // The sort order is left out of the probe, where it would change nothing. No separator is
        // added here, so the two pieces must bring the space between them.
        r.relatorio = ReportConfig(Titulo(), sql + Ordem(), Exportar, CaminhoPdf);
    });
    return r;
}

// Indexes 0 to 2 mean the same on every filter: print, export to PDF, close. Higher ones depend on
// the form.
void FFiltroRelatorio::USBtn_Click(int Index) {
    Rotina(nome_, "USBtn_Click(" + std::to_string(Index) + ")", [&] {
        FecharBalao();
        switch (Index) {
            case 0: Pesquisar(false, ""); break;
            case 1:
                // The export runs the same search through this callback, so the fields are read
                // when it is called, with the flag and path the export supplies.
                ExportarParaPdf([this](bool e, const std::string& c) { return Pesquisar(e, c); }, hWnd().id);
                break;
            case 2: Unload(); break;
            default: escolher(Index); break;
        }
    });
}

// ---- statements -----------------------------------------------------------------------------

FFiltroDemonstrativo::FFiltroDemonstrativo(Demonstrativo tipo, const char* nome, std::function<void(FFiltroRelatorio*)> soltar)
    : FFiltroRelatorio(nome, std::move(soltar)), tipo_(tipo) {}

// Carregado() answers true from here on, even before the form is loaded.
void FFiltroDemonstrativo::Preparar(std::int32_t Agrupamento) {
    agrupamento_ = Agrupamento;
    carregado_ = true;
}

void FFiltroDemonstrativo::Exibir(std::int32_t Agrupamento) {
    Preparar(Agrupamento);
    // The 1 makes the form modal, so this returns only once it closes. By then the default
    // instance has been released, and a caller that still needs the form must hold its own
    // reference.
    Show(1, nullptr);
}

// Also marks the form as in use when it was loaded without Preparar.
void FFiltroDemonstrativo::Form_Load() {
    carregado_ = true;
    if (auto* frame = controle<pelisk::USForm>("Formulario")) frame->Caption(LegendaDemonstrativo(tipo_, agrupamento_));
    if (tipo_ == Demonstrativo::Transferencias) {
        if (auto* c = controle<pelisk::USComboBox>("txtContaOri")) setComboContas(*c, true, false);
        if (auto* c = controle<pelisk::USComboBox>("txtContaDes")) setComboContas(*c, true, false);
    } else {
        if (auto* c = controle<pelisk::USComboBox>("txtConta")) setComboContas(*c, true, false);
        if (auto* c = controle<pelisk::USComboBox>("txtContato")) {
            // Everything but income takes suppliers, the combined statement included if its form
            // has this combo.
            if (tipo_ == Demonstrativo::Receitas) setComboClientes(*c, true);
            else setComboFornecedores(*c, true);
        }
        if (auto* c = controle<pelisk::USComboBox>("txtCategoria")) setComboCategorias(*c, true);
        if (auto* c = controle<pelisk::USComboBox>("txtEtiqueta")) setComboEtiquetas(*c);
    }
    // Six for every type, although transfers and the combined statement use only 3 and 4 as pick
    // buttons; escolher ignores the indexes it has no case for.
    ligar_botoes(6);
    if (auto* frame = controle<pelisk::USForm>("Formulario")) frame->CenterOnScreenEx();
}

std::string FFiltroDemonstrativo::Consulta() {
    CriteriosDemonstrativo c;
    auto* ini = controle<pelisk::USTextBoxEx>("txtDataIni");
    auto* fim = controle<pelisk::USTextBoxEx>("txtDataFim");
    // Both dates or neither: one missing or invalid date leaves the whole period out. 01/01/2026
    // and 31/01/2026 become 2026-01-01 and 2026-01-31.
    if (ini && fim && ini->IsValidDate() && fim->IsValidDate()) {
        c.data_ini = ini->TextDate();
        c.data_fim = fim->TextDate();
    }
    c.documento = texto(controle<pelisk::USTextBoxEx>("txtDocumento"));
    const bool transf = tipo_ == Demonstrativo::Transferencias;
    // A negative key is raised to 0, which adds no condition to the SQL. Names the form lacks end
    // up as 0 as well.
    c.conta = std::max(0, chave(controle<pelisk::USComboBox>(transf ? "txtContaOri" : "txtConta")));
    c.conta_destino = std::max(0, chave(controle<pelisk::USComboBox>("txtContaDes")));
    c.contato = std::max(0, chave(controle<pelisk::USComboBox>("txtContato")));
    c.categoria = std::max(0, chave(controle<pelisk::USComboBox>("txtCategoria")));
    c.etiqueta = std::max(0, chave(controle<pelisk::USComboBox>("txtEtiqueta")));
    c.historico = texto(controle<pelisk::USTextBoxEx>("txtHistorico"));
    // Opcao 2 is asked only when Opcao 1 is missing or off; with neither set, c.opcao keeps its
    // default.
    if (auto* o = controle<pelisk::USOptionButton>("Opcao", 1); o && o->Value()) c.opcao = 1;
    else if (auto* o2 = controle<pelisk::USOptionButton>("Opcao", 2); o2 && o2->Value()) c.opcao = 2;
    return ConsultaBaseDemonstrativo(tipo_) + CriteriosSql(tipo_, c);
}

std::string FFiltroDemonstrativo::Ordem() {
    auto* ordem = controle<pelisk::USCheckBox>("txtOrdem");
    return OrdemDemonstrativo(tipo_, agrupamento_, ordem && ordem->Value() != 0);
}

// Index 4 changes meaning with the type: destination account, category, or contact, and in the
// last case the category moves to 5.
void FFiltroDemonstrativo::escolher(int Index) {
    if (tipo_ == Demonstrativo::Transferencias) {
        if (Index == 3) escolher_em<FFiltroContas>(controle<pelisk::USComboBox>("txtContaOri"));
        if (Index == 4) escolher_em<FFiltroContas>(controle<pelisk::USComboBox>("txtContaDes"));
    } else if (tipo_ == Demonstrativo::ReceitasDespesas) {
        if (Index == 3) escolher_em<FFiltroContas>(controle<pelisk::USComboBox>("txtConta"));
        if (Index == 4) escolher_em<FListaCategorias>(controle<pelisk::USComboBox>("txtCategoria"));
    } else {
        if (Index == 3) escolher_em<FFiltroContas>(controle<pelisk::USComboBox>("txtConta"));
        // The argument is the contact group the list is limited to: 1 for clients, 2 for
        // suppliers.
        if (Index == 4)
            escolher_em<FFiltroContatos>(controle<pelisk::USComboBox>("txtContato"),
                                         static_cast<std::int16_t>(tipo_ == Demonstrativo::Receitas ? 1 : 2));
        if (Index == 5) escolher_em<FListaCategorias>(controle<pelisk::USComboBox>("txtCategoria"));
    }
}

// The stringized class name becomes the form's name. Instancia only looks and gives null once the
// form is unloaded, while Obter returns a reference to work with.
#define FINTARO_FILTRO_DEMONSTRATIVO(Classe, Tipo)                                                              \
    Classe::Classe() : FFiltroDemonstrativo(Tipo, #Classe, soltar_padrao<Classe>) {}                           \
    Classe& Classe::Obter() { return InstanciaPadrao<Classe>::obter(); }                                       \
    Classe* Classe::Instancia() { return InstanciaPadrao<Classe>::atual().get(); }

FINTARO_FILTRO_DEMONSTRATIVO(FFiltroReceitasImp, Demonstrativo::Receitas)
FINTARO_FILTRO_DEMONSTRATIVO(FFiltroDespesasImp, Demonstrativo::Despesas)
FINTARO_FILTRO_DEMONSTRATIVO(FFiltroReceitasDespesasImp, Demonstrativo::ReceitasDespesas)
FINTARO_FILTRO_DEMONSTRATIVO(FFiltroTransferenciasImp, Demonstrativo::Transferencias)

// ---- lists ----------------------------------------------------------------------------------

FFiltroLista::FFiltroLista(Lista lista, const char* nome, std::function<void(FFiltroRelatorio*)> soltar)
    : FFiltroRelatorio(nome, std::move(soltar)), lista_(lista) {}

void FFiltroLista::Form_Load() {
    carregado_ = true;
    // Goes before caber_pelos_vaos, which works from the same altura_ object.
    altura_.lembrar(*this);
    if (lista_ == Lista::Contas) {
        if (auto* c = controle<pelisk::USComboBox>("txtTipo")) setComboTiposContas(*c, true);
        if (auto* c = controle<pelisk::USComboBox>("txtBanco")) setComboBancos(*c, true);
        // Index 3 picks the bank. Clients and suppliers wire only 0 to 2, so no click there
        // reaches escolher.
        ligar_botoes(4);
    } else {
        if (auto* c = controle<pelisk::USComboBox>("txtTipoPessoa")) setComboTipoPessoa(*c, true);
        if (auto* c = controle<pelisk::USComboBox>("txtSexo")) setComboSexo(*c, true);
        if (auto* c = controle<pelisk::USComboBox>("txtPotencial")) setComboPotencial(*c, true);
        if (auto* c = controle<pelisk::USComboBox>("txtUf")) setComboUf(*c, true);
        ligar_botoes(3);
    }
    // On a screen shorter than the filter (1024x600) the empty bands between its rows give
    // height and the buttons stay on the screen; where it fits nothing moves.
    altura_.caber_pelos_vaos(*this);
    // Centred last, because the step above may have changed the height.
    if (auto* frame = controle<pelisk::USForm>("Formulario")) frame->CenterOnScreenEx();
}

// Built afresh on each call, so a changed field counts at the next search.
CriteriosLista FFiltroLista::criterios() {
    CriteriosLista c;
    // A missing combo leaves the defaults. Unlike in the statements, the key is taken as it is,
    // without raising negative ones to 0.
    auto combo = [&](const char* n, std::int32_t& k, std::string* t) {
        if (auto* cb = controle<pelisk::USComboBox>(n)) {
            k = cb->CurrentItemData();
            if (t) *t = cb->Text();
        }
    };
    if (lista_ == Lista::Contas) {
        combo("txtTipo", c.tipo_conta, nullptr);
        c.nome = texto(controle<pelisk::USTextBoxEx>("txtNome"));
        combo("txtBanco", c.banco, nullptr);
        c.agencia = texto(controle<pelisk::USTextBoxEx>("txtAgencia"));
        c.conta_cartao = texto(controle<pelisk::USTextBoxEx>("txtContaCartao"));
        c.nome_impresso = texto(controle<pelisk::USTextBoxEx>("txtNomeImpressoCartao"));
        return c;
    }
    combo("txtTipoPessoa", c.tipo_pessoa, &c.tipo_pessoa_texto);
    c.nome = texto(controle<pelisk::USTextBoxEx>("txtNome"));
    c.cpf_cnpj = sem_mascara(controle<pelisk::USTextBoxEx>("txtCPFCNPJ"));
    c.rg_ie = texto(controle<pelisk::USTextBoxEx>("txtRGIE"));
    // An invalid date is left out without a message, and the search runs on the other fields.
    if (auto* n = controle<pelisk::USTextBoxEx>("txtNascimento"); n && n->IsValidDate()) c.nascimento = n->TextDate();
    combo("txtSexo", c.sexo, nullptr);
    combo("txtPotencial", c.potencial, nullptr);
    c.cep = sem_mascara(controle<pelisk::USTextBoxEx>("txtCep"));
    c.endereco = texto(controle<pelisk::USTextBoxEx>("txtEndereco"));
    c.complemento = texto(controle<pelisk::USTextBoxEx>("txtComplemento"));
    c.bairro = texto(controle<pelisk::USTextBoxEx>("txtBairro"));
    c.municipio = texto(controle<pelisk::USTextBoxEx>("txtMunicipio"));
    combo("txtUf", c.uf, &c.uf_texto);
    c.telefone = sem_mascara(controle<pelisk::USTextBoxEx>("txtTelefone"));
    c.email = texto(controle<pelisk::USTextBoxEx>("txtEmail"));
    return c;
}

void FFiltroLista::escolher(int Index) {
    if (lista_ == Lista::Contas && Index == 3) escolher_em<FListaBancos>(controle<pelisk::USComboBox>("txtBanco"));
}

// Mostrar shows the form without blocking. The local reference keeps it alive until Show returns,
// even if it is unloaded meanwhile.
#define FINTARO_FILTRO_LISTA(Classe, Tipo)                                                                      \
    Classe::Classe() : FFiltroLista(Tipo, #Classe, soltar_padrao<Classe>) {}                                   \
    void Classe::Mostrar(vb::Form* dono) {                                                                      \
        com::Ref<Classe> f(&InstanciaPadrao<Classe>::obter());                                                  \
        f->Show(0, dono);                                                                                       \
    }                                                                                                           \
    Classe* Classe::Instancia() { return InstanciaPadrao<Classe>::atual().get(); }

FINTARO_FILTRO_LISTA(FFiltroClientesImp, Lista::Clientes)
FINTARO_FILTRO_LISTA(FFiltroFornecedoresImp, Lista::Fornecedores)
FINTARO_FILTRO_LISTA(FFiltroContasImp, Lista::Contas)

}  // namespace fintaro
