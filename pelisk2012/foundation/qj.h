#pragma once
// QJ: the library's public utility class. It holds no state; every member works on its
// arguments. Late-bound callers reach it through its dispatch table, which lists the whole
// interface with its DISPIDs; the members that work on files, processes, windows and
// message boxes are listed there but not yet built (calling them fails with error 438).

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/datetime.h"
#include "platform/com/dispatch.h"
#include "platform/com/object.h"

namespace pelisk {

class QJ : public com::Object {
public:
    static const com::Guid clsid;  // {0B15728C-FA52-482F-A30F-B4EE22C79E40}
    static const com::Guid iid;    // {9C3936A5-15D9-4A06-B02E-C6CA897017AC}

    const com::DispatchTable* dispatch_table() const override;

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
};

}  // namespace pelisk
