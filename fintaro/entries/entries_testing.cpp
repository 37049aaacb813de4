/*
 * Builds what the entry-screen tests stand on: a seeded database, synthetic boletos and pictures,
 * and helpers that press keys and read rows back. Each fixture's SetUp runs its base's first and
 * then adds to it: database and seed rows, then services and a message box hook, then a frozen
 * clock. The fixtures share global state with the program, above all ConexaoDb, the hooks, the
 * service table and the clock, so what SetUp points at a fixture's members has to be released
 * before the fixture goes. The keyboard helpers send keys through the X server and then wait for
 * the window to handle them. Several helpers return a value whose destructor stops a timer or
 * removes a hook, so its lifetime bounds the effect.
 */
#include "fintaro/entries/entries_testing.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdio>
#include <fstream>
#include <optional>
#include <utility>

#include "fintaro/entries/FFiltroLancamentos.h"
#include "fintaro/entries/FLanDemonstrativoFinanceiro.h"
#include "fintaro/entries/FLanParcelado.h"
#include "fintaro/entries/FLanSimples.h"
#include "fintaro/entries/FLanTransferencias.h"
#include "fintaro/entries/lancamentos.h"
#include "fintaro/entries/servicos.h"
#include "fintaro/formularios/alteracoes.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/gravacao.h"
#include "fintaro/startup/identidade.h"
#include "fintaro/startup/mensagens.h"
#include "fintaro/leitura_imagem/desenho_testing.h"
#include "fintaro/vencimentos/boleto.h"
#include "pelisk2012/dialogs/frmMsg.h"
#include "pelisk2012/frame/USLabel.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/base/convert.h"
#include "platform/data/connection.h"
#include "platform/data/private_server_testing.h"
#include "platform/display/x11_clipboard_owner_testing.h"
#include "platform/base/test_folder_testing.h"
#include "platform/system/common_dialogs.h"
#include "platform/user/user.h"
#include "platform/user/user_testing.h"
#include "platform/user/xvfb_testing.h"
#include "platform/vb/intrinsics.h"
#include "platform/vb/msgbox.h"

