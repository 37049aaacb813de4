#include "fintaro/importacao/conta.h"

#include <cctype>
#include <cstdio>
#include <string_view>

#include "fintaro/importacao/apoio.h"

namespace fintaro::importacao {

using namespace detalhe;

namespace {

// An account or card named by an identifier of the bank's (a digital bank writes a UUID) rather
// than a number: letters besides a mask's or a check digit's "X", and too long for a check digit.
// Its digits mean nothing apart: the identifier is compared whole (letters, digits, their case and
// the separators aside).
bool identificador(std::string_view s) {
    int alfanumericos = 0;
    bool letra = false;
    for (unsigned char ch : s) {
        if (std::isalnum(ch)) ++alfanumericos;
        if (std::isalpha(ch) && ch != 'x' && ch != 'X') letra = true;
    }
    return letra && alfanumericos >= 12;
}

std::string alfanumericos(std::string_view s) {
    std::string out;
    for (unsigned char ch : s)
        if (std::isalnum(ch)) out += static_cast<char>(std::tolower(ch));
    return out;
}

}  // namespace

std::int32_t propor_conta(ado::Connection& c, const extrato::Extrato& e) {
    const std::string conta = digitos(e.conta), banco = digitos(e.banco), agencia = digitos(e.agencia);
    const bool por_identificador = identificador(e.conta);
    if (conta.empty() && !por_identificador) return 0;
    // Equal, or one of them with its check digit and the other without.
    auto parecidos = [](const std::string& a, const std::string& b) {
        if (a == b) return 2;
        if ((a.size() == b.size() + 1 && a.starts_with(b)) || (b.size() == a.size() + 1 && b.starts_with(a))) return 1;
        return 0;
    };
    Sql sql{c};
    auto rs = sql("SELECT C_CODCTA, IFNULL(C_CODBAN, 0), C_AGENCIA, C_CONTA_CARTAO FROM tbl_contas WHERE C_INATIVO = 0 "
                  "ORDER BY C_CODCTA");
    std::int32_t melhor = 0;
    int pontos_melhor = 0, empatados = 0;
    for (; !rs->EOF_(); rs->MoveNext()) {
        const std::string numero = rs->Fields(3).Value().to_string();
        const std::string cc = digitos(numero);
        const std::string ag = digitos(rs->Fields(2).Value().to_string());
        const std::int64_t ban = i64(rs->Fields(1).Value());
        int pontos = 0;
        if (por_identificador || identificador(numero)) {
            // An identifier is its account's whole or none's; a number is never one.
            if (!por_identificador || !identificador(numero) || alfanumericos(numero) != alfanumericos(e.conta)) continue;
            pontos = 4;
        } else if (cc.empty()) {
            continue;
        } else if (e.cartao) {
            // Card numbers come whole, masked or as their last four digits.
            if (cc.size() >= 4 && conta.size() >= 4 && cc.substr(cc.size() - 4) == conta.substr(conta.size() - 4))
                pontos = cc == conta ? 4 : 2;
        } else {
            pontos = 2 * parecidos(conta, cc);
            // The account written after its agency (with or without the agency's check digit).
            for (std::string a : {ag, ag.size() > 1 ? ag.substr(0, ag.size() - 1) : std::string()})
                if (!pontos && !a.empty() && conta.size() > a.size() && conta.starts_with(a))
                    pontos = 2 * parecidos(digitos(conta.substr(a.size())), cc);
        }
        if (!pontos) continue;
        if (!banco.empty() && ban > 0) {
            if (std::to_string(ban) != banco) continue;
            pontos += 1;
        }
        if (!agencia.empty() && !ag.empty()) {
            if (!parecidos(agencia, ag)) continue;
            pontos += 1;
        }
        if (pontos > pontos_melhor) {
            melhor = static_cast<std::int32_t>(i64(rs->Fields(0).Value()));
            pontos_melhor = pontos;
            empatados = 1;
        } else if (pontos == pontos_melhor) {
            ++empatados;
        }
    }
    return empatados == 1 ? melhor : 0;
}

std::string layout_de(const extrato::Extrato& e, const std::string& formato) {
    std::string k = formato + "|" + (e.cartao ? "C" : "A") + "|" + digitos(e.banco) + "|" + digitos(e.agencia) + "|" +
                    ajustar(e.conta, 100);
    if (k.size() <= 255) return k;
    // The column holds 255 bytes: a longer layout (a long mapping) keeps its start and a digest of the whole.
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : k) h = (h ^ c) * 1099511628211ull;
    char b[24];
    std::snprintf(b, sizeof b, "~%016llx", static_cast<unsigned long long>(h));
    return k.substr(0, 255 - 17) + b;
}

