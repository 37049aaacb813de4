#include "fintaro/entries/FLancamento.h"

#include "fintaro/entries/FFiltroLancamentos.h"
#include "fintaro/entries/busca_no_combo.h"
#include "fintaro/entries/codigo_de_imagem.h"
#include "fintaro/entries/campo_etiquetas.h"
#include "fintaro/etiquetas/etiquetas.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/entries/FLanDemonstrativoFinanceiro.h"
#include "fintaro/entries/FLanParcelado.h"
#include "fintaro/comprovantes/FComprovantes.h"
#include "fintaro/entries/FLanSimples.h"
#include "fintaro/entries/FLanTransferencias.h"
#include "fintaro/entries/FDesdobrar.h"
#include "fintaro/entries/extensao_lancamento.h"
#include "fintaro/entries/ocorrencias.h"
#include "fintaro/historico/FHistoricoLancamento.h"
#include "fintaro/historico/historico.h"
#include "fintaro/startup/esquema.h"
#include "fintaro/entries/servicos.h"
#include "fintaro/entries/sql_lancamentos.h"
#include "fintaro/registers/cadastro.h"
#include "fintaro/startup/ModDb.h"
#include "fintaro/startup/arquivos_soltos.h"
#include "fintaro/startup/categorias.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/controles.h"
#include "fintaro/startup/livros_compartilhados.h"
#include "fintaro/startup/mensagens.h"
#include "fintaro/startup/modCombo.h"
#include "fintaro/startup/modErros.h"
#include "fintaro/startup/modGlobal.h"
#include "fintaro/startup/valores.h"
#include "pelisk2012/buttons/USButton.h"
#include "pelisk2012/buttons/USCheckBox.h"
#include "pelisk2012/buttons/USOptionButton.h"
#include "pelisk2012/frame/USForm.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "pelisk2012/lists/USComboBox.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/base/error.h"
#include "platform/data/recordset.h"
#include "platform/vb/runtime.h"

#include <algorithm>

