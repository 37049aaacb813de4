#!/usr/bin/env python3
"""Writes the synthetic statements the readers' corpus test reads: a year of five banks' OFX
and CSV (and three smaller files of other banks), each with the traits its bank's files show,
beside what the readers must read from each (NAME.esperado, as `fintaro-extrato ler` prints
it) and, for the CSV no bank's header names, the user's column mapping (NAME.mapeamento).

Every account starts the year at zero, so the balance a file gives is the sum of its lines.
The people, firms and numbers are made up. Run it again after changing it:

    python3 fintaro/extrato/testdata/gera_corpus.py
"""

import datetime
import os
import random
import uuid

AQUI = os.path.dirname(os.path.abspath(__file__))
ANO = 2025

PESSOAS = ["JOSÉ CONCEIÇÃO", "MARIA ANTÔNIA LEÃO", "JOÃO BAPTISTA ÁVILA", "ANA LÚCIA MÜLLER",
           "CÁSSIO ESPÍNDOLA", "BEATRIZ GONÇALVES", "OTÁVIO ÍCARO", "LUÍSA DA CÂMARA"]
COISAS = ["Padaria São João", "Supermercado Pão de Açúcar", "Farmácia Saúde", "Posto Avião",
          "Açougue Boi Bom", "Livraria Ciência", "Restaurante Sabor & Arte", "Cobrança Cartão"]


def data_iso(d):
    return d.strftime("%Y-%m-%d")


