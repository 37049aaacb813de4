#!/usr/bin/env python3
"""Writes the form files of the seven report filters into fintaro/forms (their fields, labels,
tooltips and buttons laid out one under the other). Run it again after changing it:
python3 fintaro/reports/gerar_filtros.py
"""
import os
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "forms")
def head(name, caption, h):
    return f'''PeliskForm 1
Begin Form {name}
    Caption = "{caption}"
    ClientWidth = 9000
    ClientHeight = {h}
    BorderStyle = 0
    KeyPreview = True
    BackColor = &HFFFFFF
    Font = Font(Name="Verdana", Size=8.25)
    Begin USForm Formulario
        Left = 0
        Top = 0
        Width = 9000
        Height = {h}
        Caption = "{caption}"
        CaptionDelimiter = " - "
        ShowMinimize = False
        ShowMaximize = False
        Theme = 2
    End
    Begin Label lblOpcoes
        Left = 360
        Top = 600
        Width = 8280
        Height = 255
        Caption = "Opções de busca (Quanto mais opções você utilizar, mais especifica será a sua consulta)"
        BackStyle = 0
        Font = Font(Name="Tahoma", Size=8.25, Weight=700)
    End
'''
class F:
    def __init__(s): s.parts=[]; s.y=960; s.tab=0; s.n=0
    def label(s, text, x=360, y=None, w=2160):
        s.n+=1
        s.parts.append(f'''    Begin Label Label{s.n}
        Left = {x}
        Top = {(s.y if y is None else y)+45}
        Width = {w}
        Height = 255
        Caption = "{text}"
        BackStyle = 0
    End
''')
    def text(s, name, label, tip_title=None, tip=None, extra=(), x=2640, w=6000):
        s.label(label)
        props=''.join(f'        {e}\n' for e in extra)
        tt = f'        ToolTipTitle = "{tip_title}"\n        ToolTipDescription = "{tip}"\n' if tip else ''
        s.parts.append(f'''    Begin USTextBoxEx {name}
        Left = {x}
        Top = {s.y}
        Width = {w}
        Height = 315
        TabIndex = {s.tab}
{tt}{props}    End
''')
        s.tab+=1; s.y+=420
    def pair(s, n1, n2, label, tip_title, tip1, tip2, extra):
        s.label(label)
        for i,(n,t) in enumerate(((n1,tip1),(n2,tip2))):
            props=''.join(f'        {e}\n' for e in extra)
            s.parts.append(f'''    Begin USTextBoxEx {n}
        Left = {2640+i*1800}
        Top = {s.y}
        Width = 1560
        Height = 315
        TabIndex = {s.tab}
        ToolTipTitle = "{tip_title}"
        ToolTipDescription = "{t}"
{props}    End
''')
            s.tab+=1
        s.y+=420
    def combo(s, name, label, button=None, tip=None, w=None):
        s.label(label)
        ww = w or (5520 if button is not None else 6000)
        s.parts.append(f'''    Begin USComboBox {name}
        Left = 2640
        Top = {s.y}
        Width = {ww}
        Height = 315
        TabIndex = {s.tab}
        Style = 1
        NumberItemsToShow = 10
    End
''')
        s.tab+=1
        if button is not None:
            s.parts.append(f'''    Begin USButton USBtn({button})
        Left = 8220
        Top = {s.y}
        Width = 420
        Height = 315
        Caption = "..."
        ToolTipTitle = "Opções de busca"
        ToolTipDescription = "{tip}"
        Theme = 2
    End
''')
        s.y+=420
    def options(s):
        s.label("Imprimir lançamentos:")
        for i,c in enumerate(["Todos","Apenas concluídos","Apenas não concluídos"]):
            v = '        Value = True\n' if i==0 else ''
            x, w = [(2640, 1200), (3960, 2040), (6120, 2520)][i]
            s.parts.append(f'''    Begin USOptionButton Opcao({i})
        Left = {x}
        Top = {s.y}
        Width = {w}
        Height = 300
        Caption = "{c}"
{v}    End
''')
        s.y+=420
    def check(s, name, label, caption):
        s.label(label)
        s.parts.append(f'''    Begin USCheckBox {name}
        Left = 2640
        Top = {s.y}
        Width = 6000
        Height = 300
        Caption = "{caption}"
    End
''')
        s.y+=420
    def panel(s, text):
        s.y+=120
        s.parts.append(f'''    Begin PanelX PanelX1
        Left = 360
        Top = {s.y}
        Width = 8280
        Height = 700
        Texto = "{text}"
    End
''')
        s.y+=1020
    def buttons(s):
        for i,(c,tt,td) in enumerate([("&Imprimir","Imprimir","Clique neste botão para imprimir"),("Exportar P&DF","Exportar PDF","Clique neste botão para exportar o resultado da pesquisa para um arquivo PDF"),("&Sair","Sair","Fechar este formulário")]):
            s.parts.append(f'''    Begin USButton USBtn({i})
        Left = {3300+i*1800}
        Top = {s.y}
        Width = 1680
        Height = 540
        TabIndex = {s.tab}
        Caption = "{c}"
        ToolTipTitle = "{tt}"
        ToolTipDescription = "{td}"
        Theme = 2
    End
''')
            s.tab+=1
        s.y+=780
    def write(s, name, caption):
        with open(os.path.join(OUT, name+'.form'),'w') as f:
            f.write(head(name, caption, s.y)+''.join(s.parts)+'End\n')

