#pragma once
// The program-wide session state, the program's entry and its command line, and the shared
// helpers of the module modGlobal.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/base/variant.h"

namespace pelisk {
class QJ;
}
namespace vb {
class Control;
class Form;
}

namespace fintaro {

// ---- session state (zero values until something sets them) ----------------------------------
inline std::int32_t CodigoUsuario = 0;
inline std::string NomeUsuario;
inline bool PermitirCadastrarUsuarios = false;
inline bool FinalizarAplicativo = false;
// Not empty: an ending is under way (forms close without asking, errors are ignored).
inline std::string FinalizarSemPerguntar;
inline bool Reiniciando = false;
// The user may set every option of the program's own data (the backup offer on exit, the
// update script): the user who owns the program folder, or root (DonoDaPastaPrograma).
inline bool AdministradorWindows = false;
inline std::string ArquivoCapturaTela;

// The main window's refresh (InicializarFuncoes: status line, balances, entries, chart),
// set by the main window; the account and user registers and the settings screen call it
// after a change. Empty while no main window is part of the program.
inline std::function<void()> InicializarFuncoesPrincipal;

inline constexpr const char* NomeProduto = "Fintaro";
inline constexpr const char* NomeUsuarioPadrao = "ADMINISTRADOR DO SISTEMA";

// The library's utility object, made at first use and kept for the whole run.
pelisk::QJ& Qj();

// The program's version as "1.0.16" and as the digits "1016" (revision in two digits).
std::string VersaoPrograma();
std::string VersaoTexto();
// Names the program in the runtime: its title and the version it was built as.
void IdentificarPrograma();

// The program folder when FINTARO_HOME is not set: "fintaro" in the user's data folder
// ($XDG_DATA_HOME when it is an absolute path, else ~/.local/share), as scripts/run.sh and
// the README have it.
std::string PastaProgramaPadrao();
// Sets FINTARO_HOME to that folder when it is not set: the program and its set-up, however
// they are started, find the same folder (App.Path).
void FixarPastaPrograma();

// ---- command line ------------------------------------------------------------------------------
enum class Estrada { Restaurar, Configurar, Normal };
// The road the whole argument text takes: "/restore" (any case) or ".ict" anywhere restores,
// "/config" (any case) writes my.ini, anything else is the normal start.
Estrada EstradaDoArgumento(std::string_view argumentos);
// The program was started for a restore (the current Command$).
bool IniciadoParaRestaurar();

// Writes the server's entries of `Servidor/my.ini` under the program folder, keeping every
// other line. Entries the server no longer knows carry the "loose-" prefix; the character
// set is utf8mb4; the buffer pool is sized from the machine; the server takes no TCP. False when a write was refused (the others are still made).
bool EscreverMyIni(const std::string& pasta_programa);

// Whether this user owns the program folder (root counts as its owner).
bool DonoDaPastaPrograma();

// Main: the program's start (the three roads). Returns without a form shown when the program
// is to end.
void Main();

// ---- helpers -------------------------------------------------------------------------------------
std::int32_t TotalUsuarios();
std::int32_t TotalContas();
// Empty text for Null (and Empty); otherwise the value as text in the regional format.
std::string NuloParaVazio(const vb::Variant& valor);
// Every "&" doubled, so a caption or list shows it.
std::string DuplicarEComercial(std::string_view texto);

// Focus to the control when it is visible and enabled; nothing (and no error) otherwise.
void DefinirFoco(vb::Control& controle);
// Enter moves to the next input field and Esc to the previous one (tab order); the key code
// becomes 0 when used.
void EnterComoTab(vb::Form& formulario, std::int16_t& KeyCode);
// A question window's keys: Enter answers with its first button (0), Esc with its second (1);
// the key code becomes 0 when used. A key with Shift, Ctrl or Alt is left to the window.
void TeclaDaPergunta(std::int16_t& KeyCode, std::int16_t Shift, const std::function<void(int)>& responder);
// Unloads every loaded form but those named as `manter`; shows the splash again when asked
// and it is not loaded. False when a form stayed (its QueryUnload kept it: unsaved input the
// user chose to keep, a search still running).
bool FecharFormularios(vb::Form* manter, bool mostrar_splash);

}  // namespace fintaro