namespace fintaro::testing {

// The code is bank and currency "0019", the check digit, a four-digit factor, ten digits of cents
// and a 25-digit free field: 44 digits in all. A due date of 21/12/2026 is day 10667, so its
// factor is (10667 - 1000) % 9000 + 1000 = 1667, as in BoletoBancarioBarras.
std::string BarrasDeBoleto(std::int64_t centavos, std::int32_t vencimento, int numero) {
    // The due date's factor counts days from 07/10/1997, from 1000 again every 9000 days.
    const int fator = static_cast<int>((vencimento - vencimentos::dia_de(1997, 10, 7) - 1000) % 9000) + 1000;
    char meio[64];
    // The widths are minimums, not limits: more than ten digits of cents would lengthen the code
    // and shift the fields after them, so centavos has to stay between 0 and 9999999999, and
    // numero must not be negative.
    std::snprintf(meio, sizeof meio, "%04d%010lld%025d", fator, static_cast<long long>(centavos), numero);
    const std::string sem_dv = std::string("0019") + meio;
    // The check digit is computed over the 43 other digits and only then inserted as the fifth.
    return sem_dv.substr(0, 4) + static_cast<char>('0' + vencimentos::modulo11_bancario(sem_dv)) + sem_dv.substr(4);
}

// Seven consecutive days cover each weekday once, so two keys give 14 rows. An empty list would
// leave nothing after VALUES, so at least one key is needed.
std::string LinhasDeCadaDiaDaSemana(const std::vector<int>& codigos) {
    std::string linhas;
    for (int codigo : codigos)
        for (int dia = 9; dia <= 15; ++dia)
            linhas += std::string(linhas.empty() ? "" : ",") + "(" + std::to_string(codigo) + ",'2024-03-" +
                      std::to_string(dia) + "','X" + std::to_string(dia) + "','obra'," +
                      (dia == 13 ? "999999999999.99" : "0.01") + ",1)";
    return "INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_NUMERO_DOCUMENTO, C_HISTORICO, C_VALOR, C_CONCLUIDO) VALUES " +
           linhas;
}

// Nothing is made until an element is called. The search lists are new objects on each call, held
// by the reference returned, while the other screens are taken from their Obter().
std::vector<std::function<com::Ref<vb::Form>()>> TelasDeLancamentos() {
    return {
        [] { return com::Ref<vb::Form>(&FLanDespesasS::Obter()); },
        [] { return com::Ref<vb::Form>(&FLanReceitasS::Obter()); },
        [] { return com::Ref<vb::Form>(&FLanDespesas::Obter()); },
        [] { return com::Ref<vb::Form>(&FLanReceitas::Obter()); },
        [] { return com::Ref<vb::Form>(&FLanTransferencias::Obter()); },
        [] { return com::Ref<vb::Form>(com::make_ref<FFiltroDespesas>()); },
        [] { return com::Ref<vb::Form>(com::make_ref<FFiltroReceitas>()); },
        [] { return com::Ref<vb::Form>(com::make_ref<FFiltroTransferencias>()); },
        [] { return com::Ref<vb::Form>(&FLanDemonstrativoFinanceiro::Obter()); },
    };
}

// The base has to be open before the first sql(), which runs on ConexaoDb. no_outro_pc opens the
// same database by name, so the two names must stay equal.
void LancamentosTest::SetUp() {
    ProgramaTest::SetUp();
    abrir_base("fintaro_entries");
    // These keys are the ones the header's constants name. Account 2 is the default and account 3
    // the inactive one, and contact 3 is inactive too, so a change here changes what those
    // constants mean to the tests.
    sql("INSERT INTO tbl_contas (C_CODCTA, C_NOME, C_INATIVO, C_CONTA_PADRAO) VALUES "
        "(1, 'Banco', 0, 0), (2, 'Caixa', 0, 1), (3, 'Antiga', 1, 0), (4, 'Poupança', 0, 0)");
    sql("INSERT INTO tbl_contatos (C_CODCON, C_NOME, C_GRUPO, C_INATIVO) VALUES "
        "(1, 'Cliente Um', 1, 0), (2, 'Fornecedor Dois', 2, 0), (3, 'Cliente Velho', 1, 1)");
    sql("INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO) VALUES (1, 'Aluguel'), (2, 'Salário')");
    RegistroComandos = &comandos_;
}

// RegistroComandos points into this fixture, so it is cleared before the object goes;
// AntesDasParcelas is cleared too, so that nothing a test put there reaches the next one.
void LancamentosTest::TearDown() {
    RegistroComandos = nullptr;
    AntesDasParcelas = nullptr;
    ProgramaTest::TearDown();
}

void LancamentosTest::sql(const std::string& texto) { ConexaoDb->Execute(texto); }

// The three amounts differ (1, 2 and 3), so a total or a row read back tells which rows it came
// from.
void LancamentosTest::despesas_vizinhas_parcelada_e_simples() {
    sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCON, C_CODCAT, C_MODO_FORMULARIO) VALUES "
        "(9, 1, 1, 2, 1, 1), (10, 1, 1, 2, 1, 0)");
    sql("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_VALOR) VALUES (9, '2024-01-01', 1), (9, '2024-02-01', 2), "
        "(10, '2024-03-01', 3)");
}

// GravarLancamento receives cab, ps and lido as a screen would pass them, and the key returned is
// read from cab after the save.
std::int32_t LancamentosTest::aluguel_em_tres(LancamentoLido& lido, std::vector<ParcelaLancamento>& ps) {
    CabecalhoLancamento cab;
    cab.tipo = TipoDespesa;
    cab.conta = ContaBanco;
    cab.contato = Fornecedor;
    cab.categoria = CatAluguel;
    ps.clear();
    for (const char* data : {"05/03/2026", "05/04/2026", "05/05/2026"}) {
        ParcelaLancamento p;
        p.data = data;
        p.historico = "Aluguel";
        // Currency is scaled by 10000: 1234.56 * 10000 = 12345600.
        p.valor = vb::Currency::from_scaled(12345600);
        ps.push_back(p);
    }
    lido = LancamentoLido{};
    // EXPECT does not stop the function: after a failed save the test is marked failed but still
    // gets whatever key cab holds.
    EXPECT_EQ(GravarLancamento(cab, ps, GravacaoParcelas::PorChave, lido), ResultadoGravacao::Gravado);
    return cab.codigo;
}