std::int32_t conta_lembrada(ado::Connection& c, const std::string& layout) {
    Sql sql{c};
    auto rs = sql("SELECT l.C_CODCTA FROM tbl_importacao_contas l JOIN tbl_contas c ON c.C_CODCTA = l.C_CODCTA WHERE "
                  "l.C_LAYOUT = ? AND c.C_INATIVO = 0",
                  {bytes(layout)});
    return rs->EOF_() ? 0 : static_cast<std::int32_t>(i64(rs->Fields(0).Value()));
}

void lembrar_conta(ado::Connection& c, const std::string& layout, std::int32_t conta) {
    Sql sql{c};
    sql("INSERT INTO tbl_importacao_contas (C_LAYOUT, C_CODCTA) VALUES (?, ?) ON DUPLICATE KEY UPDATE C_CODCTA = "
        "VALUES(C_CODCTA)",
        {bytes(layout), conta});
}

ContaDoExtrato conta_do_extrato(ado::Connection& c, const extrato::Extrato& e, const std::string& layout) {
    ContaDoExtrato out;
    const std::string numero = ajustar(e.conta, 100);
    if (!numero.empty()) {
        if (e.cartao) {
            out.descricao = "cartão " + numero;
        } else {
            std::string banco;
            if (const std::string b = digitos(e.banco); !b.empty()) {
                Sql sql{c};
                auto rs = sql("SELECT C_NOME FROM tbl_bancos WHERE C_CODBAN = ?", {static_cast<std::int32_t>(std::stol(b.substr(0, 9)))});
                banco = "banco " + ajustar(e.banco, 20) + (rs->EOF_() ? std::string() : " (" + rs->Fields(0).Value().to_string() + ")") + ", ";
            }
            out.descricao = banco + (ajustar(e.agencia, 20).empty() ? std::string() : "agência " + ajustar(e.agencia, 20) + ", ") +
                            "conta " + numero;
        }
        out.conta = propor_conta(c, e);
        out.nomeada = out.conta > 0;
    }
    if (!out.conta) {
        out.lembrada = conta_lembrada(c, layout);
        out.outra = !numero.empty();
        Sql sql{c};
        // A layout naming its account's number is that account's alone; one naming none may be
        // any account of the bank.
        out.duvida = out.lembrada > 0 && numero.empty() &&
                     !sql("SELECT 1 FROM tbl_contas a JOIN tbl_contas b ON b.C_CODBAN = a.C_CODBAN AND b.C_CODCTA <> "
                          "a.C_CODCTA WHERE a.C_CODCTA = ? AND a.C_CODBAN > 0 AND b.C_INATIVO = 0 AND EXISTS (SELECT 1 "
                          "FROM tbl_cartoes k WHERE k.C_CODCTA = a.C_CODCTA) = EXISTS (SELECT 1 FROM tbl_cartoes k "
                          "WHERE k.C_CODCTA = b.C_CODCTA) LIMIT 1",
                          {out.lembrada})
                          ->EOF_();
        if (!out.duvida) out.conta = out.lembrada;
    }
    return out;
}

}  // namespace fintaro::importacao