namespace fintaro {

void RegistrarControlesLancamentos() {
    static bool feito = false;
    if (feito) return;
    feito = true;
    RegistrarControles();
    pelisk::USFlexGrid::register_class();
}

FLancamento::FLancamento(const Perfil& perfil) : perfil_(perfil) {
    RegistrarControlesLancamentos();
    Name(perfil.nome);
}

FLancamento::~FLancamento() = default;

void FLancamento::criar_extensao() {
    if (CriarExtensaoLancamento) extensao_ = CriarExtensaoLancamento(*this, perfil_.tipo, conexoes_);
}

vb::Control& FLancamento::botao(int i) const { return controls().Item("USBtn", i); }

void FLancamento::preencher_combos() {
    if (txtConta) setComboContas(*txtConta, false, true);
    encher_contatos();
    if (txtCategoria) setComboCategorias(*txtCategoria, false);
}

void FLancamento::encher_contatos() {
    if (!txtContato) return;
    if (perfil_.grupo_contato == 2) setComboFornecedores(*txtContato, false);
    else setComboClientes(*txtContato, false);
}

void FLancamento::contatos_de_novo() {
    if (!txtContato || !carregado_) return;
    const std::int32_t indice = txtContato->ListIndex();
    const std::int32_t chave = indice >= 0 ? txtContato->ItemData(indice) : 0;
    const vb::Variant nome = indice >= 0 ? txtContato->Item(indice) : vb::Variant();
    // Also with the list dropped down: the person goes on choosing in the new list.
    txtContato->refill([&] {
        encher_contatos();
        if (indice < 0) return;
        for (std::int32_t i = 0; i < txtContato->ListCount(); ++i)
            if (txtContato->ItemData(i) == chave) return;
        // The contact chosen is no longer listed (made inactive there, or listed for this entry
        // only): it stays as the person left it.
        txtContato->AddItem(nome, chave);
    });
}

void FLancamento::Form_Load() {
    carregado_ = true;
    altura_.lembrar(*this);
    txtConta = achar<pelisk::USComboBox>("txtConta");
    txtContato = achar<pelisk::USComboBox>("txtContato");
    txtCategoria = achar<pelisk::USComboBox>("txtCategoria");
    txtData = achar<pelisk::USTextBoxEx>("txtData");
    txtValor = achar<pelisk::USTextBoxEx>("txtValor");
    txtDocumento = achar<pelisk::USTextBoxEx>("txtDocumento");
    txtHistorico = achar<pelisk::USTextBoxEx>("txtHistorico");
    txtObservacoes = achar<pelisk::USTextBoxEx>("txtObservacoes");
    txtConcluido = achar<pelisk::USCheckBox>("txtConcluido");
    txtEtiquetas = achar<pelisk::USTextBoxEx>("txtEtiquetas");
    if (txtEtiquetas) LigarCampoEtiquetas(*txtEtiquetas, conexoes_);
    if (txtData) txtData->Text(TextoDeData(vb::Today()));
    preencher_combos();
    for (int i = 0; i <= perfil_.ultimo_botao; ++i)
        if (auto* b = dynamic_cast<pelisk::USButton*>(controls().find("USBtn", i)))
            conexoes_.emplace_back(b->Click.connect([this, i] { USBtn_Click(i); }));
    if (auto* b = dynamic_cast<pelisk::USButton*>(controls().find("btnHistorico")))
        conexoes_.emplace_back(b->Click.connect([this] { btnHistorico_Click(); }));
    if (auto* b = dynamic_cast<pelisk::USButton*>(controls().find("btnComprovantes"))) {
        conexoes_.emplace_back(b->Click.connect([this] { btnComprovantes_Click(); }));
        // A photo or PDF dropped anywhere on the form is a receipt of the entry it shows.
        AceitarArquivosSoltos(*this, [this](const std::vector<std::string>& arquivos) { comprovantes_soltos(arquivos); });
    }
    for (pelisk::USTextBoxEx* caixa : {txtData, txtValor})
        if (caixa) LigarBalao(*caixa, conexoes_);
    if (txtCategoria) LigarBuscaPorInicio(*txtCategoria, conexoes_);
    if (auto* b = achar<pelisk::USButton>("btnDesdobrar"))
        conexoes_.emplace_back(b->Click.connect([this] {
            Rotina(perfil_.nome, "btnDesdobrar_Click", [&] { abrir_desdobramento(); });
        }));
    // A contact another computer adds is offered while the form stays open.
    conexoes_.emplace_back(LivrosMudaram().connect([this] { contatos_de_novo(); }));
    // On a screen shorter than the form (1024x600) the instalments list gives height, down to
    // half of it, and the remarks and buttons under it move up; the forms without the list fit.
    altura_.caber_pela_lista(*this, controls().find("GridContas"));
    if (auto* frame = achar<pelisk::USForm>("Formulario")) frame->CenterOnScreenEx();
    // What another module adds sets its fields now: the form as it opens is unchanged.
    criar_extensao();
    if (auto* pix = achar<pelisk::USTextBoxEx>("txtPix"); pix && txtValor && txtContato)
        pix_.ligar(*pix, *txtValor, *txtContato, perfil_.grupo_contato, conexoes_);
    if (auto* b = achar<pelisk::USButton>("btnImagemCodigo"); b && pix_.ligada())
        LigarLeituraDeImagem(*this, perfil_.nome, *b, achar<pelisk::USTextBoxEx>("txtLinhaDigitavel"),
                             *achar<pelisk::USTextBoxEx>("txtPix"), conexoes_);
    Lembrar();
}

void FLancamento::Form_Activate() { vb::Screen().MousePointer = vb::vbDefault; }

void FLancamento::Form_KeyDown(std::int16_t& KeyCode, std::int16_t Shift) {
    ComAlteracoes::Form_KeyDown(KeyCode, Shift);
    if (KeyCode != 0) EnterComoTab(*this, KeyCode);
}

void FLancamento::atualizar_principal() {
    if (servicos().InicializarFuncoes) servicos().InicializarFuncoes();
}

void FLancamento::Form_Unload(int& Cancel) {
    (void)Cancel;
    if (alterado_) {
        if (auto* d = FLanDemonstrativoFinanceiro::Instancia(); d && d->Carregado()) d->Pesquisar(false);
        atualizar_principal();
    }
    conexoes_.clear();
    FecharBalao();
    soltar_instancia();
}

void FLancamento::selecionar_chave(pelisk::USComboBox& combo, std::int32_t chave, const char* tabela) {
    for (std::int32_t i = 0; i < combo.ListCount(); ++i)
        if (combo.ItemData(i) == chave) {
            setItemIndexByData(combo, chave);
            return;
        }
    // An inactive (or removed) record: listed for this entry only, so a save keeps its key.
    std::string nome;
    std::string sql = std::string(tabela) == "tbl_categorias" ? "Select C_DESCRICAO As Nome From tbl_categorias Where C_CODCAT=?"
                      : std::string(tabela) == "tbl_contatos" ? "Select C_NOME As Nome From tbl_contatos Where C_CODCON=?"
                                                               : "Select C_NOME As Nome From tbl_contas Where C_CODCTA=?";
    auto rs = Executar(sql, {vb::Variant(chave)});
    nome = rs->EOF_() ? "(excluído)" : DuplicarEComercial(CampoTexto(*rs, "Nome")) + " (inativo)";
    combo.AddItem(vb::Variant(nome), chave);
    setItemIndexByData(combo, chave);
}

void FLancamento::CarregarTbl(std::int32_t Codigo, bool ExibirFormulario, vb::Form* FormularioPai) {
    // Every step runs, each field on its own; the last failure is reported at the end.
    // Opened from a list into the form already open: the changes typed there are asked about
    // first, or kept in sight.
    if (ExibirFormulario && carregado_ && loaded() && !PodeMudar(codigo_atual_, Codigo)) {
        TrazerParaFrente(*this);
        return;
    }
    PassosDeCarga passo;
    passo([] { FecharBalao(); });
    exibir_formulario_ = ExibirFormulario;
    entregue_ = false;
    passo([&] {
        if (ExibirFormulario) Show(0, FormularioPai);
        else if (!carregado_) Load();
    });
    ler_lancamento(Codigo, passo);
    passo.relatar(perfil_.nome,
                  "CarregarTbl(" + std::to_string(Codigo) + "," + (ExibirFormulario ? "True" : "False") + ")");
}

void FLancamento::ler_lancamento(std::int32_t Codigo, PassosDeCarga& passo) {
    vb::Ref<ado::Recordset> cab, parcelas;
    passo([&] { cab = Executar("Select * From tbl_financeiro Where C_CODFIN=?", {vb::Variant(Codigo)}); });
    if (cab && !cab->EOF_()) {
        passo([&] { parcelas = Executar("Select * From tbl_financeiro_comp Where C_CODFIN=?", {vb::Variant(Codigo)}); });
        // What the fields show, which a save or a delete will expect to find.
        passo([&] { lido_ = parcelas ? LerLido(*cab, *parcelas) : LancamentoLido{}; });
        sobre_outro_ = false;
        carregar_lancamento(*cab, parcelas.get(), Codigo, passo);
        passo([&] { ler_partes(Codigo); });
        passo([&] {
            if (txtEtiquetas) txtEtiquetas->Text(etiquetas::Juntar(etiquetas::DoLancamento(*ConexaoDb, Codigo)));
        });
    }
    passo([&] {
        // Taking the focus here would bring this window above the one the entry went to.
        if (auto* c = primeiro_combo(); c && carregado_ && !entregue_) DefinirFoco(*c);
    });
    if (carregado_ && cab && !cab->EOF_() && !entregue_) Lembrar();
}

void FLancamento::mostrar_atual() {
    PassosDeCarga passo;
    entregue_ = false;
    ler_lancamento(codigo_atual_, passo);
    passo.relatar(perfil_.nome, "CarregarTbl(" + std::to_string(codigo_atual_) + "," +
                                    (exibir_formulario_ ? "True" : "False") + ")");
}

void FLancamento::continuar_sobre_outro() {
    // What the person changed since the form read the entry, each field as it stands now.
    const std::vector<std::string> alterados = CamposAlterados();
    std::vector<std::function<void()>> repor;
    for (const auto& item : controls().items()) {
        vb::Control* c = item.get();
        if (!c->alive() || std::find(alterados.begin(), alterados.end(), c->display_name()) == alterados.end()) continue;
        if (auto* t = dynamic_cast<pelisk::USTextBoxBase*>(c)) {
            repor.push_back([t, texto = t->Text()] { t->Text(texto); });
        } else if (auto* l = dynamic_cast<pelisk::USComboBox*>(c)) {
            const std::int32_t i = l->ListIndex();
            if (i < 0) {
                repor.push_back([l] { l->ListIndex(-1); });
                continue;
            }
            repor.push_back([l, chave = l->ItemData(i), nome = l->Item(i)] {
                setItemIndexByData(*l, chave);
                if (l->ListIndex() >= 0 && l->CurrentItemData() == chave) return;
                l->AddItem(nome, chave);
                setItemIndexByData(*l, chave);
            });
        } else if (auto* k = dynamic_cast<pelisk::USCheckBox*>(c)) {
            repor.push_back([k, v = k->Value()] { k->Value(v); });
        } else if (auto* o = dynamic_cast<pelisk::USOptionButton*>(c)) {
            repor.push_back([o, v = o->Value()] { o->Value(v); });
        } else if (auto* g = dynamic_cast<pelisk::USFlexGrid*>(c)) {
            if (auto f = guardar_grade(*g)) repor.push_back(std::move(f));
        }
    }
    // The other's entry becomes the one the form holds and the next save expects to find;
    // the person's changes go back over it, and that save, once confirmed, writes them.
    mostrar_atual();
    if (!loaded()) return;
    for (const auto& f : repor) f();
    sobre_outro_ = true;
}

void FLancamento::carregar_lancamento(ado::Recordset& cab, ado::Recordset* parcelas, std::int32_t Codigo,
                                      PassosDeCarga& passo) {
    (void)Codigo;
    carregar_cabecalho(cab, passo);
    carregar_parcela_unica(parcelas, passo);
}

void FLancamento::carregar_chave(pelisk::USComboBox* combo, ado::Recordset& cab, const char* coluna,
                                 const char* tabela, PassosDeCarga& passo) {
    passo([&] {
        if (combo && !cab.Fields(coluna).Value().is_null()) selecionar_chave(*combo, CampoInteiro(cab, coluna), tabela);
    });
}

void FLancamento::carregar_combos(ado::Recordset& cab, PassosDeCarga& passo) {
    carregar_chave(txtConta, cab, "C_CODCTA", "tbl_contas", passo);
    carregar_chave(txtContato, cab, "C_CODCON", "tbl_contatos", passo);
    carregar_chave(txtCategoria, cab, "C_CODCAT", "tbl_categorias", passo);
}

void FLancamento::carregar_cabecalho(ado::Recordset& cab, PassosDeCarga& passo) {
    passo([&] { codigo_atual_ = CampoInteiro(cab, "C_CODFIN"); });
    carregar_combos(cab, passo);
    passo([&] {
        if (txtObservacoes) txtObservacoes->Text(CampoTexto(cab, "C_OBSERVACOES"));
    });
}

void FLancamento::carregar_parcela_unica(ado::Recordset* rs, PassosDeCarga& passo) {
    if (!rs || rs->EOF_()) return;
    passo([&] {
        if (txtData) txtData->Text(CampoData(*rs, "C_DATA"));
    });
    passo([&] {
        if (txtDocumento) txtDocumento->Text(CampoTexto(*rs, "C_NUMERO_DOCUMENTO"));
    });
    passo([&] {
        if (txtHistorico) txtHistorico->Text(CampoTexto(*rs, "C_HISTORICO"));
    });
    passo([&] {
        if (txtValor) txtValor->Text(CampoValor(*rs, "C_VALOR"));
    });
    passo([&] {
        if (txtConcluido) txtConcluido->Value(CampoNumero(*rs, "C_CONCLUIDO") != 0 ? 1 : 0);
    });
}

ParcelaLancamento FLancamento::parcela_dos_campos() const {
    ParcelaLancamento p;
    p.data = txtData ? txtData->TextTrim() : std::string();
    p.documento = txtDocumento ? txtDocumento->TextTrim() : std::string();
    p.historico = txtHistorico ? txtHistorico->TextTrim() : std::string();
    if (txtValor)
        if (auto v = txtValor->Amount().value) p.valor = *v;
    p.concluido = txtConcluido && txtConcluido->Value() != 0;
    return p;
}

bool FLancamento::data_e_valor_validos() {
    if (!txtData->IsValidDate() || !DataDeTexto(txtData->TextTrim())) {
        BalaoAtencao(*txtData, "Data inválida.", 3);
        return false;
    }
    const std::optional<vb::Currency> valor = ValorDaCaixa(*txtValor);
    if (!valor) return false;
    if (valor->scaled <= 0) {
        BalaoAtencao(*txtValor, "Informe o valor.", 2);
        return false;
    }
    return true;
}

bool FLancamento::verificar_combos() {
    if (!txtConta || txtConta->CurrentItemData() < 0) {
        BalaoAtencao(botao(7), "Clique no botão ao lado para incluir uma conta.", 3);
        return false;
    }
    if (!txtContato || txtContato->CurrentItemData() < 0) {
        BalaoAtencao(botao(9), perfil_.texto_contato, 3);
        return false;
    }
    if (!txtCategoria || txtCategoria->CurrentItemData() < 0) {
        BalaoAtencao(botao(11), "Clique no botão ao lado para incluir uma categoria.", 3);
        return false;
    }
    return true;
}

CabecalhoLancamento FLancamento::montar_cabecalho() {
    CabecalhoLancamento c;
    c.codigo = codigo_atual_;
    c.tipo = perfil_.tipo;
    c.conta = txtConta ? txtConta->CurrentItemData() : 0;
    c.contato = txtContato ? txtContato->CurrentItemData() : 0;
    c.categoria = txtCategoria ? txtCategoria->CurrentItemData() : 0;
    c.observacoes = txtObservacoes ? txtObservacoes->TextTrim() : std::string();
    return c;
}

bool FLancamento::conferir() {
    if (!verificar_combos() || !verificar_proprios()) return false;
    if (txtEtiquetas)
        if (const std::string erro = etiquetas::Ler(txtEtiquetas->Text()).erro; !erro.empty()) {
            BalaoAtencao(*txtEtiquetas, erro, 2);
            return false;
        }
    return true;
}

std::optional<bool> FLancamento::ocorrencia_aberta(AcaoNaOcorrencia acao, bool paga_agora) {
    const OcorrenciasDosLancamentos& o = Ocorrencias();
    if (!o.instaladas() || codigo_atual_ == 0) return false;
    bool aberta = false;
    if (!Rotina(perfil_.nome, acao == AcaoNaOcorrencia::Excluir ? "ExcluirTbl" : "SalvarTbl", [&] {
            aberta = o.EmAberto(codigo_atual_, acao, paga_agora);
            return true;
        }))
        return std::nullopt;
    return aberta;
}

void FLancamento::SalvarTbl() {
    com::Ref<vb::Form> manter(this);
    FecharBalao();
    if (!conferir()) return;
    // An open due date of a recurring bill is confirmed by its scope question alone, which
    // the write asks: one question for one save.
    const std::vector<ParcelaLancamento> parcelas = montar_parcelas();
    // A split that no longer adds up to the amount is told before the question.
    std::vector<std::vector<Parte>> divididas;
    if (!partes_por_parcela(parcelas, divididas)) return;
    const std::optional<bool> ocorrencia =
        parcelas.size() == 1 ? ocorrencia_aberta(AcaoNaOcorrencia::Alterar, parcelas[0].concluido)
                              : std::optional<bool>(false);
    if (!ocorrencia) return;
    if (!*ocorrencia && MsgBoxSimples(sobre_outro_ ? PerguntaSalvarSobreOutro : "Confirma as alterações?",
                                      vb::vbYesNo + vb::vbQuestion) != vb::vbYes)
        return;
    bool novo = false;
    if (gravar(*ocorrencia, novo) && loaded()) depois_de_salvar(novo);
}

bool FLancamento::SalvarAlteracoes() {
    com::Ref<vb::Form> manter(this);
    FecharBalao();
    if (!conferir()) return false;
    const std::vector<ParcelaLancamento> parcelas = montar_parcelas();
    const std::optional<bool> ocorrencia =
        parcelas.size() == 1 ? ocorrencia_aberta(AcaoNaOcorrencia::Alterar, parcelas[0].concluido)
                              : std::optional<bool>(false);
    bool novo = false;
    ao_fechar_ = true;
    const bool gravado = ocorrencia && gravar(*ocorrencia, novo);
    ao_fechar_ = false;
    return gravado;
}

void FLancamento::depois_de_salvar(bool novo) {
    if (exibir_formulario_) {
        Unload();
    } else if (novo) {
        if (MsgBoxSimples(std::string(PerguntaCadastrarNova) + perfil_.palavra +
                              "?",
                          vb::vbYesNo + vb::vbQuestion) == vb::vbYes)
            LimparCampos();
    } else {
        MsgBoxSimples("Alterações efetuadas com sucesso.", vb::vbInformation);
    }
}

bool FLancamento::pela_serie(const char* procedimento, const std::function<void()>& acao) {
    bool recusada = false;
    const bool feita = Rotina(perfil_.nome, procedimento, [&] {
        try {
            acao();
        } catch (const vb::Error& e) {
            // The series' own refusals, in words the person can act on.
            if (e.number() != static_cast<std::int32_t>(vb::ErrorNumber::InvalidProcedureCall)) throw;
            MsgBoxEx("<b>Atenção</b>: " + e.description(), vb::vbExclamation);
            recusada = true;
        }
        return true;
    });
    return feita && !recusada;
}

bool FLancamento::gravar_ocorrencia(const CabecalhoLancamento& cab, const ParcelaLancamento& parcela,
                                    const std::vector<Parte>& partes,
                                    const std::optional<std::vector<std::string>>& etiquetas) {
    const std::optional<Alcance> alcance = PerguntarAlcance(AcaoNaOcorrencia::Alterar);
    if (!alcance) return false;
    std::int32_t agora = 0;
    if (!pela_serie("SalvarTbl", [&] { agora = Ocorrencias().Alterar(codigo_atual_, cab, parcela, partes, *alcance, etiquetas); }))
        return false;
    alterado_ = true;
    if (!loaded()) return true;
    // What the form shows is what is stored now: the same entry, or the one of the new series
    // that now holds this due date (the one shown went with the old series' following dates).
    codigo_atual_ = agora;
    if (agora != 0) mostrar_atual();
    else LimparCampos();
    if (loaded()) Lembrar();
    return true;
}

bool FLancamento::gravar(bool ocorrencia, bool& novo) {
    CabecalhoLancamento cab = montar_cabecalho();
    std::vector<ParcelaLancamento> parcelas = montar_parcelas();
    novo = cab.codigo == 0;
    std::optional<std::vector<std::string>> etiquetas_digitadas;
    if (txtEtiquetas) etiquetas_digitadas = etiquetas::Ler(txtEtiquetas->Text()).nomes;
    std::vector<std::vector<Parte>> divididas;
    if (!partes_por_parcela(parcelas, divididas)) return false;
    // A due date of a recurring bill is saved through its series, with its split: this one's,
    // or the series' from it on.
    // The tags go with the rest, in the series' transaction: this due date's entry's, and the
    // new series' for "this and the following".
    if (ocorrencia && parcelas.size() == 1)
        return gravar_ocorrencia(cab, parcelas[0], perfil_.tipo == TipoTransferencia ? std::vector<Parte>{} : divididas[0],
                                 etiquetas_digitadas);
    // The parts go in the entry's transaction, after what the form's module writes there.
    const GravacaoJunto do_modulo = std::exchange(GravarComOLancamento, nullptr);
    std::map<std::int32_t, std::vector<Parte>> lidas = partes_lidas_;
    const bool com_partes = perfil_.tipo != TipoTransferencia;
    auto juntar = [&] {
        GravarComOLancamento = [do_modulo, divididas, &lidas, com_partes, historico = !novo, etiquetas_digitadas](
                                   const CabecalhoLancamento& c, const std::vector<ParcelaLancamento>& ps) {
            if (do_modulo) do_modulo(c, ps);
            if (etiquetas_digitadas) GravarEtiquetasDoLancamento(*ConexaoDb, c.codigo, *etiquetas_digitadas, historico);
            if (!com_partes) return;
            std::vector<std::int32_t> chaves;
            for (const ParcelaLancamento& p : ps) chaves.push_back(p.codigo);
            GravarPartesDoLancamento(chaves, divididas, lidas, historico);
        };
    };
    LancamentoLido lido = lido_;
    try {
        ResultadoGravacao r;
        juntar();
        while ((r = GravarLancamentoRepetindo(perfil_.nome, cab, parcelas, gravacao(), lido)) !=
               ResultadoGravacao::Gravado) {
            if (r == ResultadoGravacao::Alterado) {
                // Saving now would undo what the other user saved without anyone knowing: the
                // person chooses, and the typing stays on the form until then.
                const int escolha = MsgBoxComBotoes(MsgConflitoLancamento, vb::vbYesNoCancel + vb::vbExclamation,
                                                    {BotaoSalvarComoNovo, BotaoDescartar, BotaoContinuarEditando});
                if (escolha == vb::vbNo) {
                    mostrar_atual();
                    return false;
                }
                if (escolha != vb::vbYes) {
                    continuar_sobre_outro();
                    return false;
                }
            } else if (MsgBoxEx("<b>Atenção</b>: Este lançamento foi excluído por outro usuário. Você deseja salvá-lo "
                                "como um novo lançamento?",
                                vb::vbYesNo + vb::vbQuestion) != vb::vbYes) {
                // Never a success for a header that is gone: the user may store the entry anew.
                return false;
            }
            // A copy: the other's entry stays as it is, the typing goes into a new one.
            codigo_atual_ = 0;
            lido_ = {};
            cab.codigo = 0;
            novo = true;
            for (auto& p : parcelas) p.codigo = 0;
            esquecer_chaves_das_parcelas();
            // A new entry: the other's parts stay with the other's rows.
            lidas.clear();
            juntar();
        }
        GravarComOLancamento = nullptr;
    } catch (const PartesAlteradas&) {
        GravarComOLancamento = nullptr;
        // Another user split the entry otherwise meanwhile: theirs is kept, and shown.
        MsgBoxEx(MsgLancamentoAlterado, vb::vbExclamation);
        mostrar_atual();
        return false;
    } catch (const categorias::CategoriaExcluida& e) {
        GravarComOLancamento = nullptr;
        // The typing stays: the person picks a category that still exists and saves again.
        MsgBoxEx("<b>Atenção</b>: " + e.description(), vb::vbExclamation);
        return false;
    } catch (const CampoRecusado& e) {
        MsgBoxEx("<b>Atenção</b>: A base de dados não aceitou o valor do campo <b>" + e.rotulo +
                     "</b>. Nenhuma alteração foi salva.",
                 vb::vbExclamation);
        return false;
    } catch (const vb::Error& e) {
        // A full disk is no fault of the program: the person frees space and saves what is
        // still typed in the form.
        if (DiscoCheioNoServidor(e)) {
            MsgBoxEx(PromptDeFalha(CausaFalhaServidor(e) + " Nenhuma alteração foi salva.", e.description()),
                     vb::vbExclamation);
            return false;
        }
        TratarErro(perfil_.nome, "SalvarTbl", e.number(), e.description(), 0);
        return false;
    }
    codigo_atual_ = cab.codigo;
    lido_ = std::move(lido);
    sobre_outro_ = false;
    if (com_partes) {
        partes_lidas_.clear();
        for (std::size_t i = 0; i < parcelas.size() && i < divididas.size(); ++i)
            if (!divididas[i].empty()) partes_lidas_[parcelas[i].codigo] = divididas[i];
    }
    parcelas_gravadas(parcelas);
    alterado_ = true;
    if (loaded()) Lembrar();
    avisar_gravado(cab, parcelas);
    return true;
}

// What other modules say of the entry saved (a budget passed ...): beside the category while the
// form stays, in a message when the save closes it (the question of a form closing, a form
// opened to show one entry), where a balloon would go with the form unseen.
void FLancamento::avisar_gravado(const CabecalhoLancamento& cab, const std::vector<ParcelaLancamento>& parcelas) {
    if (!loaded()) return;
    // The form's own module first (a card past its limit, said beside the amount), then the
    // others' (a budget passed, beside the category): one balloon says both.
    std::string aviso, outro;
    const char* perto = "txtCategoria";
    if (extensao_) Rotina(perfil_.nome, "SalvarTbl", [&] { aviso = extensao_->aviso_gravado(cab, parcelas); });
    if (!aviso.empty()) perto = "txtValor";
    if (AvisoAoGravarLancamento) Rotina(perfil_.nome, "SalvarTbl", [&] { outro = AvisoAoGravarLancamento(cab, parcelas); });
    if (!outro.empty()) aviso += (aviso.empty() ? "" : "\r\n") + outro;
    if (aviso.empty()) return;
    if (ao_fechar_ || exibir_formulario_) {
        MsgBoxEx("<b>Atenção</b>: " + aviso, vb::vbExclamation);
    } else if (vb::Control* c = controls().find(perto)) {
        BalaoAtencao(*c, aviso, 2);
    }
}

void FLancamento::ExcluirTbl() {
    const std::optional<bool> ocorrencia = ocorrencia_aberta(AcaoNaOcorrencia::Excluir, false);
    if (!ocorrencia) return;
    ResultadoExclusao r = ResultadoExclusao::JaExcluido;
    if (*ocorrencia) {
        // One question: its scope, which says the delete cannot be undone.
        const std::optional<Alcance> alcance = PerguntarAlcance(AcaoNaOcorrencia::Excluir);
        if (!alcance) return;
        if (!pela_serie("ExcluirTbl", [&] { Ocorrencias().Excluir(codigo_atual_, *alcance); })) return;
        r = ResultadoExclusao::Excluido;
    } else {
        if (MsgBoxEx("<b>Atenção</b>: Esta operação não poderá ser desfeita. Confirma a exclusão da " +
                         std::string(perfil_.palavra) + " selecionada?",
                     vb::vbYesNo + vb::vbQuestion) != vb::vbYes)
            return;
        if (!Rotina(perfil_.nome, "ExcluirTbl", [&] {
                r = ExcluirLancamento(codigo_atual_, lido_, perfil_.nome);
                return true;
            }))
            return;
    }
    if (r == ResultadoExclusao::Alterado) {
        // The user decided on the entry the form showed, not on the one stored now.
        MsgBoxEx(MsgExclusaoLancamentoAlterado, vb::vbExclamation);
        mostrar_atual();
        return;
    }
    if (r == ResultadoExclusao::Excluido) {
        alterado_ = true;
        if (exibir_formulario_) {
            // Nothing of a deleted entry is left to save.
            Lembrar();
            Unload();
            return;
        }
    } else {
        MsgBoxEx("<b>Atenção</b>: Erro ao efetuar a exclusão do registro. É possível que ele já tenha sido excluído por "
                 "outro usuário.",
                 vb::vbExclamation);
    }
    std::int32_t k = 0;
    if (!Rotina(perfil_.nome, "ExcluirTbl", [&] {
            k = VizinhoDoTipo(perfil_.tipo, codigo_atual_);
            return true;
        }))
        return;
    if (k != 0) CarregarTbl(k, false, nullptr);
    else LimparCampos();
}

void FLancamento::LimparCampos() {
    codigo_atual_ = 0;
    lido_ = {};
    sobre_outro_ = false;
    for (int i = 0; i < controls().Count(); ++i) {
        vb::Control& c = controls().Item(i);
        if (auto* t = dynamic_cast<pelisk::USTextBoxEx*>(&c)) t->Text("");
        else if (auto* k = dynamic_cast<pelisk::USCheckBox*>(&c)) k->Value(c.Tag == "C" ? 1 : 0);
    }
    // A new entry is dated today, as the form opens.
    if (txtData) txtData->Text(TextoDeData(vb::Today()));
    partes_.clear();
    partes_lidas_.clear();
    mostrar_desdobramento();
    limpar_extra();
    if (auto* c = primeiro_combo()) DefinirFoco(*c);
    Lembrar();
}

bool FLancamento::salvo_para_comprovantes() {
    FecharBalao();
    // A receipt belongs to a stored entry: what is typed is saved (or let go) first.
    if (codigo_atual_ == 0 || TemAlteracoes()) {
        if (!TalvezSalvar() || codigo_atual_ == 0) {
            if (codigo_atual_ == 0)
                MsgBoxSimples("Salve este lançamento antes de anexar comprovantes a ele.", vb::vbInformation);
            return false;
        }
    }
    return true;
}

void FLancamento::btnComprovantes_Click() {
    Rotina(perfil_.nome, "btnComprovantes_Click", [&] {
        if (salvo_para_comprovantes()) FComprovantes::Mostrar(codigo_atual_);
    });
}

void FLancamento::comprovantes_soltos(const std::vector<std::string>& arquivos) {
    Rotina(perfil_.nome, "comprovantes_soltos", [&] {
        // A box of the form's own in front of it (a question, the receipts) takes no drop here.
        if (!loaded() || !win::IsWindowEnabled(hWnd()) || arquivos.empty() || !salvo_para_comprovantes()) return;
        std::vector<comprovantes::Recusado> recusados;
        ExigirConexao(perfil_.nome);
        comprovantes::anexar_varios(codigo_atual_, arquivos, comprovantes::LimiteConfigurado(), recusados);
        FComprovantes::AvisarRecusados(recusados, arquivos.size());
        // The person sees what the entry keeps now.
        if (loaded() && recusados.size() < arquivos.size()) FComprovantes::Mostrar(codigo_atual_);
    });
}

void FLancamento::btnHistorico_Click() {
    Rotina(perfil_.nome, "btnHistorico_Click", [&] {
        FecharBalao();
        if (codigo_atual_ == 0) {
            MsgBoxSimples("Este lançamento ainda não foi salvo: não há alterações a mostrar.", vb::vbInformation);
            return;
        }
        // An undo there reads the entry again over what is typed here: that is saved (or let go)
        // first.
        if (!TalvezSalvar() || codigo_atual_ == 0) return;
        if (FHistoricoLancamento::Mostrar(codigo_atual_)) CarregarTbl(codigo_atual_, false, nullptr);
    });
}

void FLancamento::mudar_para(std::int32_t Codigo) {
    if (PodeMudar(codigo_atual_, Codigo)) CarregarTbl(Codigo, false, nullptr);
}

void FLancamento::USBtn_Click(int Index) {
    Rotina(perfil_.nome, "USBtn_Click(" + std::to_string(Index) + ")", [&] {
        FecharBalao();
        if (Index < 0 || Index > perfil_.ultimo_botao) return;
        std::string filtro = " AND C_TIPO=" + std::to_string(perfil_.tipo);
        switch (Index) {
        case 0:
            if (MsgBoxSimples("Você deseja incluir um novo registro?", vb::vbYesNo + vb::vbQuestion + vb::vbDefaultButton2) == vb::vbYes) LimparCampos();
            break;
        case 1: SalvarTbl(); break;
        case 2: {
            std::int32_t k = SelecionarLancamento(perfil_.tipo);
            if (k > 0) mudar_para(k);
            break;
        }
        case 3:
            if (codigo_atual_ != 0) {
                ExcluirTbl();
            } else {
                MsgBoxEx("<b>Atenção</b>: O registro ainda não foi salvo. Exclusão não permitida.", vb::vbExclamation);
            }
            break;
        case 4: Unload(); break;
        case 5: mudar_para(VoltarTbl("tbl_financeiro", "C_CODFIN", codigo_atual_, filtro)); break;
        case 6: mudar_para(AvancarTbl("tbl_financeiro", "C_CODFIN", codigo_atual_, filtro)); break;
        default: botao_proprio(Index); break;
        }
    });
}

// Buttons 7 to 12 of the income and expense forms.
void FLancamento::botao_proprio(int Index) {
    auto& s = servicos();
    std::int32_t k = 0;
    switch (Index) {
    case 7:
        k = s.IncluirConta();
        if (k != 0 && txtConta) {
            setComboContas(*txtConta, false, false);
            setItemIndexByData(*txtConta, k);
        }
        break;
    case 8:
        k = s.SelecionarConta();
        if (k > 0 && txtConta) setItemIndexByData(*txtConta, k);
        break;
    case 9:
        k = s.IncluirContato(perfil_.grupo_contato);
        if (k != 0 && txtContato) {
            encher_contatos();
            setItemIndexByData(*txtContato, k);
        }
        break;
    case 10:
        k = s.SelecionarContato(perfil_.grupo_contato);
        if (k > 0 && txtContato) setItemIndexByData(*txtContato, k);
        break;
    case 11:
        k = s.IncluirCategoria();
        if (k != 0 && txtCategoria) {
            setComboCategorias(*txtCategoria, false);
            setItemIndexByData(*txtCategoria, k);
        }
        break;
    case 12:
        k = s.SelecionarCategoria();
        if (k > 0 && txtCategoria) setItemIndexByData(*txtCategoria, k);
        break;
    default: break;
    }
}

void AbrirLancamento(std::int32_t codigo, std::int32_t tipo, std::int32_t modo, vb::Form* dono) {
    if (tipo == 2) FLanTransferencias::Obter().CarregarTbl(codigo, true, dono);
    else if (tipo == 0 && modo == 1) FLanReceitas::Obter().CarregarTbl(codigo, true, dono);
    else if (tipo == 0) FLanReceitasS::Obter().CarregarTbl(codigo, true, dono);
    else if (tipo == 1 && modo == 1) FLanDespesas::Obter().CarregarTbl(codigo, true, dono);
    else if (tipo == 1) FLanDespesasS::Obter().CarregarTbl(codigo, true, dono);
}

// ---- the split ----------------------------------------------------------------------------------

void FLancamento::ler_partes(std::int32_t Codigo) {
    partes_lidas_ = perfil_.tipo == TipoTransferencia ? std::map<std::int32_t, std::vector<Parte>>{}
                                                       : LerPartesDoLancamento(Codigo);
    partes_ = JuntarPartes(partes_lidas_);
    mostrar_desdobramento();
}

bool FLancamento::TemAlteracoes() const {
    if (ComAlteracoes<vb::Form>::TemAlteracoes()) return true;
    // The stored split as the window shows it: two parts of one category and note are one.
    return JuntarPartes({{0, partes_}}) != JuntarPartes(partes_lidas_);
}

void FLancamento::mostrar_desdobramento() {
    auto* b = achar<pelisk::USButton>("btnDesdobrar");
    if (!b) return;
    b->Caption(partes_.empty() ? "D&esdobrar..." : "D&esdobrado (" + std::to_string(partes_.size()) + ")");
}

void FLancamento::abrir_desdobramento() {
    FecharBalao();
    vb::Currency total;
    // What the form's module would write with a save is no concern of the window.
    const GravacaoJunto antes = GravarComOLancamento;
    for (const ParcelaLancamento& p : montar_parcelas()) total = vb::Currency::from_scaled(total.scaled + p.valor.scaled);
    GravarComOLancamento = antes;
    if (total.scaled <= 0) {
        if (txtValor) BalaoAtencao(*txtValor, "Informe o valor antes de desdobrar o lançamento.", 2);
        return;
    }
    // A new split starts from the entry's own category.
    const std::optional<std::vector<Parte>> r = AbrirDesdobramento(
        total, partes_, txtCategoria && txtCategoria->ListIndex() >= 0 ? txtCategoria->CurrentItemData() : 0);
    if (!r) return;
    partes_ = *r;
    mostrar_desdobramento();
}

bool FLancamento::partes_por_parcela(const std::vector<ParcelaLancamento>& parcelas,
                                     std::vector<std::vector<Parte>>& out) {
    out.assign(parcelas.size(), {});
    if (partes_.empty()) return true;
    std::vector<vb::Currency> valores;
    vb::Currency total;
    for (const ParcelaLancamento& p : parcelas) {
        valores.push_back(p.valor);
        total = vb::Currency::from_scaled(total.scaled + p.valor.scaled);
    }
    std::string erro = ConferirPartes(partes_, total);
    std::optional<std::vector<std::vector<Parte>>> divididas;
    if (erro.empty()) {
        divididas = DividirPorParcela(partes_, valores);
        if (!divididas) erro = "O lançamento não tem valor para desdobrar.";
    }
    if (!erro.empty()) {
        vb::Control* perto = controls().find("btnDesdobrar");
        if (!perto) perto = txtValor;
        if (perto) BalaoAtencao(*perto, "Desdobramento: " + erro, 2);
        return false;
    }
    out = std::move(*divididas);
    return true;
}

}  // namespace fintaro
