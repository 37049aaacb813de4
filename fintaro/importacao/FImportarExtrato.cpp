#include "fintaro/importacao/FImportarExtrato.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "fintaro/entries/FLanDemonstrativoFinanceiro.h"
#include "fintaro/entries/FLancamento.h"
#include "fintaro/entries/pesquisa_grid.h"
#include "fintaro/entries/servicos.h"
#include "fintaro/entries/sql_lancamentos.h"
#include "fintaro/importacao/FDesfazerImportacao.h"
#include "fintaro/importacao/FMapeamentoExtrato.h"
#include "fintaro/importacao/FRegrasImportacao.h"
#include "fintaro/registers/cadastro.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/gravacao.h"
#include "fintaro/startup/mensagens.h"
#include "fintaro/startup/modCombo.h"
#include "fintaro/startup/modErros.h"
#include "fintaro/startup/modGlobal.h"
#include "pelisk2012/buttons/USButton.h"
#include "pelisk2012/buttons/USCheckBox.h"
#include "pelisk2012/foundation/qj_commondialogs.h"
#include "pelisk2012/frame/USForm.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "pelisk2012/lists/USComboBox.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/base/error.h"
#include "platform/base/format.h"
#include "platform/base/text.h"
#include "platform/base/vbstring.h"
#include "platform/data/connection.h"
#include "platform/system/settings.h"
#include "platform/vb/intrinsics.h"
#include "platform/vb/runtime.h"