DATE=['Mask = "##/##/####"','MaxLength = 10','FormatDate = "dd/mm/yyyy"']
def statement(name, caption, tipo, conta_label, contato_label, contato_tip, hint, combined=False, transfers=False):
    f=F()
    f.pair('txtDataIni','txtDataFim','Período:','Opções de busca',*({
        'despesa':("Informe a data inicial da despesa","Informe a data final da despesa"),
        'receita':("Informe a data inicial da receita","Informe a data final da receita"),
        'mista':("Informe a data inicial do período","Informe a data final do período"),
        'transf':("Informe a data inicial da transferência ","Informe a data final da transferência")}[tipo]), DATE)
    if transfers:
        f.combo('txtContaOri','Conta de origem:',3,'Clique neste botão para consultar as contas cadastradas')
        f.combo('txtContaDes','Conta de destino:',4,'Clique neste botão para consultar as contas cadastradas')
        f.text('txtDocumento','Nº documento:','Opções de busca','Informe o número do documento',['MaxLength = 64'])
    else:
        f.combo('txtConta',conta_label,3,'Clique neste botão para consultar as contas cadastradas')
        if not combined:
            f.combo('txtContato',contato_label,4,contato_tip)
        f.combo('txtCategoria','Selecione uma categoria:',4 if combined else 5,'Clique neste botão para consultar as categorias cadastradas')
        f.combo('txtEtiqueta','Etiqueta:')
        if not combined:
            f.text('txtDocumento','Nº documento:','Opções de busca','Informe o número do documento',['MaxLength = 64'])
    f.text('txtHistorico','Histórico:','Informações básicas do lançamento','Informe o histórico')
    f.options()
    if combined:
        f.check('txtOrdem','Outras opções','Imprimir lançamentos em ordem crescente')
    f.panel(hint)
    f.buttons()
    f.write(name, caption)

statement('FFiltroDespesasImp','Imprimir - Despesas','despesa','Conta de débito:','Pagar para:','Clique neste botão para consultar os fornecedores cadastrados',
  '<b>Dica</b>: Para listar todas as despesas cadastradas, deixe todos os campos em branco e clique no botão <b>Imprimir</b>.')
statement('FFiltroReceitasImp','Imprimir - Receitas','receita','Conta de crédito:','Receber de:','Clique neste botão para consultar os clientes cadastrados',
  '<b>Dica</b>: Para listar todas as receitas cadastradas, deixe todos os campos em branco e clique no botão <b>Imprimir</b>.')
statement('FFiltroReceitasDespesasImp','Imprimir - Demonstrativo de receitas e despesas','mista','Conta:','', '',
  '<b>Dica</b>: Para listar todas as receitas e despesas cadastradas, deixe todos os campos em branco e clique no botão <b>Imprimir</b>.', combined=True)
statement('FFiltroTransferenciasImp','Imprimir - Transferências','transf','','','',
  '<b>Dica</b>: Para listar todas as transferências cadastradas, deixe todos os campos em branco e clique no botão <b>Imprimir</b>.', transfers=True)

def people(name, caption, clients):
    f=F()
    f.combo('txtTipoPessoa','Tipo:')
    f.text('txtNome','Nome:','Opções de busca','Informe o nome do contato')
    f.text('txtCPFCNPJ','CPF:','Opções de busca','Informe o CPF/CNPJ do contato',['Mask = "###.###.###-##"','MaxLength = 14'] if clients else ['Mask = "##.###.###/####-##"','MaxLength = 18'])
    f.text('txtRGIE','RG:' if clients else 'I.E.:','Opções de busca','Informe o RG/IE do contato',['MaxLength = 64'])
    if clients:
        f.text('txtNascimento','Nascimento:','Opções de busca','Informe a data de nascimento do contato',['Mask = "##/##/####"','MaskType = 1','FormatDate = "dd/mm/yyyy"','MaxLength = 10'])
        f.combo('txtSexo','Sexo:')
    f.combo('txtPotencial','Potencial:')
    f.text('txtCep','Cep:','Opções de busca','Informe o CEP',['Mask = "##.###-###"','MaxLength = 10'])
    f.text('txtEndereco','Endereço:','Opções de busca','Informe o endereço')
    f.text('txtComplemento','Complemento:','Opções de busca','Informe o complemento do endereço')
    f.text('txtBairro','Bairro:','Opções de busca','Informe o bairro')
    f.text('txtMunicipio','Município:','Opções de busca','Informe o município')
    f.combo('txtUf','UF:')
    f.text('txtTelefone','Telefone:','Opções de busca','Informe o telefone de contato',['MaskType = 1','MaxLength = 16'])
    f.text('txtEmail','E-mail:','Opções de busca','Informe o e-mail',['MaxLength = 100','TextCase = 2'])
    who = 'os clientes cadastrados' if clients else 'os fornecedores cadastrados'
    f.panel(f'<b>Dica</b>: Para listar todos {who}, deixe todos os campos em branco e clique no botão <b>Imprimir</b>.')
    f.buttons()
    f.write(name, caption)
people('FFiltroClientesImp','Imprimir - Relação nominal de clientes',True)
people('FFiltroFornecedoresImp','Imprimir - Relação nominal de fornecedores',False)
f=F()
f.combo('txtTipo','Tipo:')
f.text('txtNome','Nome:','Opções de busca','Informe o nome da conta')
f.combo('txtBanco','Banco:',3,'Clique neste botão para consultar os bancos cadastrados')
f.text('txtAgencia','Agência:','Opções de busca','Informe a agência',['MaxLength = 64'])
f.text('txtContaCartao','Nº da conta/Cartão:','Opções de busca','Informe o número da conta ou do cartão',['MaxLength = 64'])
f.text('txtNomeImpressoCartao','Nome impresso no cartão:','Opções de busca','Informe o nome impresso no cartão')
f.panel('<b>Dica</b>: Para listar todas as contas cadastradas, deixe todos os campos em branco e clique no botão <b>Imprimir</b>.')
f.buttons()
f.write('FFiltroContasImp','Imprimir - Relação nominal de contas')
