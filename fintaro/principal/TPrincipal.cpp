#include "fintaro/principal/TPrincipal.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "fintaro/cartoes/cartoes.h"
#include "fintaro/cartoes/texto_da_fatura.h"
#include "fintaro/entries/lancamentos.h"
#include "fintaro/entries/pesquisa_grid.h"
#include "fintaro/entries/sql_lancamentos.h"
#include "fintaro/orcamento/avisos.h"
#include "fintaro/reports/consultas.h"
#include "fintaro/orcamento/previsao.h"
#include "fintaro/startup/modMenu.h"
#include "fintaro/recorrencias/FPagarVencimento.h"
#include "fintaro/recorrencias/acoes_nas_telas.h"
#include "fintaro/principal/telas.h"
#include "fintaro/recorrencias/avisos.h"
#include "fintaro/startup/valores.h"
#include "fintaro/startup/ModDb.h"
#include "fintaro/startup/arquivos_soltos.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/formularios.h"
#include "fintaro/startup/categorias.h"
#include "fintaro/startup/linhas_por_categoria.h"
#include "fintaro/startup/gravacao.h"
#include "fintaro/startup/livros_compartilhados.h"
#include "fintaro/startup/mensagens.h"
#include "fintaro/startup/pedido_extrato.h"
#include "fintaro/startup/modErros.h"
#include "fintaro/startup/modGlobal.h"
#include "fintaro/startup/servidor_local.h"
#include "pelisk2012/buttons/USButton.h"
#include "pelisk2012/foundation/guarded.h"
#include "pelisk2012/foundation/qj.h"
#include "pelisk2012/frame/USForm.h"
#include "pelisk2012/frame/USLabel.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "pelisk2012/grid/grid_records.h"
#include "pelisk2012/imagecontrols/USAlphaImage.h"
#include "pelisk2012/ribbon/USRibbon.h"
#include "pelisk2012/smallcontrols/USCalendar.h"
#include "pelisk2012/systray/USSysTray.h"
#include "platform/chart/chart_control.h"
#include "platform/base/convert.h"
#include "platform/base/error.h"
#include "platform/base/format.h"
#include "platform/base/text.h"
#include "platform/base/vbstring.h"
#include "platform/data/command.h"
#include "platform/data/connection.h"
#include "platform/data/recordset.h"
#include "platform/user/clipboard.h"
#include "platform/user/session_end.h"
#include "platform/user/user.h"
#include "platform/vb/control.h"
#include "platform/vb/runtime.h"

