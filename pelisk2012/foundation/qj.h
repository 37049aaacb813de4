#pragma once
// QJ: the library's public utility class. It holds no state; every member works on its
// arguments. Late-bound callers reach it through its dispatch table, which lists the whole
// interface with its DISPIDs. The message boxes are forms of pelisk2012/dialogs, a module
// above this one, which registers them (register_message_box).
//
// Paths: "\" reads as "/", and a path that begins with a drive letter names nothing (the
// member answers as for a missing file: False, 0 or an empty text). A bare INI file name,
// and the Windows folder, are the program folder; the temporary folder is the private
// per-user one.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "pelisk2012/foundation/msgbox_args.h"
#include "platform/base/datetime.h"
#include "platform/user/user.h"
#include "platform/com/dispatch.h"
#include "platform/com/object.h"

namespace pelisk {

// The box behind QJ.USMsgBox (markup false) and QJ.USMsgBoxEx (true): it shows the prompt
// with the arguments, may write the title back, and returns the answer.
using MessageBoxForm = std::function<std::int32_t(std::string_view prompt, USMsgBoxArgs& args, bool markup)>;
// Registers the themed box (pelisk2012/dialogs/qj_msgbox.h does); registering again replaces
// it, an empty one takes it off. Until one is registered the runtime's plain box answers,
// with the prompt, the buttons and the title.
void register_message_box(MessageBoxForm form);

class QJ : public com::Object {
public:
    static const com::Guid clsid;  // {0B15728C-FA52-482F-A30F-B4EE22C79E40}
    static const com::Guid iid;    // {9C3936A5-15D9-4A06-B02E-C6CA897017AC}

    const com::DispatchTable* dispatch_table() const override;

    // The themed message boxes: the prompt as plain text (USMsgBox) or with mark-up when it
    // holds "<" (USMsgBoxEx). Each call shows a box of its own, modal, and returns the answer
    // (IDOK ... IDNO), 0 when the box closed without a button; nothing is raised.
    std::int32_t USMsgBox(std::string_view Prompt, USMsgBoxArgs& Args) const;
    std::int32_t USMsgBox(std::string_view Prompt, USMsgBoxArgs&& Args = {}) const { return USMsgBox(Prompt, Args); }
    std::int32_t USMsgBoxEx(std::string_view Prompt, USMsgBoxArgs& Args) const;
    std::int32_t USMsgBoxEx(std::string_view Prompt, USMsgBoxArgs&& Args = {}) const {
        return USMsgBoxEx(Prompt, Args);
    }

    // Validation.
    bool QJ_ValidarURL(std::string_view Url) const;
    bool QJ_ValidarData(std::string_view Texto, std::int32_t Formato) const;
    bool QJ_ValidarHora(std::string_view Texto, std::string_view Delimitador = ":") const;
    bool QJ_ValidarCPFCNPJ(std::string_view Texto) const;
    bool QJ_ValidarNomeArquivo(std::string_view Texto) const;

    // Dates and times.
    std::string QJ_FormatarData(std::string_view Texto, std::string_view Formato) const;
    std::string QJ_FormatarDataEx(std::string_view Texto, std::string_view Formato = "DD/MM/YYYY") const;
    std::string QJ_DataHoraAtual() const;
    std::string QJ_NomeDia(vb::Date DataInformada, bool Abreviado = false) const;
    bool QJ_AnoBissexto(std::int16_t Ano) const;
    std::int32_t QJ_QuantidadeDiasNoMes(std::int16_t Mes, std::int16_t Ano = 0) const;

    // Text.
    std::string QJ_RemoverAcentos(std::string_view Texto) const;
    std::string QJ_RetornarNumeros(std::string_view Texto) const;
    std::string QJ_PegaConteudoTexto(std::string_view Texto, std::string_view TextoIN,
                                     std::string_view TextoOUT) const;

