#!/usr/bin/env python3
"""Writes the report templates of fintaro/Relatórios (format: docs/reports.md).

The 22 templates share one page header (logo, the three lines of the report settings, the
report's title) and one page footer (printed-on line, page count); they differ in their
columns and groups. Run it again after changing it: python3 fintaro/reports/gerar_modelos.py
"""
import os

PASTA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "Relatórios")
POSITIVO, NEGATIVO = "#1F329C", "#800000"
PAGO = 'format="Yes/No"'


def cabecalho(titulo, dados=True):
    s = [f"# {titulo}", "report", "page size=A4 margin=10", 'font face="Arial" size=8']
    if dados:
        s.append("data connection=ADODB query=Consulta")
    s += [
        "band kind=pageheader height=32",
        "picture name=picLogo x=0 y=0 w=45 h=18",
        'text name=Linha1 x=50 y=0 w=140 h=7 size=12 bold=1 "EMPRESA PADRÃO"',
        'text name=Linha2 x=50 y=7 w=140 h=5 size=9 ""',
        'text name=Linha3 x=50 y=12 w=140 h=5 size=9 ""',
        # 12 points hold about 70 capitals on the line; the longest titles take 11.
        f'text name=Titulo x=0 y=20 w=190 h=8 size={12 if len(titulo) <= 70 else 11} bold=1 align=center "{titulo.upper()}"',
        "line x=0 y=30 w=190 h=0 width=0.4",
    ]
    return s


def rodape():
    return [
        "band kind=pagefooter height=7",
        "line x=0 y=0.5 w=190 h=0 width=0.2",
        'text name=LabelImpresso x=0 y=1.5 w=140 h=5 size=7 ""',
        'text x=140 y=1.5 w=50 h=5 size=7 align=right "Página [PAGE] de [PAGES]"',
    ]


def colunas(cols, negrito=True):
    """cols: (title, column, width, options). A header row."""
    s, x = ["band kind=columnheader height=6"], 0
    for titulo, _, w, opts in cols:
        al = " align=right" if "right" in opts else " align=center" if "center" in opts else ""
        if "alert" in opts:
            s.append(f'text x={x + 2} y=0 w={w - 2} h=5 bold=1 "{titulo}"')
            x += w
            continue
        s.append(f'text x={x} y=0 w={w} h=5 bold=1{al} "{titulo}"')
        x += w
    s.append("line x=0 y=5.5 w=190 h=0 width=0.2")
    return s


def detalhe(cols):
    s, x = ["band kind=detail height=5"], 0
    for _, coluna, w, opts in cols:
        extra = ""
        if "money" in opts:
            extra = ' align=right format="#,##0.00"'
        if "signed" in opts:
            extra += f" sign={coluna} positive={POSITIVO} negative={NEGATIVO}"
        if "date" in opts:
            extra = ' format="dd/mm/yyyy"' + (" align=center" if "center" in opts else "")
        if "paid" in opts:
            extra = " align=center " + PAGO
        s.append(f'text x={x} y=0 w={w} h=5{extra} "[{coluna}]"')
        x += w
    return s


def soma(banda, rotulo, valor, altura, negrito, assinado, chave=None):
    k = f" key={chave}" if chave else ""
    # A category is its path: each parent closes with the subtotal of all that is under it.
    if chave == "C_CATEGORIA" and banda == "groupfooter":
        k += ' path=": "'
    b = " bold=1" if negrito else ""
    sign = f" sign={valor} positive={POSITIVO} negative={NEGATIVO}" if assinado else ""
    return [
        f"band kind={banda}{k} height={altura}",
        f"line x=120 y=0.3 w=70 h=0 width=0.2",
        f'text x=0 y=0.5 w=150 h=5{b} "{rotulo}"',
        f'text x=150 y=0.5 w=40 h=5{b} align=right format="#,##0.00"{sign} "[SUM({valor})]"',
    ]


def grupo(chave, rotulo):
    return [
        f"band kind=groupheader key={chave} height=8",
        f'text x=0 y=1.5 w=190 h=6 size=9 bold=1 "{rotulo}: [{chave}]"',
    ]


def demonstrativo(titulo, cols, valor, assinado, grupos=(), grafico=False):
    """grupos: (column, label) from the outermost in. grafico: the summary ends with the chart of
    the first group's paths (categories with those under them), each bar its sum."""
    s = cabecalho(titulo) + colunas(cols)
    for chave, rotulo in grupos:
        s += grupo(chave, rotulo)
    s += detalhe(cols)
    for chave, rotulo in reversed(grupos):
        s += soma("groupfooter", f"Subtotal de [{chave}] ([COUNT lançamento|lançamentos])", valor, 7, False, assinado, chave)
    total = soma("summary", "Total geral ([COUNT lançamento|lançamentos])", valor, 8 + 100 if grafico else 8, True, assinado)
    if grafico:
        chave = grupos[0][0]
        total.append(f'chart name=Grafico x=0 y=10 w=190 h=96 key={chave} value={valor} path=": " color={POSITIVO} '
                     f'fill=#D28C3C "CATEGORIAS*SUBCATEGORIAS"')
    s += total
    return s + rodape()


