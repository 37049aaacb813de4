#pragma once
// Pix codes made in the tests from the layout's rules (fields of id, length and value, closed by
// the CRC), for the tests of the forms, the import and the picture reader.

#include <cstdio>
#include <string>

#include "fintaro/pix/brcode.h"

namespace fintaro::testing {

inline std::string CampoPix(const std::string& id, const std::string& valor) {
    char n[8];
    std::snprintf(n, sizeof n, "%02zu", valor.size());
    return id + n + valor;
}

inline std::string ComCrcPix(std::string corpo) {
    corpo += "6304";
    char h[8];
    std::snprintf(h, sizeof h, "%04X", static_cast<unsigned>(pix::crc16_ccitt(corpo)));
    return corpo + h;
}

// `conta` the fields of 26 after its GUI (01 key or 25 address); `valor` empty for none.
inline std::string CodigoPix(const std::string& conta, const std::string& nome, const std::string& valor,
                             const std::string& txid, const std::string& pais = "BR") {
    std::string c = CampoPix("00", "01") + CampoPix("26", CampoPix("00", "br.gov.bcb.pix") + conta) +
                    CampoPix("52", "0000") + CampoPix("53", "986");
    if (!valor.empty()) c += CampoPix("54", valor);
    c += CampoPix("58", pais) + CampoPix("59", nome) + CampoPix("60", "BRASILIA");
    if (!txid.empty()) c += CampoPix("62", CampoPix("05", txid));
    return ComCrcPix(c);
}

inline std::string PixEstatico(const std::string& chave, const std::string& nome, const std::string& valor,
                               const std::string& txid = "***") {
    return CodigoPix(CampoPix("01", chave), nome, valor, txid);
}

}  // namespace fintaro::testing