void LancamentosTest::no_outro_pc(const std::string& usuario, const std::string& computador,
                                  const std::function<void()>& acao) {
    vb::Ref<ado::Connection> outro(new ado::Connection());
    outro->CursorLocation = ado::adUseClient;
    outro->Open(ado::testing::PrivateServer::shared().connection_string("fintaro_entries"));
    // The session is named on the new link before the program's code can use it through ConexaoDb.
    IdentificarSessao(*outro, usuario, computador);
    // Keeps the current link and puts it back on leaving the function, even if acao throws. It has
    // to be constructed before ConexaoDb is replaced below, or it would save the other PC's link.
    struct Volta {
        vb::Ref<ado::Connection> daqui = ConexaoDb;
        ~Volta() { ConexaoDb = daqui; }
    } volta;
    ConexaoDb = outro;
    acao();
}

// A query without rows gives an empty vector, which tests use to wait for a record to appear. A
// Null and the text "NULL" read the same here.
std::vector<std::vector<std::string>> LancamentosTest::linhas(const std::string& consulta) {
    std::vector<std::vector<std::string>> out;
    auto rs = ConexaoDb->Execute(consulta);
    for (; !rs->EOF_(); rs->MoveNext()) {
        std::vector<std::string> l;
        for (std::size_t i = 0; i < rs->FieldCount(); ++i) {
            vb::Variant v = rs->Fields(i).Value();
            if (v.is_null()) l.push_back("NULL");
            else if (v.is_date()) l.push_back(DataIso(v.to_date()));
            else if (v.is_string()) l.push_back(v.to_string());
            else {
                // Numbers locale-free: integers plain, others with a point.
                double d = v.to_double();
                // A whole number loses its decimals: 80.00 reads back as "80", while 1.25 takes
                // the branch below and stays "1.25".
                if (d == static_cast<double>(static_cast<long long>(d))) l.push_back(std::to_string(static_cast<long long>(d)));
                else {
                    char buf[64];
                    auto r = std::to_chars(buf, buf + sizeof buf, d);
                    // to_chars writes no terminating zero, so the end of the text comes from the
                    // pointer it returns.
                    l.emplace_back(buf, r.ptr);
                }
            }
        }
        out.push_back(std::move(l));
    }
    return out;
}

// The argument is pasted after FROM, so a WHERE clause may follow the table name.
std::int64_t LancamentosTest::contar(const std::string& tabela) {
    auto rs = ConexaoDb->Execute("SELECT COUNT(*) FROM " + tabela);
    return rs->Fields(std::size_t{0}).Value().to_int32();
}

// The hook reads respostas_ when a box is shown, so a test can add answers at any time before
// that.
void TelasTest::SetUp() {
    LancamentosTest::SetUp();
    RestaurarServicosPadrao();
    vb::set_msgbox_hook([this](const vb::MsgBoxRequest& r) {
        mensagens_.push_back(r);
        // The map is walked in alphabetical order of the fragments and the first one found in the
        // prompt wins, so overlapping fragments should not carry different answers.
        for (auto& [trecho, resposta] : respostas_)
            if (r.prompt.find(trecho) != std::string::npos) return resposta;
        // The low three bits of a VB button value hold the button set: vbYesNo + vbQuestion is 4 +
        // 32 = 36, and 36 & 7 = 4, so the answer is Yes.
        return (r.buttons & 7) == vb::vbYesNo ? vb::vbYes : vb::vbOK;
    });
}

// Puts back the services a test or a derived SetUp replaced, so the replacements do not carry over
// to the next test.
void TelasTest::TearDown() {
    LancamentosTest::TearDown();
    RestaurarServicosPadrao();
}

// Reading empties the record, so a second call returns only what was shown in between.
std::vector<std::string> TelasTest::avisos() {
    std::vector<std::string> out;
    for (auto& m : mensagens_) out.push_back(m.prompt);
    mensagens_.clear();
    return out;
}

// The two services are replaced after the base's SetUp, because that one restores the standard
// ones and would undo the change. The clock is given the address of hoje_, not a copy, so the
// member has to live until TearDown lets it go.
void AlteracoesNaoSalvasTest::SetUp() {
    TelasTest::SetUp();
    servicos().InicializarFuncoes = [] {};
    servicos().ListarContas = [] {};
    hoje_ = vb::DateSerial(2024, 5, 20);
    vb::set_clock_for_testing(&hoje_);
}