namespace fintaro {

using Padrao = InstanciaPadrao<TPrincipal>;

namespace {

// How often the main window looks at the books for another session's saves and restores (the
// look is one statement whatever the number of entries).
constexpr win::UINT IntervaloLivros = 3000;
// Requests of files handed over taken at one look, and the wait before the next look while
// more are waiting.
constexpr std::size_t PedidosPorVez = 50;
constexpr win::UINT IntervaloPedidos = 20;

// Sign colours (COLORREF: red in the low byte).
constexpr std::uint32_t CorNegativa = 128;                          // 128, 0, 0
constexpr std::uint32_t CorPositiva = 31 | (50 << 8) | (156 << 16);   // 31, 50, 156
constexpr std::uint32_t CorZero = 105 | (112 << 8) | (145 << 16);     // 105, 112, 145

// The mark of an entry with receipts in the list, beside its contact as the debit's.
constexpr const char* TextoComComprovante = "com comprovante";

constexpr const char* SecaoOperacional = "Configurações operacionais";
constexpr const char* ChaveCopia = "Mostrar opção de cópia de segurança ao finalizar";
constexpr const char* ChaveBandeja = "Minimizar para a bandeja do sistema";

// A category shows as its path (categorias::CaminhosSql).
const std::string ConsultaBase =
    std::string("SELECT tbl_financeiro.C_CODFIN, tbl_financeiro.C_TIPO, tbl_financeiro.C_MODO_FORMULARIO, "
    "tbl_financeiro_comp.C_CODFIN_COMP, tbl_financeiro_comp.C_DATA, tbl_contas.C_NOME AS C_CONTA, "
    "tbl_contatos.C_NOME AS C_CONTATO, ") + CategoriaDaLista("tbl_categorias.C_DESCRICAO") + " AS C_CATEGORIA, CASE WHEN "
    "tbl_financeiro.C_TIPO=0 THEN tbl_financeiro_comp.C_VALOR ELSE -tbl_financeiro_comp.C_VALOR END AS C_VALOR, "
    // A bill of a series paid by automatic debit says so in its row, unless it fell due before
    // the debit was switched on (the joins below).
    "(tbl_debito_serie.C_CODREC IS NOT NULL) AS C_DEBITO_AUTOMATICO, "
    // Whether the entry has receipts: one look-up in their index by entry, which holds no byte
    // of them.
    "EXISTS (SELECT 1 FROM tbl_comprovantes cp WHERE cp.C_CODFIN = tbl_financeiro.C_CODFIN) AS C_COMPROVANTES "
    "FROM tbl_financeiro INNER JOIN tbl_financeiro_comp ON (tbl_financeiro.C_CODFIN = tbl_financeiro_comp.C_CODFIN) "
    "INNER JOIN tbl_contas ON (tbl_financeiro.C_CODCTA = tbl_contas.C_CODCTA) "
    // An instalment whose contact or category row is gone is still open money: it is listed
    // with an empty cell rather than hidden.
    "LEFT OUTER JOIN tbl_contatos ON (tbl_financeiro.C_CODCON = tbl_contatos.C_CODCON) "
    // An entry is at most one occurrence of a series (their unique key on the entry), and an
    // occurrence of one series: joined, not asked as a subquery for each row, which costs the
    // server a subquery's run per listed row.
    "LEFT OUTER JOIN tbl_recorrencias_ocorrencias tbl_debito_ocorrencia ON (tbl_debito_ocorrencia.C_CODFIN = "
    "tbl_financeiro.C_CODFIN) LEFT OUTER JOIN tbl_recorrencias tbl_debito_serie ON (tbl_debito_serie.C_CODREC = "
    "tbl_debito_ocorrencia.C_CODREC AND tbl_debito_serie.C_DEBITO_AUTOMATICO = 1 AND tbl_financeiro_comp.C_DATA >= "
    "tbl_debito_serie.C_DEBITO_DESDE) "
    "LEFT OUTER JOIN " + categorias::CaminhosSql +
    " tbl_categorias ON (tbl_financeiro.C_CODCAT = tbl_categorias.C_CODCAT) "
    "WHERE tbl_financeiro.C_TIPO < 2 AND tbl_financeiro_comp.C_CONCLUIDO = 0";

// The statement of income and expenses by category, of the paid rows: a split row is a line
// per part, in the part's category.
std::string ConsultaCategorias() {
    return ConsultaBaseDemonstrativo(Demonstrativo::ReceitasDespesas) + " And tbl_financeiro_comp.C_CONCLUIDO=1";
}

constexpr const char* MsgLancamentoListadoAlterado =
    "<b>Atenção</b>: Um dos lançamentos selecionados não foi marcado como concluído porque foi modificado ou "
    "excluído por outro usuário depois que a lista foi exibida.<br><br>A lista será exibida como está agora.";

std::string MsgLancamentosListadosAlterados(std::size_t n) {
    return "<b>Atenção</b>: " + std::to_string(n) +
           " dos lançamentos selecionados não foram marcados como concluídos porque foram modificados ou excluídos por "
           "outro usuário depois que a lista foi exibida.<br><br>A lista será exibida como está agora.";
}

std::string texto(const vb::Variant& v) { return v.is_null() || v.is_empty() ? std::string() : v.to_string(); }

std::string doisDigitos(int n) { return vb::Format(vb::Variant(std::int32_t(n)), "00"); }

bool opcao_ligada(const char* chave) {
    const std::string valor = Qj().QJ_INILer(ArquivoConfig(), SecaoOperacional, chave);
    return vb::Val(valor) == 1;
}

// "dd/mm/yyyy..." read as a comparable day number; texts without a date sort first.
long long chave_data(const std::string& s) {
    if (s.size() < 10) return -1;
    auto num = [&](std::size_t at, std::size_t n) {
        long long v = 0;
        for (std::size_t i = at; i < at + n; ++i) {
            if (s[i] < '0' || s[i] > '9') return -1LL;
            v = v * 10 + (s[i] - '0');
        }
        return v;
    };
    const long long d = num(0, 2), m = num(3, 2), y = num(6, 4);
    if (d < 0 || m < 0 || y < 0) return -1;
    return y * 10000 + m * 100 + d;
}

// A button icon with a window of its own (it must stand over the ribbon's window) shows only
// where its picture is not transparent: its mask picture is taken from the image's alpha.
void mascarar_icone(vb::Control& c) {
    auto* im = dynamic_cast<pelisk::USAlphaImage*>(&c);
    if (!im || im->Windowless()) return;
    vb::ByteArray bytes;
    std::int32_t scan = 0;
    if (!im->GetImageBytes(bytes, scan) || scan < 4) return;
    const int w = scan / 4, h = static_cast<int>(bytes.size() / static_cast<std::size_t>(scan));
    std::vector<std::uint32_t> mascara(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            mascara[static_cast<std::size_t>(y * w + x)] =
                bytes[static_cast<std::size_t>(y * scan + x * 4 + 3)] >= 128 ? 0x000000u : 0xFFFFFFu;
    im->MaskColor(0xFFFFFF);
    im->MaskPicture(com::Picture::from_pixels(w, h, mascara.data()));
    // The icon lies over its ribbon button: the pointer goes through it to the button, so a
    // click on the icon is a click on the button.
    win::HWND janela = im->vb::UserControl::hWnd();
    auto anterior = reinterpret_cast<win::WNDPROC>(win::GetWindowLong(janela, win::GWL_WNDPROC));
    if (!anterior) return;
    win::WNDPROC atravessar = win::MakeWindowProc(
        [anterior](win::HWND hw, win::UINT m, win::WPARAM wp, win::LPARAM lp) -> win::LRESULT {
            if (m == win::WM_NCHITTEST) return win::HTTRANSPARENT;
            return win::CallWindowProc(anterior, hw, m, wp, lp);
        });
    win::SetWindowLong(janela, win::GWL_WNDPROC, reinterpret_cast<win::LONG_PTR>(atravessar));
}

}  // namespace

TPrincipal::TPrincipal() {
    Name("TPrincipal");
    form_file(ArquivoFormulario("TPrincipal"));
}

TPrincipal::~TPrincipal() = default;

TPrincipal& TPrincipal::Obter() { return Padrao::obter(); }
TPrincipal* TPrincipal::Instancia() { return Padrao::atual().get(); }
bool TPrincipal::Carregado() { return Padrao::atual() && Padrao::atual()->carregado_; }

void TPrincipal::Mostrar() {
    com::Ref<TPrincipal> f(&Padrao::obter());
    f->Show();
}

// ---- texts ------------------------------------------------------------------------------------

std::string TPrincipal::TextoBandeja() {
    return std::string(NomeProduto) + " " + std::to_string(vb::App().Major) + "." + std::to_string(vb::App().Minor) +
           "." + doisDigitos(vb::App().Revision);
}

std::string TPrincipal::TextoStatus(const std::string& usuario, const std::string& servidor) {
    return "<b>Usuário logado:</b> " + vb::UCase(vb::Left(usuario, 50)) + " | <b>Servidor:</b> " + servidor +
           " | <b>Versão:</b> " + std::to_string(vb::App().Major) + "." + std::to_string(vb::App().Minor) + "." +
           doisDigitos(vb::App().Revision);
}

std::string TPrincipal::ConsultaLancamentos(std::int32_t Dias, vb::Date hoje) {
    if (Dias == 99999) return std::string(ConsultaBase) + " ORDER BY tbl_financeiro_comp.C_DATA DESC;";
    const vb::Date limite = vb::DateAdd("d", static_cast<double>(Dias) + 1, vb::DateValueOf(hoje));
    // The date column itself is compared (not its text), so the open rows before the limit
    // are read from the index of open and paid rows by date instead of from every row.
    return std::string(ConsultaBase) + " AND tbl_financeiro_comp.C_DATA < '" +
           vb::Format(vb::Variant(limite), "yyyy-mm-dd") + "' ORDER BY tbl_financeiro_comp.C_DATA DESC;";
}

std::vector<std::string> TPrincipal::MenuDoBotao(int Index) {
    switch (Index) {
    case 1: return {"Tipos de conta|TEXTO", "Contas|TEXTO", "Feriados|TEXTO"};
    case 4:
    case 5:
        return {"Lançamento simples|TEXTO", "Lançamento parcelado|TEXTO", "Lançamento recorrente|TEXTO", "|SEPARADOR",
                "Importar extrato|TEXTO", "Regras de importação|TEXTO", "|SEPARADOR", "Contas recorrentes|TEXTO",
                "Fatura do cartão|TEXTO", "|SEPARADOR", "Exportar lançamentos...|TEXTO", "Lixeira|TEXTO"};
    case 10:
        return {"Relação nominal de contas|TEXTO", "Relação nominal de clientes|TEXTO",
                "Relação nominal de fornecedores|TEXTO", "Relação nominal de categorias|TEXTO"};
    case 11:
        return {"Demonstrativo de receitas|TEXTO",
                "Demonstrativo de receitas - Agrupado por contas|TEXTO",
                "Demonstrativo de receitas - Agrupado por clientes|TEXTO",
                "Demonstrativo de receitas - Agrupado por categorias|TEXTO",
                "|SEPARADOR",
                "Demonstrativo de despesas|TEXTO",
                "Demonstrativo de despesas - Agrupado por contas|TEXTO",
                "Demonstrativo de despesas - Agrupado por fornecedores|TEXTO",
                "Demonstrativo de despesas - Agrupado por categorias|TEXTO",
                "|SEPARADOR",
                "Demonstrativo de receitas e despesas|TEXTO",
                "Demonstrativo de receitas e despesas - Agrupado por contas|TEXTO",
                "Demonstrativo de receitas e despesas - Agrupado por clientes/fornecedores|TEXTO",
                "Demonstrativo de receitas e despesas - Agrupado por categorias|TEXTO",
                "|SEPARADOR",
                "Demonstrativo de transferências|TEXTO",
                "Demonstrativo de transferências - Agrupado por contas|TEXTO",
                "|SEPARADOR",
                "Saldo atual das contas|TEXTO",
                "Saldo atual das categorias|TEXTO",
                "|SEPARADOR",
                "Gráfico de despesas por categoria|TEXTO"};
    default: return {};
    }
}

std::vector<std::string> TPrincipal::MenuBandeja(bool com_usuarios) {
    std::vector<std::string> m{"Restaurar o " + std::string(NomeProduto) + "|TEXTO",
                               "|SEPARADOR",
                               "Nova conta|TEXTO",
                               "Novo contato|TEXTO",
                               "|SEPARADOR",
                               "Receitas - Lançamento simples|TEXTO",
                               "Receitas - Lançamento parcelado|TEXTO",
                               "Despesas - Lançamento simples|TEXTO",
                               "Despesas - Lançamento parcelado|TEXTO",
                               "Demonstrativo de receitas e despesas|TEXTO",
                               "Lançamento de transferências|TEXTO",
                               "|SEPARADOR",
                               "Ajustes gerais do aplicativo|TEXTO"};
    if (!com_usuarios) {
        m.push_back("Ajustes gerais dos relatórios|TEXTO");
    } else {
        m.push_back("Ajustes dos relatórios|TEXTO");
        m.push_back("|SEPARADOR");
        m.push_back("Trocar usuário|TEXTO");
    }
    return m;
}

// ---- load, activation, refresh -------------------------------------------------------------

void TPrincipal::Form_Load() {
    Rotina("TPrincipal", "Form_Load", [&](std::int32_t& passo) {
        passo = 1;
        if (vb::Command() == "/m") WindowState(1);
        ribbon_ = dynamic_cast<pelisk::USRibbon*>(controls().find("Ribbon"));
        grid_contas_ = dynamic_cast<pelisk::USFlexGrid*>(controls().find("GridContas"));
        grid_lancamentos_ = dynamic_cast<pelisk::USFlexGrid*>(controls().find("GridLancamentos"));
        tray_ = dynamic_cast<pelisk::USSysTray*>(controls().find("USSysTray1"));
        altura_.lembrar(*this);
        ligar_eventos();
        aceitar_arquivos();
        passo = 2;
        montar_ribbon();
        passo = 3;
        VerificarVersaoDb();
        // The recurring bills' occurrences of the coming months exist before the lists show.
        estender_ocorrencias();
        passo = 4;
        dias_lancamentos_ = 30;
        passo = 5;
        InicializarFuncoes();
        passo = 6;
        if (WindowState() == 0) caber_na_tela();
        if (auto* frame = dynamic_cast<pelisk::USForm*>(controls().find("Formulario"))) frame->CenterOnScreenEx();
        vigiar_o_dia();
        // The marks as they are now: what changes after this is another session's doing.
        MarcasDestaSessao().esquecer();
        ConferirLivros();
        if (hWnd())
            win::SetTimer(hWnd(), TimerDosLivros, IntervaloLivros,
                          [this](win::HWND, win::UINT, win::UINT_PTR, win::DWORD) {
                              ConferirLivros();
                              atender_pedido_de_extrato();
                          });
    });
}

void TPrincipal::ConferirLivros() {
    // One look at a time, never while the window lists (a box below would run this again).
    if (!ConexaoDb || conferindo_ || listando_ || !FinalizarSemPerguntar.empty()) return;
    pelisk::FlagGuard guarda(conferindo_);
    // A lost link is told by the next thing the person does, not by a look in the background.
    LeituraSilenciosa silencio;
    MudancasLivros m;
    try {
        MarcarPresenca(*ConexaoDb);
        m = MarcasDestaSessao().ler(*ConexaoDb);
    } catch (const vb::Error&) {
        // A lost link is told by the next thing the person does, not by a look in the
        // background.
        return;
    }
    if (m.restaurados)
        MsgBoxEx("<b>Atenção</b>: A base de dados foi <u>restaurada a partir de uma cópia de segurança</u> em outro "
                 "computador. As informações exibidas serão atualizadas.",
                 vb::vbInformation);
    if (m.alterados) InicializarFuncoes();
    if (m.alterados || m.restaurados) LivrosMudaram().raise();
}

// The window's "today" (the calendar's mark and "Hoje:", the entries of the period, the year's
// chart) moves on at local midnight as the forms opened afterwards do: the day is looked at
// again just past the coming midnight, and each minute anyway (a clock put forward or a machine
// woken from sleep counts too).
void TPrincipal::vigiar_o_dia() {
    dia_ = vb::Today();
    if (!hWnd()) return;
    const double agora = vb::Now().serial;
    const double ate_meia_noite = (std::floor(agora) + 1 - agora) * 86400000.0;
    const auto espera = static_cast<win::UINT>(std::clamp(ate_meia_noite + 1, 1.0, 60000.0));
    win::SetTimer(hWnd(), TimerDoDia, espera, [this](win::HWND, win::UINT, win::UINT_PTR, win::DWORD) {
        const vb::Date ontem = dia_;
        vigiar_o_dia();
        if (dia_ == ontem) return;
        if (!estender_ocorrencias()) {
            // The server away at midnight (restarted for its own backup, say): the new day is
            // taken up again at the next minute's look, once the server answers.
            dia_ = ontem;
            return;
        }
        if (auto* cal = dynamic_cast<pelisk::USCalendar*>(controls().find("USCalendar1"))) {
            if (cal->CurrentDate() == ontem) cal->CurrentDate(dia_);
            cal->Refresh();
        }
        InicializarFuncoes();
    });
}

void TPrincipal::montar_ribbon() {
    if (!ribbon_) return;
    if (auto* lista = controls().find("imgTab")) ribbon_->ImageList(com::Ref<com::Object>(lista));
    std::string aba = "Principal";
    ribbon_->AddTab(0, aba);
    const char* categorias[] = {"Cadastros", "Financeiro", "Ajustes", "Relatórios", "Logoff/Sair"};
    for (int i = 0; i < 5; ++i) {
        std::string c = categorias[i];
        ribbon_->AddCat(static_cast<std::int16_t>(i), 0, c, false);
    }
    struct Botao {
        int categoria;
        const char* legenda;
        bool menu;
    };
    const Botao botoes[] = {{0, "Usuários do\r\nSistema", false},      {0, "Contas", true},
                            {0, "Contatos", false},                    {0, "Categorias", false},
                            {1, "Lançar\r\nReceitas", true},           {1, "Lançar\r\nDespesas", true},
                            {1, "Lançar\r\nTransferências", false},    {1, "Demonstrativo\r\nFinanceiro", false},
                            {2, "Aplicativo", false},                  {2, "Relatórios", false},
                            {3, "Cadastros", true},                    {3, "Financeiro", true},
                            {4, "Trocar\r\nUsuário", false},           {4, "Retornar ao\r\nLinux", false},
                            {1, "Orça-\r\nmento", false}};
    for (int i = 0; i < 15; ++i) {
        std::string legenda = botoes[i].legenda;
        // The budget's caption is broken to fit the ribbon on a screen 1024 pixels wide; its
        // tip names it whole.
        std::string dica = i == 14 ? "Orçamento" : "";
        if (!dica.empty())
            ribbon_->AddButton(static_cast<std::int16_t>(i), static_cast<std::int16_t>(botoes[i].categoria), legenda,
                               nullptr, 0, false, dica);
        else if (botoes[i].menu)
            ribbon_->AddButton(static_cast<std::int16_t>(i), static_cast<std::int16_t>(botoes[i].categoria), legenda,
                               nullptr, 0, true);
        else
            ribbon_->AddButton(static_cast<std::int16_t>(i), static_cast<std::int16_t>(botoes[i].categoria), legenda);
    }
    ribbon_->AddTabButton(1, nullptr, 2);
    // The icons in the order the ribbon lays its buttons out, category by category: the
    // budget's closes "Financeiro".
    std::vector<vb::Control*> icones;
    for (int i = 0; i <= 14; ++i) {
        if (i == 8) icones.push_back(controls().find("imgOrcamento"));
        icones.push_back(controls().find("img", i));
    }
    for (vb::Control* c : icones)
        if (c) mascarar_icone(*c);
    ribbon_->BindPictureArray(icones);
}

void TPrincipal::ligar_eventos() {
    if (ribbon_) {
        conexoes_.emplace_back(ribbon_->ButtonClick.connect(
            [this](std::int16_t i, std::int32_t x, std::int32_t y) { Ribbon_ButtonClick(i, x, y); }));
        conexoes_.emplace_back(ribbon_->TabButtonClick.connect(
            [this](std::int16_t i, std::int32_t x, std::int32_t y) { Ribbon_TabButtonClick(i, x, y); }));
    }
    for (int i = 0; i <= 2; ++i)
        if (auto* b = dynamic_cast<pelisk::USButton*>(controls().find("Botao", i)))
            conexoes_.emplace_back(b->Click.connect([this, i] { Botao_Click(static_cast<std::int16_t>(i)); }));
    for (int i = 0; i <= 7; ++i)
        if (auto* b = dynamic_cast<pelisk::USButton*>(controls().find("USBtn", i)))
            conexoes_.emplace_back(b->Click.connect([this, i] { USBtn_Click(static_cast<std::int16_t>(i)); }));
    // Enter on a row opens it as a double click does: the keyboard's road to a row.
    auto enter_abre = [](pelisk::USFlexGrid* g, void (TPrincipal::*abrir)(), TPrincipal* self) {
        return g->KeyDown.connect([g, abrir, self](std::int16_t& KeyCode, std::int16_t& Shift) {
            if (KeyCode == win::VK_RETURN && Shift == 0 && g->Row() >= 0) (self->*abrir)();
        });
    };
    if (grid_contas_) {
        conexoes_.emplace_back(grid_contas_->DblClick.connect([this] { GridContas_DblClick(); }));
        conexoes_.emplace_back(enter_abre(grid_contas_, &TPrincipal::GridContas_DblClick, this));
    }
    if (grid_lancamentos_) {
        conexoes_.emplace_back(grid_lancamentos_->DblClick.connect([this] { GridLancamentos_DblClick(); }));
        conexoes_.emplace_back(enter_abre(grid_lancamentos_, &TPrincipal::GridLancamentos_DblClick, this));
        conexoes_.emplace_back(grid_lancamentos_->MouseUp.connect([this](std::int16_t& b, std::int16_t&, float&, float&) {
            if (b == 2) MenuDoVencimento(true);  // the right button
        }));
        conexoes_.emplace_back(grid_lancamentos_->KeyDown.connect([this](std::int16_t& KeyCode, std::int16_t& Shift) {
            if ((KeyCode == win::VK_APPS && Shift == 0) || (KeyCode == win::VK_F10 && Shift == 1)) {
                KeyCode = 0;
                MenuDoVencimento(false);
            }
        }));
        // "Vencimento" sorts by the date its text starts with, not by the day-first text.
        grid_lancamentos_->ColType(0, pelisk::grid::TypeCustom);
        conexoes_.emplace_back(grid_lancamentos_->CustomSort.connect(
            [](bool& ascending, std::int32_t&, std::string& v1, std::string& v2, bool& swap) {
                const long long a = chave_data(v1), b = chave_data(v2);
                swap = ascending ? a > b : a < b;
            }));
    }
    if (auto* cal = dynamic_cast<pelisk::USCalendar*>(controls().find("USCalendar1"))) {
        conexoes_.emplace_back(cal->DateClicked.connect([this](vb::Date d) { USCalendar1_DateClicked(d); }));
        conexoes_.emplace_back(cal->TodayClicked.connect([this](vb::Date d) { USCalendar1_TodayClicked(d); }));
    }
    if (tray_) {
        conexoes_.emplace_back(tray_->DblClick.connect([this](std::int16_t& b) { USSysTray1_DblClick(b); }));
        conexoes_.emplace_back(tray_->MouseUp.connect([this](std::int16_t& b) { USSysTray1_MouseUp(b); }));
    }
    if (auto* linha = dynamic_cast<pelisk::USLabel*>(controls().find("lblVencimentos")))
        conexoes_.emplace_back(linha->Click.connect([this] { ListarLancamentos(a_vencer_.dias); }));
    if (auto* linha = dynamic_cast<pelisk::USLabel*>(controls().find("lblOrcamento")))
        conexoes_.emplace_back(linha->Click.connect([this] { AbrirTela("FOrcamento", this, true); }));
}

void TPrincipal::Form_Activate() {
    Rotina("TPrincipal", "Form_Activate", 1, [&] {
        const bool primeira = !carregado_;
        if (!carregado_) avisar_na_bandeja();
        carregado_ = true;
        if (FinalizarAplicativo) {
            Unload();
            return;
        }
        if (primeira) abrir_extrato_da_linha_de_comando();
        if (!primeira) ConferirLivros();
        atender_pedido_de_extrato();
    });
}

void TPrincipal::InicializarFuncoes() {
    // The cards and their invoices, which the accounts' list, the due line and the budget's
    // forecast all show, read once for the whole refresh.
    const cartoes::LeituraDosCartoes leitura;
    Rotina("TPrincipal", "InicializarFuncoes", [&](std::int32_t& passo) {
        passo = 1;
        vb::Screen().MousePointer = vb::vbArrowHourglass;
        passo = 2;
        CarregarStatusBar();
        passo = 3;
        ListarContas();
        passo = 4;
        ListarLancamentos(dias_lancamentos_);
        passo = 41;
        MostrarVencimentos();
        passo = 42;
        MostrarOrcamento();
        passo = 5;
        Reiniciando = false;
        passo = 6;
        MontarGrafico();
        passo = 7;
        vb::Screen().MousePointer = vb::vbDefault;
    });
}

// ---- what is due ------------------------------------------------------------------------------

// A lost link is no reason to end the program here: this runs on its own, at midnight too,
// maybe under a form the person left with typing on it. It says false then; the next action
// of the person's tells about the link.
bool TPrincipal::estender_ocorrencias() {
    if (!ConexaoDb) return true;
    LeituraSilenciosa silencio;
    try {
        const auto hoje = static_cast<vencimentos::Dia>(vb::Today().serial);
        recorrencias::GerarOcorrencias(hoje);
        // The bills paid by automatic debit are paid on their due day: at start, and at the
        // first look of a new day (the lists shown after this see them paid).
        recorrencias::DebitarAutomaticas(hoje);
    } catch (const vb::Error& e) {
        if (ErroDeConexao(e)) return false;
        TratarErro("TPrincipal", "GerarOcorrencias", e.number(), e.description(), 1);
    }
    return true;
}

// The open entries overdue, due today and in the next seven days: a line under the entries
// list (in place of its hint) that lists them there when clicked.
void TPrincipal::MostrarVencimentos() {
    auto* linha = dynamic_cast<pelisk::USLabel*>(controls().find("lblVencimentos"));
    if (!ConexaoDb || !linha) return;
    Rotina("TPrincipal", "MostrarVencimentos", 1, [&] {
        a_vencer_ = recorrencias::ContasAVencer(static_cast<vencimentos::Dia>(vb::Today().serial));
        const std::string texto = recorrencias::TextoAVencer(a_vencer_);
        linha->Caption(texto);
        linha->Visible(!texto.empty());
        if (auto* dica = controls().find("lblDica")) dica->Visible(texto.empty());
    });
}

void TPrincipal::avisar_na_bandeja() {
    const std::string texto = recorrencias::BalaoAVencer(a_vencer_);
    if (!tray_ || texto.empty()) return;
    try {
        if (Icon()) tray_->IconPicture(vb::Variant(com::Ref<com::Object>(Icon().get())));
        tray_->ToolTip(TextoBandeja());
        // Without a notification-area host there is no balloon; the line under the list says it.
        if (!tray_->SysTrayAddIcon()) return;
        tray_->BalloonTipShow("Contas a pagar e a receber", texto, pelisk::ENUM_BALLON_ICONS::ICON_WARNING, 10000);
    } catch (const vb::Error&) {
    }
}

// This month's budget: what is free to spend and the categories near or past their budget, a
// line over the entries list (its tip the whole sum), shown once the month has a budget.
void TPrincipal::MostrarOrcamento() {
    auto* linha = dynamic_cast<pelisk::USLabel*>(controls().find("lblOrcamento"));
    if (!ConexaoDb || !linha) return;
    Rotina("TPrincipal", "MostrarOrcamento", 1, [&] {
        // A month without a budget shows no line: its sums and its forecast (the month's
        // expenses and the cards' invoices read again) would be read for nothing at every refresh.
        const std::optional<orcamento::Figuras> orcado = orcamento::FigurasDoMesOrcado(orcamento::MesDoDia(vb::Today()));
        if (!orcado) {
            texto_orcamento_.clear();
            linha->Caption(texto_orcamento_);
            linha->ToolTipText = "";
            linha->Visible(false);
            return;
        }
        const orcamento::Figuras& f = *orcado;
        const orcamento::Previsao p = orcamento::PrevisaoDoMes(f);
        // As many of the categories near or past their budget as the line holds at its width;
        // the others counted, and all of them named in the tip.
        const std::size_t avisos = orcamento::Avisos(f).size();
        std::size_t nomeados = avisos;
        for (;; --nomeados) {
            texto_orcamento_ = orcamento::TextoDoOrcamento(f, p, nomeados);
            linha->Caption(texto_orcamento_);
            if (nomeados == 0 || linha->CaptionWidth() <= linha->UserWidth()) break;
        }
        linha->ToolTipText = orcamento::DetalheDaPrevisao(p);
        if (nomeados < avisos) linha->ToolTipText += " | " + orcamento::TextoDosAvisos(f);
        linha->Visible(!texto_orcamento_.empty());
    });
}

namespace {

// A card's row with its invoice whole in the column as it is laid out, so its due day is read
// at any width of the window.
void FaturaInteira(pelisk::USFlexGrid& g, std::int32_t linha, const std::string& nome, const std::string& fatura) {
    g.CellText(linha, 0, nome + fatura);
    if (g.cell_text_whole(linha, 0)) return;
    // The name gives way, a character at a time, with "…" where it was cut; where the invoice
    // does not fit even so, its due day alone stays.
    std::vector<std::string> sufixos{fatura};
    if (fatura.find(" até ") != std::string::npos) sufixos.push_back(" até " + fatura.substr(fatura.rfind(' ') + 1, 5));
    for (const std::string& sufixo : sufixos) {
        for (std::string n = nome; !n.empty();) {
            while (!n.empty() && (static_cast<unsigned char>(n.back()) & 0xC0) == 0x80) n.pop_back();
            if (!n.empty()) n.pop_back();
            while (!n.empty() && n.back() == ' ') n.pop_back();
            g.CellText(linha, 0, n + "…" + sufixo);
            if (g.cell_text_whole(linha, 0)) return;
        }
    }
}

}  // namespace

// ---- balances --------------------------------------------------------------------------------

void TPrincipal::ListarContas() {
    if (!ConexaoDb || listando_ || !grid_contas_) return;
    Rotina("TPrincipal", "ListarContas", [&](std::int32_t& passo) {
        listando_ = true;
        passo = 1;
        auto rs = ConexaoDb->Execute("SELECT * FROM SALDOCONTAS;");
        const auto faturas = faturas_abertas();
        pelisk::USFlexGrid& g = *grid_contas_;
        const std::int32_t linha = g.Row();
        g.WindowUpdate(false);
        g.ClearEx();
        g.Redraw(false);
        passo = 2;
        struct Cartao {
            std::int32_t linha;
            std::string nome, fatura;
        };
        std::vector<Cartao> cartoes;
        while (!rs->EOF_()) {
            // A card's row says its open invoice.
            std::string nome = texto(rs->Fields("C_NOME_CONTA").Value());
            const auto f = faturas.find(rs->Fields("C_CODCTA").Value().to_int32());
            const std::int32_t r = g.AddItem((f != faturas.end() ? nome + f->second : nome) + "\t" +
                                             texto(rs->Fields("C_SALDO").Value()) + "\t" +
                                             texto(rs->Fields("C_LIMITE").Value()) + "\t" +
                                             texto(rs->Fields("C_TOTAL").Value()));
            g.RowData(r, rs->Fields("C_CODCTA").Value().to_int32());
            if (f != faturas.end()) cartoes.push_back({r, std::move(nome), f->second});
            g.CellAlignment(r, 0, pelisk::grid::AlignToLeftCenter);
            for (int c = 1; c <= 3; ++c) g.CellAlignment(r, c, pelisk::grid::AlignToRightCenter);
            for (int c = 1; c <= 3; ++c) {
                const vb::Variant v = g.CellValue(r, c);
                const double d = v.is_null() || v.is_empty() ? 0.0 : v.to_double();
                if (d < 0) {
                    g.CellForeColor(r, c, CorNegativa);
                    g.CellFontBold(r, c, true);
                } else if (d > 0) {
                    g.CellForeColor(r, c, CorPositiva);
                }
            }
            g.CellFontBold(r, 3, true);
            rs->MoveNext();
        }
        passo = 3;
        for (int c = 1; c <= 3; ++c) g.TotalLineColAlignment(c, pelisk::grid::AlignToRightCenter);
        for (int c = 1; c <= 3; ++c) {
            const int sinal = SinalDoTotal(g, c);
            g.TotalLineForeColor(c, sinal < 0 ? CorNegativa : sinal > 0 ? CorPositiva : CorZero);
        }
        g.Redraw(true);
        g.ColumnsForceFit();
        MostrarValoresInteiros(g);
        for (const Cartao& c : cartoes) FaturaInteira(g, c.linha, c.nome, c.fatura);
        g.Row(g.ListCount() != 0 ? linha : -1);
        g.WindowUpdate(true);
        listando_ = false;
    });
}

// Each card's open invoice, as its row of the balances says it, short enough for the column:
// " (1.234,56 até 10/03)", the invoice's total and due day. The balances show without it when the
// invoices cannot be read.
std::map<std::int32_t, std::string> TPrincipal::faturas_abertas() {
    std::map<std::int32_t, std::string> r;
    try {
        const auto hoje = static_cast<vencimentos::Dia>(vb::Today().serial);
        for (const cartoes::Cartao& c : cartoes::Cartoes())
            if (auto f = cartoes::FaturaAberta(c.conta, hoje))
                // A credit is nothing to pay by a day.
                r[c.conta] = f->total.scaled < 0 ? " (" + cartoes::TextoDoValor(f->total) + ")"
                                                 : " (" + vb::Format(vb::Variant(f->total), "#,##0.00") + " até " +
                                                       TextoDeData(vb::Date{static_cast<double>(f->vencimento)}).substr(0, 5) + ")";
    } catch (const vb::Error& e) {
        if (ErroDeConexao(e)) throw;
    }
    return r;
}

void TPrincipal::GridContas_DblClick() {
    Rotina("TPrincipal", "GridContas_DblClick", 1, [&] {
        if (!grid_contas_ || grid_contas_->Row() < 0) return;
        // A card's row opens its invoices.
        const std::int32_t conta = grid_contas_->RowData(grid_contas_->Row());
        if (telas().AbrirFatura && cartoes::EhCartao(conta)) {
            telas().AbrirFatura(conta, this);
            return;
        }
        if (TelaCarregada("FCadContas")) return;
        vb::Screen().MousePointer = vb::vbArrowHourglass;
        if (telas().CarregarConta) telas().CarregarConta(grid_contas_->RowData(grid_contas_->Row()), this);
    });
}

void TPrincipal::saldo_contas() {
    if (grid_contas_ && grid_contas_->ListCount() != 0) {
        if (telas().Relatorio) telas().Relatorio("Saldo atual das contas", "SELECT * FROM SALDOCONTAS;");
        return;
    }
    if (MsgBoxEx("<b>Atenção</b>: Não foi possível localizar nenhuma conta cadastrada. Você deseja cadastrar uma nova "
                 "conta?",
                 vb::vbYesNo + vb::vbQuestion) == vb::vbYes)
        AbrirTela("FCadContas", this, false);
}

void TPrincipal::Botao_Click(std::int16_t Index) {
    Rotina("TPrincipal", "Botao_Click(" + std::to_string(Index) + ")", 1, [&] {
        switch (Index) {
        case 0: saldo_contas(); break;
        case 1: {
            // No test whether it is open: showing an open form again only activates it.
            auto it = telas().telas.find("FChart");
            if (it != telas().telas.end() && it->second.Mostrar) it->second.Mostrar(this);
            break;
        }
        case 2: AbrirTela("FLanDemonstrativoFinanceiro", this, true); break;
        default: break;
        }
    });
}

// ---- open instalments ----------------------------------------------------------------------------

namespace {

// A mark's column (0 or 1, NULL for none).
bool marcado(const ado::Field& campo) {
    const auto v = campo.raw_view();
    if (v && v->size() == 1 && ((*v)[0] == '0' || (*v)[0] == '1')) return (*v)[0] == '1';
    const vb::Variant valor = campo.Value();
    return !valor.is_null() && !valor.is_empty() && valor.to_double() != 0;
}

}  // namespace

void TPrincipal::ListarLancamentos(std::int32_t Dias) {
    if (!ConexaoDb || listando_ || !grid_lancamentos_) return;
    Rotina("TPrincipal", "ListarLancamentos", [&](std::int32_t& passo) {
        listando_ = true;
        dias_lancamentos_ = Dias;
        passo = 1;
        auto rs = ConexaoDb->Execute(ConsultaLancamentos(Dias, vb::Now()));
        pelisk::USFlexGrid& g = *grid_lancamentos_;
        const std::int32_t linha = g.Row();
        g.WindowUpdate(false);
        g.ClearEx();
        g.Redraw(false);
        lancamentos_lidos_ = nullptr;
        passo = 2;
        // The rows stay as read in the recordset, which the list keeps (no copy of each). Its
        // fields are found by name once: each reads the current row.
        ado::Field &f_data = rs->Fields("C_DATA"), &f_contato = rs->Fields("C_CONTATO"),
                   &f_debito = rs->Fields("C_DEBITO_AUTOMATICO"), &f_comprovantes = rs->Fields("C_COMPROVANTES"),
                   &f_conta = rs->Fields("C_CONTA"),
                   &f_categoria = rs->Fields("C_CATEGORIA"), &f_valor = rs->Fields("C_VALOR"),
                   &f_codfin = rs->Fields("C_CODFIN"), &f_modo = rs->Fields("C_MODO_FORMULARIO"),
                   &f_comp = rs->Fields("C_CODFIN_COMP"), &f_tipo = rs->Fields("C_TIPO");
        std::string celulas;
        for (std::int32_t posicao = 1; !rs->EOF_(); ++posicao) {
            // The cells straight from the server's texts, as the statement's rows are written.
            celulas = CelulaData(f_data);
            celulas += '\t';
            AnexarCelulaTexto(f_conta, celulas);
            celulas += '\t';
            const bool debito = marcado(f_debito), comprovante = marcado(f_comprovantes);
            const std::size_t contato = celulas.size();
            AnexarCelulaTexto(f_contato, celulas);
            if (debito || comprovante) {
                const bool com_contato = celulas.size() != contato;
                if (com_contato) celulas += " (";
                if (debito) celulas += recorrencias::TextoDebitoAutomatico;
                if (debito && comprovante) celulas += ", ";
                if (comprovante) celulas += TextoComComprovante;
                if (com_contato) celulas += ')';
            }
            celulas += '\t';
            AnexarCelulaTexto(f_categoria, celulas);
            celulas += '\t';
            if (!f_valor.is_null()) AnexarCelulaValor(f_valor, celulas);
            const std::int32_t r = g.AddItem(celulas);
            g.RowData(r, f_codfin.Value().to_int32());
            const vb::Variant modo = f_modo.Value();
            // The highest cell's data first: the row's data is sized once.
            g.CellData(r, 2, posicao);
            g.CellData(r, 0, modo.is_null() ? 0 : modo.to_int32());
            g.CellData(r, 1, f_comp.Value().to_int32());
            for (int c = 0; c <= 3; ++c) g.CellAlignment(r, c, pelisk::grid::AlignToLeftCenter);
            g.CellAlignment(r, 4, pelisk::grid::AlignToRightCenter);
            g.CellFontBold(r, 4, true);
            const vb::Variant tipo = f_tipo.Value();
            g.RowForeColor(r, !tipo.is_null() && tipo.to_double() == 1 ? CorNegativa : CorPositiva);
            rs->MoveNext();
        }
        listar_outros(g, Dias);
        passo = 3;
        g.TotalLineColAlignment(4, pelisk::grid::AlignToRightCenter);
        const int sinal = SinalDoTotal(g, 4);
        g.TotalLineForeColor(4, sinal < 0 ? CorNegativa : sinal > 0 ? CorPositiva : CorZero);
        g.Redraw(true);
        g.ColumnsForceFit();
        // The due date with its weekday ("09/05/2027 - Dom") whole, as the amounts.
        MostrarValoresInteiros(g, {0});
        g.Row(g.ListCount() != 0 ? linha : -1);
        g.WindowUpdate(true);
        lancamentos_lidos_ = rs;
        listando_ = false;
    });
}

void TPrincipal::listar_outros(pelisk::USFlexGrid& g, std::int32_t Dias) {
    outros_listados_.clear();
    const auto hoje = static_cast<vencimentos::Dia>(vb::DateValueOf(vb::Now()).serial);
    // The same days as the entries' query: up to today plus Dias (a day of the calendar before
    // today too), whatever is overdue.
    outros_listados_ = recorrencias::OutrosAVencer(hoje, Dias == 99999 ? 1 << 20 : Dias);
    for (std::size_t i = 0; i < outros_listados_.size(); ++i) {
        const recorrencias::Vencimento& v = outros_listados_[i];
        const vb::Date data{static_cast<double>(v.data)};
        const long long chave = chave_data(TextoDeData(data));
        // Among the entries by date, newest first, after those of its own day.
        std::int32_t onde = 0;
        while (onde < g.ListCount() && chave_data(g.CellText(onde, 0)) >= chave) ++onde;
        // Signed and written as the entries' amounts are, which the total line adds up.
        vb::Currency valor = v.valor;
        if (v.tipo == 1) valor.scaled = -valor.scaled;
        const std::int32_t r = g.AddItem(TextoDeData(data) + " - " + Qj().QJ_NomeDia(data, true) + "\t" + v.conta + "\t" +
                                             v.historico + "\t" + "Fatura do cartão" + "\t" + texto(vb::Variant(valor)),
                                         onde);
        g.RowData(r, 0);
        g.CellData(r, 2, -static_cast<std::int32_t>(i + 1));
        g.CellData(r, 0, 0);
        g.CellData(r, 1, 0);
        for (int c = 0; c <= 3; ++c) g.CellAlignment(r, c, pelisk::grid::AlignToLeftCenter);
        g.CellAlignment(r, 4, pelisk::grid::AlignToRightCenter);
        g.CellFontBold(r, 4, true);
        g.RowForeColor(r, v.tipo == 1 ? CorNegativa : CorPositiva);
    }
}

const recorrencias::Vencimento* TPrincipal::outro_da_linha(std::int32_t linha) const {
    if (!grid_lancamentos_ || linha < 0 || linha >= grid_lancamentos_->ListCount()) return nullptr;
    const std::int32_t i = -grid_lancamentos_->CellData(linha, 2) - 1;
    if (i < 0 || i >= static_cast<std::int32_t>(outros_listados_.size())) return nullptr;
    return &outros_listados_[static_cast<std::size_t>(i)];
}

void TPrincipal::USCalendar1_DateClicked(vb::Date inputDate) {
    ListarLancamentos(static_cast<std::int32_t>(vb::DateDiff("d", vb::Now(), inputDate)));
}

void TPrincipal::USCalendar1_TodayClicked(vb::Date inputDate) {
    ListarLancamentos(static_cast<std::int32_t>(vb::DateDiff("d", vb::Now(), inputDate)));
}

void TPrincipal::USBtn_Click(std::int16_t Index) {
    Rotina("TPrincipal", "USBtn_Click(" + std::to_string(Index) + ")", 1, [&] {
        FecharBalao();
        pelisk::USFlexGrid* g = grid_lancamentos_;
        if (!g) return;
        if (Index >= 3 && Index <= 7) {
            const std::int32_t periodos[] = {0, 99999, 30, 60, 180};
            ListarLancamentos(periodos[Index - 3]);
            if (g->ListCount() == 0) MsgBoxEx("<b>Atenção</b>: Nenhum lançamento para o período selecionado.", vb::vbExclamation);
            return;
        }
        const char* vazia = "<b>Atenção</b>: A lista de receitas e despesas está vazia.";
        if (Index == 0 || Index == 1) {
            if (g->ListCount() == 0) {
                MsgBoxEx(vazia, vb::vbExclamation);
                return;
            }
            g->Redraw(false);
            for (std::int32_t i = 0; i < g->ListCount(); ++i) g->RowChecked(i, Index == 0);
            g->Redraw(true);
            return;
        }
        if (Index != 2) return;
        if (g->ListCount() == 0) {
            MsgBoxEx(vazia, vb::vbExclamation);
            return;
        }
        if (g->CheckedCount() == 0) {
            if (auto* alvo = controls().find("USBtn", 0))
                BalaoAtencao(*alvo, "Nenhuma receita ou despesas selecionada.\r\nClique neste botão para selecionar.");
            return;
        }
        // A card's invoice is paid on its own road, from its window: never marked here.
        bool outros = false;
        for (std::int32_t i = 0; i < g->ListCount(); ++i)
            if (g->RowChecked(i) && outro_da_linha(i)) {
                outros = true;
                g->RowChecked(i, false);
            }
        if (outros) {
            MsgBoxEx("<b>Atenção</b>: A fatura do cartão não é marcada como concluída aqui: ela é paga na janela Fatura "
                     "do cartão, que Enter ou um clique duplo na sua linha abre pronta para o pagamento.",
                     vb::vbExclamation);
            if (g->CheckedCount() == 0) return;
        }
        if (MsgBoxSimples("Você deseja marcar os itens selecionados como concluídos?", vb::vbYesNo + vb::vbQuestion + vb::vbDefaultButton2) != vb::vbYes) return;
        vb::DoEvents();
        vb::Screen().MousePointer = vb::vbArrowHourglass;
        // The checked instalments are taken before the first update, each with the row the
        // user saw: a listing that runs while messages are handled cannot change what is
        // marked.
        std::vector<std::pair<std::int32_t, LinhaLida>> marcadas;
        const std::int32_t n = g->ListCount();
        for (std::int32_t i = 0; i < n; ++i)
            if (g->RowChecked(i)) {
                const std::int32_t chave = g->CellData(i, 1), posicao = g->CellData(i, 2);
                LinhaLida lida;
                if (lancamentos_lidos_ && posicao >= 1 && posicao <= lancamentos_lidos_->RecordCount()) {
                    lancamentos_lidos_->AbsolutePosition(posicao);
                    lida = LinhaLida(*lancamentos_lidos_);
                }
                marcadas.emplace_back(chave, std::move(lida));
            }
        // The batch is one transaction, and no message is handled until it is committed: the
        // checked instalments are all marked or, when the link to the server is lost, none is
        // (and the person is asked whether to try again); an end of the session (SIGTERM)
        // waits for it as it waits for a save, instead of closing the connection after the
        // first row.
        // A bill of variable amount is paid at its real amount, which only the person knows.
        std::vector<std::int32_t> chaves;
        for (const auto& m : marcadas) chaves.push_back(m.first);
        vb::Screen().MousePointer = vb::vbDefault;
        const auto valores = PerguntarValoresPagos(chaves, this);
        if (!valores) return;
        vb::Screen().MousePointer = vb::vbArrowHourglass;
        const std::size_t alteradas = BaixarParcelas("TPrincipal", ConsultaBase, marcadas, *valores);
        // A session that ended meanwhile ends at the next message: the refresh would hear it in
        // its middle, with the window gone under it.
        if (win::session_end_pending()) return;
        InicializarFuncoes();
        if (alteradas == 1)
            MsgBoxEx(MsgLancamentoListadoAlterado, vb::vbExclamation);
        else if (alteradas > 1)
            MsgBoxEx(MsgLancamentosListadosAlterados(alteradas), vb::vbExclamation);
    });
}

std::vector<std::string> TPrincipal::ItensDoMenuDoVencimento(bool atrasado) {
    const char* tipo = atrasado ? "|TEXTO" : "|DESABILITADO";
    return {std::string("Pagar este vencimento...") + tipo, std::string("Pular este vencimento") + tipo, "|SEPARADOR",
            "Abrir o lançamento|TEXTO", "|SEPARADOR", "Exportar lançamentos...|TEXTO"};
}

void TPrincipal::MenuDoVencimento(bool no_cursor) {
    Rotina("TPrincipal", "MenuDoVencimento", 1, [&] {
        FecharBalao();
        pelisk::USFlexGrid* g = grid_lancamentos_;
        if (!g || g->Row() < 0 || !ConexaoDb) return;
        const auto hoje = static_cast<vencimentos::Dia>(vb::Today().serial);
        const std::optional<VencimentoAtrasado> v = LerVencimentoAtrasado(g->CellData(g->Row(), 1), hoje);
        win::POINT p{};
        if (no_cursor) {
            win::GetCursorPos(&p);
        } else {
            // Under the row it is for, while the row shows; else near the list's top.
            const std::int32_t abaixo = g->row_top(g->Row() + 1);
            p = {40, abaixo > 0 ? abaixo : 60};
            win::ClientToScreen(g->hWnd(), &p);
        }
        const std::int32_t escolha = CriarMenuEx(hWnd(), p.x, p.y, ItensDoMenuDoVencimento(v.has_value()));
        bool mudou = false;
        if (escolha == 1 && v) mudou = PagarVencimentoAtrasado(*v, hoje, this);
        else if (escolha == 2 && v) mudou = PularVencimentoAtrasado(*v, this);
        else if (escolha == 4) GridLancamentos_DblClick();
        else if (escolha == 6) AbrirTela("FExportar", this, true);
        if (mudou && !win::session_end_pending()) InicializarFuncoes();
    });
}

void TPrincipal::GridLancamentos_DblClick() {
    Rotina("TPrincipal", "GridLancamentos_DblClick", 1, [&] {
        pelisk::USFlexGrid* g = grid_lancamentos_;
        if (!g || g->Row() < 0) return;
        if (const recorrencias::Vencimento* v = outro_da_linha(g->Row())) {
            if (v->pagar) v->pagar(this);
            return;
        }
        const std::uint32_t cor = g->CellForeColor(g->Row(), 0);
        const bool parcelado = g->CellData(g->Row(), 0) == 1;
        std::string forma;
        if (cor == CorNegativa)
            forma = parcelado ? "FLanDespesas" : "FLanDespesasS";
        else if (cor == CorPositiva)
            forma = parcelado ? "FLanReceitas" : "FLanReceitasS";
        else
            return;
        if (TelaCarregada(forma)) return;
        vb::Screen().MousePointer = vb::vbArrowHourglass;
        if (telas().CarregarLancamento) telas().CarregarLancamento(forma, g->RowData(g->Row()), this);
    });
}

// ---- chart and status line -------------------------------------------------------------------

void TPrincipal::MontarGrafico() {
    Rotina("TPrincipal", "MontarGrafico", [&](std::int32_t& passo) {
        passo = 6;
        grafico_ = ConexaoDb ? MontarDadosGrafico() : DadosGrafico{};
        if (!ConexaoDb)
            grafico_.medias = "Média de receitas: " + vb::Format(vb::Variant(0.0), "#,##0.00") +
                              " - Média de despesas: " + vb::Format(vb::Variant(0.0), "#,##0.00");
        passo = 10;
        if (auto* c = dynamic_cast<chart::ChartControl*>(controls().find("RMChartX1"))) {
            const DadosGrafico& d = grafico_;
            c->Reset();
            chart::Chart& g = c->data();
            const auto nomes = chart::split_items(SeriesGrafico);
            g.series.push_back({nomes.at(0), std::vector<double>(d.receitas.begin(), d.receitas.end()), CorPositiva});
            g.series.push_back({nomes.at(1), std::vector<double>(d.despesas.begin(), d.despesas.end()), CorNegativa});
            g.labels = chart::split_items(MesesGrafico);
            g.axis_max = d.maior;
            g.footer = d.medias;
            g.background = win::RGB(247, 251, 254);
            g.text_color = win::RGB(0, 0, 0);
            g.face = "Verdana";
            g.size = 7;
            passo = 11;
            c->Draw();
        }
    });
}

void TPrincipal::CarregarStatusBar() {
    Rotina("TPrincipal", "CarregarStatusBar", 2, [&] {
        ScaleMode(vb::ScaleMode::Pixels);
        auto* st = dynamic_cast<pelisk::USLabel*>(controls().find("lblST"));
        if (!st) return;
        std::string servidor = Qj().QJ_INILer(ArquivoConfig(), SecaoServidor, "Servidor");
        // The program's own server, reached by its socket, is this machine's: no address of it
        // is used.
        if (!SocketLocal(servidor).empty()) servidor = "localhost";
        st->Caption(TextoStatus(NomeUsuario, servidor));
        st->Move((ScaleWidth() - st->Width()) / 2 + 15, ScaleHeight() - 22);
    });
}

// ---- ribbon commands ---------------------------------------------------------------------------

void TPrincipal::ponto_do_menu(std::int32_t PositionX, std::int32_t& X, std::int32_t& Y) const {
    win::RECT r{};
    win::GetWindowRect(hWnd(), &r);
    X = static_cast<std::int32_t>(std::lround(r.left + PositionX / 15.0));
    Y = static_cast<std::int32_t>(std::lround(r.top + 430 / 15.0 + 96));
}

void TPrincipal::relatorio_categorias() {
    vb::Screen().MousePointer = vb::vbArrowHourglass;
    bool vazio = true;
    {
        auto rs = ConexaoDb->Execute(ConsultaCategorias());
        vazio = rs->BOF() || rs->EOF_();
    }
    vb::Screen().MousePointer = vb::vbDefault;
    if (vazio) {
        MsgBoxEx("<b>Atenção</b>: Não foi possível localizar nenhum lançamento.", vb::vbExclamation);
        return;
    }
    if (telas().Relatorio)
        telas().Relatorio("Demonstrativo de receitas e despesas agrupado por categorias",
                          ConsultaCategorias() + " ORDER BY " + categorias::OrdemDoCaminho("tbl_categorias.C_DESCRICAO") +
                              ", tbl_financeiro_comp.C_DATA, tbl_financeiro.C_TIPO, tbl_financeiro_comp.C_VALOR DESC;");
}

void TPrincipal::Ribbon_ButtonClick(std::int16_t Index, std::int32_t PositionX, std::int32_t PositionY) {
    (void)PositionY;
    Rotina("TPrincipal", "Ribbon_ButtonClick(" + std::to_string(Index) + ")", [&](std::int32_t& passo) {
        std::int32_t mx = 0, my = 0;
        auto menu = [&] {
            ponto_do_menu(PositionX, mx, my);
            return CriarMenuEx(hWnd(), mx, my, MenuDoBotao(Index));
        };
        const char* sem_permissao_rel =
            "<b>Atenção</b>: Apenas usuários com permissões de <u>administrador do sistema</u> possuem privilégios "
            "para configurar relatórios.";
        passo = 1;
        switch (Index) {
        case 0:
            if (TelaCarregada("FCadUsuarios")) break;
            if (TotalUsuarios() != 0) {
                if (PermitirCadastrarUsuarios)
                    AbrirTela("FCadUsuarios", this, true);
                else
                    MsgBoxEx("<b>Atenção</b>: Apenas usuários com permissões de <u>administrador do sistema</u> "
                             "possuem privilégios para cadastrar usuários.",
                             vb::vbExclamation);
            } else {
                AbrirTela("FCadUsuarios", this, true);
            }
            break;
        case 1:
            switch (menu()) {
            case 1: AbrirTela("FCadTiposConta", this, false); break;
            case 2: AbrirTela("FCadContas", this, false); break;
            case 3: AbrirTela("FCadFeriados", this, false); break;
            default: break;
            }
            break;
        case 2: AbrirTela("FCadContatos", this, false); break;
        case 3: AbrirTela("FCadCategorias", this, false); break;
        case 4:
        case 5: {
            const int escolha = menu();
            const bool receitas = Index == 4;
            if (escolha == 1) AbrirTela(receitas ? "FLanReceitasS" : "FLanDespesasS", this, false);
            if (escolha == 2) AbrirTela(receitas ? "FLanReceitas" : "FLanDespesas", this, false);
            if (escolha == 3) AbrirTela(receitas ? "FLanReceitasR" : "FLanDespesasR", this, false);
            if (escolha == 5) AbrirTela("FImportarExtrato", this, true);
            if (escolha == 6) AbrirTela("FRegrasImportacao", this, false);
            if (escolha == 8) AbrirTela("FContasRecorrentes", this, false);
            if (escolha == 9) AbrirTela("FFaturaCartao", this, true);
            if (escolha == 11) AbrirTela("FExportar", this, true);
            if (escolha == 12) AbrirTela("FLixeira", this, true);
            break;
        }
        case 6:
            if (TotalContas() >= 2) {
                AbrirTela("FLanTransferencias", this, false);
            } else if (MsgBoxEx("<b>Atenção</b>: Para utilizar esta função, é necessário ter pelo menos duas contas "
                                "cadastradas.<br><br>Você deseja abrir o formulário de cadastramento de contas?",
                                vb::vbYesNo + vb::vbQuestion) == vb::vbYes) {
                AbrirTela("FCadContas", this, false);
            }
            break;
        case 7: AbrirTela("FLanDemonstrativoFinanceiro", this, true); break;
        case 8: AbrirTela("FConfiguracoes", this, true); break;
        case 9:
            if (PermitirCadastrarUsuarios)
                AbrirTela("FConfiguracoesRelatorios", this, true);
            else
                MsgBoxEx(sem_permissao_rel, vb::vbExclamation);
            break;
        case 10:
            switch (menu()) {
            case 1: AbrirTela("FFiltroContasImp", this, true); break;
            case 2: AbrirTela("FFiltroClientesImp", this, true); break;
            case 3: AbrirTela("FFiltroFornecedoresImp", this, true); break;
            case 4:
                vb::Screen().MousePointer = vb::vbArrowHourglass;
                if (telas().Relatorio)
                    telas().Relatorio("Relação nominal de categorias",
                                      std::string("Select * From ") + categorias::CaminhosSql + " tbl_categorias Order By " +
                                          categorias::OrdemDoCaminho("C_DESCRICAO") + ";");
                vb::Screen().MousePointer = vb::vbDefault;
                break;
            default: break;
            }
            break;
        case 11: {
            const int escolha = menu();
            struct Filtro {
                int item;
                const char* nome;
                int agrupamento;
            };
            static const Filtro filtros[] = {
                {1, "FFiltroReceitasImp", 0},          {2, "FFiltroReceitasImp", 1},
                {3, "FFiltroReceitasImp", 2},          {4, "FFiltroReceitasImp", 3},
                {6, "FFiltroDespesasImp", 0},          {7, "FFiltroDespesasImp", 1},
                {8, "FFiltroDespesasImp", 2},          {9, "FFiltroDespesasImp", 3},
                {11, "FFiltroReceitasDespesasImp", 0}, {12, "FFiltroReceitasDespesasImp", 1},
                {13, "FFiltroReceitasDespesasImp", 2}, {14, "FFiltroReceitasDespesasImp", 3},
                {16, "FFiltroTransferenciasImp", 0},   {17, "FFiltroTransferenciasImp", 1}};
            for (const Filtro& f : filtros)
                if (f.item == escolha && !TelaCarregada(f.nome)) {
                    vb::Screen().MousePointer = vb::vbArrowHourglass;
                    if (telas().ExibirFiltro) telas().ExibirFiltro(f.nome, f.agrupamento);
                }
            if (escolha == 19) saldo_contas();
            if (escolha == 20) relatorio_categorias();
            if (escolha == 22) AbrirTela("FGastosCategoria", this, true);
            break;
        }
        case 12: log_off(); break;
        case 14: AbrirTela("FOrcamento", this, true); break;
        case 13:
            if (MsgBoxEx("<b>Atenção</b>: Você deseja realmente finalizar as suas atividades com este aplicativo?",
                         vb::vbYesNo + vb::vbQuestion + vb::vbDefaultButton2) == vb::vbYes)
                Unload();
            break;
        default: break;
        }
    });
}

void TPrincipal::Ribbon_TabButtonClick(std::int16_t Index, std::int32_t, std::int32_t) {
    if (Index == 1) AbrirTela("fSobre", this, false);
}

void TPrincipal::log_off() {
    if (TotalUsuarios() == 0) {
        if (MsgBoxEx("<b>Atenção</b>: Não foi possível localizar nenhum usuário cadastrado. Você gostaria de cadastrar "
                     "um usuário agora?",
                     vb::vbYesNo + vb::vbQuestion) == vb::vbYes)
            Ribbon_ButtonClick(0, 0, 0);
        return;
    }
    if (MsgBoxSimples("Você deseja realmente encerrar as atividades do usuário atual?", vb::vbYesNo + vb::vbQuestion + vb::vbDefaultButton2) != vb::vbYes) return;
    com::Ref<TPrincipal> guarda(this);
    // The user's open forms end with the user's activities (asking for unsaved input): the next
    // user never finds them. A form kept (Cancelar) keeps the user.
    if (!FecharFormularios(this, false) || !loaded()) return;
    Hide();
    if (telas().Login) telas().Login(this);
    if (FinalizarAplicativo) {
        Unload();
        return;
    }
    Show();
    InicializarFuncoes();
}

// ---- closing ----------------------------------------------------------------------------------

void TPrincipal::Form_QueryUnload(int& Cancel, int UnloadMode) {
    // Cancels only when a form stays open (unsaved input the user chose to keep); every step's
    // error is ignored and the next step runs.
    if (!Reiniciando && FinalizarSemPerguntar.empty()) {
        bool todos = true;
        vb::step([&] { todos = FecharFormularios(this, false); });
        if (!todos) {
            Cancel = 1;
            return;
        }
        bool copia = false;
        if (UnloadMode != 2 && AdministradorWindows) vb::step([&] { copia = opcao_ligada(ChaveCopia); });
        if (copia && telas().CopiaSeguranca)
            vb::step([&] { telas().CopiaSeguranca(); });
        else
            vb::step([] { DesconectarDb(); });
    } else {
        vb::step([] { DesconectarDb(); });
    }
}

void TPrincipal::Form_Unload(int& Cancel) {
    (void)Cancel;
    try {
        if (tray_) {
            tray_->BalloonTipClose();
            tray_->SysTrayRemoveIcon();
        }
    } catch (const vb::Error&) {
    }
    conexoes_.clear();
    Padrao::soltar(this);
}

// ---- files dropped from the desktop ------------------------------------------------------------

// A file dropped anywhere on the main window is the user's wish to import it.
void TPrincipal::aceitar_arquivos() {
    AceitarArquivosSoltos(*this, [this](const std::vector<std::string>& nomes) { ArquivosSoltos(nomes); });
}

// A statement the program was started on (the desktop's "Abrir com" on an .ofx or .csv file):
// once the person is in, the import opens with it, as for a file dropped on the window.
void TPrincipal::abrir_extrato_da_linha_de_comando() {
    if (std::string arquivo = ExtratoDoComando(vb::Command()); !arquivo.empty()) ArquivosSoltos({arquivo});
}

// Statements handed over by later starts of the program on the same program folder (one start
// per file): taken, in the order they came, only while the window would take a drop (no box of
// its own in front of it), else left for the next look. A few at a time: when more wait (a
// folder's files opened at once), the next few are taken on a short timer of their own, so the
// window answers between them and none waits long enough to grow stale.
void TPrincipal::atender_pedido_de_extrato() {
    if (!carregado_ || !hWnd() || !win::IsWindowEnabled(hWnd())) return;
    bool restam = false;
    const std::vector<std::string> arquivos =
        TomarPedidosExtrato(vb::App().Path(), std::chrono::minutes(10), PedidosPorVez, &restam);
    if (restam)
        win::SetTimer(hWnd(), TimerDosPedidos, IntervaloPedidos, [this](win::HWND h, win::UINT, win::UINT_PTR, win::DWORD) {
            win::KillTimer(h, TimerDosPedidos);
            atender_pedido_de_extrato();
        });
    if (!arquivos.empty()) ArquivosSoltos(arquivos);
}

void TPrincipal::ArquivosSoltos(const std::vector<std::string>& arquivos) {
    Rotina("TPrincipal", "ArquivosSoltos", [&] {
        if (!arquivos.empty() && telas().ImportarExtrato) telas().ImportarExtrato(arquivos, this);
    });
}

// ---- notification area --------------------------------------------------------------------------

// On a screen shorter than the window (1024x600) the balances row gives height first, down to
// its column of buttons, then the entries list, down to a few rows; the rows below them move up
// with the window's bottom. The calendar and the period buttons cannot give height: once the
// entries list gives, they go up beside the chart, which narrows for them.
void TPrincipal::caber_na_tela() {
    vb::Control* cal = controls().find("USCalendar1");
    vb::Control* grupo = controls().find("USGroupBox1");
    vb::Control* chart = controls().find("RMChartX1");
    const win::RECT contas = altura_.projeto(controls().find("GridContas")),
                    botao = altura_.projeto(controls().find("Botao", 2)),
                    lancamentos = altura_.projeto(controls().find("GridLancamentos")), calendario = altura_.projeto(cal),
                    periodo = altura_.projeto(grupo), grafico = altura_.projeto(chart),
                    status = altura_.projeto(controls().find("USStatusBar1"));
    if (contas.bottom <= 0 || lancamentos.bottom <= 0 || calendario.bottom <= 0 || periodo.bottom <= 0 ||
        grafico.bottom <= 0 || status.bottom <= 0)
        return;
    // The gap between the two lists, the budget's line over the second one left out of it.
    const win::RECT linha_orcamento = altura_.projeto(controls().find("lblOrcamento"));
    const int espaco = (linha_orcamento.bottom > 0 ? linha_orcamento.top : lancamentos.top) - contas.bottom;
    const int da_linha = std::max(0, contas.bottom - botao.bottom);
    // Raised to the chart's top, the column must stay above the status bar.
    const int coluna_no_alto = grafico.top + (periodo.bottom - calendario.top);
    const int da_lista =
        std::max(0, std::min((lancamentos.bottom - lancamentos.top) / 2, status.top - espaco - coluna_no_alto - da_linha));
    const std::vector<AlturaAjustavel::Dobra> dobras{{(botao.bottom + contas.bottom) / 2, da_linha},
                                                     {(calendario.bottom + periodo.top) / 2, da_lista}};
    altura_.caber(*this, dobras);
    const std::vector<int> dado = altura_.dispor(*this, dobras);
    if (dado[1] > 0) {
        const int subida = calendario.top - grafico.top;
        cal->set_bounds({calendario.left, calendario.top - subida, calendario.right, calendario.bottom - subida});
        grupo->set_bounds({periodo.left, periodo.top - subida, periodo.right, periodo.bottom - subida});
    }
    win::RECT g = chart->bounds();
    g.right = dado[1] > 0 ? calendario.left - espaco : grafico.right;
    if (!(g == chart->bounds())) chart->set_bounds(g);
}

void TPrincipal::Form_Resize() {
    if (WindowState() != 1) caber_na_tela();
    if (!tray_) return;
    try {
        if (WindowState() != 1) {
            tray_->BalloonTipClose();
            tray_->SysTrayRemoveIcon();
            return;
        }
        if (!opcao_ligada(ChaveBandeja)) return;
        // Without a notification-area host the window stays on the task bar: hiding it would
        // leave no way back.
        // A window without an icon of its own leaves the tray's picture as it is.
        if (Icon()) tray_->IconPicture(vb::Variant(com::Ref<com::Object>(Icon().get())));
        tray_->ToolTip(TextoBandeja());
        if (!tray_->SysTrayAddIcon()) return;
        Hide();
        tray_->BalloonTipShow(tray_->ToolTip(), "Gerenciador financeiro para pessoas e pequenas empresas",
                               pelisk::ENUM_BALLON_ICONS::ICON_INFO, 6000);
    } catch (const vb::Error&) {
    }
}

void TPrincipal::USSysTray1_DblClick(std::int16_t) {
    WindowState(0);
    Visible(true);
}

void TPrincipal::USSysTray1_MouseUp(std::int16_t Button) {
    Rotina("TPrincipal", "USSysTray1_MouseUp(" + std::to_string(Button) + ")", 1, [&] {
        const int escolha = CriarMenu(hWnd(), MenuBandeja(TotalUsuarios() != 0));
        switch (escolha) {
        case 1: USSysTray1_DblClick(Button); break;
        case 3: AbrirTela("FCadContas", this, true); break;
        case 4: AbrirTela("FCadContatos", this, true); break;
        case 6: AbrirTela("FLanReceitasS", this, false); break;
        case 7: AbrirTela("FLanReceitas", this, false); break;
        case 8: AbrirTela("FLanDespesasS", this, false); break;
        case 9: AbrirTela("FLanDespesas", this, false); break;
        case 10: AbrirTela("FLanDemonstrativoFinanceiro", this, true); break;
        case 11: AbrirTela("FLanTransferencias", this, false); break;
        case 13: AbrirTela("FConfiguracoes", this, true); break;
        case 14:
            if (PermitirCadastrarUsuarios)
                AbrirTela("FConfiguracoesRelatorios", this, true);
            else
                MsgBoxEx("<b>Atenção</b>: Apenas usuários com permissões de <u>administrador do sistema</u> possuem "
                         "privilégios para configurar relatórios.",
                         vb::vbExclamation);
            break;
        case 16: log_off(); break;
        default: break;
        }
    });
}

}  // namespace fintaro
