#pragma once
// Fixtures of the entry tests: the program's database with a few accounts, contacts and
// categories, the statements of the entry screens recorded, and helpers that read rows back.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fintaro/entries/lancamentos.h"
#include "fintaro/entries/sql_lancamentos.h"
#include "fintaro/leitura_imagem/leitura_imagem.h"
#include "fintaro/startup/startup_testing.h"
#include "platform/base/datetime.h"
#include "platform/vb/form.h"

namespace pelisk {
class USTextBoxEx;
}

namespace fintaro::testing {

class LancamentosTest : public ProgramaTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs SQL on the test's connection (outside the entry screens' record).
    void sql(const std::string& texto);
    // The rows of a query, each row its fields as text ("NULL" for Null).
    std::vector<std::vector<std::string>> linhas(const std::string& consulta);
    std::int64_t contar(const std::string& tabela);
    // Two expenses side by side: 9 saved in instalments (two), 10 in one amount.
    void despesas_vizinhas_parcelada_e_simples();
    // The rent as an expense of three open monthly rows of 1.234,56 from 05/03/2026, saved as its
    // screen saves it; `lido` and `ps` as the screen then holds them. Returns its key.
    std::int32_t aluguel_em_tres(LancamentoLido& lido, std::vector<ParcelaLancamento>& ps);
    // Runs `acao` as the other PC: the program's link (ConexaoDb) is, meanwhile, a link of its
    // own to the test's database, named by `usuario` and `computador` as the program names its
    // link.
    void no_outro_pc(const std::string& usuario, const std::string& computador, const std::function<void()>& acao);

    // Keys of the fixture's records.
    static constexpr std::int32_t ContaBanco = 1, ContaCaixa = 2, ContaInativa = 3, ContaPoupanca = 4;
    static constexpr std::int32_t Cliente = 1, Fornecedor = 2, ClienteInativo = 3;
    static constexpr std::int32_t CatAluguel = 1, CatSalario = 2;

    std::vector<ComandoRegistrado> comandos_;
};

// The nine screens of entries, each made (or taken) when called: the five entry forms, the
// three search lists and the statement.
std::vector<std::function<com::Ref<vb::Form>()>> TelasDeLancamentos();

// The statement that adds to each of these entries a row on every weekday from 09/03/2024 to
// 15/03/2024, document "X<day>", paid, of 0,01 but on the 13th of the widest amount the
// program takes (999.999.999.999,99).
std::string LinhasDeCadaDiaDaSemana(const std::vector<int>& codigos);

// Boletos of synthetic numbers with right check digits: a bank one of R$ 1.234,56 due on
// 21/12/2026 (its typed line as printed and its bar code), and a utility one of R$ 45,99
// without a due date.
inline constexpr const char* BoletoBancario = "00190.00009 02222.333342 44455.556603 1 16670000123456";
inline constexpr const char* BoletoBancarioBarras = "00191166700001234560000002222333344445555660";
inline constexpr const char* BoletoConcessionaria = "818500000003459912345670890123456785901234567894";
// The bar code of a synthetic bank boleto of `centavos` due on `vencimento`, told apart from
// others by `numero` (in its free field), with right check digits; its typed line is
// vencimentos::linha_do_codigo_de_barras of it.
std::string BarrasDeBoleto(std::int64_t centavos, std::int32_t vencimento, int numero);

// A control of a form, by name (and index).
template <class T>
T& ctl(vb::Form& f, const char* nome, int indice = -1) {
    return dynamic_cast<T&>(f.controls().Item(nome, indice));
}

// The screens' tests: the stand-in services, message boxes answered by prompt fragment
// (Yes to every question by default) and recorded as the user reads them.
class TelasTest : public LancamentosTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // The prompts shown since the last call.
    std::vector<std::string> avisos();

    std::map<std::string, int> respostas_;  // prompt fragment -> answer
};

// An entry form left with input not saved, headless: the screens' tests with the start's
// functions and the account list left out and the clock frozen at 20/05/2024 (`hoje_`).
class AlteracoesNaoSalvasTest : public TelasTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // How many times "Deseja salvar as alterações?" was asked since the last call.
    int perguntas();

    vb::Date hoje_;  // the frozen clock reads it through the whole test
};

// The screens' tests of a boleto's line: the clock frozen at 16/12/2026 (`hoje_`), the balloon
// forgotten before and after, and the forms formularios() names unloaded at the end.
class TelasDoBoletoTest : public TelasTest {
protected:
    void SetUp() override;
    void TearDown() override;
    virtual std::vector<vb::Form*> formularios() = 0;

    vb::Date hoje_;
};

// Each box in `caixas` (the texts of the program's boxes on the X server, in order) answered a
// moment after it shows by Enter (its first button has the keyboard: "Sim", or "Ok"), counted
// in `respondidas`, for as long as the value returned lives. The box that says `pergunta` (the
// lost link's question unless named) is photographed as `foto` first, and `na_pergunta` (where
// given) runs before it is answered: false leaves it for the next beat.
struct RespondendoComEnter {
    explicit RespondendoComEnter(win::UINT_PTR id) : relogio(id) {}
    win::UINT_PTR relogio;
    RespondendoComEnter(const RespondendoComEnter&) = delete;
    RespondendoComEnter& operator=(const RespondendoComEnter&) = delete;
    ~RespondendoComEnter();
};
[[nodiscard]] RespondendoComEnter ResponderComEnter(const std::vector<std::string>& caixas, std::size_t& respondidas,
                                                   std::string foto, std::function<bool()> na_pergunta = {},
                                                   std::string pergunta = "perdeu a conexão");

