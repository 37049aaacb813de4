/*
 * Runs modal windows that turn their criteria boxes into a SELECT with bound values, show the rows
 * found in a grid and hand back the key of the chosen row, or 0. selecionar shows the window and
 * returns codigo_; Form_Load wires the grid and calls carregar; Pesquisar runs the statement from
 * montar and passes each record to linha for its cells and key. The key travels as the grid's row
 * data, and escolher copies it to codigo_ before unloading. The flag pesquisando_ keeps clicks and
 * closing out while a search is filling the grid. The functions at the end format a CPF or CNPJ
 * and switch a contact screen between its person and company layouts.
 */
#include "fintaro/registers/listas.h"

#include "fintaro/startup/categorias.h"
#include "fintaro/startup/mensagens.h"
#include "fintaro/startup/modCombo.h"
#include "fintaro/startup/modGlobal.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "pelisk2012/lists/USComboBox.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/base/vbstring.h"
#include "platform/user/user.h"
#include "platform/vb/intrinsics.h"
#include "platform/vb/runtime.h"

namespace fintaro {

// ---- the common list ----------------------------------------------------------------------------

pelisk::USFlexGrid& ListaConsulta::GridConsulta() { return controle<pelisk::USFlexGrid>("GridConsulta"); }

// The local reference keeps the form alive through the modal run, so codigo_ can still be read
// after the window has unloaded itself.
std::int32_t ListaConsulta::selecionar() {
    com::Ref<vb::Form> manter(this);
    MostrarModal(*this);
    return codigo_;
}

// The grid's handlers are connected before carregar, because a pick list already searches there
// and a change of row must find them listening. Centring comes last, since fitting the list may
// change the window's height.
void ListaConsulta::Form_Load() {
    carregado_ = true;
    altura_.lembrar(*this);
    ligar_botoes([this](int i) { USBtn_Click(i); });
    auto& grid = GridConsulta();
    conexoes_.emplace_back(grid.SelectionChanged.connect([this] {
        auto& g = GridConsulta();
        // A negative Row means no current row; the key then drops to 0, so an earlier selection
        // does not linger.
        codigo_ = g.Row() >= 0 ? g.RowData(g.Row()) : 0;
    }));
    conexoes_.emplace_back(grid.DblClick.connect([this] { escolher(); }));
    conexoes_.emplace_back(grid.KeyDown.connect([this](std::int16_t& KeyCode, std::int16_t&) {
        if (KeyCode == win::VK_RETURN) escolher();
    }));
    carregar();
    // On a screen shorter than the list's window (1024x600) the rows found give height, down to
    // half of them, and the button under them moves up.
    altura_.caber_pela_lista(*this, &grid);
    centralizar();
}

void ListaConsulta::escolher() {
    // The row the user sees as current is the one chosen, however it became current.
    auto& g = GridConsulta();
    // ListCount is tested as well as Row, so Enter on an empty grid closes the list with 0 instead
    // of reading the data of a row that is not there.
    codigo_ = g.Row() >= 0 && g.ListCount() > 0 ? g.RowData(g.Row()) : 0;
    // Must be set before Unload: Form_QueryUnload wipes codigo_ on the close box only while this
    // is still false.
    escolhido_ = true;
    Unload();
}

// Refuses to close during a search, because Pesquisar is still working on the grid. A non-empty
// FinalizarSemPerguntar clears the flag first, so the unload then goes through even in the middle
// of a search.
void ListaConsulta::Form_QueryUnload(int& Cancel, int UnloadMode) {
    if (!FinalizarSemPerguntar.empty()) pesquisando_ = false;
    if (pesquisando_) {
        Cancel = 1;
        return;
    }
    // The close box chooses nothing, as "&Sair" does.
    if (UnloadMode == static_cast<int>(vb::UnloadMode::FormControlMenu) && !escolhido_) codigo_ = 0;
}

// A click that arrives during a search is dropped; it could otherwise start a second search or
// unload the window under the first. Indexes other than 0 and 1 belong to the derived list, as
// button 2 does in FFiltroContas.
void ListaConsulta::USBtn_Click(int Index) {
    if (pesquisando_) return;
    passo("USBtn_Click(" + std::to_string(Index) + ")", [&] {
        if (Index == 0) {
            Pesquisar();
        } else if (Index == 1) {
            // SelectionChanged may already have stored the current row's key here, so leaving
            // without a choice has to clear it.
            codigo_ = 0;
            escolhido_ = true;
            Unload();
        } else {
            botao(Index);
        }
    });
}

// The flag stays up from before the query until the grid is complete, and covers the not-found
// message as well, so a click made while that message is open does nothing to the list.
void ListaConsulta::Pesquisar() {
    if (pesquisando_) return;
    pesquisando_ = true;
    bool ok = passo(rotulo_pesquisa(), [&] {
        // Built before the pointer changes, so an error in montar leaves no hourglass behind.
        Instrucao sql = montar();
        vb::Screen().MousePointer = vb::vbArrowHourglass;
        vb::Ref<ado::Recordset> rs;
        // The pointer is restored on both ways out, before the error goes on to passo, so nothing
        // after the query runs under an hourglass.
        try {
            rs = Executar(sql);
        } catch (...) {
            vb::Screen().MousePointer = vb::vbDefault;
            throw;
        }
        vb::Screen().MousePointer = vb::vbDefault;
        // This return comes before ClearEx, which is why the rows and keys of the last successful
        // search remain usable.
        if (rs->EOF_() || rs->BOF()) {
            MsgBoxEx(nao_encontrado(), vb::vbExclamation);
            return;
        }
        auto& g = GridConsulta();
        // Painting is held back while rows are added and formatted; the two calls are undone below
        // in reverse order.
        g.WindowUpdate(false);
        g.ClearEx();
        g.Redraw(false);
        while (!rs->EOF_()) {
            // linha returns the cells and sets chave by reference. AddItem gives the new row's
            // index, and the key is attached to that row for SelectionChanged and escolher to read
            // later.
            std::int32_t chave = 0;
            std::string texto = linha(*rs, chave);
            std::int32_t i = g.AddItem(texto);
            g.RowData(i, chave);
            rs->MoveNext();
        }
        // Every cell left-aligned, vertically centred: one pass over the rows just added (a
        // let per cell repaints and pumps messages each time, even with Redraw off).
        g.FormatCellsAlignment(0, -1, 0, -1, 4);
        g.Redraw(true);
        g.ColumnsForceFit();
        // Makes the first row current, so Enter straight after a search takes it; -1 stands for no
        // row, which the handlers test for.
        g.Row(g.ListCount() != 0 ? 0 : -1);
        g.WindowUpdate(true);
    });
    (void)ok;
    // Lowered outside the lambda, so the early return for an empty result gets here too.
    pesquisando_ = false;
}

// ---- pick lists ---------------------------------------------------------------------------------

void ListaNominal::carregar() {
    // A pick list searches as it opens, so the rows are there before anything is typed.
    conexoes_.emplace_back(caixa("txtNome").Change.connect([this] { txtNome_Change(); }));
    Pesquisar();
}

// Table and column names come from the derived class's constructor and are joined into the text,
// while the typed name is bound. With "sal" typed, FListaBancos gives "Select * From tbl_bancos
// Where C_CODBAN>0 And C_NOME Like ? ORDER BY C_NOME;" and the value "%sal%". The condition on the
// key lets the optional part start with And.
Instrucao ListaNominal::montar() {
    Instrucao sql;
    sql += std::string("Select * From ") + tabela_ + " Where " + chave_ + ">0";
    auto& nome = caixa("txtNome");
    if (nome.TextLenEx() != 0) sql.com(std::string(" And ") + coluna_ + " Like ?", {PadraoContem(nome.TextTrim())});
    sql += std::string(" ORDER BY ") + coluna_ + ";";
    return sql;
}

// CaminhosSql stands where the table name would, under the alias tbl_categorias, so C_DESCRICAO is
// the path both in the filter and in the order. The column names stay the same, and the inherited
// linha works unchanged.
Instrucao FListaCategorias::montar() {
    Instrucao sql;
    sql += std::string("Select * From ") + categorias::CaminhosSql + " tbl_categorias Where C_CODCAT>0";
    auto& nome = caixa("txtNome");
    if (nome.TextLenEx() != 0) sql.com(" And C_DESCRICAO Like ?", {PadraoContem(nome.TextTrim())});
    sql += " ORDER BY C_DESCRICAO;";
    return sql;
}

// One cell per row. Both columns must be in the result under the names given to the constructor.
std::string ListaNominal::linha(ado::Recordset& rs, std::int32_t& chave) {
    chave = NumeroCampo(rs.Fields(chave_));
    return TextoCampo(rs.Fields(coluna_));
}

// palavra_ brings its own negative and gender ("nenhum banco", "nenhuma categoria"), so the
// sentence around it stays fixed.
std::string ListaNominal::nao_encontrado() const {
    return std::string("<b>Atenção</b>: Não foi possível localizar ") + palavra_ +
           " utilizando os critérios de busca atuais.<br><br>Por favor experimente utilizar outros critérios de "
           "busca, ou deixe todos os campos em branco e clique no botão <b>Pesquisar</b>.";
}

// Runs no query: it only moves the current row to the one FindItem reports. On -1 the row stays
// where it was. As the current row is the choice, Enter on the grid then takes the row found.
void ListaNominal::txtNome_Change() {
    auto& g = GridConsulta();
    std::int32_t i = g.FindItem(caixa("txtNome").Text(), 0, 2);
    if (i != -1) g.Row(i);
}

// ---- the search lists' common texts ------------------------------------------------------------

namespace {

std::string nao_localizado(const char* palavra) {
    return std::string("<b>Atenção</b>: Não foi possível localizar ") + palavra +
           " utilizando os critérios de busca atuais.<br><br>Por favor experimente utilizar outros critérios de "
           "busca, ou deixe todos os campos em branco e clique no botão <b>Pesquisar</b>.";
}

// " And <coluna> Like ?" with the typed text anywhere, when the box holds more than blanks.
void contem(Instrucao& sql, pelisk::USTextBoxEx& caixa, const char* coluna) {
    // coluna is joined into the statement as it stands, so pass a column name fixed in the code;
    // what the user typed goes in as a bound value.
    if (caixa.TextLenEx() != 0) sql.com(std::string(" And ") + coluna + " Like ?", {PadraoContem(caixa.TextTrim())});
}

std::string sem_mascara(pelisk::USTextBoxEx& caixa) { return TextoNu(caixa); }

}  // namespace

// ---- accounts -----------------------------------------------------------------------------------

void FFiltroContas::carregar() {
    // Fills the combos and does not search, so this list opens with an empty grid and waits for
    // the button.
    setComboTiposContas(lista("txtTipo"), true);
    setComboBancos(lista("txtBanco"), true);
}

void FFiltroContas::botao(int Index) {
    // Button 2 picks a bank in a second modal list and selects it in the combo. A result of 0
    // leaves the combo as it was.
    if (Index != 2 || FListaBancos::Carregado()) return;
    std::int32_t b = FListaBancos::Selecionar();
    FListaBancos::Soltar();
    if (b > 0) setItemIndexByData(lista("txtBanco"), b);
}

// Each part brings its own values with it, so the ? marks and the values stay in step whichever
// boxes are filled. Type 2 with "41" as the card gives " And C_CODTCT = ? And C_CONTA_CARTAO Like
// ?" with 2 and "%41%". Item data of 0 or less counts as no choice.
Instrucao FFiltroContas::montar() {
    Instrucao sql;
    sql += "Select * From tbl_contas Where C_CODCTA>0";
    if (std::int32_t t = lista("txtTipo").CurrentItemData(); t > 0) sql.com(" And C_CODTCT = ?", {t});
    contem(sql, caixa("txtNome"), "C_NOME");
    if (std::int32_t b = lista("txtBanco").CurrentItemData(); b > 0) sql.com(" And C_CODBAN = ?", {b});
    contem(sql, caixa("txtAgencia"), "C_AGENCIA");
    contem(sql, caixa("txtContaCartao"), "C_CONTA_CARTAO");
    contem(sql, caixa("txtNomeImpressoCartao"), "C_NOME_IMPRESSO_CARTAO");
    sql += " ORDER BY C_NOME;";
    // Emptied with each new statement, so the type descriptions are read afresh for every search.
    tipos_.clear();
    return sql;
}

std::string FFiltroContas::linha(ado::Recordset& rs, std::int32_t& chave) {
    chave = NumeroCampo(rs.Fields("C_CODCTA"));
    std::string tipo;
    // An account without a type shows an empty cell.
    if (!rs.Fields("C_CODTCT").is_null()) {
        std::int32_t t = NumeroCampo(rs.Fields("C_CODTCT"));
        auto it = tipos_.find(t);
        // Ten accounts of two types call DefineTipoConta twice, not ten times.
        if (it == tipos_.end()) it = tipos_.emplace(t, DefineTipoConta(t)).first;
        tipo = it->second;
    }
    return tipo + "\t" + TextoCampo(rs.Fields("C_NOME")) + "\t" + TextoCampo(rs.Fields("C_AGENCIA"));
}

std::string FFiltroContas::nao_encontrado() const { return nao_localizado("nenhuma conta"); }

// ---- contacts -----------------------------------------------------------------------------------

std::int32_t FFiltroContatos::Selecionar(std::int16_t Grupo) {
    auto& f = Slot<FFiltroContatos>::obter();
    // Stored before selecionar, because carregar reads it while the window loads.
    f.grupo_ = Grupo;
    f.carregado_ = true;
    return f.selecionar();
}

void FFiltroContatos::carregar() {
    setComboTipoPessoa(lista("txtTipoPessoa"), true);
    setComboGrupoContato(lista("txtGrupo"), true);
    setComboSexo(lista("txtSexo"), true);
    setComboPotencial(lista("txtPotencial"), true);
    setComboUf(lista("txtUf"), true);
    // montar reads the combo even when it is disabled, and that is how the caller's group reaches
    // the query.
    if (grupo_ > 0) {
        setItemIndexByData(lista("txtGrupo"), grupo_);
        lista("txtGrupo").Enabled(false);
    }
    // Connected last, so no change made while the combos are being filled calls the handler.
    conexoes_.emplace_back(lista("txtTipoPessoa").Change.connect([this] { AlterarmascaraCPFCNPJ(); }));
}

void FFiltroContatos::AlterarmascaraCPFCNPJ() {
    passo("AlterarmascaraCPFCNPJ", [&] { AlterarLayoutPessoa(*this); });
}

Instrucao FFiltroContatos::montar() {
    Instrucao sql;
    sql += "Select * From tbl_contatos Where C_CODCON>0";
    auto& tipo = lista("txtTipoPessoa");
    // The column holds the kind as text ("PF", "PJ"), so the combo's text is bound here and not
    // its item data.
    if (tipo.CurrentItemData() >= 1) sql.com(" And C_TIPO_PESSOA = ?", {tipo.Text()});
    if (std::int32_t g = lista("txtGrupo").CurrentItemData(); g >= 1) sql.com(" And C_GRUPO = ?", {g});
    contem(sql, caixa("txtNome"), "C_NOME");
    if (std::string d = sem_mascara(caixa("txtCPFCNPJ")); !d.empty())
        sql.com(" And C_CPF_CNPJ Like ?", {PadraoContem(d)});
    contem(sql, caixa("txtRGIE"), "C_RG_IE");
    // A date that does not exist, such as 31/02/1980, adds no condition. A valid one is compared
    // as text in year-month-day form.
    if (auto& n = caixa("txtNascimento"); n.IsValidDate())
        sql.com(" And DATE_FORMAT(C_NASCIMENTO,'%Y-%m-%d') Like ?", {n.TextDate()});
    if (std::int32_t s = lista("txtSexo").CurrentItemData(); s >= 1) sql.com(" And C_SEXO = ?", {s});
    if (std::int32_t p = lista("txtPotencial").CurrentItemData(); p >= 1) sql.com(" And C_POTENCIAL = ?", {p});
    if (std::string c = sem_mascara(caixa("txtCep")); !c.empty()) sql.com(" And C_CEP Like ?", {PadraoContem(c)});
    contem(sql, caixa("txtEndereco"), "C_ENDERECO");
    // The complement box filters like the other parts of the address.
    contem(sql, caixa("txtComplemento"), "C_COMPLEMENTO");
    contem(sql, caixa("txtBairro"), "C_BAIRRO");
    contem(sql, caixa("txtMunicipio"), "C_MUNICIPIO");
    auto& uf = lista("txtUf");
    if (uf.CurrentItemData() >= 1) sql.com(" And C_UF Like ?", {PadraoExato(uf.Text())});
    if (auto& t = caixa("txtTelefone"); t.TextLenEx() != 0) {
        vb::Variant p(PadraoContem(sem_mascara(t)));
        // The brackets keep the four numbers one condition. Without them And would bind tighter
        // than OR, and a match on the second number would bypass the other criteria.
        sql.com(" And (C_TELEFONE1 Like ? OR C_TELEFONE2 Like ? OR C_TELEFONE3 Like ? OR C_TELEFONE4 Like ?)",
                {p, p, p, p});
    }
    if (auto& e = caixa("txtEmail"); e.TextLenEx() != 0) {
        vb::Variant p(PadraoContem(e.TextTrim()));
        sql.com(" And (C_EMAIL1 Like ? OR C_EMAIL2 Like ?)", {p, p});
    }
    sql += " ORDER BY C_NOME;";
    return sql;
}

std::string FFiltroContatos::linha(ado::Recordset& rs, std::int32_t& chave) {
    chave = NumeroCampo(rs.Fields("C_CODCON"));
    // NULL group, document or person kind show as empty cells.
    std::string grupo = rs.Fields("C_GRUPO").is_null() ? std::string() : DefineGrupo(NumeroCampo(rs.Fields("C_GRUPO")));
    // The document is laid out by the kind in the same row; a row without a kind shows it as
    // stored.
    return TextoCampo(rs.Fields("C_NOME")) + "\t" + grupo + "\t" +
           FormatarCPFCNPJ(TextoCampo(rs.Fields("C_CPF_CNPJ")), TextoCampo(rs.Fields("C_TIPO_PESSOA")));
}

std::string FFiltroContatos::nao_encontrado() const { return nao_localizado("nenhum contato"); }

// ---- users --------------------------------------------------------------------------------------

Instrucao FFiltroUsuarios::montar() {
    // The login settles the order of users with equal names.
    Instrucao sql;
    sql += "Select * From tbl_usuarios Where C_CODUSU>0";
    contem(sql, caixa("txtNome"), "C_NOME");
    contem(sql, caixa("txtLogin"), "C_LOGIN");
    sql += " Order By C_NOME, C_LOGIN;";
    return sql;
}

std::string FFiltroUsuarios::linha(ado::Recordset& rs, std::int32_t& chave) {
    chave = NumeroCampo(rs.Fields("C_CODUSU"));
    return TextoCampo(rs.Fields("C_NOME")) + "\t" + TextoCampo(rs.Fields("C_LOGIN"));
}

std::string FFiltroUsuarios::nao_encontrado() const { return nao_localizado("nenhum usuário"); }

// ---- helpers of the contact screens -------------------------------------------------------------

std::string DefineGrupo(std::int32_t grupo) {
    if (grupo == 1) return "Cliente";
    if (grupo == 2) return "Fornecedor";
    return {};
}

// Walks the model from its last place to its first. "123" as PF puts 3 and 2 after the dash and 1
// before it, then blanks between the dots: "   .   .  1-23".
std::string FormatarCPFCNPJ(const std::string& digitos, const std::string& tipo_pessoa) {
    if (digitos.empty()) return {};
    std::string modelo;
    if (tipo_pessoa == "PF")
        modelo = "@@@.@@@.@@@-@@";
    else if (tipo_pessoa == "PJ")
        modelo = "@@.@@@.@@@/@@@@-@@";
    else
        return digitos;
    // Characters fill the places from the right; places left over are blanks, and characters
    // beyond the places stand in front.
    std::vector<std::string> letras;
    // Split by code point, so a character of several bytes fills one place instead of being cut
    // apart.
    for (char32_t c : vb::utf8_to_u32(digitos)) {
        std::string l;
        vb::append_utf8(l, c);
        letras.push_back(l);
    }
    std::string out;
    std::size_t d = letras.size();
    for (std::size_t i = modelo.size(); i-- > 0;) {
        if (modelo[i] != '@')
            out.insert(0, 1, modelo[i]);
        else
            out.insert(0, d > 0 ? letras[--d] : std::string(" "));
    }
    // Reached with d above 0 only for text longer than the model: "912345678901" as PF leaves the
    // 9 over and gives "9123.456.789-01".
    for (std::size_t i = d; i-- > 0;) out.insert(0, letras[i]);
    return out;
}

void AlterarLayoutPessoa(vb::Form& f) {
    auto& tipo = dynamic_cast<pelisk::USComboBox&>(f.controls().Item("txtTipoPessoa"));
    auto& doc = dynamic_cast<pelisk::USTextBoxEx&>(f.controls().Item("txtCPFCNPJ"));
    const std::string cpf = "###.###.###-##", cnpj = "##.###.###/####-##";
    const std::string& t = tipo.Text();
    bool pj = t == "PJ";
    // Goes on only when the kind is known and its mask is not yet in place, so repeated changes to
    // the same kind leave the box alone.
    if (!(pj && doc.Mask() != cnpj) && !(t == "PF" && doc.Mask() != cpf)) return;
    // The bare text is kept in Tag while the mask changes and written back under the new one at
    // the end. The trim drops blanks at its ends, which would otherwise be typed back as content.
    doc.Tag = vb::Trim(doc.TextNoMask());
    doc.Mask(pj ? cnpj : cpf);
    static const char* const pf_rotulos[] = {"Nome:", "CPF:", "RG:"};
    static const char* const pj_rotulos[] = {"Razão social:", "CNPJ:", "I.E.:"};
    for (int i = 0; i < 3; ++i)
        dynamic_cast<vb::Label&>(f.controls().Item("LabelEx", i)).Caption(pj ? pj_rotulos[i] : pf_rotulos[i]);
    for (int i = 3; i <= 4; ++i) f.controls().Item("LabelEx", i).Visible(!pj);
    f.controls().Item("txtNascimento").Visible(!pj);
    f.controls().Item("txtSexo").Visible(!pj);
    // The company's box takes the room of the hidden birth date and sex.
    f.controls().Item("txtRGIE").Width(static_cast<float>((pj ? 285 : 151) * vb::twips_per_pixel));
    doc.Text(doc.Tag);
}

}  // namespace fintaro
