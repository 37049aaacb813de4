#include "fintaro/reports/FFiltros.h"

#include <gtest/gtest.h>

#include "fintaro/reports/reports_testing.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/modCombo.h"
#include "pelisk2012/buttons/USCheckBox.h"
#include "pelisk2012/buttons/USOptionButton.h"
#include "pelisk2012/frame/USForm.h"
#include "pelisk2012/lists/USComboBox.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/data/connection.h"
#include "platform/system/common_dialogs.h"

using Filtros = fintaro::testing::RelatoriosTest;
using fintaro::ConexaoDb;
using fintaro::Demonstrativo;

namespace {

void dados() {
    ConexaoDb->Execute("INSERT INTO tbl_tipos_contas (C_CODTCT, C_DESCRICAO) VALUES (1,'Conta corrente')");
    ConexaoDb->Execute("INSERT INTO tbl_contas (C_CODCTA, C_CODTCT, C_NOME) VALUES (1,1,'Banco'),(2,1,'Caixa')");
    ConexaoDb->Execute("INSERT INTO tbl_contatos (C_CODCON, C_GRUPO, C_NOME, C_CEP, C_TELEFONE2) VALUES (1,1,'Ana','30100-000','3199'),(2,2,'Fornecedor','','')");
    ConexaoDb->Execute("INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO) VALUES (1,'Aluguel'),(2,'Mercado')");
    ConexaoDb->Execute("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCTA_DEST, C_CODCON, C_CODCAT) VALUES "
                       "(1,1,1,NULL,2,2),(2,0,2,NULL,1,1),(3,2,1,2,NULL,NULL)");
    ConexaoDb->Execute("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_HISTORICO, C_VALOR, C_CONCLUIDO) VALUES "
                       "(1,'2026-01-10','Feira d''água',12.5,1),(2,'2026-01-11','Venda',40,0),(3,'2026-01-12','Troco',5,1)");
}

std::string sql_recebida(const fintaro::testing::Gravador& g) {
    for (const auto& c : g.chamadas)
        if (c.starts_with("ConsultaSql Consulta=")) return c.substr(21);
    return "<none>";
}

}  // namespace

TEST_F(Filtros, StatementFormBuildsItsQueryAndReports) {
    abrir_base("rel_filtros");
    dados();
    modelo_vazio("Demonstrativo de despesas agrupado por categorias");
    auto& f = fintaro::FFiltroDespesasImp::Obter();
    EXPECT_FALSE(f.Carregado());
    f.Preparar(3);
    f.Load();
    EXPECT_TRUE(f.Carregado());
    EXPECT_EQ(dynamic_cast<pelisk::USForm*>(f.controls().find("Formulario"))->Caption(), "Imprimir - Demonstrativo de despesas agrupado por categorias");
    auto* ini = dynamic_cast<pelisk::USTextBoxEx*>(f.controls().find("txtDataIni"));
    auto* fim = dynamic_cast<pelisk::USTextBoxEx*>(f.controls().find("txtDataFim"));
    ASSERT_TRUE(ini && fim);
    ini->Text("01/01/2026");
    fim->Text("31/01/2026");
    dynamic_cast<pelisk::USTextBoxEx*>(f.controls().find("txtHistorico"))->Text(" d'água ");
    fintaro::setItemIndexByData(*dynamic_cast<pelisk::USComboBox*>(f.controls().find("txtCategoria")), 2);
    dynamic_cast<pelisk::USOptionButton*>(f.controls().find("Opcao", 1))->Value(true);
    f.USBtn_Click(0);
    fintaro::CriteriosDemonstrativo c;
    c.data_ini = "2026-01-01";
    c.data_fim = "2026-01-31";
    c.historico = "d'água";
    c.categoria = 2;
    c.opcao = 1;
    const std::string esperado = fintaro::ConsultaBaseDemonstrativo(Demonstrativo::Despesas) +
                                 fintaro::CriteriosSql(Demonstrativo::Despesas, c) +
                                 fintaro::OrdemDemonstrativo(Demonstrativo::Despesas, 3, false);
    EXPECT_EQ(sql_recebida(gravador_), esperado);
    EXPECT_TRUE(mensagens_.empty());
    // Criteria that find nothing: the form's message, no report.
    gravador_.chamadas.clear();
    dynamic_cast<pelisk::USTextBoxEx*>(f.controls().find("txtHistorico"))->Text("nada disso");
    EXPECT_FALSE(f.Pesquisar(false, "").linhas);
    ASSERT_EQ(mensagens_.size(), 1u);
    EXPECT_EQ(mensagens_[0].buttons, 48);
    EXPECT_NE(mensagens_[0].prompt.find("nenhuma despesa"), std::string::npos);
    EXPECT_TRUE(gravador_.chamadas.empty());
    f.USBtn_Click(2);
    EXPECT_FALSE(fintaro::FFiltroDespesasImp::Instancia());
}