def lista(titulo, cols, rotulo):
    s = cabecalho(titulo) + colunas(cols) + detalhe(cols)
    s += ["band kind=summary height=8", "line x=0 y=0.5 w=190 h=0 width=0.2",
          f'text x=0 y=1.5 w=190 h=5 bold=1 "Total de {rotulo}: [COUNT]"']
    return s + rodape()


def sem(cols, coluna):
    """The columns less the one a grouping shows in its heading; the freed width goes to history."""
    fora = [c for c in cols if c[1] == coluna]
    out = [c for c in cols if c[1] != coluna]
    if fora:
        out = [(t, c, w + fora[0][2] if c == "C_HISTORICO" else w, o) for t, c, w, o in out]
    return out


def escrever(titulo, linhas):
    with open(os.path.join(PASTA, titulo + ".fr3"), "w", encoding="utf-8") as f:
        f.write("\n".join(linhas) + "\n")


def main():
    os.makedirs(PASTA, exist_ok=True)
    base = [("Data", "C_DATA", 17, "date"), ("Documento", "C_NUMERO_DOCUMENTO", 20, ""),
            ("Histórico", "C_HISTORICO", 46, ""), ("Conta", "C_CONTA", 27, ""),
            ("Contato", "C_CONTATO", 27, ""), ("Categoria", "C_CATEGORIA", 23, ""),
            ("Pago", "C_CONCLUIDO", 8, "paid"), ("Valor", "C_VALOR", 22, "money right")]
    contato = {"receitas": ("Cliente", "clientes"), "despesas": ("Fornecedor", "fornecedores")}
    for tipo in ("receitas", "despesas"):
        nome, grupo_nome = contato[tipo]
        cols = [(nome if c == "C_CONTATO" else t, c, w, o) for t, c, w, o in base]
        t = f"Demonstrativo de {tipo}"
        escrever(t, demonstrativo(t, cols, "C_VALOR", False))
        escrever(t + " agrupado por contas", demonstrativo(t + " agrupado por contas", sem(cols, "C_CONTA"), "C_VALOR", False, [("C_CONTA", "Conta")]))
        escrever(t + f" agrupado por {grupo_nome}",
                 demonstrativo(t + f" agrupado por {grupo_nome}", sem(cols, "C_CONTATO"), "C_VALOR", False, [("C_CONTATO", nome)]))
        # Spending by category closes with its chart, parents with those under them.
        escrever(t + " agrupado por categorias",
                 demonstrativo(t + " agrupado por categorias", sem(cols, "C_CATEGORIA"), "C_VALOR", False, [("C_CATEGORIA", "Categoria")],
                               tipo == "despesas"))
    mistas = [(t, "C_VALOR_DOCUMENTO" if c == "C_VALOR" else c, w, o + (" signed" if c == "C_VALOR" else ""))
              for t, c, w, o in base]
    t = "Demonstrativo de receitas e despesas"
    escrever(t, demonstrativo(t, mistas, "C_VALOR_DOCUMENTO", True))
    escrever(t + " agrupado por contas", demonstrativo(t + " agrupado por contas", sem(mistas, "C_CONTA"), "C_VALOR_DOCUMENTO", True, [("C_CONTA", "Conta")]))
    escrever(t + " agrupado por clientes e fornecedores",
             demonstrativo(t + " agrupado por clientes e fornecedores", sem(mistas, "C_CONTATO"), "C_VALOR_DOCUMENTO", True,
                           [("C_CONTATO", "Cliente/fornecedor")]))
    escrever(t + " agrupado por categorias",
             demonstrativo(t + " agrupado por categorias", sem(mistas, "C_CATEGORIA"), "C_VALOR_DOCUMENTO", True,
                           [("C_CATEGORIA", "Categoria")]))
    transf = [("Data", "C_DATA", 17, "date"), ("Documento", "C_NUMERO_DOCUMENTO", 20, ""),
              ("Histórico", "C_HISTORICO", 55, ""), ("Conta de origem", "C_CONTA_ORI", 34, ""),
              ("Conta de destino", "C_CONTA_DES", 34, ""), ("Pago", "C_CONCLUIDO", 8, "paid"),
              ("Valor", "C_VALOR", 22, "money right")]
    t = "Demonstrativo de transferências"
    escrever(t, demonstrativo(t, transf, "C_VALOR", False))
    escrever(t + " agrupado por contas",
             demonstrativo(t + " agrupado por contas", sem(sem(transf, "C_CONTA_ORI"), "C_CONTA_DES"), "C_VALOR", False,
                           [("C_CONTA_ORI", "Conta de origem"), ("C_CONTA_DES", "Conta de destino")]))
    pessoas = [("Nome", "C_NOME", 62, ""), ("Tipo", "C_TIPO_PESSOA", 10, ""), ("CPF/CNPJ", "C_CPF_CNPJ", 30, ""),
               ("RG/IE", "C_RG_IE", 30, ""), ("Sexo", "C_SEXO", 25, ""), ("Potencial", "C_POTENCIAL", 33, "")]
    escrever("Relação nominal de clientes", lista("Relação nominal de clientes", pessoas, "clientes"))
    escrever("Relação nominal de fornecedores",
             lista("Relação nominal de fornecedores", [c for c in pessoas if c[1] != "C_SEXO"][:4] +
                   [("Potencial", "C_POTENCIAL", 58, "")], "fornecedores"))
    # The due date stands right after the right-aligned limit: centred, it keeps a gap from
    # it, where a left-aligned date ran into the amount ("500,0031/01/2027").
    contas = [("Conta", "C_NOME_CONTA", 45, ""), ("Tipo", "C_TIPO_CONTA", 30, ""), ("Banco", "C_NOME_BANCO", 35, ""),
              ("Agência", "C_AGENCIA", 16, ""), ("Conta/Cartão", "C_CONTA_CARTAO", 22, ""),
              ("Limite", "C_LIMITE", 22, "money right"), ("Vencimento", "C_VENCIMENTO_LIMITE", 20, "date center")]
    escrever("Relação nominal de contas", lista("Relação nominal de contas", contas, "contas"))
    escrever("Relação nominal de categorias",
             lista("Relação nominal de categorias", [("Código", "C_CODCAT", 20, ""), ("Descrição", "C_DESCRICAO", 170, "")],
                   "categorias"))
    saldo = [("Conta", "C_NOME_CONTA", 100, ""), ("Limite", "C_LIMITE", 30, "money right"),
             ("Saldo", "C_SALDO", 30, "money right signed"), ("Total", "C_TOTAL", 30, "money right signed")]
    s = cabecalho("Saldo atual das contas") + colunas(saldo) + detalhe(saldo)
    s += ["band kind=summary height=8", "line x=100 y=0.3 w=90 h=0 width=0.2",
          'text x=0 y=0.5 w=100 h=5 bold=1 "Total ([COUNT conta|contas])"',
          'text x=100 y=0.5 w=30 h=5 bold=1 align=right format="#,##0.00" "[SUM(C_LIMITE)]"',
          f'text x=130 y=0.5 w=30 h=5 bold=1 align=right format="#,##0.00" sign=C_SALDO positive={POSITIVO} negative={NEGATIVO} "[SUM(C_SALDO)]"',
          f'text x=160 y=0.5 w=30 h=5 bold=1 align=right format="#,##0.00" sign=C_TOTAL positive={POSITIVO} negative={NEGATIVO} "[SUM(C_TOTAL)]"']
    escrever("Saldo atual das contas", s + rodape())
    # A card's invoices month by month, and the instalments still to come of every card by
    # invoice: how much of the next months' income is already spent.
    faturas = [("Fatura", "C_FATURA", 30, ""), ("Fechamento", "C_FECHAMENTO", 24, "date center"),
               ("Vencimento", "C_VENCIMENTO", 24, "date center"), ("Situação", "C_SITUACAO_TEXTO", 28, ""),
               ("Total", "C_TOTAL", 28, "money right signed"), ("Pago", "C_PAGO", 28, "money right"),
               ("Restante", "C_RESTANTE", 28, "money right signed")]
    s = cabecalho("Faturas do cartão") + colunas(faturas) + grupo("C_CONTA", "Cartão") + detalhe(faturas)
    s += ["band kind=summary height=8", "line x=106 y=0.3 w=84 h=0 width=0.2",
          'text x=0 y=0.5 w=106 h=5 bold=1 "Total pago ([COUNT fatura|faturas])"',
          'text x=134 y=0.5 w=28 h=5 bold=1 align=right format="#,##0.00" "[SUM(C_PAGO)]"']
    escrever("Faturas do cartão", s + rodape())
    parcelas = [("Compra", "C_DATA", 20, "date"), ("Histórico", "C_HISTORICO", 80, ""), ("Cartão", "C_CONTA", 45, ""),
                ("Parcela", "C_PARCELA", 20, ""), ("Valor", "C_VALOR", 25, "money right")]
    s = cabecalho("Parcelas a vencer dos cartões") + colunas(parcelas) + grupo("C_FATURA", "Fatura") + detalhe(parcelas)
    s += soma("groupfooter", "Subtotal da fatura de [C_FATURA] ([COUNT parcela|parcelas])", "C_VALOR", 7, False, False,
              "C_FATURA")
    s += soma("summary", "Total a vencer ([COUNT parcela|parcelas])", "C_VALOR", 8, True, False)
    escrever("Parcelas a vencer dos cartões", s + rodape())
    g = cabecalho("Gráfico de receitas e despesas", dados=False)
    g += ["band kind=summary height=150", "picture name=picChart x=0 y=2 w=190 h=140"]
    escrever("Gráfico de receitas e despesas", g + rodape())
    orcamento()


