/*
 * Writes a book as the text of an OFX 1.02 file, built whole in memory. EmOfx puts down the header
 * and the sign-on answer, then runs one lambda twice over the accounts, first for bank accounts
 * and then for cards, as each kind has its own message set. Values taken from the book pass
 * through tag, which escapes them. Split rows go out as one transaction with the row's full
 * amount.
 */
#include <cstdio>
#include <string>

#include "fintaro/entries/lancamentos.h"
#include "fintaro/exportacao/formatos.h"
#include "fintaro/extrato/leitura.h"

namespace fintaro::exportacao {

namespace {

std::string escapado(std::string_view s) {
    std::string t;
    for (char c : s) {
        // Each character is looked at once, so the ampersand of an entity just written is not
        // escaped again. A CR LF pair becomes two spaces.
        if (c == '&') t += "&amp;";
        else if (c == '<') t += "&lt;";
        else if (c == '>') t += "&gt;";
        else if (c == '\r' || c == '\n') t += ' ';
        else t += c;
    }
    return t;
}

// "20261105": the reader's form without its dashes.
std::string data(vb::Date d) {
    std::string s = extrato::detalhe::texto_data(d);
    std::erase(s, '-');
    return s;
}

// "-1234.50": a decimal point and no grouping, as the statement readers write it.
std::string valor(vb::Currency c) { return extrato::detalhe::texto_valor(c); }

// The value must come in raw, since it is escaped here; blocks that hold other elements are
// therefore joined by hand.
std::string tag(const char* nome, std::string_view v) {
    return std::string("<") + nome + ">" + escapado(v) + "</" + nome + ">\n";
}

}  // namespace

std::string EmOfx(const Livro& livro, vb::Date hoje) {
    std::string s =
        "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\nSECURITY:NONE\nENCODING:UTF-8\nCHARSET:NONE\n"
        "COMPRESSION:NONE\nOLDFILEUID:NONE\nNEWFILEUID:NONE\n\n<OFX>\n<SIGNONMSGSRSV1>\n<SONRS>\n"
        "<STATUS>\n<CODE>0</CODE>\n<SEVERITY>INFO</SEVERITY>\n</STATUS>\n" +
        tag("DTSERVER", data(hoje)) + "<LANGUAGE>POR</LANGUAGE>\n</SONRS>\n</SIGNONMSGSRSV1>\n";
    auto extratos = [&](bool cartao) {
        std::string m;
        // Starts again at each call, so the bank statements and the card statements are both
        // numbered from 1.
        int n = 0;
        for (const Conta& c : livro.contas) {
            if (c.cartao != cartao) continue;
            // The account's own number when registered, else its key: each statement names
            // its account apart from the others.
            const std::string id = c.numero.empty() ? "FINTARO-" + std::to_string(c.codigo) : c.numero;
            m += cartao ? "<CCSTMTTRNRS>\n" : "<STMTTRNRS>\n";
            m += tag("TRNUID", std::to_string(++n)) +
                 "<STATUS>\n<CODE>0</CODE>\n<SEVERITY>INFO</SEVERITY>\n</STATUS>\n";
            m += cartao ? "<CCSTMTRS>\n" : "<STMTRS>\n";
            m += "<CURDEF>BRL</CURDEF>\n";
            if (cartao) {
                m += "<CCACCTFROM>\n" + tag("ACCTID", id) + "</CCACCTFROM>\n";
            } else {
                // An account with no registered bank gets "0", so the element is never empty.
                m += "<BANKACCTFROM>\n" + tag("BANKID", c.banco.empty() ? "0" : c.banco);
                if (!c.agencia.empty()) m += tag("BRANCHID", c.agencia);
                m += tag("ACCTID", id) + "<ACCTTYPE>CHECKING</ACCTTYPE>\n</BANKACCTFROM>\n";
            }
            m += "<BANKTRANLIST>\n" + tag("DTSTART", data(livro.inicio)) + tag("DTEND", data(livro.fim));
            for (const Linha* l : livro.da_conta(c.codigo)) {
                // A statement holds what went through the account; an open bill has not.
                if (!l->concluido) continue;
                // Signed as this account sees it: a transfer of 300.00 is -300.00 in the origin's
                // statement and 300.00 in the destination's.
                const vb::Currency v = l->na_conta(c.codigo);
                m += "<STMTTRN>\n";
                // A transfer is XFER in both directions, its sign telling which; elsewhere an
                // amount of zero counts as CREDIT.
                m += tag("TRNTYPE", l->transferencia() ? "XFER" : v.scaled < 0 ? "DEBIT" : "CREDIT");
                m += tag("DTPOSTED", data(l->data)) + tag("TRNAMT", valor(v)) +
                     tag("FITID", std::to_string(l->parcela));
                if (!l->documento.empty()) m += tag("CHECKNUM", l->documento);
                // The contact is written only when there is no description.
                m += tag("NAME", l->historico.empty() ? l->contato : l->historico);
                m += "</STMTTRN>\n";
            }
            m += "</BANKTRANLIST>\n";
            m += cartao ? "</CCSTMTRS>\n</CCSTMTTRNRS>\n" : "</STMTRS>\n</STMTTRNRS>\n";
        }
        return m;
    };
    const std::string banco = extratos(false), cartoes = extratos(true);
    // A message set with no account is left out altogether, wrapper included.
    if (!banco.empty()) s += "<BANKMSGSRSV1>\n" + banco + "</BANKMSGSRSV1>\n";
    if (!cartoes.empty()) s += "<CREDITCARDMSGSRSV1>\n" + cartoes + "</CREDITCARDMSGSRSV1>\n";
    return s + "</OFX>\n";
}

}  // namespace fintaro::exportacao
