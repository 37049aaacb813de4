#include "fintaro/importacao/FImportarExtrato.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "fintaro/entries/FDesdobrar.h"
#include "fintaro/entries/FLanDemonstrativoFinanceiro.h"
#include "fintaro/entries/FLancamento.h"
#include "fintaro/entries/pesquisa_grid.h"
#include "fintaro/entries/servicos.h"
#include "fintaro/entries/sql_lancamentos.h"
#include "fintaro/importacao/FDesfazerImportacao.h"
#include "fintaro/importacao/FMapeamentoExtrato.h"
#include "fintaro/importacao/FRegrasImportacao.h"
#include "fintaro/importacao/colunas.h"
#include "fintaro/importacao/pareamento.h"
#include "fintaro/registers/cadastro.h"
#include "fintaro/startup/categorias.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/gravacao.h"
#include "fintaro/startup/mensagens.h"
#include "fintaro/startup/modCombo.h"
#include "fintaro/startup/modErros.h"
#include "fintaro/startup/modGlobal.h"
#include "fintaro/startup/pedido_extrato.h"
#include "pelisk2012/buttons/USButton.h"
#include "pelisk2012/buttons/USCheckBox.h"
#include "pelisk2012/foundation/qj_commondialogs.h"
#include "pelisk2012/frame/USForm.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "pelisk2012/lists/USComboBox.h"
#include "pelisk2012/smallcontrols/USProgressBar.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/base/error.h"
#include "platform/base/format.h"
#include "platform/base/text.h"
#include "platform/base/vbstring.h"
#include "platform/data/connection.h"
#include "platform/system/common_dialogs.h"
#include "platform/system/settings.h"
#include "platform/vb/intrinsics.h"
#include "platform/vb/runtime.h"