// The screens on a real X server through the sdl display, driven by the server's own input
// (xdotool); skipped where no X server is reachable. The stand-in services, the clock frozen
// at `hoje_` (20/05/2024 unless the test's fixture gives another day), and message boxes
// recorded in `mensagens_` and answered Yes or Ok, but No where the program offers to
// register a new record for a name typed. PELISK_SCREENSHOTS names a folder for `foto`.
class LancamentosXvfbTest : public LancamentosTest {
protected:
    explicit LancamentosXvfbTest(vb::Date hoje = vb::DateSerial(2024, 5, 20)) : hoje_(hoje) {}
    void SetUp() override;
    void TearDown() override;

    // A click (or `vezes` clicks) of the first button at a client point of the control.
    void clicar(vb::Control& c, int dx = 8, int dy = 8, int vezes = 1);
    void digitar(const std::string& texto);
    // One key by xdotool's name ("Tab", "ctrl+a").
    void tecla(const std::string& k);
    void foto(const char* nome);
    // The name of the control that holds the keyboard (a combo box's edit belongs to its box);
    // empty where none of the form's does.
    std::string com_teclado(vb::Form& f);
    // The whole window of `f` inside the screen.
    void na_tela(vb::Form& f);
    // A lost link mended as the program does, by a new connection to `cs`; each counted in
    // `religacoes_`.
    void religar_em(const std::string& cs);
    // The program's own boxes left to the X server (no hook answers them): the text of each
    // one shown, in order, in `caixas_`.
    void caixas_na_tela();
    // "Imagem..." of `f` reached by Tab from its Pix box and pressed by the space bar; `nome_foto`
    // the screenshot of it holding the keyboard.
    void imagem_pelo_teclado(vb::Form& f, const char* nome_foto);
    // The paste keys in `caixa` (holding the keyboard) while the clipboard offers no picture,
    // `png` cut short, or a picture without a code: each said in a message box and the box left
    // empty, `recusada` (where given) checking the rest after each. Then `png` on the clipboard
    // and pasted: the box holds `codigo`.
    void colar_imagens(pelisk::USTextBoxEx& caixa, const std::string& png, const std::string& codigo,
                       const std::function<void()>& recusada = {});
    // ResponderComEnter on `caixas_` and `respondidas_`.
    using Respondendo = RespondendoComEnter;
    [[nodiscard]] Respondendo responder_com_enter(const char* foto, std::function<bool()> na_pergunta = {},
                                                  const char* pergunta = "perdeu a conexão");

    vb::Date hoje_;
    int religacoes_ = 0;
    std::vector<std::string> caixas_;
    std::size_t respondidas_ = 0;
};

// The loaded form named `nome`, or null.
vb::Form* FormularioAberto(const std::string& nome);

// The name of the control of `f` that holds the keyboard (a combo box's edit belongs to its
// box); empty where none of the form's does.
std::string ComTeclado(vb::Form& f);

// Two parts typed by the X server's keys in the window "Desdobrar" just shown, its first line's
// category holding the keyboard: that category typed over by `categoria` and Enter (kept, left
// by Tab, where it is empty), the first part's amount over its text, its note and its own tags,
// then the second part's category found by typing `segunda` (part of its name) and Enter, "O
// restante" (Alt+R) and OK (Alt+O). Each box is checked to hold the keyboard as it is reached.
// `foto_partes` and `foto_restante`, where given, take the test's screenshots before and after
// "O restante".
struct DuasPartes {
    std::string categoria;
    std::string valor;
    std::string observacao;
    std::string etiquetas;
    std::string segunda;
    std::function<void()> foto_partes;
    std::function<void()> foto_restante;
};
// `restante` is what the window said was left, once "O restante" filled the second part.
void DigitarDuasPartes(vb::Form& janela, const DuasPartes& partes, std::string& restante);

// Every file dialog answered with the file `caminho()` names (cancelled when it is empty),
// counted in `pedidos` when given, until the value returned goes.
struct EscolhendoArquivo {
    EscolhendoArquivo() = default;
    EscolhendoArquivo(const EscolhendoArquivo&) = delete;
    EscolhendoArquivo& operator=(const EscolhendoArquivo&) = delete;
    ~EscolhendoArquivo();
};
[[nodiscard]] std::unique_ptr<EscolhendoArquivo> EscolherArquivo(std::function<std::string()> caminho, int* pedidos = nullptr);

// Pictures for the forms' "Imagem...": files in a folder of the test's own (gone with the
// value), every file dialog answered with `escolhido` (cancelled while it is empty) and
// counted in `pedidos`.
class ImagensEscolhidas {
public:
    ImagensEscolhidas();
    ~ImagensEscolhidas();
    // `bytes` written as the file `nome`; its path.
    std::string gravar(const std::string& nome, const std::vector<std::uint8_t>& bytes);
    // `im` as a PNG, or where `nome` ends in ".pdf" as a PDF's second page after a blank one.
    std::string gravar(const std::string& nome, const leitura_imagem::ImagemCinza& im);

    std::string escolhido;
    int pedidos = 0;

private:
    std::filesystem::path pasta_;
    std::unique_ptr<EscolhendoArquivo> escolha_;
};

// A PNG of 360x360 white pixels holding the QR code of `texto`, 4 pixels a module.
std::string PngDoQr(const std::string& texto);
// The pictures "Imagem..." is tried on: the QR code of the Pix code `pix`, the bar code of
// BoletoBancarioBarras, and both in one picture.
struct CodigosDesenhados {
    leitura_imagem::ImagemCinza qr, barras, duas;
};
CodigosDesenhados DesenharCodigos(const std::string& pix);

}  // namespace fintaro::testing