void AlteracoesNaoSalvasTest::TearDown() {
    vb::set_clock_for_testing(nullptr);
    TelasTest::TearDown();
}

// Counts exact prompts only. Because it goes through avisos(), it also discards the other messages
// recorded, so a test that needs those must look at them first.
int AlteracoesNaoSalvasTest::perguntas() {
    int n = 0;
    for (const std::string& a : avisos()) n += a == PerguntaSalvarAlteracoes;
    return n;
}

void TelasDoBoletoTest::SetUp() {
    TelasTest::SetUp();
    // Five days before the due date of BoletoBancario, 21/12/2026.
    hoje_ = vb::DateSerial(2026, 12, 16);
    vb::set_clock_for_testing(&hoje_);
    EsquecerBalao();
}

// Forms are unloaded first, while the clock, the services and the database they may use are still
// in place. Null entries and forms not loaded are skipped.
void TelasDoBoletoTest::TearDown() {
    for (vb::Form* f : formularios())
        if (f && f->loaded()) f->Unload();
    EsquecerBalao();
    vb::set_clock_for_testing(nullptr);
    TelasTest::TearDown();
}

void LancamentosXvfbTest::SetUp() {
    // googletest calls TearDown even after a skip here, so TearDown also runs when nothing below
    // has been set up.
    if (!win::testing::x_server_reachable()) GTEST_SKIP() << "no X server reachable";
    LancamentosTest::SetUp();
    RestaurarServicosPadrao();
    ASSERT_TRUE(win::testing::use_sdl_display());
    vb::set_clock_for_testing(&hoje_);
    vb::set_msgbox_hook([this](const vb::MsgBoxRequest& r) {
        mensagens_.push_back(r);
        // Tested before the general rule, which would answer Yes to a Yes/No box and so accept the
        // offer to register a new record.
        if (r.prompt.find(PerguntaCadastrarNova) != std::string::npos) return vb::vbNo;
        return (r.buttons & 7) == vb::vbYesNo ? vb::vbYes : vb::vbOK;
    });
}

// The box hook and ReconectarDb may hold lambdas that captured this fixture, so both are emptied
// before it is destroyed.
void LancamentosXvfbTest::TearDown() {
    pelisk::frmMsg::set_shown_hook({});
    ReconectarDb = nullptr;
    vb::set_clock_for_testing(nullptr);
    LancamentosTest::TearDown();
    RestaurarServicosPadrao();
}

// The pause after the move lets the window handle the motion before the button goes down. Repeated
// clicks come 80 ms apart, so vezes = 2 makes a double click.
void LancamentosXvfbTest::clicar(vb::Control& c, int dx, int dy, int vezes) {
    win::testing::x_move_to(win::testing::screen_point(c.hWnd(), dx, dy));
    win::testing::settle(60);
    win::testing::xdo("click --repeat " + std::to_string(vezes) + " --delay 80 1");
    win::testing::settle(250);
}

// The text goes between single quotes in the command, so it must not contain an apostrophe.
void LancamentosXvfbTest::digitar(const std::string& texto) {
    win::testing::xdo("type --delay 30 '" + texto + "'");
    win::testing::settle(250);
}

void LancamentosXvfbTest::tecla(const std::string& k) {
    win::testing::xdo("key " + k);
    win::testing::settle(150);
}

void LancamentosXvfbTest::foto(const char* nome) { win::testing::screenshot_if_asked(nome); }

std::string LancamentosXvfbTest::com_teclado(vb::Form& f) { return ComTeclado(f); }

// The right and bottom of a window rectangle lie one past its last pixel, so being equal to the
// screen size is still inside: on a screen 1024 wide, right may be 1024.
void LancamentosXvfbTest::na_tela(vb::Form& f) {
    win::RECT r{};
    win::GetWindowRect(f.hWnd(), &r);
    EXPECT_GE(r.left, 0);
    EXPECT_GE(r.top, 0);
    EXPECT_LE(r.right, win::GetSystemMetrics(win::SM_CXSCREEN));
    EXPECT_LE(r.bottom, win::GetSystemMetrics(win::SM_CYSCREEN));
}