namespace fintaro {

struct FImportarExtrato::Trabalho {
    std::atomic<int> progresso{0};  // per mil
    std::atomic<bool> cancelado{false}, pronto{false};
    // What the work found, read by the window once `pronto`.
    std::string caminho, bytes;
    std::optional<extrato::Mapeamento> mapeamento;
    extrato::Resultado resultado;
};

namespace {
constexpr std::uint32_t VermelhoEscuro = 128, Azul = 10236447, Ardosia = 9531497;
constexpr const char* Nome = "FImportarExtrato";
// The action list's items past the actions: the candidate row at (item - this).
constexpr std::int32_t Candidata0 = 100;
// The action list's items that make the line a transfer with another account chosen by hand:
// this plus the account's code (above every row offered, Candidata0 and on).
constexpr std::int32_t Transferencia0 = 1000000;
// The grid's columns past the date, description and amount.
constexpr std::int32_t ColAcao = 3, ColContato = 4, ColCategoria = 5, ColLembrar = 6, ColContem = 7;
// A "contém" that is only the bank's wording (no shop): shown, but no rule is made of it.
constexpr std::uint32_t Cinza = 0x808080;
// A reading that takes longer than this shows its bar.
constexpr auto EsperaSemBarra = std::chrono::milliseconds(250);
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

// A count as people write it: "10.003".
std::string numero(std::size_t n) {
    std::string s = std::to_string(n);
    for (std::size_t i = s.size(); i > 3; i -= 3) s.insert(i - 3, 1, '.');
    return s;
}

// A name shown in the status line: a file's or an account's of any length keeps its start and
// its end (a file's kind), so the line has room for what it says besides.
std::string nome_curto(const std::string& nome) {
    constexpr std::size_t Maximo = 32, Fim = 8;
    if (vb::char_count(nome) <= Maximo) return nome;
    return vb::substr_chars(nome, 0, Maximo - Fim - 1) + "\u2026" + vb::substr_chars(nome, vb::char_count(nome) - Fim, Fim);
}

// The files waiting, the first few by name and the others counted ("a.ofx, b.csv e mais 3"), so
// that the status line or a balloon holds them however many wait: `nome` gives the i-th one's.
template <class Nome>
std::string nomes_na_fila(std::size_t quantos, Nome nome) {
    constexpr std::size_t Nomeados = 2;
    std::string nomes;
    for (std::size_t i = 0; i < quantos && i < Nomeados; ++i) nomes += (i == 0 ? "" : ", ") + nome_curto(nome(i));
    if (quantos > Nomeados) nomes += " e mais " + numero(quantos - Nomeados);
    return nomes;
}

// A cell's text with its tabs as blanks (a tab parts the cells of a row added whole); most
// texts have none and are kept as they are.
std::string sem_tabs(std::string s) {
    std::replace(s.begin(), s.end(), '\t', ' ');
    return s;
}

std::string plural(std::size_t n, const char* um, const char* varios) {
    return numero(n) + " " + (n == 1 ? um : varios);
}

// The actions a line may take besides the rows it may be: what the review proposed, a new
// entry and ignoring it. A line already imported stays so (its key is in the book: a save
// would add nothing).
template <class Proposta>
std::vector<Acao> acoes_possiveis(const Proposta& proposta) {
    if (proposta.acao == Acao::JaImportado) return {Acao::JaImportado};
    std::vector<Acao> v;
    if (proposta.acao == Acao::Pagamento || proposta.acao == Acao::Transferencia || proposta.acao == Acao::Conciliar)
        v.push_back(proposta.acao);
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

std::string descricao_extrato(const extrato::Extrato& e, const std::string& formato) {
    std::string s = formato;
    if (e.cartao) s += " - cartão";
    if (!e.banco.empty()) s += " - banco " + e.banco;
    if (!e.agencia.empty()) s += " ag. " + e.agencia;
    if (!e.conta.empty()) s += (e.cartao ? " nº " : " conta ") + e.conta;
    s += " - " + plural(e.lancamentos.size(), "linha", "linhas");
    return s;
}

std::string texto_candidata(const importacao::Candidata& c) {
    if (c.paga)
        return "Conciliar com: " + TextoDeData(c.data) + ", " + c.historico + ", " + FImportarExtrato::TextoMoeda(c.valor);
    return "Pagamento: " + c.historico + " (" + TextoDeData(c.data) + ")";
}

// The statement read off the window's thread through the readers' own road from the disk (a
// folder, a device, a disk failing mid-way, a file too large or memory running out refused in
// words), its progress the bar's; Esc or the window's close stops it. Only a CSV's bytes are
// kept besides, for its columns' mapping: an OFX names its columns, and a PDF, a spreadsheet
// or a web page has none to map.
void ler_arquivo(FImportarExtrato::Trabalho& t, vb::Date hoje) {
    extrato::Opcoes opcoes;
    opcoes.mapeamento = t.mapeamento ? &*t.mapeamento : nullptr;
    opcoes.cancelar = &t.cancelado;
    opcoes.hoje = hoje;
    opcoes.progresso = [&t](std::uint64_t feito, std::uint64_t total) {
        if (total > 0) t.progresso = static_cast<int>(1000.0 * static_cast<double>(feito) / static_cast<double>(total));
    };
    t.resultado = extrato::ler_arquivo(t.caminho, opcoes);
    const std::string& f = t.resultado.formato;
    if (!t.resultado.cancelado && !f.empty() && f != "OFX" && f != "PDF" && f != "planilha" && f != "HTML" && f != "ZIP" &&
        f != "UTF-16") {
        try {
            std::ifstream in(t.caminho, std::ios::binary);
            std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            if (in.good() || in.eof()) t.bytes = std::move(bytes);
        } catch (const std::bad_alloc&) {
        }
        if (t.bytes.size() > extrato::MaximoBytesArquivo) t.bytes.clear();
    }
    t.progresso = 1000;
}
}  // namespace

FImportarExtrato::FImportarExtrato() {
    RegistrarControlesLancamentos();
    // The bar of a long reading.
    static const bool barra = (pelisk::USProgressBar::register_class(), true);
    (void)barra;
    Name(Nome);
    form_file(ArquivoFormulario(Nome));
}

FImportarExtrato::~FImportarExtrato() {
    // Work still running drops what it finds.
    if (trabalho_) trabalho_->cancelado = true;
}

FImportarExtrato& FImportarExtrato::Obter() { return Padrao::obter(); }
FImportarExtrato* FImportarExtrato::Instancia() { return Padrao::atual().get(); }

void FImportarExtrato::Mostrar(vb::Form* dono, const std::vector<std::string>& arquivos) {
    FImportarExtrato& f = Obter();
    com::Ref<vb::Form> manter(&f);
    if (!f.Carregado()) f.Show(0, dono);
    else {
        f.Show();
        win::BringWindowToTop(f.hWnd());
    }
    if (!arquivos.empty()) f.Receber(arquivos);
}

bool FImportarExtrato::ArquivoDeExtrato(const std::string& caminho) { return NomeDeExtrato(caminho); }

std::string FImportarExtrato::TextoMoeda(vb::Currency valor) {
    return vb::Format(vb::Variant(valor), "#,##0.00");
}

std::string FImportarExtrato::TextoAcao(const importacao::LinhaRevisao& linha) const {
    const std::string compensar = linha.a_compensar ? " (a compensar)" : "";
    switch (linha.acao) {
    case Acao::Novo: return "Novo lançamento" + compensar;
    case Acao::Pagamento: return "Pagamento" + (linha.casado.empty() ? std::string() : ": " + linha.casado);
    case Acao::Conciliar:
        return "Conciliar com: " + TextoDeData(linha.data_casada) + ", " + linha.casado + ", " +
               TextoMoeda(linha.valor_casado) + compensar;
    case Acao::Transferencia: {
        // Both accounts in full, from the one the money left.
        const bool sai = linha.lancamento.valor.scaled < 0;
        const std::int32_t de = sai ? revisao_.conta : linha.conta_par, para = sai ? linha.conta_par : revisao_.conta;
        std::string s = "Transferência de " + nome_da_conta(de) + " para " + nome_da_conta(para) + compensar;
        if (!linha.casado.empty()) s += ": " + linha.casado;
        return s;
    }
    case Acao::JaImportado: return "Já importado";
    case Acao::Ignorar: return "Ignorar";
    }
    return {};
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
    chkDataExtrato = achar<pelisk::USCheckBox>(*this, "chkDataExtrato");
    txtArquivo = achar<pelisk::USTextBoxEx>(*this, "txtArquivo");
    barra_ = achar<pelisk::USProgressBar>(*this, "PBLeitura");
    if (barra_) {
        barra_->Min(0);
        barra_->Max(1000);
        barra_->Visible(false);
    }
    for (int i = 0; i <= 6; ++i)
        if (auto* b = achar<pelisk::USButton>(*this, "USBtn", i))
            conexoes_.emplace_back(b->Click.connect([this, i] { USBtn_Click(i); }));
    preenchendo_ = true;
    if (txtConta) setComboContas(*txtConta, false, true);
    if (txtCategoria) setComboCategorias(*txtCategoria, true);
    // The grid names a line's category by its path, as the box does.
    for (const categorias::NoArvore& n : categorias::LerArvore()) categorias_.emplace_back(n.categoria.codigo, n.caminho);
    preencher_contatos();
    preenchendo_ = false;
    conta_ = txtConta && txtConta->ListIndex() >= 0 ? txtConta->CurrentItemData() : 0;
    // The account box speaks for the person whenever it shows another account than the one
    // held: the program sets the held one first, so its own changes are no news here.
    if (txtConta) conexoes_.emplace_back(txtConta->ListIndexChange.connect([this] { conta_mudou(); }));
    if (txtExtrato) conexoes_.emplace_back(txtExtrato->ListIndexChange.connect([this] {
        if (!preenchendo_) extrato_escolhido();
    }));
    if (txtAcao) conexoes_.emplace_back(txtAcao->ListIndexChange.connect([this] { acao_mudou(); }));
    if (txtContato) conexoes_.emplace_back(txtContato->ListIndexChange.connect([this] { contato_mudou(); }));
    if (txtCategoria) conexoes_.emplace_back(txtCategoria->ListIndexChange.connect([this] { categoria_mudou(); }));
    if (auto* b = achar<pelisk::USButton>(*this, "btnDesdobrar"))
        conexoes_.emplace_back(b->Click.connect([this] { Rotina(Nome, "btnDesdobrar_Click", [&] { desdobrar_linha(); }); }));
    for (auto* c : {chkCriarContato, chkDataExtrato})
        if (c) conexoes_.emplace_back(c->Click.connect([this] { marcas_mudaram(); }));
    if (grid_) {
        conexoes_.emplace_back(grid_->RowColChanged.connect([this] { linha_selecionada(); }));
        // Several lines (Shift with the arrows, Ctrl+A, Ctrl with the mouse) take a category
        // and a contact together.
        grid_->MultiSelect(3);
        conexoes_.emplace_back(grid_->SelectionChanged.connect([this] { mostrar_marcadas(); }));
        // Only the "contém" of a new entry's line is written in the grid (F2, or typing on it).
        grid_->AllowEdit(true);
        conexoes_.emplace_back(grid_->BeforeEdit.connect(
            [this](std::int32_t r, std::int32_t c, bool& cancelar) { antes_de_editar(r, c, cancelar); }));
        conexoes_.emplace_back(grid_->AfterEdit.connect([this](std::int32_t r, std::int32_t c, std::string& t, bool& cancelar) {
            contem_editado(r, c, t, cancelar);
        }));
    }
    linha_selecionada();
    limpar_conciliacao();
    mostrar_situacao();
    caber_na_tela();
    if (auto* frame = achar<pelisk::USForm>(*this, "Formulario")) frame->CenterOnScreenEx();
    // The person's choices are the grid's lines; the fields under it show the line selected,
    // and a file, account or statement chosen reads the review again.
    // (The grid's lines are compared through the review they show: escolhas().)
    for (const auto& c : controls().items()) ForaDoRegistro(c->display_name());
}

void FImportarExtrato::caber_na_tela() {
    const com::Ref<pelisk::USFlexGrid> g(grid_);
    altura_.caber_pela_lista(*this, g.get());
    if (carregado_) ColunasDentroDaGrade(g.get());
}

void FImportarExtrato::Form_Resize() { caber_na_tela(); }

void FImportarExtrato::Form_Activate() { vb::Screen().MousePointer = vb::vbDefault; }

void FImportarExtrato::Form_KeyDown(std::int16_t& KeyCode, std::int16_t Shift) {
    // Esc stops a reading under way.
    if (trabalho_ && KeyCode == win::VK_ESCAPE && Shift == 0) {
        trabalho_->cancelado = true;
        KeyCode = 0;
        return;
    }
    ComAlteracoes::Form_KeyDown(KeyCode, Shift);
    if (KeyCode != 0) EnterComoTab(*this, KeyCode);
}

void FImportarExtrato::Form_QueryUnload(int& Cancel, int UnloadMode) {
    // Closing never drops a reading or the files waiting their turn without a word.
    if (trabalho_) {
        if (MsgBoxSimples("O arquivo " + std::filesystem::path(trabalho_->caminho).filename().string() +
                              " ainda está sendo lido. Deseja interromper a leitura e fechar a importação?",
                          vb::vbYesNo + vb::vbQuestion + vb::vbDefaultButton2) != vb::vbYes) {
            Cancel = 1;
            return;
        }
        if (trabalho_) trabalho_->cancelado = true;
    }
    if (!fila_.empty()) {
        std::string nomes;
        for (const std::string& a : fila_) nomes += "\r\n" + std::filesystem::path(a).filename().string();
        if (MsgBoxSimples("Ainda há " + plural(fila_.size(), "extrato", "extratos") +
                              " esperando para ser importado:\r\n" + nomes + "\r\n\r\nDeseja fechar a importação assim mesmo?",
                          vb::vbYesNo + vb::vbQuestion + vb::vbDefaultButton2) != vb::vbYes) {
            Cancel = 1;
            return;
        }
        fila_.clear();
    }
    // The person's choices in the review: asked about as every form's typing.
    ComAlteracoes::Form_QueryUnload(Cancel, UnloadMode);
}

void FImportarExtrato::Form_Unload(int& Cancel) {
    (void)Cancel;
    if (trabalho_) trabalho_->cancelado = true;
    // A reading or a review under way may still return here: it finds the form gone.
    carregado_ = false;
    conexoes_.clear();
    grid_ = nullptr;
    barra_ = nullptr;
    txtConta = txtExtrato = txtAcao = txtContato = txtCategoria = nullptr;
    chkCriarContato = chkDataExtrato = nullptr;
    txtArquivo = nullptr;
    FecharBalao();
    Padrao::soltar(this);
}

// Every contact, clients and suppliers alike: a statement's line may be either.
void FImportarExtrato::preencher_contatos() {
    contatos_.clear();
    auto rs = Executar("Select C_CODCON, C_NOME From tbl_contatos Where C_INATIVO=0 Order By C_NOME", {});
    for (; !rs->EOF_(); rs->MoveNext()) contatos_.emplace_back(CampoInteiro(*rs, "C_CODCON"), CampoTexto(*rs, "C_NOME"));
}

std::int32_t FImportarExtrato::indice_extrato() const {
    return txtExtrato && txtExtrato->ListIndex() >= 0 ? txtExtrato->CurrentItemData() : 0;
}

void FImportarExtrato::botoes(bool habilitados) {
    for (int i : {0, 1, 2, 3, 5})
        if (auto* b = achar<pelisk::USButton>(*this, "USBtn", i)) b->Enabled(habilitados);
    if (txtExtrato) txtExtrato->Enabled(habilitados);
    if (habilitados) linha_selecionada();
}

// ---- the file ---------------------------------------------------------------------------------

void FImportarExtrato::escolher_arquivo() {
    com::Ref<pelisk::QJ_COMMONDIALOGS> dialogo = com::make_ref<pelisk::QJ_COMMONDIALOGS>();
    dialogo->Path(vb::GetSetting(NomeProduto, "Principal", "Último extrato"));
    dialogo->Filter("Extratos e livros (*.ofx;*.qfx;*.csv;*.qif)|*.ofx;*.qfx;*.csv;*.qif|Todos os arquivos (*.*)|*.*");
    // Several statements may be chosen at once (a month of each bank).
    dialogo->FileFlags(static_cast<std::int32_t>(win::OFN_FILEMUSTEXIST | win::OFN_PATHMUSTEXIST | win::OFN_HIDEREADONLY |
                                                 win::OFN_ALLOWMULTISELECT | win::OFN_EXPLORER));
    dialogo->DialogFile(static_cast<pelisk::wModeType>(1), "::. Importar extrato");
    if (dialogo->Cancel().to_bool()) return;
    vb::SaveSetting(NomeProduto, "Principal", "Último extrato", dialogo->Path());
    std::vector<std::string> caminhos;
    if (dialogo->MultipleFiles()) {
        const std::string pasta = dialogo->Path(), nomes = dialogo->FileName();
        std::size_t ini = 0;
        for (;;) {
            const std::size_t fim = nomes.find('|', ini);
            const std::string nome = nomes.substr(ini, fim == std::string::npos ? std::string::npos : fim - ini);
            if (!nome.empty()) caminhos.push_back((std::filesystem::path(pasta) / nome).string());
            if (fim == std::string::npos) break;
            ini = fim + 1;
        }
    } else {
        caminhos.push_back(dialogo->FullPath());
    }
    dialogo = nullptr;
    vb::DoEvents();
    if (caminhos.empty()) return;
    // The first is read now, in place of the review shown (one refused, the next); the others
    // wait their turn before the files handed over earlier, each reviewed and saved into its
    // own account in turn, a batch each.
    fila_.insert(fila_.begin(), caminhos.begin(), caminhos.end());
    abrir_proximo();
}

bool FImportarExtrato::EmRevisao() const { return trabalho_ != nullptr || linhas_a_gravar(revisao_) > 0; }

void FImportarExtrato::Receber(const std::vector<std::string>& arquivos) {
    com::Ref<vb::Form> manter(this);
    // A review under way is never replaced: the files wait their turn, in the order they came.
    const bool em_revisao = EmRevisao();
    fila_.insert(fila_.end(), arquivos.begin(), arquivos.end());
    if (!em_revisao) abrir_proximo();
    if (!carregado_) return;
    mostrar_situacao();
    if (!fila_.empty() && EmRevisao() && txtArquivo) {
        const std::string nomes =
            nomes_na_fila(fila_.size(), [this](std::size_t i) { return std::filesystem::path(fila_[i]).filename().string(); });
        const bool um = fila_.size() == 1;
        BalaoAtencao(*txtArquivo,
                     "Há uma revisão em andamento. " + std::string(um ? "O extrato " : "Os extratos ") + nomes +
                         (um ? " foi posto na fila e será aberto" : " foram postos na fila e serão abertos") +
                         " depois que este for salvo.",
                     1);
    }
}

// The next file of the queue, once the review before it is saved (or had nothing to save).
void FImportarExtrato::abrir_proximo() {
    while (!fila_.empty() && carregado_ && !trabalho_) {
        const std::string a = fila_.front();
        fila_.pop_front();
        if (AbrirArquivo(a)) break;
    }
    mostrar_situacao();
}

// Runs the work off the window's thread; the window goes on serving its messages (Esc, the
// close box, files handed over) and shows the bar once it takes long. False when it was
// stopped (Esc, the window closed) or the form went meanwhile.
bool FImportarExtrato::esperar(const std::shared_ptr<Trabalho>& t) {
    com::Ref<vb::Form> manter(this);
    trabalho_ = t;
    botoes(false);
    mostrar_situacao();
    std::thread([t, hoje = vb::Today(), antes = AntesDeLerHook] {
        if (antes) antes();
        ler_arquivo(*t, hoje);
        t->pronto = true;
    }).detach();
    const auto inicio = std::chrono::steady_clock::now();
    bool com_barra = false;
    while (!t->pronto && !t->cancelado) {
        vb::DoEvents();
        if (DuranteLeituraHook) DuranteLeituraHook(*this);
        if (!carregado_) break;
        if (!com_barra && std::chrono::steady_clock::now() - inicio > EsperaSemBarra && barra_) {
            com_barra = true;
            barra_->Visible(true);
        }
        if (com_barra && barra_) barra_->Value(t->progresso.load());
        if (!t->pronto) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const bool feito = t->pronto && !t->cancelado && carregado_;
    if (trabalho_ == t) trabalho_.reset();
    if (carregado_) {
        if (barra_) barra_->Visible(false);
        botoes(true);
        mostrar_situacao();
    }
    return feito;
}

std::optional<extrato::Resultado> FImportarExtrato::ler_em_segundo_plano(const extrato::Mapeamento* mapeamento) {
    auto t = std::make_shared<Trabalho>();
    t->caminho = arquivo_;
    if (mapeamento) t->mapeamento = *mapeamento;
    if (!esperar(t)) return std::nullopt;
    // Refused before its content was judged (not there, a folder, unreadable, too large).
    if (t->resultado.erro && t->resultado.formato.empty()) {
        MsgBoxSimples("Não foi possível ler o arquivo:\r\n\r\n" + arquivo_ + "\r\n\r\n" + t->resultado.erro->motivo,
                      vb::vbExclamation);
        return std::nullopt;
    }
    bytes_ = std::move(t->bytes);
    return std::move(t->resultado);
}

bool FImportarExtrato::AbrirArquivo(const std::string& caminho) {
    com::Ref<vb::Form> manter(this);
    FecharBalao();
    if (trabalho_) {
        // One reading at a time: this one waits its turn.
        fila_.push_back(caminho);
        mostrar_situacao();
        return false;
    }
    if (NomeDeLivros(caminho)) return abrir_livros(caminho);
    extratos_.clear();
    revisao_ = {};
    propostas_.clear();
    bytes_.clear();
    mapeamento_.reset();
    arquivo_ = caminho;
    if (txtArquivo) txtArquivo->Text(caminho);
    preencher_grade();
    std::optional<extrato::Resultado> r = ler_em_segundo_plano(nullptr);
    if (!r || !carregado_) {
        if (carregado_) {
            arquivo_.clear();
            if (txtArquivo) txtArquivo->Text("");
            mostrar_situacao();
        }
        return false;
    }
    if (r->precisa_mapeamento) {
        // A CSV of no bank the readers know: read through the mapping the user made for this
        // account, else the one made on this file's header for any account (the box may still
        // show the last file's), or one asked now.
        std::optional<extrato::Mapeamento> guardado;
        if (conta_ > 0) Rotina(Nome, "AbrirArquivo", [&] { guardado = importacao::mapeamento(*ConexaoDb, conta_, bytes_); });
        extrato::Resultado com_guardado;
        if (guardado) com_guardado = extrato::ler(bytes_, &*guardado);
        if (!guardado || com_guardado.erro) {
            std::optional<extrato::Mapeamento> do_layout;
            Rotina(Nome, "AbrirArquivo", [&] { do_layout = importacao::mapeamento_do_layout(*ConexaoDb, bytes_); });
            if (do_layout) {
                guardado = do_layout;
                com_guardado = extrato::ler(bytes_, &*guardado);
            }
        }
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
            mostrar_situacao();
            return false;
        }
        mapeamento_ = m;
        return mostrar_resultado(extrato::ler(bytes_, &*mapeamento_));
    }
    return mostrar_resultado(std::move(*r));
}

std::optional<extrato::Mapeamento> FImportarExtrato::pedir_mapeamento(const std::optional<extrato::Mapeamento>& atual) {
    if (PedirMapeamentoHook) return PedirMapeamentoHook(bytes_, atual);
    return FMapeamentoExtrato::Pedir(bytes_, atual);
}

bool FImportarExtrato::mostrar_resultado(extrato::Resultado r) {
    extratos_.clear();
    avisos_.clear();
    revisao_ = {};
    propostas_.clear();
    ultimo_lote_ = 0;
    limpar_conciliacao();
    if (r.erro) {
        preencher_grade();
        mostrar_situacao();
        // The reader's words as they are: they may quote the file, which is no mark-up.
        MsgBoxSimples("O arquivo não pode ser importado:\r\n\r\n" + r.erro->motivo +
                          "\r\n\r\nNenhuma linha foi importada.",
                      vb::vbExclamation);
        return false;
    }
    extratos_ = std::move(r.extratos);
    formato_ = r.formato;
    avisos_ = std::move(r.avisos);
    if (extratos_.empty()) {
        preencher_grade();
        mostrar_situacao();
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
    return conta_ > 0;
}

// ---- the account ------------------------------------------------------------------------------

// The account of the statement chosen: the one the file names when the books have it; else the
// one answered for its layout before; else the person is asked, and the answer kept (and again
// with the batch the file is saved in, whose undo takes it back). An answer asked for each file
// (several accounts of the bank) stays that file's.
void FImportarExtrato::extrato_escolhido() {
    const std::int32_t i = indice_extrato();
    if (i < 0 || i >= static_cast<std::int32_t>(extratos_.size())) return;
    layout_ = importacao::layout_de(extratos_[i], formato_ + (mapeamento_ ? "|" + mapeamento_->para_texto() : ""));
    importacao::ContaDoExtrato info;
    Rotina(Nome, "extrato_escolhido", [&] { info = importacao::conta_do_extrato(*ConexaoDb, extratos_[i], layout_); });
    conta_arquivo_ = info;
    std::int32_t conta = info.conta;
    if (conta == 0) {
        conta = perguntar_conta(info);
        if (conta > 0) {
            if (!info.duvida && !layout_.empty())
                Rotina(Nome, "extrato_escolhido", [&] { importacao::lembrar_conta(*ConexaoDb, layout_, conta); });
            conta_arquivo_.conta = conta;
        }
    }
    definir_conta(conta, false);
}

std::int32_t FImportarExtrato::perguntar_conta(const importacao::ContaDoExtrato& info) {
    FContaExtrato::Pergunta p;
    const std::string arquivo = std::filesystem::path(arquivo_).filename().string();
    if (info.outra)
        p.texto = "O extrato " + arquivo + " é da conta " + info.descricao +
                  ", que não está cadastrada.\r\n\r\nEscolha em que conta ele será importado, ou cadastre a conta.";
    else if (info.duvida)
        p.texto = "O extrato " + arquivo + " (" + formato_ +
                  ") não informa de que conta é, e há mais de uma conta do mesmo banco: o último extrato deste tipo foi "
                  "importado na conta " +
                  nome_da_conta(info.lembrada) + ".\r\n\r\nEscolha em que conta ele será importado.";
    else
        p.texto = "O extrato " + arquivo + " (" + formato_ +
                  ") não informa de que conta é.\r\n\r\nEscolha em que conta ele será importado; a escolha fica "
                  "guardada para os próximos extratos deste tipo.";
    // Nothing chosen beforehand: Enter alone never puts a file in an account (the last file's, say).
    p.proposta = 0;
    const std::int32_t i = indice_extrato();
    if (info.outra && i >= 0 && i < static_cast<std::int32_t>(extratos_.size())) {
        const extrato::Extrato& e = extratos_[static_cast<std::size_t>(i)];
        std::string banco;
        for (char c : e.banco)
            if (c >= '0' && c <= '9') banco += c;
        p.banco = banco.empty() || banco.size() > 9 ? 0 : std::stoi(banco);
        p.agencia = e.agencia;
        p.numero = e.conta;
    }
    const std::int32_t escolhida = PedirContaHook ? PedirContaHook(p) : FContaExtrato::Perguntar(p);
    // An account registered there is new to the box.
    if (escolhida > 0 && txtConta) {
        bool tem = false;
        for (std::int32_t k = 0; k < txtConta->ListCount() && !tem; ++k) tem = txtConta->ItemData(k) == escolhida;
        if (!tem) {
            preenchendo_ = true;
            setComboContas(*txtConta, false, false);
            preenchendo_ = false;
        }
    }
    return escolhida;
}

// The one value the box, the save's question and the batch take. Set here, then shown; a
// change of it reads the proposals again.
void FImportarExtrato::definir_conta(std::int32_t conta, bool pela_mao) {
    conta_ = conta;
    conta_pela_mao_ = pela_mao;
    if (txtConta) {
        const std::int32_t mostrada = txtConta->ListIndex() >= 0 ? txtConta->CurrentItemData() : 0;
        if (mostrada != conta_) {
            if (conta_ > 0) setItemIndexByData(*txtConta, conta_);
            else txtConta->ListIndex(-1);
        }
    }
    rever();
}

// The person changed the box: its account is now the one (by keyboard or mouse, however fast).
void FImportarExtrato::conta_mudou() {
    if (!txtConta) return;
    const std::int32_t mostrada = txtConta->ListIndex() >= 0 ? txtConta->CurrentItemData() : 0;
    if (mostrada == conta_) return;
    conta_ = mostrada;
    conta_pela_mao_ = true;
    if (!extratos_.empty()) rever();
}

std::string FImportarExtrato::nome_da_conta(std::int32_t conta) const {
    if (txtConta)
        for (std::int32_t k = 0; k < txtConta->ListCount(); ++k)
            if (txtConta->ItemData(k) == conta) return txtConta->Item(k).to_string();
    std::string nome;
    auto rs = Executar(Instrucao{"Select C_NOME From tbl_contas Where C_CODCTA=?", {vb::Variant(conta)}});
    if (!rs->EOF_()) nome = CampoTexto(*rs, "C_NOME");
    return nome.empty() ? "código " + std::to_string(conta) : nome;
}

// A file naming another account than the one chosen is saved there only after a question
// that names both.
bool FImportarExtrato::confirmar_conta() {
    std::string pergunta;
    if (conta_arquivo_.nomeada && conta_arquivo_.conta != conta_)
        pergunta = "O extrato é da conta " + nome_da_conta(conta_arquivo_.conta) + " (" + conta_arquivo_.descricao +
                   "), mas está escolhida a conta " + nome_da_conta(conta_) + ".";
    else if (conta_arquivo_.outra && conta_pela_mao_ && conta_arquivo_.conta != conta_)
        pergunta = "O extrato é da conta " + conta_arquivo_.descricao + ", que não está cadastrada, e está escolhida a conta " +
                   nome_da_conta(conta_) + ".";
    if (!pergunta.empty() &&
        MsgBoxSimples(pergunta + "\r\n\r\nDeseja importar o extrato na conta " + nome_da_conta(conta_) + "?",
                      vb::vbYesNo + vb::vbQuestion + vb::vbDefaultButton2) != vb::vbYes)
        return false;
    guardar_resposta_ = guardar_resposta();
    return true;
}

// Said before the save of a file that carries no account of its own (a CSV): nothing in it
// confirms the account chosen.
std::string FImportarExtrato::sem_conta_no_arquivo() const {
    if (conta_arquivo_.nomeada || conta_arquivo_.outra || conta_ <= 0) return {};
    return "\r\n\r\nO arquivo (" + formato_ + ") não traz a conta de que é: confira se ele é mesmo da conta " +
           nome_da_conta(conta_) + ".";
}

// Whether the batch keeps its account as the answer for the file's layout: the first answer,
// or the one standing, is kept; another account chosen for one file replaces it only when the
// person says so. An answer asked for each file (several accounts of the bank) is not replaced.
bool FImportarExtrato::guardar_resposta() {
    if (conta_arquivo_.nomeada || layout_.empty() || conta_ <= 0) return false;
    const std::int32_t lembrada = conta_arquivo_.lembrada;
    if (lembrada == 0 || lembrada == conta_) return true;
    if (conta_arquivo_.duvida) return false;
    return MsgBoxSimples("Os extratos deste tipo (" + formato_ + ") vêm sendo importados na conta " + nome_da_conta(lembrada) +
                             ".\r\n\r\nDeseja que os próximos sejam propostos na conta " + nome_da_conta(conta_) +
                             "? Respondendo Não, só este vai para ela.",
                         vb::vbYesNo + vb::vbQuestion + vb::vbDefaultButton2) == vb::vbYes;
}

// ---- the review -------------------------------------------------------------------------------

// The proposals read again for the account held. A change of the account while they are read
// (a box or a link pumping messages meanwhile) reads them once more: the grid always holds the
// file's lines once, reviewed for the account shown.
void FImportarExtrato::rever() {
    if (revendo_) {
        rever_de_novo_ = true;
        return;
    }
    revendo_ = true;
    do {
        rever_de_novo_ = false;
        const std::int32_t i = indice_extrato();
        const std::int32_t conta = conta_;
        revisao_ = {};
        propostas_.clear();
        props_.clear();
        // An adjustment was reckoned on the review read before.
        ajuste_.reset();
        limpar_conciliacao();
        if (i >= 0 && i < static_cast<std::int32_t>(extratos_.size()) && conta > 0) {
            vb::Screen().MousePointer = vb::vbArrowHourglass;
            Rotina(Nome, "rever", [&] {
                revisao_ = importacao::revisar(*ConexaoDb, conta, extratos_[static_cast<std::size_t>(i)]);
                const std::filesystem::path p(arquivo_);
                revisao_.arquivo = p.filename().string();
                revisao_.pasta = p.parent_path().string();
            });
            vb::Screen().MousePointer = vb::vbDefault;
            propostas_.reserve(revisao_.linhas.size());
            for (const importacao::LinhaRevisao& l : revisao_.linhas)
                propostas_.push_back({l.acao, l.parcela, l.conta_par, l.casado, l.data_casada, l.valor_casado});
            propor();
        }
        if (conta != conta_) rever_de_novo_ = true;
        if (!rever_de_novo_) preencher_grade();
    } while (rever_de_novo_ && carregado_);
    revendo_ = false;
    // Transfers between the person's accounts that wait only for the holder's name: asked once,
    // the lines then read again with the answer.
    if (perguntar_titular()) return rever();
    mostrar_previa();
    mostrar_situacao();
    // The review as read holds nothing of the person's yet.
    Lembrar();
    escolhas_lembradas_ = escolhas();
    if (!extratos_.empty() && conta_ <= 0 && txtConta)
        BalaoAtencao(*txtConta, "Escolha a conta em que o extrato será importado.", 3);
}

// Whether the name the review found the transfers' lines give is the person's; true when the
// answer changes the review (it is then read again).
bool FImportarExtrato::perguntar_titular() {
    const std::string nome = revisao_.titular_provavel;
    if (nome.empty() || !carregado_) return false;
    const int n = revisao_.linhas_do_titular;
    const bool proprio =
        MsgBoxSimples("Este extrato tem " + plural(static_cast<std::size_t>(n), "linha", "linhas") +
                          " que " + (n == 1 ? "seria transferência" : "seriam transferências") +
                          " entre suas contas, em nome de " + nome + ", se este for o seu nome (o titular das contas).\r\n\r\n" +
                          nome + " é você? A resposta fica guardada e não será perguntada de novo.",
                      vb::vbYesNo + vb::vbQuestion + vb::vbDefaultButton2) == vb::vbYes;
    bool guardada = false;
    Rotina(Nome, "perguntar_titular", [&] {
        importacao::responder_titular(*ConexaoDb, nome, proprio);
        guardada = true;
    });
    return guardada && proprio;
}

// What the review proposes for the lines (the person's rules, earlier entries of each shop, a
// PIX's payee among the contacts), read for the account held; the new entries take it.
void FImportarExtrato::propor() {
    props_.clear();
    if (revisao_.linhas.empty()) return;
    Rotina(Nome, "propor", [&] { props_ = importacao::propor(*ConexaoDb, revisao_.conta, revisao_.linhas); });
    if (props_.size() != revisao_.linhas.size()) {
        props_.clear();
        return;
    }
    for (std::size_t i = 0; i < revisao_.linhas.size(); ++i)
        if (revisao_.linhas[i].acao == Acao::Novo) tomar_proposta(i);
}

// A new entry's line as its proposal stands.
void FImportarExtrato::tomar_proposta(std::size_t i) {
    if (i >= props_.size() || i >= revisao_.linhas.size()) return;
    importacao::tomar_proposta(props_[i], revisao_.linhas[i]);
}

// The person's choice on lines of the review, carried to the file's other new entries of the
// same shop; the lines it changed shown again.
void FImportarExtrato::escolher(const std::vector<std::size_t>& linhas, const importacao::Escolha& e) {
    if (props_.size() != revisao_.linhas.size()) return;
    const std::vector<std::size_t> mudadas = importacao::escolher(
        props_, linhas, e, [this](std::size_t i) { return revisao_.linhas[i].acao == Acao::Novo; });
    for (std::size_t i : mudadas) tomar_proposta(i);
    mostrar_indices(mudadas);
}

// The lines selected in the grid, in its order, when the selected line is among several;
// else the selected line alone.
std::vector<std::size_t> FImportarExtrato::linhas_marcadas() const {
    std::vector<std::size_t> v;
    if (!grid_ || grid_->Row() < 0 || grid_->Row() >= grid_->ListCount()) return v;
    const auto indice = [&](std::int32_t r) {
        const std::int32_t i = grid_->RowData(r);
        if (i >= 0 && i < static_cast<std::int32_t>(revisao_.linhas.size())) v.push_back(static_cast<std::size_t>(i));
    };
    if (grid_->SelectedCount() > 1 && grid_->RowSelected(grid_->Row())) {
        for (std::int32_t r = 0; r < grid_->ListCount(); ++r)
            if (grid_->RowSelected(r)) indice(r);
    } else {
        indice(grid_->Row());
    }
    return v;
}

// The caption over the line's fields says when they speak for several lines.
void FImportarExtrato::mostrar_marcadas() {
    if (!carregado_) return;
    const std::size_t n = linhas_marcadas().size();
    legenda(*this, "lblLinha",
            n > 1 ? std::to_string(n) + " linhas selecionadas: a categoria e o contato valem para os novos lançamentos entre elas"
                  : std::string("Linha selecionada"));
}

void FImportarExtrato::mostrar_indices(const std::vector<std::size_t>& indices) {
    if (!grid_ || indices.empty()) return;
    // The grid may be sorted: its rows found by the line each holds.
    std::vector<std::int32_t> linha_da(revisao_.linhas.size(), -1);
    for (std::int32_t r = 0; r < grid_->ListCount(); ++r) {
        const std::int32_t i = grid_->RowData(r);
        if (i >= 0 && i < static_cast<std::int32_t>(linha_da.size())) linha_da[static_cast<std::size_t>(i)] = r;
    }
    std::vector<std::int32_t> linhas;
    linhas.reserve(indices.size());
    for (std::size_t i : indices)
        if (i < linha_da.size() && linha_da[i] >= 0) linhas.push_back(linha_da[i]);
    mostrar_linhas_na_grade(linhas);
}

void FImportarExtrato::antes_de_editar(std::int32_t linha, std::int32_t coluna, bool& cancelar) {
    cancelar = true;
    if (!grid_ || coluna != ColContem || trabalho_ || linha < 0 || linha >= grid_->ListCount()) return;
    const std::int32_t i = grid_->RowData(linha);
    cancelar = i < 0 || i >= static_cast<std::int32_t>(props_.size()) ||
               revisao_.linhas[static_cast<std::size_t>(i)].acao != Acao::Novo;
}

// The "contém" written: the rule of the line's shop will hold that text; a category or
// contact already on the line is chosen again with it, so it carries by that text.
void FImportarExtrato::contem_editado(std::int32_t linha, std::int32_t coluna, std::string& texto, bool& cancelar) {
    if (!grid_ || coluna != ColContem || linha < 0 || linha >= grid_->ListCount()) return;
    const std::int32_t k = grid_->RowData(linha);
    if (k < 0 || k >= static_cast<std::int32_t>(props_.size())) return;
    const std::size_t i = static_cast<std::size_t>(k);
    if (revisao_.linhas[i].acao != Acao::Novo) {
        cancelar = true;
        return;
    }
    importacao::Escolha e;
    e.contem = vb::Replace(vb::Trim(texto), "\t", " ");
    const importacao::Proposta& p = props_[i];
    if (p.categoria != 0) e.categoria = p.categoria;
    if (p.origem_contato == importacao::Origem::Escolha) e.contato = p.contato;
    escolher({i}, e);
    // The cell shows the text as kept (trimmed), in its colour; the paint ran the program's
    // messages, which may have read the review again or closed the form.
    if (!carregado_ || i >= props_.size()) return;
    texto = props_[i].loja.texto;
    mostrar_detalhe(linha_atual());
}

// ---- the review grid ----------------------------------------------------------------------------

// The cells of a line past its date, description and amount: the action, the contact, the
// category and whether it is remembered; and its colour.
FImportarExtrato::Celulas FImportarExtrato::celulas(std::size_t i) const {
    const importacao::LinhaRevisao& l = revisao_.linhas[i];
    Celulas c;
    const bool novo = l.acao == Acao::Novo;
    c.acao = sem_tabs(TextoAcao(l));
    if (novo) {
        if (l.contato != 0) c.contato = nome_de(contatos_, l.contato);
        else if (!l.contato_novo.empty()) c.contato = l.contato_novo + (l.criar_contato ? " (novo)" : " (criar?)");
        if (l.categoria != 0) c.categoria = nome_de(categorias_, l.categoria);
        if (!l.partes.empty())
            c.categoria = (c.categoria.empty() ? std::string() : c.categoria + " ") + "(desdobrado em " +
                          std::to_string(l.partes.size()) + ")";
        if (l.lembrar) c.lembrar = "Sim";
        if (i < props_.size()) {
            c.contem = sem_tabs(props_[i].loja.texto);
            // The bank's wording only: no rule is made of it unless the person writes the shop.
            c.cor_contem = props_[i].loja.sem_loja ? Cinza : 0;
        }
    }
    c.contato = sem_tabs(std::move(c.contato));
    c.cor = l.lancamento.valor.scaled < 0 ? VermelhoEscuro : Azul;
    if (l.acao == Acao::JaImportado || l.acao == Acao::Ignorar) c.cor = Ardosia;
    if (c.cor_contem == 0) c.cor_contem = c.cor;
    return c;
}

// Every line a row made whole at once, the grid drawn once when they are all in.
void FImportarExtrato::preencher_grade() {
    // Each step that paints runs the program's messages: a close answered meanwhile (Alt+F4
    // while a file was read, Sair) unloads the form and its grid, and nothing more is done.
    const auto manter = com::hold(this);
    const com::Ref<pelisk::USFlexGrid> g(grid_);
    if (!g) return;
    g->Clear();
    if (!carregado_) return;
    // The columns fit the grid while it is empty; that fitting turns painting on again, so
    // painting goes off after it: else every row added would paint the grid and run the
    // program's messages.
    ColunasDentroDaGrade(g.get());
    if (!carregado_) return;
    g->Redraw(false);
    std::string linha;
    for (std::size_t i = 0; i < revisao_.linhas.size(); ++i) {
        const importacao::LinhaRevisao& lr = revisao_.linhas[i];
        const auto& l = lr.lancamento;
        const Celulas c = celulas(i);
        linha = TextoDeData(l.data);
        linha += '\t';
        const std::size_t inicio = linha.size();
        linha += l.descricao.vista();
        std::replace(linha.begin() + static_cast<std::ptrdiff_t>(inicio), linha.end(), '\t', ' ');
        linha += '\t';
        linha += TextoDeValor(l.valor);
        for (const std::string* t : {&c.acao, &c.contato, &c.categoria, &c.lembrar, &c.contem}) {
            linha += '\t';
            linha += *t;
        }
        const std::int32_t r = g->AddItem(linha, -1, false, false, false, true, static_cast<std::int32_t>(i));
        g->RowForeColor(r, c.cor);
        if (c.cor_contem != c.cor) g->CellForeColor(r, ColContem, c.cor_contem);
    }
    g->TotalLineColAlignment(2, 6);
    g->Redraw(true);
    if (!carregado_) return;
    ColunasDasLinhas(*g);
    if (!carregado_) return;
    if (g->ListCount() > 0) g->Row(0);
    linha_selecionada();
}

// The rows written with the grid's painting off and painted once at the end. A cell written
// while the grid paints paints it and runs the program's messages: a close answered there
// (Sair, then "Não") unloaded the form and its grid between two cells of a row, and a choice
// carried to thousands of a shop's lines painted the grid as many times over.
void FImportarExtrato::mostrar_linhas_na_grade(const std::vector<std::int32_t>& linhas) {
    const auto manter = com::hold(this);
    const com::Ref<pelisk::USFlexGrid> g(grid_);
    if (!g || linhas.empty()) return;
    const bool pintando = g->Redraw();
    if (pintando) g->Redraw(false);
    for (const std::int32_t r : linhas) {
        if (r < 0 || r >= g->ListCount()) continue;
        const std::int32_t i = g->RowData(r);
        if (i < 0 || i >= static_cast<std::int32_t>(revisao_.linhas.size())) continue;
        const Celulas c = celulas(static_cast<std::size_t>(i));
        g->CellText(r, ColAcao, c.acao);
        g->CellText(r, ColContato, c.contato);
        g->CellText(r, ColCategoria, c.categoria);
        g->CellText(r, ColLembrar, c.lembrar);
        g->CellText(r, ColContem, c.contem);
        g->RowForeColor(r, c.cor);
        g->CellForeColor(r, ColContem, c.cor_contem);
    }
    // The one paint, and the messages it runs: the form may be gone after it.
    if (pintando) g->Redraw(true);
}

importacao::LinhaRevisao* FImportarExtrato::linha_atual() {
    if (!grid_ || grid_->Row() < 0 || grid_->Row() >= grid_->ListCount()) return nullptr;
    std::int32_t i = grid_->RowData(grid_->Row());
    if (i < 0 || i >= static_cast<std::int32_t>(revisao_.linhas.size())) return nullptr;
    return &revisao_.linhas[i];
}


std::string FImportarExtrato::TextoSituacao(const Situacao& e) {
    std::string s;
    if (!e.lendo.empty()) {
        s = "Lendo o arquivo " + nome_curto(e.lendo) + "... (Esc interrompe)";
    } else {
        if (!e.outra_conta.empty()) s = "O arquivo é da conta " + nome_curto(e.outra_conta) + ". ";
        const std::size_t n = e.linhas, ja = e.ja, compensar = e.compensar;
        if (n > 0) {
            if (ja == n)
                s += "Já importado: " + plural(n, "linha", "linhas") + "; nada novo.";
            else if (ja > 0)
                s += plural(n, "linha", "linhas") + "; " + numero(ja) + (ja == 1 ? " já foi importada" : " já foram importadas") +
                     " nesta conta (em cinza) e não " + (ja == 1 ? "será gravada" : "serão gravadas") + " de novo.";
            else
                s += plural(n, "linha", "linhas") + " para importar.";
            if (compensar > 0)
                s += " " + numero(compensar) +
                     (compensar == 1 ? " linha tem data futura e será gravada" : " linhas têm data futura e serão gravadas") +
                     " em aberto (a compensar).";
        }
        // What the file leaves out ("O arquivo não informa o saldo do extrato.").
        for (const std::string& a : e.avisos) s += (s.empty() ? "" : " ") + a;
    }
    if (!e.fila.empty()) {
        s += (s.empty() ? "" : " ") + std::string("Na fila: ") +
             nomes_na_fila(e.fila.size(), [&e](std::size_t i) { return e.fila[i]; }) + ".";
    }
    return DuplicarEComercial(s);
}

// What the statement holds and what is already in the books, in words, and the files waiting.
void FImportarExtrato::mostrar_situacao() {
    if (!carregado_) return;
    Situacao e;
    if (trabalho_) {
        e.lendo = std::filesystem::path(trabalho_->caminho).filename().string();
    } else {
        if (conta_arquivo_.nomeada && conta_ > 0 && conta_ != conta_arquivo_.conta && !extratos_.empty())
            e.outra_conta = nome_da_conta(conta_arquivo_.conta);
        e.linhas = revisao_.linhas.size();
        for (const auto& l : revisao_.linhas) {
            e.ja += l.acao == Acao::JaImportado;
            e.compensar += l.a_compensar && l.acao != Acao::JaImportado;
        }
        if (!extratos_.empty()) e.avisos = avisos_;
    }
    for (const std::string& a : fila_) e.fila.push_back(std::filesystem::path(a).filename().string());
    // The line spans the form but while a file is read, when the bar stands at its right.
    if (auto* l = achar<vb::Label>(*this, "lblSituacao"); l && barra_ && grid_) {
        const float direita = trabalho_ ? barra_->Left() - 120 : grid_->Left() + grid_->Width();
        if (direita > l->Left()) l->Width(direita - l->Left());
    }
    legenda(*this, "lblSituacao", TextoSituacao(e), Ardosia);
}

// The selected line whole under the grid: its description, what saving does with it, its contact.
void FImportarExtrato::mostrar_detalhe(const importacao::LinhaRevisao* l) {
    if (!carregado_) return;
    std::string s;
    if (l) {
        s = TextoDeData(l->lancamento.data) + "  " + l->lancamento.descricao + "  " + TextoMoeda(l->lancamento.valor) +
            "\r\n" + TextoAcao(*l);
        if (l->acao == Acao::Novo) {
            // Why the category and the contact are what they are (a contact to make named there).
            const std::size_t i = static_cast<std::size_t>(l - revisao_.linhas.data());
            const std::string m = i < props_.size() ? importacao::motivo(props_[i]) : std::string();
            if (l->contato) s += "; contato: " + nome_de(contatos_, l->contato);
            else if (!l->contato_novo.empty() && m.empty()) s += "; contato: " + l->contato_novo;
            if (!m.empty()) s += " - " + m;
        }
    }
    legenda(*this, "lblDetalhe", DuplicarEComercial(s));
}

// The fields under the grid show the selected line.
void FImportarExtrato::linha_selecionada() {
    if (!carregado_) return;
    importacao::LinhaRevisao* l = linha_atual();
    preenchendo_ = true;
    if (txtAcao) {
        txtAcao->Clear();
        if (l) {
            const auto& proposta = propostas_[static_cast<std::size_t>(l - revisao_.linhas.data())];
            importacao::LinhaRevisao modelo = como_proposta(*l, proposta);
            for (Acao a : acoes_possiveis(proposta)) {
                modelo.acao = a;
                txtAcao->AddItem(vb::Variant(DuplicarEComercial(TextoAcao(modelo))), static_cast<std::int32_t>(a));
            }
            candidatas_da_linha(*l, proposta);
            // A failure's box ran the program's messages: the form may be gone.
            if (!carregado_ || !txtAcao) {
                preenchendo_ = false;
                return;
            }
            std::int32_t escolhido = static_cast<std::int32_t>(l->acao);
            for (std::size_t i = 0; i < candidatas_.size(); ++i) {
                const auto& c = candidatas_[i];
                txtAcao->AddItem(vb::Variant(DuplicarEComercial(texto_candidata(c))), Candidata0 + static_cast<std::int32_t>(i));
                if ((l->acao == Acao::Pagamento || l->acao == Acao::Conciliar) && l->parcela == c.parcela)
                    escolhido = Candidata0 + static_cast<std::int32_t>(i);
            }
            // A transfer with any other account, marked by hand (the other side, imported
            // later, pairs with it); the account a proposed transfer names is that proposal's.
            if (proposta.acao != Acao::JaImportado && txtConta) {
                modelo.acao = Acao::Transferencia;
                modelo.parcela = 0;
                modelo.casado.clear();
                for (std::int32_t k = 0; k < txtConta->ListCount(); ++k) {
                    const std::int32_t outra = txtConta->ItemData(k);
                    if (outra <= 0 || outra == revisao_.conta ||
                        (proposta.acao == Acao::Transferencia && outra == proposta.conta_par))
                        continue;
                    modelo.conta_par = outra;
                    txtAcao->AddItem(vb::Variant(DuplicarEComercial(TextoAcao(modelo))), Transferencia0 + outra);
                    if (l->acao == Acao::Transferencia && l->parcela == 0 && l->conta_par == outra)
                        escolhido = Transferencia0 + outra;
                }
            }
            setItemIndexByData(*txtAcao, escolhido);
        }
        txtAcao->Enabled(l != nullptr && txtAcao->ListCount() > 1 && !trabalho_);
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
    if (auto* b = achar<pelisk::USButton>(*this, "btnDesdobrar")) {
        b->Caption(novo && !l->partes.empty() ? "D&esdobrado (" + std::to_string(l->partes.size()) + ")"
                                              : std::string("D&esdobrar..."));
        b->Enabled(novo && !trabalho_);
    }
    // A row typed before may take the statement's date; the box stands where the new contact's does.
    const bool conciliar = l && l->acao == Acao::Conciliar;
    if (chkCriarContato) {
        const bool ha_novo = novo && !l->contato_novo.empty() && l->contato == 0;
        chkCriarContato->Caption(l && !l->contato_novo.empty() ? "Criar o contato " + DuplicarEComercial(l->contato_novo)
                                                                : std::string("Criar este contato"));
        chkCriarContato->Value(ha_novo && l->criar_contato ? 1 : 0);
        chkCriarContato->Enabled(ha_novo);
        chkCriarContato->Visible(!conciliar);
    }
    if (chkDataExtrato) {
        chkDataExtrato->Caption(conciliar ? "Usar a data do extrato (" + TextoDeData(l->lancamento.data) + ")"
                                          : std::string("Usar a data do extrato"));
        chkDataExtrato->Value(conciliar && l->data_do_extrato ? 1 : 0);
        chkDataExtrato->Visible(conciliar);
        chkDataExtrato->Enabled(conciliar);
    }
    preenchendo_ = false;
    mostrar_detalhe(l);
    if (auto* b = achar<pelisk::USButton>(*this, "USBtn", 1)) b->Enabled(!trabalho_ && linhas_a_gravar(revisao_) > 0);
    if (auto* b = achar<pelisk::USButton>(*this, "USBtn", 5)) b->Enabled(!trabalho_ && !arquivo_.empty() && !bytes_.empty());
}

importacao::LinhaRevisao FImportarExtrato::como_proposta(const importacao::LinhaRevisao& linha, const Proposto& p) {
    importacao::LinhaRevisao l = linha;
    l.acao = p.acao;
    l.parcela = p.parcela;
    l.conta_par = p.conta_par;
    l.casado = p.casado;
    l.data_casada = p.data_casada;
    l.valor_casado = p.valor_casado;
    return l;
}

// The rows of the account the line may be besides the one the review proposed, less those
// another line of the statement takes already.
void FImportarExtrato::candidatas_da_linha(const importacao::LinhaRevisao& l, const Proposto& proposta) {
    candidatas_.clear();
    if (proposta.acao == Acao::JaImportado || proposta.acao == Acao::Transferencia || conta_ <= 0) return;
    std::vector<importacao::Candidata> todas;
    Rotina(Nome, "candidatas", [&] { todas = importacao::candidatas(*ConexaoDb, revisao_.conta, l.lancamento); });
    for (const importacao::Candidata& c : todas) {
        if ((proposta.acao == Acao::Pagamento || proposta.acao == Acao::Conciliar) && c.parcela == proposta.parcela) continue;
        const bool de_outra = std::any_of(revisao_.linhas.begin(), revisao_.linhas.end(), [&](const auto& outra) {
            return &outra != &l && (outra.acao == Acao::Pagamento || outra.acao == Acao::Conciliar) && outra.parcela == c.parcela;
        });
        if (!de_outra) candidatas_.push_back(c);
    }
}

void FImportarExtrato::acao_mudou() {
    if (preenchendo_ || !txtAcao || txtAcao->ListIndex() < 0) return;
    importacao::LinhaRevisao* l = linha_atual();
    if (!l) return;
    const auto& proposta = propostas_[static_cast<std::size_t>(l - revisao_.linhas.data())];
    const std::int32_t dado = txtAcao->CurrentItemData();
    if (dado > Transferencia0) {
        // A transfer with the account chosen: made new on save, the other account's line
        // matched with it when its statement comes.
        const std::int32_t outra = dado - Transferencia0;
        if (l->acao == Acao::Transferencia && l->parcela == 0 && l->conta_par == outra) return;
        l->acao = Acao::Transferencia;
        l->parcela = 0;
        l->conta_par = outra;
        l->casado.clear();
        l->lembrar = false;
        l->data_do_extrato = false;
        if (grid_) mostrar_linhas_na_grade({grid_->Row()});
        linha_selecionada();
        mostrar_previa();
        return;
    }
    if (dado >= Candidata0) {
        // A row of the account the person chose: paid by the line, or the line matched with it.
        const std::size_t i = static_cast<std::size_t>(dado - Candidata0);
        if (i >= candidatas_.size()) return;
        const importacao::Candidata& c = candidatas_[i];
        if ((l->acao == Acao::Pagamento || l->acao == Acao::Conciliar) && l->parcela == c.parcela) return;
        importacao::tomar_candidata(*l, c);
        l->data_do_extrato = false;
        if (grid_) mostrar_linhas_na_grade({grid_->Row()});
        linha_selecionada();
        mostrar_previa();
        return;
    }
    Acao a = static_cast<Acao>(dado);
    if (a == l->acao && l->parcela == (a == proposta.acao ? proposta.parcela : 0) &&
        l->conta_par == (a == proposta.acao ? proposta.conta_par : 0))
        return;
    l->acao = a;
    // The proposed action keeps the row the review matched; a new entry or an ignored line
    // pays, matches and pairs nothing.
    l->parcela = a == proposta.acao ? proposta.parcela : 0;
    l->conta_par = a == proposta.acao ? proposta.conta_par : 0;
    l->casado = a == proposta.acao ? proposta.casado : std::string();
    l->data_casada = proposta.data_casada;
    l->valor_casado = proposta.valor_casado;
    l->data_do_extrato = false;
    // A new entry takes what the review proposes for it (and the choices carried to its shop).
    if (a == Acao::Novo) tomar_proposta(static_cast<std::size_t>(l - revisao_.linhas.data()));
    else l->lembrar = false;
    if (grid_) mostrar_linhas_na_grade({grid_->Row()});
    linha_selecionada();
    mostrar_previa();
}

void FImportarExtrato::contato_mudou() {
    if (preenchendo_ || !txtContato || txtContato->ListIndex() < 0) return;
    importacao::LinhaRevisao* l = linha_atual();
    if (!l || l->acao != Acao::Novo) return;
    const std::int32_t k = txtContato->CurrentItemData();
    importacao::Escolha e;
    // The proposed new contact: made on save only with the person's consent, which holds for
    // the shop's other lines that propose the same name.
    if (k == -1) e.criar_contato = true;
    else e.contato = k;
    escolher(linhas_marcadas(), e);
    linha_selecionada();
}

void FImportarExtrato::categoria_mudou() {
    if (preenchendo_ || !txtCategoria || txtCategoria->ListIndex() < 0) return;
    importacao::LinhaRevisao* l = linha_atual();
    if (!l || l->acao != Acao::Novo) return;
    importacao::Escolha e;
    e.categoria = txtCategoria->CurrentItemData();
    escolher(linhas_marcadas(), e);
    // The lines' paint ran the program's messages: the line is looked up again.
    mostrar_detalhe(linha_atual());
}

void FImportarExtrato::desdobrar_linha() {
    FecharBalao();
    importacao::LinhaRevisao* l = linha_atual();
    if (!l || l->acao != Acao::Novo) return;
    const std::size_t i = static_cast<std::size_t>(l - revisao_.linhas.data());
    const vb::Currency valor = l->lancamento.valor;
    const vb::Currency total = vb::Currency::from_scaled(valor.scaled < 0 ? -valor.scaled : valor.scaled);
    // A new split starts from the line's category, whole.
    const std::optional<std::vector<Parte>> r = AbrirDesdobramento(total, l->partes, l->categoria, "Esta linha");
    // The review read again meanwhile (the books changed on another PC) holds other lines.
    if (!r || !loaded() || i >= revisao_.linhas.size() || revisao_.linhas[i].acao != Acao::Novo) return;
    if (i < props_.size()) {
        props_[i].partes = *r;
        props_[i].origem_partes = importacao::Origem::Escolha;
        tomar_proposta(i);
    } else {
        revisao_.linhas[i].partes = *r;
    }
    mostrar_indices({i});
    linha_selecionada();
}

void FImportarExtrato::marcas_mudaram() {
    if (preenchendo_) return;
    importacao::LinhaRevisao* l = linha_atual();
    if (!l) return;
    if (l->acao == Acao::Conciliar && chkDataExtrato) {
        l->data_do_extrato = chkDataExtrato->Value() != 0;
        if (grid_) mostrar_linhas_na_grade({grid_->Row()});
        linha_selecionada();
        return;
    }
    if (l->acao != Acao::Novo) return;
    if (chkCriarContato && chkCriarContato->Enabled()) {
        importacao::Escolha e;
        e.criar_contato = chkCriarContato->Value() != 0;
        escolher(linhas_marcadas(), e);
    }
    linha_selecionada();
}

// ---- save, reconciliation, undo ---------------------------------------------------------------------

void FImportarExtrato::atualizar_depois_de_gravar() {
    if (auto* d = FLanDemonstrativoFinanceiro::Instancia(); d && d->Carregado()) d->Pesquisar(false);
    if (servicos().InicializarFuncoes) servicos().InicializarFuncoes();
}

bool FImportarExtrato::TemAlteracoes() const {
    return carregado_ && linhas_a_gravar(revisao_) > 0 && escolhas_lembradas_ && escolhas() != *escolhas_lembradas_;
}

std::uint64_t FImportarExtrato::escolhas() const {
    std::uint64_t h = 1469598103934665603ull;
    const auto bytes = [&](const void* p, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    };
    const auto numero = [&](std::int64_t v) { bytes(&v, sizeof v); };
    // A text with its length: two texts never read as another two.
    const auto texto = [&](std::string_view t) {
        numero(static_cast<std::int64_t>(t.size()));
        bytes(t.data(), t.size());
    };
    numero(revisao_.conta);
    numero(static_cast<std::int64_t>(revisao_.linhas.size()));
    for (std::size_t i = 0; i < revisao_.linhas.size(); ++i) {
        const importacao::LinhaRevisao& l = revisao_.linhas[i];
        numero(static_cast<std::int64_t>(l.acao));
        numero(l.parcela);
        numero(l.conta_par);
        numero(l.contato);
        numero(l.categoria);
        numero((l.criar_contato ? 1 : 0) | (l.lembrar ? 2 : 0) | (l.data_do_extrato ? 4 : 0));
        texto(l.contato_novo);
        numero(static_cast<std::int64_t>(l.partes.size()));
        for (const Parte& parte : l.partes) {
            numero(parte.categoria);
            numero(parte.valor.scaled);
            texto(parte.observacao);
        }
        texto(l.acao == Acao::Novo && i < props_.size() ? std::string_view(props_[i].loja.texto) : std::string_view());
    }
    return h;
}

bool FImportarExtrato::SalvarAlteracoes() {
    const std::int32_t conta = conta_;
    if (conferir() == 0 || !confirmar_conta() || conta_ != conta) return false;
    consentir_contatos();
    if (!gravar()) return false;
    escolhas_lembradas_ = escolhas();
    return true;
}

void FImportarExtrato::salvar() {
    const int n = conferir();
    if (n == 0) {
        // A statement all imported already: the next file handed over takes its place.
        if (!revisao_.linhas.empty() && linhas_a_gravar(revisao_) == 0 && !fila_.empty()) abrir_proximo();
        return;
    }
    if (!confirmar_conta()) return;
    consentir_contatos();
    const std::int32_t conta = revisao_.conta;
    if (MsgBoxSimples("Confirma a importação de " + plural(static_cast<std::size_t>(n), "linha", "linhas") +
                          " do extrato" +
                          (ajuste_ ? " e do ajuste de saldo de " + TextoMoeda(ajuste_->lancamento.valor) : std::string()) +
                          " para a conta " + nome_da_conta(conta) + "?" + sem_conta_no_arquivo(),
                      vb::vbYesNo + vb::vbQuestion) != vb::vbYes)
        return;
    // The questions may have let the person change the box meanwhile.
    if (conta_ != conta) {
        rever();
        return;
    }
    if (!gravar()) return;
    MsgBoxSimples(ultimo_lote_ != 0 ? "Extrato importado com sucesso."
                                    : "Nenhuma linha foi gravada: todas já tinham sido importadas por outro usuário.",
                  vb::vbInformation);
    if (!fila_.empty()) abrir_proximo();
}

int FImportarExtrato::conferir() {
    if (revisao_.linhas.empty()) {
        MsgBoxEx("<b>Atenção</b>: Escolha o arquivo do extrato e a conta antes de salvar.", vb::vbExclamation);
        return 0;
    }
    // One value: the batch goes where the box shows. Should they ever part, the lines are
    // reviewed again for the account shown before anything is saved.
    const std::int32_t mostrada = txtConta && txtConta->ListIndex() >= 0 ? txtConta->CurrentItemData() : 0;
    if (mostrada != conta_ || revisao_.conta != conta_) {
        conta_ = mostrada;
        conta_pela_mao_ = true;
        rever();
        MsgBoxSimples("A conta mudou; as linhas foram revistas para a conta " + nome_da_conta(conta_) +
                          ". Confira-as e salve de novo.",
                      vb::vbExclamation);
        return 0;
    }
    const int n = linhas_a_gravar(revisao_);
    if (n == 0) {
        MsgBoxEx("<b>Atenção</b>: Nenhuma linha deste extrato será importada: todas já foram importadas ou estão "
                 "marcadas para serem ignoradas.",
                 vb::vbExclamation);
        return 0;
    }
    // Each new entry as proposed and chosen; a choice of the person's is kept as the rule of
    // its shop (one rule per text: the save keeps the last line's).
    for (std::size_t i = 0; i < revisao_.linhas.size(); ++i)
        if (revisao_.linhas[i].acao == Acao::Novo) tomar_proposta(i);
    return n;
}

// The new contacts the lines propose that the person neither accepted nor refused on a line
// are asked about once, all together, before the save: unasked, none would ever be made.
void FImportarExtrato::consentir_contatos() {
    std::vector<std::size_t> linhas;
    std::vector<std::string> nomes;
    for (std::size_t i = 0; i < revisao_.linhas.size() && i < props_.size(); ++i) {
        const importacao::Proposta& p = props_[i];
        if (revisao_.linhas[i].acao != Acao::Novo || p.contato != 0 || p.contato_novo.empty() || p.criar_contato ||
            p.origem_criar != importacao::Origem::Nenhuma)
            continue;
        linhas.push_back(i);
        if (std::find(nomes.begin(), nomes.end(), p.contato_novo) == nomes.end()) nomes.push_back(p.contato_novo);
    }
    if (nomes.empty()) return;
    std::string lista;
    const std::size_t mostrados = std::min<std::size_t>(nomes.size(), 8);
    for (std::size_t k = 0; k < mostrados; ++k)
        lista += (k == 0 ? "" : k + 1 == mostrados && mostrados == nomes.size() ? " e " : ", ") + nomes[k];
    if (mostrados < nomes.size()) lista += " e mais " + std::to_string(nomes.size() - mostrados);
    const bool um = nomes.size() == 1;
    const bool criar =
        MsgBoxSimples(std::string(um ? "Uma linha nova propõe um contato que não está cadastrado: "
                                     : "As linhas novas propõem contatos que não estão cadastrados: ") +
                          lista + ".\r\n\r\n" + (um ? "Deseja cadastrá-lo?" : "Deseja cadastrá-los?") +
                          " Respondendo Não, essas linhas ficam sem contato.",
                      vb::vbYesNo + vb::vbQuestion) == vb::vbYes;
    for (std::size_t i : linhas) {
        props_[i].criar_contato = criar;
        props_[i].origem_criar = importacao::Origem::Escolha;
        tomar_proposta(i);
    }
    mostrar_indices(linhas);
}

bool FImportarExtrato::gravar() {
    const std::int32_t conta = revisao_.conta;
    vb::Screen().MousePointer = vb::vbArrowHourglass;
    std::int64_t lote = 0;
    std::optional<std::string> recusa;
    bool rever_depois = true;
    importacao::Revisao r = a_gravar();
    if (guardar_resposta_) r.layout = layout_;
    try {
        // A lost link is asked about with the reviewed lines kept; trying again saves them on
        // a new link, or finds the batch stored when only the answer of its COMMIT was lost.
        lote = GravarComReconexao<std::int64_t>(Nome, "salvar", [&] {
                   vb::Screen().MousePointer = vb::vbArrowHourglass;
                   if (mapeamento_) importacao::guardar_mapeamento(*ConexaoDb, revisao_.conta, *mapeamento_);
                   return importacao::salvar(*ConexaoDb, r);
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
        return false;
    }
    ultimo_lote_ = lote;
    if (!r.layout.empty() && lote != 0) conta_arquivo_.lembrada = conta;
    if (!conta_arquivo_.nomeada && !layout_.empty()) conta_arquivo_.conta = conta;
    conta_pela_mao_ = false;
    atualizar_depois_de_gravar();
    // The lines now read as imported; the reconciliation under them.
    rever();
    mostrar_conciliacao();
    // What a module above the import has to say of the statement now in the books (a card's
    // invoice that does not sum as it).
    if (const std::int32_t i = indice_extrato();
        lote != 0 && importacao::ConferirAposImportar && i >= 0 && i < static_cast<std::int32_t>(extratos_.size())) {
        std::string aviso;
        Rotina(Nome, "conferir", [&] {
            aviso = importacao::ConferirAposImportar(conta, extratos_[static_cast<std::size_t>(i)]);
        });
        if (!aviso.empty()) MsgBoxEx(aviso, vb::vbExclamation);
    }
    return true;
}

void FImportarExtrato::limpar_conciliacao() {
    if (!carregado_) return;
    conciliacao_.reset();
    previa_.reset();
    ajuste_oferecido_.reset();
    legenda(*this, "lblSaldoConta", "Saldo da conta:");
    legenda(*this, "lblSaldoExtrato", "Saldo do extrato:");
    legenda(*this, "lblDiferenca", "Diferença:");
    legenda(*this, "lblExplicacao", "");
    if (auto* b = achar<pelisk::USButton>(*this, "USBtn", 6)) b->Enabled(false);
}

importacao::Revisao FImportarExtrato::a_gravar() const {
    importacao::Revisao r = revisao_;
    if (ajuste_) r.linhas.push_back(*ajuste_);
    return r;
}

std::optional<importacao::Conciliacao> FImportarExtrato::conciliacao_dos_livros() {
    const std::int32_t i = indice_extrato();
    if (i < 0 || i >= static_cast<std::int32_t>(extratos_.size()) || conta_ <= 0) return std::nullopt;
    importacao::Conciliacao c;
    const bool revista = revisao_.conta == conta_ && !revisao_.linhas.empty();
    if (!Rotina(Nome, "conciliacao_dos_livros", [&] {
            c = revista ? importacao::conciliar(*ConexaoDb, revisao_, false)
                        : importacao::conciliar(*ConexaoDb, conta_, extratos_[static_cast<std::size_t>(i)]);
            return true;
        }))
        return std::nullopt;
    return c;
}

void FImportarExtrato::mostrar_conciliacao() {
    const std::optional<importacao::Conciliacao> c = conciliacao_dos_livros();
    if (!c) return;
    conciliacao_ = c;
    previa_.reset();
    // Nothing is left to save with: an adjustment agreed to is saved alone.
    ajuste_oferecido_.reset();
    if (revisao_.conta == conta_ && !revisao_.linhas.empty() && linhas_a_gravar(revisao_) == 0)
        ajuste_oferecido_ = importacao::ajuste_de_saldo(*c);
    legendas_conciliacao(*c, "Saldo da conta: ");
}

// Before the save: the account's balance as the review will leave it beside the statement's;
// a review with nothing left to save (a file imported before) shows the reconciliation made.
void FImportarExtrato::mostrar_previa() {
    previa_.reset();
    ajuste_oferecido_.reset();
    if (!carregado_ || revisao_.linhas.empty() || conta_ <= 0 || revisao_.conta != conta_) return;
    if (linhas_a_gravar(revisao_) == 0) {
        ajuste_.reset();
        mostrar_conciliacao();
        return;
    }
    importacao::Conciliacao sem_ajuste, c;
    if (!Rotina(Nome, "mostrar_previa", [&] {
            sem_ajuste = importacao::conciliar(*ConexaoDb, revisao_);
            return true;
        }))
        return;
    ajuste_oferecido_ = importacao::ajuste_de_saldo(sem_ajuste);
    // A line changed since the adjustment was agreed to: it no longer makes the account agree,
    // and is offered again as the difference now stands.
    if (ajuste_ && (!ajuste_oferecido_ || ajuste_oferecido_->lancamento.chave() != ajuste_->lancamento.chave() ||
                    ajuste_oferecido_->lancamento.data.serial != ajuste_->lancamento.data.serial))
        ajuste_.reset();
    c = sem_ajuste;
    if (ajuste_ && !Rotina(Nome, "mostrar_previa", [&] {
            c = importacao::conciliar(*ConexaoDb, a_gravar());
            return true;
        }))
        return;
    conciliacao_.reset();
    previa_ = c;
    legendas_conciliacao(c, "Saldo após importar: ");
}

FImportarExtrato::LegendasConciliacao FImportarExtrato::TextosConciliacao(const importacao::Conciliacao& c,
                                                                         const std::string& conta,
                                                                         const importacao::LinhaRevisao* oferecido,
                                                                         bool ajustado) {
    LegendasConciliacao l;
    l.saldo_conta = (c.rotulo_conta.empty() ? conta : c.rotulo_conta) + TextoMoeda(c.saldo_conta);
    if (c.tem_saldo_extrato) {
        l.saldo_extrato = (c.rotulo_extrato.empty() ? "Saldo do extrato: " : c.rotulo_extrato) + TextoMoeda(c.saldo_extrato);
        l.diferenca = "Diferença: " + TextoMoeda(c.diferenca);
    } else {
        l.saldo_extrato = "Saldo do extrato: o arquivo não informa";
        l.diferenca = "Diferença:";
    }
    std::string s = importacao::explicar(c);
    if (ajustado && c.diferenca.scaled == 0) s += " O ajuste será gravado com a importação e desfeito com ela.";
    else if (oferecido && !ajustado)
        s += " Use \"Ajuste de saldo\" para lançar a diferença (" + TextoMoeda(oferecido->lancamento.valor) + " em " +
             TextoDeData(oferecido->lancamento.data) + ").";
    l.explicacao = DuplicarEComercial(s);
    return l;
}

void FImportarExtrato::legendas_conciliacao(const importacao::Conciliacao& c, const std::string& conta) {
    auto cor = [](vb::Currency v) { return v.scaled < 0 ? VermelhoEscuro : Azul; };
    const LegendasConciliacao l =
        TextosConciliacao(c, conta, ajuste_oferecido_ ? &*ajuste_oferecido_ : nullptr, ajuste_.has_value());
    legenda(*this, "lblSaldoConta", l.saldo_conta, cor(c.saldo_conta));
    legenda(*this, "lblSaldoExtrato", l.saldo_extrato, c.tem_saldo_extrato ? cor(c.saldo_extrato) : 0);
    legenda(*this, "lblDiferenca", l.diferenca, !c.tem_saldo_extrato ? 0 : c.diferenca.scaled == 0 ? Ardosia : VermelhoEscuro);
    legenda(*this, "lblExplicacao", l.explicacao, c.diferenca.scaled == 0 ? Ardosia : VermelhoEscuro);
    if (auto* b = achar<pelisk::USButton>(*this, "USBtn", 6)) b->Enabled(!trabalho_ && ajuste_oferecido_ && !ajuste_);
}

// The difference made an entry of the account, once the person agrees: saved with the review's
// lines, or at once as a batch of its own when the file holds nothing new.
void FImportarExtrato::ajustar_saldo() {
    if (!ajuste_oferecido_ || ajuste_ || conta_ <= 0 || revisao_.conta != conta_ || (!previa_ && !conciliacao_)) return;
    const importacao::LinhaRevisao a = *ajuste_oferecido_;
    const importacao::Conciliacao& c = previa_ ? *previa_ : *conciliacao_;
    const bool com_a_importacao = linhas_a_gravar(revisao_) > 0;
    const std::string explicacao = importacao::explicar(c);
    if (MsgBoxSimples((explicacao.empty() ? std::string() : explicacao + "\r\n\r\n") + "Lançar um ajuste de saldo de " +
                          TextoMoeda(a.lancamento.valor) + " em " + TextoDeData(a.lancamento.data) + " na conta " +
                          nome_da_conta(conta_) + ", sem categoria?\r\n\r\n" +
                          (com_a_importacao ? "Ele será gravado com a importação e desfeito com ela."
                                            : "Ele será gravado agora, como uma importação deste arquivo, que pode ser "
                                              "desfeita."),
                      vb::vbYesNo + vb::vbQuestion) != vb::vbYes)
        return;
    ajuste_ = a;
    if (com_a_importacao) {
        mostrar_previa();
        return;
    }
    if (!gravar()) {
        ajuste_.reset();
        mostrar_previa();
        return;
    }
    MsgBoxSimples(ultimo_lote_ != 0 ? "Ajuste de saldo gravado." : "Nenhum ajuste foi gravado: outro usuário já o tinha feito.",
                  vb::vbInformation);
}

void FImportarExtrato::desfazer() {
    if (conta_ <= 0) {
        BalaoAtencao(*txtConta, "Escolha a conta cuja importação será desfeita.", 3);
        return;
    }
    std::vector<importacao::Lote> lotes;
    if (!Rotina(Nome, "desfazer", [&] {
            lotes = importacao::lotes(*ConexaoDb, conta_);
            return true;
        }))
        return;
    if (lotes.empty()) {
        MsgBoxEx("<b>Atenção</b>: Nenhuma importação foi feita nesta conta.", vb::vbExclamation);
        return;
    }
    bool casou = false;
    std::int64_t lote = EscolherLoteHook ? EscolherLoteHook(lotes) : FDesfazerImportacao::Escolher(lotes, &casou);
    // A line matched there changed the books: the balances are read again, and the review too
    // unless the person's choices on it would go with it (a save of those is checked anyway).
    if (casou) {
        atualizar_depois_de_gravar();
        if (!extratos_.empty()) {
            if (!TemAlteracoes()) rever();
            mostrar_conciliacao();
        }
    }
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
    // Nothing but closing while a file is read.
    if (trabalho_ && Index != 4) return;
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
        case 6: ajustar_saldo(); break;
        case 5:
            if (!arquivo_.empty() && !bytes_.empty()) {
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