def orcamento():
    """The budget's reports: the month (each category of the expenses, then of the income, with
    the totals of each kind) and the year (each category's twelve months, with its totals)."""
    def linha(cols, banda, rotulo, somadas, altura, negrito):
        b = " bold=1" if negrito else ""
        s, x = [banda, "line x=0 y=0.3 w=190 h=0 width=0.2", f'text x=0 y=0.5 w={cols[0][2]} h=5{b} "{rotulo}"'], 0
        for _, coluna, w, _ in cols:
            if coluna in somadas:
                s.append(f'text x={x} y=0.5 w={w} h=5{b} align=right format="#,##0.00" "[SUM({coluna})]"')
            x += w
        return s

    def detalhe_orcamento(cols):
        s, x = ["band kind=detail height=5"], 0
        for _, coluna, w, opts in cols:
            extra = ""
            if "money" in opts:
                extra = ' align=right format="#,##0.00"'
            if "signed" in opts:
                extra += f" sign={coluna} positive={POSITIVO} negative={NEGATIVO}"
            if "right" in opts and "money" not in opts:
                extra = " align=right"
            if "alert" in opts:
                # A step from the share's figures, which end at the column's right edge.
                s.append(f'text x={x + 2} y=0 w={w - 2} h=5 color={NEGATIVO} "[{coluna}]"')
                x += w
                continue
            s.append(f'text x={x} y=0 w={w} h=5{extra} "[{coluna}]"')
            x += w
        return s

    valores = [("Previsto", "C_PREVISTO", 22, "money right"), ("Acumulado", "C_ACUMULADO", 22, "money right"),
               ("Disponível", "C_DISPONIVEL", 22, "money right"), ("Realizado", "C_REALIZADO", 22, "money right"),
               ("Restante", "C_RESTANTE", 22, "money right signed"), ("Uso", "C_USO", 14, "right"),
               ("Situação", "C_SITUACAO", 18, "alert")]
    mes = [("Categoria", "C_CATEGORIA", 48, "")] + valores
    t = "Orçamento do mês"
    s = cabecalho(t) + colunas(mes) + grupo("C_PERIODO", "Mês")
    s += ["band kind=groupheader key=C_TIPO height=7", 'text x=0 y=1 w=190 h=6 size=9 bold=1 "[C_TIPO]"']
    s += detalhe_orcamento(mes)
    s += linha(mes, "band kind=groupfooter key=C_TIPO height=8", "Total de [C_TIPO]",
               ("C_PREVISTO", "C_ACUMULADO", "C_DISPONIVEL", "C_REALIZADO", "C_RESTANTE"), 8, True)
    escrever(t, s + rodape())

    ano = [("Mês", "C_MES", 30, "")] + [(a, b, 24 if b != "C_USO" else 16, o) for a, b, _, o in valores]
    ano[-1] = ("Situação", "C_SITUACAO", 24, "alert")
    t = "Orçamento do ano"
    s = cabecalho(t) + colunas(ano) + grupo("C_PERIODO", "Ano")
    s += ["band kind=groupheader key=C_TIPO height=7", 'text x=0 y=1 w=190 h=6 size=9 bold=1 "[C_TIPO]"']
    s += ["band kind=groupheader key=C_CATEGORIA height=6", 'text x=0 y=1 w=190 h=5 bold=1 "Categoria: [C_CATEGORIA]"']
    s += detalhe_orcamento(ano)
    s += linha(ano, "band kind=groupfooter key=C_CATEGORIA height=7", "Total do ano",
               ("C_PREVISTO", "C_REALIZADO"), 7, False)
    s += linha(ano, "band kind=groupfooter key=C_TIPO height=8", "Total de [C_TIPO]", ("C_PREVISTO", "C_REALIZADO"), 8,
               True)
    escrever(t, s + rodape())


if __name__ == "__main__":
    main()