def valor_txt(c):
    """The amount as the tool prints it: "-1234.50"."""
    s = "-" if c < 0 else ""
    c = abs(c)
    return "%s%d.%02d" % (s, c // 100, c % 100)


def br(c, sinal=True):
    """"1.234,56" (with "-" in front when negative and `sinal`)."""
    s = "-" if c < 0 and sinal else ""
    c = abs(c)
    inteiro = "{:,}".format(c // 100).replace(",", ".")
    return "%s%s,%02d" % (s, inteiro, c % 100)


def limpo(s):
    return " ".join(s.split())


def juntar(a, b):
    a, b = limpo(a), limpo(b)
    if not a:
        return b
    if not b or a == b:
        return a
    return a + " - " + b


def chave(linha):
    if linha.get("fitid"):
        return "F" + linha["fitid"].strip() + "|" + valor_txt(linha["valor"])
    return "D" + data_iso(linha["data"]) + "|" + valor_txt(linha["valor"]) + "|" + linha["descricao"]


def esperado(extratos):
    """What the reader must give: every line once, keys numbered among equal ones of an account."""
    out = []
    vistos = {}
    for e in extratos:
        contagem = vistos.setdefault(e.get("conta", ""), {})
        for l in e["linhas"]:
            k = chave(l)
            contagem[k] = contagem.get(k, 0) + 1
            out.append("%s\t%s\t%s#%d\t%s\n" % (data_iso(l["data"]), valor_txt(l["valor"]), k, contagem[k],
                                                 l["descricao"]))
        if e.get("saldo") is not None:
            out.append("saldo\t%s\t%s\n" % (data_iso(e["data_saldo"]), valor_txt(e["saldo"])))
    return "".join(out)


def ano_de_lancamentos(rng, por_mes, centavos_grandes=False, cartao=False):
    """A year of lines in date order: a salary each month, then purchases, bills and Pix."""
    linhas = []
    for mes in range(1, 13):
        dias = sorted(rng.randint(1, 28) for _ in range(por_mes))
        if not cartao:
            linhas.append({"data": datetime.date(ANO, mes, 5), "valor": 650000 + rng.randint(0, 99),
                           "descricao": "Salário"})
        for dia in dias:
            tipo = rng.random()
            if cartao:
                v = -rng.randint(500, 45000)
                desc = rng.choice(COISAS)
            elif tipo < 0.3:
                v = rng.randint(1000, 150000) if rng.random() < 0.4 else -rng.randint(1000, 150000)
                desc = ("Pix recebido - " if v > 0 else "Pix enviado - ") + rng.choice(PESSOAS)
            elif tipo < 0.5:
                v = -rng.randint(5000, 60000)
                desc = "Pagamento de boleto - Energia Elétrica"
            else:
                v = -rng.randint(300, 30000)
                desc = "Compra cartão débito - " + rng.choice(COISAS)
            if centavos_grandes and rng.random() < 0.2:
                v = v * 10 + (v % 10)  # thousands, to show the grouping
            linhas.append({"data": datetime.date(ANO, mes, dia), "valor": v, "descricao": desc})
        if cartao:
            # The bill of the month paid: money into the card's account.
            total = -sum(l["valor"] for l in linhas if l["data"].month == mes)
            linhas.append({"data": datetime.date(ANO, mes, 28), "valor": total, "descricao": "Pagamento recebido"})
    linhas.sort(key=lambda l: l["data"])
    return linhas


def escreve(nome, dados, extratos, mapeamento=None):
    with open(os.path.join(AQUI, nome), "wb") as f:
        f.write(dados)
    with open(os.path.join(AQUI, nome + ".esperado"), "w", encoding="utf-8", newline="\n") as f:
        f.write(esperado(extratos))
    if mapeamento:
        with open(os.path.join(AQUI, nome + ".mapeamento"), "w", encoding="utf-8", newline="\n") as f:
            f.write(mapeamento + "\n")


CABECALHO_SGML = ["OFXHEADER:100", "DATA:OFXSGML", "VERSION:102", "SECURITY:NONE", "ENCODING:USASCII",
                  "CHARSET:1252", "COMPRESSION:NONE", "OLDFILEUID:NONE", "NEWFILEUID:NONE", ""]


def ofx_sgml(extratos, data_servidor, zona, fechar_folhas=False, branco_depois="", indent="", nome_memo=False,
             valor_ofx=None):
    """The body of an OFX 1.x file as a list of lines, from `extratos`."""
    v = valor_ofx or valor_txt

    def folha(tag, valor, nivel):
        fim = "</%s>" % tag if fechar_folhas else ""
        return indent * nivel + "<%s>%s%s%s" % (tag, valor, branco_depois, fim)

    l = ["<OFX>", indent + "<SIGNONMSGSRSV1>", indent * 2 + "<SONRS>", indent * 3 + "<STATUS>",
         folha("CODE", "0", 4), folha("SEVERITY", "INFO", 4), indent * 3 + "</STATUS>",
         folha("DTSERVER", data_servidor, 3), folha("LANGUAGE", "POR", 3), indent * 2 + "</SONRS>",
         indent + "</SIGNONMSGSRSV1>"]
    bancos = [e for e in extratos if not e.get("cartao")]
    cartoes = [e for e in extratos if e.get("cartao")]
    for grupo, msgs, trnrs, stmtrs, acct in ((bancos, "BANKMSGSRSV1", "STMTTRNRS", "STMTRS", "BANKACCTFROM"),
                                             (cartoes, "CREDITCARDMSGSRSV1", "CCSTMTTRNRS", "CCSTMTRS", "CCACCTFROM")):
        if not grupo:
            continue
        l.append(indent + "<%s>" % msgs)
        for e in grupo:
            l += [indent * 2 + "<%s>" % trnrs, folha("TRNUID", "1", 3), indent * 3 + "<STATUS>", folha("CODE", "0", 4),
                  folha("SEVERITY", "INFO", 4), indent * 3 + "</STATUS>", indent * 3 + "<%s>" % stmtrs,
                  folha("CURDEF", e.get("moeda", "BRL"), 4), indent * 4 + "<%s>" % acct]
            if not e.get("cartao"):
                l.append(folha("BANKID", e["banco"], 5))
                if e.get("agencia"):
                    l.append(folha("BRANCHID", e["agencia"], 5))
            l.append(folha("ACCTID", e["conta"], 5))
            if not e.get("cartao"):
                l.append(folha("ACCTTYPE", "CHECKING", 5))
            l += [indent * 4 + "</%s>" % acct, indent * 4 + "<BANKTRANLIST>",
                  folha("DTSTART", "%d0101" % ANO + zona_sufixo("000000", zona), 5),
                  folha("DTEND", "%d1231" % ANO + zona_sufixo("000000", zona), 5)]
            for t in e["ofx"]:
                l.append(indent * 5 + "<STMTTRN>")
                l.append(folha("TRNTYPE", t.get("tipo", "CREDIT" if t["valor"] > 0 else "DEBIT"), 6))
                l.append(folha("DTPOSTED", t["data"].strftime("%Y%m%d") + zona_sufixo(t.get("hora", "120000"), zona), 6))
                l.append(folha("TRNAMT", t.get("trnamt") or v(t["valor"]), 6))
                l.append(folha("FITID", t["fitid"], 6))
                if t.get("checknum"):
                    l.append(folha("CHECKNUM", t["checknum"], 6))
                if t.get("name"):
                    l.append(folha("NAME", t["name"], 6))
                if t.get("memo") is not None:
                    l.append(folha("MEMO", t["memo"], 6))
                l.append(indent * 5 + "</STMTTRN>")
            l.append(indent * 4 + "</BANKTRANLIST>")
            if e.get("saldo") is not None:
                l += [indent * 4 + "<LEDGERBAL>", folha("BALAMT", v(e["saldo"]), 5),
                      folha("DTASOF", e["data_saldo"].strftime("%Y%m%d") + zona_sufixo("235959", zona), 5),
                      indent * 4 + "</LEDGERBAL>"]
            l += [indent * 3 + "</%s>" % stmtrs, indent * 2 + "</%s>" % trnrs]
        l.append(indent + "</%s>" % msgs)
    l.append("</OFX>")
    return l


def zona_sufixo(hora, zona):
    return hora + zona if zona is not None else ""


def extrato_de(linhas, conta, banco="", agencia="", cartao=False, moeda="BRL", com_saldo=True):
    e = {"linhas": linhas, "conta": conta, "banco": banco, "agencia": agencia, "cartao": cartao, "moeda": moeda}
    if com_saldo:
        e["saldo"] = sum(l["valor"] for l in linhas)
        e["data_saldo"] = datetime.date(ANO, 12, 31)
    return e


def banco_do_brasil(rng):
    linhas = ano_de_lancamentos(rng, 6, centavos_grandes=True)
    for i, l in enumerate(linhas):
        l["fitid"] = "%s%03d" % (l["data"].strftime("%Y%m%d"), i)
        l["memo"] = l["descricao"]
    # Two identical STMTTRN (same date, amount, memo and FITID), and one FITID on three lines
    # with different amounts, as the bank's files have held.
    gemea = dict(linhas[10])
    linhas.insert(11, gemea)
    base = linhas[20]
    for k, extra in enumerate((-1234, -5678)):
        outra = dict(base, valor=extra, descricao="Tarifa Cobrança avulsa", memo="Tarifa Cobrança avulsa")
        linhas.insert(21 + k, outra)
    e = extrato_de(linhas, "12345-6", "001", "1234-5")
    for l in linhas:
        l["descricao"] = l["memo"]
    e["ofx"] = linhas
    # The older export: no closing tags, a blank after each value; CR ends the header lines and
    # the body mixes CR and LF; Windows-1252 bytes.
    corpo = ofx_sgml([e], "20260105120000[-3:BRT]", "[-3:BRT]", branco_depois=" ")
    texto = "\r".join(CABECALHO_SGML) + "\r"
    for i, linha in enumerate(corpo):
        texto += linha + ("\r" if i % 3 == 0 else "\n")
    escreve("bb.ofx", texto.encode("cp1252"), [e])

    # The CSV: quoted, Latin-1, balances among the lines, the sign sometimes only in its type.
    linhas = ano_de_lancamentos(rng, 6, centavos_grandes=True)
    saida = ['"Data","Lançamento","Detalhes","N° documento","Valor","Tipo Lançamento"']
    saida.append('"31/12/%d","Saldo Anterior","","","0,00",""' % (ANO - 1))
    saldo = 0
    for i, l in enumerate(linhas):
        lanc, _, det = l["descricao"].partition(" - ")
        l["descricao"] = juntar(lanc, det)
        saldo += l["valor"]
        tipo = "Entrada" if l["valor"] > 0 else "Saída"
        escrito = br(l["valor"], sinal=(i % 2 == 0))
        saida.append('"%s","%s","%s","%d","%s","%s"' % (l["data"].strftime("%d/%m/%Y"), lanc, det, 100000 + i,
                                                       escrito, tipo))
        if i + 1 == len(linhas) or linhas[i + 1]["data"] != l["data"]:
            saida.append('"%s","Saldo do dia","","","%s",""' % (l["data"].strftime("%d/%m/%Y"), br(saldo)))
    saida.append('"00/00/0000","S A L D O","","","%s",""' % br(saldo))
    e = extrato_de(linhas, "")
    e["data_saldo"] = linhas[-1]["data"]
    escreve("bb.csv", ("\r\n".join(saida) + "\r\n").encode("latin-1"), [e])


def bradesco(rng):
    linhas = ano_de_lancamentos(rng, 7)
    for i, l in enumerate(linhas):
        # FITIDs made of the line's data, with blanks and colons, about 70 characters.
        l["fitid"] = "C_NUMERO_DOCUMENTO: %07d DATA: %s VALOR: %s HIST: %04d" % (
            i + 1, l["data"].strftime("%d/%m/%Y"), br(l["valor"]), 1000 + i)
        nome, _, memo = l["descricao"].partition(" - ")
        l["name"], l["memo"] = nome, memo
        l["descricao"] = juntar(nome, memo)
    e = extrato_de(linhas, "0012345-6", "0237", "3456")
    e["ofx"] = linhas
    corpo = ofx_sgml([e], "00000000000000", "[-03:EST]", indent="\t",
                     valor_ofx=lambda c: valor_txt(c).replace(".", ","))
    escreve("bradesco.ofx", ("\r\n".join(CABECALHO_SGML + corpo) + "\r\n").encode("cp1252"), [e])

    # A spreadsheet export no header of ours names: read through the user's mapping.
    linhas = ano_de_lancamentos(rng, 7, centavos_grandes=True)
    saida = ["Extrato de: Agência: 3456 Conta: 0012345-6;;;;;", "Período: 01/01/%d a 31/12/%d;;;;;" % (ANO, ANO),
             "Data;Histórico;Docto.;Crédito (R$);Débito (R$);Saldo (R$)"]
    saldo = 0
    for i, l in enumerate(linhas):
        saldo += l["valor"]
        credito = br(l["valor"]) if l["valor"] > 0 else ""
        debito = br(l["valor"], sinal=(i % 2 == 0)) if l["valor"] < 0 else ""
        saida.append("%s;%s;%07d;%s;%s;%s" % (l["data"].strftime("%d/%m/%y"), l["descricao"], i, credito, debito,
                                             br(saldo)))
    escreve("bradesco.csv", ("\r\n".join(saida) + "\r\n").encode("cp1252"), [extrato_de(linhas, "", com_saldo=False)],
            "data=0|valor=-1|debito=4|credito=3|descricao=1|documento=2|formato=dd/mm/aa|decimal=virgula|pular=3"
            "|separador=ponto-e-virgula")


def itau(rng):
    linhas = ano_de_lancamentos(rng, 6)
    # Entries after the day of the export ("lançamentos futuros") are entries too.
    linhas.append({"data": datetime.date(ANO + 1, 1, 10), "valor": -8990, "descricao": "Boleto agendado - Escola Ávila"})
    ofx = []
    seq = {}
    saldo = 0
    for i, l in enumerate(linhas):
        n = seq[l["data"]] = seq.get(l["data"], 0) + 1
        l["fitid"] = "%s%03d" % (l["data"].strftime("%Y%m%d"), n)
        l["memo"] = l["descricao"]
        ofx.append(l)
        saldo += l["valor"]
        if i + 1 == len(linhas) or linhas[i + 1]["data"] != l["data"]:
            # The daily balances the export holds unless "apenas lançamentos" is chosen.
            ofx.append({"data": l["data"], "valor": saldo, "fitid": "%s999" % l["data"].strftime("%Y%m%d"),
                        "memo": "SALDO DO DIA", "tipo": "OTHER"})
    e = extrato_de(linhas, "12345-6", "0341", "0987")
    e["data_saldo"] = linhas[-1]["data"]
    e["ofx"] = ofx
    escreve("itau.ofx", ("\n".join(CABECALHO_SGML + ofx_sgml([e], "20260105", "[-03:EST]", fechar_folhas=True,
                                                              indent="  ")) + "\n").encode("cp1252"), [e])

    # The text export: no header, ";" between the fields.
    linhas = ano_de_lancamentos(rng, 6)
    saida = ["%s;%s;%s" % (l["data"].strftime("%d/%m/%Y"), l["descricao"], br(l["valor"])) for l in linhas]
    escreve("itau.csv", ("\n".join(saida) + "\n").encode("utf-8"), [extrato_de(linhas, "", com_saldo=False)],
            "data=0|valor=2|debito=-1|credito=-1|descricao=1|documento=-1|formato=dd/mm/aaaa|decimal=virgula|pular=0"
            "|separador=auto")


def caixa(rng):
    linhas = ano_de_lancamentos(rng, 6)
    for i, l in enumerate(linhas):
        l["fitid"] = "%06d" % (i + 1)
        l["memo"] = l["descricao"]
    e = extrato_de(linhas[: len(linhas) // 2], "00001234-5", "104", "0001")
    e["data_saldo"] = datetime.date(ANO, 6, 30)
    e["ofx"] = e["linhas"]
    # The classic 1.02 file, every leaf closed, CR LF.
    escreve("caixa.ofx", ("\r\n".join(CABECALHO_SGML + ofx_sgml([e], "20250701", "[-03:EST]", fechar_folhas=True))
                          + "\r\n").encode("cp1252"), [e])
    # The newer VERSION="202" XML file, on one single line, in UTF-8, with character references.
    segunda = linhas[len(linhas) // 2:]
    segunda[0]["memo"] = "Restaurante Sabor &amp; Arte"
    segunda[0]["descricao"] = "Restaurante Sabor & Arte"
    segunda[1]["memo"] = "Pix recebido - CAF&#201; DO &#xC1;VILA"
    segunda[1]["descricao"] = "Pix recebido - CAFÉ DO ÁVILA"
    e2 = extrato_de(segunda, "00005678-9", "104", "0001")
    e2["ofx"] = segunda
    xml = ('<?xml version="1.0" encoding="UTF-8" standalone="no"?><?OFX OFXHEADER="200" VERSION="202" '
           'SECURITY="NONE" OLDFILEUID="NONE" NEWFILEUID="NONE"?>' +
           "".join(ofx_sgml([e2], "20260101", None, fechar_folhas=True)))
    escreve("caixa_xml.ofx", xml.encode("utf-8"), [dict(e2, linhas=segunda)])

    linhas = ano_de_lancamentos(rng, 6)
    saida = ['"Data","Histórico","Documento","Valor"']
    for i, l in enumerate(linhas):
        desc = l["descricao"].replace('"', '""')
        saida.append('"%s","%s","%06d","%s"' % (data_iso(l["data"]), desc, i, valor_txt(l["valor"])))
    escreve("caixa.csv", ("\r\n".join(saida) + "\r\n").encode("cp1252"), [extrato_de(linhas, "", com_saldo=False)],
            "data=0|valor=3|debito=-1|credito=-1|descricao=1|documento=2|formato=aaaa-mm-dd|decimal=ponto|pular=1"
            "|separador=virgula")


def nubank(rng):
    def uid():
        return str(uuid.UUID(int=rng.getrandbits(128), version=4))

    conta = uid()
    linhas = ano_de_lancamentos(rng, 6)
    linhas.insert(3, {"data": linhas[3]["data"], "valor": 150000, "descricao": "Antecipação de recebíveis"})
    for l in linhas:
        l["fitid"] = uid()
        l["memo"] = l["descricao"]
    e = extrato_de(linhas, conta, "0260", "0001")
    e["ofx"] = linhas

    cartao = uid()
    compras = ano_de_lancamentos(rng, 8, cartao=True)
    for l in compras:
        l["fitid"] = uid()
        l["memo"] = l["descricao"]
        if l["valor"] > 0:
            l["tipo"] = "CREDIT"
    c = extrato_de(compras, cartao, cartao=True)
    c["ofx"] = compras

    def um_decimal(v):
        # "-500.5": the bank writes one decimal where the second is zero.
        t = valor_txt(v)
        return t[:-1] if t.endswith("0") else t

    # CHARSET:1252 in the header over UTF-8 bytes.
    corpo = ofx_sgml([e], "20260105", "[-3:GMT]", fechar_folhas=True, valor_ofx=um_decimal)
    escreve("nubank.ofx", ("\n".join(CABECALHO_SGML + corpo) + "\n").encode("utf-8"), [e])
    corpo = ofx_sgml([c], "20260105", "[-3:GMT]", fechar_folhas=True, valor_ofx=um_decimal)
    escreve("nubank_cartao.ofx", ("\n".join(CABECALHO_SGML + corpo) + "\n").encode("utf-8"), [c])

    linhas = ano_de_lancamentos(rng, 6)
    saida = ["Data,Valor,Identificador,Descrição"]
    for l in linhas:
        l["fitid"] = uid()
        desc = l["descricao"]
        if "," in desc or '"' in desc:
            desc = '"' + desc.replace('"', '""') + '"'
        saida.append("%s,%s,%s,%s" % (l["data"].strftime("%d/%m/%Y"), valor_txt(l["valor"]), l["fitid"], desc))
    escreve("nubank.csv", ("\n".join(saida) + "\n").encode("utf-8"), [extrato_de(linhas, "", com_saldo=False)])

    compras = ano_de_lancamentos(rng, 8, cartao=True)
    # Two genuine identical purchases on one day stay two.
    compras.insert(5, dict(compras[4]))
    saida = ["date,category,title,amount"]
    for l in compras:
        saida.append("%s,%s,%s,%s" % (data_iso(l["data"]), "pagamento" if l["valor"] > 0 else "compras",
                                       l["descricao"], valor_txt(-l["valor"])))
    escreve("nubank_cartao.csv", ("\n".join(saida) + "\n").encode("utf-8"),
            [extrato_de(compras, "", cartao=True, com_saldo=False)])


def inter(rng):
    linhas = ano_de_lancamentos(rng, 7, centavos_grandes=True)
    saldo = 0
    corpo = []
    for l in linhas:
        saldo += l["valor"]
        hist, _, desc = l["descricao"].partition(" - ")
        corpo.append("%s;%s;%s;%s;%s" % (l["data"].strftime("%d/%m/%Y"), hist, desc, br(l["valor"]), br(saldo)))
    cabeca = ["Extrato Conta Corrente ", "Conta ;98765432", "Período ;01/01/%d a 31/12/%d" % (ANO, ANO),
              "Saldo ;%s" % br(saldo), "", "Data Lançamento;Histórico;Descrição;Valor;Saldo"]
    e = extrato_de(linhas, "98765432")
    e["data_saldo"] = linhas[-1]["data"]
    escreve("inter.csv", ("\n".join(cabeca + corpo) + "\n").encode("utf-8"), [e])


def santander_e_sicredi(rng):
    linhas = ano_de_lancamentos(rng, 4)[:20]
    for i, l in enumerate(linhas):
        l["fitid"] = "%s%d" % (l["data"].strftime("%Y%m%d"), i)
        l["memo"] = l["descricao"]
    e = extrato_de(linhas, "010012345", "033", "1234", moeda="BRC")
    e["data_saldo"] = linhas[-1]["data"]
    e["ofx"] = linhas
    escreve("santander.ofx", ("\r\n".join(CABECALHO_SGML + ofx_sgml([e], "20260105", "[-3]")) + "\r\n")
            .encode("cp1252"), [e])

    linhas = ano_de_lancamentos(rng, 4)[:20]
    for i, l in enumerate(linhas):
        l["fitid"] = "COB%06d-1" % (i + 1)
        l["memo"] = l["descricao"]
    e = extrato_de(linhas, "12345-6", "748", "0101")
    e["data_saldo"] = linhas[-1]["data"]
    e["ofx"] = linhas
    escreve("sicredi.ofx", ("\n".join(CABECALHO_SGML + ofx_sgml([e], "20260105", "[-3:GMT]")) + "\n")
            .encode("cp1252"), [e])


def main():
    rng = random.Random(78)
    banco_do_brasil(rng)
    bradesco(rng)
    itau(rng)
    caixa(rng)
    nubank(rng)
    inter(rng)
    santander_e_sicredi(rng)


if __name__ == "__main__":
    main()
