#pragma once
// QJ_REGISTRY: the registry by path ("HKCU\Software\Acme" or with the long root word):
// keys, string, DWORD and binary values, the hexadecimal and character forms of binary
// data, a file-type association in one call, and REGEDIT4 export and import. Members report
// failure by their results (0, False, -1, the caller's default).
//
// The character form of binary data holds one character per byte: the Windows-1252
// character of that code (the unassigned codes as the control characters of their numbers),
// so that every byte value goes and comes back unchanged.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/variant.h"
#include "platform/com/dispatch.h"
#include "platform/com/object.h"
#include "platform/system/registry.h"

namespace pelisk {

class QJ_REGISTRY : public com::Object {
public:
    const com::DispatchTable* dispatch_table() const override;

    bool CreateKeyIfDoesntExists() const { return create_missing_; }
    void CreateKeyIfDoesntExists(bool value) { create_missing_ = value; }

    // Non-zero on success (the number of the key handle used, already closed), 0 on failure.
    std::int32_t CreateKey(std::string_view Caminho);
    // Deletes a key without subkeys; 0 when it could not be deleted.
    std::int32_t KillKey(std::string_view Caminho);
    bool KeyExists(std::string_view Caminho);
    // The subkeys' names into `Chaves`; their number, or -1 for a key that cannot be opened.
    std::int32_t EnumKeys(std::string_view Caminho, std::vector<std::string>& Chaves);
    bool HaveSubkey(std::string_view Caminho);

    // "@" names the key's default value.
    std::int32_t WriteString(std::string_view Caminho, std::string_view Nome, std::string_view Valor);
    // The value as written (blanks in front removed, cut at a NUL character); `Padrao` when
    // it is missing, empty or cannot be read. The default `Padrao` is one NUL character.
    std::string ReadString(std::string_view Caminho, std::string_view Nome,
                           const std::string& Padrao = std::string(1, '\0'));
    std::int32_t WriteDWORD(std::string_view Caminho, std::string_view Nome, std::int32_t Valor);
    std::int32_t ReadDWORD(std::string_view Caminho, std::string_view Nome, std::int32_t Padrao = -1);
    // `Valor` in the hexadecimal text form; a text that is not hexadecimal raises error 13.
    std::int32_t WriteBinary(std::string_view Caminho, std::string_view Nome, std::string Valor);
    std::string ReadBinary(std::string_view Caminho, std::string_view Nome, const std::string& Padrao = {});
    // Deletes the value; 0 when it could not be deleted.
    std::int32_t KillValue(std::string_view Caminho, std::string_view Nome);
    bool ValueExists(std::string_view Caminho, std::string_view Nome);
    // The values (of type `Tipo`, or all with -1): names, and strings, DWORDs and binaries in
    // the hexadecimal form (other types Empty). Their number, or -1 for a key that cannot be
    // opened (the arrays then stay as they were).
    std::int32_t EnumValues(std::string_view Caminho, std::vector<std::string>& Nome, std::vector<vb::Variant>& Valor,
                            std::int32_t Tipo = -1);

    // REGEDIT4 files (UTF-8 written, Windows-1252 also read). `Output`, when given, must be
    // the runtime's TextBox: it shows each key as it is written; any other object fails.
    bool ExportToReg(std::string_view Caminho, std::string_view Arquivo, bool SubChaves = true,
                     com::Object* Output = nullptr);
    bool ImportFromReg(std::string_view Arquivo);

    // Hexadecimal text form to character form; the caller's text loses its blanks.
    std::string StrToBin(std::string& Valor);
    // Character form to the hexadecimal text form, each byte preceded by a blank.
    std::string BinToStr(const std::string& Valor);
    bool isBinValid(std::string_view Valor);

    // A file-type association: the default values of HKCR\.<ext>, HKCR\<ext>file,
    // …\shell\<Menu> and …\shell\<Menu>\command (and …\DefaultIcon), and the desktop's
    // entry for the type (a .desktop file with its MimeType). The extension is lower-cased in
    // the caller's variable. Non-zero when everything was written.
    std::int32_t addShell(std::string& Extensao, std::string_view Descricao, std::string_view Menu,
                          std::string_view Texto, std::string_view Comando, std::string_view Icone = {});

private:
    struct Split {
        win::HKEY root;
        std::string sub;
    };
    static Split SplitRootKey(std::string_view path);
    bool ExportKey(std::string path, std::string& text, bool SubChaves, com::Object* Output);
    std::int32_t write_value(std::string_view Caminho, std::string_view Nome, win::DWORD type, const std::string& data);

    bool create_missing_ = true;
};

}  // namespace pelisk