// Only installs the callback; the connection is opened when the program calls it. The count rises
// before Open, so it counts attempts, and true is returned only once ConexaoDb holds the new link.
void LancamentosXvfbTest::religar_em(const std::string& cs) {
    ReconectarDb = [this, cs] {
        ++religacoes_;
        vb::Ref<ado::Connection> c(new ado::Connection());
        c->CursorLocation = ado::adUseClient;
        c->Open(cs);
        ConexaoDb = c;
        return true;
    };
}

void LancamentosXvfbTest::caixas_na_tela() {
    // With the hook gone the boxes really appear and mensagens_ no longer grows, so a test needs
    // responder_com_enter, or keys of its own, to close them.
    vb::set_msgbox_hook({});
    pelisk::frmMsg::set_shown_hook([this](pelisk::frmMsg& caixa) {
        caixas_.push_back(caixa.markup_box() ? caixa.markup_label().Caption() : caixa.plain_label().Caption());
    });
}

LancamentosXvfbTest::Respondendo LancamentosXvfbTest::responder_com_enter(const char* foto,
                                                                         std::function<bool()> na_pergunta,
                                                                         const char* pergunta) {
    return ResponderComEnter(caixas_, respondidas_, foto, std::move(na_pergunta), pergunta);
}

// The timer keeps references to caixas and respondidas, so both have to outlive the value
// returned. An empty pergunta is found in every text and so matches every box.
RespondendoComEnter ResponderComEnter(const std::vector<std::string>& caixas, std::size_t& respondidas,
                                      std::string foto, std::function<bool()> na_pergunta, std::string pergunta) {
    // The timer belongs to no window and fires every 400 ms while messages are being pumped, which
    // includes the time a modal box is open.
    return RespondendoComEnter{win::SetTimer(
        win::HWND{}, 0, 400,
        [&caixas, &respondidas, foto = std::move(foto), na_pergunta = std::move(na_pergunta),
         pergunta = std::move(pergunta)](win::HWND, win::UINT, win::UINT_PTR, win::DWORD) {
            // respondidas is the index of the first box not yet answered: with two boxes shown and
            // one answered, this beat looks at caixas[1], and after that the beats do nothing
            // until a third appears.
            if (respondidas >= caixas.size()) return;
            if (caixas[respondidas].find(pergunta) != std::string::npos) {
                win::testing::screenshot_if_asked(foto);
                // Leaves before the count goes up, so the next beat comes back to the same box,
                // photographs it if asked and calls na_pergunta again.
                if (na_pergunta && !na_pergunta()) return;
            }
            // Counted before the key goes out, so a later beat takes this box as answered even if
            // it is still closing.
            ++respondidas;
            win::testing::xdo("key Return");
        })};
}

// Copying is deleted, so exactly one value owns the timer and it is killed once.
RespondendoComEnter::~RespondendoComEnter() { win::KillTimer(win::HWND{}, relogio); }

vb::Form* FormularioAberto(const std::string& nome) {
    for (vb::Form* f : vb::Forms())
        if (f->loaded() && f->Name() == nome) return f;
    return nullptr;
}

// The focus may be in a child window, as with a combo box's edit, so a control also matches when
// it contains the focused window. The first match in the form's order wins, and a control in an
// array is named with its index, as in "txtParteValor(0)".
std::string ComTeclado(vb::Form& f) {
    const win::HWND foco = win::GetFocus();
    for (auto& c : f.controls().items())
        if (c->hWnd() && foco && (c->hWnd() == foco || win::IsChild(c->hWnd(), foco))) return c->display_name();
    return "";
}