namespace fintaro {

namespace {
constexpr std::uint32_t VermelhoEscuro = 128, Azul = 10236447, Ardosia = 9531497;
constexpr const char* Nome = "FImportarExtrato";
// The action list's items past the actions: the payment of the open row at (item - this).
constexpr std::int32_t PagamentoDaAberta = 100;
// A statement larger than this is no bank's export of one account: refused before reading.
constexpr std::uintmax_t TamanhoMaximo = 64u * 1024u * 1024u;
using Padrao = InstanciaPadrao<FImportarExtrato>;
using importacao::Acao;

template <class T>
T* achar(const vb::Form& f, const char* nome, int indice = -1) {
    return dynamic_cast<T*>(f.controls().find(nome, indice));
}

void legenda(const vb::Form& f, const char* nome, const std::string& texto, std::uint32_t cor = 0) {
    if (auto* l = achar<vb::Label>(f, nome)) {
        l->Caption(texto);
        l->ForeColor(cor);
    }
}

std::string nome_de(const std::vector<std::pair<std::int32_t, std::string>>& lista, std::int32_t chave) {
    for (const auto& [k, n] : lista)
        if (k == chave) return n;
    return {};
}

std::string texto_acao(Acao a) {
    switch (a) {
    case Acao::Novo: return "Novo lançamento";
    case Acao::Pagamento: return "Pagamento";
    case Acao::Transferencia: return "Transferência";
    case Acao::JaImportado: return "Já importado";
    case Acao::Ignorar: return "Ignorar";
    }
    return {};
}

// The actions a line may take: what the review proposed, a new entry and ignoring it. A line
// already imported stays so (its key is in the book: a save would add nothing).
std::vector<Acao> acoes_possiveis(const importacao::LinhaRevisao& proposta) {
    if (proposta.acao == Acao::JaImportado) return {Acao::JaImportado};
    std::vector<Acao> v;
    if (proposta.acao == Acao::Pagamento || proposta.acao == Acao::Transferencia) v.push_back(proposta.acao);
    v.push_back(Acao::Novo);
    v.push_back(Acao::Ignorar);
    return v;
}

// The lines the save will write something for.
int linhas_a_gravar(const importacao::Revisao& r) {
    return static_cast<int>(std::count_if(r.linhas.begin(), r.linhas.end(), [](const importacao::LinhaRevisao& l) {
        return l.acao != Acao::JaImportado && l.acao != Acao::Ignorar;
    }));
}

bool parece_ofx(std::string_view bytes) {
    std::string inicio = vb::ascii_lower(std::string(bytes.substr(0, 4096)));
    return inicio.find("ofxheader") != std::string::npos || inicio.find("<ofx") != std::string::npos;
}

std::string descricao_extrato(const extrato::Extrato& e, const std::string& formato) {
    std::string s = formato;
    if (e.cartao) s += " - cartão";
    if (!e.banco.empty()) s += " - banco " + e.banco;
    if (!e.agencia.empty()) s += " ag. " + e.agencia;
    if (!e.conta.empty()) s += (e.cartao ? " nº " : " conta ") + e.conta;
    s += " - " + std::to_string(e.lancamentos.size()) + (e.lancamentos.size() == 1 ? " linha" : " linhas");
    return s;
}
}  // namespace

void ColunasDasLinhas(pelisk::USFlexGrid& grid) {
    if (grid.ListCount() == 0) {
        ColunasDentroDaGrade(&grid);
        return;
    }
    grid.ColumnsForceFit();
    CabecalhosETextosInteiros(grid);
}

FImportarExtrato::FImportarExtrato() {
    RegistrarControlesLancamentos();
    Name(Nome);
    form_file(ArquivoFormulario(Nome));
}

FImportarExtrato::~FImportarExtrato() = default;

FImportarExtrato& FImportarExtrato::Obter() { return Padrao::obter(); }
FImportarExtrato* FImportarExtrato::Instancia() { return Padrao::atual().get(); }

void FImportarExtrato::Mostrar(vb::Form* dono, const std::string& arquivo) {
    FImportarExtrato& f = Obter();
    if (!f.Carregado()) f.Show(0, dono);
    else {
        f.Show();
        win::BringWindowToTop(f.hWnd());
    }
    if (!arquivo.empty()) f.AbrirArquivo(arquivo);
}

bool FImportarExtrato::ArquivoDeExtrato(const std::string& caminho) {
    if (caminho.size() < 4) return false;
    std::string fim = vb::ascii_lower(caminho.substr(caminho.size() - 4));
    return fim == ".ofx" || fim == ".csv";
}

std::string FImportarExtrato::TextoMoeda(vb::Currency valor) {
    return vb::Format(vb::Variant(valor), "#,##0.00");
}

std::string FImportarExtrato::TextoAcao(const importacao::LinhaRevisao& linha) {
    std::string s = texto_acao(linha.acao);
    if ((linha.acao == Acao::Pagamento || linha.acao == Acao::Transferencia) && !linha.casado.empty())
        s += ": " + linha.casado;
    return s;
}

void FImportarExtrato::Form_Load() {
    carregado_ = true;
    altura_.lembrar(*this);
    grid_ = achar<pelisk::USFlexGrid>(*this, "GridExtrato");
    txtConta = achar<pelisk::USComboBox>(*this, "txtConta");
    txtExtrato = achar<pelisk::USComboBox>(*this, "txtExtrato");
    txtAcao = achar<pelisk::USComboBox>(*this, "txtAcao");
    txtContato = achar<pelisk::USComboBox>(*this, "txtContato");
    txtCategoria = achar<pelisk::USComboBox>(*this, "txtCategoria");
    chkCriarContato = achar<pelisk::USCheckBox>(*this, "chkCriarContato");
    chkLembrar = achar<pelisk::USCheckBox>(*this, "chkLembrar");
    txtArquivo = achar<pelisk::USTextBoxEx>(*this, "txtArquivo");
    for (int i = 0; i <= 5; ++i)
        if (auto* b = achar<pelisk::USButton>(*this, "USBtn", i))
            conexoes_.emplace_back(b->Click.connect([this, i] { USBtn_Click(i); }));
    preenchendo_ = true;
    if (txtConta) setComboContas(*txtConta, false, true);
    if (txtCategoria) setComboCategorias(*txtCategoria, true);
    for (auto rs = Executar("Select C_CODCAT, C_DESCRICAO From tbl_categorias", {}); !rs->EOF_(); rs->MoveNext())
        categorias_.emplace_back(CampoInteiro(*rs, "C_CODCAT"), CampoTexto(*rs, "C_DESCRICAO"));
    preencher_contatos();
    preenchendo_ = false;
    if (txtConta) conexoes_.emplace_back(txtConta->ListIndexChange.connect([this] {
        if (!preenchendo_ && !extratos_.empty()) rever();
    }));
    if (txtExtrato) conexoes_.emplace_back(txtExtrato->ListIndexChange.connect([this] {
        if (!preenchendo_) extrato_escolhido();
    }));
    if (txtAcao) conexoes_.emplace_back(txtAcao->ListIndexChange.connect([this] { acao_mudou(); }));
    if (txtContato) conexoes_.emplace_back(txtContato->ListIndexChange.connect([this] { contato_mudou(); }));
    if (txtCategoria) conexoes_.emplace_back(txtCategoria->ListIndexChange.connect([this] { categoria_mudou(); }));
    for (auto* c : {chkCriarContato, chkLembrar})
        if (c) conexoes_.emplace_back(c->Click.connect([this] { marcas_mudaram(); }));
    if (grid_) conexoes_.emplace_back(grid_->RowColChanged.connect([this] { linha_selecionada(); }));
    linha_selecionada();
    limpar_conciliacao();
    caber_na_tela();
    if (auto* frame = achar<pelisk::USForm>(*this, "Formulario")) frame->CenterOnScreenEx();
}

void FImportarExtrato::caber_na_tela() {
    altura_.caber_pela_lista(*this, grid_);
    ColunasDentroDaGrade(grid_);
}

void FImportarExtrato::Form_Resize() { caber_na_tela(); }

void FImportarExtrato::Form_Activate() { vb::Screen().MousePointer = vb::vbDefault; }

void FImportarExtrato::Form_KeyDown(std::int16_t& KeyCode, std::int16_t Shift) {
    (void)Shift;
    EnterComoTab(*this, KeyCode);
}

void FImportarExtrato::Form_Unload(int& Cancel) {
    (void)Cancel;
    conexoes_.clear();
    grid_ = nullptr;
    FecharBalao();
    Padrao::soltar(this);
}

// Every contact, clients and suppliers alike: a statement's line may be either.
void FImportarExtrato::preencher_contatos() {
    contatos_.clear();
    auto rs = Executar("Select C_CODCON, C_NOME From tbl_contatos Where C_INATIVO=0 Order By C_NOME", {});
    for (; !rs->EOF_(); rs->MoveNext()) contatos_.emplace_back(CampoInteiro(*rs, "C_CODCON"), CampoTexto(*rs, "C_NOME"));
}

std::int32_t FImportarExtrato::conta() const {
    return txtConta && txtConta->ListIndex() >= 0 ? txtConta->CurrentItemData() : 0;
}

// ---- the file ---------------------------------------------------------------------------------

void FImportarExtrato::escolher_arquivo() {
    com::Ref<pelisk::QJ_COMMONDIALOGS> dialogo = com::make_ref<pelisk::QJ_COMMONDIALOGS>();
    dialogo->Path(vb::GetSetting(NomeProduto, "Principal", "Último extrato"));
    dialogo->Filter("Extratos (*.ofx;*.csv)|*.ofx;*.csv|Todos os arquivos (*.*)|*.*");
    dialogo->DialogFile(static_cast<pelisk::wModeType>(1), "::. Importar extrato");
    if (dialogo->Cancel().to_bool()) return;
    vb::SaveSetting(NomeProduto, "Principal", "Último extrato", dialogo->Path());
    std::string caminho = dialogo->FullPath();
    dialogo = nullptr;
    vb::DoEvents();
    AbrirArquivo(caminho);
}

bool FImportarExtrato::AbrirArquivo(const std::string& caminho) {
    FecharBalao();
    std::error_code ec;
    const auto tamanho = std::filesystem::file_size(caminho, ec);
    std::string bytes;
    bool lido = false;
    if (!ec && tamanho <= TamanhoMaximo) {
        std::ifstream in(caminho, std::ios::binary);
        std::ostringstream s;
        if (in && (s << in.rdbuf())) {
            bytes = s.str();
            lido = true;
        } else if (in && tamanho == 0) {
            lido = true;
        }
    }
    if (!lido) {
        MsgBoxSimples(!ec && tamanho > TamanhoMaximo ? "O arquivo é grande demais para ser um extrato:\r\n\r\n" + caminho
                                                     : "Não foi possível ler o arquivo:\r\n\r\n" + caminho,
                      vb::vbExclamation);
        return false;
    }
    arquivo_ = caminho;
    bytes_ = std::move(bytes);
    mapeamento_.reset();
    if (txtArquivo) txtArquivo->Text(caminho);
    extrato::Resultado r = extrato::ler(bytes_, nullptr);
    if (r.precisa_mapeamento) {
        // A CSV of no bank the readers know: read through the mapping the user made for this
        // account, or one asked now.
        std::optional<extrato::Mapeamento> guardado;
        if (conta() > 0)
            Rotina(Nome, "AbrirArquivo", [&] { guardado = importacao::mapeamento(*ConexaoDb, conta(), bytes_); });
        extrato::Resultado com_guardado;
        if (guardado) com_guardado = extrato::ler(bytes_, &*guardado);
        if (guardado && !com_guardado.erro) {
            mapeamento_ = guardado;
            return mostrar_resultado(std::move(com_guardado));
        }
        std::optional<extrato::Mapeamento> m = pedir_mapeamento(guardado);
        if (!m) {
            extratos_.clear();
            revisao_ = {};
            propostas_.clear();
            preencher_grade();
            return false;
        }
        mapeamento_ = m;
        return mostrar_resultado(extrato::ler(bytes_, &*mapeamento_));
    }
    return mostrar_resultado(std::move(r));
}

std::optional<extrato::Mapeamento> FImportarExtrato::pedir_mapeamento(const std::optional<extrato::Mapeamento>& atual) {
    if (PedirMapeamentoHook) return PedirMapeamentoHook(bytes_, atual);
    return FMapeamentoExtrato::Pedir(bytes_, atual);
}

bool FImportarExtrato::mostrar_resultado(extrato::Resultado r) {
    extratos_.clear();
    revisao_ = {};
    propostas_.clear();
    ultimo_lote_ = 0;
    limpar_conciliacao();
    if (r.erro) {
        preencher_grade();
        // The reader's words as they are: they may quote the file, which is no mark-up.
        MsgBoxSimples("O arquivo não pode ser importado:\r\n\r\n" + r.erro->motivo +
                          "\r\n\r\nNenhuma linha foi importada.",
                      vb::vbExclamation);
        return false;
    }
    extratos_ = std::move(r.extratos);
    formato_ = r.formato;
    if (extratos_.empty()) {
        preencher_grade();
        MsgBoxSimples("O arquivo não traz nenhum extrato:\r\n\r\n" + arquivo_, vb::vbExclamation);
        return false;
    }
    preenchendo_ = true;
    if (txtExtrato) {
        txtExtrato->Clear();
        for (std::size_t i = 0; i < extratos_.size(); ++i)
            txtExtrato->AddItem(vb::Variant(DuplicarEComercial(descricao_extrato(extratos_[i], formato_))),
                                static_cast<std::int32_t>(i));
        txtExtrato->ListIndex(0);
    }
    preenchendo_ = false;
    extrato_escolhido();
    return true;
}

void FImportarExtrato::extrato_escolhido() {
    std::int32_t i = txtExtrato && txtExtrato->ListIndex() >= 0 ? txtExtrato->CurrentItemData() : 0;
    if (i < 0 || i >= static_cast<std::int32_t>(extratos_.size())) return;
    // The account the file names, when one of the accounts fits; else the one chosen stays.
    std::int32_t proposta = 0;
    Rotina(Nome, "extrato_escolhido", [&] { proposta = importacao::propor_conta(*ConexaoDb, extratos_[i]); });
    if (proposta > 0 && txtConta) {
        preenchendo_ = true;
        setItemIndexByData(*txtConta, proposta);
        preenchendo_ = false;
    }
    rever();
}

void FImportarExtrato::rever() {
    std::int32_t i = txtExtrato && txtExtrato->ListIndex() >= 0 ? txtExtrato->CurrentItemData() : 0;
    revisao_ = {};
    propostas_.clear();
    limpar_conciliacao();
    if (i >= 0 && i < static_cast<std::int32_t>(extratos_.size()) && conta() > 0) {
        vb::Screen().MousePointer = vb::vbArrowHourglass;
        Rotina(Nome, "rever", [&] {
            revisao_ = importacao::revisar(*ConexaoDb, conta(), extratos_[i]);
            revisao_.arquivo = std::filesystem::path(arquivo_).filename().string();
        });
        vb::Screen().MousePointer = vb::vbDefault;
        propostas_ = revisao_.linhas;
    }
    preencher_grade();
    if (!extratos_.empty() && conta() <= 0)
        BalaoAtencao(*txtConta, "Escolha a conta em que o extrato será importado.", 3);
}

// ---- the review grid ----------------------------------------------------------------------------

void FImportarExtrato::preencher_grade() {
    if (!grid_) return;
    grid_->Redraw(false);
    grid_->Clear();
    // The columns fit the grid while it is empty.
    ColunasDentroDaGrade(grid_);
    for (std::size_t i = 0; i < revisao_.linhas.size(); ++i) {
        const auto& l = revisao_.linhas[i].lancamento;
        std::string linha = TextoDeData(l.data) + '\t' + vb::Replace(l.descricao, "\t", " ") + '\t' +
                            TextoDeValor(l.valor) + "\t\t\t\t";
        std::int32_t r = grid_->AddItem(linha, -1, false, false, false, true, static_cast<std::int32_t>(i));
        mostrar_linha_na_grade(r);
    }
    grid_->TotalLineColAlignment(2, 6);
    grid_->Redraw(true);
    ColunasDasLinhas(*grid_);
    if (grid_->ListCount() > 0) grid_->Row(0);
    linha_selecionada();
}

void FImportarExtrato::mostrar_linha_na_grade(std::int32_t r) {
    if (!grid_ || r < 0 || r >= grid_->ListCount()) return;
    std::int32_t i = grid_->RowData(r);
    if (i < 0 || i >= static_cast<std::int32_t>(revisao_.linhas.size())) return;
    const importacao::LinhaRevisao& l = revisao_.linhas[i];
    const bool novo = l.acao == Acao::Novo;
    grid_->CellText(r, 3, TextoAcao(l));
    std::string contato;
    if (novo) {
        if (l.contato != 0) contato = nome_de(contatos_, l.contato);
        else if (!l.contato_novo.empty()) contato = l.contato_novo + (l.criar_contato ? " (novo)" : " (criar?)");
    }
    grid_->CellText(r, 4, contato);
    grid_->CellText(r, 5, novo && l.categoria != 0 ? nome_de(categorias_, l.categoria) : std::string());
    grid_->CellText(r, 6, novo && l.lembrar ? "Sim" : "");
    std::uint32_t cor = l.lancamento.valor.scaled < 0 ? VermelhoEscuro : Azul;
    if (l.acao == Acao::JaImportado || l.acao == Acao::Ignorar) cor = Ardosia;
    grid_->RowForeColor(r, cor);
}

importacao::LinhaRevisao* FImportarExtrato::linha_atual() {
    if (!grid_ || grid_->Row() < 0 || grid_->Row() >= grid_->ListCount()) return nullptr;
    std::int32_t i = grid_->RowData(grid_->Row());
    if (i < 0 || i >= static_cast<std::int32_t>(revisao_.linhas.size())) return nullptr;
    return &revisao_.linhas[i];
}

// The fields under the grid show the selected line.
void FImportarExtrato::linha_selecionada() {
    importacao::LinhaRevisao* l = linha_atual();
    preenchendo_ = true;
    if (txtAcao) {
        txtAcao->Clear();
        if (l) {
            const auto& proposta = propostas_[static_cast<std::size_t>(l - revisao_.linhas.data())];
            for (Acao a : acoes_possiveis(proposta)) {
                importacao::LinhaRevisao modelo = proposta;
                modelo.acao = a;
                txtAcao->AddItem(vb::Variant(DuplicarEComercial(TextoAcao(modelo))), static_cast<std::int32_t>(a));
            }
            abertas_da_linha(*l, proposta);
            std::int32_t escolhido = static_cast<std::int32_t>(l->acao);
            for (std::size_t i = 0; i < abertas_.size(); ++i) {
                const auto& a = abertas_[i];
                txtAcao->AddItem(vb::Variant(DuplicarEComercial("Pagamento: " + a.historico + " (" + TextoDeData(a.data) +
                                                                ")")),
                                 PagamentoDaAberta + static_cast<std::int32_t>(i));
                if (l->acao == Acao::Pagamento && l->parcela == a.parcela) escolhido = PagamentoDaAberta + static_cast<std::int32_t>(i);
            }
            setItemIndexByData(*txtAcao, escolhido);
        }
        txtAcao->Enabled(l != nullptr && txtAcao->ListCount() > 1);
    }
    const bool novo = l && l->acao == Acao::Novo;
    if (txtContato) {
        txtContato->Clear();
        txtContato->AddItem(vb::Variant("-"), 0);
        if (l && !l->contato_novo.empty()) txtContato->AddItem(vb::Variant(DuplicarEComercial(l->contato_novo) + " (novo)"), -1);
        for (const auto& [k, n] : contatos_) txtContato->AddItem(vb::Variant(DuplicarEComercial(n)), k);
        if (l && l->contato == 0 && !l->contato_novo.empty() && l->criar_contato) setItemIndexByData(*txtContato, -1);
        else setItemIndexByData(*txtContato, l ? l->contato : 0);
        txtContato->Enabled(novo);
    }
    if (txtCategoria) {
        setItemIndexByData(*txtCategoria, l ? l->categoria : 0);
        txtCategoria->Enabled(novo);
    }
    if (chkCriarContato) {
        const bool ha_novo = novo && !l->contato_novo.empty() && l->contato == 0;
        chkCriarContato->Caption(l && !l->contato_novo.empty() ? "Criar o contato " + DuplicarEComercial(l->contato_novo)
                                                                : std::string("Criar este contato"));
        chkCriarContato->Value(ha_novo && l->criar_contato ? 1 : 0);
        chkCriarContato->Enabled(ha_novo);
    }
    if (chkLembrar) {
        chkLembrar->Value(novo && l->lembrar ? 1 : 0);
        chkLembrar->Enabled(novo);
    }
    preenchendo_ = false;
    if (auto* b = achar<pelisk::USButton>(*this, "USBtn", 1)) b->Enabled(linhas_a_gravar(revisao_) > 0);
    if (auto* b = achar<pelisk::USButton>(*this, "USBtn", 5)) b->Enabled(!arquivo_.empty() && !parece_ofx(bytes_));
}

// The open rows the line may pay besides the one the review proposed, less those another line
// of the statement pays already.
void FImportarExtrato::abertas_da_linha(const importacao::LinhaRevisao& l, const importacao::LinhaRevisao& proposta) {
    abertas_.clear();
    if (proposta.acao == Acao::JaImportado || proposta.acao == Acao::Transferencia || conta() <= 0) return;
    std::vector<importacao::Aberta> todas;
    Rotina(Nome, "abertas", [&] { todas = importacao::abertas(*ConexaoDb, conta(), l.lancamento); });
    for (const importacao::Aberta& a : todas) {
        if (proposta.acao == Acao::Pagamento && a.parcela == proposta.parcela) continue;
        const bool paga_por_outra = std::any_of(revisao_.linhas.begin(), revisao_.linhas.end(), [&](const auto& outra) {
            return &outra != &l && outra.acao == Acao::Pagamento && outra.parcela == a.parcela;
        });
        if (!paga_por_outra) abertas_.push_back(a);
    }
}

void FImportarExtrato::acao_mudou() {
    if (preenchendo_ || !txtAcao || txtAcao->ListIndex() < 0) return;
    importacao::LinhaRevisao* l = linha_atual();
    if (!l) return;
    const auto& proposta = propostas_[static_cast<std::size_t>(l - revisao_.linhas.data())];
    const std::int32_t dado = txtAcao->CurrentItemData();
    if (dado >= PagamentoDaAberta) {
        // The payment of an open row the user chose.
        const std::size_t i = static_cast<std::size_t>(dado - PagamentoDaAberta);
        if (i >= abertas_.size()) return;
        const importacao::Aberta& a = abertas_[i];
        if (l->acao == Acao::Pagamento && l->parcela == a.parcela) return;
        l->acao = Acao::Pagamento;
        l->parcela = a.parcela;
        l->conta_par = 0;
        l->casado = a.historico;
        l->data_casada = a.data;
        l->valor_casado = a.valor;
        l->lembrar = false;
        mostrar_linha_na_grade(grid_->Row());
        linha_selecionada();
        return;
    }
    Acao a = static_cast<Acao>(dado);
    if (a == l->acao && (a != Acao::Pagamento || l->parcela == proposta.parcela)) return;
    l->acao = a;
    // A payment or a transfer keeps the row the review matched; a new entry or an ignored
    // line pays and pairs nothing.
    l->parcela = a == proposta.acao ? proposta.parcela : 0;
    l->conta_par = a == proposta.acao ? proposta.conta_par : 0;
    l->casado = a == proposta.acao ? proposta.casado : std::string();
    l->data_casada = proposta.data_casada;
    l->valor_casado = proposta.valor_casado;
    if (a != Acao::Novo) l->lembrar = false;
    mostrar_linha_na_grade(grid_->Row());
    linha_selecionada();
}

void FImportarExtrato::contato_mudou() {
    if (preenchendo_ || !txtContato || txtContato->ListIndex() < 0) return;
    importacao::LinhaRevisao* l = linha_atual();
    if (!l || l->acao != Acao::Novo) return;
    std::int32_t k = txtContato->CurrentItemData();
    if (k == -1) {
        // The proposed new contact: made on save only with the user's consent.
        l->contato = 0;
        l->criar_contato = true;
    } else {
        l->contato = k;
        l->criar_contato = false;
    }
    mostrar_linha_na_grade(grid_->Row());
    linha_selecionada();
}

void FImportarExtrato::categoria_mudou() {
    if (preenchendo_ || !txtCategoria || txtCategoria->ListIndex() < 0) return;
    importacao::LinhaRevisao* l = linha_atual();
    if (!l || l->acao != Acao::Novo) return;
    l->categoria = txtCategoria->CurrentItemData();
    mostrar_linha_na_grade(grid_->Row());
}

void FImportarExtrato::marcas_mudaram() {
    if (preenchendo_) return;
    importacao::LinhaRevisao* l = linha_atual();
    if (!l || l->acao != Acao::Novo) return;
    if (chkCriarContato && chkCriarContato->Enabled()) l->criar_contato = chkCriarContato->Value() != 0;
    if (chkLembrar) {
        l->lembrar = chkLembrar->Value() != 0;
        if (l->lembrar && l->texto_regra.empty()) l->texto_regra = l->lancamento.descricao;
    }
    mostrar_linha_na_grade(grid_->Row());
    linha_selecionada();
}

// ---- save, reconciliation, undo ---------------------------------------------------------------------

void FImportarExtrato::atualizar_depois_de_gravar() {
    if (auto* d = FLanDemonstrativoFinanceiro::Instancia(); d && d->Carregado()) d->Pesquisar(false);
    if (servicos().InicializarFuncoes) servicos().InicializarFuncoes();
}

void FImportarExtrato::salvar() {
    if (revisao_.linhas.empty()) {
        MsgBoxEx("<b>Atenção</b>: Escolha o arquivo do extrato e a conta antes de salvar.", vb::vbExclamation);
        return;
    }
    const int n = linhas_a_gravar(revisao_);
    if (n == 0) {
        MsgBoxEx("<b>Atenção</b>: Nenhuma linha deste extrato será importada: todas já foram importadas ou estão "
                 "marcadas para serem ignoradas.",
                 vb::vbExclamation);
        return;
    }
    for (const auto& l : revisao_.linhas)
        if (l.acao == Acao::Novo && l.lembrar && l.contato == 0 && !(l.criar_contato && !l.contato_novo.empty()) &&
            l.categoria == 0) {
            MsgBoxSimples("Para lembrar a linha \"" + l.lancamento.descricao +
                              "\" informe o contato ou a categoria que as próximas importações devem usar.",
                          vb::vbExclamation);
            return;
        }
    if (MsgBoxSimples("Confirma a importação de " + std::to_string(n) + (n == 1 ? " linha" : " linhas") +
                          " do extrato para a conta " + (txtConta ? txtConta->Text() : std::string()) + "?",
                      vb::vbYesNo + vb::vbQuestion) != vb::vbYes)
        return;
    vb::Screen().MousePointer = vb::vbArrowHourglass;
    std::int64_t lote = 0;
    std::optional<std::string> recusa;
    bool rever_depois = true;
    try {
        // A lost link is asked about with the reviewed lines kept; trying again saves them on
        // a new link, or finds the batch stored when only the answer of its COMMIT was lost.
        lote = GravarComReconexao<std::int64_t>(Nome, "salvar", [&] {
                   vb::Screen().MousePointer = vb::vbArrowHourglass;
                   if (mapeamento_) importacao::guardar_mapeamento(*ConexaoDb, revisao_.conta, *mapeamento_);
                   return importacao::salvar(*ConexaoDb, revisao_);
               }).valor();
    } catch (const vb::Error& e) {
        // "Não" to the lost link's question: the program is ending.
        if (ErroDeConexao(e)) throw;
        // The cause in Portuguese first (a full disk ...), the server's words below.
        const std::string causa = CausaFalhaServidor(e);
        recusa = causa.empty() ? e.description() : causa + "\r\n\r\n" + TextoTecnico(e.description(), false);
        // A refusal of the server's own (a full disk ...) changed nothing the review rests on:
        // the lines stay as the person reviewed them, to be saved once it is mended. A refusal
        // of the lines (a row changed by another user) asks for a new review.
        rever_depois = causa.empty();
    }
    vb::Screen().MousePointer = vb::vbDefault;
    if (recusa) {
        MsgBoxSimples("A importação não foi feita; nenhuma linha foi gravada:\r\n\r\n" + *recusa, vb::vbExclamation);
        if (rever_depois) rever();
        return;
    }
    ultimo_lote_ = lote;
    atualizar_depois_de_gravar();
    // The lines now read as imported; the reconciliation under them.
    rever();
    mostrar_conciliacao();
    if (const std::int32_t i = txtExtrato ? txtExtrato->CurrentItemData() : -1;
        lote != 0 && importacao::ConferirAposImportar && i >= 0 && i < static_cast<std::int32_t>(extratos_.size())) {
        std::string aviso;
        Rotina(Nome, "conferir", [&] {
            aviso = importacao::ConferirAposImportar(conta(), extratos_[static_cast<std::size_t>(i)]);
            return true;
        });
        if (!aviso.empty()) MsgBoxEx(aviso, vb::vbExclamation);
    }
    MsgBoxSimples(lote != 0 ? "Extrato importado com sucesso."
                            : "Nenhuma linha foi gravada: todas já tinham sido importadas por outro usuário.",
                  vb::vbInformation);
}

void FImportarExtrato::limpar_conciliacao() {
    conciliacao_.reset();
    legenda(*this, "lblSaldoConta", "Saldo da conta:");
    legenda(*this, "lblSaldoExtrato", "Saldo do extrato:");
    legenda(*this, "lblDiferenca", "Diferença:");
}

void FImportarExtrato::mostrar_conciliacao() {
    std::int32_t i = txtExtrato && txtExtrato->ListIndex() >= 0 ? txtExtrato->CurrentItemData() : 0;
    if (i < 0 || i >= static_cast<std::int32_t>(extratos_.size()) || conta() <= 0) return;
    importacao::Conciliacao c;
    if (!Rotina(Nome, "mostrar_conciliacao", [&] {
            c = importacao::conciliar(*ConexaoDb, conta(), extratos_[i]);
            return true;
        }))
        return;
    conciliacao_ = c;
    auto cor = [](vb::Currency v) { return v.scaled < 0 ? VermelhoEscuro : Azul; };
    legenda(*this, "lblSaldoConta", "Saldo da conta: " + TextoMoeda(c.saldo_conta), cor(c.saldo_conta));
    if (c.tem_saldo_extrato) {
        legenda(*this, "lblSaldoExtrato", "Saldo do extrato: " + TextoMoeda(c.saldo_extrato), cor(c.saldo_extrato));
        legenda(*this, "lblDiferenca", "Diferença: " + TextoMoeda(c.diferenca),
                c.diferenca.scaled == 0 ? Ardosia : VermelhoEscuro);
    } else {
        legenda(*this, "lblSaldoExtrato", "Saldo do extrato: o arquivo não informa");
        legenda(*this, "lblDiferenca", "Diferença:");
    }
}

void FImportarExtrato::desfazer() {
    if (conta() <= 0) {
        BalaoAtencao(*txtConta, "Escolha a conta cuja importação será desfeita.", 3);
        return;
    }
    std::vector<importacao::Lote> lotes;
    if (!Rotina(Nome, "desfazer", [&] {
            lotes = importacao::lotes(*ConexaoDb, conta());
            return true;
        }))
        return;
    if (lotes.empty()) {
        MsgBoxEx("<b>Atenção</b>: Nenhuma importação foi feita nesta conta.", vb::vbExclamation);
        return;
    }
    std::int64_t lote = EscolherLoteHook ? EscolherLoteHook(lotes) : FDesfazerImportacao::Escolher(lotes);
    if (lote == 0) return;
    if (MsgBoxEx("<b>Atenção</b>: Os lançamentos desta importação serão excluídos e as parcelas que ela pagou voltarão "
                 "a ficar em aberto. Confirma?",
                 vb::vbYesNo + vb::vbQuestion + vb::vbDefaultButton2) != vb::vbYes)
        return;
    try {
        GravarComReconexao<Nada>(
            Nome, "desfazer",
            [&] {
                importacao::desfazer(*ConexaoDb, lote);
                return Nada{};
            },
            Pendente::Acao)
            .exigir();
    } catch (const vb::Error& e) {
        if (ErroDeConexao(e)) throw;
        MsgBoxSimples("A importação não foi desfeita:\r\n\r\n" + e.description(), vb::vbExclamation);
        return;
    }
    if (ultimo_lote_ == lote) ultimo_lote_ = 0;
    atualizar_depois_de_gravar();
    if (!extratos_.empty()) {
        rever();
        mostrar_conciliacao();
    }
    MsgBoxSimples("Importação desfeita com sucesso.", vb::vbInformation);
}

void FImportarExtrato::USBtn_Click(int Index) {
    FecharBalao();
    Rotina(Nome, "USBtn_Click(" + std::to_string(Index) + ")", [&] {
        switch (Index) {
        case 0: escolher_arquivo(); break;
        case 1: salvar(); break;
        case 2: desfazer(); break;
        case 3:
            FRegrasImportacao::Mostrar();
            // Rules changed there propose other contacts and categories.
            preencher_contatos();
            if (!extratos_.empty()) rever();
            break;
        case 4: Unload(); break;
        case 5:
            if (!arquivo_.empty() && !parece_ofx(bytes_)) {
                if (auto m = pedir_mapeamento(mapeamento_)) {
                    mapeamento_ = m;
                    mostrar_resultado(extrato::ler(bytes_, &*mapeamento_));
                }
            }
            break;
        default: break;
        }
    });
}

}  // namespace fintaro
