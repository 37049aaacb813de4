/*
 * Runs the statements of the entry screens on the shared connection and turns the fields they
 * return into the texts and numbers shown. A caller hands its SQL and values to Executar, walks
 * the recordset and reads each column through the Campo functions, several of which find the field
 * by name and pass it to their overload. Null and Empty become a blank or zero before any
 * conversion is tried. Dates are split and written by position, so regional settings have no part
 * in them.
 */
#include "fintaro/entries/sql_lancamentos.h"

#include <cstdio>

#include "fintaro/startup/conexao.h"
#include "platform/base/convert.h"
#include "platform/base/error.h"
#include "platform/base/vbstring.h"
#include "platform/data/command.h"
#include "platform/data/connection.h"

namespace fintaro {

vb::Ref<ado::Recordset> Executar(const std::string& sql, const std::vector<vb::Variant>& valores,
                                 std::int64_t* afetadas, std::int64_t* chave_nova) {
    // Recorded before the connection is checked, so a statement that then fails is in the list
    // too.
    if (RegistroComandos) RegistroComandos->push_back({sql, valores});
    ExigirConexao("ADODB.Connection");
    vb::Ref<ado::Command> cmd(new ado::Command);
    cmd->ActiveConnection(*ConexaoDb);
    cmd->CommandText = sql;
    // Parameters match the markers by position alone, so they must be appended in the order of
    // `valores`.
    for (const vb::Variant& v : valores)
        cmd->Parameters().Append(cmd->CreateParameter({}, v.is_date() ? ado::adDBDate : ado::adEmpty, ado::adParamInput, 0, v));
    auto rs = cmd->Execute(afetadas);
    if (chave_nova) *chave_nova = static_cast<std::int64_t>(cmd->last_insert_id());
    return rs;
}

// Reads fixed positions and ignores what follows the tenth character: "29/02/2024 - Qui" gives day
// 29, month 2, year 2024.
std::optional<vb::Date> DataDeTexto(std::string_view texto) {
    if (texto.size() < 10) return std::nullopt;
    auto digitos = [&](std::size_t de, std::size_t n, int& out) {
        out = 0;
        for (std::size_t i = de; i < de + n; ++i) {
            if (texto[i] < '0' || texto[i] > '9') return false;
            out = out * 10 + (texto[i] - '0');
        }
        return true;
    };
    int dia, mes, ano;
    if (texto[2] != '/' || texto[5] != '/' || !digitos(0, 2, dia) || !digitos(3, 2, mes) || !digitos(6, 4, ano))
        return std::nullopt;
    // The month is checked before days_in_month is asked about it. "29/02/2023" is refused because
    // that February has 28 days.
    if (ano < 100 || mes < 1 || mes > 12 || dia < 1 || dia > vb::days_in_month(ano, mes)) return std::nullopt;
    return vb::Date{static_cast<double>(vb::days_from_civil(ano, mes, dia))};
}

std::string TextoDeData(vb::Date data) {
    const int dia = vb::Day(data), mes = vb::Month(data), ano = vb::Year(data);
    // The fixed template below has room for four year digits only; year 10000 needs this branch
    // and gives "01/01/10000".
    if (ano < 0 || ano > 9999) {
        char buf[24];
        std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", dia, mes, ano);
        return buf;
    }
    // Every row of a list writes its date: the digits by hand rather than through printf.
    std::string texto = "00/00/0000";
    texto[0] = static_cast<char>('0' + dia / 10), texto[1] = static_cast<char>('0' + dia % 10);
    texto[3] = static_cast<char>('0' + mes / 10), texto[4] = static_cast<char>('0' + mes % 10);
    // Fills the year from its last digit back: 2024 puts 4 at position 9, then 2, 0 and 2 down to
    // position 6. A shorter year keeps its leading zeros.
    for (int i = 9, a = ano; i >= 6; --i, a /= 10) texto[static_cast<std::size_t>(i)] = static_cast<char>('0' + a % 10);
    return texto;
}

std::string DataIso(vb::Date data) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", vb::Year(data), vb::Month(data), vb::Day(data));
    return buf;
}

namespace {
vb::Variant valor_campo(ado::Recordset& rs, std::string_view nome) { return rs.Fields(nome).Value(); }

// A value that does not convert counts as 0 instead of raising.
double numero_de(const vb::Variant& v) {
    if (v.is_null() || v.is_empty()) return 0;
    try {
        return v.to_double();
    } catch (const vb::Error&) {
        return 0;
    }
}
}  // namespace

std::string CampoTexto(const ado::Field& campo) {
    vb::Variant v = campo.Value();
    if (v.is_null() || v.is_empty()) return {};
    if (v.is_string()) return v.to_string();
    return vb::CStr(v);
}
std::string CampoTexto(ado::Recordset& rs, std::string_view nome) { return CampoTexto(rs.Fields(nome)); }

double CampoNumero(ado::Recordset& rs, std::string_view nome) { return numero_de(valor_campo(rs, nome)); }

std::string CampoValor(const ado::Field& campo) {
    vb::Variant v = campo.Value();
    if (v.is_null() || v.is_empty()) return "0";
    return vb::CStr(v);
}
std::string CampoValor(ado::Recordset& rs, std::string_view nome) { return CampoValor(rs.Fields(nome)); }

std::int32_t CampoInteiro(const ado::Field& campo) {
    double d = numero_de(campo.Value());
    // Checked before the cast, as casting a double outside the range is undefined in C++.
    // 3000000000 gives 0, while 2.9 is cut to 2.
    if (d > 2147483647.0 || d < -2147483648.0) return 0;
    return static_cast<std::int32_t>(d);
}
std::int32_t CampoInteiro(ado::Recordset& rs, std::string_view nome) { return CampoInteiro(rs.Fields(nome)); }

std::string CampoData(const ado::Field& campo) {
    vb::Variant v = campo.Value();
    if (v.is_null() || v.is_empty()) return {};
    if (v.is_date()) return TextoDeData(v.to_date());
    // "2024-05-20 10:00:00" becomes "20/05/2024", its time dropped; a text of another shape is
    // returned as it came.
    std::string s = v.to_string();
    // "yyyy-mm-dd" as some drivers give it.
    if (s.size() >= 10 && s[4] == '-' && s[7] == '-') return s.substr(8, 2) + "/" + s.substr(5, 2) + "/" + s.substr(0, 4);
    return s;
}
std::string CampoData(ado::Recordset& rs, std::string_view nome) { return CampoData(rs.Fields(nome)); }

// Unlike CampoNumero, nothing is caught here: a conversion error reaches the caller.
vb::Currency CampoMoeda(ado::Recordset& rs, std::string_view nome) {
    vb::Variant v = valor_campo(rs, nome);
    if (v.is_null() || v.is_empty()) return {};
    return v.to_currency();
}

std::string TextoDeValor(vb::Currency valor) { return vb::currency_to_text(valor); }

vb::Currency ValorDeTexto(const std::string& texto) {
    // A cell of blanks alone also counts as empty, since CCur raises on a text with no number.
    if (vb::Trim(texto).empty()) return {};
    return vb::CCur(vb::Variant(texto));
}

}  // namespace fintaro