// A failed ASSERT returns only from this function, leaving restante untouched, so the caller goes
// on unless it checks for the failure itself. The keys follow the window's tab order, and a box
// added to it would shift them all.
void DigitarDuasPartes(vb::Form& janela, const DuasPartes& partes, std::string& restante) {
    namespace t = win::testing;
    // Each key is taken before the next box is looked at: the keyboard moves as the window
    // handles them.
    auto em = [&](const std::string& nome) { return t::pump_until([&] { return ComTeclado(janela) == nome; }, 20000); };
    auto digitar = [](const std::string& texto) {
        t::xdo("type --delay 30 '" + texto + "'");
        t::settle(250);
    };
    ASSERT_TRUE(em("txtParteCategoria(0)")) << ComTeclado(janela);
    if (partes.categoria.empty()) {
        t::x_keys("Tab");
    } else {
        digitar(partes.categoria);
        // Enter in a box goes to the next one, as Tab does.
        t::x_keys("Return");
    }
    EXPECT_TRUE(em("txtParteValor(0)")) << ComTeclado(janela);
    // Selects the amount already there, so that typing replaces it instead of adding to it.
    t::x_keys("ctrl+a");
    digitar(partes.valor);
    t::x_keys("Tab");
    // Tab follows whether or not a note was typed, so the focus reaches the tags by the same
    // number of keys either way.
    if (!partes.observacao.empty()) digitar(partes.observacao);
    t::x_keys("Tab");
    EXPECT_TRUE(em("txtParteEtiquetas(0)")) << ComTeclado(janela);
    if (!partes.etiquetas.empty()) digitar(partes.etiquetas);
    t::x_keys("Tab");
    EXPECT_TRUE(em("txtParteCategoria(1)")) << ComTeclado(janela);
    digitar(partes.segunda);
    t::x_keys("Return");
    t::settle(200);
    if (partes.foto_partes) partes.foto_partes();
    t::x_keys("alt+r");  // "O &restante"
    t::settle(300);
    // Read before OK is pressed, while the window still has the label.
    restante = dynamic_cast<vb::Label&>(janela.controls().Item("lblRestante")).Caption();
    if (partes.foto_restante) partes.foto_restante();
    t::x_keys("alt+o");  // "&OK"
    t::settle(300);
}

// Exactly one Tab must lead from the Pix box to the button, so this also checks the tab order. The
// focus is confirmed before each key, since the space bar would otherwise act on another control.
void LancamentosXvfbTest::imagem_pelo_teclado(vb::Form& f, const char* nome_foto) {
    namespace t = win::testing;
    dynamic_cast<pelisk::USTextBoxEx&>(f.controls().Item("txtPix", -1)).SetFocus();
    ASSERT_TRUE(t::pump_until([&] { return com_teclado(f) == "txtPix"; }, 5000)) << com_teclado(f);
    tecla("Tab");
    ASSERT_EQ(com_teclado(f), "btnImagemCodigo");
    foto(nome_foto);
    tecla("space");
    t::settle(300);
}

void LancamentosXvfbTest::colar_imagens(pelisk::USTextBoxEx& caixa, const std::string& png, const std::string& codigo,
                                        const std::function<void()>& recusada) {
    namespace t = win::testing;
    using display::testing::ClipboardOffer;
    using display::testing::ClipboardOwner;
    // A valid picture, all white, so it is refused for having no code and not for being damaged.
    const auto b = leitura_imagem::testing::como_png(leitura_imagem::testing::branca(200, 100));
    const struct {
        const char* nome;
        std::optional<std::string> imagem;  // none: no owner at all
        const char* teclas;
        const char* dito;                   // a piece of the box's sentence
    } recusas[] = {
        {"an empty clipboard", std::nullopt, "ctrl+v", "Não há imagem na área de transferência"},
        {"a picture cut short", png.substr(0, png.size() / 2), "shift+Insert", "danificada"},
        {"a picture without a code", std::string(b.begin(), b.end()), "ctrl+v", "Nenhum QR code"},
    };
    for (const auto& r : recusas) {
        SCOPED_TRACE(r.nome);
        // Whatever owned the clipboard before (text the program copied) lets it go.
        { ClipboardOwner passa(ClipboardOffer{{{"image/png", "x"}}}); }
        std::unique_ptr<ClipboardOwner> dono;
        // The owner lives to the end of the round, because X11 clipboard data is fetched from its
        // owner at the moment of pasting. Without a picture no owner is made, and the clipboard
        // stays empty.
        if (r.imagem) dono = std::make_unique<ClipboardOwner>(ClipboardOffer{{{"image/png", *r.imagem}}});
        // Emptied before each paste, so that the wait below can only end on the message this paste
        // causes.
        mensagens_.clear();
        tecla(r.teclas);
        ASSERT_TRUE(t::pump_until([&] { return !mensagens_.empty(); }, 10000));
        EXPECT_NE(mensagens_.back().prompt.find(r.dito), std::string::npos) << mensagens_.back().prompt;
        EXPECT_EQ(caixa.Text(), "");
        if (recusada) recusada();
    }
    ClipboardOwner dono(ClipboardOffer{{{"image/png", png}}});
    ASSERT_TRUE(dono.owns());
    mensagens_.clear();
    tecla("ctrl+v");
    // A message ends the wait as well, so a refusal fails at once and its text is shown in the
    // failure.
    ASSERT_TRUE(t::pump_until([&] { return caixa.Text() == codigo || !mensagens_.empty(); }, 10000));
    EXPECT_EQ(caixa.Text(), codigo) << (mensagens_.empty() ? "" : mensagens_.back().prompt);
}