    // Numbers.
    std::int32_t QJ_NumeroAleatorio() const;
    std::string QJ_GerarNumeroAleatorio(std::string_view Delimitador = ".", std::int16_t Casas = 4,
                                        std::int16_t FormatoCasas = 99) const;
    std::string QJ_FormatarBytes(double Valor) const;

    // Cipher, checksums and system messages.
    std::string QJ_Criptografar(std::string_view Texto, std::string_view Chave = {}) const;
    std::string QJ_Decriptografar(std::string_view Texto, std::string_view Chave = {}) const;
    std::string QJ_CRC32(std::string_view Texto) const;
    std::string QJ_MD5(std::string_view Texto) const;
    std::string QJ_TraduzirDescricaoErro(std::int32_t NumeroErro) const;

    // Windows and the shell.
    void QJ_FormularioSempreVisivel(win::HWND hWnd, bool& SempreVisivel) const;
    void QJ_FormularioPiscar(win::HWND hWnd, bool& Piscar) const;
    void QJ_FormularioNaBarraTarefas(win::HWND hWnd) const;
    // Opened by the desktop's program for them (xdg-open, the text given as one argument).
    bool QJ_AbrirUrl(std::string_view Url) const;
    bool QJ_AbrirArquivo(std::string_view Arquivo) const;
    void QJ_AbrirPasta(std::string_view Caminho) const;
    void QJ_IniciarCommonControls() const {}
    // The folder picker, owned by the form `Formulario` (none when null; error 13 for an
    // object that is not a form); it opens on `DiretorioInicial` and offers a new folder when
    // `CriarPasta`. The chosen path, or an empty text when cancelled, in a variant.
    vb::Variant QJ_SelecionarPasta(com::Object* Formulario = nullptr, std::string_view Titulo = {},
                                   std::string_view DiretorioInicial = {}, bool CriarPasta = true) const;

    // Files, folders and drives.
    std::string QJ_ArquivoExtensao(std::string_view Arquivo) const;
    std::string QJ_ArquivoCaminho(std::string_view Arquivo) const;
    // Wildcards ("*", "?") only in the last part of the name; a folder is not a file.
    bool QJ_ArquivoExiste(std::string_view CaminhoArquivo, bool SomenteDiretorio = false) const;
    bool QJ_DiretorioExiste(std::string_view Caminho) const;
    // True when the path is the root of a mounted file system.
    bool QJ_DriveExiste(std::string_view Drive) const;
    // One level: the parent folder must exist.
    bool QJ_CriarDiretorio(std::string_view Caminho) const;
    // Deletes the file, or with wildcards every matching plain file of that one folder
    // (never a folder, never below it). True when none is left.
    bool QJ_ApagarArquivo(std::string_view Arquivo) const;
    bool QJ_CompararArquivos(std::string_view Arquivo1, std::string_view Arquivo2) const;
    double QJ_DiscoEspacoLivre(std::string_view strDrive) const;
    // The CRC-32 of the file as eight upper-case hexadecimal digits; empty when zlib's crc32
    // is not there or the file cannot be read.
    std::string QJ_ArquivoC32(std::string_view Arquivo) const;
    std::string QJ_DiretorioWindows() const;
    std::string QJ_DiretorioTemporario() const;
    std::string QJ_DiretorioUsuario() const;

    // INI files (values cut at 254 characters, as read).
    std::string QJ_INILer(std::string_view Arquivo, std::string_view NomeAplicacao, std::string_view Chave) const;
    void QJ_INIGravar(std::string_view Arquivo, std::string_view NomeAplicacao, std::string_view Chave,
                      std::string_view Valor) const;

    // Processes and system: this user's own processes, the executable's exact name (a
    // given ".exe" is ignored).
    bool QJ_AplicativoSendoExecutado(std::string_view NomeProcesso) const;
    void QJ_FinalizarProcesso(std::string_view NomeProcesso) const;
    bool QJ_Windos64Bits() const { return false; }
    bool QJ_WindowsAdministrador() const;
    std::string QJ_SerialHD() const;
    bool QJ_InternetOnline() const;
};

}  // namespace pelisk