TEST_F(Filtros, CombinedOrderTransfersAndThePdfRoad) {
    abrir_base("rel_filtros2");
    dados();
    modelo_vazio("Demonstrativo de receitas e despesas");
    modelo_vazio("Demonstrativo de transferências agrupado por contas");
    auto& m = fintaro::FFiltroReceitasDespesasImp::Obter();
    m.Preparar(0);
    m.Load();
    dynamic_cast<pelisk::USCheckBox*>(m.controls().find("txtOrdem"))->Value(1);
    m.USBtn_Click(0);
    EXPECT_EQ(sql_recebida(gravador_), fintaro::ConsultaBaseDemonstrativo(Demonstrativo::ReceitasDespesas) +
                                           fintaro::OrdemDemonstrativo(Demonstrativo::ReceitasDespesas, 0, true));
    m.Unload();
    // Transfers by accounts, exported: the dialog, the export, the question.
    gravador_.chamadas.clear();
    auto& t = fintaro::FFiltroTransferenciasImp::Obter();
    t.Preparar(1);
    t.Load();
    fintaro::setItemIndexByData(*dynamic_cast<pelisk::USComboBox*>(t.controls().find("txtContaDes")), 2);
    std::string destino = (pasta_ / "transf").string();
    win::set_dialog_hook([&](const win::DialogRequest&) {
        win::DialogAnswer a;
        a.accepted = true;
        a.paths = {destino};
        return a;
    });
    respostas_padrao_ = 7;
    t.USBtn_Click(1);
    win::set_dialog_hook({});
    EXPECT_TRUE(sql_recebida(gravador_).find("tbl_financeiro.C_CODCTA_DEST = 2 ORDER BY tbl_contas.C_NOME, tbl_contas_d.C_NOME") !=
                std::string::npos)
        << sql_recebida(gravador_);
    bool exportou = false;
    for (const auto& c : gravador_.chamadas) exportou = exportou || c.starts_with("ExportarPdf " + destino + ".pdf");
    EXPECT_TRUE(exportou);
    ASSERT_EQ(mensagens_.size(), 1u);
    EXPECT_EQ(mensagens_[0].buttons, 36);
    t.Unload();
}

TEST_F(Filtros, ListFormsEscapeAndReport) {
    abrir_base("rel_filtros3");
    dados();
    modelo_vazio("Relação nominal de clientes");
    fintaro::FFiltroClientesImp::Mostrar();
    auto* f = fintaro::FFiltroClientesImp::Instancia();
    ASSERT_TRUE(f && f->Carregado());
    auto* fone = dynamic_cast<pelisk::USTextBoxEx*>(f->controls().find("txtTelefone"));
    fone->Text("3199");
    ASSERT_EQ(fone->Text(), "3199") << "[" << fone->TextNoMask() << "]";
    f->USBtn_Click(0);
    fintaro::CriteriosLista c;
    c.telefone = "3199";
    EXPECT_EQ(sql_recebida(gravador_), fintaro::ConsultaLista(fintaro::Lista::Clientes, c));
    // An apostrophe is escaped and finds nothing here: the list's own message.
    dynamic_cast<pelisk::USTextBoxEx*>(f->controls().find("txtTelefone"))->Text("");
    dynamic_cast<pelisk::USTextBoxEx*>(f->controls().find("txtNome"))->Text("O'Brien");
    EXPECT_FALSE(f->Pesquisar(false, "").linhas);
    ASSERT_EQ(mensagens_.size(), 1u);
    EXPECT_NE(mensagens_[0].prompt.find("nenhum cliente"), std::string::npos);
    f->Unload();
    EXPECT_FALSE(fintaro::FFiltroClientesImp::Instancia());
}