// Removes whichever dialog hook is installed, so two of these values must not overlap: the first
// to go would silence the other.
EscolhendoArquivo::~EscolhendoArquivo() { win::set_dialog_hook({}); }

// caminho is called afresh at each dialog, so the answer can change between dialogs. Cancelled
// dialogs are counted too, and pedidos has to outlive the value returned.
std::unique_ptr<EscolhendoArquivo> EscolherArquivo(std::function<std::string()> caminho, int* pedidos) {
    win::set_dialog_hook([caminho = std::move(caminho), pedidos](const win::DialogRequest&) {
        if (pedidos) ++*pedidos;
        win::DialogAnswer a;
        const std::string c = caminho();
        a.accepted = !c.empty();
        if (a.accepted) a.paths = {c};
        return a;
    });
    return std::make_unique<EscolhendoArquivo>();
}

// The dialog hook reads escolhido and pedidos through this object, so both are declared ahead of
// escolha_ and are ready when it is built.
ImagensEscolhidas::ImagensEscolhidas()
    : pasta_(vb::testing::test_folder("fintaro_imagens")),
      escolha_(EscolherArquivo([this] { return escolhido; }, &pedidos)) {
    std::filesystem::create_directories(pasta_);
}

// The hook goes first, since it points into this object. The error code overload keeps a failed
// removal from throwing out of the destructor.
ImagensEscolhidas::~ImagensEscolhidas() {
    escolha_.reset();
    std::error_code e;
    std::filesystem::remove_all(pasta_, e);
}

std::string ImagensEscolhidas::gravar(const std::string& nome, const std::vector<std::uint8_t>& bytes) {
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // its path is handed out.
    std::ofstream(pasta_ / nome, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return (pasta_ / nome).string();
}

std::string ImagensEscolhidas::gravar(const std::string& nome, const leitura_imagem::ImagemCinza& im) {
    namespace d = leitura_imagem::testing;
    // The suffix is compared exactly: a name ending in ".PDF" would get PNG bytes.
    return gravar(nome, std::string_view(nome).ends_with(".pdf") ? d::como_pdf({d::branca(10, 10), im}) : d::como_png(im));
}

// In the joint picture the QR code starts at x = 20 with 4 pixels a module and the bars at x =
// 460, so the QR code may be at most (460 - 20) / 4 = 110 modules wide before they meet. A longer
// Pix code makes a larger QR code, so these sizes limit its length.
CodigosDesenhados DesenharCodigos(const std::string& pix) {
    namespace d = leitura_imagem::testing;
    CodigosDesenhados c{d::branca(400, 400), d::branca(600, 120), d::branca(1100, 420)};
    d::desenhar_qr(c.qr, pix, 5, 40, 40);
    d::desenhar_itf(c.barras, BoletoBancarioBarras, 1, 40, 20, 80);
    d::desenhar_qr(c.duas, pix, 4, 20, 20);
    d::desenhar_itf(c.duas, BoletoBancarioBarras, 1, 460, 150, 80);
    return c;
}

// From the offset of 40 there is room for (360 - 40) / 4 = 80 modules, margin included. The bytes
// are returned as a string, the form in which colar_imagens takes its picture.
std::string PngDoQr(const std::string& texto) {
    auto qr = leitura_imagem::testing::branca(360, 360);
    leitura_imagem::testing::desenhar_qr(qr, texto, 4, 40, 40);
    const auto png = leitura_imagem::testing::como_png(qr);
    return {png.begin(), png.end()};
}

}  // namespace fintaro::testing
