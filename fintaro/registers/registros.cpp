#include "fintaro/lixeira/lixeira.h"
#include "fintaro/registers/registros.h"

#include "fintaro/startup/ModDb.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/gravacao.h"
#include "fintaro/startup/mensagens.h"
#include "fintaro/startup/modCombo.h"
#include "fintaro/startup/modErros.h"
#include "fintaro/startup/modGlobal.h"
#include "pelisk2012/buttons/USCheckBox.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "pelisk2012/lists/USComboBox.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/data/connection.h"
#include "platform/data/recordset.h"
#include "platform/user/user.h"
#include "platform/vb/runtime.h"

namespace fintaro {

std::int32_t IncluirNoCombo(bool carregado, const std::function<std::int32_t()>& incluir,
                            const std::function<void()>& soltar, pelisk::USComboBox& combo,
                            const std::function<void(pelisk::USComboBox&)>& encher) {
    if (carregado) return 0;
    std::int32_t k = incluir();
    soltar();
    if (k != 0) {
        encher(combo);
        if (k > 0) setItemIndexByData(combo, k);
    }
    return k;
}

// ---- the protocol -------------------------------------------------------------------------------

std::int32_t Cadastro::incluir() {
    com::Ref<vb::Form> manter(this);
    incluindo_ = true;
    MostrarModal(*this);
    return codigo_;
}

void Cadastro::SalvarTbl() {
    com::Ref<vb::Form> manter(this);
    passo("SalvarTbl", [&] {
        FecharBalao();
        if (!conferir_campos()) return;
        if (MsgBoxSimples("Confirma as alterações?", vb::vbYesNo + vb::vbQuestion) != vb::vbYes) return;
        bool novo = false;
        if (escrever(novo) && loaded()) depois_de_salvar(novo);
    });
}

bool Cadastro::escrever_linha(bool& novo, const std::function<bool(ado::Recordset&)>& preencher,
                              const std::function<void()>& depois) {
    const bool gravado = gravar_repetindo([&](std::optional<TransacaoDb>& tx) {
        auto rs = abrir_para_salvar(novo, tx);
        if (!rs) return false;
        if (!preencher(*rs)) {
            if (rs->EditMode() != ado::adEditNone) rs->CancelUpdate();
            return false;
        }
        codigo_ = NumeroCampo(rs->Fields(chave_));
        rs->Close();
        if (depois) depois();
        return true;
    });
    if (!gravado) return false;
    alterado_ = true;
    Lembrar();
    return true;
}

bool Cadastro::SalvarAlteracoes() {
    com::Ref<vb::Form> manter(this);
    bool salvo = false;
    passo("SalvarTbl", [&] {
        FecharBalao();
        bool novo = false;
        salvo = conferir_campos() && escrever(novo);
    });
    return salvo;
}

void Cadastro::Form_Unload(int& Cancel) {
    (void)Cancel;
    FecharBalao();
    conexoes_.clear();
    // Incluir still reads Codigo; its caller releases the instance.
    if (!incluindo_) soltar_instancia();
}

vb::Ref<ado::Recordset> Cadastro::travar_linha(std::int32_t chave, const LinhaLida& lida, Situacao& situacao) {
    auto rs = AbrirParaGravar({std::string("Select * From ") + tabela_ + " Where " + chave_ + "=? For Update", {chave}});
    situacao = rs->EOF_() ? Situacao::Excluida : lida.igual(*rs) ? Situacao::Igual : Situacao::Alterada;
    return rs;
}

void Cadastro::recusar_exclusao_alterada() {
    // The user decided on the row the form showed, not on the one stored now.
    MsgBoxEx(MsgExclusaoRegistroAlterado, vb::vbExclamation);
    mostrar_atual();
}

Cadastro::Situacao Cadastro::excluir_linha(std::int32_t chave, const LinhaLida& lida, const std::function<void()>& junto) {
    return GravarComReconexao<Situacao>(
               Name(), "ExcluirTbl",
               [&] {
                   TransacaoDb tx;
                   Situacao situacao = Situacao::Alterada;
                   travar_linha(chave, lida, situacao)->Close();
                   if (situacao == Situacao::Alterada) return situacao;
                   // Into the bin before anything goes with it, in this transaction.
                   lixeira::Item item(lixeira::Tipo::Cadastro);
                   item.guardar_cadastro(tabela_, chave_, chave);
                   guardar_junto(item, chave);
                   if (junto) junto();
                   std::int64_t n = 0;
                   Executar({std::string("Delete From ") + tabela_ + " Where " + chave_ + "=?", {chave}}, &n);
                   situacao = n > 0 ? Situacao::Igual : Situacao::Excluida;
                   MarcarResultado(situacao);
                   tx.confirmar();
                   return situacao;
               },
               Pendente::Acao)
        .valor();
}

vb::Ref<ado::Recordset> Cadastro::abrir_para_salvar(bool& novo, std::optional<TransacaoDb>& tx) {
    novo = codigo_ == 0;
    tx.emplace();
    if (!novo) {
        Situacao situacao;
        auto rs = travar_linha(codigo_, lida_, situacao);
        if (situacao == Situacao::Igual) return rs;
        rs->Close();
        tx.reset();
        if (situacao == Situacao::Alterada) {
            // Saving now would undo what the other user saved without anyone knowing.
            MsgBoxEx(MsgRegistroAlterado, vb::vbExclamation);
            mostrar_atual();
            return nullptr;
        }
        // The row went while the form held it: never report it as changed.
        if (MsgBoxEx(MsgRegistroSumiu, vb::vbYesNo + vb::vbQuestion) != vb::vbYes) return nullptr;
        novo = true;
        tx.emplace();
    }
    Instrucao sql{std::string("Select * From ") + tabela_ + " Where " + chave_ + "=?", {codigo_}};
    auto rs = AbrirParaGravar(sql);
    rs->AddNew();
    return rs;
}

bool Cadastro::gravar_repetindo(const std::function<bool(std::optional<TransacaoDb>&)>& gravar) {
    // A run whose link was lost leaves the form as it was before it: the key of a row it added
    // went with its roll back.
    const std::int32_t codigo = codigo_;
    const LinhaLida lida = lida_;
    bool salvo = false;
    // The key the save gave (0: it saved nothing).
    const std::int32_t gravado = GravarComReconexao<std::int32_t>(Name(), "SalvarTbl", [&]() -> std::int32_t {
        codigo_ = codigo;
        lida_ = lida;
        salvo = false;
        std::optional<TransacaoDb> tx;
        try {
            if (!gravar(tx)) return 0;
            const LinhaLida agora = reler_linha();
            MarcarResultado(codigo_);
            tx->confirmar();
            lida_ = agora;
            salvo = true;
            return codigo_;
        } catch (...) {
            codigo_ = codigo;
            lida_ = lida;
            throw;
        }
    }).valor();
    if (gravado != 0 && !salvo) {
        // Committed, its answer lost: the key it gave and the row as it is stored.
        codigo_ = gravado;
        lida_ = reler_linha();
        salvo = true;
    }
    return salvo;
}

LinhaLida Cadastro::reler_linha() {
    auto rs = Executar({std::string("Select * From ") + tabela_ + " Where " + chave_ + "=?", {codigo_}});
    return rs->EOF_() ? LinhaLida() : LinhaLida(*rs);
}

bool Cadastro::texto_coluna(ado::Recordset& rs, const char* coluna, const std::string& texto, vb::Control& caixa) {
    ado::Field& f = rs.Fields(coluna);
    // The server reports the column's size in bytes of its four-byte characters.
    std::int64_t maximo = f.DefinedSize() / 4;
    if (maximo > 0 && static_cast<std::int64_t>(vb::char_count(texto)) > maximo) {
        BalaoAtencao(caixa, "O texto informado excede o tamanho máximo permitido de " + std::to_string(maximo) + " caracteres.", 3);
        return false;
    }
    f.Value(vb::Variant(texto));
    return true;
}

bool Cadastro::cabe_nas_colunas(const std::function<bool(ado::Recordset&)>& atribuir) {
    ExigirConexao("Fintaro");
    // Only the columns are read: this is no statement of the save, and is not recorded as one.
    vb::Ref<ado::Recordset> rs(new ado::Recordset);
    rs->CursorLocation = ado::adUseClient;
    rs->Open(std::string("Select * From ") + tabela_ + " Where 1=0", *ConexaoDb, ado::adOpenStatic, ado::adLockOptimistic);
    rs->AddNew();
    conferindo_ = true;
    struct Fim {
        Cadastro& c;
        ado::Recordset& rs;
        ~Fim() {
            c.conferindo_ = false;
            try {
                rs.CancelUpdate();
            } catch (const vb::Error&) {
            }
        }
    } fim{*this, *rs};
    return atribuir(*rs);
}

// ---- list registers -----------------------------------------------------------------------------

namespace {

const TextosLista textos_categorias = {
    "GridCategorias",
    "Informe o nome da categoria.",
    "Alterações efetuadas com sucesso. Você deseja cadastrar uma nova categoria?",
    "Por favor selecione as categorias que você deseja excluir.",
    "<b>Atenção</b>: Esta operação não poderá ser desfeita. Confirma a exclusão das categorias selecionadas?",
    "tbl_financeiro",
    "<b>Atenção</b>: A exclusão da categoria <b>",
    "</b> não foi efetuada porque o aplicativo localizou registros associados na tabela financeira.",
    // Its budget has no meaning without it: it goes with the category, once the user agrees.
    "tbl_orcamento",
    "<b>Atenção</b>: A categoria <b>",
    "</b> tem valores no orçamento, que serão excluídos com ela. Confirma a exclusão da categoria e do seu "
    "orçamento?",
};

const TextosLista textos_tipos = {
    "GridTiposContas",
    "Informe o tipo de conta.",
    "Alterações efetuadas com sucesso. Você deseja cadastrar um novo tipo de conta?",
    "Por favor selecione os tipos de conta que você deseja excluir.",
    "<b>Atenção</b>: Esta operação não poderá ser desfeita. Confirma a exclusão dos tipos de conta selecionados?",
    "tbl_contas",
    "<b>Atenção</b>: A exclusão do tipo de conta <b>",
    "</b> não foi efetuada porque o aplicativo localizou registros associados na tabela de contas.",
};

// The refusal of a checked row another user changed, after the name (the list shows the
// rows as they are now once the deletion is over).
constexpr const char* MsgRecusaListaAlterada =
    "</b> não foi efetuada porque o registro foi modificado por outro usuário depois que a lista foi exibida.";

}  // namespace

void CadastroLista::guardar_junto(lixeira::Item& item, std::int32_t chave) {
    if (textos_.tabela_junto) item.guardar(textos_.tabela_junto, std::string(chave_) + " = ?", {vb::Variant(chave)});
}

FCadCategorias::FCadCategorias() : CadastroLista("FCadCategorias", "tbl_categorias", "C_CODCAT", textos_categorias) {}
FCadTiposConta::FCadTiposConta() : CadastroLista("FCadTiposConta", "tbl_tipos_contas", "C_CODTCT", textos_tipos) {}

void FCadCategorias::Mostrar(vb::Form* dono) {
    if (Carregado()) return;
    Slot<FCadCategorias>::obter().Show(0, dono);
}

void FCadTiposConta::Mostrar(vb::Form* dono) {
    if (Carregado()) return;
    Slot<FCadTiposConta>::obter().Show(0, dono);
}

pelisk::USFlexGrid& CadastroLista::Grid() { return controle<pelisk::USFlexGrid>(textos_.grid); }

void CadastroLista::Form_Load() {
    carregado_ = true;
    ForaDoRegistro(textos_.grid);
    ligar_botoes([this](int i) { USBtn_Click(i); });
    ligar_balao(caixa("txtNome"), [this] { txtNome_Change(); });
    conexoes_.emplace_back(Grid().DblClick.connect([this] { Grid_DblClick(); }));
    // Enter on a row opens it as a double-click does, as the hint under the grid tells.
    conexoes_.emplace_back(Grid().KeyDown.connect([this](std::int16_t& KeyCode, std::int16_t& Shift) {
        if (KeyCode == win::VK_RETURN && Shift == 0) Grid_DblClick();
    }));
    CarregarGrid();
    centralizar();
    Lembrar();
}

void CadastroLista::CarregarGrid() {
    passo("CarregarGrid", [&] {
        auto rs = Executar({std::string("Select * From ") + tabela_ + " ORDER BY C_DESCRICAO;", {}});
        auto& g = Grid();
        std::int32_t linha = g.Row();
        g.WindowUpdate(false);
        g.ClearEx();
        g.Redraw(false);
        lidas_.clear();
        std::vector<LinhaGrid> linhas;
        for (; !rs->EOF_(); rs->MoveNext())
            linhas.push_back({NumeroCampo(rs->Fields(chave_)), TextoCampo(rs->Fields("C_DESCRICAO")), LinhaLida(*rs)});
        ordenar_grid(linhas);
        for (LinhaGrid& l : linhas) {
            std::int32_t i = g.AddItem(l.texto);
            g.RowData(i, l.chave);
            lidas_[l.chave] = std::move(l.lida);
        }
        // Left-aligned, vertically centred, in one pass (see the search lists).
        g.FormatCellsAlignment(0, -1, 0, 0, 4);
        g.Redraw(true);
        g.ColumnsForceFit();
        g.Row(g.ListCount() != 0 ? linha : -1);
        g.WindowUpdate(true);
        depois_de_carregar_grid();
    });
}

std::string CadastroLista::nome_da_linha(std::int32_t chave, std::int32_t linha) {
    (void)chave;
    return Grid().CellText(linha, 0);
}

LinhaLida CadastroLista::lida_da_lista(std::int32_t chave) const {
    auto lida = lidas_.find(chave);
    return lida != lidas_.end() ? lida->second : LinhaLida();
}

void CadastroLista::abrir_chave(std::int32_t chave) {
    auto& g = Grid();
    for (std::int32_t i = 0; i < g.ListCount(); ++i)
        if (g.RowData(i) == chave) {
            g.Row(i);
            Grid_DblClick();
            return;
        }
}

bool CadastroLista::conferir_campos() {
    auto& nome = caixa("txtNome");
    if (nome.TextLenEx() == 0) {
        BalaoAtencao(nome, textos_.balao_nome, 2);
        return false;
    }
    if (!conferir_extra()) return false;
    return cabe_nas_colunas([&](ado::Recordset& r) { return texto_coluna(r, "C_DESCRICAO", nome.TextTrim(), nome); });
}

bool CadastroLista::escrever(bool& novo) {
    auto& nome = caixa("txtNome");
    return escrever_linha(novo, [&](ado::Recordset& rs) {
        if (!texto_coluna(rs, "C_DESCRICAO", nome.TextTrim(), nome)) return false;
        if (!preencher_extra(rs)) return false;
        rs.Update();
        return true;
    });
}

void CadastroLista::depois_de_salvar(bool novo) {
    if (incluindo_) {
        Unload();
        return;
    }
    CarregarGrid();
    Lembrar();
    if (novo) {
        if (MsgBoxSimples(textos_.pergunta_novo, vb::vbYesNo + vb::vbQuestion) == vb::vbYes) LimparCampos(false);
    } else {
        MsgBoxSimples("Alterações efetuadas com sucesso.", vb::vbInformation);
    }
}

void CadastroLista::mostrar_atual() {
    CarregarGrid();
    auto lida = lidas_.find(codigo_);
    if (lida == lidas_.end()) return;
    lida_ = lida->second;
    auto& g = Grid();
    for (std::int32_t i = 0; i < g.ListCount(); ++i)
        if (g.RowData(i) == codigo_) {
            g.Row(i);
            caixa("txtNome").Text(nome_da_linha(codigo_, i));
            break;
        }
    ao_mostrar(codigo_);
    DefinirFoco(caixa("txtNome"));
    Lembrar();
}

void CadastroLista::LimparCampos(bool recarregar) {
    passo("LimparCampos", [&] {
        codigo_ = 0;
        lida_ = {};
        caixa("txtNome").Text("");
        if (recarregar) CarregarGrid();
        ao_mostrar(0);
        DefinirFoco(caixa("txtNome"));
        Lembrar();
        vb::DoEvents();
    });
}

void CadastroLista::Grid_DblClick() {
    auto& g = Grid();
    std::int32_t linha = g.Row();
    if (linha < 0 || g.ListCount() == 0) return;
    const std::int32_t chave = g.RowData(linha);
    // A name typed for a new record also searches the list (the row it finds is then opened):
    // only a record held, whose name was being changed, is asked about.
    const bool com_alteracoes = codigo_ != 0 && TemAlteracoes();
    if (com_alteracoes && !PodeMudar(codigo_, chave)) return;
    if (com_alteracoes) {
        // A name saved on the way is listed as it now stands; the row opened is found by its key.
        CarregarGrid();
        linha = -1;
        for (std::int32_t i = 0; i < g.ListCount(); ++i)
            if (g.RowData(i) == chave) linha = i;
        if (linha < 0) return;
        g.Row(linha);
    }
    // The key first: with a record held, the name put into the box searches nothing, so the
    // grid stays on the row clicked (an earlier row whose name contains this one would
    // otherwise become current, and its key the one saved).
    codigo_ = chave;
    auto lida = lidas_.find(codigo_);
    lida_ = lida != lidas_.end() ? lida->second : LinhaLida();
    caixa("txtNome").Text(nome_da_linha(chave, linha));
    ao_mostrar(chave);
    // The row opened is there to be renamed: the keys go to its name.
    DefinirFoco(caixa("txtNome"));
    Lembrar();
}

void CadastroLista::txtNome_Change() {
    if (codigo_ != 0) return;
    auto& g = Grid();
    std::int32_t i = g.FindItem(caixa("txtNome").Text(), 0, 2);
    if (i > -1) g.Row(i);
}

void CadastroLista::USBtn_Click(int Index) {
    passo("USBtn_Click(" + std::to_string(Index) + ")", [&] {
        FecharBalao();
        switch (Index) {
        case 0:
            if (MsgBoxSimples("Você deseja incluir um novo registro?", vb::vbYesNo + vb::vbQuestion + vb::vbDefaultButton2) == vb::vbYes) LimparCampos(true);
            break;
        case 1: SalvarTbl(); break;
        case 2: excluir(); break;
        case 3: Unload(); break;
        default: botao(Index); break;
        }
    });
}

bool CadastroLista::em_uso(std::int32_t chave) {
    return !Executar({std::string("Select 1 From ") + textos_.tabela_uso + " Where " + chave_ + "=? Limit 1", {chave}})
                ->EOF_();
}

void CadastroLista::excluir() {
    auto& g = Grid();
    if (g.CheckedCount() == 0 || g.ListCount() == 0) {
        MsgBoxSimples(textos_.nada_marcado, vb::vbExclamation);
        DefinirFoco(g);
        return;
    }
    if (MsgBoxEx(textos_.pergunta_exclusao, vb::vbYesNo + vb::vbQuestion) != vb::vbYes) return;
    const std::int32_t ultimo = g.ListCount() - 1;
    for (std::int32_t i = 0; i <= ultimo; ++i) {
        if (!g.RowChecked(i)) continue;
        std::int32_t chave = g.RowData(i);
        auto recusar_em_uso = [&] {
            if (liberar_uso(chave, g.CellText(i, 0))) {
                alterado_ = true;
                return;
            }
            MsgBoxEx(textos_.recusa_antes + g.CellText(i, 0) + textos_.recusa_depois, vb::vbExclamation);
        };
        if (em_uso(chave)) {
            recusar_em_uso();
            continue;
        }
        std::function<void()> junto = [this, chave] { excluir_junto(chave); };
        if (textos_.tabela_junto) {
            const std::string onde = std::string(" From ") + textos_.tabela_junto + " Where " + chave_ + "=?";
            if (!Executar({"Select 1" + onde + " Limit 1", {chave}})->EOF_() &&
                MsgBoxEx(textos_.pergunta_junto_antes + g.CellText(i, 0) + textos_.pergunta_junto_depois,
                         vb::vbYesNo + vb::vbQuestion + vb::vbDefaultButton2) != vb::vbYes)
                continue;
            // Rows another user added since the question go too: none is left without its record.
            junto = [this, onde, chave] {
                Executar({"Delete" + onde, {chave}});
                excluir_junto(chave);
            };
        }
        // Asked again inside the delete's transaction, the row locked: a use another computer
        // saved since the first look (its save waited for the lock, or the lock for it) keeps
        // the row, and the transaction ends without a change.
        bool usada = false;
        junto = [this, chave, &usada, antes = std::move(junto)] {
            if (em_uso(chave)) {
                usada = true;
                throw vb::Error(vb::ErrorNumber::InvalidProcedureCall, "O registro passou a ser usado.", Name());
            }
            antes();
        };
        // Deleted only as it was listed: a row another user renamed since is not what the
        // user checked.
        auto lida = lidas_.find(chave);
        Situacao situacao;
        try {
            situacao = excluir_linha(chave, lida != lidas_.end() ? lida->second : LinhaLida(), junto);
        } catch (const vb::Error&) {
            if (!usada) throw;
            recusar_em_uso();
            continue;
        }
        if (situacao == Situacao::Alterada) {
            MsgBoxEx(textos_.recusa_antes + g.CellText(i, 0) + MsgRecusaListaAlterada, vb::vbExclamation);
            continue;
        }
        if (situacao == Situacao::Igual) alterado_ = true;
    }
    if (incluindo_) {
        codigo_ = -1;
        // Nothing is left to save of what was deleted.
        Lembrar();
        Unload();
        return;
    }
    LimparCampos(true);
}

// ---- record registers ---------------------------------------------------------------------------

void CadastroRegistro::Form_Load() {
    carregado_ = true;
    altura_.lembrar(*this);
    ligar_botoes([this](int i) { USBtn_Click(i); });
    carregar();
    // On a screen shorter than the register (1024x600) the empty bands between its rows give
    // height and the buttons stay on the screen; where it fits nothing moves.
    altura_.caber_pelos_vaos(*this);
    centralizar();
    Lembrar();
}

std::string CadastroRegistro::rotulo_carregar(std::int32_t n) const {
    std::string r = "CarregarTbl(" + std::to_string(n);
    if (tem_exibindo_) r += std::string(",") + (exibindo_ ? "True" : "False");
    return r + ")";
}

void CadastroRegistro::CarregarTbl(std::int32_t n) {
    // Every step runs, each field on its own; the last failure is reported at the end.
    PassosDeCarga passo;
    FecharBalao();
    vb::Ref<ado::Recordset> rs;
    passo([&] { rs = Executar({std::string("Select * From ") + tabela_ + " Where " + chave_ + "=?", {n}}); });
    if (rs && !rs->EOF_()) {
        passo([&] { codigo_ = NumeroCampo(rs->Fields(chave_)); });
        // The row the fields now show, which a save or a deletion will expect to find.
        passo([&] { lida_ = LinhaLida(*rs); });
        preencher(*rs, passo);
        passo([&] { DefinirFoco(primeiro_campo()); });
        if (carregado_ && loaded()) Lembrar();
    }
    if (const auto& falha = passo.falha())
        TratarErro(Name(), rotulo_carregar(n), falha->number(), falha->description(), 0);
}

bool CadastroRegistro::enviar(ado::Recordset& rs) {
    rs.Update();
    return true;
}

bool CadastroRegistro::conferir_campos() {
    return conferir() && cabe_nas_colunas([this](ado::Recordset& r) { return gravar(r); });
}

bool CadastroRegistro::escrever(bool& novo) {
    return escrever_linha(
        novo, [&](ado::Recordset& rs) { return gravar(rs) && enviar(rs); }, [this] { depois_de_gravar(); });
}

void CadastroRegistro::depois_de_salvar(bool novo) {
    if (incluindo_ || exibindo_) {
        Unload();
        return;
    }
    if (novo) {
        if (MsgBoxSimples(pergunta_novo(), vb::vbYesNo + vb::vbQuestion) == vb::vbYes) LimparCampos();
    } else {
        MsgBoxSimples("Alterações efetuadas com sucesso.", vb::vbInformation);
    }
}

void CadastroRegistro::limpar_marcas() {
    for (auto& c : controls().items())
        if (auto* m = dynamic_cast<pelisk::USCheckBox*>(c.get())) m->Value(m->Tag == "C" ? 1 : 0);
}

void CadastroRegistro::LimparCampos() {
    passo("LimparCampos", [&] {
        codigo_ = 0;
        lida_ = {};
        for (auto& c : controls().items())
            if (auto* t = dynamic_cast<pelisk::USTextBoxEx*>(c.get())) t->Text("");
        limpar_marcas();
        limpar_extra();
        DefinirFoco(primeiro_campo());
        Lembrar();
    });
}

void CadastroRegistro::excluir_botao() {
    if (codigo_ == 0) {
        MsgBoxEx(MsgNaoSalvo, vb::vbExclamation);
        return;
    }
    if (MsgBoxEx(pergunta_exclusao(), vb::vbYesNo + vb::vbQuestion) == vb::vbYes) ExcluirTbl();
}

Instrucao CadastroRegistro::consulta_uso() const {
    return {std::string("Select * From tbl_financeiro Where ") + chave_ + "=?", {codigo_}};
}

void CadastroRegistro::ExcluirTbl() {
    passo("ExcluirTbl", [&] {
        auto uso = Executar(consulta_uso());
        if (!uso->EOF_()) {
            MsgBoxEx(recusa_exclusao(), vb::vbExclamation);
            return;
        }
        const Situacao situacao = excluir_linha(codigo_, lida_);
        if (situacao == Situacao::Alterada) {
            recusar_exclusao_alterada();
            return;
        }
        if (situacao == Situacao::Excluida) MsgBoxEx(MsgJaExcluido, vb::vbExclamation);
        alterado_ = true;
        if (incluindo_ || exibindo_) {
            codigo_ = -1;
            // Nothing is left to save of what was deleted.
            Lembrar();
            Unload();
            return;
        }
        mostrar_vizinho();
    });
}

void CadastroRegistro::mostrar_vizinho() {
    auto maior = Executar({std::string("Select Min(") + chave_ + ") as Codigo From " + tabela_ + " Where " + chave_ +
                               ">? LIMIT 1;",
                           {codigo_}});
    if (!maior->Fields(0).is_null()) {
        CarregarTbl(NumeroCampo(maior->Fields(0)));
        return;
    }
    auto menor = Executar({std::string("Select Max(") + chave_ + ") as Codigo From " + tabela_ + " Where " + chave_ +
                               "<? LIMIT 1;",
                           {codigo_}});
    if (menor->Fields(0).is_null())
        LimparCampos();
    else
        CarregarTbl(NumeroCampo(menor->Fields(0)));
}

void CadastroRegistro::mudar_para(std::int32_t n) {
    if (!PodeMudar(codigo_, n)) return;
    exibindo_ = false;
    CarregarTbl(n);
}

void CadastroRegistro::USBtn_Click(int Index) {
    passo("USBtn_Click(" + std::to_string(Index) + ")", [&] {
        FecharBalao();
        switch (Index) {
        case 0:
            if (MsgBoxSimples("Você deseja incluir um novo registro?", vb::vbYesNo + vb::vbQuestion + vb::vbDefaultButton2) == vb::vbYes) LimparCampos();
            break;
        case 1: SalvarTbl(); break;
        case 2: {
            std::int32_t k = pesquisar();
            if (k > 0) mudar_para(k);
            break;
        }
        case 3: excluir_botao(); break;
        case 4: Unload(); break;
        case 5: mudar_para(VoltarTbl(tabela_, chave_, codigo_, "")); break;
        case 6: mudar_para(AvancarTbl(tabela_, chave_, codigo_, "")); break;
        default: botao(Index); break;
        }
    });
}

}  // namespace fintaro
